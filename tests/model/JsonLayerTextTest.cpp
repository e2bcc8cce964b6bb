// The layer's compact and indented texts, its string escaping and float text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/JsonLayerText.h"
#include "model/JsonNode.h"
#include "model/uJsonModel.h"

namespace quorvel {
namespace {

// Runs JsonModelInit once while the test program loads, before any test, through the comma
// expression; the bool itself is never read.
[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

struct TTree {
  // A parse failure is recorded by the EXPECT and throws nothing, so the destructor still runs;
  // Root then stays null, which FreeNode accepts.
  explicit TTree(std::string_view text) { EXPECT_TRUE(ParseJsonText(text, Root, 1252)) << text; }
  ~TTree() { FreeNode(Root); }
  TJsonNode* Root = nullptr;
};

TEST(JsonLayerText, EscapesByteForByte) {
  using namespace std::string_view_literals;
  std::string text;
  AppendJsonEscaped(text, "\"\\\b\t\n\f\r\x01\x1F\x00/\x7F\xC3\xA9 a"sv);
  EXPECT_EQ(text, "\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001F\\u0000/\x7F\xC3\xA9 a");
  // Invalid UTF-8 (a member name may hold it) passes through unchanged.
  text.clear();
  AppendJsonEscaped(text, "\xC3\x28\xFF");
  EXPECT_EQ(text, "\xC3\x28\xFF");
}

TEST(JsonLayerText, FloatText) {
  const std::pair<double, const char*> cases[] = {
      {42, "4.2000000000000000E+001"},   {0.1, "1.0000000000000001E-001"},  {-2.5, "-2.5000000000000000E+000"},
      {0, "0.0000000000000000E+000"},    {-0.0, "-0.0000000000000000E+000"}, {1e300, "1.0000000000000001E+300"},
      {5e-324, "4.9406564584124654E-324"}, {123456789012345678.0, "1.2345678901234568E+017"},
      {INFINITY, "INF"},                 {-INFINITY, "-INF"},                {NAN, "NAN"},
  };
  // Finite values get 17 significant digits, an upper-case E and a signed three-digit exponent, so
  // 0.1 shows its nearest double as 1.0000000000000001E-001; infinities and NaN become words.
  for (const auto& [value, expected] : cases) EXPECT_EQ(LayerFloatText(value), expected);
}

TEST(JsonLayerText, CompactText) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\"a\":1,\"b\":[1,2]}", "{ \"a\" : 1, \"b\" : [1, 2] }"},
      {"{\"k\":[]}", "{ \"k\" : [] }"},
      {"[[],{},[{}]]", "[[], {}, [{}]]"},
      {"\"a\\\"b\\u0001\"", "\"a\\\"b\\u0001\""},
      {"{\"q\\\"\\n\":'v'}", "{ \"q\\\"\\n\" : \"v\" }"},
      {"[TRUE,null,-0,1.50,.5]", "[true, null, 0, 1.50, 0.5]"},
  };
  // The TTree temporary lives to the end of the full expression, so Root stays valid while
  // JsonText reads it.
  for (const auto& [text, expected] : cases) EXPECT_EQ(JsonText(TTree(text).Root), expected) << text;
}

TEST(JsonLayerText, IndentedText) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\"a\":1,\"b\":[1,2],\"c\":{},\"d\":[]}",
       "{\r\n  \"a\" : 1,\r\n  \"b\" : [\r\n    1,\r\n    2\r\n  ],\r\n  \"c\" : {},\r\n  \"d\" : [\r\n  ]\r\n}"},
      {"[]", "[\r\n]"},
      {"{}", "{}"},
      {"7", "7"},
      {"\"s\"", "\"s\""},
      {"[[[]],{\"x\":{\"y\":null}}]",
       "[\r\n  [\r\n    [\r\n    ]\r\n  ],\r\n  {\r\n    \"x\" : {\r\n      \"y\" : null\r\n    }\r\n  }\r\n]"},
  };
  // CRLF line ends and two spaces per level; an empty object stays {} on one line while an empty
  // array opens and closes on two.
  for (const auto& [text, expected] : cases) EXPECT_EQ(FormattedJson(TTree(text).Root), expected) << text;
}

TEST(JsonLayerText, WrittenTextReadsBackTheSame) {
  TTree tree("{\"s\":\"\\u0000\\t\\\\\\u001f\xC3\xA9\",\"n\":[007,1.e5,-.5,1E400,18446744073709551616],"
             "'k\\u2028':[{},[],\"\"]}");
  std::string compact = JsonText(tree.Root);
  // Reading back the compact text, and the indented one, gives the compact text again, so neither
  // writer loses anything the reader keeps.
  EXPECT_EQ(JsonText(TTree(compact).Root), compact);
  EXPECT_EQ(JsonText(TTree(FormattedJson(tree.Root)).Root), compact);
}

} // namespace
} // namespace quorvel
