// A text as the bytes of a UTF-16 file, with the byte order's mark or without it.
#pragma once

#include <string>

namespace quorvel::testing_support {

inline std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool mark = false) {
  std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

} // namespace quorvel::testing_support
