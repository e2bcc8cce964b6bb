// The copy commands: the clipboard, one cell, the selected rows, a column,
// the selected rows as JSON, and the JSONPath of the tree's selected item.
// Texts are read as the grid shows them: view rows in grid order.
#include <algorithm>
#include <cstring>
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

// A cell as the clipboard takes it (up to U+0000), or whole for a copy
// that writes it escaped.
std::u16string CellText(const TJsonViewer& viewer, int32_t row, int32_t col, bool whole = false) {
  if (whole) return std::u16string(ViewCellWholeText(viewer.FCells, viewer.FViewRows, row, col));
  return std::u16string(ViewCellCopyText(viewer.FCells, viewer.FViewRows, row, col));
}

std::vector<std::u16string> RowTexts(const TJsonViewer& viewer, int32_t row, int32_t columns, bool whole = false) {
  std::vector<std::u16string> texts;
  texts.reserve(static_cast<size_t>(columns));
  for (int32_t col = 0; col < columns; ++col) texts.push_back(CellText(viewer, row, col, whole));
  return texts;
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

} // namespace

void CopyTextToClipboard(const std::u16string& text) {
  size_t bytes = 2 * (text.size() + 1);
  TUniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!block) return;
  void* target = GlobalLock(block.get());
  if (!target) return;
  std::memcpy(target, text.c_str(), bytes);
  GlobalUnlock(block.get());
  TOpenClipboard clipboard;
  if (!clipboard) return;
  EmptyClipboard();
  // Only a block the clipboard took is the clipboard's.
  if (SetClipboardData(CF_UNICODETEXT, block.get())) block.release();
}

void TJsonViewer::CopyCell() {
  if (FTextView && GetFocus() == FTextView) {
    SendMessageW(FTextView, WM_COPY, 0, 0);
    return;
  }
  std::vector<int32_t> selected = SelectedRows(FGrid);
  int32_t row = selected.empty() ? 0 : selected.front();
  std::u16string text;
  if (FCurCol >= 0 && FCurCol < ColumnCount(FGrid)) text = CellText(*this, row, FCurCol);
  CopyTextToClipboard(text);
}

void TJsonViewer::CopySelectedRows() {
  char16_t delimiter = ReadIniChar(u"column-delimiter", u'\t');
  std::vector<int32_t> rows = SelectedRows(FGrid);
  if (rows.empty() && !FViewRows.empty()) rows.push_back(0);
  int32_t columns = ColumnCount(FGrid);
  std::vector<std::u16string> lines;
  lines.reserve(rows.size());
  for (int32_t row : rows) lines.push_back(JoinCells(RowTexts(*this, row, columns), delimiter));
  CopyTextToClipboard(JoinLines(lines));
}

void TJsonViewer::CopyColumn() {
  int32_t col = FCurCol < ColumnCount(FGrid) ? FCurCol : -1;
  std::vector<std::u16string> lines;
  lines.reserve(FViewRows.size());
  for (size_t row = 0; row < FViewRows.size(); ++row) lines.push_back(CellText(*this, static_cast<int32_t>(row), col));
  CopyTextToClipboard(JoinLines(lines));
}

void TJsonViewer::CopyAsJson() {
  int32_t columns = ColumnCount(FGrid);
  if (columns <= 0) return;
  std::vector<int32_t> rows = SelectedRows(FGrid);
  if (rows.empty()) {
    CopyTextToClipboard(u"");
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
  for (int32_t row : rows) source.rows.push_back(RowTexts(*this, row, columns, true));
  source.missing = std::u16string(CopiedCellText(GetMissingValueText()));
  bool compact = GetKeyState(VK_CONTROL) < 0;
  CopyTextToClipboard(JsonCopyText(source, compact));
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
  CopyTextToClipboard(path);
}

} // namespace quorvel
