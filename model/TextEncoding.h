// How a file's bytes are encoded, and their decoding to UTF-8; the UTF-8 <->
// UTF-16 conversions used wherever node texts meet the Windows controls.
#pragma once

#include <string>
#include <string_view>

#include "model/ContentHash.h"
#include "model/Utf8.h"

namespace quorvel {

enum TTextEncoding { teAnsi = 0, teUtf8 = 1, teUtf16LE = 2, teUtf16BE = 3 };

// "ANSI", "UTF-8", "UTF-16LE", "UTF-16BE": the only form in which an
// encoding leaves the loader.
std::u16string EncodingName(TTextEncoding encoding);

// The first of the byte-order-mark, bracket and UTF-8 rules that applies;
// an empty text is UTF-8.
TTextEncoding DetectTextEncoding(std::string_view bytes);
// The same, adding every byte to hasher on the way: where the UTF-8 test
// reads the bytes, each block is hashed right before it is tested, so that
// the bytes come from memory once for both.
TTextEncoding DetectTextEncoding(std::string_view bytes, TContentHasher& hasher);

// UTF-8 without a byte-order mark; UTF-8 input is not checked further. ANSI
// goes through the system's code page. A lone surrogate in UTF-16 keeps its
// three bytes (malformed UTF-8), which the reader replaces where it lies.
std::string DecodeToUtf8(std::string_view bytes, TTextEncoding encoding);
// The same; unreadBytes tells whether bytes gave no character as they are
// (an odd last byte of UTF-16, bytes the code page does not map back).
std::string DecodeToUtf8(std::string_view bytes, TTextEncoding encoding, bool& unreadBytes);

// The length of a leading UTF-8 byte-order mark: 3 or 0.
size_t Utf8MarkLength(std::string_view bytes);

// UTF-8 to UTF-16; each malformed sequence (a bad lead or continuation byte,
// a cut sequence, an overlong form, an encoded surrogate, a code point above
// U+10FFFF) becomes one "?".
std::u16string Utf8ToUtf16(std::string_view utf8);
void AppendUtf8AsUtf16(std::u16string& out, std::string_view utf8);
// The beginning of utf8 that decodes to at least chars UTF-16 units (all of
// it when it is shorter), cut where a character starts: its decoding is the
// beginning of the whole text's. A character takes at most 4 bytes.
std::string_view Utf8PrefixFor(std::string_view utf8, size_t chars);

// Whether units i and i + 1 are a high and a low surrogate: one character.
inline bool IsSurrogatePairAt(std::u16string_view utf16, size_t i) {
  return i + 1 < utf16.size() && utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && utf16[i + 1] >= 0xDC00 &&
         utf16[i + 1] <= 0xDFFF;
}

// No lone surrogate: every unit is a character or half of a pair.
bool IsWellFormedUtf16(std::u16string_view utf16);

// UTF-16 to UTF-8; a lone surrogate becomes "?".
std::string Utf16ToUtf8(std::u16string_view utf16);
void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16);  // the same, appended

} // namespace quorvel
