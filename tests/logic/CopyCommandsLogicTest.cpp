// The copy commands' routines: shown texts, the plain decimal test, the typed
// values and forms of "Copy as JSON", and the JSONPath steps.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/TextEncoding.h"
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

using TRows = std::vector<std::vector<std::u16string>>;

// A source reading the given rows; a cell past a row's end is empty.
TJsonCopySource Source(std::vector<std::u16string> headers, TRows rows) {
  // Every header starts shown, and the display order is the column order 0, 1, 2 and so on, so a
  // case changes only the order or shown entries it needs.
  TJsonCopySource source;
  source.headers = headers;
  source.shown.assign(headers.size(), true);
  for (size_t i = 0; i < headers.size(); ++i) source.order.push_back(static_cast<int32_t>(i));
  // The rows live behind a shared pointer captured by the cell reader, so the source keeps them
  // alive after Source returns, and every copy of the source reads the same rows.
  auto held = std::make_shared<const TRows>(std::move(rows));
  source.rowCount = held->size();
  // A column past a row's end reads as an empty view, which lets short rows stand for blank cells;
  // the row itself must be below rowCount.
  source.cell = [held](size_t row, size_t col) -> std::u16string_view {
    const auto& texts = (*held)[row];
    return col < texts.size() ? std::u16string_view(texts[col]) : std::u16string_view();
  };
  // Cells equal to this marker are left out of object rows, as the display-order case and the tree
  // writer's check show.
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

// Unlike the grid's shown text, the copied text keeps all 5000 units and stops only at a NUL; the
// view helpers take the cells, the list of view rows ({0} maps view row 0 to data row 0), a view
// row and a column, and give empty text for a row or column out of range.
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
  // The whole text keeps the NUL and the two units after it, five in all, where the copy text
  // stops at two.
  EXPECT_EQ(ViewCellWholeText(cells, {0}, 0, 2), nul) << "what the JSON copy escapes";
  EXPECT_EQ(ViewCellWholeText(cells, {0}, 0, 3), u"");
}

