/*
 * Text rules for settings values with no file access. StripInlineComment cuts a "; note" that is
 * not inside quotes. TryParseIniInteger accepts decimal and prefixed hexadecimal, binary or octal
 * text of up to 32 bits.
 */
#include "host/IniSettingsLogic.h"

namespace quorvel {

namespace {

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  // 99 exceeds every base, so any non-digit fails the check in the digit loop.
  return 99;
}

} // namespace

std::u16string StripInlineComment(const std::u16string& text) {
  size_t end = text.size();
  char16_t quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      if (quote == 0) quote = c;
      else if (quote == c) quote = 0;
    } else if (c == u';' && quote == 0 && i >= 1) {
      bool blankBefore = text[i - 1] <= 32;
      bool blankAfter = i + 1 < text.size() && text[i + 1] <= 32;
      if (blankBefore || blankAfter) {
        end = i;
        break;
      }
    }
  }
  while (end > 0 && text[end - 1] <= 32) --end;
  return text.substr(0, end);
}

bool TryParseIniInteger(const std::u16string& text, int32_t& value) {
  // Texts longer than 255 characters are refused.
  if (text.size() > 255) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  // The sign comes before any prefix, as in "-$10".
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  unsigned base = 10;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == u'%') {
    base = 2;
    ++i;
  } else if (i < text.size() && text[i] == u'&') {
    base = 8;
    ++i;
  }
  // An empty text, or a prefix with no digits, is refused.
  if (i >= text.size()) return false;
  // Decimal keeps the signed range, so "2147483648" fails and "-2147483648" passes. The other
  // bases take any 32-bit pattern, so "$FFFFFFFF" gives -1.
  const uint64_t limit = base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 4294967295ull;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= static_cast<int>(base)) return false;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // For example, "-$1" gives 0xFFFFFFFF, which is -1.
  if (negative) bits = 0u - bits;  // wraps around as the 32-bit forms require
  value = static_cast<int32_t>(bits);
  return true;
}

} // namespace quorvel
