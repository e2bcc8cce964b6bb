// The viewer's keyboard as a user meets it: the cell cursor and its status
// part, scrolling, the focus cycle, the focus the viewer window passes on,
// the keys handed back to the host, and the links that Alt+click opens.
#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Opens with "rows" shown: the only container after a scalar first member.
const char kDocument[] = R"({"title": "t", "rows": [
 {"id": 1, "name": "one", "link": "https://example.com/a", "note": "x"},
 {"id": 2, "name": "two", "link": "example.org", "note": "y"},
 {"id": 3, "name": "three", "link": "file:///C:/Windows/System32/cmd.exe", "note": "z"},
 {"id": 4, "name": "four", "link": "HTTP://EXAMPLE.NET", "note": "w"},
 {"id": 5, "name": "five", "link": "nodot", "note": "v"},
 {"id": 6, "name": "six", "link": "ftp://example.com", "note": "u"}
]})";

class KeyboardTest : public ViewerTest {
 protected:
  void SetUp() override {
    // The document opens on "rows", so the grid shows that array's four members as columns, in
    // member order.
    viewer = host.Open(host.WriteFile("doc.json", kDocument));
    ASSERT_NE(viewer, nullptr);
    c = ViewerControls(viewer);
    ASSERT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"id", L"name", L"link", L"note"}));
  }
  // TCM_SETCURSEL does not notify the parent, so TCN_SELCHANGE is sent by hand and the queue
  // pumped. Page 0 is the grid page and page 1 the text page.
  void ShowPage(int page) {
    SendMessageW(c.tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
    Pump();
  }
  // A zero width is how these tests hide a column. The cursor and digit cases expect the viewer to
  // skip such columns.
  void HideColumns(const std::vector<int>& cols) {
    for (int col : cols) SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), 0);
  }
  // This changes only the on-screen order. order[i] is the column index shown at position i, so
  // {3, 2, 1, 0} shows "note" leftmost.
  void SetOrder(std::vector<int> order) {
    SendMessageW(c.grid, LVM_SETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
  }
  HWND viewer = nullptr;
  // It starts without a viewer and is rebuilt in each SetUp.
  ViewerControls c{nullptr};
};

// One arrow key, pressed with or without Ctrl.
struct Press {
  int key;
  bool ctrl;
};

// Columns are hidden first, then reordered, then the keys are pressed from a fresh viewer. status
// is the expected cell part, " row:column", both 1-based.
struct CursorCase {
  std::vector<int> hidden;
  std::vector<int> order;
  std::vector<Press> keys;
  const wchar_t* status;
};

TEST_F(KeyboardTest, CursorMovesByColumnIndexAndSkipsHiddenColumns) {
  const Press down{VK_DOWN, false}, up{VK_UP, false}, left{VK_LEFT, false}, right{VK_RIGHT, false};
  const Press ctrlDown{VK_DOWN, true}, ctrlUp{VK_UP, true}, ctrlLeft{VK_LEFT, true}, ctrlRight{VK_RIGHT, true};
  // For example, with column 1 hidden, Right from "id" lands on " 1:3". With order {3, 2, 1, 0},
  // Right still goes from index 0 to index 1, not to the neighbour on screen.
  const CursorCase cases[] = {
      {{}, {}, {}, L" 1:1"},
      {{}, {}, {down, down}, L" 3:1"},
      {{}, {}, {up}, L" 1:1"},
      {{}, {}, {ctrlDown}, L" 6:1"},
      {{}, {}, {ctrlDown, down, ctrlUp}, L" 1:1"},
      {{}, {}, {right, right, right, right}, L" 1:4"},
      {{}, {}, {left}, L" 1:1"},
      {{1}, {}, {right}, L" 1:3"},
      {{1}, {}, {right, left}, L" 1:1"},
      {{0}, {}, {down}, L" 2:1"},         // a hidden current column stays
      {{0}, {}, {right, left}, L" 1:2"},  // the hidden edge
      {{0, 3}, {}, {ctrlRight}, L" 1:3"},
      {{0, 3}, {}, {ctrlRight, ctrlLeft}, L" 1:2"},
      {{3}, {}, {right, right, right}, L" 1:3"},
      {{}, {3, 2, 1, 0}, {right}, L" 1:2"},  // dragged columns: still by index
  };
  for (const CursorCase& k : cases) {
    // Reopening per case keeps widths, order and cursor from earlier cases out of the next one.
    host.Close(viewer);
    SetUp();
    HideColumns(k.hidden);
    if (!k.order.empty()) SetOrder(k.order);
    for (const Press& p : k.keys) PressKey(c.grid, p.key, p.ctrl);
    EXPECT_EQ(CellStatus(viewer), k.status) << "case " << (&k - cases);
    // The row is the text between the leading space and the colon, so " 3:1" gives "3", and row
    // index 2 must be the only selected row.
    std::wstring row = std::wstring(k.status).substr(1, std::wstring(k.status).find(L':') - 1);
    EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{std::stoi(row) - 1}) << "case " << (&k - cases);
  }
}

