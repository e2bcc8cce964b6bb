// The reader's grammar in one pass, without recursion: an explicit stack of
// open containers, bounded by JsonNestingLimit.
#include "model/JsonReader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include "model/FloatEnvironment.h"
#include "model/Utf8.h"

namespace quorvel {

namespace {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

// Bytes that stop the plain scan of a string: quotes, backslash, zero and
// (when repairing) every byte of 0x80 and above.
struct TStringStops {
  bool Repair[256] = {};
  bool Keep[256] = {};
  constexpr TStringStops() {
    for (int c = 0; c < 256; ++c) {
      bool stop = c == '"' || c == '\'' || c == '\\' || c == 0;
      Keep[c] = stop;
      Repair[c] = stop || c >= 0x80;
    }
  }
};
constexpr TStringStops kStops;

// Four hex digits at p, or -1.
int32_t ReadHex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  int32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The end of the number token at p, or null: an optional "-"; digits, or a
// "." and digits; after digits an optional "." followed by digits or directly
// by the exponent; an optional exponent with an optional sign and digits.
const char* ScanNumber(const char* p, const char* end) {
  auto digit = [&](const char* at) { return at < end && IsDigit(static_cast<unsigned char>(*at)); };
  if (p < end && *p == '-') ++p;
  if (digit(p)) {
    while (digit(p)) ++p;
    if (p < end && *p == '.') {
      ++p;
      if (digit(p)) {
        while (digit(p)) ++p;
      } else if (!(p < end && (*p == 'e' || *p == 'E'))) {
        return nullptr;
      }
    }
  } else if (p < end && *p == '.') {
    ++p;
    if (!digit(p)) return nullptr;
    while (digit(p)) ++p;
  } else {
    return nullptr;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digit(p)) return nullptr;
    while (digit(p)) ++p;
  }
  return p;
}

bool EqualsFolded(std::string_view text, const char* lower) {
  size_t n = std::strlen(lower);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

enum class TLiteral { None, True, False, Null };

TLiteral LiteralOf(std::string_view identifier) {
  if (EqualsFolded(identifier, "true")) return TLiteral::True;
  if (EqualsFolded(identifier, "false")) return TLiteral::False;
  if (EqualsFolded(identifier, "null")) return TLiteral::Null;
  return TLiteral::None;
}

} // namespace

bool IsJsonNumberToken(std::string_view text) {
  const char* end = text.data() + text.size();
  return !text.empty() && ScanNumber(text.data(), end) == end;
}

double JsonTokenToDouble(std::string_view token) {
  double value = 0;
  const char* begin = token.data();
  const char* end = begin + token.size();
  std::from_chars_result result;
  {
    TDoublePrecision precision;  // the library's quick path computes in doubles
    result = std::from_chars(begin, end, value);
  }
  if (result.ec != std::errc::result_out_of_range) return value;
  // Beyond the double range: the decimal exponent of the first significant
  // digit tells overflow (infinity) from underflow (zero).
  bool negative = begin < end && *begin == '-';
  const char* p = begin + (negative ? 1 : 0);
  int64_t intDigits = 0, leadingZeros = 0;
  bool significant = false;
  for (; p < end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
    if (*p != '0') significant = true;
    if (significant) ++intDigits;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
      if (*p != '0') significant = true;
      if (!significant && intDigits == 0) ++leadingZeros;
    }
  }
  int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    for (; p < end; ++p) exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1000000000);
    if (minus) exponent = -exponent;
  }
  int64_t magnitude = (intDigits > 0 ? intDigits - 1 : -(leadingZeros + 1)) + exponent;
  double result0 = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -result0 : result0;
}

TJsonReader::TJsonReader(unsigned ansiCodePage) : FRepairUtf8(ansiCodePage != 65001) {}

bool TJsonReader::Read(std::string_view text) {
  FPos = text.data();
  FEnd = FPos + text.size();
  try {
    return ReadValues();
  } catch (const std::bad_alloc&) {
    throw;  // not a fault of the text: what was read is lost, not shorter
  } catch (...) {
    return false;  // a callback refused (duplicate member)
  }
}

bool TJsonReader::OnlyBlanksFollow() { return SkipBlanks() && FPos == FEnd; }

