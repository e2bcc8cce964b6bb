// Stand-ins for viewer operations whose rooms are not built yet. Each keeps
// the viewer consistent (an empty tree shows the root's status, an empty
// grid, no text) and does nothing more. When a room is built, its entries
// here are deleted.
#include "viewer/uViewer.h"

namespace quorvel {

// --- CellEdit ---

void TJsonViewer::BeginCellEdit(int32_t, int32_t) {}

void TJsonViewer::EndCellEdit(bool) {}

void TJsonViewer::SetModeStatus(const std::u16string& message) {
  if (FStatusBar)
    SendMessageW(FStatusBar, SB_SETTEXTW, sbMode, reinterpret_cast<LPARAM>(message.c_str()));
}

void TJsonViewer::PromptSaveOnClose() {}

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
