// Editing driven through the keys and the context menu as a user does it:
// the edit-mode switch, Enter into the cell editor, the keys inside the
// editor, Ctrl+S, the menu's structure entries per kind of table, and the
// structure commands chosen from the menu. Every message box and popup menu
// is answered from a second thread with a time limit, so nothing waits forever.
#include "tests/support/EditTestSupport.h"
#include "tests/support/KeyPlay.h"
#include "tests/support/MenuUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Fixture that writes each test's JSON into the host's folder, opens it at the root table and
// keeps every viewer it opened, so TearDown can close any still alive. The field file always names
// the most recently written document.
class EditKeysTest : public ViewerTest {
 protected:
  // The box script is started before any close so its thread is already waiting when a save
  // question appears. IsWindow skips viewers that a test already closed, so none is closed twice.
  void TearDown() override {
    // A viewer left modified would ask on the host's close: No, from a second thread.
    BoxScript boxes({});
    for (HWND viewer : opened_)
      if (IsWindow(viewer)) host.Close(viewer);
    boxes.Wait();
  }
  // A viewer opens outside edit mode (the first test expects an empty mode text after opening with
  // editMode false), so one cmdEditMode command turns it on. The name's extension picks the kind
  // of document; the JSON Lines cases pass doc.jsonl.
  ViewerControls Open(const std::string& json, bool editMode = true, const std::string& name = "doc.json") {
    file = host.WriteFile(name, json);
    ViewerControls c = OpenAtRoot(host, file);
    opened_.push_back(c.viewer);
    if (editMode) Command(c, cmdEditMode);
    return c;
  }
  // Closes a viewer that should ask nothing; true when it asked nonetheless.
  bool CloseQuietly(const ViewerControls& c) {
    // Wait returns the texts of the boxes that appeared while the script ran, so any text at all
    // means the close asked something.
    BoxScript boxes({});
    host.Close(c.viewer);
    return !boxes.Wait().empty();
  }
  void ShowPage(const ViewerControls& c, int page) {
    // TCM_SETCURSEL changes the tab without notifying the parent, so TCN_SELCHANGE is sent by hand
    // to make the viewer show the page. Page 1 is the one holding textView, page 0 the grid.
    SendMessageW(c.tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
    Pump();
  }
  // WM_CONTEXTMENU at a screen point, or from the keyboard (-1, -1).
  // The entry with the text choose is chosen; without one the menu is only read.
  MenuSeen Menu(const ViewerControls& c, const std::wstring& choose = L"", int x = -1, int y = -1) {
    // The entry text goes in as a one-element list; with the default empty text the menu is opened
    // and closed without a choice.
    return ContextMenuAt(c.viewer, x, y, {choose});
  }
  // Rewritten by every Open, so ReadFileBytes after a save reads the document of the current case.
  fs::path file;

 private:
  // Every viewer from Open, in order, including ones already closed.
  std::vector<HWND> opened_;
};

// Each case presses Ctrl+E or Ctrl+R twice on one control: the first press turns edit mode on, the
// second off, so both keys toggle the same switch.
TEST_F(EditKeysTest, CtrlEAndCtrlRSwitchEditModeWhereverTheKeysReachTheDispatcher) {
  struct Case {
    const char* where;
    int page;
    bool switches;  // a filter box passes only Ctrl+Tab on
  } cases[] = {{"grid", 0, true},  {"tree", 0, true},   {"tabs", 0, true},
               {"viewer", 0, true}, {"text", 1, true}, {"filter", 0, false}};
  // Opened outside edit mode so each case starts from an empty mode text.
  ViewerControls c = Open(R"([{"a": 1}, {"a": 2}])", false);
  // Records every key the viewer forwards to the host window; cleared before each key pair.
  HostKeys keys(host.Window());
  // The first filter box is a child of the tabs control, the one place where Ctrl+E and Ctrl+R do
  // nothing.
  HWND filter = FindChild(c.tabs, kFirstFilterId);
  ASSERT_NE(filter, nullptr);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.where);
    // The text case needs page 1 visible for textView to receive keys; page 0 is restored at the
    // end of each case.
    ShowPage(c, t.page);
    std::string where = t.where;
    HWND window = where == "grid"     ? c.grid
                  : where == "tree"   ? c.tree
                  : where == "tabs"   ? c.tabs
                  : where == "viewer" ? c.viewer
                  : where == "text"   ? c.textView
                                      : filter;
    for (int key : {'E', 'R'}) {
      keys.Clear();
      PressKey(window, key, true);
      EXPECT_EQ(ModeStatus(c), t.switches ? L" EDIT MODE" : L"") << char(key);
      PressKey(window, key, true);
      EXPECT_EQ(ModeStatus(c), L"") << char(key);
      // Without Ctrl the letters switch nothing.
      PressKey(window, key);
      EXPECT_EQ(ModeStatus(c), L"") << char(key);
      EXPECT_TRUE(keys.Received().empty()) << "never handed to the host";
    }
    ShowPage(c, 0);
  }
  // The menu's check mark follows the keys.
  PressKey(c.grid, 'E', true);
  // Opened from the keyboard with nothing chosen, only to read the check mark of the edit-mode
  // entry.
  MenuSeen menu = Menu(c);
  ASSERT_TRUE(menu.opened);
  EXPECT_TRUE(menu.Find(cmdEditMode)->checked);
  PressKey(c.grid, 'R', true);
  menu = Menu(c);
  EXPECT_FALSE(menu.Find(cmdEditMode)->checked);

  // A refused text in the editor: the switch still happens, the editor stays
  // with its text, and the mode text replaces the refusal.
  PressKey(c.grid, 'E', true);
  // Enter opens the editor on the first cell, whose value 1 is a number, so the text x is refused
  // and the editor stays open with the refusal shown.
  PressKey(c.grid, VK_RETURN);
  TypeAndEnter(c, L"x");
  HWND editor = Editor(c);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(ModeStatus(c), L" INVALID NUMBER");
  // Counting starts here: each of the two mode switches below first tries to commit the pending x,
  // is refused and beeps, yet still switches.
  Beeps beeps(host.Module());
  PressKey(editor, 'E', true);
  EXPECT_EQ(ModeStatus(c), L"");
  EXPECT_EQ(Editor(c), editor);
  EXPECT_EQ(TextOf(editor), L"x");
  PressKey(editor, 'R', true);
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  EXPECT_EQ(Editor(c), editor);
  EXPECT_EQ(beeps.Count(), 2u) << "each refused commit beeps";
  // Esc drops the refused x, so nothing was changed and the close must not ask.
  Key(editor, VK_ESCAPE);
  EXPECT_FALSE(CloseQuietly(c));
}