// Blanks and comments; false on a lone "/" or an unclosed comment.
bool TJsonReader::SkipBlanks() {
  if (FPos < FEnd && static_cast<unsigned char>(*FPos) > ' ' && *FPos != '/') return true;  // the common case
  while (FPos < FEnd) {
    char c = *FPos;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++FPos;
    } else if (c == '/') {
      char next = FPos + 1 < FEnd ? FPos[1] : 0;
      if (next == '*') {
        const char* p = FPos + 2;
        while (true) {
          if (p >= FEnd || *p == 0) return false;
          if (*p == '*' && p + 1 < FEnd && p[1] == '/') break;
          ++p;
        }
        FPos = p + 2;
      } else if (next == '/') {
        FPos += 2;
        while (FPos < FEnd && *FPos != '\n' && *FPos != '\r' && *FPos != 0) ++FPos;
      } else {
        return false;
      }
    } else {
      return true;
    }
  }
  return true;
}

bool TJsonReader::ReadIdentifier(std::string_view& out) {
  const char* start = FPos;
  while (FPos < FEnd && IsIdentChar(static_cast<unsigned char>(*FPos))) ++FPos;
  out = std::string_view(start, static_cast<size_t>(FPos - start));
  return true;
}

// The string at FPos (on its opening quote). The value is a view into the
// text when it needs no change, else into FBuffer. Only the copying path can
// replace anything, so only it tells a replacement apart.
TJsonReader::TStringRead TJsonReader::ReadString(char quote, bool isName, std::string_view& out) {
  const bool repair = FRepairUtf8 && !isName;
  const bool* stops = repair ? kStops.Repair : kStops.Keep;
  const auto* end = reinterpret_cast<const unsigned char*>(FEnd);
  const auto* start = reinterpret_cast<const unsigned char*>(FPos + 1);
  const auto* p = start;
  // Plain scan: no copy while the text can be used as it is.
  while (true) {
    while (p < end && !stops[*p]) ++p;
    if (p == end || *p == 0) return srFailed;
    if (*p == static_cast<unsigned char>(quote)) {
      out = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
      FPos = reinterpret_cast<const char*>(p + 1);
      return srRead;
    }
    if (*p == '"' || *p == '\'') {
      ++p;  // the other quote
      continue;
    }
    if (*p == '\\') break;
    const utf8::TSequence sequence = utf8::Decode(p, end);
    if (!sequence.Valid) break;
    p += sequence.Length;
  }
  FBuffer.assign(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p));
  bool replaced = false;
  while (true) {
    const auto* run = p;
    while (p < end && !stops[*p]) ++p;
    FBuffer.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(p));
    if (p == end || *p == 0) return srFailed;
    unsigned char c = *p;
    if (c == static_cast<unsigned char>(quote)) {
      out = FBuffer;
      FPos = reinterpret_cast<const char*>(p + 1);
      return replaced ? srReplaced : srRead;
    }
    if (c == '"' || c == '\'') {
      FBuffer += static_cast<char>(c);
      ++p;
    } else if (c == '\\') {
      if (++p == end) return srFailed;
      switch (*p++) {
        case '"': FBuffer += '"'; break;
        case '\'': FBuffer += '\''; break;
        case '/': FBuffer += '/'; break;
        case '\\': FBuffer += '\\'; break;
        case 'b': FBuffer += '\b'; break;
        case 'f': FBuffer += '\f'; break;
        case 'n': FBuffer += '\n'; break;
        case 'r': FBuffer += '\r'; break;
        case 't': FBuffer += '\t'; break;
        case 'u': {
          const char* hex = reinterpret_cast<const char*>(p);
          int32_t unit = ReadHex4(hex, FEnd);
          if (unit < 0) return srFailed;
          p += 4;
          if (unit >= 0xD800 && unit <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            int32_t low = ReadHex4(reinterpret_cast<const char*>(p + 2), FEnd);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              utf8::Append(FBuffer, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
              p += 6;
              break;
            }
          }
          if (unit >= 0xD800 && unit <= 0xDFFF) {
            FBuffer += '?';  // a lone surrogate
            FReplaced = replaced = true;
          } else {
            utf8::Append(FBuffer, static_cast<uint32_t>(unit));
          }
          break;
        }
        default: return srFailed;
      }
    } else {
      const utf8::TSequence sequence = utf8::Decode(p, end);
      if (sequence.Valid) {
        FBuffer.append(reinterpret_cast<const char*>(p), sequence.Length);
      } else {
        FBuffer += '?';
        FReplaced = replaced = true;
      }
      p += sequence.Length;
    }
  }
}