TEST_F(KeyboardTest, ShiftDownLeavesOneRowSelected) {
  // With rows 0, 2 and 4 selected, Up leaves a single row, 3, selected.
  SelectRows(c.grid, {0, 2, 4});
  PressKey(c.grid, VK_UP);
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{3});
  SelectRows(c.grid, {1, 3});
  // Shift does not extend a range here. From {1, 3}, Shift+Down leaves only row 4 selected and
  // focused, shown 1-based as " 5:1".
  PressKey(c.grid, VK_DOWN, false, true);
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{4});
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 4);
  EXPECT_EQ(CellStatus(viewer), L" 5:1");
  // One selected row that is not the focused one.
  SelectRows(c.grid, {});
  // Focus goes on row 0 and selection on row 3. Down then moves from the selected row (3 to 4),
  // and the focus follows it.
  LVITEMW state = {};
  state.stateMask = state.state = LVIS_FOCUSED;
  SendMessageW(c.grid, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  state.stateMask = state.state = LVIS_SELECTED;
  SendMessageW(c.grid, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
  PressKey(c.grid, VK_DOWN);
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{4});
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 4);
}

TEST_F(KeyboardTest, WideColumnsScrollIntoViewAndLeftAtTheEdgeScrollsHome) {
  // Four columns of 500 pixels each are wider than the grid, so reaching column 4 must scroll the
  // grid horizontally.
  for (int col = 0; col < 4; ++col) SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), 500);
  PressKey(c.grid, VK_RIGHT);
  PressKey(c.grid, VK_RIGHT);
  PressKey(c.grid, VK_RIGHT);
  EXPECT_EQ(CellStatus(viewer), L" 1:4");
  int scrolled = HorizontalScroll(c.grid);
  EXPECT_GT(scrolled, 0);
  PressKey(c.grid, VK_RIGHT);  // the last column: nothing moves
  EXPECT_EQ(HorizontalScroll(c.grid), scrolled);
  PressKey(c.grid, VK_UP);  // the first row: nothing moves
  EXPECT_EQ(HorizontalScroll(c.grid), scrolled);
  EXPECT_EQ(CellStatus(viewer), L" 1:4");
  // Ctrl+Left jumps to the first column and scrolls back to 0.
  PressKey(c.grid, VK_LEFT, true);
  EXPECT_EQ(CellStatus(viewer), L" 1:1");
  EXPECT_EQ(HorizontalScroll(c.grid), 0);
  // LVM_SCROLL moves the view 120 pixels without moving the cell cursor. Left at column 1 has no
  // column to move to but still resets the scroll.
  SendMessageW(c.grid, LVM_SCROLL, 120, 0);
  ASSERT_GT(HorizontalScroll(c.grid), 0);
  PressKey(c.grid, VK_LEFT);
  EXPECT_EQ(CellStatus(viewer), L" 1:1");
  EXPECT_EQ(HorizontalScroll(c.grid), 0) << "Left at the left edge shows the grid's first pixels";
}

TEST_F(KeyboardTest, ArrowsOutsideTheGridKeepTheirMeaning) {
  // Arrow keys on the tree are left to the tree, and the grid's cell cursor does not take them.
  HTREEITEM root = TreeRoot(c.tree);
  TreeExpand(c.tree, root);
  TreeSelect(c.tree, root);
  PressKey(c.tree, VK_DOWN);
  EXPECT_NE(TreeSelection(c.tree), root) << "the tree moved its own selection";
  EXPECT_EQ(GetFocus(), c.tree);
}