TEST_F(EditKeysTest, TheModeTextFollowsTheSwitchAndTheModifiedFlag) {
  ViewerControls c = Open("[1, 2]");
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  PressKey(c.grid, VK_RETURN);
  // The trailing star marks an unsaved change; 5 replaces the first element.
  TypeAndEnter(c, L"5");
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
  // Three Ctrl+E presses from the tree go off, on, off: outside edit mode the text becomes
  // MODIFIED while a change is unsaved, and the star stays throughout.
  const wchar_t* expected[] = {L" MODIFIED *", L" EDIT MODE *", L" MODIFIED *"};
  for (const wchar_t* text : expected) {
    PressKey(c.tree, 'E', true);
    EXPECT_EQ(ModeStatus(c), text);
  }
  // Outside edit mode Enter opens nothing and the changes can still be saved.
  PressKey(c.grid, VK_RETURN);
  EXPECT_EQ(Editor(c), nullptr);
  // Saving works outside edit mode; the saved file has 5 in place of 1.
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  EXPECT_EQ(Flat(ReadFileBytes(file)), "[5,2]");
  // After the save the star is gone, so turning edit mode back on shows the plain text.
  PressKey(c.grid, 'R', true);
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  EXPECT_FALSE(CloseQuietly(c));
}

TEST_F(EditKeysTest, EnterOpensTheEditorOnTheCurrentCellInEditModeOnly) {
  struct Case {
    const char* name;
    std::string json;
    bool editMode;
    std::vector<int> moves;  // arrow keys on the grid first
    bool noRow;              // a click below the rows takes the current row away
    bool onTree;             // Enter goes to the tree instead
    const wchar_t* editor;   // the editor's text, or null: none opens
    const wchar_t* status;
    bool beep;
  } cases[] = {
      {"current cell", R"([{"a": 1, "b": "x"}, {"a": 2, "b": "y"}])", true, {VK_DOWN, VK_RIGHT}, false, false,
       L"y", L" EDITING", false},
      {"first cell", "[7]", true, {}, false, false, L"7", L" EDITING", false},
      {"member name", R"({"k": 1})", true, {}, false, false, nullptr, L" READ ONLY", true},
      {"a container cell", R"({"k": [1]})", true, {VK_RIGHT}, false, false, nullptr, L" READ ONLY", true},
      {"no current row", "[7, 8]", true, {}, true, false, nullptr, L" EDIT MODE", false},
      {"outside edit mode", "[7, 8]", false, {VK_DOWN}, false, false, nullptr, L"", false},
      {"in the tree", "[7, 8]", true, {}, false, true, nullptr, L" EDIT MODE", false},
  };
  // Every case opens a fresh viewer, so the moves and clicks of one case never reach the next.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = Open(t.json, t.editMode);
    for (int key : t.moves) PressKey(c.grid, key);
    // Row -1 is a click below the last row, which leaves no current row.
    if (t.noRow) ClickCell(c, -1, 0);
    // Enter must move neither the tree selection nor the cell cursor; both are taken before the
    // key and compared after.
    HTREEITEM selected = TreeSelection(c.tree);
    std::wstring cell = CellStatus(c.viewer);
    Beeps beeps(host.Module());
    HostKeys keys(host.Window());
    PressKey(t.onTree ? c.tree : c.grid, VK_RETURN);
    HWND editor = Editor(c);
    EXPECT_EQ(editor != nullptr, t.editor != nullptr);
    if (editor && t.editor) {
      EXPECT_EQ(TextOf(editor), t.editor);
      EXPECT_EQ(GetFocus(), editor);
      // Over the current cell.
      RECT bounds = {};
      // The cell status reads " row:column", both 1-based. LVM_GETSUBITEMRECT takes the item in
      // wParam, the subitem in top and the rectangle kind in left. Example: the current-cell case
      // after Down and Right shows " 2:2", giving item 1 and subitem 1, the cell holding y.
      bounds.top = static_cast<int>(std::stoi(cell.substr(cell.find(L':') + 1))) - 1;
      bounds.left = LVIR_BOUNDS;
      SendMessageW(c.grid, LVM_GETSUBITEMRECT, std::stoi(cell.substr(1)) - 1, reinterpret_cast<LPARAM>(&bounds));
      EXPECT_EQ(RectInParent(editor).left, bounds.left);
      EXPECT_EQ(RectInParent(editor).top, bounds.top);
    } else {
      EXPECT_EQ(GetFocus(), t.onTree ? c.tree : c.grid) << "the key went on to the control";
    }
    EXPECT_EQ(ModeStatus(c), t.status);
    EXPECT_EQ(beeps.Count(), t.beep ? 1u : 0u);
    EXPECT_TRUE(keys.Received().empty()) << "Enter is never handed to the host";
    EXPECT_EQ(TreeSelection(c.tree), selected);
    EXPECT_EQ(CellStatus(c.viewer), cell);
    // Esc closes the editor without a change, so the close asks nothing.
    if (editor) Key(editor, VK_ESCAPE);
    EXPECT_FALSE(CloseQuietly(c));
  }
}

