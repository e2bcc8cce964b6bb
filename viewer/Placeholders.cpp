// Stand-ins for viewer operations whose rooms are not built yet. Each keeps
// the viewer consistent (an empty tree shows the root's status, an empty
// grid, no text) and does nothing more. When a room is built, its entries
// here are deleted.
#include "viewer/uViewer.h"

namespace quorvel {

// --- TreePane ---

void TJsonViewer::FillTree() {
  if (FTree) SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FCurrentNode = FRoot;
  BuildTable(FCurrentNode);
  FTextDirty = true;
  UpdateStatusBar(FCurrentNode, 0);
}

void TJsonViewer::ExpandTreeNode(HTREEITEM) {}

void TJsonViewer::ShowSelectedNode() {}

void TJsonViewer::SelectTreeItemForRow(int32_t) {}

// --- GridTable ---

void TJsonViewer::BuildTable(TJsonNode*) {
  FCells.clear();
  FRowNodes.clear();
  FCellNodes.clear();
  FColumnKeys.clear();
  FIsFlatTable = false;
  FFlatKind = 0;
  if (FGrid) {
    SendMessageW(FGrid, LVM_SETITEMCOUNT, 0, 0);
    while (SendMessageW(FGrid, LVM_DELETECOLUMN, 0, 0)) {
    }
  }
  ApplyFilter(false);
}

void TJsonViewer::ShowLevelMenu() {}

void TJsonViewer::SetFlatViewLevel(int32_t) {}

// --- GridPaint ---

void TJsonViewer::AutoSizeColumns() {}

LRESULT TJsonViewer::DrawGridCell(NMLVCUSTOMDRAW*) { return CDRF_DODEFAULT; }

bool TJsonViewer::DrawHeaderItem(NMCUSTOMDRAW*, LRESULT&) { return false; }

// --- FilterRow ---

void TJsonViewer::PositionFilterEdits() {}

void TJsonViewer::StartFilterTimer() {}

// Every data row visible, in table order.
void TJsonViewer::ApplyFilter(bool) {
  EndCellEdit(true);
  FViewRows.clear();
  FViewRowNodes.clear();
  for (size_t i = 0; i < FCells.size(); ++i) {
    FViewRows.push_back(static_cast<int32_t>(i));
    FViewRowNodes.push_back(i < FRowNodes.size() ? FRowNodes[i] : nullptr);
  }
  if (FGrid) SendMessageW(FGrid, LVM_SETITEMCOUNT, FViewRows.size(), 0);
  if (FCurrentNode) UpdateStatusBar(FCurrentNode, static_cast<int32_t>(FViewRows.size()));
}

// --- Sorting ---

void TJsonViewer::SortByColumn(int32_t) {}

// --- TextPage ---

void TJsonViewer::ShowNodeText(TJsonNode*) { FTextDirty = false; }

void TJsonViewer::RefreshTextTab() {}

void TJsonViewer::HighlightVisibleText() {}

void TJsonViewer::SelectCellTextInTextView() {}

void TJsonViewer::SelectGridCellForTextSelection() {}

// --- CellEdit ---

void TJsonViewer::BeginCellEdit(int32_t, int32_t) {}

void TJsonViewer::EndCellEdit(bool) {}

void TJsonViewer::SetModeStatus(const std::u16string& message) {
  if (FStatusBar)
    SendMessageW(FStatusBar, SB_SETTEXTW, 6, reinterpret_cast<LPARAM>(message.c_str()));
}

void TJsonViewer::PromptSaveOnClose() {}

// --- Keyboard ---

bool TJsonViewer::HandleKeyDown(int32_t) { return false; }

void TJsonViewer::SetCurrentCell(int32_t row, int32_t col, bool) {
  FCurRow = row;
  FCurCol = col;
}

void TJsonViewer::OpenLinkInCurrentCell() {}

// --- Search ---

int32_t TJsonViewer::SearchText(const std::u16string&, int32_t) { return 0; }

// --- ContextMenu ---

void TJsonViewer::ShowContextMenu(int32_t, int32_t) {}

// Only the switches whose effects are already built.
void TJsonViewer::HandleCommand(int32_t id) {
  if (id == 5005) {
    FDarkTheme = !FDarkTheme;
    ApplyColors();
  } else if (id == 5006) {
    FFilterRow = !FFilterRow;
    LayoutControls();
  } else if (id >= 5010 && id <= 5012) {
    SetFlatViewLevel(id - 5010);
  }
}

} // namespace quorvel
