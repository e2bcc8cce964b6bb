// The filter language, the rows a pass keeps, the current cell after a pass
// and the carried-over filter texts, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/FilterRowLogic.h"

using namespace quorvel;

namespace {

// Units below 0x80 are kept and others are shown as '?', for trace messages only.
std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A filter and its case flag, with the cells it must keep and the cells it must drop.
struct MatchCase {
  std::u16string filter;
  bool caseSensitive;
  std::vector<std::u16string> kept;
  std::vector<std::u16string> dropped;
};

TEST(MatchFilterTest, Language) {
  // A leading =, !, < or > is an operator only when text follows it, and a lone one is searched
  // for as a substring; folding touches only A-Z, so a non-ASCII letter never matches its capital,
  // and in case-sensitive ordering ">B" keeps "a" because lowercase units sort above uppercase.
  const MatchCase cases[] = {
      {u"", false, {u"", u"x", u"<N/A>"}, {}},
      // One-character operators are substrings.
      {u"=", false, {u"a=b", u"="}, {u"", u"ab"}},
      {u"!", false, {u"hi!", u"!"}, {u"", u"hi"}},
      {u"<", false, {u"<N/A>", u"a<b"}, {u"", u"10"}},
      {u">", false, {u"a>b", u"<N/A>"}, {u"", u"10"}},
      // Equality is exact, after folding A-Z only.
      {u"=5", false, {u"5"}, {u"15", u"5.0", u" 5", u""}},
      {u"=abc", false, {u"abc", u"ABC", u"aBc"}, {u"abcd", u"ab"}},
      {u"=ABC", true, {u"ABC"}, {u"abc"}},
      {u"=\u00e9", false, {u"\u00e9"}, {u"\u00c9"}},
      {u"==", false, {u"="}, {u"==", u""}},
      // Exclusion keeps every cell that lacks the rest, the empty one too.
      {u"!x", false, {u"", u"abc", u"y"}, {u"x", u"axe", u"X"}},
      {u"!x", true, {u"", u"X"}, {u"x"}},
      // Ordering: numbers when both read, else code units.
      {u"<10", false, {u"9", u"-3", u" 7 ", u"", u"-x", u"(a)", u"1", u"09.5"}, {u"10", u"12", u"abc", u"NaN", u"10.0"}},
      {u">10", false, {u"12", u"abc", u"2x", u"[Array]", u"Inf", u"1e2"}, {u"9", u"10", u"", u"-x", u"NaN"}},
      {u"<1e3", false, {u"999.5"}, {u"1000", u"1001"}},
      {u"<5", false, {u"-inf", u"4.99"}, {u"NaN", u"5"}},
      {u">5", false, {u"inf", u"5.01"}, {u"nan", u"5"}},
      {u">6", false, {u" 7 "}, {u"6"}},
      {u"<NaN", false, {}, {u"1", u"-inf"}},
      {u"<b", false, {u"A", u"a", u"ab"}, {u"b", u"c", u"C", u"B0"}},
      {u">B", false, {u"c", u"C", u"b0"}, {u"a", u"b", u"B"}},
      {u">B", true, {u"a", u"c", u"B0"}, {u"B", u"A"}},
      {u"<N/A>", false, {u"<N/A>", u"abc"}, {u"n/a>", u"zzz"}},
      // Substrings, folded unless case-sensitive.
      {u"N/A", false, {u"<N/A>", u"n/a"}, {u"NA"}},
      {u"abc", false, {u"xABCx", u"abc", u"aabc"}, {u"ab", u"ab c"}},
      {u"abc", true, {u"xabcx"}, {u"ABC", u"aBc"}},
      {u"\u00e9", false, {u"caf\u00e9"}, {u"CAF\u00c9"}},
      {std::u16string(u"a\0b", 3), false, {std::u16string(u"xa\0b", 4)}, {u"ab"}},
  };
  // Sample traces: "<10" keeps " 7 " as the number 7, and keeps "-x", "(a)" and "" because as text
  // they sort below "10"; "<NaN" keeps nothing, not even "1", which as text would sort below it,
  // so NaN reads as a number and no comparison with it holds; "<N/A>" is an ordering against
  // "N/A>", keeping "abc" and dropping "n/a>" itself.
  for (const MatchCase& t : cases) {
    SCOPED_TRACE(Narrow(t.filter) + (t.caseSensitive ? " case-sensitive" : ""));
    for (const std::u16string& cell : t.kept) EXPECT_TRUE(MatchFilter(cell, t.filter, t.caseSensitive)) << Narrow(cell);
    for (const std::u16string& cell : t.dropped)
      EXPECT_FALSE(MatchFilter(cell, t.filter, t.caseSensitive)) << Narrow(cell);
  }
}

// The smallest table FilterRows reads: a row count and the text of a cell by row and column.
struct Table {
  std::vector<std::vector<std::u16string>> rows;
  size_t size() const { return rows.size(); }
  std::u16string_view Text(size_t r, size_t c) const { return rows[r][c]; }
};

// Kept rows come back as data-row indices in ascending order, each row having matched its column's
// filter in every column; with {"a", "y"} rows 2 and 3 match when folded, and case-sensitive
// matching drops row 3 for "A4" and "Y".
TEST(FilterRowsTest, KeepsRowsMatchingEveryColumnInDocumentOrder) {
  Table t{{{u"a1", u"x"}, {u"b2", u"y"}, {u"a3", u"y"}, {u"A4", u"Y"}, {u"c5", u""}}};
  EXPECT_EQ(FilterRows(t, {u"", u""}, false), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(FilterRows(t, {u"a", u""}, false), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(FilterRows(t, {u"a", u"y"}, false), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(FilterRows(t, {u"a", u"y"}, true), (std::vector<int32_t>{2}));
  // "!y" keeps row 4, whose cell is empty, along with row 0.
  EXPECT_EQ(FilterRows(t, {u"", u"!y"}, false), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(FilterRows(t, {u"zzz", u""}, false), std::vector<int32_t>{});
  // An empty table gives an empty list whatever the filters.
  EXPECT_EQ(FilterRows(Table{}, {u"a"}, false), std::vector<int32_t>{});
}

TEST(CurrentCellAfterFilterTest, Rules) {
  // Three distinct pointer values to tell row nodes apart.
  TJsonNode* a = reinterpret_cast<TJsonNode*>(0x10);
  TJsonNode* b = reinterpret_cast<TJsonNode*>(0x20);
  TJsonNode* c = reinterpret_cast<TJsonNode*>(0x30);
  struct Case {
    const char* name;
    std::vector<TJsonNode*> nodes;
    TJsonNode* remembered;
    int32_t oldRow, oldCol, columns;
    int32_t row, col;
  } cases[] = {
      {"no rows", {}, nullptr, 3, 2, 4, -1, 2},
      {"no rows keeps a column out of range", {}, nullptr, 3, 9, 4, -1, 9},
      {"same index", {a, b, c}, nullptr, 1, 1, 4, 1, 1},
      {"clamped to the last row", {a, b}, nullptr, 5, 1, 4, 1, 1},
      {"none stays none", {a, b}, nullptr, -1, 1, 4, -1, 1},
      {"remembered node found", {c, a, b}, b, 0, 1, 4, 2, 1},
      {"first row of the node", {b, a, b}, b, 2, 1, 4, 0, 1},
      {"remembered node gone", {c, a}, b, 1, 1, 4, 1, 1},
      {"column beyond the columns", {a}, nullptr, 0, 4, 4, 0, 0},
      {"negative column", {a}, nullptr, 0, -1, 4, 0, 0},
  };
  // From the cases: with no rows the row is -1 and the column is kept even when out of range; a
  // remembered node still present selects its first row; otherwise the old row is kept, clamped to
  // the last row, and -1 stays -1; with rows, a column outside 0 to columns-1 becomes 0.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TCurrentCell cell = ChooseCurrentCellAfterFilter(t.nodes, t.remembered, t.oldRow, t.oldCol, t.columns);
    EXPECT_EQ(cell.row, t.row);
    EXPECT_EQ(cell.col, t.col);
  }
  // Data row 7 sits at position 1 of the view list {4, 7, 9}; a data row not in the view gives -1.
  EXPECT_EQ(FindViewRowOfDataRow({4, 7, 9}, 7), 1);
  EXPECT_EQ(FindViewRowOfDataRow({4, 7, 9}, 5), -1);
}

// Folds only A-Z by adding 32, so the sizes must match and every other unit compares as it is.
bool AsciiEqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
    char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

// Headers are matched with the comparer passed in: storing "NAME" after "name" replaces its text,
// and an empty text for "id" leaves nothing to find, so two entries remain; lookups match whole
// headers, so "nam" finds nothing.
TEST(SavedFilterTextsTest, LaterColumnOfTheSameHeaderWinsAndEmptyFiltersAreNotKept) {
  TSavedFilterTexts list;
  StoreFilterText(list, u"name", u"abc", AsciiEqualNoCase);
  StoreFilterText(list, u"id", u"", AsciiEqualNoCase);
  StoreFilterText(list, u"NAME", u"xyz", AsciiEqualNoCase);
  StoreFilterText(list, u"city", u"<5", AsciiEqualNoCase);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(FindFilterText(list, u"Name", AsciiEqualNoCase), nullptr);
  EXPECT_EQ(*FindFilterText(list, u"Name", AsciiEqualNoCase), u"xyz");
  EXPECT_EQ(*FindFilterText(list, u"CITY", AsciiEqualNoCase), u"<5");
  EXPECT_EQ(FindFilterText(list, u"id", AsciiEqualNoCase), nullptr);
  EXPECT_EQ(FindFilterText(list, u"nam", AsciiEqualNoCase), nullptr);
}

} // namespace