TEST_F(KeyboardTest, CtrlTabCyclesBetweenTreeAndContent) {
  struct {
    int page;
    HWND from;
    HWND to;
  } cases[] = {
      {0, c.tree, c.grid}, {0, c.grid, c.tree},     {0, c.tabs, c.tree},
      {1, c.tree, c.textView}, {1, c.textView, c.tree},
  };
  for (const auto& k : cases) {
    ShowPage(k.page);
    PressKey(k.from, VK_TAB, true);
    EXPECT_EQ(GetFocus(), k.to) << "page " << k.page << " from " << ClassOf(k.from);
  }
  ShowPage(0);
  // From outside the viewer: to the content.
  SetFocus(host.Window());
  // The modifier order, as in the other calls here, is Ctrl, Shift, Alt. The key goes straight to
  // the viewer window, and the modifiers are reset at once so later keys are not seen with Ctrl.
  SetModifiers(true, false, false);
  SendMessageW(viewer, WM_KEYDOWN, VK_TAB, 1);
  SetModifiers(false, false, false);
  EXPECT_EQ(GetFocus(), c.grid);
}

TEST_F(KeyboardTest, ViewerWindowPassesItsFocusToTheContent) {
  // Focusing the host first makes SetFocus(viewer) a real focus change. The viewer then passes
  // focus to the control of the page shown.
  SetFocus(host.Window());
  SetFocus(viewer);
  EXPECT_EQ(GetFocus(), c.grid);
  ShowPage(1);
  SetFocus(host.Window());
  SetFocus(viewer);
  EXPECT_EQ(GetFocus(), c.textView);
}

// settings is the settings text in force for the key. forwarded tells whether the host window gets
// both the key and the focus.
struct ForwardCase {
  int key;
  bool ctrl;
  const char* settings;
  bool forwarded;
};

TEST_F(KeyboardTest, HostKeysGoToTheHostWindow) {
  const ForwardCase cases[] = {
      {VK_ESCAPE, false, "", true},
      {VK_F3, false, "", true},
      {VK_F5, true, "", true},
      {VK_F7, false, "", true},
      {VK_F11, false, "", true},
      {'F', true, "", true},
      {'F', false, "", false},
      {'1', false, "", true},
      {'8', false, "", true},
      {'9', false, "", false},
      {'1', true, "", false},  // Ctrl+1 sorts or does nothing, never forwarded
      {'3', false, "disable-num-keys=1\r\n", false},
      {'N', true, "", true},
      {'P', false, "disable-np-keys=1\r\n", false},
      {'Q', false, "", false},
      {'Q', false, "exit-by-q=1\r\n", true},
      {'C', false, "", false},
      {VK_RETURN, false, "", false},
  };
  // HostKeys records the key-downs that reach the host window, with their lParam.
  HostKeys keys(host.Window());
  for (HWND window : {c.grid, c.tree, c.textView, c.tabs}) {
    for (const ForwardCase& k : cases) {
      // Each case's settings replace the previous case's, so an empty string brings back the
      // defaults.
      host.WriteSettings(k.settings);
      keys.Clear();
      // The text view takes keys only while its page shows. Page 1 is shown for it and page 0
      // restored after each case.
      if (window == c.textView) ShowPage(1);
      PressKey(window, k.key, k.ctrl);
      std::vector<int> expected;
      if (k.forwarded) expected.push_back(k.key);
      EXPECT_EQ(keys.Received(), expected) << ClassOf(window) << " key " << k.key << " ctrl " << k.ctrl;
      EXPECT_EQ(GetFocus(), k.forwarded ? host.Window() : window) << ClassOf(window) << " key " << k.key;
      if (k.forwarded) {
        EXPECT_NE(keys.LastLParam() & (1 << 24), 0) << "extended-key flag";
        // Bits 16 to 23 of lParam hold the scan code, so the forwarded message must carry the scan
        // code of the same key.
        EXPECT_EQ((keys.LastLParam() >> 16) & 0xFF, static_cast<LPARAM>(MapVirtualKeyW(k.key, MAPVK_VK_TO_VSC)));
      }
      if (window == c.textView) ShowPage(0);
    }
  }
}

// What a keyboard sends for one key: its key-down, the character it makes
// and its key-up, through the message loop.
void TypeKey(HWND window, int key, wchar_t character, bool shift = false) {
  SetFocus(window);
  SetModifiers(false, shift, false);
  // The scan code goes in bits 16 to 23 and a repeat count of 1 in the low word.
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  // Posting rather than sending lets the three messages reach the window through the message loop
  // in Pump, in order, as typed input does.
  PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), scan | 1);
  PostMessageW(window, WM_CHAR, static_cast<WPARAM>(character), scan | 1);
  // 0xC0000001 sets the previous-state and transition bits that a key-up carries, with a repeat
  // count of 1.
  PostMessageW(window, WM_KEYUP, static_cast<WPARAM>(key), scan | 0xC0000001);
  Pump();
  SetModifiers(false, false, false);
}

