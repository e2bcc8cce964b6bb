#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ContentHash.h"
#include "model/TextEncoding.h"

using namespace quorvel;
using namespace std::string_literals;

TEST(Encoding, DetectionRulesInOrder) {
  struct Case {
    std::string bytes;
    TTextEncoding expected;
  } cases[] = {
      {"\xEF\xBB\xBF{}", teUtf8},
      {"{}", teUtf8},
      {"\xFF\xFE[\0001\0]\0"s, teUtf16LE},
      {"\xFE\xFF\0[\0001\0]"s, teUtf16BE},
      {"[\0001\0]\0"s, teUtf16LE},
      {"\0[\0001\0]"s, teUtf16BE},
      {"{\0}\0"s, teUtf16LE},
      {"\0{\0}"s, teUtf16BE},
      {" \0[\0]\0"s, teUtf8},  // UTF-16 without a mark, blank first: bytes pass the UTF-8 test
      {"\xFF\xFE", teUtf16LE},  // a mark alone
      {"\xEF\xBB\xBF", teUtf8},
      {"\xEF\xBB", teAnsi},  // a cut mark is a cut sequence
      {"[\"\xE9\"]", teAnsi},
      {"[\"\xC3\xA9\"]", teUtf8},
      {"[\"\xC0\x80\"]", teUtf8},  // overlong, structurally fine
      {"", teUtf8},
      {"[", teUtf8},
      {"\xFF", teAnsi},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectTextEncoding(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(Encoding, Utf8StructuralTest) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},
      {"\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC0\x80", true},          // overlong passes
      {"\xED\xA0\x80", true},      // encoded surrogate passes
      {"\xF4\x90\x80\x80", true},  // above U+10FFFF passes
      {"\xC3", false},             // cut at the end
      {"\xE4\xB8", false},
      {"\xF0\x9F\x98", false},
      {"\xC3\x28", false},         // bad continuation
      {"\x80", false},             // stray continuation
      {"\xF8\x80\x80\x80\x80", false},
      {"\xFF", false},
      {"0123456789abc\x80" "defghijklmnop", false},  // a stray byte amid long ASCII runs
      {"0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// The test taken in blocks, split anywhere, agrees with the test of the whole.
TEST(Encoding, Utf8TestInBlocksAgreesAtEverySplit) {
  const std::string texts[] = {"", "a\xC3\xA9" "b", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "ab\xE4\xB8", "a\xC3\x28",
                               "0123456789\x80xyz", "\xF0\x9F\x98", "plain ascii text, long enough for words"};
  for (const std::string& text : texts) {
    for (size_t split = 0; split <= text.size(); ++split) {
      SCOPED_TRACE(testing::PrintToString(text) + " split at " + std::to_string(split));
      size_t next = ValidUtf8Until(text, 0, split);
      if (next != std::string_view::npos) next = ValidUtf8Until(text, next, text.size());
      EXPECT_EQ(next != std::string_view::npos, IsValidUtf8(text));
      if (next != std::string_view::npos) {
        EXPECT_EQ(next, text.size());
      }
    }
  }
}

// Detection that hashes on the way gives the same encoding, and the hash of
// every byte whatever rule decides: sequences across the places where blocks
// of any power of two from 1 KB to 64 KB end, a failure in a later block.
TEST(Encoding, DetectionWithTheHashGivesTheHashOfEveryByte) {
  std::vector<std::string> texts = {"", "{}", "\xEF\xBB\xBF{}", "\xFF\xFE[\0]\0"s, "[\0]\0"s, "[\"\xE9\"]", "\xFF"};
  const std::string filler(200000, 'a');
  for (size_t boundary = 1024; boundary <= 65536; boundary *= 2) {
    for (size_t back = 1; back <= 4; ++back) {
      std::string text = filler;
      text.replace(boundary - back, 4, "\xF0\x9F\x98\x80");  // runs on into the next block
      texts.push_back(text);
      text.replace(boundary - back + 3, 1, "a");  // now cut there
      texts.push_back(text);
    }
  }
  std::string late = filler;
  late[150000] = '\xFF';
  texts.push_back(late);
  late = filler + "\xC3";  // cut at the very end
  texts.push_back(late);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() < 40 ? testing::PrintToString(text) : std::to_string(text.size()) + " bytes");
    TContentHasher hasher;
    EXPECT_EQ(DetectTextEncoding(text, hasher), DetectTextEncoding(text));
    EXPECT_EQ(hasher.Size(), text.size());
    EXPECT_EQ(hasher.Value(), ContentHash(text));
  }
}

TEST(Encoding, DecodeEachEncodingToUtf8) {
  struct Case {
    std::string bytes;
    TTextEncoding encoding;
    std::string utf8;
  } cases[] = {
      {"\xEF\xBB\xBF{}", teUtf8, "{}"},
      {"{\xC3\xA9}", teUtf8, "{\xC3\xA9}"},
      {"\xC3\x28", teUtf8, "\xC3\x28"},  // UTF-8 is not checked here
      {"\xFF\xFE[\0001\0]\0"s, teUtf16LE, "[1]"},
      {"\xFE\xFF[\0001\0]\0"s, teUtf16LE, "[1]"},  // either mark is skipped
      {"[\0001\0]\0"s, teUtf16LE, "[1]"},
      {"\xFE\xFF\0[\0001\0]"s, teUtf16BE, "[1]"},
      {"\0[\0001\0]"s, teUtf16BE, "[1]"},
      {"[\0]\0x"s, teUtf16LE, "[]"},  // odd last byte dropped
      {"\xE9\x00\x2D\x4E"s, teUtf16LE, "\xC3\xA9\xE4\xB8\xAD"},
      {"\x3D\xD8\x00\xDE"s, teUtf16LE, "\xF0\x9F\x98\x80"},  // a pair is one character
      // A lone surrogate keeps its three bytes: the reader replaces it where it lies.
      {"\x3D\xD8\x41\x00"s, teUtf16LE, "\xED\xA0\xBD" "A"},  // lone high surrogate
      {"\x00\xDE"s, teUtf16LE, "\xED\xB8\x80"},              // lone low surrogate
      {"\xD8\x3D\xDE\x00"s, teUtf16BE, "\xF0\x9F\x98\x80"},
      {"[\"\xE9\"]", teAnsi, "[\"\xC3\xA9\"]"},
      {"\x80", teAnsi, "\xE2\x82\xAC"},  // the euro sign of code page 1252
      {"", teAnsi, ""},
      {"", teUtf16BE, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeToUtf8(c.bytes, c.encoding), c.utf8) << testing::PrintToString(c.bytes) << " as " << c.encoding;
}

TEST(Encoding, Names) {
  EXPECT_EQ(EncodingName(teAnsi), u"ANSI");
  EXPECT_EQ(EncodingName(teUtf8), u"UTF-8");
  EXPECT_EQ(EncodingName(teUtf16LE), u"UTF-16LE");
  EXPECT_EQ(EncodingName(teUtf16BE), u"UTF-16BE");
}

TEST(Encoding, Utf8ToUtf16MarksEachMalformedSequence) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC3\x28", u"?("},
      {"\xC0\x80", u"?"},
      {"\xED\xA0\x80", u"?"},
      {"\xF4\x90\x80\x80", u"?"},
      {"\xE4\xB8", u"?"},
      {"\xE4\xB8x", u"?x"},
      {"\x80\x41", u"?A"},
      {"\xFF", u"?"},
      {"a\0b"s, u"a\0b"s},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
}

TEST(Encoding, Utf16ToUtf8) {
  EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u4E2D\U0001F600"), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b"), "a?b");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800"), "??");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}