TEST_F(EditKeysTest, AKeyboardOnlyEditWalksDownAColumn) {
  // Each round is Enter, typed value, Enter, Down, using the keyboard alone. The committed value
  // must give the focus back to the grid, or Down would go to the editor.
  ViewerControls c = Open(R"([{"n": 1}, {"n": 2}, {"n": 3}])");
  for (const wchar_t* value : {L"10", L"20", L"30"}) {
    PressKey(c.grid, VK_RETURN);
    ASSERT_NE(Editor(c), nullptr) << value;
    TypeAndEnter(c, value);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(GetFocus(), c.grid) << "the keyboard goes on in the grid";
    PressKey(c.grid, VK_DOWN);
  }
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"10", L"20", L"30"}));
  // Esc cancels: the typed text is dropped and the grid has the keys again.
  PressKey(c.grid, VK_UP);
  PressKey(c.grid, VK_RETURN);
  ASSERT_NE(Editor(c), nullptr);
  // The text is replaced without Enter, so only Esc decides its fate; row 1 keeps 20.
  SetWindowTextW(Editor(c), L"99");
  Key(Editor(c), VK_ESCAPE);
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GetFocus(), c.grid);
  EXPECT_EQ(GridCell(c.grid, 1, 0), L"20");
  CtrlS(c.grid);
  // Esc touched nothing, so the save holds only the three values committed by Enter.
  EXPECT_EQ(Flat(ReadFileBytes(file)), R"([{"n":10},{"n":20},{"n":30}])");
  EXPECT_FALSE(CloseQuietly(c));
}