TEST_F(KeyboardTest, TypedCharactersLeaveTheSelectionWhereItIs) {
  struct TypeCase {
    int key;
    wchar_t character;
    bool shift;
  };
  // Several of these characters come from keys that do something when pressed (1, N, P, Q,
  // Shift+C). Typed as characters, none of them may move the selection from row 4.
  const TypeCase cases[] = {{'X', L'x', false}, {'O', L'o', false}, {'T', L't', false}, {'1', L'1', false},
                            {'9', L'9', false}, {'C', L'C', true},  {'N', L'n', false}, {'P', L'p', false},
                            {'Q', L'q', false}};
  for (const TypeCase& k : cases) {
    SelectRows(c.grid, {3});
    Pump();
    TypeKey(c.grid, k.key, k.character, k.shift);
    EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{3}) << "after " << static_cast<char>(k.character);
    EXPECT_EQ(CellStatus(viewer).substr(0, 3), L" 4:") << "after " << static_cast<char>(k.character);
  }
}

struct CopyCase {
  std::vector<int> selected;
  const char* settings;
  bool ctrl, shift;
  // copied is the text expected in the clipboard after the key.
  const wchar_t* copied;  // null: the key was not handled and the clipboard kept its text
};

TEST_F(KeyboardTest, CKeyCopiesOnTheGrid) {
  const wchar_t* column = L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix";
  const wchar_t* rows = L"1\tone\thttps://example.com/a\tx\r\n2\ttwo\texample.org\ty";
  // After Right the current column is "name". Ctrl+C copies that column for all six rows, while
  // Shift+C copies the selected rows tab-separated. With copy-column=1, plain C copies the column
  // only when more than one row is selected.
  const CopyCase cases[] = {
      {{0}, "", true, false, column},
      {{0, 1}, "", true, true, column},
      {{0, 1}, "", false, true, rows},
      {{0, 1}, "copy-column=1\r\n", false, true, column},
      {{0, 1}, "copy-column=1\r\n", false, false, column},
      {{0}, "copy-column=1\r\n", false, false, nullptr},
      {{0, 1}, "", false, false, nullptr},
  };
  HostKeys keys(host.Window());
  // This moves the cell cursor to "name", the column the column copies take.
  PressKey(c.grid, VK_RIGHT);
  for (const CopyCase& k : cases) {
    host.WriteSettings(k.settings);
    SelectRows(c.grid, k.selected);
    // A marker in the clipboard shows whether an unhandled key left it untouched.
    SetClipboard(L"<before>");
    PressKey(c.grid, 'C', k.ctrl, k.shift);
    EXPECT_EQ(Clipboard(), k.copied ? k.copied : L"<before>") << "case " << (&k - cases);
  }
  EXPECT_TRUE(keys.Received().empty()) << "C is never handed to the host";
  // The text view copies its own selection.
  ShowPage(1);
  // This selects the text view's first character.
  SendMessageW(c.textView, EM_SETSEL, 0, 1);
  SetClipboard(L"<before>");
  PressKey(c.textView, 'C', true);
  EXPECT_EQ(Clipboard(), L"[") << "the first character of the rows array";
}

// The header's sort arrow: the column sorted, or -1.
int SortedColumn(HWND grid) {
  // The sort arrow is read from the grid's header. Header item indices are column indices, not
  // screen positions, so the result stays an index when columns are dragged.
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  for (int i = 0, n = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) return i;
  }
  return -1;
}

// digit is the character code, which for '0' to '9' is also the virtual key. sorted is the header
// index that should carry the arrow.
struct DigitCase {
  std::vector<int> hidden;
  std::vector<int> order;
  int digit;
  const char* settings;
  int sorted;  // -1: nothing sorted
};

TEST_F(KeyboardTest, CtrlDigitSortsByVisibleColumnsOnScreen) {
  const DigitCase cases[] = {
      {{}, {}, '1', "", 0},
      {{}, {3, 2, 1, 0}, '1', "", 3},       // the leftmost on screen
      {{}, {3, 2, 1, 0}, '2', "", 2},
      {{0}, {}, '1', "", 1},                // hidden columns do not count
      {{1, 2}, {}, '3', "", -1},            // only two visible
      {{}, {}, '0', "", 0},                 // the current column
      {{0}, {}, '0', "", -1},               // ... hidden
      {{}, {}, '1', "disable-num-keys=1\r\n", -1},
  };
  HostKeys keys(host.Window());
  for (const DigitCase& k : cases) {
    // Each case starts from a new, unsorted viewer so that only its own key sets an arrow.
    host.Close(viewer);
    SetUp();
    host.WriteSettings(k.settings);
    HideColumns(k.hidden);
    if (!k.order.empty()) SetOrder(k.order);
    keys.Clear();
    PressKey(c.grid, k.digit, true);
    EXPECT_EQ(SortedColumn(c.grid), k.sorted) << "case " << (&k - cases);
    EXPECT_TRUE(keys.Received().empty()) << "Ctrl+digits are never handed to the host";
  }
}

