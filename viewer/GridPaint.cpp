// Column widths, decimal alignment, the painting of grid cells and header
// items, and hiding and showing columns.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "host/IniSettings.h"
#include "viewer/GridPaintLogic.h"
#include "viewer/GridTable.h"
#include "viewer/Handles.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

constexpr int32_t kSampleRows = 1000;

const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// The first visible rows in the grid's device context; a text is measured
// once per run however often the sample holds it.
class TGridSample : public TColumnSample {
 public:
  TGridSample(TJsonViewer& viewer, HDC dc, HWND header) : viewer_(viewer), dc_(dc), header_(header) {}
  int32_t RowCount() override {
    return static_cast<int32_t>(std::min<size_t>(viewer_.FViewRows.size(), kSampleRows));
  }
  std::u16string_view CellText(int32_t row, int32_t col) override {
    int32_t dataRow = viewer_.FViewRows[static_cast<size_t>(row)];
    if (dataRow < 0 || static_cast<size_t>(dataRow) >= viewer_.FCells.size()) return {};
    const TUnicodeRow cells = viewer_.FCells[static_cast<size_t>(dataRow)];
    if (static_cast<size_t>(col) >= cells.size()) return {};
    // No more than is measured, and one more to tell a longer text.
    return viewer_.FCells.Prefix(static_cast<size_t>(dataRow), static_cast<size_t>(col), kMeasuredCellChars + 1);
  }
  int32_t CellWidth(std::u16string_view text) override {
    scratch_.assign(text);
    auto found = widths_.find(scratch_);
    if (found != widths_.end()) return found->second;
    int32_t width = Measure(text);
    widths_.emplace(scratch_, width);
    return width;
  }
  int32_t TitleWidth(int32_t col) override {
    std::u16string title = HeaderText(header_, col);
    TSelect bold(dc_, viewer_.FBoldFont.get());
    return Measure(title);
  }

 private:
  int32_t Measure(std::u16string_view text) {
    SIZE size = {};
    if (!GetTextExtentPoint32W(dc_, Wide(text), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
  }
  TJsonViewer& viewer_;
  HDC dc_;
  HWND header_;
  std::unordered_map<std::u16string, int32_t> widths_;
  std::u16string scratch_;
};

bool IsRowSelected(HWND grid, int32_t row) {
  return (SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// The cell's rectangle; column 0's record may span the whole row.
RECT CellRect(HWND grid, int32_t row, int32_t col, const RECT& given) {
  if (col != 0) return given;
  RECT rect = {};
  rect.top = 0;
  rect.left = LVIR_LABEL;
  if (SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect))) {
    rect.top = given.top;
    rect.bottom = given.bottom;
    return rect;
  }
  return given;
}

// How far in from column 0's left edge the list view paints its cells (the
// item's label rectangle); 0 without a row to ask.
int32_t FirstColumnInset(HWND grid) {
  RECT label = {}, extent = {};
  label.left = LVIR_LABEL;
  if (SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) <= 0 ||
      !SendMessageW(grid, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&label)) || !FirstColumnExtent(grid, extent))
    return 0;
  return std::max<int32_t>(label.left - extent.left, 0);
}

