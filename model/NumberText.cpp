#include "model/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "model/FloatEnvironment.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"

namespace quorvel {

namespace {

constexpr size_t kMaxNumberText = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsNoCase(std::string_view s, std::string_view lowerWord) {
  if (s.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (Lower(s[i]) != lowerWord[i]) return false;
  return true;
}

// Narrows a UTF-16 text to the ANSI code page; ASCII is the same in every
// ANSI code page, so only other text goes through the system's conversion.
std::string ToAnsi(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return platform::Utf16ToAnsi(text);
  return std::string(text.begin(), text.end());
}

// Steps from the trimming on, on text already in the code page.
bool ReadAnsiNumber(std::string_view s, double& value) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (s.empty() || s.size() > kMaxNumberText) return false;

  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
    if (i == s.size()) return false;
  }
  std::string_view rest = s.substr(i);
  if (EqualsNoCase(rest, "inf")) {
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (EqualsNoCase(rest, "nan")) {
    value = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    return true;
  }

  const size_t mantissaStart = i;
  size_t point = std::string_view::npos;
  bool nonZeroDigit = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      nonZeroDigit = nonZeroDigit || s[i] != '0';
    } else if (s[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      break;
    }
  }
  const size_t mantissaEnd = i;
  size_t exponentDigits = 0, exponentStart = 0;
  bool exponentNegative = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i == s.size()) return false;  // "1e"
    if (s[i] == '+' || s[i] == '-') exponentNegative = s[i++] == '-';
    exponentStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    exponentDigits = i - exponentStart;
  }
  if (i != s.size()) return false;

  if (!nonZeroDigit) {  // an empty or all-zero mantissa: zero whatever the exponent
    value = negative ? -0.0 : 0.0;
    return true;
  }

  // The mantissa as from_chars takes it: no empty integer part, no bare point.
  std::string text;
  text.reserve(s.size() + 2);
  std::string_view intPart = s.substr(mantissaStart, (point == std::string_view::npos ? mantissaEnd : point) - mantissaStart);
  std::string_view fracPart = point == std::string_view::npos ? std::string_view() : s.substr(point + 1, mantissaEnd - point - 1);
  text += intPart.empty() ? std::string_view("0") : intPart;
  if (!fracPart.empty()) {
    text += '.';
    text += fracPart;
  }
  if (exponentDigits > 0) {
    text += exponentNegative ? "e-" : "e";
    text += s.substr(exponentStart, exponentDigits);
  }
  double parsed = 0;
  std::from_chars_result read;
  {
    TDoublePrecision precision;  // the library's quick path computes in doubles
    read = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  }
  const auto [end, ec] = read;
  if (end != text.data() + text.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // Too large does not read; too small reads as zero. Which one it was
    // follows from the decimal exponent of the first non-zero digit.
    int64_t magnitude = 0;
    size_t firstNonZero = intPart.find_first_not_of('0');
    if (firstNonZero != std::string_view::npos)
      magnitude = static_cast<int64_t>(intPart.size() - firstNonZero);
    else
      magnitude = -static_cast<int64_t>(fracPart.find_first_not_of('0'));
    int64_t exponent = 0;
    for (size_t k = 0; k < exponentDigits && exponent < 100000; ++k)
      exponent = exponent * 10 + (s[exponentStart + k] - '0');
    magnitude += exponentNegative ? -exponent : exponent;
    if (magnitude > 0) return false;
    parsed = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

bool ReadsBackAs(const std::string& text, double x) {
  double back = 0;
  return ReadAnsiNumber(text, back) && back == x && std::signbit(back) == std::signbit(x);
}

// The decimal digits of x rounded to `digits` significant digits, and the
// exponent of the first one (x = d.ddd * 10^exponent; 0 for zero).
void Significant(double x, int digits, std::string& out, int& exponent) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, digits - 1);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  out.clear();
  for (size_t k = 0; k < e; ++k)
    if (IsDigit(s[k])) out += s[k];
  exponent = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
}

void DropTrailingZeros(std::string& s) {
  if (s.find('.') == std::string::npos) return;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
}

// The general form of x with p significant digits (at least 2).
std::string GeneralForm(double x, int p) {
  const int d = p < 2 ? 2 : p;
  std::string digits;
  int e = 0;
  Significant(x, d, digits, e);
  std::string s = std::signbit(x) ? "-" : "";
  if (e >= -5 && e < d) {
    if (e >= 0) {
      s.append(digits, 0, static_cast<size_t>(e) + 1);
      s += '.';
      s.append(digits, static_cast<size_t>(e) + 1);
    } else {
      s += "0.";
      s.append(static_cast<size_t>(-e - 1), '0');
      s += digits;
    }
    DropTrailingZeros(s);
  } else {
    std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
    DropTrailingZeros(mantissa);
    s += mantissa;
    s += 'E';
    s += std::to_string(e);
  }
  return s;
}

// x after the pattern "0.###############": at most 15 decimals, no exponent.
std::string FixedForm(double x) {
  char buf[400];
  std::string s;
  if (std::fabs(x) < 1e17) {
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 15);
    s.assign(buf, r.ptr);
    DropTrailingZeros(s);
  } else {
    // Beyond 17 significant digits a double holds no more; the rest are zeros.
    std::string digits;
    int e = 0;
    Significant(x, 17, digits, e);
    s = std::signbit(x) ? "-" : "";
    s += digits;
    s.append(static_cast<size_t>(e) + 1 - digits.size(), '0');
  }
  return s;
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

} // namespace

bool TryReadNumber(const std::u16string& text, double& value) {
  try {
    const std::string ansi = ToAnsi(text);
    const std::u16string separator = platform::ThousandSeparator();
    if (!separator.empty() && separator != u".") {
      const std::string ansiSeparator = ToAnsi(separator);
      if (ansi.find(ansiSeparator) != std::string::npos) return false;
    }
    return ReadAnsiNumber(ansi, value);
  } catch (...) {
    return false;
  }
}

std::u16string FormatJsonFloat(double x) {
  if (std::isnan(x)) return u"NAN";
  if (std::isinf(x)) return x < 0 ? u"-INF" : u"INF";
  std::string s;
  bool found = false;
  for (int p = 1; p <= 15 && !found; ++p) {
    s = GeneralForm(x, p);
    found = ReadsBackAs(s, x);
  }
  if (!found) {
    // Tested as it will be shown: the ".0" may take a long text past what
    // still reads as a number.
    std::string t = FixedForm(x);
    if (t.find('.') == std::string::npos) t += ".0";
    if (ReadsBackAs(t, x)) s = t;
  }
  if (s.find_first_of(".Ee") == std::string::npos) s += ".0";
  return Widen(s);
}

void AppendJsonNumber(std::u16string& out, const TJsonNode* node) {
  char buf[32];
  std::to_chars_result r{buf, std::errc()};
  switch (NumberKind(node)) {
    case nkInt32:
    case nkInt64:
      r = std::to_chars(buf, buf + sizeof buf, Int64Value(node));
      break;
    case nkUInt64:
      r = std::to_chars(buf, buf + sizeof buf, UInt64Value(node));
      break;
    case nkFloat: {
      std::string_view source = FloatSourceText(node);
      if (source.empty())
        out += FormatJsonFloat(FloatValue(node));
      else
        AppendUtf8AsUtf16(out, source);
      return;
    }
    case nkNone:
      return;
  }
  out.append(buf, r.ptr);
}

std::u16string FormatJsonNumber(const TJsonNode* node) {
  std::u16string out;
  AppendJsonNumber(out, node);
  return out;
}

} // namespace quorvel
