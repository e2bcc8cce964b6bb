// The key dispatcher, the keys handed back to the host, the focus cycle, the
// grid's cell cursor and the links that Alt+click opens. The decisions are
// KeyboardLogic's; this file reads the controls and applies them.
#include "viewer/uViewer.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/IniSettings.h"
#include "viewer/GridTable.h"
#include "viewer/KeyboardLogic.h"
#include "viewer/Win32Controls.h"

namespace quorvel {

namespace {

// A key is down when the high bit of GetKeyState's answer is set, which makes the SHORT negative.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

int32_t RowCount(HWND grid) { return static_cast<int32_t>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0)); }

// The width of every column by index; 0 is a hidden column.
std::vector<int32_t> ColumnWidths(HWND grid) {
  // A negative column count gives an empty vector here, not a huge size.
  std::vector<int32_t> widths(static_cast<size_t>(std::max(ColumnCount(grid), 0)));
  for (size_t col = 0; col < widths.size(); ++col)
    widths[col] = static_cast<int32_t>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, col, 0));
  return widths;
}

// Column indexes from left to right as the header shows them.
std::vector<int32_t> DisplayOrder(HWND grid) {
  // The message fills an int array, so the order is read as int and converted on return; if the
  // request fails the order is empty rather than all zeros.
  std::vector<int> order(static_cast<size_t>(std::max(ColumnCount(grid), 0)));
  if (!order.empty() &&
      !SendMessageW(grid, LVM_GETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data())))
    order.clear();
  return std::vector<int32_t>(order.begin(), order.end());
}

TKeySettingReader IniSetting() {
  // A key absent from the settings reads as 0.
  return [](std::u16string_view key) { return ReadIniInteger(std::u16string(key), 0); };
}

// The one place where a text reaches the shell.
void OpenInShell(const std::u16string& target) {
  ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(target.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace

// The focused window, the mode and the cell cursor are gathered into a context, DecideKeyDispatch
// chooses the command, and this switch applies it. True means the key was used here; false lets it
// go on.
bool TJsonViewer::HandleKeyDown(int32_t key) {
  TKeyPress press{key, KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT)};
  TKeyContext context;
  HWND focus = GetFocus();
  context.focus = focus == nullptr                           ? TKeyFocus::Outside
                  : focus == FGrid                           ? TKeyFocus::Grid
                  : focus == FTree                           ? TKeyFocus::Tree
                  : focus == FTextView                       ? TKeyFocus::TextView
                  : FCellEditor && focus == FCellEditor      ? TKeyFocus::CellEditor
                  : IsFilterEdit(focus)                      ? TKeyFocus::FilterEdit
                  : focus == FWindow || IsChild(FWindow, focus) ? TKeyFocus::OtherInViewer
                                                             : TKeyFocus::Outside;
  context.editMode = FEditMode;
  context.curRow = FCurRow;
  context.curCol = FCurCol;
  // The selected count is asked only for 'C'; for other keys the context keeps its default.
  if (key == 'C') context.selectedRows = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETSELECTEDCOUNT, 0, 0));

  TKeyDispatch dispatch = DecideKeyDispatch(press, context, IniSetting());
  switch (dispatch.command) {
    case TKeyCommand::CycleFocus:
      CycleFocus();
      return true;
    case TKeyCommand::CopyColumn:
      CopyColumn();
      return true;
    case TKeyCommand::CopySelectedRows:
      CopySelectedRows();
      return true;
    case TKeyCommand::ToggleEditMode:
      EndCellEdit(true);
      FEditMode = !FEditMode;
      SetModeStatus(u"");
      return true;
    case TKeyCommand::BeginCellEdit:
      BeginCellEdit(FCurRow, FCurCol);
      return true;
    case TKeyCommand::SaveDocument:
      SaveDocument();
      return true;
    case TKeyCommand::ShowAllColumns:
      ShowAllColumns();
      return true;
    case TKeyCommand::SortByDigit: {
      // The digit picks a column by the header's left-to-right order and the widths; below 0 means
      // no such column, and the key is not used.
      int32_t col = ChooseDigitColumn(dispatch.digit, FCurCol, DisplayOrder(FGrid), ColumnWidths(FGrid));
      if (col < 0) return false;
      SortByColumn(col);
      return true;
    }
    case TKeyCommand::MoveCellCursor:
      // MoveCellCursor fails when the grid lacks the focus or no place follows. With the grid
      // focused, the key is still used, and Left scrolls to the left edge.
      if (MoveCellCursor(key, press.ctrl)) return true;
      if (GetFocus() != FGrid) return false;
      if (key == VK_LEFT) ScrollGridToLeft();
      return true;
    case TKeyCommand::ForwardToHost:
      break;
  }
  return ForwardKeyToHost(key);
}

