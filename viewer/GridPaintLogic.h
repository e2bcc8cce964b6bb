// What the grid's painting decides without a window: the number texts that
// align on their separator, the column width rules, the colours of a cell
// and the sort triangle of a header item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The text without the characters up to U+0020 at both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// Optional sign, one or more digits, nothing else (after trimming).
bool IsIntegerText(std::u16string_view text);
// Optional sign, digits, exactly one "." or ",", digits (after trimming).
// Both parts are empty on failure.
bool SplitDecimalNumber(std::u16string_view text, std::u16string& intPart, std::u16string& fracPart);
// The part before the separator of a decimal text, the whole trimmed text of
// an integer text; false and the empty text otherwise.
bool GetNumberIntegerPart(std::u16string_view text, std::u16string& intPart);

// How an aligned cell is drawn: the integer part ends at the split, the rest
// (separator and fraction, possibly empty) starts there. A text that is no
// number is drawn whole (split false).
struct TAlignedCell {
  bool split = false;
  std::u16string intPart;
  std::u16string_view rest;  // into the text given
};
TAlignedCell SplitAlignedCell(std::u16string_view text);
// As SplitAlignedCell, but a number whose integer part is wider than intRoom
// or whose rest is wider than restRoom is drawn whole: no digit is clipped.
template <typename MeasureFn>
TAlignedCell FitAlignedCell(std::u16string_view text, int32_t intRoom, int32_t restRoom, MeasureFn measure) {
  TAlignedCell cell = SplitAlignedCell(text);
  if (cell.split && (measure(std::u16string_view(cell.intPart)) > intRoom || measure(cell.rest) > restRoom))
    cell.split = false;
  return cell;
}

// The sampled rows and the measuring of one AutoSizeColumns run.
class TColumnSample {
 public:
  virtual ~TColumnSample() = default;
  virtual int32_t RowCount() = 0;
  // At least the first kMeasuredCellChars + 1 characters: no more is looked at.
  virtual std::u16string_view CellText(int32_t row, int32_t col) = 0;
  virtual int32_t CellWidth(std::u16string_view text) = 0;  // in the grid's font
  virtual int32_t TitleWidth(int32_t col) = 0;              // in the bold font
};

// A cell reads back as at most this many characters (the grid's text
// buffer less its NUL): no more of a text is measured.
constexpr size_t kMeasuredCellChars = 4095;

struct TColumnWidthParams {
  int32_t maxWidth = 0;  // scaled "max-column-width"; 0 or below: no such limit
  bool decimalAlign = true;
  int32_t scale16 = 16;
  int32_t scale6 = 6;
  // Column 0's cells start this far in from its left edge (the list view
  // paints them in the item's label rectangle); the other columns' at it.
  int32_t firstColumnInset = 0;
};

struct TColumnWidth {
  int32_t width = 0;   // the new width; unused for a hidden column
  int32_t offset = 0;  // above 0: aligned, the split's distance from the cell's left edge + scale6
  bool hidden = false; // width 0 now: left as it is
};

// The widths and decimal offsets of every column from its current width
// (0 = hidden) and the sample.
std::vector<TColumnWidth> ComputeColumnWidths(const std::vector<int32_t>& currentWidths, TColumnSample& sample,
                                              const TColumnWidthParams& params);

struct TGridColors {
  uint32_t text = 0, back = 0, back2 = 0;
  uint32_t selectionText = 0, selectionBack = 0, currentCellBack = 0;
};
struct TCellColors {
  uint32_t text = 0, back = 0;
};
// A selected row in the selection colours (the current cell in its own
// background); other rows alternate by view row.
TCellColors ChooseCellColors(const TGridColors& colors, bool selected, bool currentCell, int32_t viewRow);

// The tree's selected item while the tree lacks the focus: the selection
// colours of the theme instead of the system's pale box. False: the tree's own.
bool ChooseTreeItemColors(const TGridColors& colors, bool selected, bool treeFocused, TCellColors& out);

struct TPoint {
  int32_t x = 0, y = 0;
};
struct TSortTriangle {
  TPoint points[3];
};
// The triangle of a sorted header item with rectangle right r, top t, bottom
// b: pointing up for ascending, down for descending. scale(n) scales a size.
template <typename ScaleFn>
TSortTriangle SortTriangle(int32_t r, int32_t t, int32_t b, bool descending, ScaleFn scale) {
  int32_t x = r - scale(12), y = (t + b) / 2;
  int32_t dx = scale(4), dy = scale(2), tip = scale(3);
  if (descending) return {{{x - dx, y - dy}, {x + dx, y - dy}, {x, y + tip}}};
  return {{{x - dx, y + dy}, {x + dx, y + dy}, {x, y - tip}}};
}

} // namespace quorvel