TEST_F(EditKeysTest, InTheEditorHostKeysStayAndCtrlTabKeepsThePendingEdit) {
  // A key the host would get elsewhere stays in the editor: a key that makes
  // a character types it there, as in any edit control.
  struct Case {
    int key;
    bool ctrl;
    // Settings text written before that key; only Q is tried with exit-by-q turned on, and it
    // still types a q.
    const char* settings;
    const wchar_t* typed;
  } cases[] = {
      {VK_F3, false, "", L""},  {VK_F5, false, "", L""}, {VK_F7, false, "", L""},  {VK_F11, false, "", L""},
      {'F', true, "", L""},     {'N', false, "", L"n"},  {'N', true, "", L""},     {'P', false, "", L"p"},
      {'1', false, "", L"1"},   {'8', false, "", L"8"},  {'Q', false, "exit-by-q=1\r\n", L"q"},
      {VK_TAB, true, "", L""},  {VK_LEFT, false, "", L""}, {VK_RIGHT, false, "", L""}, {VK_UP, false, "", L""},
      {VK_DOWN, true, "", L""},
  };
  // Down then Enter opens the editor on row 2, column a, whose value is two.
  ViewerControls c = Open(R"([{"a": "one", "b": 2}, {"a": "two", "b": 3}])");
  PressKey(c.grid, VK_DOWN);
  PressKey(c.grid, VK_RETURN);
  HWND editor = Editor(c);
  ASSERT_NE(editor, nullptr);
  // Created after the editor opened, so only the keys pressed inside the editor are checked.
  HostKeys keys(host.Window());
  for (const Case& t : cases) {
    SCOPED_TRACE("key " + std::to_string(t.key) + (t.ctrl ? " with Ctrl" : ""));
    // Rewritten for every key, so each key runs with the settings of its own case.
    host.WriteSettings(t.settings);
    // The text is reset and the caret put after its seven characters, so a key that types a
    // character appends it to pending.
    SetWindowTextW(editor, L"pending");
    SendMessageW(editor, EM_SETSEL, 7, 7);
    keys.Clear();
    PressKey(editor, t.key, t.ctrl);
    EXPECT_TRUE(keys.Received().empty());
    EXPECT_EQ(Editor(c), editor);
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(TextOf(editor), std::wstring(L"pending") + t.typed);
    EXPECT_EQ(CellStatus(c.viewer), L" 2:1") << "the cell cursor stays";
    EXPECT_EQ(ModeStatus(c), L" EDITING");
  }
  // Reset once more so the commit below does not depend on what the last key typed.
  SetWindowTextW(editor, L"pending");
  // The pending text is still the one that Enter commits.
  Key(editor, VK_RETURN);
  EXPECT_EQ(GridCell(c.grid, 1, 0), L"pending");
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
  CtrlS(c.grid);
  EXPECT_EQ(Flat(ReadFileBytes(file)), R"([{"a":"one","b":2},{"a":"pending","b":3}])");
  EXPECT_FALSE(CloseQuietly(c));
}

