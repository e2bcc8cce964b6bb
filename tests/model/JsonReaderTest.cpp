// The reader's grammar, number kinds, string repair and limits, through the
// parse entry of the document model.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/JsonReader.h"
#include "model/Platform.h"
#include "model/uJsonModel.h"

namespace quorvel {
namespace {

// Initializes the model before any test in this file runs.
[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// A tree as text that shows number kinds: i32:7, i64:..., u64:..., f:1.50.
std::string Describe(const TJsonNode* node) {
  switch (Kind(node)) {
    case jkNull: return "null";
    case jkBoolean: return BooleanValue(node) ? "true" : "false";
    case jkString: return JsonText(node);
    case jkNumber: {
      // The table is indexed by NumberKind's value, so its order follows that enum; index 0 prints
      // ?:.
      static const char* const kPrefix[] = {"?:", "i32:", "i64:", "u64:", "f:"};
      return kPrefix[NumberKind(node)] + NumberText(node);
    }
    case jkArray: {
      std::string text = "[";
      for (int32_t i = 0; i < Count(node); ++i) text += (i ? "," : "") + Describe(Item(node, i));
      return text + "]";
    }
    case jkObject: {
      std::string text = "{";
      for (int32_t i = 0; i < Count(node); ++i)
        text += (i ? "," : "") + std::string(MemberName(node, i)) + ":" + Describe(Item(node, i));
      return text + "}";
    }
    default: return "none";
  }
}

// The tree's description, or "FAIL".
std::string Parse(std::string_view text, unsigned codePage = 1252) {
  // A non-null sentinel: the EXPECT below fails unless ParseJsonText writes root in both outcomes,
  // null on failure and the tree on success.
  TJsonNode* root = reinterpret_cast<TJsonNode*>(1);
  bool ok = ParseJsonText(text, root, codePage);
  EXPECT_EQ(ok, root != nullptr);
  std::string description = ok ? Describe(root) : "FAIL";
  // After a failure root is null, which FreeNode accepts.
  FreeNode(root);
  return description;
}

struct TCase {
  std::string_view text;
  const char* expected;
};

TEST(JsonReader, GrammarAndNumberKinds) {
  using namespace std::string_view_literals;
  // Numbers read as int32, int64, uint64 or float by range, so 2147483648 is int64 and
  // 18446744073709551616 float; one value is read and what follows is ignored unless it joins a
  // number or literal; a zero byte ends the text; literals are case-insensitive and may not be
  // names; string values, not member names, get each bad UTF-8 sequence or lone surrogate replaced
  // by ?.
  const TCase cases[] = {
      // Numbers and their kinds.
      {"007", "i32:7"},
      {"1.50", "f:1.50"},
      {"-0", "i32:0"},
      {"-0.0", "f:-0.0"},
      {"2147483647", "i32:2147483647"},
      {"2147483648", "i64:2147483648"},
      {"-2147483647", "i32:-2147483647"},
      {"-2147483648", "i64:-2147483648"},
      {"9223372036854775807", "i64:9223372036854775807"},
      {"9223372036854775808", "u64:9223372036854775808"},
      {"-9223372036854775808", "i64:-9223372036854775808"},
      {"-9223372036854775809", "f:-9223372036854775809"},
      {"18446744073709551615", "u64:18446744073709551615"},
      {"18446744073709551616", "f:18446744073709551616"},
      {"000000000000000000000000000001", "i32:1"},
      {".5", "f:0.5"},
      {"-.5", "f:-.5"},
      {"1.e5", "f:1.e5"},
      {"1e3", "f:1e3"},
      {"1.0", "f:1.0"},
      {"2E+2", "f:2E+2"},
      {"2e-2", "f:2e-2"},
      {"1E400", "f:1E400"},
      {"1.", "FAIL"},
      {"1.E", "FAIL"},
      {"+1", "FAIL"},
      {"-", "FAIL"},
      {"-x", "FAIL"},
      {".", "FAIL"},
      {".e", "FAIL"},
      {".e5", "FAIL"},
      {"1e", "FAIL"},
      {"1e+", "FAIL"},
      {"1x", "FAIL"},
      {"1:", "FAIL"},
      {"1/", "FAIL"},
      {"[1/*c*/]", "FAIL"},
      {"[1 /*c*/]", "[i32:1]"},
      {"[1,-2,3.5]", "[i32:1,i32:-2,f:3.5]"},
      {"[1\t,2\n,3\r,4 ]", "[i32:1,i32:2,i32:3,i32:4]"},
      {"{\"a\":1}", "{a:i32:1}"},
      {"7]", "i32:7"},
      {"1e5x", "FAIL"},
      {"[-]", "FAIL"},
      {"[01.5,-01]", "[f:01.5,i32:-1]"},
      // Arrays and objects.
      {"[1,2,]", "FAIL"},
      {"{\"a\":1,}", "FAIL"},
      {"{\"a\":1,\"a\":2}", "FAIL"},
      {"{\"a\":1,\"b\":{\"a\":2}}", "{a:i32:1,b:{a:i32:2}}"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[,1]", "FAIL"},
      {"[1,,2]", "FAIL"},
      {"[1 2]", "FAIL"},
      {"[1,:]", "FAIL"},
      {"[:]", "FAIL"},
      {"[}", "FAIL"},
      {"{]", "FAIL"},
      {"{\"a\" 1}", "FAIL"},
      {"{\"a\":}", "FAIL"},
      {"{\"a\":1 \"b\":2}", "FAIL"},
      {"{1:2}", "FAIL"},
      {"{,}", "FAIL"},
      {",", "FAIL"},
      {"]", "FAIL"},
      {"{\"a\":[1,{\"b\":2,\"b\":3}]}", "FAIL"},
      {"{\"ab\":1,\"a\\u0062\":2}", "FAIL"},
      {"{'a':1,\"a\":2}", "FAIL"},
      {"{a /*c*/ : // d\n 1}", "{a:i32:1}"},
      {"[1", "FAIL"},
      {"{\"a\":1", "FAIL"},
      // One value, then stop.
      {"[1] garbage", "[i32:1]"},
      {"{} {}", "{}"},
      {"1 x", "i32:1"},
      {"[1] /* not closed", "[i32:1]"},
      {"\"a\"x", "\"a\""},
      {"true1", "FAIL"},
      // Empty texts, blanks and comments.
      {"", "FAIL"},
      {"  \t\r\n ", "FAIL"},
      {"/* c */", "FAIL"},
      {"// c", "FAIL"},
      {"/* c", "FAIL"},
      {"/ 1", "FAIL"},
      {"/*\n*/ // line\n [ /**/ 1 // end\n ]", "[i32:1]"},
      {"5 // c", "i32:5"},
      {"\f1", "FAIL"},
      {"\xEF\xBB\xBF[1]", "FAIL"},
      {"\xC3\xA9", "FAIL"},
      // A zero byte ends the text.
      {"[1]\0garbage"sv, "[i32:1]"},
      {"[1\0]"sv, "FAIL"},
      {"\0"sv, "FAIL"},
      {"\"a\0b\""sv, "FAIL"},
      {"/* \0 */ 1"sv, "FAIL"},
      // Literals and identifiers.
      {"\"x\"", "\"x\""},
      {"{a_1: 'x'}", "{a_1:\"x\"}"},
      {"[TRUE, Null, false]", "[true,null,false]"},
      {"[fAlSe,nULL]", "[false,null]"},
      {"[truex]", "FAIL"},
      {"[null_1]", "FAIL"},
      {"[undefined]", "FAIL"},
      {"{truex: 1}", "{truex:i32:1}"},
      {"{_true: 1, name: 2, N9: 3}", "{_true:i32:1,name:i32:2,N9:i32:3}"},
      {"{true: 1}", "FAIL"},
      {"{Null: 1}", "FAIL"},
      {"{\"true\": 1, 'Null': 2}", "{true:i32:1,Null:i32:2}"},
      {"{$a: 1}", "FAIL"},
      {"{'': 1}", "{:i32:1}"},
      // Strings: quotes, escapes, \u and surrogates.
      {"'it\"s'", "\"it\\\"s\""},
      {"\"it's\"", "\"it's\""},
      {"\"\\\"\\'\\/\\\\\\b\\f\\n\\r\\t\"", "\"\\\"'/\\\\\\b\\f\\n\\r\\t\""},
      {"[\"\\u00e9\\u4e2d\"]", "[\"\xC3\xA9\xE4\xB8\xAD\"]"},
      {"[\"\\u00E9\"]", "[\"\xC3\xA9\"]"},
      {"[\"\\ud83d\\ude00\"]", "[\"\xF0\x9F\x98\x80\"]"},
      {"\"\\u0041\\u0000\"", "\"A\\u0000\""},
      {"\"\\u12\"", "FAIL"},
      {"\"\\u12g4\"", "FAIL"},
      {"\"\\x41\"", "FAIL"},
      {"\"\\U0041\"", "FAIL"},
      {"\"abc", "FAIL"},
      {"'abc\"", "FAIL"},
      {"\"\\", "FAIL"},
      {"\"a\tb\r\nc\x01\"", "\"a\\tb\\r\\nc\\u0001\""},
      // Lone surrogates become "?".
      {"\"\\ud800\"", "\"?\""},
      {"\"\\udc00x\"", "\"?x\""},
      {"\"\\ud83d\\u0041\"", "\"?A\""},
      {"\"\\ud83d\\ud83d\\ude00\"", "\"?\xF0\x9F\x98\x80\""},
      {"\"\\ud83d\"", "\"?\""},
      {"{\"\\ud800\": 1}", "{?:i32:1}"},
      // String values are repaired to UTF-8; member names are not.
      {"\"\xC3\x28\"", "\"?(\""},
      {"\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
      {"\"\xC0\x80x\"", "\"?x\""},
      {"\"\xE0\x80\x80\"", "\"?\""},
      {"\"\xED\xA0\x80\"", "\"?\""},
      {"\"\xF4\x90\x80\x80\"", "\"?\""},
      {"\"\xE2\x82x\"", "\"?x\""},
      {"\"\x80\x80\"", "\"??\""},
      {"\"\xF8\x88\"", "\"??\""},
      {"\"\xE2\x82\"", "\"?\""},
      {"\"\\n\xC3\x28\"", "\"\\n?(\""},
      {"{\"\xC3\x28\": \"\xC3\x28\"}", "{\xC3\x28:\"?(\"}"},
  };
  // Code page 1252 throughout; each failure names its text in the message.
  for (const TCase& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << "text: " << c.text;
}

TEST(JsonReader, Utf8CodePageKeepsStringBytes) {
  EXPECT_EQ(Parse("\"\xC3\x28\"", 65001), "\"\xC3\x28\"");
  EXPECT_EQ(Parse("[\"\xE2\x82\", \"\\ud800\"]", 65001), "[\"\xE2\x82\",\"?\"]");
  // Without a code page the system's is used.
  TJsonNode* asked = nullptr;
  TJsonNode* given = nullptr;
  // Without a code page ParseJsonText uses platform::AnsiCodePage, so both trees hold the same
  // bytes.
  ASSERT_TRUE(ParseJsonText("\"\xC3\x28\"", asked));
  ASSERT_TRUE(ParseJsonText("\"\xC3\x28\"", given, platform::AnsiCodePage()));
  EXPECT_EQ(StringValue(asked), StringValue(given));
  FreeNode(asked);
  FreeNode(given);
}

TEST(JsonReader, FloatNodesKeepTheirTextAndValue) {
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText("[1.50, 1E400, -1E400, 1e-400, 4.9e-324, .5]", root, 1252));
  // 1E400 and -1E400 overflow to infinities and 1e-400 underflows to zero; each keeps its text and
  // is written back unchanged, except .5, which comes out as 0.5.
  const double expected[] = {1.5, INFINITY, -INFINITY, 0.0, 4.9e-324, 0.5};
  const char* texts[] = {"1.50", "1E400", "-1E400", "1e-400", "4.9e-324", "0.5"};
  for (int32_t i = 0; i < Count(root); ++i) {
    ASSERT_TRUE(IsFloatNode(Item(root, i)));
    EXPECT_EQ(FloatValue(Item(root, i)), expected[i]) << i;
    EXPECT_EQ(FloatSourceText(Item(root, i)), texts[i]);
    EXPECT_EQ(JsonText(Item(root, i)), texts[i]);
  }
  // The underflow gives +0, not -0.
  EXPECT_TRUE(std::signbit(FloatValue(Item(root, 3))) == false);
  EXPECT_EQ(JsonText(root), "[1.50, 1E400, -1E400, 1e-400, 4.9e-324, 0.5]");
  FreeNode(root);
}

// Every float is the nearest double to its text, whichever way the reader
// takes to it: random tokens of all shapes against the library's conversion.
TEST(JsonReader, FloatsAreTheNearestDoubles) {
  // A fixed seed makes the tokens the same on every run.
  std::mt19937_64 random(15);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::string array = "[";
  std::vector<std::string> tokens;
  for (int i = 0; i < 20000; ++i) {
    std::string token = random() % 2 ? "-" : "";
    // Each token has an optional minus, 1 to 20 digits, a fraction in three cases of four and an
    // exponent up to 339 in one of three.
    token += digits(1 + static_cast<int>(random() % 20));
    if (random() % 4) token += "." + digits(1 + static_cast<int>(random() % 20));
    if (random() % 3 == 0)
      token += std::string(random() % 2 ? "e" : "E") + (random() % 2 ? "-" : "") + std::to_string(random() % 340);
    // Integers only when they pass 64 bits: those read as floats too.
    if (token.find_first_of(".eE") == std::string::npos)
      token = random() % 2 ? token + ".0" : token.substr(0, token[0] == '-') + "9" + digits(20 + static_cast<int>(random() % 20));
    // A token with neither fraction nor exponent got .0, or was rebuilt as a 9 followed by 20 to
    // 39 digits, at least 21 digits and so beyond the largest uint64, making every token read as a
    // float.
    tokens.push_back(token);
    array += (i ? "," : "") + token;
  }
  // Fixed tokens follow the random ones; some are integers that the grammar cases show reading as
  // floats.
  for (const char* edge : {"9007199254740993.0", "9007199254740992.0", "1e22", "1e23", "4.9e-324", "2.2250738585072014e-308",
                           "0.1", "-0.0", "0.30000000000000004", "1234567890123456789e-22", "123456789012345678.9e3",
                           "-9223372036854775809", "18446744073709551616", "340282366920938463463374607431768211455",
                           "340282366920938463463374607431768211456", "99999999999999999999999999999999999999", "-0000000000000000000000018446744073709551616"}) {
    tokens.push_back(edge);
    array += std::string(",") + edge;
  }
  array += "]";
  TJsonNode* parsed = nullptr;
  ASSERT_TRUE(ParseJsonText(array, parsed, 1252));
  // The tree is freed even when an ASSERT returns from the loop early.
  std::unique_ptr<TJsonNode, void (*)(TJsonNode*)> root(parsed, FreeNode);
  ASSERT_EQ(Count(parsed), static_cast<int32_t>(tokens.size()));
  for (int32_t i = 0; i < Count(parsed); ++i) {
    const std::string& token = tokens[static_cast<size_t>(i)];
    double expected = 0;
    // from_chars gives the nearest double and takes the minus sign; on result_out_of_range it
    // leaves expected unchanged, so JsonTokenToDouble supplies the infinity or zero.
    auto result = std::from_chars(token.data(), token.data() + token.size(), expected);
    if (result.ec == std::errc::result_out_of_range) expected = JsonTokenToDouble(token);  // an infinity or a zero
    const double got = FloatValue(Item(parsed, i));
    // Comparing sign bits as well tells -0.0 from 0.0, which == alone does not.
    ASSERT_TRUE(got == expected && std::signbit(got) == std::signbit(expected)) << token;
    ASSERT_EQ(FloatSourceText(Item(parsed, i)), token);
  }
}

TEST(JsonReader, FailedNumberLeavesNoPendingText) {
  TJsonNode* root = nullptr;
  // 300 ones and .5 make 302 characters, past the 255 a number may have, so the whole parse fails
  // and root is null.
  std::string longNumber = "[" + std::string(300, '1') + ".5]";
  EXPECT_FALSE(ParseJsonText(longNumber, root, 1252));
  EXPECT_EQ(root, nullptr);
  // A fresh float node has no source text, so the failed token left none behind for the next float
  // node to take.
  TJsonNode* fresh = NewFloat(42);
  EXPECT_EQ(FloatSourceText(fresh), "");
  EXPECT_EQ(JsonText(fresh), "4.2000000000000000E+001");
  FreeNode(fresh);

  // 255 characters are still a number; 256 are not.
  EXPECT_EQ(Parse("1." + std::string(253, '0')), "f:1." + std::string(253, '0'));
  EXPECT_EQ(Parse("1." + std::string(254, '0')), "FAIL");
  EXPECT_EQ(Parse(std::string(256, '0')), "FAIL");
}

TEST(JsonReader, MemberNamesAreKeptWhole) {
  std::string name300(300, 'n');
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText("{\"" + name300 + "\": 1}", root, 1252));
  // The whole 300-byte name is kept and found; its first 255 bytes alone are not a member.
  EXPECT_EQ(MemberName(root, 0), name300);
  EXPECT_EQ(IndexOfMember(root, name300), 0);
  EXPECT_EQ(IndexOfMember(root, name300.substr(0, 255)), -1);
  FreeNode(root);

  // Names that differ only after their first 255 bytes are two members, in a
  // parse's shared name lists too (two objects of the same names).
  const std::string a = name300 + "a", b = name300 + "b";
  // Two objects with the same two names, each 301 bytes and differing only in the last.
  ASSERT_TRUE(ParseJsonText("[{\"" + a + "\": 1, \"" + b + "\": 2}, {\"" + a + "\": 3, \"" + b + "\": 4}]", root, 1252));
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(MemberName(Item(root, i), 0), a);
    EXPECT_EQ(MemberName(Item(root, i), 1), b);
    EXPECT_EQ(IndexOfMember(Item(root, i), b), 1);
  }
  FreeNode(root);
  // Equal long names in one object are still caught as a duplicate.
  EXPECT_EQ(Parse("{\"" + a + "\": 1, \"" + a + "\": 2}"), "FAIL");
  // A name past byte 255 inside a character keeps every byte.
  std::string wide;
  // 150 two-byte characters make 300 bytes; characters start at even offsets, so byte 255 is the
  // second byte of the 128th character.
  for (int i = 0; i < 150; ++i) wide += "\xC3\xA9";
  ASSERT_TRUE(ParseJsonText("{\"" + wide + "\": 1}", root, 1252));
  EXPECT_EQ(MemberName(root, 0), wide);
  FreeNode(root);
}

TEST(JsonReader, DeepNestingFailsWithoutOverrunningTheStack) {
  auto nested = [](int levels) { return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']'); };
  // Exactly JsonNestingLimit levels parse; one more fails.
  EXPECT_NE(Parse(nested(JsonNestingLimit)), "FAIL");
  EXPECT_EQ(Parse(nested(JsonNestingLimit + 1)), "FAIL");
  // Closed, unclosed and object nesting of 100000 levels all fail.
  EXPECT_EQ(Parse(nested(100000)), "FAIL");
  EXPECT_EQ(Parse(std::string(100000, '[')), "FAIL");
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_EQ(Parse(objects), "FAIL");
}

TEST(JsonReader, LongStringLoads) {
  std::string value(100000, 'x');
  // A raw tab inside the value is kept as a byte; the lone C3 lead byte at the end has no follower
  // and becomes ?.
  value[500] = '\t';
  value[99999] = '\xC3';  // cut at the end: repaired
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText("\"" + value + "\"", root, 1252));
  value[99999] = '?';
  EXPECT_EQ(StringValue(root), value);
  FreeNode(root);
}

TEST(JsonReader, LargeObjectsAndDuplicatesStayFast) {
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  auto start = std::chrono::steady_clock::now();
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText(text + "}", root, 1252));
  EXPECT_EQ(Count(root), 100000);
  EXPECT_EQ(IndexOfMember(root, "k99999"), 99999);
  EXPECT_EQ(IndexOfMember(root, "k100000"), -1);
  FreeNode(root);
  // One duplicate name at the end fails the whole parse and leaves root null.
  EXPECT_FALSE(ParseJsonText(text + ",\"k50000\":0}", root, 1252));
  EXPECT_EQ(root, nullptr);
  // Quadratic member look-up would take minutes here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// 2^stages names that share the low 20 bits of their 32-bit FNV-1a hash: each
// name is a chain of 3-letter blocks, each stage offering two blocks that lead
// from the same state to the same low bits. An index keyed by such a plain hash
// puts them all in one probe run.
std::vector<std::string> CollidingNames(int stages) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Block i spells i in base 62 with the lowest digit first, three letters for every i below 62
  // cubed.
  auto block = [&](size_t i) { return std::string{letters[i % 62], letters[i / 62 % 62], letters[i / 3844]}; };
  auto step = [](uint32_t hash, const std::string& bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
  };
  // FNV-1a XORs each byte into the low 8 bits and multiplies modulo 2^32, so the low 20 bits of a
  // hash depend only on the low 20 bits of the state; two blocks that agree there from the same
  // state keep every longer name agreeing, whichever block it took.
  const uint32_t mask = (1u << 20) - 1;
  uint32_t state = 2166136261u;
  std::vector<std::string> names{""};
  for (int s = 0; s < stages; ++s) {
    // seen maps low bits to the first block that produced them; the first repeat gives the stage's
    // pair, and the state moves on through the first block, whose low bits match the second's.
    std::vector<int32_t> seen(mask + 1, -1);
    for (size_t i = 0; i < 62 * 62 * 62; ++i) {
      uint32_t low = step(state, block(i)) & mask;
      if (seen[low] < 0) {
        seen[low] = static_cast<int32_t>(i);
        continue;
      }
      std::string first = block(static_cast<size_t>(seen[low])), second = block(i);
      state = step(state, first);
      std::vector<std::string> longer;
      for (const std::string& name : names) {
        longer.push_back(name + first);
        longer.push_back(name + second);
      }
      names.swap(longer);
      break;
    }
  }
  return names;
}