void DrawPart(HDC dc, std::u16string_view text, int32_t left, int32_t top, int32_t right, int32_t bottom, UINT format) {
  RECT rect = {left, top, right, bottom};
  // DT_NOPREFIX: a cell shows its text as it is, "&" included.
  DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &rect, format | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

namespace {

// Sizes every shown column (every column with showHidden) from its title and
// the sampled rows, and places the filter boxes once at the end. A column
// already as wide as it should be is left alone: each width set makes the
// list view and its header redo all columns after it.
void SizeColumns(TJsonViewer& viewer, bool showHidden) {
  HWND grid = viewer.FGrid;
  if (!grid) return;
  TDeferScope placing = viewer.DeferFilterPlacement();
  std::vector<int32_t> current;
  std::vector<TColumnWidth> widths;
  {
    TWindowDC dc(grid);
    if (!dc) return;
    TSelect font(dc, viewer.FFont.get());
    TColumnWidthParams params;
    params.decimalAlign = ReadIniInteger(u"decimal-align", 1) != 0;
    params.maxWidth = viewer.Scale(ReadIniInteger(u"max-column-width", 300));
    params.scale16 = viewer.Scale(16);
    params.scale6 = viewer.Scale(6);
    params.firstColumnInset = FirstColumnInset(grid);
    HWND header = GridHeader(grid);
    int32_t n = HeaderCount(header);
    current.assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (int32_t c = 0; c < n; ++c)
      current[static_cast<size_t>(c)] = static_cast<int32_t>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, c, 0));
    std::vector<int32_t> sized = current;
    // A hidden column (width 0) is sized like the others once it is shown again.
    if (showHidden) std::replace(sized.begin(), sized.end(), 0, 1);
    TGridSample sample(viewer, dc, header);
    widths = ComputeColumnWidths(sized, sample, params);
  }
  viewer.FDecimalOffsets.assign(widths.size(), 0);
  // A grid that draws scrolls and repaints after each width set: it draws
  // once, after all of them (one that does not draw is left as it is).
  std::optional<TRedrawScope> redraw;
  if (GetWindowLongPtrW(grid, GWL_STYLE) & WS_VISIBLE) redraw.emplace(grid);
  for (size_t c = 0; c < widths.size(); ++c) {
    if (widths[c].hidden) continue;
    viewer.FDecimalOffsets[c] = widths[c].offset;
    if (widths[c].width != current[c]) SendMessageW(grid, LVM_SETCOLUMNWIDTH, c, MAKELPARAM(widths[c].width, 0));
  }
  // The offsets may have changed where no width did.
  InvalidateRect(grid, nullptr, FALSE);
  viewer.PositionFilterEdits();
}

} // namespace

void TJsonViewer::AutoSizeColumns() { SizeColumns(*this, false); }

void TJsonViewer::HideColumn(int32_t col) {
  if (col < 0 || static_cast<size_t>(col) >= FFilterEdits.size()) return;
  TDeferScope placing = DeferFilterPlacement();
  SendMessageW(FGrid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), 0);
  PositionFilterEdits();
}

void TJsonViewer::ShowAllColumns() { SizeColumns(*this, true); }

LRESULT TJsonViewer::DrawGridCell(NMLVCUSTOMDRAW* draw) {
  if (!draw) return CDRF_DODEFAULT;
  NMCUSTOMDRAW& nmcd = draw->nmcd;
  const int32_t row = static_cast<int32_t>(nmcd.dwItemSpec);
  switch (nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // The list view must not paint its own selection colours.
      if (IsRowSelected(FGrid, row)) nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }

  const int32_t col = draw->iSubItem;
  TGridColors colors;
  colors.text = FTextColor;
  colors.back = FBackColor;
  colors.back2 = FBackColor2;
  colors.selectionText = FSelectionTextColor;
  colors.selectionBack = FSelectionBackColor;
  colors.currentCellBack = FCurrentCellBackColor;
  TCellColors chosen = ChooseCellColors(colors, IsRowSelected(FGrid, row), row == FCurRow && col == FCurCol, row);

  int32_t offset = col >= 0 && static_cast<size_t>(col) < FDecimalOffsets.size()
                       ? FDecimalOffsets[static_cast<size_t>(col)] : 0;
  if (offset <= 0) {
    draw->clrText = chosen.text;
    draw->clrTextBk = chosen.back;
    return CDRF_DODEFAULT;
  }

  std::u16string_view text;
  if (row >= 0 && static_cast<size_t>(row) < FViewRows.size()) {
    int32_t dataRow = FViewRows[static_cast<size_t>(row)];
    if (dataRow >= 0 && static_cast<size_t>(dataRow) < FCells.size()) {
      const TUnicodeRow cells = FCells[static_cast<size_t>(dataRow)];
      if (static_cast<size_t>(col) < cells.size()) text = cells[static_cast<size_t>(col)];
    }
  }
  HDC dc = nmcd.hdc;
  RECT rect = CellRect(FGrid, row, col, nmcd.rc);
  {
    TUniqueBrush brush(CreateSolidBrush(chosen.back));
    FillRect(dc, &rect, brush.get());
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, chosen.text);
  const int32_t left = rect.left + Scale(6), split = left + offset, right = rect.right - Scale(6);
  TAlignedCell cell = FitAlignedCell(text, split - left, right - split, [dc](std::u16string_view part) {
    SIZE size = {};
    return GetTextExtentPoint32W(dc, Wide(part), static_cast<int>(part.size()), &size) ? size.cx : 0;
  });
  if (cell.split) {
    DrawPart(dc, cell.intPart, left, rect.top, split, rect.bottom, DT_RIGHT);
    if (!cell.rest.empty()) DrawPart(dc, cell.rest, split, rect.top, right, rect.bottom, DT_LEFT);
  } else {
    DrawPart(dc, text, left, rect.top, right, rect.bottom, DT_LEFT | DT_END_ELLIPSIS);
  }
  return CDRF_SKIPDEFAULT;
}

