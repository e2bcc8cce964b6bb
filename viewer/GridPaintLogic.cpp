#include "viewer/GridPaintLogic.h"

#include <algorithm>

namespace quorvel {

namespace {

bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) { return c == u'.' || c == u','; }

// Digits from i on; returns the index after them.
size_t SkipDigits(std::u16string_view s, size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

} // namespace

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

bool IsIntegerText(std::u16string_view text) {
  std::u16string_view s = TrimBlanks(text);
  size_t i = !s.empty() && IsSign(s[0]) ? 1 : 0;
  size_t end = SkipDigits(s, i);
  return end > i && end == s.size();
}

bool SplitDecimalNumber(std::u16string_view text, std::u16string& intPart, std::u16string& fracPart) {
  intPart.clear();
  fracPart.clear();
  std::u16string_view s = TrimBlanks(text);
  size_t i = !s.empty() && IsSign(s[0]) ? 1 : 0;
  size_t point = SkipDigits(s, i);
  if (point == i || point >= s.size() || !IsSeparator(s[point])) return false;
  size_t end = SkipDigits(s, point + 1);
  if (end == point + 1 || end != s.size()) return false;
  intPart.assign(s.substr(0, point));
  fracPart.assign(s.substr(point + 1));
  return true;
}

bool GetNumberIntegerPart(std::u16string_view text, std::u16string& intPart) {
  std::u16string fraction;
  if (SplitDecimalNumber(text, intPart, fraction)) return true;
  if (IsIntegerText(text)) {
    intPart.assign(TrimBlanks(text));
    return true;
  }
  intPart.clear();
  return false;
}

TAlignedCell SplitAlignedCell(std::u16string_view text) {
  TAlignedCell cell;
  if (!GetNumberIntegerPart(text, cell.intPart)) return cell;
  cell.split = true;
  cell.rest = TrimBlanks(text).substr(cell.intPart.size());
  return cell;
}

namespace {

// The width of as much of a text as the column can show: at most the
// characters a cell reads back as, and where the column has a limit, ever
// longer beginnings until one reaches it (a character is rarely narrower
// than a pixel, so a beginning of limit characters mostly does), so that a
// long value costs what its column shows, not its length.
int32_t ShownTextWidth(TColumnSample& sample, std::u16string_view text, int32_t limit) {
  text = text.substr(0, std::min(text.size(), kMeasuredCellChars));
  if (limit > 0)
    for (size_t part = std::max<size_t>(static_cast<size_t>(limit), 64); part < text.size(); part *= 4) {
      int32_t width = sample.CellWidth(text.substr(0, part));
      if (width >= limit) return width;
    }
  return sample.CellWidth(text);
}

} // namespace

std::vector<TColumnWidth> ComputeColumnWidths(const std::vector<int32_t>& currentWidths, TColumnSample& sample,
                                              const TColumnWidthParams& params) {
  const int32_t n = static_cast<int32_t>(currentWidths.size());
  const int32_t rows = sample.RowCount();
  const int32_t l = params.maxWidth;
  std::vector<TColumnWidth> result(static_cast<size_t>(n));
  for (int32_t c = 0; c < n; ++c) {
    TColumnWidth& out = result[static_cast<size_t>(c)];
    if (currentWidths[static_cast<size_t>(c)] == 0) {
      out.hidden = true;
      continue;
    }
    const int32_t h = sample.TitleWidth(c) + 24;
    bool limited = true;
    int32_t limit = 0, w = h;
    if (n == 2 && c == 0 && l > 0) {
      limit = l;
      w = std::min(h, l);
    } else if (n == 2) {
      limited = false;
    } else {
      limit = 3 * h;
      if (n > 1 && l > 0 && l < limit) limit = l;
      if (limit < h) limit = h;
    }
    const int32_t textLimit = limited ? std::max(limit - params.scale16, 1) : 0;
    for (int32_t r = 0; r < rows && !(limited && w >= limit); ++r)
      w = std::max(w, ShownTextWidth(sample, sample.CellText(r, c), textLimit) + params.scale16);
    if (limited && w >= limit) w = limit;
    out.width = w;

    if (!params.decimalAlign) continue;
    // The widest integer part places the split; the widest separator and
    // fraction after it must fit as well, or their last digits are cut.
    int32_t widest = 0, widestRest = 0;
    bool splittable = true;
    for (int32_t r = 0; r < rows && splittable; ++r) {
      std::u16string_view text = sample.CellText(r, c);
      if (text.empty()) continue;
      // A text longer than a cell reads back as is drawn by the list view,
      // cut: it is no number to align.
      if (text.size() > kMeasuredCellChars) {
        splittable = false;
        continue;
      }
      TAlignedCell cell = SplitAlignedCell(text);
      if (!cell.split) {
        splittable = false;
        continue;
      }
      widest = std::max(widest, sample.CellWidth(cell.intPart));
      if (!cell.rest.empty()) widestRest = std::max(widestRest, sample.CellWidth(cell.rest));
    }
    if (splittable && widest > 0) {
      const int32_t inset = c == 0 ? params.firstColumnInset : 0;
      out.offset = widest + params.scale16 / 2;
      out.width = std::max(out.width, inset + params.scale6 + out.offset + widestRest + params.scale6);
    }
  }
  return result;
}

TCellColors ChooseCellColors(const TGridColors& colors, bool selected, bool currentCell, int32_t viewRow) {
  if (selected) return {colors.selectionText, currentCell ? colors.currentCellBack : colors.selectionBack};
  return {colors.text, viewRow % 2 == 0 ? colors.back : colors.back2};
}

bool ChooseTreeItemColors(const TGridColors& colors, bool selected, bool treeFocused, TCellColors& out) {
  if (!selected || treeFocused) return false;
  out = {colors.selectionText, colors.selectionBack};
  return true;
}

} // namespace quorvel
