// Stand-ins for viewer operations whose rooms are not built yet. Each keeps
// the viewer consistent (an empty tree shows the root's status, an empty
// grid, no text) and does nothing more. When a room is built, its entries
// here are deleted.
#include "viewer/uViewer.h"

namespace quorvel {

// --- GridPaint ---

void TJsonViewer::AutoSizeColumns() {}

LRESULT TJsonViewer::DrawGridCell(NMLVCUSTOMDRAW*) { return CDRF_DODEFAULT; }

bool TJsonViewer::DrawHeaderItem(NMCUSTOMDRAW*, LRESULT&) { return false; }

// --- FilterRow ---

void TJsonViewer::PositionFilterEdits() {}

void TJsonViewer::StartFilterTimer() {}

void TJsonViewer::CreateFilterEdits() {}

void TJsonViewer::SaveFilterTexts(TFilterTextList& list) { list.clear(); }

void TJsonViewer::RestoreFilterTexts(const TFilterTextList&) { ApplyFilter(false); }

// Stand-in for the filter pass until the filter row is built: every data row
// is a view row, in document order, and row 0 is current and selected.
void TJsonViewer::ApplyFilter(bool) {
  EndCellEdit(true);
  FViewRows.resize(FCells.size());
  FViewRowNodes.resize(FCells.size());
  for (size_t i = 0; i < FCells.size(); ++i) {
    FViewRows[i] = static_cast<int32_t>(i);
    FViewRowNodes[i] = i < FRowNodes.size() ? FRowNodes[i] : nullptr;
  }
  SendMessageW(FGrid, LVM_SETITEMCOUNT, FViewRows.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  InvalidateRect(FGrid, nullptr, TRUE);

  int32_t rows = static_cast<int32_t>(FViewRows.size());
  if (rows == 0) FCurRow = -1;
  else if (FCurRow < 0 || FCurRow >= rows) FCurRow = FCurRow < 0 ? 0 : rows - 1;
  HWND header = reinterpret_cast<HWND>(SendMessageW(FGrid, LVM_GETHEADER, 0, 0));
  int32_t columns = header ? static_cast<int32_t>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  if (FCurCol < 0 || FCurCol >= columns) FCurCol = 0;
  // Only the selected rows are walked: clearing all rows at once is slow on large tables.
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  for (int32_t row = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0;
       row = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) {
    state.state = 0;
    SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  }
  if (FCurRow >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(FCurRow), reinterpret_cast<LPARAM>(&state));
  }
  InvalidateRect(FGrid, nullptr, FALSE);
  if (FCurrentNode) UpdateStatusBar(FCurrentNode, rows);
}

// --- Sorting ---

void TJsonViewer::UpdateSortArrows() {}

void TJsonViewer::SortByColumn(int32_t) {}

// --- CellEdit ---

void TJsonViewer::BeginCellEdit(int32_t, int32_t) {}

void TJsonViewer::EndCellEdit(bool) {}

void TJsonViewer::SetModeStatus(const std::u16string& message) {
  if (FStatusBar)
    SendMessageW(FStatusBar, SB_SETTEXTW, sbMode, reinterpret_cast<LPARAM>(message.c_str()));
}

void TJsonViewer::PromptSaveOnClose() {}

// --- GridPaint (hiding and showing columns) ---

void TJsonViewer::HideColumn(int32_t) {}

void TJsonViewer::ShowAllColumns() {}

// --- CellEdit (saving) ---

bool TJsonViewer::SaveDocument() { return false; }

// --- StructureEdit ---

bool TJsonViewer::CanEditRows(int32_t) { return false; }

bool TJsonViewer::CanInsertRow(int32_t) { return false; }

bool TJsonViewer::CanDeleteColumn(int32_t) { return false; }

bool TJsonViewer::InsertRowBelow(int32_t) { return false; }

bool TJsonViewer::DeleteRow(int32_t) { return false; }

bool TJsonViewer::DeleteColumn(int32_t) { return false; }

} // namespace quorvel