LRESULT TJsonViewer::DrawTreeItem(NMTVCUSTOMDRAW* draw) {
  if (!draw) return CDRF_DODEFAULT;
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  TGridColors colors;
  colors.selectionText = FSelectionTextColor;
  colors.selectionBack = FSelectionBackColor;
  auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  bool selected = item && SendMessageW(FTree, TVM_GETNEXTITEM, TVGN_CARET, 0) == reinterpret_cast<LRESULT>(item);
  TCellColors chosen;
  if (ChooseTreeItemColors(colors, selected, GetFocus() == FTree, chosen)) {
    draw->clrText = chosen.text;
    draw->clrTextBk = chosen.back;
  }
  return CDRF_DODEFAULT;
}

bool TJsonViewer::DrawHeaderItem(NMCUSTOMDRAW* draw, LRESULT& result) {
  if (!draw) return false;
  if (draw->dwDrawStage == CDDS_PREPAINT) {
    result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    return true;
  }
  if (draw->dwDrawStage == CDDS_POSTPAINT) {
    // The band right of the last item takes the items' background, not the system's.
    HWND header = draw->hdr.hwndFrom;
    RECT client = {};
    GetClientRect(header, &client);
    int32_t right = client.left;
    int32_t items = HeaderCount(header);
    for (int32_t i = 0; i < items; ++i) {
      RECT item = {};
      if (SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
        right = std::max<int32_t>(right, item.right);
    }
    if (right < client.right) {
      RECT rest = {right, client.top, client.right, client.bottom};
      TUniqueBrush back(CreateSolidBrush(DarkenColor(FFilterBackColor)));
      FillRect(draw->hdc, &rest, back.get());
      TUniqueHandle<HPEN, &handles::FreeGdiObject> pen(CreatePen(PS_SOLID, Scale(1), FSplitterColor));
      TSelect usePen(draw->hdc, pen.get());
      MoveToEx(draw->hdc, rest.left, rest.bottom - 1, nullptr);
      LineTo(draw->hdc, rest.right, rest.bottom - 1);
    }
    result = CDRF_DODEFAULT;
    return true;
  }
  if (draw->dwDrawStage != CDDS_ITEMPREPAINT) return false;

  HDC dc = draw->hdc;
  const RECT r = draw->rc;
  const int32_t col = static_cast<int32_t>(draw->dwItemSpec);
  {
    TUniqueBrush back(CreateSolidBrush(DarkenColor(FFilterBackColor)));
    FillRect(dc, &r, back.get());
  }
  TUniqueHandle<HPEN, &handles::FreeGdiObject> pen(CreatePen(PS_SOLID, Scale(1), FSplitterColor));
  {
    TSelect usePen(dc, pen.get());
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
  }

  wchar_t title[kGridTextBufferSize] = {};
  HDITEMW item = {};
  item.mask = HDI_TEXT;
  item.pszText = title;
  item.cchTextMax = kGridTextBufferSize;
  SendMessageW(draw->hdr.hwndFrom, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&item));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, FFilterTextColor);
  {
    TSelect bold(dc, FBoldFont.get());
    RECT text = {r.left + Scale(6), r.top, r.right - Scale(4), r.bottom};
    DrawTextW(dc, title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }

  if (col == FSortColumn) {
    TSortTriangle triangle =
        SortTriangle(r.right, r.top, r.bottom, FSortDescending, [this](int32_t n) { return Scale(n); });
    POINT points[3];
    for (int i = 0; i < 3; ++i) points[i] = {triangle.points[i].x, triangle.points[i].y};
    TUniqueBrush fill(CreateSolidBrush(FFilterTextColor));
    TUniqueHandle<HPEN, &handles::FreeGdiObject> outline(CreatePen(PS_SOLID, 1, FFilterTextColor));
    TSelect useBrush(dc, fill.get());
    TSelect useOutline(dc, outline.get());
    Polygon(dc, points, 3);
  }
  result = CDRF_SKIPDEFAULT;
  return true;
}

} // namespace quorvel
