// The number recognisers of aligned columns, the width rules and the paint
// decisions, without a window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "viewer/GridPaintLogic.h"

using namespace quorvel;

namespace {

// One text with what each recogniser should make of it: integer is the answer of IsIntegerText,
// decimal that of SplitDecimalNumber, and intPart with fraction are the parts the split should
// hand back.
struct NumberCase {
  std::u16string text;
  bool integer;
  bool decimal;
  std::u16string intPart;  // of GetNumberIntegerPart; empty: none
  std::u16string fraction;
};

// The table pins the accepted forms. Surrounding spaces and tabs are dropped, a leading sign stays
// with the integer part, a dot or a comma can separate the fraction, and digits must stand on both
// sides of it. Grouping commas, exponents, hex, inner spaces, doubled signs and digits of other
// scripts give no number at all.
TEST(NumberTextsTest, RecognisersAndTheirParts) {
  const NumberCase cases[] = {
      {u"12.50", false, true, u"12", u"50"},
      {u"-0,5", false, true, u"-0", u"5"},
      {u"  7\t", true, false, u"7", u""},
      {u"+3", true, false, u"+3", u""},
      {u"0", true, false, u"0", u""},
      {u" 12.5 ", false, true, u"12", u"5"},
      {u"+1.0", false, true, u"+1", u"0"},
      {u"1.", false, false, u"", u""},
      {u".5", false, false, u"", u""},
      {u"-.5", false, false, u"", u""},
      {u"1.2.3", false, false, u"", u""},
      {u"1,234.5", false, false, u"", u""},
      {u"1e5", false, false, u"", u""},
      {u"0x1F", false, false, u"", u""},
      {u"+", false, false, u"", u""},
      {u"-", false, false, u"", u""},
      {u"12a", false, false, u"", u""},
      {u"", false, false, u"", u""},
      {u"   ", false, false, u"", u""},
      {u"1 2", false, false, u"", u""},
      {u"+-1", false, false, u"", u""},
      {u"\u0661", false, false, u"", u""},  // a digit of another script
      {u"<N/A>", false, false, u"", u""},
  };
  for (const NumberCase& t : cases) {
    // Each UTF-16 unit is narrowed to a char only so that a failure names the text it came from.
    SCOPED_TRACE(std::string(t.text.begin(), t.text.end()));
    EXPECT_EQ(IsIntegerText(t.text), t.integer);
    // Both outputs start as junk, so the checks below prove that a rejected text leaves them empty
    // rather than untouched.
    std::u16string intPart = u"junk", fraction = u"junk";
    EXPECT_EQ(SplitDecimalNumber(t.text, intPart, fraction), t.decimal);
    // An integer such as "+3" is not a decimal, so the split is expected to give it empty parts
    // too.
    EXPECT_EQ(intPart, t.decimal ? t.intPart : u"");
    EXPECT_EQ(fraction, t.decimal ? t.fraction : u"");
    std::u16string part = u"junk";
    // The integer-part reader accepts integers and decimals alike: "+3" gives "+3" and "12.50"
    // gives "12". Any text it rejects must leave the part empty.
    EXPECT_EQ(GetNumberIntegerPart(t.text, part), !t.intPart.empty());
    EXPECT_EQ(part, t.intPart);
  }
}

// The aligned split keeps the trimmed integer part on its own and puts the separator with the
// fraction, so " 12.5 " becomes "12" and ".5". An integer splits with nothing after it.
TEST(NumberTextsTest, AlignedCellSplitsAfterTheIntegerPart) {
  TAlignedCell cell = SplitAlignedCell(u" 12.5 ");
  EXPECT_TRUE(cell.split);
  EXPECT_EQ(cell.intPart, u"12");
  EXPECT_EQ(cell.rest, u".5");
  cell = SplitAlignedCell(u"333");
  EXPECT_TRUE(cell.split);
  EXPECT_EQ(cell.intPart, u"333");
  EXPECT_TRUE(cell.rest.empty());
  // "1,234.5" is no decimal to the recognisers above, so it cannot be split.
  cell = SplitAlignedCell(u"1,234.5");
  EXPECT_FALSE(cell.split);
}

// A split survives only while the integer part fits its room and the separator with the fraction
// fits the rest room; any other text is drawn whole.
TEST(NumberTextsTest, AnAlignedCellThatDoesNotFitItsSplitIsDrawnWhole) {
  // Every UTF-16 unit measures 10 pixels. So "12.25" needs 20 for "12" and 30 for ".25", exactly
  // the rooms of the first case, while "12345" needs 50 and ".255" needs 40.
  auto tenEach = [](std::u16string_view t) { return static_cast<int32_t>(t.size()) * 10; };
  struct FitCase {
    std::u16string text;
    int32_t intRoom, restRoom;
    bool split;
  } cases[] = {
      {u"12.25", 20, 30, true},      // both parts fit exactly
      {u"12345.25", 20, 30, false},  // a wider integer part than the sample's
      {u"1.255", 20, 30, false},     // a longer fraction
      {u"12", 20, 0, true},          // an integer has no rest to fit
      {u"abc", 100, 100, false},
  };
  for (const FitCase& t : cases) {
    SCOPED_TRACE(std::string(t.text.begin(), t.text.end()));
    TAlignedCell cell = FitAlignedCell(t.text, t.intRoom, t.restRoom, tenEach);
    EXPECT_EQ(cell.split, t.split);
  }
}

// Every character 10 pixels wide in the cell font, 12 in the bold font.
class FakeSample : public TColumnSample {
 public:
  // Titles hold one entry per column; rows are indexed first by row, then by column.
  FakeSample(std::vector<std::u16string> titles, std::vector<std::vector<std::u16string>> rows)
      : titles_(std::move(titles)), rows_(std::move(rows)) {}
  int32_t RowCount() override { return static_cast<int32_t>(rows_.size()); }
  // The view points into rows_, so it stays valid only as long as the sample does.
  std::u16string_view CellText(int32_t row, int32_t col) override {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  }
  // Each measured text is counted in measured, which lets a test tell which texts the width code
  // asked about.
  int32_t CellWidth(std::u16string_view text) override {
    ++measured[std::u16string(text)];
    return static_cast<int32_t>(text.size()) * 10;
  }
  // A two-letter title measures 24 here; the width cases show each header coming out 24 wider than
  // its title.
  int32_t TitleWidth(int32_t col) override { return static_cast<int32_t>(titles_[static_cast<size_t>(col)].size()) * 12; }
  // How many times CellWidth was handed each text.
  std::map<std::u16string, int> measured;

