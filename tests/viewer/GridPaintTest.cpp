// Column widths, decimal alignment and the painting of cells and header
// items, as a user sees them in the grid.
#include "tests/support/GridProbe.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Adds nothing to RootTableTest. Each test opens its document through OpenRoot.
class GridPaintTest : public RootTableTest {};

// The threshold is 300 out of a possible 765. White (765) and 0xC0FFC0 (639) do not count as dark.
// The blue 0x800000 and the green 0x008000 sum to 128 and do count, so dark-pixel checks read only
// rows drawn on light backgrounds.
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300; }

// Dark pixels of a row of the capture between x0 and x1 (exclusive), over the cell's height.
int DarkPixels(const Capture& shot, const RECT& cell, int x0, int x1) {
  // The top and bottom pixel rows of the cell are skipped, and x is clipped to the cell. If x0 ≥
  // x1 after clipping, no pixel is counted and the result is 0.
  int count = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = std::max<int>(x0, cell.left); x < std::min<int>(x1, cell.right); ++x) count += IsDark(shot.At(x, y));
  return count;
}

// How far in from its edge the list view paints column 0: its label rectangle's start.
int FirstColumnInset(HWND grid) {
  HWND header = GridHeaderOf(grid);
  RECT item = {};
  SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  // Passing two points converts both corners of the RECT into the grid's coordinates.
  MapWindowPoints(header, grid, reinterpret_cast<POINT*>(&item), 2);
  return CellBounds(grid, 0, 0).left - item.left;
}

struct WidthCase {
  const char* name;
  std::string settings;
  std::string json;
  // Computed from the live grid, because text widths depend on its font and scaling.
  std::function<std::vector<int>(HWND grid)> expected;
};

TEST_F(GridPaintTest, ColumnWidthsFollowTitlesSampledCellsAndTheLimits) {
  const std::wstring longText(60, L'w');
  const std::string longJson(60, 'w');
  // A title's width is its text measured with the flag set, plus 24 unscaled pixels. A cell's
  // width is its text plus 16 scaled pixels.
  auto title = [](HWND g, const wchar_t* t) { return GridTextWidth(g, t, true) + 24; };
  auto cell = [](HWND g, const std::wstring& t) { return GridTextWidth(g, t, false) + Scaled(g, 16); };
  // By these cases: max-column-width caps column 0 at its scaled value, while the last column
  // takes its full cell width. A single column is three title widths wide, whatever its cells
  // hold. Column "a" lies between its title width and the smaller of three titles and the scaled
  // limit. Columns with short cells fit their titles.
  const WidthCase cases[] = {
      {"two columns: column 0 limited, column 1 not", "max-column-width=40\r\n",
       "{\"" + longJson + "\": \"" + longJson + "\"}",
       [&](HWND g) { return std::vector<int>{Scaled(g, 40), cell(g, longText)}; }},
      {"two columns without the setting's limit", "max-column-width=0\r\n",
       "{\"" + longJson + "\": \"x\"}",
       [&](HWND g) { return std::vector<int>{cell(g, longText), title(g, L"Value")}; }},
      {"one column: three title widths", "max-column-width=40\r\n", "[\"" + longJson + "\"]",
       [&](HWND g) { return std::vector<int>{3 * title(g, L"Element")}; }},
      {"three columns", "max-column-width=60\r\n",
       "[{\"a\": \"" + longJson + "\", \"bbbbbbbbbbbbbbbbbbbbbbbb\": \"" + longJson + "\", \"c\": \"x\"}]",
       [&](HWND g) {
         return std::vector<int>{std::max(title(g, L"a"), std::min(3 * title(g, L"a"), Scaled(g, 60))),
                                 title(g, L"bbbbbbbbbbbbbbbbbbbbbbbb"), title(g, L"c")};
       }},
      {"aligned numbers widen to the split and the widest fraction, from where column 0 is painted", "",
       R"([{"n": 1.5}, {"n": 22.25}, {"n": 333}])",
       [&](HWND g) {
         // The split sits after the widest integer part ("333") plus half of the scaled 16.
         int offset = GridTextWidth(g, L"333", false) + Scaled(g, 16) / 2;
         // Adds column 0's inset, a 6-pixel margin on each side and the widest fraction ".25". The
         // column takes the largest of its title, its widest cell and this aligned width.
         int aligned = FirstColumnInset(g) + Scaled(g, 6) + offset + GridTextWidth(g, L".25", false) + Scaled(g, 6);
         return std::vector<int>{std::max({title(g, L"n"), cell(g, L"22.25"), aligned})};
       }},
      {"prices: the widest integer part and the widest fraction of other rows", "",
       R"([{"t":"abc","price":1.25},{"t":"d","price":10.5},{"t":"e","price":19.99},{"t":"f","price":100}])",
       [&](HWND g) {
         int offset = GridTextWidth(g, L"100", false) + Scaled(g, 16) / 2;
         // The price column is not column 0, so no inset is added. The widest integer part is
         // "100" and ".99" stands for the widest fraction.
         int aligned = Scaled(g, 6) + offset + GridTextWidth(g, L".99", false) + Scaled(g, 6);
         return std::vector<int>{std::max(title(g, L"t"), cell(g, L"abc")),
                                 std::max({title(g, L"price"), cell(g, L"19.99"), aligned})};
       }},
  };
  for (const WidthCase& t : cases) {
    SCOPED_TRACE(t.name);
    host.WriteSettings(t.settings);
    ViewerControls c = OpenRoot(t.json);
    std::vector<int> widths;
    for (int col = 0; col < static_cast<int>(GridHeaders(c.grid).size()); ++col) widths.push_back(GridColumnWidth(c.grid, col));
    EXPECT_EQ(widths, t.expected(c.grid));
    host.Close(c.viewer);
  }
}

