// The grid's context menu (which column it works on, its greyed and checked
// entries, where it opens) and the commands cmdCopy to cmdSelectItem behind its entries
// and the flat-level menu.
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

#include <string>

namespace quorvel {

namespace {

void Append(HMENU menu, const wchar_t* text, int id, bool grey = false, bool check = false) {
  UINT flags = MF_STRING | (grey ? MF_GRAYED : 0u) | (check ? MF_CHECKED : 0u);
  AppendMenuW(menu, flags, static_cast<UINT_PTR>(id), text);
}

void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

// The column under a point in screen coordinates, or col as it was.
int32_t ColumnAt(HWND grid, POINT point, int32_t col) {
  HWND header = GridHeader(grid);
  if (!header || !IsWindow(header)) return col;
  RECT headerRect = {};
  GetWindowRect(header, &headerRect);
  if (PtInRect(&headerRect, point)) {
    HDHITTESTINFO hit = {};
    hit.pt = point;
    ScreenToClient(header, &hit.pt);
    int32_t item = static_cast<int32_t>(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return item >= 0 ? hit.iItem : col;
  }
  LVHITTESTINFO hit = {};
  hit.pt = point;
  ScreenToClient(grid, &hit.pt);
  int32_t item = static_cast<int32_t>(SendMessageW(grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return item >= 0 ? hit.iSubItem : col;
}

// Asked for from the keyboard, the menu opens where the user is looking: at
// the bottom left of the current cell while it shows in the grid, else at
// the top left of the page's content.
POINT KeyboardMenuPoint(const TJsonViewer& viewer) {
  HWND content = IsWindowVisible(viewer.FGrid) ? viewer.FGrid
                 : IsWindowVisible(viewer.FTextView) ? viewer.FTextView
                                                     : viewer.FWindow;
  RECT client = {};
  GetClientRect(content, &client);
  POINT point = {client.left, client.top};
  if (content == viewer.FGrid && viewer.FCurRow >= 0 && viewer.FCurCol >= 0) {
    RECT cell = {};
    cell.top = viewer.FCurCol;
    cell.left = LVIR_BOUNDS;
    if (SendMessageW(viewer.FGrid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(viewer.FCurRow),
                     reinterpret_cast<LPARAM>(&cell))) {
      if (viewer.FCurCol == 0) {
        // Sub-item 0 answers with the whole row; the header item has the column's own left.
        RECT item = {};
        HWND header = GridHeader(viewer.FGrid);
        if (header && SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) {
          MapWindowPoints(header, viewer.FGrid, reinterpret_cast<POINT*>(&item), 2);
          cell.left = item.left;
        }
      }
      RECT visible = {};
      if (IntersectRect(&visible, &cell, &client)) point = {visible.left, visible.bottom};
    }
  }
  ClientToScreen(content, &point);
  return point;
}

} // namespace

void TJsonViewer::ShowContextMenu(int32_t x, int32_t y) {
  POINT point = {x, y};
  int32_t row = FCurRow;
  int32_t col = FCurCol;
  bool fromKeyboard = x == -1 && y == -1;
  if (!fromKeyboard) col = ColumnAt(FGrid, point, col);
  // The hit column becomes current without the rest of SetCurrentCell: no status text, no repaint.
  FCurCol = col;

  // Destroyed on every way out of the menu code.
  TUniqueMenu menu(CreatePopupMenu());
  HMENU m = menu.get();
  if (!m) return;
  Append(m, L"Copy", cmdCopy);
  Append(m, L"Copy row(s) (Shift+C)", cmdCopyRows);
  Append(m, L"Copy column (Ctrl+C)", cmdCopyColumn);
  Append(m, L"Copy as JSON", cmdCopyAsJson);
  Append(m, L"Copy JSONPath", cmdCopyJsonPath);
  Separator(m);
  Append(m, L"Select corresponding item", cmdSelectItem,
         !(row >= 0 && static_cast<size_t>(row) < FViewRowNodes.size()));
  Separator(m);
  Append(m, L"Hide column", cmdHideColumn);
  Append(m, L"Show all columns (Ctrl+Space)", cmdShowAllColumns);
  Separator(m);
  Append(m, L"Insert row below", cmdInsertRowBelow, !CanInsertRow(row));
  Append(m, L"Delete row", cmdDeleteRow, !CanEditRows(row));
  Append(m, L"Delete column", cmdDeleteColumn, !CanDeleteColumn(col));
  Separator(m);
  Append(m, L"Filters", cmdFilters, false, FFilterRow);
  Append(m, L"Edit mode (Ctrl+E)", cmdEditMode, false, FEditMode);
  Append(m, L"Dark theme", cmdDarkTheme, false, FDarkTheme);

  if (fromKeyboard) point = KeyboardMenuPoint(*this);
  TrackPopupMenu(m, TPM_RIGHTBUTTON, point.x, point.y, 0, FWindow, nullptr);
}

void TJsonViewer::HandleCommand(int32_t id) {
  switch (id) {
    case cmdCopy:
      CopyCell();
      break;
    case cmdCopyRows:
      CopySelectedRows();
      break;
    case cmdCopyColumn:
      CopyColumn();
      break;
    case cmdCopyAsJson:
      CopyAsJson();
      break;
    case cmdCopyJsonPath:
      CopyJsonPath();
      break;
    case cmdDarkTheme:
      FDarkTheme = !FDarkTheme;
      ApplyColors();
      break;
    case cmdFilters:
      FFilterRow = !FFilterRow;
      LayoutControls();
      break;
    case cmdHideColumn:
      HideColumn(FCurCol);
      break;
    case cmdShowAllColumns:
      ShowAllColumns();
      break;
    case cmdEditMode:
      EndCellEdit(true);
      FEditMode = !FEditMode;
      SetModeStatus(u"");
      break;
    case cmdFlatLevel0:
    case cmdFlatLevel1:
    case cmdFlatLevel2:
      SetFlatViewLevel(id - cmdFlatLevel0);
      break;
    case cmdDeleteRow:
      DeleteRow(FCurRow);
      break;
    case cmdDeleteColumn:
      DeleteColumn(FCurCol);
      break;
    case cmdInsertRowBelow:
      InsertRowBelow(FCurRow);
      break;
    case cmdSelectItem:
      SelectTreeItemForRow(FCurRow);
      break;
  }
}

} // namespace quorvel
