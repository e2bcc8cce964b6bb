// The filter row as a user meets it: typing into the boxes, the rows and
// status that follow, the current cell after a pass, and filters carried to
// the next table with Ctrl+Shift.
#include "tests/support/GridProbe.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Adds nothing to RootTableTest, so every test here uses that fixture's host and its OpenRoot
// helper.
class FilterRowTest : public RootTableTest {};

// Five rows whose ages mix numbers (31, 9, 12), a text ("n/a") and one missing member (Dee), so
// one document can exercise text, numeric and missing-value filters. Each status check reads
// "shown/5".
const char* kPeople = R"([{"name": "Ann", "age": 31}, {"name": "bob", "age": 9}, {"name": "Cid", "age": "n/a"},
                          {"name": "ann", "age": 12}, {"name": "Dee"}])";

// One filter check: the settings written before opening, the index of the box typed into, the
// typed text, and the rows expected afterwards, each shown as "name|age".
struct FilterCase {
  const char* settings;
  int col;
  const wchar_t* filter;
  std::vector<std::wstring> rows;
};

TEST_F(FilterRowTest, TypedFiltersKeepTheMatchingRows) {
  // By the expected rows: matching ignores case unless filter-case-sensitive=1, and "=ANN" still
  // finds both spellings. "<10" keeps only 9, but ">10" also keeps the text "n/a" and the missing
  // age. "N/A" matches both Cid's "n/a" and Dee's missing text. "!1" drops the ages containing 1
  // (31 and 12). With missing-attribute-value set to "-", "=-" keeps only Dee.
  const FilterCase cases[] = {
      {"", 0, L"ann", {L"Ann|31", L"ann|12"}},
      {"filter-case-sensitive=1\r\n", 0, L"ann", {L"ann|12"}},
      {"", 0, L"=ANN", {L"Ann|31", L"ann|12"}},
      {"", 1, L"<10", {L"bob|9"}},
      {"", 1, L">10", {L"Ann|31", L"Cid|n/a", L"ann|12", L"Dee|<N/A>"}},
      {"", 1, L"N/A", {L"Cid|n/a", L"Dee|<N/A>"}},
      {"", 1, L"!1", {L"bob|9", L"Cid|n/a", L"Dee|<N/A>"}},
      {"missing-attribute-value=-\r\n", 1, L"=-", {L"Dee|-"}},
  };
  // Each case writes its settings, opens a fresh viewer and closes it at the end, so no setting or
  // filter carries over into the next case.
  for (const FilterCase& t : cases) {
    // Labels a failure with the case's settings text and its column index.
    SCOPED_TRACE(std::string(t.settings) + std::to_string(t.col));
    host.WriteSettings(t.settings);
    ViewerControls c = OpenRoot(kPeople);
    TypeFilter(c.tabs, t.col, t.filter);
    EXPECT_EQ(GridRows(c.grid), t.rows);
    // Part 4 shows shown/total rows. For the first case this is " Rows: 2/5".
    EXPECT_EQ(StatusText(c.statusBar, 4), L" Rows: " + std::to_wstring(t.rows.size()) + L"/5");
    host.Close(c.viewer);
  }
}

TEST_F(FilterRowTest, FiltersApplyToHiddenColumnsAndWhileTheRowIsHidden) {
  ViewerControls c = OpenRoot(kPeople);
  // A width of 0 hides the age column. The filter typed into that column's box must still apply.
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  // "1" matches the ages 31 and 12.
  TypeFilter(c.tabs, 1, L"1");
  EXPECT_EQ(GridRowCount(c.grid), 2) << "31 and 12";
  SendMessageW(c.viewer, WM_COMMAND, 5006, 0);  // "Filters": the row is hidden
  Pump();
  EXPECT_FALSE(IsWindowVisible(FilterBox(c.tabs, 0)));
  // The boxes' filters combine. "a" on name together with "1" on age still leaves the same two
  // rows, because Cid and Dee have no "1" in their age.
  TypeFilter(c.tabs, 0, L"a");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"Ann|31", L"ann|12"}));
  // "b" replaces "a". Only bob matches it, and his age 9 fails "1", so no row is left.
  TypeFilter(c.tabs, 0, L"b");
  EXPECT_EQ(GridRowCount(c.grid), 0);
}