TEST(CopyCommandsLogicTest, PlainDecimalAllowsDigitsAndOneDot) {
  struct Case {
    const char16_t* text;
    bool plain;
  };
  // Only ASCII digits with at most one dot count: the empty text and a lone dot are plain, while a
  // sign, exponent, space, comma, second dot or any digit outside ASCII is not.
  const Case cases[] = {{u"", true},       {u"7", true},     {u"007", true},  {u"5.", true},
                        {u".5", true},     {u".", true},     {u"1.2.3", false}, {u"-1", false},
                        {u"1e5", false},   {u" 1", false},   {u"+1", false},  {u"\uFF11", false},
                        {u"\u0661", false}, {u"1,5", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainDecimal(c.text), c.plain) << Narrow(c.text);
}

// Four hundred digits lie beyond the largest double, so such a cell cannot be a number and must
// come out as a string.
const std::u16string kManyNines(400, u'9');

// Each cell text as the one element of an "Element" copy, compact.
TEST(CopyCommandsLogicTest, TypedValuesOfCellTexts) {
  struct Case {
    const char16_t* cell;
    const char* json;
  };
  // A plain decimal is written in the float form with seventeen significant digits, as 42 gives
  // 4.2000000000000000E+001, unless that form would change the value: 0.1 keeps its digits, 007.10
  // drops only the leading zeros and .1 gains a leading zero, while 1.25 and 2^53 survive the
  // float form and use it; only lowercase true and false become booleans, and null, signs and
  // exponents stay strings.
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
  // Each cell is copied alone as one "Element" column in compact form.
  for (const Case& c : cases) {
    std::u16string text = JsonCopyText(Source({u"Element"}, {{c.cell}}), true);
    // A case without JSON expects the cell as a quoted string; its cell is ASCII, so Narrow loses
    // nothing here.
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
  // In these cases the form depends on the exact first header and the column count: "Element" with
  // one column, "Attribute" with two and "Value" with one get their own forms, and everything
  // else, lowercase "element" included, becomes an array of objects.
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
  // The first column gives member names and the second their values, and even "1" and "true" stay
  // strings here although an element copy would type them.
  std::u16string text =
      JsonCopyText(Source({u"Attribute", u"Value"}, {{u"a", u"1"}, {u"b", u"true"}, {u"a", u"again"}}), true);
  EXPECT_EQ(Narrow(text), R"({ "a" : "1", "b" : "true" })") << "a repeated name keeps its first value";
}

TEST(CopyCommandsLogicTest, ObjectRowsFollowDisplayOrderAndLeaveOutHiddenAndMissing) {
  TJsonCopySource source = Source({u"id", u"name", u"x.y", u"hidden"},
                                  {{u"1", u"one", u"<N/A>", u"h"}, {u"<N/A>", u"<N/A>", u"<N/A>", u"h"}});
  // With display order 2, 1, 0, 3 the x.y column comes first but its cell is missing, and hidden
  // column 3 is dropped, so row 0 gives name then id, and row 1, whose shown cells are all
  // missing, gives an empty object.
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
  // In "a column owns the next name" the third header already is "a (2)", so the second "a" skips
  // to "a (3)" and the fourth to "a (4)"; names are fixed per column, so in the missing-cell case
  // row 0 still writes "k (2)" for the second column.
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
    // An empty order or shown list in a case keeps the defaults Source set up.
    if (!t.order.empty()) source.order = t.order;
    if (!t.shown.empty()) source.shown = t.shown;
    EXPECT_EQ(Narrow(JsonCopyText(source, true)), t.json) << t.name;
  }
}

// A step is ".name" for a name fit as an identifier, "[n]" for an array index and a bracketed
// quoted name otherwise; it fails for a scalar parent, for a node that is not the parent's child
// and for a null parent.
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
  // Item(doc.root(), 1) is the root's "x" member, not a member of items.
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
    // Each case's name is written as the one member of a JSON object {"name": [1]}, so the step
    // from the root to that member's value is what gets checked.
    std::string json = "{\"";
    for (char16_t ch : name) {
      // Quotes and backslashes get a backslash before the char itself; both are above 0x1F, so the
      // control branch never sees them.
      if (ch == u'"' || ch == u'\\') json += '\\';
      if (ch < 0x20) {
        char code[8];
        snprintf(code, sizeof code, "\\u%04x", ch);
        json += code;
      } else if (ch < 0x80) {
        json += static_cast<char>(ch);
      } else {
        // Every unit from 0x80 up is written as this one escape, so a case name must use no other
        // character beyond ASCII.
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

TEST(CopyCommandsLogicTest, DelimitedRows) {
  struct Case {
    TRows rows;
    size_t columns;
    const char16_t* text;
  };
  // Cells join with ';' and rows with CRLF, with none after the last row: zero rows give the empty
  // text, and two rows of zero columns give one CRLF between two empty rows.
  const Case cases[] = {{{{u"a", u"", u"c"}}, 3, u"a;;c"},
                        {{{u"a"}, {u"b"}}, 1, u"a\r\nb"},
                        {{{u"1", u"2"}, {u"3", u"4"}}, 2, u"1;2\r\n3;4"},
                        {{{u""}}, 1, u""},
                        {{}, 2, u""},
                        {{{u"x"}, {u"y"}}, 0, u"\r\n"}};
  for (const Case& c : cases) {
    std::u16string text;
    ASSERT_TRUE(WriteCopyText(
        [&](TCopyTextOut& out) {
          WriteDelimitedRows(out, c.rows.size(), c.columns, u';',
                             [&](size_t row, size_t col) { return std::u16string_view(c.rows[row][col]); });
        },
        [&](size_t units) {
          // The size asked for counts the NUL, so the string is sized to the text alone.
          text.resize(units - 1);
          return text.data();
        }));
    EXPECT_EQ(text, c.text) << Narrow(c.text);
  }
}

// The text is counted, then written into the one buffer asked for, of its
// length and a NUL; a copy without memory for it says so.
TEST(CopyCommandsLogicTest, CopyTextGoesIntoOneBufferOfItsSize) {
  const std::u16string expected = u"[1.0000000000000000E+000, \"x\"]";
  TJsonCopySource source = Source({u"Element"}, {{u"1"}, {u"x"}});
  std::vector<size_t> asked;
  std::u16string buffer;
  ASSERT_TRUE(WriteCopyText(TJsonCopyWriter(source, true), [&](size_t units) {
    asked.push_back(units);
    // Filling the buffer with '#' first makes any unit the writer skipped show up in the
    // comparison below.
    buffer.assign(units, u'#');
    return buffer.data();
  }));
  // Only one request is made, for the text's length plus its NUL.
  EXPECT_EQ(asked, std::vector<size_t>{expected.size() + 1});
  EXPECT_EQ(buffer, expected + u'\0');

  // When the block cannot be had, the copy reports failure instead of writing.
  EXPECT_FALSE(WriteCopyText(TJsonCopyWriter(source, true), [](size_t) -> char16_t* { return nullptr; }))
      << "no memory for the block";
  bool asked2 = false;
  // A writer that runs out of memory while the text is counted makes the copy fail before any
  // block is asked for.
  EXPECT_FALSE(WriteCopyText([](TCopyTextOut&) { throw std::bad_alloc(); },
                             [&](size_t) -> char16_t* {
                               asked2 = true;
                               return nullptr;
                             }))
      << "no memory for a text the table makes as it is read";
  EXPECT_FALSE(asked2) << "nothing is asked for once the count failed";
}

// What the copy wrote when it built the layer's tree of the cells and wrote
// that: the text the copy must still give.
std::u16string TreeCopyText(const TJsonCopySource& source, bool compact) {
  // The deleter frees the reference tree on every way out of the function.
  auto free = [](TJsonNode* node) { FreeNode(node); };
  std::unique_ptr<TJsonNode, decltype(free)> tree(nullptr, free);
  // The form is chosen as the copy chooses it, from the header count and the first header, which
  // must exist.
  TJsonCopyForm form = ChooseJsonCopyForm(static_cast<int32_t>(source.headers.size()), source.headers[0]);
  if (form == TJsonCopyForm::ElementArray) {
    tree.reset(NewArray());
    for (size_t row = 0; row < source.rowCount; ++row) AddTypedElement(tree.get(), source.cell(row, 0));
  } else if (form == TJsonCopyForm::AttributeObject) {
    tree.reset(NewObject());
    for (size_t row = 0; row < source.rowCount; ++row) {
      std::string name = Utf16ToUtf8(source.cell(row, 0));
      // A name already present is skipped, so a repeated attribute keeps its first value, as the
      // copy does.
      if (IndexOfMember(tree.get(), name) < 0) AddMemberString(tree.get(), name, Utf16ToUtf8(source.cell(row, 1)));
    }
  } else {
    tree.reset(NewArray());
    // One entry per column; a column without a name gets no member in any row.
    std::vector<std::optional<std::string>> names = CopiedMemberNames(source);
    for (size_t row = 0; row < source.rowCount; ++row) {
      TJsonNode* object = NewObject();
      for (int32_t col : source.order) {
        auto c = static_cast<size_t>(col);
        // Columns are walked in display order, and an index outside the names, an unnamed column
        // or a cell equal to the missing marker adds nothing.
        if (col < 0 || c >= names.size() || !names[c] || source.cell(row, c) == source.missing) continue;
        AddTypedMemberUtf8(object, *names[c], source.cell(row, c));
      }
      // The row's object is added even when empty, giving the {} the copy writes for a row of
      // missing cells.
      AddElement(tree.get(), object);
    }
  }
  // The reference text comes from the model's compact or indented writer and is converted back to
  // UTF-16.
  return Utf8ToUtf16(compact ? JsonText(tree.get()) : FormattedJson(tree.get()));
}

// Every kind of cell in every form and both writers, against the tree's text.
TEST(CopyCommandsLogicTest, CopyTextIsTheTreeWritersText) {
  const std::u16string nul(u"a\0b", 3);
  // The cells cover typed numbers, texts that stay strings, the missing marker, escapes, an inner
  // NUL, control units, non-ASCII text, a surrogate pair, lone and doubled surrogates and a number
  // past a double's range.
  const std::vector<std::u16string> cells = {
      u"42", u"0.5", u"007", u".", u"5.", u"0.1", u"505874924095815681", u"123456789012345678901234567890",
      u"true", u"false", u"null", u"-3", u"1e5", u"", u"[Object]", u"<N/A>", u"a\"b\\c/", nul,
      u"\x01\x08\t\n\x0B\x0C\r\x1F\x7F", u"Z\u00fcrich \u6771\u4eac", u"\U0001F600 pair",
      std::u16string(1, char16_t(0xD800)) + u"lone high", u"lone low" + std::u16string(1, char16_t(0xDC00)),
      std::u16string(2, char16_t(0xDBFF)), kManyNines};
  TRows column;  // each cell alone on a row, and beside its neighbour
  TRows pairs;
  for (size_t i = 0; i < cells.size(); ++i) {
    column.push_back({cells[i]});
    // Row i holds cells i, i+1 and i+7 modulo the count, so each cell meets different neighbours
    // in each column.
    pairs.push_back({cells[i], cells[(i + 1) % cells.size()], cells[(i + 7) % cells.size()]});
  }
  TRows repeated = pairs;  // attribute names met again, a lone surrogate's among them
  repeated.push_back({u"42", u"again"});
  // This name is the lone-high cell's text with an ASCII mark in the surrogate's place; the copy
  // and the tree must agree on whether it repeats an earlier name.
  repeated.push_back({u"?lone high", u"as read back"});
  struct Case {
    const char* name;
    TJsonCopySource source;
  };
  // Two alike headers with the second hidden, and a header that needs escaping, shown in the order
  // 2, 0, 1.
  TJsonCopySource hidden = Source({u"a", u"a", u"q\"\x01"}, pairs);
  hidden.order = {2, 0, 1};
  hidden.shown[1] = false;
  TJsonCopySource named = Source({u"x", u"y", u"z"}, pairs);
  // Member names come from these byte strings rather than from the headers, a control byte, a
  // quote and a malformed sequence among them.
  named.names = {"a\x01\"", "\xC3(", "a"};  // a name's own bytes, malformed ones too
  TJsonCopySource unshown = Source({u"a"}, column);
  // The one column is hidden, so no row gets a member.
  unshown.shown = {false};
  const Case cases[] = {
      {"elements", Source({u"Element"}, column)},
      {"no elements", Source({u"Element"}, {})},
      {"attributes", Source({u"Attribute", u"Value"}, repeated)},
      {"no attributes", Source({u"Attribute", u"Value"}, {})},
      {"objects", Source({u"id", u"name", u"t"}, pairs)},
      {"objects of short rows", Source({u"id", u"name", u"t"}, column)},
      {"no objects", Source({u"id"}, {})},
      {"hidden, dragged, alike", hidden},
      {"names from the table", named},
      {"nothing shown", unshown},
  };
  for (const Case& c : cases) {
    // Both the compact and the indented copy must equal the tree's text for every source.
    for (bool compact : {true, false}) {
      EXPECT_EQ(JsonCopyText(c.source, compact), TreeCopyText(c.source, compact)) << c.name << " compact " << compact;
    }
  }
}

} // namespace