TEST_F(EditKeysTest, APendingEditIsCommittedWhenTheUserMovesOn) {
  struct Case {
    const char* name;
    // Ctrl+E, Ctrl+R and the menu entry turn edit mode off, giving MODIFIED; Ctrl+S commits and
    // saves; every other event keeps edit mode on with the change unsaved.
    const wchar_t* status;  // right after the event
  } cases[] = {
      {"Ctrl+E in the editor", L" MODIFIED *"},
      {"Ctrl+R in the editor", L" MODIFIED *"},
      {"Ctrl+S in the editor", L" SAVED"},
      {"the menu's edit mode", L" MODIFIED *"},
      {"the focus to the tree", L" EDIT MODE *"},
      {"a vertical scroll", L" EDIT MODE *"},
      {"the mouse wheel", L" EDIT MODE *"},
      {"a header click", L" EDIT MODE *"},
      {"the viewer resized", L" EDIT MODE *"},
      {"another tree node", L" EDIT MODE *"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // A fresh viewer per case; the list node's table is shown and its first cell, 3, is edited to
    // 5 without pressing Enter.
    ViewerControls c = Open(R"({"list": [3, 1, 2], "other": [0]})");
    TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"list"));
    Pump();
    PressKey(c.grid, VK_RETURN);
    HWND editor = Editor(c);
    ASSERT_NE(editor, nullptr);
    SetWindowTextW(editor, L"5");
    std::string name = t.name;
    if (name == "Ctrl+E in the editor") {
      PressKey(editor, 'E', true);
    } else if (name == "Ctrl+R in the editor") {
      PressKey(editor, 'R', true);
    } else if (name == "Ctrl+S in the editor") {
      PressKey(editor, 'S', true);
    } else if (name == "the menu's edit mode") {
      MenuSeen menu = Menu(c, L"Edit mode (Ctrl+E)");
      EXPECT_TRUE(menu.chosen);
    } else if (name == "the focus to the tree") {
      SetFocus(c.tree);
      Pump();
    } else if (name == "a vertical scroll") {
      SendMessageW(c.grid, WM_VSCROLL, SB_LINEDOWN, 0);
      Pump();
    } else if (name == "the mouse wheel") {
      // The wheel delta goes in the high word of wParam; minus one WHEEL_DELTA is one notch
      // towards the user.
      SendMessageW(c.grid, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
      Pump();
    } else if (name == "a header click") {
      NMLISTVIEW click = {};
      // Sent to the viewer as the grid's parent receives it; iItem is -1 because a column click
      // names no item.
      click.hdr = {c.grid, kGridId, static_cast<UINT>(LVN_COLUMNCLICK)};
      click.iItem = -1;
      click.iSubItem = 0;
      SendMessageW(c.viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
      Pump();
    } else if (name == "the viewer resized") {
      RECT rect = RectInParent(c.viewer);
      // Shrinks the viewer by 20 pixels each way from its place in the parent.
      MoveWindow(c.viewer, 0, 0, Width(rect) - 20, Height(rect) - 20, TRUE);
      Pump();
    } else if (name == "another tree node") {
      TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"other"));
      Pump();
    }
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), t.status);
    // Saved from the tree in every case; after the Ctrl+S case this save writes the same content
    // again.
    CtrlS(c.tree);
    EXPECT_EQ(Flat(ReadFileBytes(file)), R"({"list":[5,1,2],"other":[0]})");
    EXPECT_FALSE(CloseQuietly(c));
  }
}