namespace {

// The digits of a number token as read in one pass: up to 19 significant
// digits exactly, and the decimal exponent that scales them.
struct TNumberDigits {
  uint64_t Mantissa = 0;
  int32_t Significant = 0;  // counted up to 1000; past 19 the mantissa holds the first 19
  int32_t Scale = 0;        // fraction digits (negated) plus the exponent
};

inline void TakeDigit(TNumberDigits& digits, unsigned digit) {
  if (digits.Significant == 0 && digit == 0) return;  // a leading zero
  if (digits.Significant < 19) digits.Mantissa = digits.Mantissa * 10 + digit;
  if (digits.Significant < 1000) ++digits.Significant;
}

// The nearest double of mantissa * 10^scale when both factors are exact
// doubles, so that one rounding gives it; false otherwise. Where doubles are
// computed wider (x87) the one rounding is not sure, and the caller converts
// the text instead.
inline bool ExactFloat(const TNumberDigits& digits, bool negative, double& value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits.Significant > 19 || digits.Mantissa > (uint64_t{1} << 53) || digits.Scale < -22 || digits.Scale > 22)
    return false;
  double m = static_cast<double>(digits.Mantissa);
  value = digits.Scale >= 0 ? m * kPow10[digits.Scale] : m / kPow10[-digits.Scale];
  if (negative) value = -value;
  return true;
#else
  (void)digits, (void)negative, (void)value;
  return false;
#endif
}

inline bool EndsNumber(char c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}';
}

} // namespace

// One pass over the token (the grammar of ScanNumber) that also gathers its
// digits, so that most numbers need no second look at their text.
bool TJsonReader::ReadNumber() {
  const char* const start = FPos;
  const char* const end = FEnd;
  const char* p = start;
  auto digitAt = [&](const char* at) { return at < end && IsDigit(static_cast<unsigned char>(*at)); };
  const bool negative = *p == '-';
  if (negative) ++p;
  TNumberDigits digits;
  bool plain = true;  // digits only, with or without "-"
  [[maybe_unused]] const char* const whole = p;  // the digits, for the 128-bit path
  if (digitAt(p)) {
    do TakeDigit(digits, static_cast<unsigned>(*p++ - '0'));
    while (digitAt(p));
    if (p < end && *p == '.') {
      plain = false;
      ++p;
      if (!digitAt(p) && !(p < end && (*p == 'e' || *p == 'E'))) return false;
    }
  } else if (p < end && *p == '.') {
    plain = false;
    ++p;
    if (!digitAt(p)) return false;
  } else {
    return false;
  }
  while (digitAt(p)) {  // fraction digits
    TakeDigit(digits, static_cast<unsigned>(*p++ - '0'));
    if (digits.Significant <= 19 && digits.Scale > -1000) --digits.Scale;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    plain = false;
    ++p;
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digitAt(p)) return false;
    int32_t exponent = 0;
    do exponent = std::min(exponent * 10 + (*p++ - '0'), 100000);
    while (digitAt(p));
    digits.Scale += minus ? -exponent : exponent;
  }
  if (!EndsNumber(p < end ? *p : 0)) return false;
  FPos = p;
  std::string_view text(start, static_cast<size_t>(p - start));
  if (*start == '.') {
    FNumberText.assign(1, '0');
    FNumberText.append(text);
    text = FNumberText;
  }
  OnNumberText(text);
  if (text.size() >= 256) return false;

  if (plain && digits.Significant <= 19) {
    const uint64_t magnitude = digits.Mantissa;
    if (!negative) {
      if (magnitude > 9223372036854775807u) OnUInt64(magnitude);
      else if (magnitude > 2147483647u) OnInt64(static_cast<int64_t>(magnitude));
      else OnInteger(static_cast<int32_t>(magnitude));
      return true;
    }
    if (magnitude <= 9223372036854775808u) {
      if (magnitude > 2147483647u) OnInt64(static_cast<int64_t>(0 - magnitude));
      else OnInteger(static_cast<int32_t>(-static_cast<int64_t>(magnitude)));
      return true;
    }
  } else if (plain && digits.Significant == 20 && !negative) {
    // Twenty digits may still fit 64 bits unsigned: the last one is the token's last.
    constexpr uint64_t kTenth = std::numeric_limits<uint64_t>::max() / 10;
    const unsigned last = static_cast<unsigned>(text.back() - '0');
    if (digits.Mantissa < kTenth || (digits.Mantissa == kTenth && last <= std::numeric_limits<uint64_t>::max() % 10)) {
      OnUInt64(digits.Mantissa * 10 + last);
      return true;
    }
  }
  double value = 0;
  bool exact = false;
  if (!plain) {
    exact = ExactFloat(digits, negative, value);
  } else if (digits.Significant <= 38) {
#ifdef __SIZEOF_INT128__
    // An integer beyond 64 bits: exact in 128, then rounded once.
    unsigned __int128 magnitude = 0;
    for (const char* d = whole; d < p; ++d) magnitude = magnitude * 10 + static_cast<unsigned>(*d - '0');
    value = static_cast<double>(magnitude);
    if (negative) value = -value;
    exact = true;
#endif
  }
  if (!exact) value = JsonTokenToDouble(text);
  OnFloat(value);
  return true;
}