 private:
  std::vector<std::u16string> titles_;
  std::vector<std::vector<std::u16string>> rows_;
};

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

struct WidthCase {
  const char* name;
  std::vector<std::u16string> titles;
  std::vector<int32_t> current;  // 0: hidden
  std::vector<std::vector<std::u16string>> rows;
  // The width setting; the cases use 0 and a negative value to switch it off.
  int32_t maxWidth;
  bool align;
  std::vector<int32_t> widths;   // expected, -1 for hidden
  // The expected decimal offset, 0 where a column is not aligned.
  std::vector<int32_t> offsets;
  // Pixels column 0 is painted in from its edge; the last case shows them added to that column's
  // width only.
  int32_t firstColumnInset = 0;
};

// A cell measures its length times 10 plus 16, and a header its title length times 12 plus 24, so
// "ab" is 48 and "c" 36. Three headers bound a single column (3 x 48 = 144). With three columns
// the bound is the setting where that is smaller, yet never under the header: "ab" stays at 144,
// "abcdefghij" (144, three times 432) takes 300, and a 30-letter title (384) keeps its header.
TEST(ColumnWidthsTest, Rules) {
  const std::u16string wide = Repeat(u'w', 40);  // 400 + 16
  // With two columns the setting cuts column 0 even below its header, so a 384 title shows 300,
  // and leaves column 1 unbounded. A zero or negative setting lets column 0 reach its widest cell,
  // 416. Aligned widths are 6 + offset + widest separator and fraction + 6: for "333" and "22.25"
  // the offset is 30 + 8 = 38 and ".25" adds 30, giving 80. An alignment wider than the
  // single-column bound, such as 20 nines at 208, is not cut.
  const WidthCase cases[] = {
      // Two columns: column 0 at most the setting, column 1 unlimited.
      {"two columns limited", {u"ab", u"cd"}, {1, 1}, {{wide, wide}}, 300, false, {300, 416}, {0, 0}},
      {"two columns, title cut", {Repeat(u't', 30), u"cd"}, {1, 1}, {}, 300, false, {300, 48}, {0, 0}},
      {"two columns, setting off", {u"ab", u"cd"}, {1, 1}, {{wide, wide}}, 0, false, {416, 416}, {0, 0}},
      {"two columns, setting negative", {u"ab", u"cd"}, {1, 1}, {{wide, u"x"}}, -5, false, {416, 48}, {0, 0}},
      // One column: three header widths, the setting plays no part.
      {"one column", {u"ab"}, {1}, {{wide}}, 50, false, {144}, {0}},
      {"one column narrow cells", {u"ab"}, {1}, {{u"x"}}, 50, false, {48}, {0}},
      // Three columns: the setting when below 3 x header, never below the header.
      {"three columns", {u"ab", u"abcdefghij", Repeat(u't', 30)}, {1, 1, 1}, {{wide, wide, wide}}, 300, false,
       {144, 300, 384}, {0, 0, 0}},
      {"three columns, setting off", {u"ab", u"abcdefghij", u"c"}, {1, 1, 1}, {{wide, wide, wide}}, 0, false,
       {144, 416, 108}, {0, 0, 0}},
      {"no visible rows", {u"ab", u"abc", u"c"}, {1, 1, 1}, {}, 300, true, {48, 60, 36}, {0, 0, 0}},
      {"hidden column", {u"ab", u"cd", u"ef"}, {1, 0, 1}, {{u"1", u"2", u"3"}}, 300, true, {48, -1, 48},
       {18, 0, 18}},
      // Alignment: the widest integer part + 16 / 2; empty cells do not count.
      // ... and the widest separator and fraction must fit after the split.
      {"aligned", {u"n"}, {1}, {{u"1.5"}, {u"22.25"}, {u""}, {u"333"}}, 300, true, {6 + 38 + 30 + 6}, {38}},
      {"a long fraction", {u"n"}, {1}, {{u"1.123456"}, {u"7"}}, 300, true, {6 + 18 + 70 + 6}, {18}},
      {"aligned wider than its limit", {u"n"}, {1}, {{Repeat(u'9', 20)}}, 300, true, {6 + 208 + 6}, {208}},
      {"one text spoils alignment", {u"n"}, {1}, {{u"1.5"}, {u"<N/A>"}}, 300, true, {66}, {0}},
      {"1e5 is no split number", {u"n"}, {1}, {{u"1.5"}, {u"1e5"}}, 300, true, {46}, {0}},
      {"alignment off", {u"n"}, {1}, {{u"1.5"}, {u"22.25"}}, 300, false, {66}, {0}},
      {"only empty cells", {u"n"}, {1}, {{u""}, {u""}}, 300, true, {36}, {0}},
      // Column 0 is painted from a few pixels in: the fraction still fits.
      {"column 0 painted 2 in", {u"n", u"m"}, {1, 1}, {{u"1.5", u"1.5"}, {u"22.25", u"22.25"}}, 300, true,
       {2 + 6 + 28 + 30 + 6, 6 + 28 + 30 + 6}, {28, 28}, 2},
  };
  for (const WidthCase& t : cases) {
    SCOPED_TRACE(t.name);
    FakeSample sample(t.titles, t.rows);
    TColumnWidthParams params;
    params.maxWidth = t.maxWidth;
    params.decimalAlign = t.align;
    params.firstColumnInset = t.firstColumnInset;
    // The current widths mark hidden columns with 0; one result comes back for every column,
    // hidden ones included.
    std::vector<TColumnWidth> out = ComputeColumnWidths(t.current, sample, params);
    ASSERT_EQ(out.size(), t.titles.size());
    for (size_t c = 0; c < out.size(); ++c) {
      SCOPED_TRACE(c);
      // Hidden columns are checked by their flag only, though their offset must still be 0. In the
      // hidden-column case the visible ones align "1" and "3" at 10 + 8 = 18, while the header 48
      // exceeds 6 + 18 + 6.
      EXPECT_EQ(out[c].hidden, t.widths[c] == -1);
      if (t.widths[c] != -1) {
        EXPECT_EQ(out[c].width, t.widths[c]);
      }
      EXPECT_EQ(out[c].offset, t.offsets[c]);
    }
  }
}

TEST(ColumnWidthsTest, MeasuringStopsAtTheLimitButTheAlignmentScanDoesNot) {
  // The single column's bound is three headers, 108, and the first row, 30 nines and ".5", already
  // measures 336. So whole texts after it are skipped, yet every row's integer part is still
  // measured for the offset, here 30 nines at 300 + 8.
  std::vector<std::vector<std::u16string>> rows = {{Repeat(u'9', 30) + u".5"}, {u"123456.5"}, {u"7"}};
  FakeSample sample({u"n"}, rows);
  TColumnWidthParams params;
  std::vector<TColumnWidth> out = ComputeColumnWidths({1}, sample, params);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].width, 6 + (300 + 8) + 20 + 6) << "the first row reaches the limit 3 x 36";
  EXPECT_EQ(sample.measured.count(u"123456.5"), 0u) << "rows after the limit are not measured for the width";
  EXPECT_EQ(sample.measured.count(u"123456"), 1u) << "but their integer parts are";
  EXPECT_EQ(sample.measured.count(u"7"), 1u);
}

