// Sorting by header clicks as a user sees it: the cycle, the order of
// numbers, texts and empty cells, stability, the header flags, and the
// current row that stays on its node.
#include "tests/support/GridProbe.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// The fixture opens JSON with its root table shown; Names reads column 0 from the top row down, so
// after a click it gives the order the grid shows.
class SortingTest : public RootTableTest {
 protected:
  // Column 0 of every row.
  static std::vector<std::wstring> Names(HWND grid) {
    std::vector<std::wstring> names;
    for (int r = 0, n = GridRowCount(grid); r < n; ++r) names.push_back(GridCell(grid, r, 0));
    return names;
  }
};

// Keys 1, 1, 0: ascending puts C first, then A before B; descending puts the two 1s first, still A
// before B, so equal keys keep document order; the third click brings back document order.
TEST_F(SortingTest, ClicksCycleAscendingDescendingUnsortedAndEqualKeysKeepTheirOrder) {
  ViewerControls c = OpenRoot(R"([{"n": "A", "k": 1}, {"n": "B", "k": 1}, {"n": "C", "k": 0}])");
  // SortFlags gives one header flag per column, 0 while a column is not sorted.
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0, 0}));
  ClickHeader(c.grid, 1);
  EXPECT_EQ(Names(c.grid), (std::vector<std::wstring>{L"C", L"A", L"B"}));
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0, HDF_SORTUP}));
  ClickHeader(c.grid, 1);
  EXPECT_EQ(Names(c.grid), (std::vector<std::wstring>{L"A", L"B", L"C"})) << "A stays before B";
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0, HDF_SORTDOWN}));
  ClickHeader(c.grid, 1);
  EXPECT_EQ(Names(c.grid), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0, 0}));
  // Column 1 goes ascending again, then a click on column 0 moves the sort there and clears column
  // 1's flag.
  ClickHeader(c.grid, 1);
  ClickHeader(c.grid, 0);
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{HDF_SORTUP, 0})) << "another column starts ascending";
}

// cells goes between brackets to make a one-column array; the two lists are column 0's texts after
// one click and after two.
struct OrderCase {
  const char* name;
  std::string cells;  // JSON values of the one column
  std::vector<std::wstring> ascending;
  std::vector<std::wstring> descending;
};

TEST_F(SortingTest, NumbersTextsDigitsAndEmptyCells) {
  // In the first case the string "2" sorts by its value among the numbers, while 10 and 1e1 are
  // equal and keep document order both ways, so 10 comes before 1e1 in both lists.
  const OrderCase cases[] = {
      {"numbers as numbers", R"(10, 9, -1.5, 1e1, "2")", {L"-1.5", L"2", L"9", L"10", L"1e1"},
       {L"10", L"1e1", L"9", L"2", L"-1.5"}},
      {"the digit rule", R"("10 kg", "9 kg", "item10", "item9")", {L"9 kg", L"10 kg", L"item9", L"item10"},
       {L"item10", L"item9", L"10 kg", L"9 kg"}},
      {"case ignored, document order kept", R"("abc", "ABC", "Abc")", {L"abc", L"ABC", L"Abc"},
       {L"abc", L"ABC", L"Abc"}},
      {"empty cells first, last descending", R"("b", "", "a", "")", {L"", L"", L"a", L"b"}, {L"b", L"a", L"", L""}},
      {"texts of other values", R"(null, true, [1], {}, false)",
       {L"[Array]", L"[Object]", L"false", L"null", L"true"}, {L"true", L"null", L"false", L"[Object]", L"[Array]"}},
  };
  for (const OrderCase& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = OpenRoot("[" + t.cells + "]");
    ClickHeader(c.grid, 0);
    EXPECT_EQ(Names(c.grid), t.ascending);
    ClickHeader(c.grid, 0);
    EXPECT_EQ(Names(c.grid), t.descending);
    host.Close(c.viewer);
  }
}

// A header click on zero or one row sets no flag. A table of three data rows filtered down to none
// still takes the ascending flag, and clearing the filter shows 1, 2, 3 rather than the document's
// 2, 1, 3.
TEST_F(SortingTest, TablesOfFewerThanTwoRowsDoNotSortButFilteredOnesDo) {
  for (const char* json : {"[]", R"([{"a": 1}])"}) {
    ViewerControls c = OpenRoot(json);
    ClickHeader(c.grid, 0);
    EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0})) << json;
    host.Close(c.viewer);
  }
  ViewerControls c = OpenRoot(R"([{"a": 2}, {"a": 1}, {"a": 3}])");
  TypeFilter(c.tabs, 0, L"zzz");
  ClickHeader(c.grid, 0);
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{HDF_SORTUP})) << "two data rows, none shown";
  TypeFilter(c.tabs, 0, L"");
  EXPECT_EQ(Names(c.grid), (std::vector<std::wstring>{L"1", L"2", L"3"})) << "every pass sorts";
}

// Values 0 to 199 in order; after ascending then descending, value 2 sits at index 199 - 2 = 197,
// which the status shows one-based as 198:1.
TEST_F(SortingTest, TheCurrentRowStaysOnItsNodeAndIsScrolledIntoView) {
  std::string json = "[";
  for (int i = 0; i < 200; ++i) {
    if (i) json += ',';
    json.append("{\"v\": ").append(std::to_string(i)).append("}");
  }
  json += "]";
  ViewerControls c = OpenRoot(json);
  SelectRow(c.grid, 2);  // value 2
  ClickHeader(c.grid, 0);
  ClickHeader(c.grid, 0);  // descending: value 2 is now row 197
  EXPECT_EQ(GridSelectedRow(c.grid), 197);
  EXPECT_EQ(GridCell(c.grid, 197, 0), L"2");
  EXPECT_EQ(StatusText(c.statusBar, 5), L" 198:1");
  // The row is in view when top <= 197 < top + perPage.
  int top = static_cast<int>(SendMessageW(c.grid, LVM_GETTOPINDEX, 0, 0));
  int perPage = static_cast<int>(SendMessageW(c.grid, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_LE(top, 197);
  EXPECT_GT(top + perPage, 197) << "scrolled into view";
}

} // namespace