TEST_F(FilterRowTest, TheCurrentRowKeepsItsIndexAndAnEmptyResultLeavesNoCurrentCell) {
  ViewerControls c = OpenRoot(kPeople);
  // Selects index 3, the lower-case "ann".
  SelectRow(c.grid, 3);
  TypeFilter(c.tabs, 0, L"d");  // Cid, Dee
  // The new table has 2 rows, so index 3 is out of range and the selection falls to index 1.
  EXPECT_EQ(GridSelectedRow(c.grid), 1) << "clamped to the last row";
  // Part 5 counts from 1: row index 1 and the first column read " 2:1".
  EXPECT_EQ(StatusText(c.statusBar, 5), L" 2:1");

  TypeFilter(c.tabs, 0, L"zzz");
  EXPECT_EQ(GridRowCount(c.grid), 0);
  EXPECT_EQ(StatusText(c.statusBar, 4), L" Rows: 0/5");
  EXPECT_EQ(StatusText(c.statusBar, 5), L"");

  // Clearing the box brings back all 5 rows. The selection was lost with the empty result and is
  // not restored.
  TypeFilter(c.tabs, 0, L"");
  EXPECT_EQ(GridRowCount(c.grid), 5);
  EXPECT_EQ(GridSelectedRow(c.grid), -1) << "no row comes back selected";
  EXPECT_EQ(StatusText(c.statusBar, 5), L"");
}

TEST_F(FilterRowTest, TheTimerRunsOnePassAfterTheLastChange) {
  ViewerControls c = OpenRoot(kPeople);
  // The text is set directly, with no pumping in between, so each Pump fixes exactly how much time
  // passes after each change.
  SetWindowTextW(FilterBox(c.tabs, 0), L"a");
  Pump(100);
  SetWindowTextW(FilterBox(c.tabs, 0), L"an");
  Pump(150);
  // If the first change had kept its own timer, its pass would fall due at 100 + 150 = 250 ms,
  // exactly when this Pump ends. Seeing 5 rows here shows that the second change restarted the
  // timer.
  EXPECT_EQ(GridRowCount(c.grid), 5) << "250 ms from the last change have not passed";
  Pump(250);
  // The second Pump ends 400 ms after the last change. "an" keeps Ann and ann.
  EXPECT_EQ(GridRowCount(c.grid), 2);
}

TEST_F(FilterRowTest, BoxesAreOnePerColumnWithTheSettingsAlignment) {
  struct Case {
    const char* settings;
    LONG_PTR style;
  } cases[] = {{"", ES_CENTER}, {"filter-align=-1\r\n", ES_LEFT}, {"filter-align=3\r\n", ES_RIGHT}};
  for (const Case& t : cases) {
    host.WriteSettings(t.settings);
    ViewerControls c = OpenRoot(kPeople);
    for (int col = 0; col < 2; ++col) {
      HWND box = FilterBox(c.tabs, col);
      ASSERT_NE(box, nullptr) << col;
      EXPECT_TRUE(SameClass(box, L"Edit"));
      EXPECT_EQ(StyleOf(box) & (ES_CENTER | ES_RIGHT), t.style) << t.settings;
      EXPECT_TRUE(IsWindowVisible(box));
    }
    // The table has only two columns, so there is no third box.
    EXPECT_EQ(FilterBox(c.tabs, 2), nullptr);
    host.Close(c.viewer);
  }
}

// Two tables whose headers differ only in letter case.
const char* kTwoTables =
    "{\"one\": [{\"name\": \"abc\", \"\xC3\xA9t\xC3\xA9\": \"x\"}, {\"name\": \"zz\", \"\xC3\xA9t\xC3\xA9\": \"y\"}],"
    " \"two\": [{\"Name\": \"xabc\", \"\xC3\x89T\xC3\x89\": \"y\"}, {\"Name\": \"abc\", \"\xC3\x89T\xC3\x89\": \"x\"},"
    " {\"Name\": \"q\", \"\xC3\x89T\xC3\x89\": \"x\"}]}";