// A long value costs what its column can show: a limited column measures a
// beginning that reaches the limit, an unlimited one what a cell reads back as.
TEST(ColumnWidthsTest, ALongTextIsMeasuredOnlyAsFarAsItsColumnShowsIt) {
  // Far longer than any column shows, so the longest measured text reveals how much of a cell the
  // width code reads.
  const std::u16string longText = Repeat(u'x', 200000);
  struct Case {
    const char* name;
    std::vector<std::u16string> titles;
    std::vector<std::u16string> row;
    size_t column;
    int32_t width;
    size_t mostMeasured;  // characters of the longest text measured
  };
  // A bounded column measures at most 1000 characters of the text, while the unbounded column 1
  // counts 4095 of them, 40950 + 16 pixels.
  const Case cases[] = {
      {"one column, 3 x header", {u"ab"}, {longText}, 0, 144, 1000},
      {"two columns, the setting", {u"ab", u"cd"}, {longText, u"v"}, 0, 300, 1000},
      {"two columns, no limit", {u"ab", u"cd"}, {u"k", longText}, 1, 40950 + 16, 4095},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    FakeSample sample(t.titles, {t.row});
    TColumnWidthParams params;
    params.maxWidth = 300;
    // Every column starts visible, with width 1.
    std::vector<TColumnWidth> out = ComputeColumnWidths(std::vector<int32_t>(t.titles.size(), 1), sample, params);
    ASSERT_EQ(out.size(), t.titles.size());
    EXPECT_EQ(out[t.column].width, t.width);
    size_t most = 0;
    // The longest text handed to CellWidth, whole texts and integer parts alike.
    for (const auto& [text, times] : sample.measured) most = std::max(most, text.size());
    EXPECT_LE(most, t.mostMeasured);
  }

  // A number longer than a cell reads back as is shown cut, not aligned.
  FakeSample digits({u"n"}, {{Repeat(u'9', 5000)}, {u"1.5"}});
  // Default parameters align, as the previous test's width shows, so the zero offset here comes
  // from the long cell alone.
  std::vector<TColumnWidth> out = ComputeColumnWidths({1}, digits, TColumnWidthParams());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].offset, 0);
}

