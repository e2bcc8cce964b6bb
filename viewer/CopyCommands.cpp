// The copy commands: the clipboard, one cell, the selected rows, a column,
// the selected rows as JSON, and the JSONPath of the tree's selected item.
// Texts are read as the grid shows them: view rows in grid order.
#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "host/IniSettings.h"
#include "model/JsonNode.h"
#include "viewer/CopyCommandsLogic.h"
#include "viewer/GridTable.h"
#include "viewer/Handles.h"
#include "viewer/TreePane.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

// Top to bottom, walking only the selected rows.
std::vector<int32_t> SelectedRows(HWND grid) {
  std::vector<int32_t> rows;
  for (auto row = static_cast<int32_t>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0;
       row = static_cast<int32_t>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
    rows.push_back(row);
  return rows;
}

bool ReadTreeItemData(HWND tree, HTREEITEM item, LPARAM& data) {
  TVITEMW request = {};
  request.mask = TVIF_PARAM;
  request.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request))) return false;
  data = request.lParam;
  return true;
}

HTREEITEM TreeParent(HWND tree, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

// The item itself, or the first item above it that is no group; its data.
HTREEITEM SkipGroups(HWND tree, HTREEITEM item, LPARAM& data) {
  while (item) {
    if (!ReadTreeItemData(tree, item, data)) return nullptr;
    if (!IsTreeGroupData(data)) return item;  // a range group stands for no level of the path
    item = TreeParent(tree, item);
  }
  return nullptr;
}

// The text that write makes, written straight into the clipboard's block.
bool WriteToClipboard(const TCopyTextWriter& write) {
  TUniqueGlobal block;
  char16_t* target = nullptr;
  bool written = WriteCopyText(write, [&](size_t units) -> char16_t* {
    block.reset(GlobalAlloc(GMEM_MOVEABLE, units * sizeof(char16_t)));
    if (block) target = static_cast<char16_t*>(GlobalLock(block.get()));
    return target;
  });
  if (target) GlobalUnlock(block.get());
  if (!written) return false;
  TOpenClipboard clipboard;
  if (!clipboard) return false;
  EmptyClipboard();
  // Only a block the clipboard took is the clipboard's.
  if (!SetClipboardData(CF_UNICODETEXT, block.get())) return false;
  block.release();
  return true;
}

bool ShowsCopyFailed(HWND statusBar) {
  constexpr size_t kLength = std::size(kStatusCopyFailed) - 1;
  if (!statusBar || LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, sbMode, 0)) != kLength) return false;
  wchar_t text[kLength + 1] = {};
  SendMessageW(statusBar, SB_GETTEXTW, sbMode, reinterpret_cast<LPARAM>(text));
  return std::u16string_view(reinterpret_cast<const char16_t*>(text), kLength) == kStatusCopyFailed;
}

// A copy that could not be made says so; the next one that can takes the
// word back.
void ReportCopy(TJsonViewer& viewer, bool copied) {
  if (copied) {
    if (ShowsCopyFailed(viewer.FStatusBar)) viewer.SetModeStatus(u"");
    return;
  }
  MessageBeep(MB_ICONERROR);
  viewer.SetModeStatus(kStatusCopyFailed);
}

void CopyOrReport(TJsonViewer& viewer, const TCopyTextWriter& write) { ReportCopy(viewer, WriteToClipboard(write)); }

} // namespace

bool CopyTextToClipboard(const std::u16string& text) {
  return WriteToClipboard([&](TCopyTextOut& out) { out.Put(text); });
}

void TJsonViewer::CopyCell() {
  if (FTextView && GetFocus() == FTextView) {
    SendMessageW(FTextView, WM_COPY, 0, 0);
    return;
  }
  std::vector<int32_t> selected = SelectedRows(FGrid);
  int32_t row = selected.empty() ? 0 : selected.front();
  int32_t col = FCurCol >= 0 && FCurCol < ColumnCount(FGrid) ? FCurCol : -1;
  CopyOrReport(*this, [&](TCopyTextOut& out) {
    if (col >= 0) out.Put(ViewCellCopyText(FCells, FViewRows, row, col));
  });
}

