// The texts under which the viewer shows a node, the model's own indented,
// compact and JSON Lines writers, and saving a document in its encoding.
// Every text is UTF-16 with CR LF line breaks; nodes are only read.
#pragma once

#include <string>
#include <string_view>

#include "model/JsonNode.h"
#include "model/Platform.h"

namespace quorvel {

// "NUMBER", "STRING", "BOOLEAN", "NULL", "ARRAY", "OBJECT"; none: "".
std::u16string JsonTypeName(const TJsonNode* node);

// A grid cell's text: numbers by FormatJsonNumber, strings raw, "[Array]",
// "[Object]", "true", "false", "null".
std::u16string NodeDisplayText(const TJsonNode* node);
void AppendNodeDisplayText(std::u16string& out, const TJsonNode* node);  // the same, appended
// At least the first maxChars characters of the display text (all of a
// shorter one), appended: a long string is not converted whole.
void AppendNodeDisplayTextPrefix(std::u16string& out, const TJsonNode* node, size_t maxChars);

// The text between double quotes, escaped; malformed UTF-8 becomes "?".
std::u16string QuoteJsonString(std::string_view utf8);

// Indented by 2 blanks per level, members as name ": " value, "[]" and "{}"
// when empty; nested lines start at 2 x (level + 1) blanks. No line break at
// the end. Iterative: any depth is safe.
std::u16string PrettyJsonAt(const TJsonNode* node, int level);
std::u16string PrettyJson(const TJsonNode* node);
// PrettyJson when it has at most maxChars characters (complete set), else its
// first maxChars characters (complete cleared), made without writing the rest.
std::u16string PrettyJsonPrefix(const TJsonNode* node, size_t maxChars, bool& complete);

// One line, no blank anywhere.
std::u16string CompactJson(const TJsonNode* node);

// An array's elements as compact lines joined by CR LF; any other node its
// compact text.
std::u16string JsonLinesText(const TJsonNode* node);

// Whether the writers give every member name and string value back as the
// document holds it: each is well-formed UTF-8 (a malformed sequence would be
// written as "?", and two names could become one). Any depth is safe.
bool JsonTextsWriteExactly(const TJsonNode* node);

// Writes the document anew (JSON Lines for a ".jsonl" name, else indented) in
// the named encoding: "ANSI" (a character the code page lacks as its \u
// escape), "UTF-16LE" and "UTF-16BE" (with their mark), any other name UTF-8
// without a mark. The text streams into a temporary file in chunks, so a save
// holds a chunk beside the document whatever its size; the bytes are those
// of the text writers above. The file is replaced in one step, so a
// failure leaves it as it was. False on any failure, and without touching the
// file when a name or value would not be written as it is
// (JsonTextsWriteExactly) or the file is read-only; never throws.
bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data);
// The same; on success written is the stamp of the file as written, with the
// hash of the bytes written (a later save compares the file with these).
bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data,
                  platform::TFileStamp& written);
// The same; on failure, failure says why where it is known (the system's
// reason for the step that failed, the read-only attribute, no memory).
bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data,
                  platform::TFileStamp& written, platform::TWriteFailure& failure);

// The chunk in which a save streams its text, in UTF-16 units (65,536 by
// default); tests make it small so that chunks end at every place.
void SetSaveChunkForTesting(size_t units);

} // namespace quorvel
