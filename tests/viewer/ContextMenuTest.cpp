// The grid's context menu as it opens (entries, grey and checked states,
// the column under the mouse, where it opens from the keyboard) and the
// commands behind its ids.
#include "tests/support/KeyPlay.h"
#include "tests/support/MenuUser.h"
#include "tests/support/TableReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Opens with "rows" shown: the only container after a scalar first member.
const char kDocument[] = R"({"title": "t", "rows": [
 {"id": 1, "name": "one", "note": "x"},
 {"id": 2, "name": "two", "note": "y"},
 {"id": 3, "name": "three", "note": "z"}
]})";

class ContextMenuTest : public ViewerTest {
 protected:
  void SetUp() override {
    // WriteFile puts the document on disk and Open returns the viewer window; the next line stops
    // the test when none came back.
    viewer = host.Open(host.WriteFile("doc.json", kDocument));
    ASSERT_NE(viewer, nullptr);
    c = ViewerControls(viewer);
    // The header check proves the table of "rows" is shown and not the top level, before any test
    // relies on column positions.
    ASSERT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"id", L"name", L"note"}));
  }
  // WM_CONTEXTMENU at a screen point (or from the keyboard: -1, -1).
  // The entries are read, then the menu is closed with Esc.
  MenuSeen OpenMenu(HWND to, int x, int y) { return ContextMenuAt(to, x, y); }
  // Coordinates -1, -1 are what Windows sends with WM_CONTEXTMENU when the menu key or Shift+F10
  // asks for the menu, so the viewer must pick the position itself.
  MenuSeen OpenMenuFromKeyboard() { return OpenMenu(viewer, -1, -1); }
  HWND viewer = nullptr;
  ViewerControls c{nullptr};
};

TEST_F(ContextMenuTest, EntriesInOrderWithTheirStates) {
  MenuSeen menu = OpenMenuFromKeyboard();
  ASSERT_TRUE(menu.opened);
  std::vector<std::wstring> texts;
  std::vector<UINT> ids;
  // Separators read as "-" and carry no id worth checking, so ids keeps only the 14 commands,
  // paired with texts by position: Copy is 5000, Select corresponding item 5016, Filters 5006,
  // Edit mode 5009, Dark theme 5005.
  for (const MenuEntry& e : menu.entries) {
    texts.push_back(e.text);
    if (e.text != L"-") ids.push_back(e.id);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Copy", L"Copy row(s) (Shift+C)", L"Copy column (Ctrl+C)",
                                              L"Copy as JSON", L"Copy JSONPath", L"-", L"Select corresponding item",
                                              L"-", L"Hide column", L"Show all columns (Ctrl+Space)", L"-",
                                              L"Insert row below", L"Delete row", L"Delete column", L"-",
                                              L"Filters", L"Edit mode (Ctrl+E)", L"Dark theme"}));
  EXPECT_EQ(ids, (std::vector<UINT>{5000, 5001, 5002, 5003, 5004, 5016, 5007, 5008, 5015, 5013, 5014, 5006, 5009,
                                    5005}));
  for (const MenuEntry& e : menu.entries) {
    if (e.text == L"-") continue;
    // Outside edit mode nothing structural can be done; the row exists.
    bool grey = e.id == 5015 || e.id == 5013 || e.id == 5014;
    // The grey ids 5015, 5013 and 5014 are Insert row below, Delete row and Delete column; every
    // other entry, Hide column included, stays enabled.
    EXPECT_EQ(e.grey, grey) << e.id;
    EXPECT_EQ(e.checked, e.id == 5006) << e.id << ": only the filter row is on";
  }
}

TEST_F(ContextMenuTest, SwitchesFlipTheirFlagsAndChecks) {
  // 5005, 5006 and 5009 are Dark theme, Filters and Edit mode; one command flips each, so
  // afterwards only Filters is unchecked.
  for (WPARAM id : {5005, 5006, 5009}) SendMessageW(viewer, WM_COMMAND, id, 0);
  MenuSeen menu = OpenMenuFromKeyboard();
  ASSERT_TRUE(menu.opened);
  EXPECT_TRUE(menu.Find(5005)->checked);
  EXPECT_FALSE(menu.Find(5006)->checked);
  EXPECT_TRUE(menu.Find(5009)->checked);
  // A second pass flips each back to the state the fresh viewer had.
  for (WPARAM id : {5005, 5006, 5009}) SendMessageW(viewer, WM_COMMAND, id, 0);
  menu = OpenMenuFromKeyboard();
  EXPECT_FALSE(menu.Find(5005)->checked);
  EXPECT_TRUE(menu.Find(5006)->checked);
  EXPECT_FALSE(menu.Find(5009)->checked);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("dark-theme"), "<none>") << "twice gives the first state back";
  EXPECT_EQ(host.Setting("filter-row"), "<none>");
}