void TJsonViewer::CopySelectedRows() {
  char16_t delimiter = ReadIniChar(u"column-delimiter", u'\t');
  std::vector<int32_t> rows = SelectedRows(FGrid);
  if (rows.empty() && !FViewRows.empty()) rows.push_back(0);
  auto columns = static_cast<size_t>(std::max(ColumnCount(FGrid), 0));
  CopyOrReport(*this, [&](TCopyTextOut& out) {
    WriteDelimitedRows(out, rows.size(), columns, delimiter, [&](size_t row, size_t col) {
      return ViewCellCopyText(FCells, FViewRows, rows[row], static_cast<int32_t>(col));
    });
  });
}

void TJsonViewer::CopyColumn() {
  int32_t col = FCurCol < ColumnCount(FGrid) ? FCurCol : -1;
  CopyOrReport(*this, [&](TCopyTextOut& out) {
    WriteDelimitedRows(out, FViewRows.size(), 1, u'\t', [&](size_t row, size_t) {
      return ViewCellCopyText(FCells, FViewRows, static_cast<int32_t>(row), col);
    });
  });
}

void TJsonViewer::CopyAsJson() {
  int32_t columns = ColumnCount(FGrid);
  if (columns <= 0) return;
  std::vector<int32_t> rows = SelectedRows(FGrid);
  if (rows.empty()) {
    ReportCopy(*this, CopyTextToClipboard(u""));
    return;
  }
  TJsonCopySource source;
  for (int32_t col = 0; col < columns; ++col) {
    source.headers.push_back(HeaderText(GridHeader(FGrid), col));
    source.shown.push_back(SendMessageW(FGrid, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0) != 0);
  }
  if (ChooseJsonCopyForm(columns, source.headers[0]) == TJsonCopyForm::CellCopy) {
    CopyCell();
    return;
  }
  source.order.assign(static_cast<size_t>(columns), 0);
  if (!SendMessageW(FGrid, LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(columns),
                    reinterpret_cast<LPARAM>(source.order.data())))
    for (int32_t col = 0; col < columns; ++col) source.order[static_cast<size_t>(col)] = col;
  source.names.assign(FColumnNames.begin(),
                      FColumnNames.begin() + std::min<size_t>(FColumnNames.size(), static_cast<size_t>(columns)));
  source.rowCount = rows.size();
  // The columns past the grid's read as empty, as the grid has none there.
  source.cell = [&](size_t row, size_t col) -> std::u16string_view {
    if (col >= static_cast<size_t>(columns)) return {};
    return ViewCellWholeText(FCells, FViewRows, rows[row], static_cast<int32_t>(col));
  };
  source.missing = std::u16string(CopiedCellText(GetMissingValueText()));
  bool compact = GetKeyState(VK_CONTROL) < 0;
  bool copied = false;
  try {
    copied = WriteToClipboard(TJsonCopyWriter(source, compact));
  } catch (const std::bad_alloc&) {
    // No memory for the names the copy settles first.
  }
  ReportCopy(*this, copied);
}

void TJsonViewer::CopyJsonPath() {
  auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!selected) return;
  LPARAM data = 0;
  HTREEITEM item = SkipGroups(FTree, selected, data);
  std::vector<std::u16string> steps;
  while (item) {
    auto child = reinterpret_cast<const TJsonNode*>(data);
    HTREEITEM parent = SkipGroups(FTree, TreeParent(FTree, item), data);
    std::u16string step;
    if (!parent || !JsonPathStep(reinterpret_cast<const TJsonNode*>(data), child, step)) break;
    steps.push_back(std::move(step));
    item = parent;
  }
  std::u16string path = u"$";
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) path += *step;
  ReportCopy(*this, CopyTextToClipboard(path));
}

} // namespace quorvel