TEST_F(EditKeysTest, CtrlSSavesWhereverTheKeysReachTheDispatcher) {
  struct Case {
    const char* name;
    // False means Ctrl+E turned edit mode off after the change, before Ctrl+S.
    bool editMode;  // when Ctrl+S is pressed
    bool change;    // a value was changed first, in edit mode
    const char* where;
    const wchar_t* status;
    bool saved;
  } cases[] = {
      {"edit mode, nothing changed", true, false, "grid", L" NO CHANGES", false},
      {"edit mode, changed", true, true, "grid", L" SAVED", true},
      {"edit mode, from the tree", true, true, "tree", L" SAVED", true},
      {"edit mode, from the text page", true, true, "text", L" SAVED", true},
      {"edit mode, from the tabs", true, true, "tabs", L" SAVED", true},
      {"edit mode, from a filter box", true, true, "filter", L" EDIT MODE *", false},
      {"outside edit mode, nothing changed", false, false, "grid", L" NO CHANGES", false},
      {"outside edit mode, changed before", false, true, "grid", L" SAVED", true},
  };
  const std::string json = R"([{"a": 1}, {"a": 2}])";
  // One recorder across all cases, cleared before each Ctrl+S.
  HostKeys keys(host.Window());
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = Open(json);
    if (t.change) {
      PressKey(c.grid, VK_RETURN);
      // 9 replaces the first cell, the a of the first object.
      TypeAndEnter(c, L"9");
    }
    // Open started in edit mode, so this one Ctrl+E turns it off.
    if (!t.editMode) PressKey(c.grid, 'E', true);
    std::string where = t.where;
    if (where == "text") ShowPage(c, 1);
    HWND window = where == "grid"   ? c.grid
                  : where == "tree" ? c.tree
                  : where == "tabs" ? c.tabs
                  : where == "text" ? c.textView
                                    : FindChild(c.tabs, kFirstFilterId);
    ASSERT_NE(window, nullptr);
    keys.Clear();
    PressKey(window, 'S', true);
    EXPECT_EQ(ModeStatus(c), t.status);
    // A save writes the document indented by two spaces with CRLF line ends; without one the file
    // keeps the compact text it was written with.
    EXPECT_EQ(ReadFileBytes(file), t.saved ? "[\r\n  {\r\n    \"a\": 9\r\n  },\r\n  {\r\n    \"a\": 2\r\n  }\r\n]" : json);
    EXPECT_TRUE(keys.Received().empty()) << "Ctrl+S is never handed to the host";
    // S alone saves nothing.
    std::wstring before = ModeStatus(c);
    // Pressed on the grid whatever window Ctrl+S went to.
    PressKey(c.grid, 'S');
    EXPECT_EQ(ModeStatus(c), before);
    if (t.saved) {
      // Saved: a second Ctrl+S has nothing to write, and the close asks nothing.
      PressKey(c.grid, 'S', true);
      EXPECT_EQ(ModeStatus(c), L" NO CHANGES");
      EXPECT_FALSE(CloseQuietly(c));
    } else if (t.change) {
      // The filter box saved nothing, so the change is still pending and the close asks; No
      // discards it.
      EXPECT_TRUE(CloseAnswering(host, c.viewer, IDNO)) << "still modified";
    } else {
      EXPECT_FALSE(CloseQuietly(c));
    }
  }
}

