// The text page's routines: the page text and its cut, line breaks as the
// text view counts them, the colouring scan and the grid/text matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "tests/logic/TestDocument.h"
#include "viewer/TextPageLogic.h"

using namespace quorvel;

namespace {

using Doc = testing_support::TTestDocument;

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// The runs as "kind:text" items joined by blanks: N name, S string, B boolean, L null.
std::string Runs(std::u16string_view text) {
  std::string out;
  for (const TTextRun& run : ScanJsonColorRuns(text)) {
    const char* kind = run.kind == TTextRunKind::Name     ? "N"
                       : run.kind == TTextRunKind::String ? "S"
                       : run.kind == TTextRunKind::Boolean ? "B"
                                                           : "L";
    if (!out.empty()) out += ' ';
    out += std::string(kind) + ":" + Narrow(text.substr(static_cast<size_t>(run.start), static_cast<size_t>(run.length)));
  }
  return out;
}

TEST(TextPageLogicTest, ColorScan) {
  struct Case {
    const char16_t* text;
    const char* runs;
  };
  const Case cases[] = {
      {uR"({"a": 1, "b": "x"})", R"(N:"a" N:"b" S:"x")"},
      {uR"("ends\\", "next": 2)", R"(S:"ends\\" N:"next")"},
      {uR"("say \"hi\"")", R"(S:"say \"hi\"")"},
      {u"\"name\" \t\r :", R"(N:"name")"},
      {uR"("v", "w")", R"(S:"v" S:"w")"},
      {uR"(["true", "null", true, false, null])", R"(S:"true" S:"null" B:true B:false L:null)"},
      {u"nullx truefalse", "L:null B:true B:false"},
      {u"True NULL False", ""},
      {uR"("open \" to the end)", R"(S:"open \" to the end)"},
      {uR"("\)", R"(S:"\)"},
      // A string left open by the page's cut ends with its line: the next one is coloured as ever.
      {u"\"open\r\n\"next\": null", R"(S:"open N:"next" L:null)"},
      {u"\"open \\\r\n\"next\": true", R"(S:"open \ N:"next" B:true)"},
      {u"42", ""},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(c.text), c.runs) << Narrow(c.text);
}

TEST(TextPageLogicTest, LineBreaksCountOnce) {
  EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\r\n"), u"a\rb\r");
  EXPECT_EQ(NormalizeLineBreaks(u"a\rb\nc\n\r\r\n"), u"a\rb\nc\n\r\r") << "lone CR and LF stay";
  EXPECT_EQ(NormalizeLineBreaks(u"\r\n\r\n"), u"\r\r");
  EXPECT_EQ(NormalizeLineBreaks(u""), u"");
}

TEST(TextPageLogicTest, FoundRangeInTextViewPositions) {
  struct Case {
    const char16_t* page;
    const char16_t* search;
    bool found;
    int32_t start, length;
  };
  const Case cases[] = {
      {u"[\r\n  142,\r\n  42\r\n]", u"42", true, 5, 2},                // the first 42, inside 142
      {u"[\r\n  1,\r\n  42\r\n]", u"42", true, 9, 2},                   // after two line breaks
      {u"{\r\n  \"a\": 1\r\n}", u"{\r\n  \"a\": 1\r\n}", true, 0, 12}, // line breaks inside count once
      {u"a\rb42", u"42", true, 3, 2},                                   // CR alone is one character
      {u"abc", u"x", false, 0, 0},
      {u"abc", u"", false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t start = -1, length = -1;
    ASSERT_EQ(FindTextViewRange(c.page, c.search, start, length), c.found) << Narrow(c.page);
    if (!c.found) continue;
    EXPECT_EQ(start, c.start) << Narrow(c.page);
    EXPECT_EQ(length, c.length) << Narrow(c.page);
  }
}

TEST(TextPageLogicTest, RangeTextAndPositionsAgreeAfterManyLines) {
  std::u16string page;
  for (int i = 0; i < 3000; ++i) page += u"  \"k" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\": 1,\r\n";
  page += u"  \"last\": \"needle\"\r\n";
  int32_t start = 0, length = 0;
  ASSERT_TRUE(FindTextViewRange(page, u"needle", start, length));
  EXPECT_EQ(start, 3000 * 11 + 11) << "ten characters and one line break per line";
  EXPECT_EQ(TextViewRangeText(page, start, start + length), u"needle");
  EXPECT_EQ(TextViewRangeText(page, 0, 12), u"  \"ka\": 1,\r ");
  EXPECT_EQ(TextViewRangeText(page, start, start + 1000), u"needle\"\r");
  EXPECT_EQ(TextViewRangeText(page, 1 << 30, (1 << 30) + 2), u"");
  EXPECT_EQ(TextViewRangeText(page, 5, 5), u"");
}

TEST(TextPageLogicTest, CellMatching) {
  struct Case {
    const char16_t* cell;
    const char16_t* selected;
    bool match;
  };
  const Case cases[] = {{u"hello world", u"lo w", true}, {u"42", u"\"a\": 42,\r  \"b\"", true},
                        {u"42", u"4", true},             {u"", u"x", false},
                        {u"x", u"", false},              {u"abc", u"abd", false},
                        {u"ABC", u"abc", false}};
  for (const Case& c : cases)
    EXPECT_EQ(CellMatchesSelection(c.cell, c.selected), c.match) << Narrow(c.cell) << " / " << Narrow(c.selected);
}

TEST(TextPageLogicTest, LargeTextIsCutAfterAWholeLineAndMarked) {
  Doc doc(R"([1, 2, 3, 4, 5, 6, 7, 8, 9, 10])");
  ASSERT_NE(doc.root(), nullptr);
  std::u16string full = PrettyJson(doc.root());
  EXPECT_EQ(TextPageText(doc.root(), full.size()), full) << "a text that fits is whole";
  std::u16string cut = TextPageText(doc.root(), 22);  // "[\r\n  1,\r\n  2,\r\n  3,\r\n  " cut after "3,"
  EXPECT_EQ(cut, u"[\r\n  1,\r\n  2,\r\n  3,\r\n" + std::u16string(kTextCutMark));
  EXPECT_TRUE(ScanJsonColorRuns(kTextCutMark).empty()) << "the mark is never coloured";

  Doc big("[\"" + std::string(100, 'x') + "\"]");
  bool complete = true;
  std::u16string prefix = PrettyJsonPrefix(big.root(), 10, complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(prefix, u"[\r\n  \"xxxx");
  std::u16string line = TextPageText(Item(big.root(), 0), 10);
  EXPECT_EQ(line, u"\"xxxxxxxxx\r\n" + std::u16string(kTextCutMark)) << "no line break: cut at the limit";
  PrettyJsonPrefix(big.root(), 1000, complete);
  EXPECT_TRUE(complete);
}

// A line that crosses the limit is shown as far as the limit when it is long,
// never with half a surrogate pair or half a line break.
TEST(TextPageLogicTest, ALongLineIsCutAtTheLimit) {
  const std::string xs(3000, 'x');
  std::string faces;
  for (int i = 0; i < 1500; ++i) faces += "\U0001F600";
  struct Case {
    const char* name;
    std::string json;
    size_t limit;
    size_t shown;  // characters of the whole text before the mark
  };
  const Case cases[] = {
      {"one long member", "{\"s\": \"" + xs + "\", \"after\": 1}", 1000, 1000},
      {"a long element after a short one", "[\"short\", \"" + xs + "\", \"tail\"]", 1500, 1500},
      {"inside a surrogate pair", "[\"" + faces + "\"]", 6 + 2 * 400 + 1, 6 + 2 * 400},
      {"inside the line break after a long line", "[\"" + xs + "\", 1]", 3 + 2 + 3003 + 1, 3 + 2 + 3003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(c.json);
    ASSERT_NE(doc.root(), nullptr);
    std::u16string full = PrettyJson(doc.root());
    EXPECT_EQ(TextPageText(doc.root(), c.limit, 1 << 20), full.substr(0, c.shown) + u"\r\n" + kTextCutMark);
  }
}

// Each line longer than the line limit shows its first characters and the
// line mark, and the lines after it show as ever.
TEST(TextPageLogicTest, ALongLineIsCutAndTheNextLinesFollow) {
  const std::u16string mark = kTextLineCutMark;
  const std::u16string page = kTextCutMark;
  std::string faces;  // U+1F600, two characters each
  for (int i = 0; i < 10; ++i) faces += "\xF0\x9F\x98\x80";
  const std::u16string face = u"\U0001F600";
  const std::u16string deep = std::u16string(9, u' ') + mark + u"\r\n";
  const std::string xs(400, 'x');
  struct Case {
    const char* name;
    std::string json;
    size_t limit, lineLimit;
    std::u16string text;
  };
  const Case cases[] = {
      {"a long root string", "\"" + std::string(30, 'b') + "\"", 1000, 10, u"\"bbbbbbbbb" + mark},
      {"a line that just fits", "\"" + std::string(8, 'b') + "\"", 1000, 10, u"\"bbbbbbbb\""},
      {"what follows a long member shows", R"({"s": "0123456789abc", "t": [true]})", 1000, 12,
       u"{\r\n  \"s\": \"0123" + mark + u"\r\n  \"t\": [\r\n    true\r\n  ]\r\n}"},
      {"a long element among short ones", R"([1, "abcdefghijklmnop", null])", 1000, 8,
       u"[\r\n  1,\r\n  \"abcde" + mark + u"\r\n  null\r\n]"},
      {"a long name", R"({"abcdefghijklmnopqrstuvwxyz": 1})", 1000, 10, u"{\r\n  \"abcdefg" + mark + u"\r\n}"},
      // Five lines (two brackets, the 1, two brackets) are deeper than the limit.
      {"deep indentation", "[[[[[[[1]]]]]]]", 1000, 9,
       u"[\r\n  [\r\n    [\r\n      [\r\n        [\r\n" + deep + deep + deep + deep + deep +
           u"        ]\r\n      ]\r\n    ]\r\n  ]\r\n]"},
      {"never half a surrogate pair", "\"" + faces + "\"", 1000, 6, u"\"" + face + face + mark},
      {"a cut just after a pair", "\"" + faces + "\"", 1000, 5, u"\"" + face + face + mark},
      // The page's own cut: at its last line break when it is near, never inside a line's mark.
      {"the page cut inside a line mark", "[\"" + xs + "\", 1]", 3 + 300 + 3, 300,
       u"[\r\n  \"" + std::u16string(297, u'x') + u"\r\n" + page},
      {"the page cut after a whole line mark", "[\"" + xs + "\", 1, 2]", 3 + 300 + mark.size() + 2 + 2, 300,
       u"[\r\n  \"" + std::u16string(297, u'x') + mark + u"\r\n" + page},
      {"the page cut in a long line", "\"" + std::string(3000, 'x') + "\"", 1000, 2000,
       u"\"" + std::u16string(999, u'x') + u"\r\n" + page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(c.json);
    ASSERT_NE(doc.root(), nullptr);
    std::u16string text = TextPageText(doc.root(), c.limit, c.lineLimit);
    EXPECT_EQ(text, c.text) << Narrow(text);
  }
}

// Without a line over the limit the page is the whole indented text.
TEST(TextPageLogicTest, LinesWithinTheLimitAreTheIndentedText) {
  const char* docs[] = {
      R"({"a": [1, 2.50, -0, 1.5e300], "b": {}, "c": [], "d": {"e": [[]], "f": "x\"\\\u0001y"}, "g": null})",
      R"([true, false, null, "", {"": ""}])",
      "\"\xE6\x9D\xB1\xF0\x9F\x98\x80\"",
      "42",
  };
  for (const char* json : docs) {
    Doc doc(json);
    ASSERT_NE(doc.root(), nullptr) << json;
    std::u16string full = PrettyJson(doc.root());
    EXPECT_EQ(TextPageText(doc.root()), full) << json;
    EXPECT_EQ(TextPageText(doc.root(), full.size(), 40), full) << json;
  }
}

// Content the control lays out slowly (changes between letters, digits and
// punctuation) fills less of the page than plain letters; records most of it.
TEST(TextPageLogicTest, SlowContentFillsLessOfThePage) {
  auto page = [](const std::string& piece, int pieces, int elements) {
    std::string value;
    for (int i = 0; i < pieces; ++i) value += piece;
    std::string json = "[";
    for (int i = 0; i < elements; ++i) json += (i ? ",\"" : "\"") + value + "\"";
    Doc doc(json + "]");
    return TextPageText(doc.root());
  };
  std::string record = R"({"id": 123456, "name": "Reykjavik", "tags": ["a", "b"], "ok": true, "v": 1.5})";
  std::string records = "[" + record;
  for (int i = 0; i < 4000; ++i) records += "," + record;
  Doc doc(records + "]");
  const std::u16string pageMark = std::u16string(u"\r\n") + kTextCutMark;
  struct Case {
    const char* name;
    std::u16string text;
    size_t least, most;  // characters before the page's mark
  };
  const Case cases[] = {
      {"letters", page("b", 900, 200), kTextPageCharLimit - kTextCutLinePart, kTextPageCharLimit},
      {"records", TextPageText(doc.root()), kTextPageCharLimit * 2 / 3, kTextPageCharLimit},
      {"letters and punctuation", page("a+b/", 225, 200), kTextPageCharLimit / 8, kTextPageCharLimit / 2},
      {"escapes", page(R"(ab\u0001\\\")", 75, 200), kTextPageCharLimit / 4, kTextPageCharLimit * 3 / 4},
      {"escaped quotes", page(R"(ab\"\")", 150, 200), kTextPageCharLimit / 8, kTextPageCharLimit / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.text.ends_with(pageMark));
    const size_t shown = c.text.size() - pageMark.size();
    EXPECT_GE(shown, c.least);
    EXPECT_LE(shown, c.most);
  }
}

// The mark of a cut line is never coloured as the string it cuts.
TEST(TextPageLogicTest, ALineMarkIsNotColoured) {
  const std::u16string mark = kTextLineCutMark;
  EXPECT_TRUE(ScanJsonColorRuns(mark).empty());
  EXPECT_EQ(Runs(u"  \"s\": \"abc" + mark + u"\r\n  \"t\": null"), R"(N:"s" S:"abc N:"t" L:null)");
  EXPECT_EQ(Runs(u"\"ab\\" + mark), R"(S:"ab\)") << "cut after a backslash";
  EXPECT_EQ(Runs(u"\"" + mark), R"(S:")");
  EXPECT_EQ(Runs(u"\"abc" + mark + u"x"), "S:\"abc" + Narrow(mark) + "x") << "not at the line's end: text";
}

// A cell's text is found whole, or where a line cut inside it shows its
// beginning up to the mark.
TEST(TextPageLogicTest, ACellTextIsFoundUpToTheLineCut) {
  const std::u16string mark = kTextLineCutMark;
  const std::u16string value(4000, u'q');
  const std::u16string head = u"ab" + std::u16string(300, u'q');
  struct Case {
    const char* name;
    std::u16string page, cell;
    bool found;
    int32_t start, length;
  };
  const Case cases[] = {
      {"whole", u"[\r\n  \"x\",\r\n  \"hello\"\r\n]", u"hello", true, 12, 5},
      {"cut", u"[\r\n  \"x\",\r\n  \"" + value.substr(0, 500) + mark + u"\r\n  1\r\n]", value, true, 12, 500},
      {"cut, the value's start after text like it", u"{\r\n  \"qq\": \"" + head.substr(0, 290) + mark + u"\r\n}",
       head, true, 11, 290},
      {"cut at the page's end", u"\"" + value.substr(0, 300) + mark, value, true, 1, 300},
      {"too little shows", u"[\r\n  \"" + value.substr(0, 200) + mark + u"\r\n]", value, false, 0, 0},
      {"other text before the mark", u"[\r\n  \"" + value.substr(0, 500) + u"z" + mark + u"\r\n]", value, false, 0, 0},
      {"a mark that ends no line", u"[\r\n  \"" + value.substr(0, 500) + mark + u"x\r\n]", value, false, 0, 0},
      {"a short text never in part", u"[\r\n  \"abc" + mark + u"\r\n]", u"abcd", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t start = -1, length = -1;
    ASSERT_EQ(FindCellTextViewRange(c.page, c.cell, start, length), c.found);
    if (!c.found) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

// A long string is written only as far as the page's limit; what is written
// is the start of its whole text, whatever characters and escapes stand at
// the cut.
TEST(TextPageLogicTest, APrefixOfLongStringsIsTheStartOfTheWholeText) {
  auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string docs[] = {
      "\"" + repeat("x", 5000) + "\"",
      "\"" + repeat("\u00e9\u6771\U0001F600a", 800) + "\"",
      "\"" + repeat("\\n\\\"\\u0001", 700) + "\"",
      "{\"" + repeat("name", 900) + "\": \"" + repeat("v\u00e9", 900) + "\", \"b\": \"" + repeat("w", 3000) + "\"}",
      "[\"" + repeat("a", 2000) + "\", [\"" + repeat("\u6771", 2000) + "\"]]",
  };
  for (const std::string& json : docs) {
    Doc doc(json);
    ASSERT_NE(doc.root(), nullptr);
    std::u16string full = PrettyJson(doc.root());
    for (size_t limit : {size_t{0}, size_t{1}, size_t{7}, size_t{100}, size_t{1001}, size_t{3602}, full.size()}) {
      bool complete = false;
      std::u16string prefix = PrettyJsonPrefix(doc.root(), limit, complete);
      EXPECT_EQ(complete, full.size() <= limit) << json.substr(0, 20) << " limit " << limit;
      EXPECT_EQ(prefix, full.substr(0, limit)) << json.substr(0, 20) << " limit " << limit;
    }
  }
}

} // namespace