TEST_F(FilterRowTest, CtrlShiftCarriesFiltersToColumnsOfTheSameHeader) {
  for (bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "Ctrl+Shift" : "no keys");
    // Opened through the host rather than OpenRoot, because the tables to compare are the root's
    // children "one" and "two".
    ViewerControls c(host.Open(host.WriteFile("doc.json", kTwoTables)));
    HTREEITEM root = TreeRoot(c.tree);
    // Expands the root first, so its child items exist for TreeChild to find.
    TreeExpand(c.tree, root);
    TreeSelect(c.tree, TreeChild(c.tree, root, L"one"));
    Pump();
    TypeFilter(c.tabs, 0, L"abc");
    TypeFilter(c.tabs, 1, L"x");
    // Only the row "abc" with "x" passes both filters; "zz" fails the first.
    ASSERT_EQ(GridRowCount(c.grid), 1);
    // The modifier state is set only around the second TreeSelect and cleared before pumping, so
    // only that selection change sees the keys.
    SetModifiers(keys, keys, false);
    TreeSelect(c.tree, TreeChild(c.tree, root, L"two"));
    SetModifiers(false, false, false);
    Pump();
    if (keys) {
      EXPECT_EQ(TextOf(FilterBox(c.tabs, 0)), L"abc");
      EXPECT_EQ(TextOf(FilterBox(c.tabs, 1)), L"x") << "letters outside ASCII match without case too";
      // In table "two", "abc" matches both "xabc" and "abc", but "xabc" holds "y", so 1 of 3 rows
      // remains.
      EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"abc|x"}));
      EXPECT_EQ(StatusText(c.statusBar, 4), L" Rows: 1/3");
      Pump(400);  // the second pass that the boxes' change started
      // The pass started by filling the boxes re-applies the same filters and leaves the same
      // single row.
      EXPECT_EQ(GridRowCount(c.grid), 1);
    } else {
      EXPECT_EQ(TextOf(FilterBox(c.tabs, 0)), L"");
      EXPECT_EQ(GridRowCount(c.grid), 3);
    }
    host.Close(c.viewer);
  }
}

// A header dragged with the mouse: each box stands above its column at once,
// and typing in the box above "price" filters "price".
TEST_F(FilterRowTest, BoxesFollowAHeaderDragAtOnce) {
  // Three columns, in the index order name, qty, price.
  ViewerControls c = OpenRoot(R"([{"name": "apple", "qty": 1, "price": 5}, {"name": "pear", "qty": 2, "price": 7}])");
  HWND header = GridHeaderOf(c.grid);
  // HDM_GETITEMRECT takes a column index rather than a display position, so after the drag each
  // rectangle is the named column's new place.
  auto itemRect = [&](int col) {
    RECT r = {};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // Before the drag, index 2 (price) is the rightmost item, so `past` marks the drop target.
  RECT from = itemRect(0), past = itemRect(2);
  int y = (from.top + from.bottom) / 2;
  MouseDown(header, (from.left + from.right) / 2, y);
  // Moves in 4-pixel steps up to 3 pixels short of price's right edge, so the header follows a
  // drag and the drop lands in price's slot.
  for (int x = (from.left + from.right) / 2; x <= past.right - 3; x += 4) MouseMove(header, x, y);
  MouseUp(header, past.right - 3, y);
  Pump();
  int order[3] = {};
  SendMessageW(c.grid, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
  // Display order by index: qty, price, then name.
  ASSERT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0})) << "name dragged past price";
  for (int col = 0; col < 3; ++col) {
    POINT left = {itemRect(col).left, 0};
    // Converts the header item's left edge into the coordinates of the box's parent, where
    // RectInParent measures.
    MapWindowPoints(header, c.tabs, &left, 1);
    EXPECT_EQ(RectInParent(FilterBox(c.tabs, col)).left, left.x) << col;
  }
  // The box now standing above "price" is the price column's.
  RECT priceItem = itemRect(2);
  POINT above = {(priceItem.left + priceItem.right) / 2, 0};
  MapWindowPoints(header, c.tabs, &above, 1);
  RECT box = RectInParent(FilterBox(c.tabs, 2));
  EXPECT_TRUE(above.x >= box.left && above.x < box.right);
  // An exact match on 7 keeps only pear. Column index 0 is still name, even though it is now
  // displayed last.
  TypeFilter(c.tabs, 2, L"=7");
  EXPECT_EQ(GridRowCount(c.grid), 1);
  EXPECT_EQ(GridCell(c.grid, 0, 0), L"pear");
}

} // namespace