TEST_F(EditKeysTest, TheMenusStructureEntriesFollowTheKindOfTable) {
  struct Case {
    const char* name;
    std::string settings;
    std::string fileName;
    std::string json;
    bool editMode;
    // Row and column of the clicked cell, counted from 0.
    int row, col;  // the current cell; row -1: a click below the rows
    bool insert, deleteRow, deleteColumn, selectItem;  // enabled
  } cases[] = {
      {"array of objects", "", "doc.json", R"([{"a": 1, "b": 2}, {"a": 3}])", true, 1, 1, true, true, true, true},
      {"array of objects, no current row", "", "doc.json", R"([{"a": 1}])", true, -1, 0, false, false, true, false},
      {"array of objects, a member named Element", "", "doc.json", R"([{"Element": 1}])", true, 0, 0, true, true,
       false, true},
      {"object, its names", "", "doc.json", R"({"a": 1, "b": [2]})", true, 0, 0, true, true, false, true},
      {"object, its values", "", "doc.json", R"({"a": 1, "b": [2]})", true, 1, 1, true, true, false, true},
      {"array of scalars", "", "doc.json", "[1, 2]", true, 1, 0, true, true, false, true},
      {"flat table, key path column", "FlatViewLevel=1\r\n", "doc.json", R"([{"id": 1, "pos": {"x": 2}}])", true, 0,
       1, true, true, true, true},
      {"flat table of arrays", "FlatViewLevel=1\r\n", "doc.json", "[[1, 2], [3, 4]]", true, 0, 1, false, true, false,
       true},
      {"flat object, its Attribute column", "FlatViewLevel=1\r\n", "doc.json", R"({"r1": {"a": 1}, "r2": {"a": 2}})",
       true, 0, 0, true, true, false, true},
      {"flat object, a key column", "FlatViewLevel=1\r\n", "doc.json", R"({"r1": {"a": 1}, "r2": {"a": 2}})", true,
       1, 1, true, true, true, true},
      {"scalar", "", "doc.json", "5", true, 0, 0, false, false, false, true},
      {"JSON Lines", "", "doc.jsonl", "{\"a\": 1}\n{\"a\": 2}\n", true, 1, 0, true, true, true, true},
      {"JSON Lines outside edit mode", "", "doc.jsonl", "{\"a\": 1}\n{\"a\": 2}\n", false, 1, 0, false, false, false,
       true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // Written for every case, so a FlatViewLevel from one case does not shape the next table.
    host.WriteSettings(t.settings);
    ViewerControls c = Open(t.json, t.editMode, t.fileName);
    // Clearing the selection first makes sure the click below the rows leaves no row current.
    if (t.row < 0) SelectRows(c.grid, {});
    ClickCell(c, t.row, t.col);
    MenuSeen menu = Menu(c);
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(!menu.Find(cmdInsertRowBelow)->grey, t.insert);
    EXPECT_EQ(!menu.Find(cmdDeleteRow)->grey, t.deleteRow);
    EXPECT_EQ(!menu.Find(cmdDeleteColumn)->grey, t.deleteColumn);
    EXPECT_EQ(!menu.Find(cmdSelectItem)->grey, t.selectItem);
    EXPECT_EQ(menu.Find(cmdEditMode)->checked, t.editMode);
    // Across every kind of table and either mode, these entries are never grey.
    for (UINT id : {cmdCopy, cmdCopyRows, cmdCopyColumn, cmdCopyAsJson, cmdCopyJsonPath, cmdHideColumn,
                    cmdShowAllColumns, cmdFilters, cmdEditMode, cmdDarkTheme})
      EXPECT_FALSE(menu.Find(id)->grey) << id;
    EXPECT_FALSE(CloseQuietly(c));
  }
}

// Each structure entry chosen from the menu does what the command of its id
// does when it arrives as WM_COMMAND.
TEST_F(EditKeysTest, StructureEntriesAndTheirCommandIdsDoTheSame) {
  struct Case {
    const wchar_t* entry;
    int id;
    const wchar_t* question;  // null: nothing is asked
    // A row reads as its cells joined by a bar. From row 0, column b: Delete row leaves 3|4,
    // Delete column leaves a with 1 and 3, Insert row below puts 0|0 after row 0.
    std::vector<std::wstring> headers, rows;
  } cases[] = {
      {L"Delete row", cmdDeleteRow, L"Delete this row?", {L"a", L"b"}, {L"3|4"}},
      {L"Delete column", cmdDeleteColumn, L"Delete column \"b\"?", {L"a"}, {L"1", L"3"}},
      {L"Insert row below", cmdInsertRowBelow, nullptr, {L"a", L"b"}, {L"1|2", L"0|0", L"3|4"}},
  };
  for (const Case& t : cases) {
    for (bool fromMenu : {true, false}) {
      SCOPED_TRACE(std::wstring(t.entry) + (fromMenu ? L" from the menu" : L" as WM_COMMAND"));
      // A fresh viewer for each entry and each route, so both routes start from the same two rows.
      ViewerControls c = Open(R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}])");
      ClickCell(c, 0, 1);
      // One Yes is ready; Insert row below asks nothing, so its answer goes unused and no text is
      // recorded.
      BoxScript boxes(Answers({IDYES}));
      if (fromMenu) {
        MenuSeen menu = Menu(c, t.entry);
        EXPECT_TRUE(menu.chosen);
      } else {
        Command(c, t.id);
      }
      // Waiting for the box thread before reading its texts and the grid.
      boxes.Wait();
      EXPECT_EQ(boxes.Texts(), t.question ? std::vector<std::wstring>{t.question} : std::vector<std::wstring>{});
      EXPECT_EQ(GridHeaders(c.grid), t.headers);
      EXPECT_EQ(GridRows(c.grid), t.rows);
      EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
      // Every route leaves a change, so the close asks; No discards it.
      EXPECT_TRUE(CloseAnswering(host, c.viewer, IDNO));
    }
  }
}