// Each colour is a distinct number, so a result shows which field was chosen. Unselected cells
// stripe by row, back on even rows and back2 on odd ones, and the current cell keeps its stripe
// unless selected. A selected cell takes the selection colours, and being current as well swaps
// only its background to currentCellBack.
TEST(CellColorsTest, SelectionCurrentCellAndStripes) {
  TGridColors colors;
  colors.text = 1;
  colors.back = 2;
  colors.back2 = 3;
  colors.selectionText = 4;
  colors.selectionBack = 5;
  colors.currentCellBack = 6;
  struct Case {
    bool selected, current;
    int32_t row;
    uint32_t text, back;
  } cases[] = {
      {false, false, 0, 1, 2}, {false, false, 3, 1, 3}, {false, true, 2, 1, 2}, {false, true, 1, 1, 3},
      {true, false, 0, 4, 5},  {true, true, 1, 4, 6},
  };
  for (const Case& t : cases) {
    TCellColors c = ChooseCellColors(colors, t.selected, t.current, t.row);
    // The flags and row are streamed so that a failure says which case broke.
    EXPECT_EQ(c.text, t.text) << t.selected << t.current << t.row;
    EXPECT_EQ(c.back, t.back) << t.selected << t.current << t.row;
  }
}

TEST(SortTriangleTest, PointsUpAscendingAndDownDescending) {
  // Every scaled length is doubled, so the expected points are twice the unscaled distances.
  auto twice = [](int32_t n) { return 2 * n; };
  // Ascending points up: the apex, points[2], sits 6 above the band's middle 10, at y 4 and x 76.
  // The base runs at y 14 from 68 to 84, 8 either side.
  TSortTriangle up = SortTriangle(100, 0, 20, false, twice);
  EXPECT_EQ(up.points[2].x, 76);
  EXPECT_EQ(up.points[2].y, 10 - 6);
  EXPECT_EQ(up.points[0].y, 14);
  EXPECT_EQ(up.points[0].x, 68);
  EXPECT_EQ(up.points[1].x, 84);
  // Descending mirrors the heights, putting the apex at 16 and the base at 6.
  TSortTriangle down = SortTriangle(100, 0, 20, true, twice);
  EXPECT_EQ(down.points[2].y, 16);
  EXPECT_EQ(down.points[0].y, 6);
  EXPECT_EQ(down.points[1].y, 6);
}

} // namespace
