/*
 * Tests how the JSON writers turn a node tree into UTF-16 text: type names, display texts and
 * their prefixes, number texts, string quoting, pretty, compact and JSON Lines output. Each test
 * gets its tree from TDoc, either by parsing a literal or by taking a tree built with the node
 * constructors, and TDoc frees that tree when the test ends. The expected pretty texts show CRLF
 * line breaks and two blanks of indent per level.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// A parsed document, freed at the end of the test.
class TDoc {
public:
  // A failed parse marks the test failed but does not stop it.
  explicit TDoc(std::string_view text) {
    EXPECT_TRUE(ParseJsonText(text, FRoot)) << text;
  }
  // Takes over a tree built by hand, which the destructor then frees.
  explicit TDoc(TJsonNode* root) : FRoot(root) {}
  ~TDoc() { FreeNode(FRoot); }
  // Copying is deleted so that each tree is freed exactly once.
  TDoc(const TDoc&) = delete;
  TDoc& operator=(const TDoc&) = delete;
  TJsonNode* Root() const { return FRoot; }

private:
  TJsonNode* FRoot = nullptr;
};

} // namespace

TEST(Writers, TypeNamesAndDisplayTexts) {
  // One value of each kind, in the order the cases below index them.
  TDoc doc(R"([1, 2.50, "a\tb\n\"c\"", true, false, null, [], {}])");
  struct Case {
    int index;
    const char16_t* type;
    std::u16string display;
  } cases[] = {
      {0, u"NUMBER", u"1"},
      {1, u"NUMBER", u"2.50"},
      {2, u"STRING", u"a\tb\n\"c\""},
      {3, u"BOOLEAN", u"true"},
      {4, u"BOOLEAN", u"false"},
      {5, u"NULL", u"null"},
      {6, u"ARRAY", u"[Array]"},
      {7, u"OBJECT", u"[Object]"},
  };
  // A string shows its raw value, with no quotes or escapes, and a container shows a placeholder.
  for (const Case& c : cases) {
    const TJsonNode* node = Item(doc.Root(), c.index);
    EXPECT_EQ(JsonTypeName(node), c.type) << c.index;
    EXPECT_EQ(NodeDisplayText(node), c.display) << c.index;
  }
  // A null node gives empty texts rather than failing.
  EXPECT_EQ(JsonTypeName(nullptr), u"");
  EXPECT_EQ(NodeDisplayText(nullptr), u"");
}

TEST(Writers, DisplayTextOfMalformedUtf8) {
  // The reader repairs string values; a value set later may hold any bytes.
  TDoc doc(NewString("a\xC3(b\xE4\xB8\xAD"));
  // The lone lead byte C3 before "(" becomes "?", while the whole sequence E4 B8 AD still decodes
  // to U+4E2D.
  EXPECT_EQ(NodeDisplayText(doc.Root()), u"a?(b\u4E2D");
}

// A display text's beginning is the beginning of the whole, made without the
// rest, whatever characters stand at the cut.
TEST(Writers, DisplayTextPrefixes) {
  // One character each of one, two, three and four UTF-8 bytes, the last a surrogate pair in
  // UTF-16, so the cuts below fall inside characters and pairs.
  std::string chars = "a\u00e9\u6771\U0001F600";
  std::string lots;
  for (int i = 0; i < 500; ++i) lots += chars;
  TDoc doc("[\"" + lots + "\", 12.50, null, \"\xff\xfe" + lots + "\"]");
  for (int32_t i = 0; i < Count(doc.Root()); ++i) {
    const TJsonNode* node = Item(doc.Root(), i);
    std::u16string whole = NodeDisplayText(node);
    // Cuts at zero, at small sizes, in the middle and at the whole length.
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{7}, size_t{260}, whole.size()}) {
      std::u16string prefix = u"x";
      AppendNodeDisplayTextPrefix(prefix, node, n);
      // The prefix may run past n units but never falls short of the smaller of n and the whole
      // length.
      ASSERT_GE(prefix.size(), 1 + std::min(n, whole.size())) << i << " " << n;
      EXPECT_EQ(prefix.substr(1), whole.substr(0, prefix.size() - 1)) << i << " " << n;
    }
  }
}

TEST(Writers, NumberTexts) {
  TDoc doc("[1.50, 007, -0, 1e3, -0.0, 2147483648, -9223372036854775808, 18446744073709551615, "
           "18446744073709551616, .5]");
  // A parsed number keeps its written text (1.50, 1e3, -0.0), except that 007 becomes 7, -0
  // becomes 0 and .5 becomes 0.5; integers beyond 64 bits stay as digits.
  const char16_t* expected[] = {u"1.50", u"7", u"0", u"1e3", u"-0.0", u"2147483648", u"-9223372036854775808",
                                u"18446744073709551615", u"18446744073709551616", u"0.5"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(FormatJsonNumber(Item(doc.Root(), i)), expected[i]) << i;

  // A number made from a float has no text of its own: 100 is written as 1E2 and 7 as 7.0.
  TDoc hundred(NewFloat(100));
  EXPECT_EQ(FormatJsonNumber(hundred.Root()), u"1E2");
  TDoc seven(NewFloat(7));
  EXPECT_EQ(FormatJsonNumber(seven.Root()), u"7.0");
  SetFromText(seven.Root(), "2e3");  // a number typed in keeps its text
  EXPECT_EQ(FormatJsonNumber(seven.Root()), u"2e3");
  EXPECT_EQ(CompactJson(seven.Root()), u"2e3");
  TDoc text(NewString("5"));
  // A string that holds digits is not a number, so its number text is empty.
  EXPECT_EQ(FormatJsonNumber(text.Root()), u"");
}

TEST(Writers, StringEscaping) {
  const std::string value = "tab\t lf\n quote\" backslash\\ slash/ one\x01 us\x1F del\x7F bs\b ff\f cr\r \xC3\xA9"s;
  const std::u16string quoted =
      u"\"tab\\t lf\\n quote\\\" backslash\\\\ slash/ one\\u0001 us\\u001F del\x7F bs\\b ff\\f cr\\r \u00E9\"";
  EXPECT_EQ(QuoteJsonString(value), quoted);
  EXPECT_EQ(QuoteJsonString("nul\0x"s), u"\"nul\\u0000x\"");
  // Each malformed sequence becomes one "?", and the newline between them is still escaped.
  EXPECT_EQ(QuoteJsonString("\xC3\n\xE4\xB8"), u"\"?\\n?\"");  // malformed UTF-8 around an escape
  EXPECT_EQ(QuoteJsonString(""), u"\"\"");

  TDoc doc(NewString(value));
  EXPECT_EQ(NodeDisplayText(doc.Root()), Utf8ToUtf16(value));
  // A scalar root has the same pretty and compact text.
  EXPECT_EQ(PrettyJson(doc.Root()), quoted);
  EXPECT_EQ(CompactJson(doc.Root()), quoted);
}

TEST(Writers, PrettyAndCompactExample) {
  TDoc doc(R"({"a":1,"b":[1.50,"x\ty"],"c":{},"d":[],"e":null})");
  EXPECT_EQ(PrettyJson(doc.Root()),
            u"{\r\n"
            u"  \"a\": 1,\r\n"
            u"  \"b\": [\r\n"
            u"    1.50,\r\n"
            u"    \"x\\ty\"\r\n"
            u"  ],\r\n"
            u"  \"c\": {},\r\n"
            u"  \"d\": [],\r\n"
            u"  \"e\": null\r\n"
            u"}");
  EXPECT_EQ(CompactJson(doc.Root()), u"{\"a\":1,\"b\":[1.50,\"x\\ty\"],\"c\":{},\"d\":[],\"e\":null}");
  // A nested node at its own level: inner lines start two blanks deeper.
  EXPECT_EQ(PrettyJsonAt(Item(doc.Root(), 1), 1), u"[\r\n    1.50,\r\n    \"x\\ty\"\r\n  ]");
}

TEST(Writers, EmptyContainersAndScalarRoots) {
  struct Case {
    const char* text;
    const char16_t* pretty;
    const char16_t* compact;
  } cases[] = {
      {"[]", u"[]", u"[]"},
      {"{}", u"{}", u"{}"},
      {"[[]]", u"[\r\n  []\r\n]", u"[[]]"},
      {"{\"\":{}}", u"{\r\n  \"\": {}\r\n}", u"{\"\":{}}"},
      {"\"x\"", u"\"x\"", u"\"x\""},
      {"TRUE", u"true", u"true"},
      {"null", u"null", u"null"},
      {"-12", u"-12", u"-12"},
      {"{\"k\\\"\\u00e9\":[1,{\"z\":[]}]}", u"{\r\n  \"k\\\"\u00E9\": [\r\n    1,\r\n    {\r\n      \"z\": []\r\n    }\r\n  ]\r\n}",
       u"{\"k\\\"\u00E9\":[1,{\"z\":[]}]}"},
  };
  for (const Case& c : cases) {
    TDoc doc(c.text);
    EXPECT_EQ(PrettyJson(doc.Root()), c.pretty) << c.text;
    EXPECT_EQ(CompactJson(doc.Root()), c.compact) << c.text;
  }
}

TEST(Writers, JsonLinesText) {
  struct Case {
    const char* text;
    const char16_t* lines;
  } cases[] = {
      {"[{\"a\": 1}, [2, 3], \"s\"]", u"{\"a\":1}\r\n[2,3]\r\n\"s\""},
      {"[1]", u"1"},
      {"[]", u""},
      {"{\"a\": [1]}", u"{\"a\":[1]}"},  // not an array: its compact text
      {"7", u"7"},
  };
  // Each element of a top-level array becomes its compact text on its own line, with CRLF between
  // lines and none after the last.
  for (const Case& c : cases) {
    TDoc doc(c.text);
    EXPECT_EQ(JsonLinesText(doc.Root()), c.lines) << c.text;
  }
}

TEST(Writers, DeepDocumentsDoNotOverrunTheStack) {
  // Deeper than the reader allows: a document built by editing may be. The
  // indented text grows with the square of the depth, so it goes less deep.
  auto build = [](int depth) {
    // The root is an array; below it odd levels are objects holding "k" and even levels are
    // arrays, so the nesting alternates.
    TJsonNode* root = NewArray();
    TJsonNode* inner = root;
    for (int i = 1; i < depth; ++i) {
      TJsonNode* next = i % 2 ? NewObject() : NewArray();
      if (Kind(inner) == jkArray)
        AddElement(inner, next);
      else
        AddMember(inner, "k", next);
      inner = next;
    }
    return root;
  };
  TDoc deep(build(200000));
  const std::u16string compact = CompactJson(deep.Root());
  // Each array gives "[" and "]" and each object gives {"k": and }, 8 units per pair of levels and
  // 100000 pairs; the innermost object is "{}", 4 units shorter than a filled one.
  EXPECT_EQ(compact.size(), 100000u * 8 - 4);  // "[{\"k\":" ... "}]", the innermost object "{}"
  EXPECT_EQ(compact.substr(0, 9), u"[{\"k\":[{\"");
  // The root array holds one element, so its only line is the compact text without the outer "["
  // and "]".
  EXPECT_EQ(JsonLinesText(deep.Root()).size(), compact.size() - 2);

  TDoc lessDeep(build(3000));
  const std::u16string pretty = PrettyJson(lessDeep.Root());
  EXPECT_EQ(pretty.substr(0, 14), u"[\r\n  {\r\n    \"k");
  EXPECT_EQ(pretty.substr(pretty.size() - 6), u"  }\r\n]");
}