bool TJsonViewer::ForwardKeyToHost(int32_t key) {
  // Keys typed into the cell editor stay there.
  if (FCellEditor && GetFocus() == FCellEditor) return false;
  if (!IsHostKey(key, KeyHeld(VK_CONTROL), IniSetting())) return false;
  // The host's window gets the focus first, so the injected key-down lands on it.
  SetFocus(GetParent(FWindow));
  // Only the key-down: the physical key-up reaches the host's window, which has the focus now.
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(key);
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC));
  input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &input, sizeof(input));
  return true;
}

void TJsonViewer::SetCurrentCell(int32_t row, int32_t col, bool scrollIntoView) {
  // A row or column out of range becomes -1, which means no current cell and an empty status part.
  // Row 4, column 1 shows " 5:2".
  if (row < 0 || row >= RowCount(FGrid)) row = -1;
  if (col < 0 || col >= ColumnCount(FGrid)) col = -1;
  FCurRow = row;
  FCurCol = col;
  if (scrollIntoView) ScrollCurrentCellIntoView();
  InvalidateRect(FGrid, nullptr, FALSE);
  std::wstring text;
  if (row >= 0 && col >= 0) text = L" " + std::to_wstring(row + 1) + L":" + std::to_wstring(col + 1);
  if (FStatusBar) SendMessageW(FStatusBar, SB_SETTEXTW, sbCell, reinterpret_cast<LPARAM>(text.c_str()));
}

void TJsonViewer::ScrollCurrentCellIntoView() {
  if (FCurRow < 0 || FCurCol < 0) return;
  SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(FCurRow), FALSE);
  RECT cell = {};
  // For column 0 the row's rectangle is asked only as a check that the row has one; the column's
  // horizontal extent comes from FirstColumnExtent.
  if (FCurCol == 0) {
    RECT row = {};
    row.left = LVIR_BOUNDS;
    if (!SendMessageW(FGrid, LVM_GETITEMRECT, static_cast<WPARAM>(FCurRow), reinterpret_cast<LPARAM>(&row)) ||
        !FirstColumnExtent(FGrid, cell))
      return;
  } else {
    // LVM_GETSUBITEMRECT takes the subitem in top and the rectangle kind in left.
    cell.top = FCurCol;
    cell.left = LVIR_BOUNDS;
    if (!SendMessageW(FGrid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(FCurRow), reinterpret_cast<LPARAM>(&cell)))
      return;
  }
  RECT client = {};
  GetClientRect(FGrid, &client);
  // With the client area at 0..500, a cell at 450..700 scrolls by 200 to show its right edge. A
  // cell at 450..1100 is wider than the client area, so it scrolls by 450 to show its left edge.
  int32_t dx = 0;
  if (cell.left < client.left) dx = cell.left - client.left;
  else if (cell.right > client.right)
    dx = cell.right - cell.left > client.right - client.left ? cell.left - client.left : cell.right - client.right;
  if (dx != 0) {
    SendMessageW(FGrid, LVM_SCROLL, static_cast<WPARAM>(dx), 0);
    // The filter boxes are placed again to follow the columns after the scroll.
    PositionFilterEdits();
  }
}

