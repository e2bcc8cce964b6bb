// Sorting by one column: the comparison with the user's locale, the stable
// merge sort of the view rows, the ascending-descending-unsorted cycle and
// the header's sort flags.
#include <vector>

#include "viewer/SortingLogic.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

constexpr DWORD kLocaleFlags = NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_DIGITSASNUMBERS;

const wchar_t* Wide(std::u16string_view text) {
  // An empty view may have no storage; the call wants a valid pointer.
  return text.data() ? reinterpret_cast<const wchar_t*>(text.data()) : L"";
}

struct TCellColumn {
  const TUnicodeRows& rows;
  std::u16string_view Text(size_t row, size_t col) const {
    return row < rows.size() && col < rows[row].size() ? std::u16string_view(rows.Text(row, col))
                                                       : std::u16string_view();
  }
};

} // namespace

int SystemLocaleCompare(std::u16string_view a, std::u16string_view b) {
  return CompareStringEx(LOCALE_NAME_USER_DEFAULT, kLocaleFlags, Wide(a), static_cast<int>(a.size()), Wide(b),
                         static_cast<int>(b.size()), nullptr, nullptr, 0);
}

int32_t CompareCellText(std::u16string_view a, std::u16string_view b) {
  return CompareCellTextWith(a, b, SystemLocaleCompare);
}

// The rows in the order CompareCellText gives the sort column's texts
// (reversed when descending), through the merge sort, reached with each
// cell's number and locale rank read once.
void TJsonViewer::MergeSortViewRows(int32_t first, int32_t last) {
  if (FSortColumn < 0 || first < 0 || last <= first || static_cast<size_t>(last) >= FViewRows.size()) return;
  std::vector<int32_t> range(FViewRows.begin() + first, FViewRows.begin() + last + 1);
  SortViewRows(range, TCellColumn{FCells}, static_cast<size_t>(FSortColumn), FSortDescending, SystemLocaleCompare);
  std::copy(range.begin(), range.end(), FViewRows.begin() + first);
}

void TJsonViewer::SortByColumn(int32_t col) {
  int32_t columns = ColumnCount(FGrid);
  if (FCells.size() < 2 || col < 0 || col >= columns) return;
  if (col == FSortColumn) {
    if (!FSortDescending) {
      FSortDescending = true;
    } else {
      FSortColumn = -1;
      FSortDescending = false;
    }
  } else {
    FSortColumn = col;
    FSortDescending = false;
  }
  // The grid repaints at once, however the sort ends, and the boxes are placed once.
  TRedrawScope redraw(FGrid, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
  TDeferScope placing = DeferFilterPlacement();
  ApplyFilter(true);
  UpdateSortArrows();
}

void TJsonViewer::UpdateSortArrows() {
  HWND header = GridHeader(FGrid);
  if (!header) return;
  int32_t count = HeaderCount(header);
  for (int32_t i = 0; i < count; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    int wanted = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == FSortColumn) wanted |= FSortDescending ? HDF_SORTDOWN : HDF_SORTUP;
    // Only the items whose arrow changes: each item set is reported to the
    // list view and to the viewer, which place things anew.
    if (wanted == item.fmt) continue;
    item.fmt = wanted;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  InvalidateRect(header, nullptr, TRUE);
}

} // namespace quorvel