bool TJsonReader::ReadValues() {
  enum class TState { Value, AfterValue, MemberName };
  int32_t depth = 0;
  TState state = TState::Value;
  std::string_view text;
  while (true) {
    if (state == TState::AfterValue && depth == 0) return true;  // the rest is not looked at
    if (!SkipBlanks()) return false;
    unsigned char c = FPos < FEnd ? static_cast<unsigned char>(*FPos) : 0;
    switch (state) {
      case TState::Value:
        if (c == '{' || c == '[') {
          if (depth == JsonNestingLimit) return false;
          ++FPos;
          bool object = c == '{';
          FInObject[depth++] = object;
          if (object) OnBeginObject();
          else OnBeginArray();
          if (!SkipBlanks()) return false;
          char close = object ? '}' : ']';
          if (FPos < FEnd && *FPos == close) {
            ++FPos;
            --depth;
            if (object) OnEndObject();
            else OnEndArray();
            state = TState::AfterValue;
          } else {
            state = object ? TState::MemberName : TState::Value;
          }
        } else if (c == '"' || c == '\'') {
          // One test of the result, as for a failure alone.
          const TStringRead read = ReadString(static_cast<char>(c), false, text);
          if (read != srRead) {
            if (read == srFailed) return false;
            OnReplacedString(text);
          } else {
            OnString(text);
          }
          state = TState::AfterValue;
        } else if (c == '-' || c == '.' || IsDigit(c)) {
          if (!ReadNumber()) return false;
          state = TState::AfterValue;
        } else if (IsIdentStart(c)) {
          ReadIdentifier(text);
          switch (LiteralOf(text)) {
            case TLiteral::True: OnBoolean(true); break;
            case TLiteral::False: OnBoolean(false); break;
            case TLiteral::Null: OnNull(); break;
            default: return false;
          }
          state = TState::AfterValue;
        } else {
          return false;
        }
        break;

      case TState::AfterValue:
        if (c == ',') {
          ++FPos;
          state = FInObject[depth - 1] ? TState::MemberName : TState::Value;
        } else if (c == (FInObject[depth - 1] ? '}' : ']')) {
          ++FPos;
          --depth;
          if (FInObject[depth]) OnEndObject();
          else OnEndArray();
        } else {
          return false;
        }
        break;

      case TState::MemberName:
        if (c == '"' || c == '\'') {
          const TStringRead read = ReadString(static_cast<char>(c), true, text);
          if (read != srRead) {
            if (read == srFailed) return false;
            OnReplacedMemberName(text);
          } else {
            OnMemberName(text);
          }
        } else if (IsIdentStart(c)) {
          ReadIdentifier(text);
          if (LiteralOf(text) != TLiteral::None) return false;
          OnMemberName(text);
        } else {
          return false;
        }
        if (!SkipBlanks()) return false;
        if (!(FPos < FEnd && *FPos == ':')) return false;
        ++FPos;
        state = TState::Value;
        break;
    }
  }
}

} // namespace quorvel
