#include "model/TextEncoding.h"

#include "model/Platform.h"
#include "model/Utf8.h"

#include <cstdint>

namespace quorvel {

namespace {

inline unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Code units (already in host order) to UTF-8; pairs join, lone surrogates
// give "?", or with keepLone their own three bytes. Two passes: the exact
// length first, so the text is written once.
template <typename UnitAt>
void AppendUnitsAsUtf8(std::string& out, size_t count, UnitAt unitAt, bool keepLone = false) {
  auto isPair = [&](size_t i) {
    char32_t c = unitAt(i);
    if (c < 0xD800 || c > 0xDBFF || i + 1 >= count) return false;
    char32_t low = unitAt(i + 1);
    return low >= 0xDC00 && low <= 0xDFFF;
  };
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    char32_t c = unitAt(i);
    if (c < 0xD800 || c > 0xDFFF) length += utf8::EncodedLength(c);
    else if (isPair(i)) length += 4, ++i;
    else length += keepLone ? 3 : 1;
  }
  const size_t start = out.size();
  out.resize(start + length);
  char* p = out.data() + start;
  for (size_t i = 0; i < count; ++i) {
    char32_t c = unitAt(i);
    if (c < 0xD800 || c > 0xDFFF) {
      p = utf8::Encode(c, p);
    } else if (isPair(i)) {
      p = utf8::Encode(0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00), p);
      ++i;
    } else if (keepLone) {
      p = utf8::Encode(c, p);
    } else {
      *p++ = '?';
    }
  }
}

} // namespace

std::u16string EncodingName(TTextEncoding encoding) {
  switch (encoding) {
    case teAnsi: return u"ANSI";
    case teUtf8: return u"UTF-8";
    case teUtf16LE: return u"UTF-16LE";
    case teUtf16BE: return u"UTF-16BE";
  }
  return {};
}

size_t Utf8MarkLength(std::string_view bytes) {
  return bytes.size() >= 3 && Byte(bytes, 0) == 0xEF && Byte(bytes, 1) == 0xBB && Byte(bytes, 2) == 0xBF ? 3 : 0;
}

namespace {

// The rules before the UTF-8 test: a byte-order mark or a UTF-16 pattern.
bool MarkedEncoding(std::string_view bytes, TTextEncoding& encoding) {
  if (Utf8MarkLength(bytes) == 3) return encoding = teUtf8, true;
  if (bytes.size() < 2) return false;
  unsigned char b0 = Byte(bytes, 0), b1 = Byte(bytes, 1);
  if (b0 == 0xFF && b1 == 0xFE) return encoding = teUtf16LE, true;
  if (b0 == 0xFE && b1 == 0xFF) return encoding = teUtf16BE, true;
  if (b0 == 0x00 && (b1 == '[' || b1 == '{')) return encoding = teUtf16BE, true;
  if (b1 == 0x00 && (b0 == '[' || b0 == '{')) return encoding = teUtf16LE, true;
  return false;
}

} // namespace

TTextEncoding DetectTextEncoding(std::string_view bytes) {
  TTextEncoding encoding;
  if (MarkedEncoding(bytes, encoding)) return encoding;
  return IsValidUtf8(bytes) ? teUtf8 : teAnsi;
}

TTextEncoding DetectTextEncoding(std::string_view bytes, TContentHasher& hasher) {
  TTextEncoding encoding;
  if (MarkedEncoding(bytes, encoding)) {
    hasher.Add(bytes);
    return encoding;
  }
  // Small enough to stay in the cache between the hash and the test.
  constexpr size_t kBlock = 32 * 1024;
  size_t next = 0;  // where the test goes on: a sequence may run into the next block
  for (size_t at = 0; at < bytes.size(); at += kBlock) {
    const std::string_view block = bytes.substr(at, kBlock);
    hasher.Add(block);
    next = ValidUtf8Until(bytes, next, at + block.size());
    if (next == std::string_view::npos) {
      hasher.Add(bytes.substr(at + block.size()));
      return teAnsi;
    }
  }
  return teUtf8;
}

std::string DecodeToUtf8(std::string_view bytes, TTextEncoding encoding) {
  bool unreadBytes = false;
  return DecodeToUtf8(bytes, encoding, unreadBytes);
}

std::string DecodeToUtf8(std::string_view bytes, TTextEncoding encoding, bool& unreadBytes) {
  unreadBytes = false;
  switch (encoding) {
    case teUtf8:
      return std::string(bytes.substr(Utf8MarkLength(bytes)));
    case teAnsi: {
      std::u16string wide = platform::AnsiToUtf16(bytes);
      unreadBytes = platform::Utf16ToAnsi(wide) != bytes;
      return Utf16ToUtf8(wide);
    }
    case teUtf16LE:
    case teUtf16BE: {
      if (bytes.size() >= 2 && ((Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xFE) ||
                                (Byte(bytes, 0) == 0xFE && Byte(bytes, 1) == 0xFF)))
        bytes.remove_prefix(2);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
      const size_t units = bytes.size() / 2;
      // An odd last byte is no code unit: the file holds more than is read.
      unreadBytes = bytes.size() % 2 != 0;
      // A lone surrogate stays malformed UTF-8, so that the reader puts "?"
      // for it into the one name or value that holds it, and marks that.
      std::string out;  // sized exactly by the conversion itself
      if (encoding == teUtf16LE)
        AppendUnitsAsUtf8(out, units, [p](size_t i) { return char32_t(p[2 * i] | (p[2 * i + 1] << 8)); }, true);
      else
        AppendUnitsAsUtf8(out, units, [p](size_t i) { return char32_t((p[2 * i] << 8) | p[2 * i + 1]); }, true);
      return out;
    }
  }
  return {};
}

std::string_view Utf8PrefixFor(std::string_view utf8, size_t chars) {
  if (chars >= (SIZE_MAX - 8) / 4) return utf8;
  size_t keep = 4 * chars + 4;
  if (keep >= utf8.size()) return utf8;
  while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
  return utf8.substr(0, keep);
}

void AppendUtf8AsUtf16(std::u16string& out, std::string_view s) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = Byte(s, i);
    if (b < 0x80) {
      // A run of ASCII, widened in one go.
      size_t end = i + 1;
      while (end < n && Byte(s, end) < 0x80) ++end;
      const size_t at = out.size();
      out.resize(at + (end - i));
      char16_t* p = out.data() + at;
      for (; i < end; ++i) *p++ = static_cast<char16_t>(Byte(s, i));
      continue;
    }
    const utf8::TSequence sequence = utf8::Decode(reinterpret_cast<const unsigned char*>(s.data()) + i,
                                                  reinterpret_cast<const unsigned char*>(s.data()) + n);
    i += sequence.Length;
    const char32_t c = sequence.Code;
    if (!sequence.Valid) {
      out += u'?';
    } else if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  AppendUtf8AsUtf16(out, utf8);
  return out;
}

bool IsWellFormedUtf16(std::u16string_view utf16) {
  for (size_t i = 0; i < utf16.size(); ++i) {
    if (utf16[i] < 0xD800 || utf16[i] > 0xDFFF) continue;
    if (!IsSurrogatePairAt(utf16, i)) return false;
    ++i;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf16AsUtf8(out, utf16);
  return out;
}

void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16) {
  const char16_t* p = utf16.data();
  AppendUnitsAsUtf8(out, utf16.size(), [p](size_t i) { return char32_t(p[i]); });
}

} // namespace quorvel
