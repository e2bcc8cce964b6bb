// libFuzzer target for the settings values: the inline-comment rule and the
// integer syntax, on any text a profile reader can give, against their
// rules stated plainly here (the integer syntax read by std::from_chars).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/IniSettingsLogic.h"
#include "tests/fuzz/FuzzFields.h"

using namespace quorvel;

namespace {

std::u16string TrimEnd(std::u16string text) {
  while (!text.empty() && text.back() <= 32) text.pop_back();
  return text;
}

// The integer syntax: blanks and tabs, a sign, a base prefix, digits of the
// base and nothing else; decimal within the signed 32-bit range, the other
// bases within 32 bits, taken as signed.
bool ReferenceInteger(const std::u16string& text, int32_t& value) {
  if (text.size() > 255) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  std::u16string rest = text.substr(i);
  if (rest.starts_with(u"0x") || rest.starts_with(u"0X")) base = 16, rest.erase(0, 2);
  else if (rest.starts_with(u"$") || rest.starts_with(u"x") || rest.starts_with(u"X")) base = 16, rest.erase(0, 1);
  else if (rest.starts_with(u"%")) base = 2, rest.erase(0, 1);
  else if (rest.starts_with(u"&")) base = 8, rest.erase(0, 1);
  if (rest.empty()) return false;
  std::string digits;
  for (char16_t c : rest) {
    if (c > 0x7F) return false;
    digits += static_cast<char>(c);
  }
  if (digits[0] == '+' || digits[0] == '-') return false;  // from_chars would take a "-"
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (end != digits.data() + digits.size()) return false;
  const uint64_t limit = base == 10 ? (negative ? 2147483648u : 2147483647u) : 4294967295u;
  if (error == std::errc::result_out_of_range || magnitude > limit) return false;
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

void CheckInteger(const std::u16string& text) {
  int32_t value = 7, expected = 9;
  const bool ok = TryParseIniInteger(text, value);
  if (ok != ReferenceInteger(text, expected)) std::abort();
  if (ok && value != expected) std::abort();
  if (ok) {
    const std::string decimal = std::to_string(value);
    int32_t back = 0;
    if (!TryParseIniInteger(std::u16string(decimal.begin(), decimal.end()), back) || back != value) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::u16string& text : fuzz_fields::Split(data, size, 8)) {
    const std::u16string stripped = StripInlineComment(text);
    // A prefix of the text without trailing blanks, that the rule keeps as it is.
    if (text.compare(0, stripped.size(), stripped) != 0) std::abort();
    if (!stripped.empty() && stripped.back() <= 32) std::abort();
    if (StripInlineComment(stripped) != stripped) std::abort();
    // Only a ";" after the first character starts a comment.
    if (text.find(u';', 1) == std::u16string::npos && stripped != TrimEnd(text)) std::abort();
    CheckInteger(text);
    CheckInteger(stripped);  // as ReadIniInteger reads a value
  }
  return 0;
}