TEST(JsonReader, CraftedMemberNamesStayFast) {
  // 15 stages give 2^15 = 32768 names, each of 15 three-letter blocks, 45 bytes.
  std::vector<std::string> names = CollidingNames(15);
  ASSERT_EQ(names.size(), 32768u);
  std::string text = "{";
  for (const std::string& name : names) text += (text.size() > 1 ? ",\"" : "\"") + name + "\":0";
  auto start = std::chrono::steady_clock::now();
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText(text + "}", root, 1252));
  EXPECT_EQ(IndexOfMember(root, names.back()), 32767);
  TJsonNode* node = NewNull();
  EXPECT_THROW(AddMember(root, names[0], node), EJsonError);
  FreeNode(node);
  // 1000 more names added one at a time to the parsed object, through the same index.
  for (int i = 0; i < 1000; ++i) AddMember(root, names[static_cast<size_t>(i)] + "x", NewNull());
  FreeNode(root);
  // A duplicate of names[5] at the end fails the parse.
  EXPECT_FALSE(ParseJsonText(text + ",\"" + names[5] + "\":1}", root, 1252));
  // One probe run over all of them takes minutes here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(JsonReader, ReadsAMillionElements) {
  std::string text = "[";
  // A million float elements, each keeping its own source text.
  for (int i = 0; i < 1000000; ++i) text += i ? ",1.5" : "1.5";
  text += "]";
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText(text, root, 1252));
  EXPECT_EQ(Count(root), 1000000);
  EXPECT_EQ(FloatSourceText(Item(root, 999999)), "1.5");
  FreeNode(root);
}