TEST_F(GridPaintTest, NoVisibleRowsGiveTitleWidthsAndAHiddenColumnStaysHidden) {
  ViewerControls c = OpenRoot(R"([{"a": "wwwwwwwwwwwwwwww", "b": "x", "c": "wwwwwwwwwwwwwwwwwwwwww"}])");
  // With no visible rows, each column falls back to its title width.
  TypeFilter(c.tabs, 0, L"no such text");
  ASSERT_EQ(GridRowCount(c.grid), 0);
  for (int col = 0; col < 3; ++col) {
    std::wstring name(1, static_cast<wchar_t>(L'a' + col));
    EXPECT_EQ(GridColumnWidth(c.grid, col), GridTextWidth(c.grid, name, true) + 24) << col;
  }

  // Hides column "b" before the row returns.
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  TypeFilter(c.tabs, 0, L"");
  EXPECT_EQ(GridRowCount(c.grid), 1);
  EXPECT_EQ(GridColumnWidth(c.grid, 1), 0) << "a hidden column is left alone";
  // Column "c" widens for its 22-character cell, beyond its title width.
  EXPECT_GT(GridColumnWidth(c.grid, 2), GridTextWidth(c.grid, L"c", true) + 24);
  EXPECT_FALSE(IsWindowVisible(FilterBox(c.tabs, 1)));
  EXPECT_TRUE(IsWindowVisible(FilterBox(c.tabs, 2)));
  // Each box stands above its column.
  HWND header = GridHeaderOf(c.grid);
  // Column 1 is hidden, so only the visible columns are compared with their boxes.
  for (int col : {0, 2}) {
    RECT item = {};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&item));
    POINT left = {item.left, 0};
    MapWindowPoints(header, c.tabs, &left, 1);
    RECT box = RectInParent(FilterBox(c.tabs, col));
    EXPECT_EQ(box.left, left.x) << col;
    EXPECT_EQ(Width(box), GridColumnWidth(c.grid, col)) << col;
  }
}

