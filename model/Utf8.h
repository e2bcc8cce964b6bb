// The one UTF-8 codec of the model: one code point encoded, one sequence
// decoded with its validity, and the tests of whole texts. The codec is
// inline: the reader's string scan decodes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::utf8 {

// Continuation bytes a lead byte announces by its top bits; -1 for a byte
// that cannot lead (a continuation byte, 0xF8 and above).
inline int TrailCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  return -1;
}

// One sequence decoded: its length in bytes, and its code point when valid.
struct TSequence {
  size_t Length;
  char32_t Code;
  bool Valid;
};

// Decodes the sequence at p (p < end). Valid means well formed: no bad lead
// or continuation byte, no cut, overlong form, surrogate or code point above
// U+10FFFF. A malformed sequence spans the lead byte and the continuation
// bytes that follow it, up to the length the lead announces.
inline TSequence Decode(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {1, lead, true};
  const int trail = TrailCount(lead);
  if (trail < 0) return {1, 0, false};
  char32_t code = lead & (0x7Fu >> (trail + 1));
  size_t i = 1;
  for (; i <= static_cast<size_t>(trail) && p + i < end && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3Fu);
  if (i <= static_cast<size_t>(trail)) return {i, 0, false};
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  const bool valid = code >= kLeast[trail] && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF;
  return {i, code, valid};
}

// The bytes a code point (below 0x110000) takes.
inline size_t EncodedLength(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

// Writes the code point at out (room for EncodedLength bytes); the end.
inline char* Encode(char32_t code, char* out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

inline void Append(std::string& out, char32_t code) {
  char bytes[4];
  out.append(bytes, Encode(code, bytes));
}

} // namespace quorvel::utf8

namespace quorvel {

// Structural test only: lead bytes and their continuation bytes. Overlong
// forms, encoded surrogates and code points above U+10FFFF pass.
bool IsValidUtf8(std::string_view bytes);
// The same test for the sequences that begin in [from, until), so that the
// bytes can be tested block by block: where the next sequence begins (until,
// or past it when one runs on), or npos when one of them fails.
size_t ValidUtf8Until(std::string_view bytes, size_t from, size_t until);

// Well-formed UTF-8 in the strict sense: no overlong form, no encoded
// surrogate, nothing above U+10FFFF. Exactly the texts that the conversion
// to UTF-16 and back keeps byte for byte.
bool IsWellFormedUtf8(std::string_view bytes);

} // namespace quorvel