// What a reader is told, one entry per callback: "n:" a name, "s:" a string,
// "rn:" and "rs:" the same with a replacement; other values as "v".
class TCallbackLog : public TJsonReader {
 public:
  using TJsonReader::TJsonReader;
  // Callbacks append here in the order the reader makes them.
  std::string log;

 protected:
  void OnFloat(double) override { log += "v "; }
  // Number text logs nothing, so each number shows once, as v from its typed callback.
  void OnNumberText(std::string_view) override {}
  void OnInteger(int32_t) override { log += "v "; }
  void OnInt64(int64_t) override { log += "v "; }
  void OnUInt64(uint64_t) override { log += "v "; }
  void OnString(std::string_view value) override { log += "s:" + std::string(value) + " "; }
  void OnBoolean(bool) override { log += "v "; }
  void OnNull() override { log += "v "; }
  void OnBeginArray() override {}
  void OnEndArray() override {}
  void OnBeginObject() override {}
  void OnMemberName(std::string_view name) override { log += "n:" + std::string(name) + " "; }
  void OnEndObject() override {}
};

// Adds the replaced callbacks, which TCallbackLog lacks; the plain logs below expect those texts
// through OnString and OnMemberName instead.
class TReplacementLog : public TCallbackLog {
 public:
  using TCallbackLog::TCallbackLog;