TEST_F(GridPaintTest, AlignedCellsEndTheirIntegerPartAtTheSplitAndRowsTakeTheirColours) {
  // COLORREF keeps red in the low byte, so 0x800000 is dark blue and 0x008000 is green. Grid lines
  // are turned off so they do not mix with the sampled pixels.
  host.WriteSettings(
      "text-color=0x000000\r\nback-color=0xFFFFFF\r\nback-color2=0xC0FFC0\r\nselection-text-color=0xFFFFFF\r\n"
      "selection-back-color=0x800000\r\ncurrent-cell-back-color=0x008000\r\ndisable-grid-lines=1\r\n");
  ViewerControls c = OpenRoot(R"([{"t": "abc", "n": 1.5}, {"t": "de", "n": 22.25}, {"t": "f", "n": 333}])");
  Capture shot(c.grid);
  auto back = [&](int row, int col) {
    RECT r = CellBounds(c.grid, row, col);
    // Samples 3 pixels in from the cell's right edge at mid-height, away from any left-drawn text.
    return shot.At(r.right - 3, (r.top + r.bottom) / 2);
  };
  // Row 0 is selected on opening, and its column 0 carries the current-cell colour.
  EXPECT_EQ(back(0, 0), 0x008000u) << "the current cell of the selected row";
  EXPECT_EQ(back(0, 1), 0x800000u) << "the selected row";
  EXPECT_EQ(back(1, 0), 0xC0FFC0u) << "odd rows";
  EXPECT_EQ(back(1, 1), 0xC0FFC0u);
  EXPECT_EQ(back(2, 0), 0xFFFFFFu) << "even rows";
  EXPECT_EQ(back(2, 1), 0xFFFFFFu);

  RECT cell = CellBounds(c.grid, 2, 1);
  // The split for the "n" column: the cell's left edge, a 6-pixel margin, the widest integer part
  // "333", and half of the scaled 16.
  int split = cell.left + Scaled(c.grid, 6) + GridTextWidth(c.grid, L"333", false) + Scaled(c.grid, 16) / 2;
  EXPECT_GT(DarkPixels(shot, cell, split - GridTextWidth(c.grid, L"3", false), split), 0) << "333 ends at the split";
  // 333 has no fraction, so nothing is drawn right of the split.
  EXPECT_EQ(DarkPixels(shot, cell, split, cell.right), 0) << "nothing after an integer";
  RECT decimal = CellBounds(c.grid, 1, 1);
  EXPECT_GT(DarkPixels(shot, decimal, split - GridTextWidth(c.grid, L"2", false), split), 0);
  EXPECT_GT(DarkPixels(shot, decimal, split, split + GridTextWidth(c.grid, L".25", false) + 1), 0)
      << "the separator and fraction start at the split";
  // Left of where "22" starts (with 1 pixel of slack) the decimal cell is blank.
  EXPECT_EQ(DarkPixels(shot, decimal, cell.left, split - GridTextWidth(c.grid, L"22", false) - 1), 0);
  host.Close(c.viewer);

  // Without alignment the list view draws the number at the cell's left.
  host.WriteSettings("decimal-align=0\r\ndisable-grid-lines=1\r\n");
  // The same document opened again with the new settings.
  c = OpenRoot(R"([{"t": "abc", "n": 1.5}, {"t": "de", "n": 22.25}, {"t": "f", "n": 333}])");
  Capture plain(c.grid);
  cell = CellBounds(c.grid, 2, 1);
  // With no alignment, 333 ends right after the left margin. The extra 2 pixels allow for
  // anti-aliasing.
  int nearLeft = cell.left + Scaled(c.grid, 6) + GridTextWidth(c.grid, L"333", false) + 2;
  EXPECT_GT(DarkPixels(plain, cell, cell.left, nearLeft), 0);
  EXPECT_EQ(DarkPixels(plain, cell, nearLeft, cell.right), 0);
}