TEST_F(KeyboardTest, CtrlSpaceShowsHiddenColumnsAgain) {
  HideColumns({1, 2});
  // The key is pressed on the tree, not the grid, and all four columns must still come back.
  PressKey(c.tree, VK_SPACE, true);
  for (int col = 0; col < 4; ++col) EXPECT_GT(ColumnWidth(c.grid, col), 0) << col;
}

TEST_F(KeyboardTest, FilterBoxesPassOnlyCtrlTabAndSendEscToTheGrid) {
  // The tab control's child with id 1001 is taken as the filter box under test.
  HWND filter = FindChild(c.tabs, 1001);
  ASSERT_NE(filter, nullptr);
  HostKeys keys(host.Window());
  // Keys that go to the host elsewhere stay in the filter box. Esc hands the focus to the grid.
  for (int key : {VK_F3, VK_ESCAPE, int('N'), int('1')}) {
    PressKey(filter, key);
    if (key == VK_ESCAPE) {
      EXPECT_EQ(GetFocus(), c.grid);
    } else {
      EXPECT_EQ(GetFocus(), filter) << key;
    }
  }
  EXPECT_TRUE(keys.Received().empty()) << "nothing typed in a filter reaches the host";
  PressKey(filter, VK_TAB, true);
  EXPECT_EQ(GetFocus(), c.tree);
}

TEST_F(KeyboardTest, AltClickOpensOnlyWebLinks) {
  // ShellCalls records the shell calls made by the viewer's module, so a link is checked without
  // really opening.
  ShellCalls shell(host.Module());
  ASSERT_TRUE(shell.Installed());
  const struct {
    int row;
    int col;
    const wchar_t* opened;  // null: nothing
  } cases[] = {
      {0, 2, L"https://example.com/a"},
      {1, 2, L"https://example.org"},
      {2, 2, nullptr},  // another scheme that could start a program
      {3, 2, L"HTTP://EXAMPLE.NET"},
      {4, 2, nullptr},  // no dot
      {5, 2, nullptr},
      {1, 0, nullptr},  // "2"
  };
  for (const auto& k : cases) {
    size_t before = shell.Calls().size();
    SelectRows(c.grid, {k.row});
    // The NM_CLICK is built as the grid would send it and sent to the tab control, the grid's
    // parent.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = c.grid;
    click.hdr.idFrom = kGridId;
    click.hdr.code = static_cast<UINT>(NM_CLICK);
    click.iItem = k.row;
    click.iSubItem = k.col;
    SetModifiers(false, false, true);
    SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
    SetModifiers(false, false, false);
    // Every Alt+click moves the cell cursor to the clicked cell, whether or not a link opens.
    EXPECT_EQ(CellStatus(viewer), L" " + std::to_wstring(k.row + 1) + L":" + std::to_wstring(k.col + 1));
    if (!k.opened) {
      EXPECT_EQ(shell.Calls().size(), before) << k.row;
      continue;
    }
    ASSERT_EQ(shell.Calls().size(), before + 1) << k.row;
    const ShellCalls::Call& call = shell.Calls().back();
    EXPECT_EQ(call.file, k.opened);
    EXPECT_EQ(call.verb, L"open");
    // No parameters and no directory are passed, only the link itself.
    EXPECT_FALSE(call.parameters);
    EXPECT_FALSE(call.directory);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
  }
  // Without a selected row nothing opens; a click without Alt opens nothing either.
  SelectRows(c.grid, {});
  // First a click with Alt but no selected row, then a click on row 0 without Alt. Three calls
  // stay the count from the table: rows 0, 1 and 3.
  SetModifiers(false, false, true);
  NMITEMACTIVATE click = {};
  click.hdr = {c.grid, kGridId, static_cast<UINT>(NM_CLICK)};
  click.iItem = 0;
  click.iSubItem = 2;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  SetModifiers(false, false, false);
  SelectRows(c.grid, {0});
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(shell.Calls().size(), 3u);
}

} // namespace
