// The copy commands' routines: shown texts, the plain decimal test, the typed
// values and forms of "Copy as JSON", and the JSONPath steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/uJsonModel.h"
#include "tests/logic/TestDocument.h"
#include "viewer/CopyCommandsLogic.h"

using namespace quorvel;

namespace {

using Doc = testing_support::TTestDocument;

// Numbers copied with their own digits are the model's float nodes.
[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

TJsonCopySource Source(std::vector<std::u16string> headers, std::vector<std::vector<std::u16string>> rows) {
  TJsonCopySource source;
  source.headers = headers;
  source.shown.assign(headers.size(), true);
  for (size_t i = 0; i < headers.size(); ++i) source.order.push_back(static_cast<int32_t>(i));
  source.rows = rows;
  source.missing = u"<N/A>";
  return source;
}

TEST(CopyCommandsLogicTest, ShownTextEndsAtNulAndAfter4095Characters) {
  EXPECT_EQ(GridShownText(u"abc"), u"abc");
  EXPECT_EQ(GridShownText(std::u16string_view(u"ab\0cd", 5)), u"ab");
  std::u16string longText(5000, u'x');
  EXPECT_EQ(GridShownText(longText).size(), 4095u);
  EXPECT_EQ(GridShownText(u""), u"");
}

TEST(CopyCommandsLogicTest, CopiedTextIsTheWholeCellUpToNul) {
  std::u16string longText(5000, u'x');
  EXPECT_EQ(CopiedCellText(longText).size(), 5000u);
  EXPECT_EQ(CopiedCellText(std::u16string_view(u"ab\0cd", 5)), u"ab");
  const std::u16string_view nul(u"ab\0cd", 5);
  TUnicodeRows cells{{longText, u"b", nul}};
  EXPECT_EQ(ViewCellCopyText(cells, {0}, 0, 0).size(), 5000u);
  EXPECT_EQ(ViewCellCopyText(cells, {0}, 0, 1), u"b");
  EXPECT_EQ(ViewCellCopyText(cells, {0}, 1, 0), u"") << "outside the view rows";
  EXPECT_EQ(ViewCellCopyText(cells, {0}, 0, 3), u"") << "outside the columns";
  EXPECT_EQ(ViewCellCopyText(cells, {0}, 0, 2), u"ab");
  EXPECT_EQ(ViewCellWholeText(cells, {0}, 0, 2), nul) << "what the JSON copy escapes";
  EXPECT_EQ(ViewCellWholeText(cells, {0}, 0, 3), u"");
}

TEST(CopyCommandsLogicTest, PlainDecimalAllowsDigitsAndOneDot) {
  struct Case {
    const char16_t* text;
    bool plain;
  };
  const Case cases[] = {{u"", true},       {u"7", true},     {u"007", true},  {u"5.", true},
                        {u".5", true},     {u".", true},     {u"1.2.3", false}, {u"-1", false},
                        {u"1e5", false},   {u" 1", false},   {u"+1", false},  {u"\uFF11", false},
                        {u"\u0661", false}, {u"1,5", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainDecimal(c.text), c.plain) << Narrow(c.text);
}

const std::u16string kManyNines(400, u'9');

// Each cell text as the one element of an "Element" copy, compact.
TEST(CopyCommandsLogicTest, TypedValuesOfCellTexts) {
  struct Case {
    const char16_t* cell;
    const char* json;
  };
  const Case cases[] = {
      {u"42", "[4.2000000000000000E+001]"},  {u"0.5", "[5.0000000000000000E-001]"},
      {u"007", "[7.0000000000000000E+000]"}, {u".", "[0.0000000000000000E+000]"},
      {u"5.", "[5.0000000000000000E+000]"},  {u"true", "[true]"},
      {u"false", "[false]"},                  {u"True", "[\"True\"]"},
      {u"null", "[\"null\"]"},                {u"-3", "[\"-3\"]"},
      {u"1e5", "[\"1e5\"]"},                  {u"[Object]", "[\"[Object]\"]"},
      {u"", "[\"\"]"},                        {u"a\"b\\", "[\"a\\\"b\\\\\"]"},
      // A value the float form would change keeps its own digits.
      {u"505874924095815681", "[505874924095815681]"},
      {u"123456789012345678901234567890", "[123456789012345678901234567890]"},
      {u"0.1", "[0.1]"},                      {u"007.10", "[7.10]"},
      {u".1", "[0.1]"},                       {u"19.", "[1.9000000000000000E+001]"},
      {u"1152921504606846976", "[1152921504606846976]"},  // 2^60: a double holds it, the float form does not
      {u"9007199254740992", "[9.0071992547409920E+015]"},  // 2^53: the float form holds it
      {u"1.25", "[1.2500000000000000E+000]"},
      {u"0000", "[0.0000000000000000E+000]"},
      {kManyNines.c_str(), nullptr},  // beyond a double's range: no number, a string
  };
  for (const Case& c : cases) {
    std::u16string text = JsonCopyText(Source({u"Element"}, {{c.cell}}), true);
    std::string expected = c.json ? c.json : "[\"" + Narrow(c.cell) + "\"]";
    EXPECT_EQ(Narrow(text), expected) << Narrow(c.cell);
  }
}

TEST(CopyCommandsLogicTest, FormsByColumnsAndFirstHeader) {
  struct Case {
    int32_t columns;
    const char16_t* header;
    TJsonCopyForm form;
  };
  const Case cases[] = {{1, u"Element", TJsonCopyForm::ElementArray},
                        {2, u"Element", TJsonCopyForm::ObjectArray},
                        {2, u"Attribute", TJsonCopyForm::AttributeObject},
                        {1, u"Attribute", TJsonCopyForm::ObjectArray},
                        {1, u"Value", TJsonCopyForm::CellCopy},
                        {2, u"Value", TJsonCopyForm::ObjectArray},
                        {1, u"element", TJsonCopyForm::ObjectArray},
                        {3, u"id", TJsonCopyForm::ObjectArray}};
  for (const Case& c : cases)
    EXPECT_EQ(ChooseJsonCopyForm(c.columns, c.header), c.form) << c.columns << " " << Narrow(c.header);
}

TEST(CopyCommandsLogicTest, AttributeTableCopiesEveryValueAsString) {
  std::u16string text =
      JsonCopyText(Source({u"Attribute", u"Value"}, {{u"a", u"1"}, {u"b", u"true"}, {u"a", u"again"}}), true);
  EXPECT_EQ(Narrow(text), R"({ "a" : "1", "b" : "true" })") << "a repeated name keeps its first value";
}

TEST(CopyCommandsLogicTest, ObjectRowsFollowDisplayOrderAndLeaveOutHiddenAndMissing) {
  TJsonCopySource source = Source({u"id", u"name", u"x.y", u"hidden"},
                                  {{u"1", u"one", u"<N/A>", u"h"}, {u"<N/A>", u"<N/A>", u"<N/A>", u"h"}});
  source.order = {2, 1, 0, 3};
  source.shown[3] = false;
  EXPECT_EQ(Narrow(JsonCopyText(source, true)), R"([{ "name" : "one", "id" : 1.0000000000000000E+000 }, {}])");
  // The indented writer, step 2.
  EXPECT_EQ(Narrow(JsonCopyText(Source({u"a"}, {{u"x"}}), false)), "[\r\n  {\r\n    \"a\" : \"x\"\r\n  }\r\n]");
}

// Two columns of one name (a flat table's member "a.b" and path a -> b):
// the leftmost keeps it, the others get " (n)", the same in every row.
TEST(CopyCommandsLogicTest, ColumnsAlikeGetNamesApart) {
  struct Case {
    const char* name;
    std::vector<std::u16string> headers;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<int32_t> order;  // empty: column order
    std::vector<bool> shown;     // empty: all
    const char* json;
  };
  const Case cases[] = {
      {"two alike", {u"a.b", u"a.b"}, {{u"1", u"2"}}, {}, {},
       R"j([{ "a.b" : 1.0000000000000000E+000, "a.b (2)" : 2.0000000000000000E+000 }])j"},
      {"by display order", {u"a.b", u"a.b"}, {{u"1", u"2"}}, {1, 0}, {},
       R"j([{ "a.b" : 2.0000000000000000E+000, "a.b (2)" : 1.0000000000000000E+000 }])j"},
      {"a column owns the next name", {u"a", u"a", u"a (2)", u"a"}, {{u"p", u"q", u"r", u"s"}}, {}, {},
       R"j([{ "a" : "p", "a (3)" : "q", "a (2)" : "r", "a (4)" : "s" }])j"},
      {"one name per column in every row", {u"k", u"k"}, {{u"<N/A>", u"x"}, {u"y", u"<N/A>"}}, {}, {},
       R"j([{ "k (2)" : "x" }, { "k" : "y" }])j"},
      {"a hidden column takes no name", {u"k", u"k"}, {{u"x", u"y"}}, {}, {false, true}, R"j([{ "k" : "y" }])j"},
      {"the empty name", {u"", u""}, {{u"x", u"y"}}, {}, {}, R"j([{ "" : "x", " (2)" : "y" }])j"},
  };
  for (const Case& t : cases) {
    TJsonCopySource source = Source(t.headers, t.rows);
    if (!t.order.empty()) source.order = t.order;
    if (!t.shown.empty()) source.shown = t.shown;
    EXPECT_EQ(Narrow(JsonCopyText(source, true)), t.json) << t.name;
  }
}

TEST(CopyCommandsLogicTest, PathStepsFromParentNodes) {
  Doc doc(R"({"items": [10, 20, {"a.b[0]": 1, "\u00e9t\u00e9": 2}], "x": 1})");
  ASSERT_NE(doc.root(), nullptr);
  TJsonNode* items = Item(doc.root(), 0);
  TJsonNode* object = Item(items, 2);
  std::u16string step;
  ASSERT_TRUE(JsonPathStep(doc.root(), items, step));
  EXPECT_EQ(step, u".items");
  ASSERT_TRUE(JsonPathStep(items, object, step));
  EXPECT_EQ(step, u"[2]");
  ASSERT_TRUE(JsonPathStep(object, Item(object, 0), step));
  EXPECT_EQ(step, u"['a.b[0]']") << "a name that is no identifier goes in brackets";
  ASSERT_TRUE(JsonPathStep(object, Item(object, 1), step));
  EXPECT_EQ(step, u".\u00e9t\u00e9");
  EXPECT_FALSE(JsonPathStep(Item(items, 0), object, step)) << "a scalar parent ends the climb";
  EXPECT_FALSE(JsonPathStep(items, Item(doc.root(), 1), step)) << "not a child";
  EXPECT_FALSE(JsonPathStep(nullptr, items, step));
}

TEST(CopyCommandsLogicTest, PathStepsQuoteNamesThatAreNoIdentifiers) {
  struct Case {
    const char16_t* name;
    const char16_t* step;
  };
  const Case cases[] = {
      {u"items", u".items"},        {u"_a$1", u"._a$1"},           {u"$", u".$"},
      {u"\u00e9t\u00e9", u".\u00e9t\u00e9"},                       {u"a.b", u"['a.b']"},
      {u"c[0]", u"['c[0]']"},       {u"x y", u"['x y']"},          {u"", u"['']"},
      {u"1a", u"['1a']"},           {u"q'\"", u"['q\\'\"']"},    {u"a\\b", u"['a\\\\b']"},
      {u"*", u"['*']"},             {u"a\nb", u"['a\\nb']"},      {u"\x01", u"['\\u0001']"},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    std::string json = "{\"";
    for (char16_t ch : name) {
      if (ch == u'"' || ch == u'\\') json += '\\';
      if (ch < 0x20) {
        char code[8];
        snprintf(code, sizeof code, "\\u%04x", ch);
        json += code;
      } else if (ch < 0x80) {
        json += static_cast<char>(ch);
      } else {
        json += "\\u00e9";  // the one non-ASCII letter used above
      }
    }
    json += "\": [1]}";
    Doc doc(json);
    ASSERT_NE(doc.root(), nullptr) << json;
    std::u16string step;
    ASSERT_TRUE(JsonPathStep(doc.root(), Item(doc.root(), 0), step));
    EXPECT_EQ(step, c.step) << json;
  }
}

TEST(CopyCommandsLogicTest, Joins) {
  EXPECT_EQ(JoinCells({u"a", u"", u"c"}, u';'), u"a;;c");
  EXPECT_EQ(JoinLines({u"a", u"b"}), u"a\r\nb");
  EXPECT_EQ(JoinLines({u""}), u"");
  EXPECT_EQ(JoinLines({}), u"");
}

} // namespace