// The first column is painted in the item's label rectangle, a few pixels
// in from the column's edge: a column sized for its numbers splits every one.
TEST_F(GridPaintTest, EveryNumberOfAnAlignedFirstColumnIsSplit) {
  // Every background, including the selection and the current cell, is white and the text is
  // black, so only text counts as dark, in every row.
  host.WriteSettings(
      "text-color=0x000000\r\nback-color=0xFFFFFF\r\nback-color2=0xFFFFFF\r\nselection-text-color=0x000000\r\n"
      "selection-back-color=0xFFFFFF\r\ncurrent-cell-back-color=0xFFFFFF\r\ndisable-grid-lines=1\r\n");
  struct Case {
    std::string json;
    std::vector<std::wstring> texts;
    std::wstring widestInteger;
  };
  // Each case names the widest integer part among its rows, because that width fixes the split.
  const Case cases[] = {
      {R"([{"price":9.99},{"price":100},{"price":12.5},{"price":0.125}])", {L"9.99", L"100", L"12.5", L"0.125"}, L"100"},
      {R"([{"n":1.5},{"n":22.25},{"n":333}])", {L"1.5", L"22.25", L"333"}, L"333"},
      {R"([1234.5, 123456, 1.12345])", {L"1234.5", L"123456", L"1.12345"}, L"123456"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.json);
    ViewerControls c = OpenRoot(t.json);
    ASSERT_EQ(GridRowCount(c.grid), static_cast<int>(t.texts.size()));
    Capture shot(c.grid);
    auto width = [&](const std::wstring& text) { return GridTextWidth(c.grid, text, false); };
    for (int row = 0; row < static_cast<int>(t.texts.size()); ++row) {
      const std::wstring& text = t.texts[static_cast<size_t>(row)];
      SCOPED_TRACE(text);
      // The integer part is the text before '.', or the whole text if there is none; rest holds
      // the separator and the fraction. For example, "0.125" gives "0" and ".125", and "100" gives
      // "100" and "".
      std::wstring integer = text.substr(0, text.find(L'.')), rest = text.substr(integer.size());
      RECT cell = CellBounds(c.grid, row, 0);
      // The split uses the widest integer part of the whole column, so every row of a case shares
      // it.
      int split = cell.left + Scaled(c.grid, 6) + width(t.widestInteger) + Scaled(c.grid, 16) / 2;
      EXPECT_GT(DarkPixels(shot, cell, split - width(integer.substr(integer.size() - 1)), split), 0)
          << "the integer part ends at the split";
      EXPECT_EQ(DarkPixels(shot, cell, cell.left + 1, split - width(integer) - 1), 0) << "nothing before it";
      // A plain integer has no fraction to check.
      if (rest.empty()) continue;
      int end = split + width(rest);
      EXPECT_GT(DarkPixels(shot, cell, split, split + width(L".") + 1), 0) << "the separator starts at the split";
      EXPECT_GT(DarkPixels(shot, cell, end - width(rest.substr(rest.size() - 1)), end + 1), 0)
          << "the last digit is whole";
    }
    host.Close(c.viewer);
  }
}

// Rows past the sample may hold a wider integer part than the split leaves
// room for: such a cell is drawn whole, no digit lost at its left.
TEST_F(GridPaintTest, ANumberWiderThanTheSampledSplitIsDrawnWhole) {
  host.WriteSettings("text-color=0x000000\r\nback-color=0xFFFFFF\r\nback-color2=0xFFFFFF\r\ndisable-grid-lines=1\r\n");
  std::string json = "[";
  // 1000 rows of 1.5 come first, so the sampled rows size the split for the one-digit integer "1".
  for (int i = 0; i < 1000; ++i) json += R"({"a price of the row": 1.5},)";
  json += R"({"a price of the row": 12345.25}, {"a price of the row": -98765.5}])";
  ViewerControls c = OpenRoot(json);
  ASSERT_EQ(GridRowCount(c.grid), 1002);
  RECT below = CellBounds(c.grid, 998, 0);
  // LVM_SCROLL takes pixels here. This scrolls row 998 up to two row heights from the top,
  // bringing rows 1000 and 1001 into view.
  SendMessageW(c.grid, LVM_SCROLL, 0, below.top - Height(below) * 2);
  Pump();
  Capture shot(c.grid);
  const wchar_t* texts[] = {L"12345.25", L"-98765.5"};
  for (int row : {1000, 1001}) {
    std::wstring text = texts[row - 1000];
    SCOPED_TRACE(text);
    RECT cell = CellBounds(c.grid, row, 0);
    // A bottom at or below 0 would mean the row is still above the visible area.
    ASSERT_GT(cell.bottom, 0) << "the row is on screen";
    // The wide cell starts at the 6-pixel margin and ends where its whole text's width takes it.
    int left = cell.left + Scaled(c.grid, 6), end = left + GridTextWidth(c.grid, text, false);
    ASSERT_LT(end, cell.right - Scaled(c.grid, 6)) << "the whole text fits the cell";
    EXPECT_GT(DarkPixels(shot, cell, left, left + GridTextWidth(c.grid, text.substr(0, 1), false)), 0)
        << "the first character stands at the left margin";
    EXPECT_GT(DarkPixels(shot, cell, end - GridTextWidth(c.grid, L"5", false), end + 1), 0)
        << "the last digit stands where the whole text ends";
    // Blank from 2 pixels past the text's end, so no part of the text moved right of it.
    EXPECT_EQ(DarkPixels(shot, cell, end + 2, cell.right), 0);
  }
  // The sampled rows keep their split.
  RECT first = CellBounds(c.grid, 999, 0);
  // Row 999 still holds 1.5, so it keeps the split sized for "1".
  int split = first.left + Scaled(c.grid, 6) + GridTextWidth(c.grid, L"1", false) + Scaled(c.grid, 16) / 2;
  EXPECT_GT(DarkPixels(shot, first, split - GridTextWidth(c.grid, L"1", false), split), 0);
  EXPECT_EQ(DarkPixels(shot, first, first.left, split - GridTextWidth(c.grid, L"1", false) - 1), 0);
}