 protected:
  void OnReplacedString(std::string_view value) override { log += "rs:" + std::string(value) + " "; }
  void OnReplacedMemberName(std::string_view name) override { log += "rn:" + std::string(name) + " "; }
};

// Only a text into which reading put "?" comes through the replaced
// callbacks; a reader that does not take them gets the plain ones.
TEST(JsonReader, ReplacedTextsComeThroughTheirOwnCallbacks) {
  struct Case {
    std::string text;
    unsigned codePage;
    const char* log;         // with the replaced callbacks
    const char* plainLog;    // without them
    // Replaced reports whether any ? went into a text; escapes alone and code page 65001 put none
    // in.
    bool replaced;
  } cases[] = {
      {R"({"a":"x","b":[1,null]})", 1252, "n:a s:x n:b v v ", "n:a s:x n:b v v ", false},
      {R"({"\ud800":"v"})", 1252, "rn:? s:v ", "n:? s:v ", true},
      {R"(["\udc00","ok"])", 1252, "rs:? s:ok ", "s:? s:ok ", true},
      {"[\"a\xC0\x80\",\"\xC3\xA9\"]", 1252, "rs:a? s:\xC3\xA9 ", "s:a? s:\xC3\xA9 ", true},
      {"{a:'b\\u00e9\\n'}", 1252, "n:a s:b\xC3\xA9\n ", "n:a s:b\xC3\xA9\n ", false},  // escapes alone replace nothing
      {"[\"\xC0\x80\"]", 65001, "s:\xC0\x80 ", "s:\xC0\x80 ", false},  // kept as they are
      {R"(["\ud83d\ude00"])", 1252, "s:\xF0\x9F\x98\x80 ", "s:\xF0\x9F\x98\x80 ", false},
  };
  // Each text is read twice, once with the replaced callbacks and once without them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TReplacementLog withReplaced(c.codePage);
    EXPECT_TRUE(withReplaced.Read(c.text));
    EXPECT_EQ(withReplaced.log, c.log);
    EXPECT_EQ(withReplaced.Replaced(), c.replaced);
    TCallbackLog plain(c.codePage);
    EXPECT_TRUE(plain.Read(c.text));
    EXPECT_EQ(plain.log, c.plainLog);
  }
}

} // namespace
} // namespace quorvel
