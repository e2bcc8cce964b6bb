// Turning a file on disk into a document: one read of the whole file, the
// encoding found and decoded to UTF-8, then one JSON value, JSON Lines, or
// the parsable bracketed pieces of a malformed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/JsonNode.h"
#include "model/Platform.h"

namespace quorvel {

// True: data is the document root (the caller owns it), encodingName one of
// "ANSI", "UTF-8", "UTF-16LE", "UTF-16BE". False: data is none; encodingName
// is empty when the file could not be read or is larger than maxSize (> 0),
// else the detected name. Never throws.
bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, bool& malformed);
// The same; textAfterValue tells whether the text held anything but blanks
// and comments after a value that was read (after the whole text's value, or
// on a JSON Lines line), which the document therefore does not hold.
bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, bool& malformed, bool& textAfterValue);

// What a load found besides the document: what tells whether saving the
// document over its file would lose or change anything.
struct TLoadFacts {
  bool Malformed = false;       // only the parsable pieces were kept
  bool TextAfterValue = false;  // see below
  // Reading put "?" in place of text of a name or value that it could not
  // keep (a malformed UTF-8 sequence, a lone surrogate): those carry their
  // marks while they last (HoldsReadReplacements).
  bool Replaced = false;
  // Bytes of the file that no character was read from as they are (an odd
  // last byte of UTF-16, bytes the code page does not map back): a fact of
  // the file as a whole, whatever the document holds.
  bool UnreadBytes = false;
  platform::TFileStamp Stamp;  // the file as it was read
};
bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, TLoadFacts& facts);

// Whether the name's extension (from the last "." of its last component) is
// ".jsonl" in any letter case.
bool IsJsonLinesFileName(std::u16string_view fileName);

// One value per LF-separated line, bytes up to 0x20 trimmed at both ends,
// empty lines skipped; an array also for one line, an empty one for no line
// with a value (an empty file). Any bad line gives false and no node. Out of
// memory: std::bad_alloc.
bool ParseJsonLines(std::string_view text, TJsonNode*& data);
bool ParseJsonLines(std::string_view text, TJsonNode*& data, bool& textAfterValue);  // see LoadJsonFile
// replaced: see ParseJsonText.
bool ParseJsonLines(std::string_view text, TJsonNode*& data, bool& textAfterValue, bool& replaced);

// The whole text as one value; failing that, when tolerant is not 0, the
// bracketed pieces that parse (one piece itself, several as an array, with
// malformed set). Out of memory: std::bad_alloc, never a piece dropped.
bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed);
// textAfterValue: see LoadJsonFile; the pieces themselves are told by malformed.
bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed,
                       bool& textAfterValue);
// replaced: see TLoadFacts and ParseJsonText.
bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed,
                       bool& textAfterValue, bool& replaced);

} // namespace quorvel