TEST_F(ContextMenuTest, SelectCorrespondingItemNeedsAVisibleRow) {
  // With no row selected, a click at iItem -1, below the last row, is sent to the tabs control as
  // the grid's NM_CLICK notification, so the viewer has no current row.
  SelectRows(c.grid, {});
  NMITEMACTIVATE click = {};  // a click below the rows
  click.hdr = {c.grid, kGridId, static_cast<UINT>(NM_CLICK)};
  click.iItem = -1;
  click.iSubItem = 0;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  MenuSeen menu = OpenMenuFromKeyboard();
  ASSERT_TRUE(menu.opened);
  // Only Select corresponding item (5016) greys without a row; the copy and column entries stay
  // enabled.
  EXPECT_TRUE(menu.Find(5016)->grey);
  for (UINT id : {5000u, 5001u, 5002u, 5003u, 5004u, 5007u, 5008u}) EXPECT_FALSE(menu.Find(id)->grey) << id;
}

TEST_F(ContextMenuTest, RightClickOnAHeaderMakesItsColumnCurrent) {
  std::wstring status = CellStatus(viewer);
  ASSERT_EQ(status, L" 1:1");
  // Centre of the third header item, column index 2, in screen coordinates.
  POINT point = GridHeaderItemCentre(c.grid, 2);
  MenuSeen menu = OpenMenu(viewer, point.x, point.y);
  ASSERT_TRUE(menu.opened);
  EXPECT_EQ(menu.rect.left, point.x) << "TPM_RIGHTBUTTON alone: the top-left corner at the point";
  EXPECT_EQ(menu.rect.top, point.y);
  EXPECT_EQ(CellStatus(viewer), status) << "the status bar still shows the previous cell";
  // Down moves from row 1 to row 2 in the column the right-click picked, which is how the test
  // reads the current column back.
  PressKey(c.grid, VK_DOWN);
  EXPECT_EQ(CellStatus(viewer), L" 2:3") << "the column stayed current after the menu was dismissed";

  // A cell under the mouse gives its column; a point right of the last column keeps it.
  RECT cell = {};
  // For LVM_GETSUBITEMRECT, top carries the subitem index (1, the name column) and left the kind
  // of rectangle; wParam 0 is the first row.
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(c.grid, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
  POINT inCell = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(c.grid, &inCell);
  OpenMenu(viewer, inCell.x, inCell.y);
  // Up goes back from row 2 to row 1 and shows column 2, the one under the earlier right-click.
  PressKey(c.grid, VK_UP);
  EXPECT_EQ(CellStatus(viewer), L" 1:2");
  RECT client = {};
  GetClientRect(c.grid, &client);
  // Two pixels in from the bottom-right of the grid's client area lies past the last column and
  // row, so no cell is hit.
  POINT empty = {client.right - 2, client.bottom - 2};
  ClientToScreen(c.grid, &empty);
  OpenMenu(viewer, empty.x, empty.y);
  PressKey(c.grid, VK_DOWN);
  EXPECT_EQ(CellStatus(viewer), L" 2:2");
}

TEST_F(ContextMenuTest, FromTheKeyboardItOpensAtTheCurrentCell) {
  // Down then Right makes row 2, column 2 current, whose rectangle is read next as item 1, subitem
  // 1.
  PressKey(c.grid, VK_DOWN);
  PressKey(c.grid, VK_RIGHT);
  ASSERT_EQ(CellStatus(viewer), L" 2:2");
  RECT cell = {};
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(c.grid, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  // The menu is expected with its top-left at the cell's bottom-left corner, in screen
  // coordinates.
  POINT corner = {cell.left, cell.bottom};
  ClientToScreen(c.grid, &corner);
  MenuSeen menu = OpenMenuFromKeyboard();
  ASSERT_TRUE(menu.opened);
  EXPECT_EQ(menu.rect.left, corner.x);
  EXPECT_EQ(menu.rect.top, corner.y);
  PressKey(c.grid, VK_DOWN);
  EXPECT_EQ(CellStatus(viewer), L" 3:2") << "no hit test: the current cell stays";

  // Any child passes the request up; on the text page the menu opens at its top left.
  SendMessageW(c.tabs, TCM_SETCURSEL, 1, 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the test sends it itself to make the viewer swap
  // pages.
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
  POINT origin = {0, 0};
  ClientToScreen(c.textView, &origin);
  // The request starts at the text view rather than the viewer, and from the keyboard, so its
  // position comes from the text view's client origin.
  menu = OpenMenu(c.textView, -1, -1);
  ASSERT_TRUE(menu.opened);
  EXPECT_EQ(menu.rect.left, origin.x);
  EXPECT_EQ(menu.rect.top, origin.y);
}

TEST_F(ContextMenuTest, CommandsOutsideTheTableDoNothing) {
  // 4999 and 5017 sit just below and above the lowest and highest menu ids, 5000 and 5016; each
  // such command returns 0.
  for (WPARAM id : {WPARAM{4999}, WPARAM{5017}, WPARAM{6000}}) EXPECT_EQ(SendMessageW(viewer, WM_COMMAND, id, 0), 0);
  host.Close(viewer);
  // With no setting changed, no settings file exists after closing.
  EXPECT_FALSE(host.SettingsExist());
}

} // namespace
