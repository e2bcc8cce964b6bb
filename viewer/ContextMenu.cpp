// The grid's context menu (which column it works on, its greyed and checked
// entries, where it opens) and the commands 5000 to 5016 behind its entries
// and the flat-level menu.
#include "viewer/uViewer.h"

#include <string>

namespace quorvel {

namespace {

// Destroys the popup menu on every way out of the menu code.
class TPopupMenu {
 public:
  TPopupMenu() : FMenu(CreatePopupMenu()) {}
  ~TPopupMenu() {
    if (FMenu) DestroyMenu(FMenu);
  }
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;
  HMENU get() const { return FMenu; }

 private:
  HMENU FMenu;
};

void Append(HMENU menu, const wchar_t* text, int id, bool grey = false, bool check = false) {
  UINT flags = MF_STRING | (grey ? MF_GRAYED : 0u) | (check ? MF_CHECKED : 0u);
  AppendMenuW(menu, flags, static_cast<UINT_PTR>(id), text);
}

void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

HWND GridHeader(HWND grid) { return reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0)); }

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

  TPopupMenu menu;
  HMENU m = menu.get();
  if (!m) return;
  Append(m, L"Copy", 5000);
  Append(m, L"Copy row(s) (Shift+C)", 5001);
  Append(m, L"Copy column (Ctrl+C)", 5002);
  Append(m, L"Copy as JSON", 5003);
  Append(m, L"Copy JSONPath", 5004);
  Separator(m);
  Append(m, L"Select corresponding item", 5016,
         !(row >= 0 && static_cast<size_t>(row) < FViewRowNodes.size()));
  Separator(m);
  Append(m, L"Hide column", 5007);
  Append(m, L"Show all columns (Ctrl+Space)", 5008);
  Separator(m);
  Append(m, L"Insert row below", 5015, !CanInsertRow(row));
  Append(m, L"Delete row", 5013, !CanEditRows(row));
  Append(m, L"Delete column", 5014, !CanDeleteColumn(col));
  Separator(m);
  Append(m, L"Filters", 5006, false, FFilterRow);
  Append(m, L"Edit mode (Ctrl+E)", 5009, false, FEditMode);
  Append(m, L"Dark theme", 5005, false, FDarkTheme);

  if (fromKeyboard) point = KeyboardMenuPoint(*this);
  TrackPopupMenu(m, TPM_RIGHTBUTTON, point.x, point.y, 0, FWindow, nullptr);
}

void TJsonViewer::HandleCommand(int32_t id) {
  switch (id) {
    case 5000:
      CopyCell();
      break;
    case 5001:
      CopySelectedRows();
      break;
    case 5002:
      CopyColumn();
      break;
    case 5003:
      CopyAsJson();
      break;
    case 5004:
      CopyJsonPath();
      break;
    case 5005:
      FDarkTheme = !FDarkTheme;
      ApplyColors();
      break;
    case 5006:
      FFilterRow = !FFilterRow;
      LayoutControls();
      break;
    case 5007:
      HideColumn(FCurCol);
      break;
    case 5008:
      ShowAllColumns();
      break;
    case 5009:
      EndCellEdit(true);
      FEditMode = !FEditMode;
      SetModeStatus(u"");
      break;
    case 5010:
    case 5011:
    case 5012:
      SetFlatViewLevel(id - 5010);
      break;
    case 5013:
      DeleteRow(FCurRow);
      break;
    case 5014:
      DeleteColumn(FCurCol);
      break;
    case 5015:
      InsertRowBelow(FCurRow);
      break;
    case 5016:
      SelectTreeItemForRow(FCurRow);
      break;
  }
}

} // namespace quorvel
