#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "model/JsonNode.h"
#include "model/NumberText.h"
#include "model/Platform.h"
#include "model/uJsonModel.h"
#ifndef _WIN32
#include "tests/native/PlatformNative.h"
#endif

using namespace quorvel;

namespace {

struct ReadCase {
  std::u16string text;
  bool reads;
  double value;
};

void ExpectReads(const ReadCase& c) {
  double value = -12345;
  bool reads = TryReadNumber(c.text, value);
  std::string shown(c.text.begin(), c.text.end());
  ASSERT_EQ(reads, c.reads) << "\"" << shown << "\"";
  if (c.reads) {
    EXPECT_EQ(value, c.value) << "\"" << shown << "\"";
  } else {
    EXPECT_EQ(value, -12345) << "value changed for \"" << shown << "\"";
  }
}

} // namespace

TEST(TryReadNumber, Forms) {
  const ReadCase cases[] = {
      {u" 7 ", true, 7},
      {u"\t\r\n7\x01", true, 7},
      {u"+3", true, 3},
      {u"-3", true, -3},
      {u"007", true, 7},
      {u".5", true, 0.5},
      {u"5.", true, 5},
      {u".", true, 0},
      {u"e5", true, 0},
      {u"-.", true, 0},
      {u"+e5", true, 0},
      {u"1e3", true, 1000},
      {u"1E-2", true, 0.01},
      {u"1e+", true, 1},
      {u"1e-", true, 1},
      {u"2.5e+1", true, 25},
      {u"0.1", true, 0.1},
      {u"123456789012345678901234567890", true, 123456789012345678901234567890.0},
      {u"1e-999", true, 0},  // too small reads as zero
      {u"4.9e-324", true, std::numeric_limits<double>::denorm_min()},
      {u"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
      {u"1e", false, 0},
      {u"e", false, 0},
      {u"+", false, 0},
      {u"-", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"1,5", false, 0},
      {u"1 000", false, 0},
      {u"0x1F", false, 0},
      {u"12a", false, 0},
      {u"1.2.3", false, 0},
      {u"1e5e5", false, 0},
      {u"1e+-5", false, 0},
      {u"++1", false, 0},
      {u"1e999", false, 0},  // too large
      {u"-1e999", false, 0},
      {u"infinity", false, 0},
      {u"in", false, 0},
      {u"\uFF11\uFF12", false, 0},  // full-width digits are not digits
      {u"7\u00A0", false, 0},
      {u"\u4E2D", false, 0},
  };
  for (const ReadCase& c : cases) ExpectReads(c);
}

TEST(TryReadNumber, InfinityAndNotANumber) {
  double v = 0;
  for (const char16_t* text : {u"inf", u"INF", u"Inf", u"+iNf", u" inf "}) {
    ASSERT_TRUE(TryReadNumber(text, v));
    EXPECT_EQ(v, std::numeric_limits<double>::infinity());
  }
  ASSERT_TRUE(TryReadNumber(u"-INF", v));
  EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
  for (const char16_t* text : {u"nan", u"NaN", u"-NAN"}) {
    ASSERT_TRUE(TryReadNumber(text, v));
    EXPECT_TRUE(std::isnan(v));
  }
}

TEST(TryReadNumber, LengthLimitAfterTrimming) {
  std::u16string digits255(254, u'0');
  digits255 += u'1';
  double v = 0;
  ASSERT_TRUE(TryReadNumber(u"  " + digits255 + u"  ", v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(TryReadNumber(digits255 + u"1", v));
  EXPECT_FALSE(TryReadNumber(std::u16string(300, u'9'), v));
}

TEST(TryReadNumber, CommaSeparatorOfTheDefaultLocale) {
  // A Western locale, natively and under Wine alike.
  ASSERT_EQ(platform::ThousandSeparator(), u",");
  double v = 0;
  EXPECT_FALSE(TryReadNumber(u"1,234", v));
  EXPECT_TRUE(TryReadNumber(u"1234.5", v));
  EXPECT_EQ(v, 1234.5);
}

#ifndef _WIN32
// The Windows build tests the real locale settings (tests/unit).
TEST(TryReadNumber, LocaleSeparators) {
  double v = 0;
  platform::native::SetThousandSeparator(u".");
  EXPECT_TRUE(TryReadNumber(u"1.5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(TryReadNumber(u"1,5", v));
  // A separator the number rule would otherwise accept: a blank, trimmed or not.
  platform::native::SetThousandSeparator(u" ");
  EXPECT_FALSE(TryReadNumber(u"7 ", v));
  EXPECT_TRUE(TryReadNumber(u"7", v));
  platform::native::SetThousandSeparator(u"\u00A0");
  EXPECT_FALSE(TryReadNumber(u"1\u00A0" u"000", v));
  platform::native::SetThousandSeparator(u",");
}
#endif

namespace {

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

} // namespace

// Integers times a power of ten that a conversion rounding first to 64 bits
// and then to 53 (x87 arithmetic at its own precision) reads one step off.
// Each reading path must give the nearest double, bit for bit.
TEST(NumberReading, NearestDoubleWhateverTheArithmetic) {
  [[maybe_unused]] static const bool modelReady = (JsonModelInit(), true);
  const struct {
    const char* token;
    uint64_t bits;
  } cases[] = {
      {"4258907787628304e11", 0x4576049E160F9B49},
      {"425890778762830400000000000", 0x4576049E160F9B49},  // the same number, three ways
      {"4.258907787628304e26", 0x4576049E160F9B49},
      {"-4258907787628304e11", 0xC576049E160F9B49},
      {"2402960022249425e18", 0x46DD9E67A5C94309},
      {"251276728454794e14", 0x45D44C47EC9B6FA5},
      {"6.49472923962189E36", 0x47938B5B7F2D31FB},
      {"6.49472923962188902e36", 0x47938B5B7F2D31FA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string token = c.token;
    double value = 0;
    ASSERT_TRUE(TryReadNumber(std::u16string(token.begin(), token.end()), value));
    EXPECT_EQ(BitsOf(value), c.bits) << "TryReadNumber";

    TJsonNode* parsed = nullptr;
    ASSERT_TRUE(ParseJsonText("[" + token + "]", parsed, 1252));
    std::unique_ptr<TJsonNode, void (*)(TJsonNode*)> root(parsed, FreeNode);
    EXPECT_EQ(BitsOf(FloatValue(Item(parsed, 0))), c.bits) << "the reader";

    std::unique_ptr<TJsonNode, void (*)(TJsonNode*)> typed(NewFloat(0), FreeNode);
    SetFromText(typed.get(), token);
    EXPECT_EQ(BitsOf(FloatValue(typed.get())), c.bits) << "a float node set from the text";
  }
  // The text of a value without source text reads back as that value, not
  // as its neighbour.
  const double x = FromBits(0x47938B5B7F2D31FA);
  const std::u16string text = FormatJsonFloat(x);
  double back = 0;
  ASSERT_TRUE(TryReadNumber(text, back));
  EXPECT_EQ(BitsOf(back), BitsOf(x)) << std::string(text.begin(), text.end());
  EXPECT_EQ(text, u"6494729239621889400000000000000000000.0");
}

TEST(FormatJsonFloat, ShortestGeneralForm) {
  struct Case {
    double value;
    std::u16string text;
  } cases[] = {
      {5, u"5.0"},
      {-3, u"-3.0"},
      {10, u"10.0"},
      {15, u"15.0"},
      {100, u"1E2"},
      {120, u"1.2E2"},
      {123, u"123.0"},
      {0.1, u"0.1"},
      {2.5, u"2.5"},
      {0.00001, u"0.00001"},
      {0.000001, u"1E-6"},
      {0.00000015, u"1.5E-7"},
      {1e20, u"1E20"},
      {1.0 / 3, u"0.333333333333333"},
      {7, u"7.0"},
      {0, u"0.0"},
      {-0.0, u"-0.0"},
      {-0.5, u"-0.5"},
      {1234.5, u"1234.5"},
      {1.5e300, u"1.5E300"},
      {-2.5e-300, u"-2.5E-300"},
      {0.1 + 0.2, u"0.3"},                 // needs 17 digits: the 15-digit text stands
      {2.0 / 3, u"0.666666666666667"},
      {10000000000000002.0, u"10000000000000002.0"},  // the fixed form reads back
      {1.2345678901234567e20, u"123456789012345670000.0"},
      // With ".0" the fixed form would pass 255 characters and no longer read:
      // the 15-digit text stands.
      {1.2345678901234567e252, u"12345678901234567" + std::u16string(236, u'0') + u".0"},
      {1.2345678901234567e253, u"1.23456789012346E253"},
      {-1.2345678901234567e252, u"-1.23456789012346E252"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
  };
  for (const Case& c : cases) {
    std::u16string text = FormatJsonFloat(c.value);
    EXPECT_EQ(text, c.text) << "for " << c.value << ": " << std::string(text.begin(), text.end());
    double back = 0;  // whatever the form, it reads as a number again
    if (std::isfinite(c.value)) {
      EXPECT_TRUE(TryReadNumber(text, back)) << std::string(text.begin(), text.end());
    }
  }
}

TEST(FormatJsonFloat, ReadsBackForFiniteValues) {
  // Whatever form is chosen, a value that some form gives back exactly must read back.
  for (double v : {3.14159, 2.718281828459045, 1e-5, 123456.789, 9007199254740993.0, 1e22, 5e-324}) {
    double back = 0;
    std::u16string text = FormatJsonFloat(v);
    ASSERT_TRUE(TryReadNumber(text, back)) << std::string(text.begin(), text.end());
    EXPECT_EQ(back, v) << std::string(text.begin(), text.end());
  }
}
