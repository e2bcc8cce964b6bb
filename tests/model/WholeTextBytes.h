// What a save wrote when it made the file's whole text first, for tests
// that compare a streamed save with it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "tests/model/Utf16Bytes.h"

namespace quorvel::testing_support {

// A save's bytes as they were when the save made the file's whole text first:
// the text writers' text in the encoding, a character the code page lacks as
// its \u escapes (a pair as two).
inline std::string WholeTextBytes(const std::u16string& text, const std::u16string& encoding) {
  if (encoding == u"UTF-16LE") return Utf16Bytes(text, false, true);
  if (encoding == u"UTF-16BE") return Utf16Bytes(text, true, true);
  if (encoding != u"ANSI") return Utf16ToUtf8(text);
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    const std::u16string_view one(text.data() + i, IsSurrogatePairAt(text, i) ? 2 : 1);
    const std::string mapped = platform::Utf16ToAnsi(one);
    if (platform::AnsiToUtf16(mapped) == one) {
      bytes += mapped;
    } else {
      for (char16_t unit : one) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
        bytes += escape;
      }
    }
    i += one.size();
  }
  return bytes;
}

} // namespace quorvel::testing_support