TEST_F(GridPaintTest, HeaderItemsShowTheirBackgroundSeparatorsAndTheSortTriangle) {
  host.WriteSettings("filter-back-color=0xF0F0F0\r\nfilter-text-color=0x000000\r\nsplitter-color=0x0000FF\r\n");
  ViewerControls c = OpenRoot(R"([{"a": 1, "b": 2, "c": 3}, {"a": 2, "b": 1, "c": 0}])");
  HWND header = GridHeaderOf(c.grid);
  const COLORREF background = RGB(204, 204, 204);  // the filter background darkened
  auto itemRect = [&](int col) {
    RECT r = {};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // The pixel at dy from the triangle's centre of item col.
  auto atTriangle = [&](const Capture& shot, int col, int dy) {
    RECT r = itemRect(col);
    // The triangle is centred 12 scaled pixels in from the item's right edge, at its vertical
    // middle. dy is scaled too.
    return shot.At(r.right - Scaled(c.grid, 12), (r.top + r.bottom) / 2 + Scaled(c.grid, dy));
  };

  Capture unsorted(header);
  RECT r0 = itemRect(0);
  // 0x0000FF is red in COLORREF order, as set by splitter-color.
  EXPECT_EQ(unsorted.At(r0.right - 1, r0.top + 2), 0x0000FFu) << "separator at the right edge";
  EXPECT_EQ(unsorted.At(r0.left + 3, r0.bottom - 1), 0x0000FFu) << "separator along the bottom";
  // No column is sorted yet, so no item shows a triangle.
  for (int col = 0; col < 3; ++col) EXPECT_EQ(atTriangle(unsorted, col, 1), background) << col;

  // The first click sorts ascending. The upward triangle is dark just below its centre, and
  // background at 5 pixels above and below.
  ClickHeader(c.grid, 2);
  Capture ascending(header);
  EXPECT_EQ(atTriangle(ascending, 2, 1), 0x000000u) << "inside the upward triangle";
  EXPECT_EQ(atTriangle(ascending, 2, -5), background);
  EXPECT_EQ(atTriangle(ascending, 2, 5), background);
  EXPECT_EQ(atTriangle(ascending, 1, 1), background);

  // The second click on the same column turns the sort descending.
  ClickHeader(c.grid, 2);
  Capture descending(header);
  // The downward tip sits 2 pixels below the centre.
  EXPECT_EQ(atTriangle(descending, 2, 2), 0x000000u) << "the downward tip";
  EXPECT_EQ(atTriangle(descending, 2, -4), background);
  EXPECT_EQ(atTriangle(descending, 0, 1), background);
  EXPECT_EQ(atTriangle(descending, 1, 1), background);

  // Right of the last item the header shows the same background, in either theme.
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    if (dark) {
      host.Close(c.viewer);
      // Reopens with the dark theme and its own filter background.
      host.WriteSettings("dark-theme=1\r\nfilter-back-color-dark=0x3C3C3C\r\n");
      c = OpenRoot(R"([{"a": 1, "b": 2, "c": 3}, {"a": 2, "b": 1, "c": 0}])");
      header = GridHeaderOf(c.grid);
    }
    Capture rest(header);
    RECT last = itemRect(2);
    ASSERT_LT(last.right + 10, rest.width()) << "room right of the last item";
    // Both expected backgrounds are 85% of their setting's channels: 240 becomes 204, and 60
    // becomes 51.
    EXPECT_EQ(rest.At(last.right + 5, (last.top + last.bottom) / 2), dark ? RGB(51, 51, 51) : background);
    // A second sample near the header's right end, so the whole strip right of the last item is
    // covered.
    EXPECT_EQ(rest.At(rest.width() - 2, last.top + 2), dark ? RGB(51, 51, 51) : background);
  }
}

} // namespace