bool TJsonViewer::MoveCellCursor(int32_t key, bool ctrl) {
  if (GetFocus() != FGrid) return false;
  std::optional<TCellPlace> place =
      NextCellPlace(key, ctrl, {FCurRow, FCurCol}, RowCount(FGrid), ColumnWidths(FGrid));
  if (!place) return false;
  // The same place means the cursor is already at an edge; Left still brings the grid fully left.
  if (*place == TCellPlace{FCurRow, FCurCol}) {
    if (key == VK_LEFT) ScrollGridToLeft();
    return true;
  }
  // Only horizontal moves scroll the cell into view here; vertical moves make the row visible
  // below, and moving to column 0 also scrolls fully left.
  SetCurrentCell(place->row, place->col, key == VK_LEFT || key == VK_RIGHT);
  if (key == VK_UP || key == VK_DOWN) {
    SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(place->row), FALSE);
    if (place->col == 0) ScrollGridToLeft();
    else PositionFilterEdits();
  }
  // The selection follows the cursor: the new row becomes the only selected and focused row.
  SelectOnlyRow(place->row);
  return true;
}

void TJsonViewer::SelectOnlyRow(int32_t row) {
  // Only the selected rows are cleared: clearing every row of a large table costs far more than a key press may.
  // The list view finds a next selected row by testing each row after the last one, so the walk stops at the
  // selected count, and the usual single selection (the focused row) needs no walk at all.
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  auto clear = [&](int32_t r) {
    SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&state));
  };
  int32_t selected = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETSELECTEDCOUNT, 0, 0));
  int32_t focused =
      static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // When the focused row is the only selected one, clearing it alone is enough and the walk is
  // skipped.
  if (selected == 1 && focused >= 0 &&
      (SendMessageW(FGrid, LVM_GETITEMSTATE, static_cast<WPARAM>(focused), LVIS_SELECTED) & LVIS_SELECTED)) {
    clear(focused);
    selected = 0;
  }
  // Each search starts after the last row found; it starts at -1 to begin before the first row.
  for (int32_t r = -1; selected > 0; --selected) {
    r = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED));
    if (r < 0) break;
    clear(r);
  }
  // The focused row is cleared even when it is not selected, so that its focus state goes.
  if (focused >= 0) clear(focused);
  if (row < 0) return;
  // The same mask now sets both bits on the new row.
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

void TJsonViewer::ScrollGridToLeft() {
  int32_t pos = GetScrollPos(FGrid, SB_HORZ);
  // Scrolling back by the current position brings the grid to its left edge; the filter boxes are
  // placed again even when nothing scrolled.
  if (pos > 0) SendMessageW(FGrid, LVM_SCROLL, static_cast<WPARAM>(-pos), 0);
  PositionFilterEdits();
}

bool TJsonViewer::IsFilterEdit(HWND wnd) {
  return wnd && std::find(FFilterEdits.begin(), FFilterEdits.end(), wnd) != FFilterEdits.end();
}

void TJsonViewer::FocusContent() {
  // Tab 1 shows the text view, which is refreshed before it takes the focus.
  if (CurrentTab(FTabs) == 1) {
    RefreshTextTab();
    SetFocus(FTextView);
  } else {
    SetFocus(FGrid);
  }
}

void TJsonViewer::CycleFocus() {
  HWND focus = GetFocus();
  // While a cell is being edited, the focus stays in the editor.
  if (FCellEditor && focus == FCellEditor) return;
  // From the tree the focus goes to the content; from another child of the viewer it goes to the
  // tree; from the viewer window itself or from outside it goes to the content.
  if (focus && focus == FTree) {
    FocusContent();
  } else if (focus && focus != FWindow && IsChild(FWindow, focus)) {
    SetFocus(FTree);
  } else {
    FocusContent();
  }
}

void TJsonViewer::OpenLinkInCurrentCell() {
  // The row is the first selected row, not FCurRow.
  int32_t row = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0) return;
  std::u16string text;
  if (FCurCol >= 0) {
    // The buffer starts zeroed, so a read that copies nothing gives an empty text, and LinkTarget
    // decides on it as on any other; an empty target opens nothing.
    std::vector<wchar_t> buffer(kGridTextBufferSize, L'\0');
    GetGridItemText(FGrid, row, FCurCol, buffer.data(), kGridTextBufferSize);
    text.assign(reinterpret_cast<const char16_t*>(buffer.data()));
  }
  std::u16string target = LinkTarget(text);
  if (!target.empty()) OpenInShell(target);
}

} // namespace quorvel