TEST_F(EditKeysTest, DeleteColumnFromTheMenuWorksOnTheColumnUnderTheMouse) {
  ViewerControls c = Open(R"([{"a": 1, "b": 2, "c": 3}, {"a": 4, "b": 5, "c": 6}])");
  // The current cell is in column a, while the mouse points at column c's header; the question
  // must name c.
  ClickCell(c, 1, 0);
  // No first, which must delete nothing; then Yes, which deletes c, so a and b remain.
  for (int button : {IDNO, IDYES}) {
    SCOPED_TRACE(button == IDYES ? "Yes" : "No");
    POINT point = GridHeaderItemCentre(c.grid, 2);
    BoxScript boxes(Answers({button}));
    MenuSeen menu = Menu(c, L"Delete column", point.x, point.y);
    EXPECT_TRUE(menu.chosen);
    EXPECT_EQ(boxes.Wait(), std::vector<std::wstring>{L"Delete column \"c\"?"});
  }
  EXPECT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(StatusText(c.statusBar, 5), L" 1:1") << "the rebuilt table starts at the first cell";
  // "Delete row" works on the current row, wherever the mouse is.
  ClickCell(c, 1, 0);
  // The mouse is over column b's header, yet the current row is deleted, leaving 1|2.
  POINT point = GridHeaderItemCentre(c.grid, 1);
  BoxScript boxes(Answers({IDYES}));
  Menu(c, L"Delete row", point.x, point.y);
  EXPECT_EQ(boxes.Wait(), std::vector<std::wstring>{L"Delete this row?"});
  EXPECT_EQ(GridRows(c.grid), std::vector<std::wstring>{L"1|2"});
  CtrlS(c.grid);
  EXPECT_EQ(Flat(ReadFileBytes(file)), R"([{"a":1,"b":2}])");
  EXPECT_FALSE(CloseQuietly(c));
}

TEST_F(EditKeysTest, AGreyEntryCannotBeChosen) {
  // In an array of scalars Delete column is grey, as the table of menu states shows.
  ViewerControls c = Open("[1, 2]");
  Beeps beeps(host.Module());
  // No answers: any box that appeared would be recorded and checked as empty below.
  BoxScript boxes({});
  MenuSeen menu = Menu(c, L"Delete column");
  EXPECT_TRUE(menu.opened);
  EXPECT_FALSE(menu.chosen);
  EXPECT_TRUE(boxes.Wait().empty());
  EXPECT_EQ(beeps.Count(), 0u) << "refused by the menu itself, not by the command";
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_FALSE(CloseQuietly(c));
}

// The rebuild after an insertion does not lose what was typed.
TEST_F(EditKeysTest, InsertRowBelowKeepsAPendingEdit) {
  ViewerControls c = Open("[1, 2, 3]");
  PressKey(c.grid, VK_DOWN);
  PressKey(c.grid, VK_RETURN);
  ASSERT_NE(Editor(c), nullptr);
  // The editor is open on row 1, value 2, with 5 typed but not committed.
  SetWindowTextW(Editor(c), L"5");
  // The click makes row 0 current while the editor, on row 1, keeps the focus.
  ClickCell(c, 0, 0);
  EXPECT_EQ(GetFocus(), Editor(c));
  // The pending 5 lands in row 1 and the new 0 row goes below row 0, the current one: 1, 0, 5, 3.
  Command(c, cmdInsertRowBelow);
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1", L"0", L"5", L"3"}));
  // The document was changed, so the close asks; No discards the changes.
  EXPECT_TRUE(CloseAnswering(host, c.viewer, IDNO));
}

} // namespace
