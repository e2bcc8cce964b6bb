// The copy commands as the context menu's command ids start them: what lands
// on the clipboard for cells, rows, columns, JSON and JSONPath.
#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/ViewerIds.h"

using namespace viewer_test;
using namespace quorvel::ids;

namespace {

// The context menu's command, as the menu sends it.
std::wstring RunCommand(HWND viewer, int command) {
  // The marker shows whether the command wrote anything: a command that leaves the clipboard alone
  // returns "<before>" rather than an empty text.
  EXPECT_TRUE(SetClipboard(L"<before>"));
  SendMessageW(viewer, WM_COMMAND, static_cast<WPARAM>(command), 0);
  return Clipboard();
}

class CopyCommandsTest : public RootViewerTest {
 protected:
  // Ctrl is set in several tests; resetting it here keeps a failed assertion from leaving it down
  // for the next test.
  void TearDown() override { SetModifiers(false, false, false); }
};

const char kTable[] = R"([{"id": 1, "name": "one", "tag": "p"},
                          {"id": 2, "name": "two", "tag": "q"},
                          {"id": 3, "name": "three", "tag": "r"}])";

TEST_F(CopyCommandsTest, CopyTakesTheFirstSelectedRowInTheCurrentColumn) {
  HWND viewer = OpenJson(kTable);
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  struct Case {
    std::vector<int> selected;
    int col;
    const wchar_t* text;
  };
  // {} with column 1 gives "one": with no row selected the copy still reads row 0, the row
  // ClickCell made current; {1, 2} gives row 1's tag "q", the first selected; columns -1 and 7 lie
  // outside the three columns and copy an empty text.
  const Case cases[] = {{{}, 1, L"one"}, {{2}, 0, L"3"}, {{1, 2}, 2, L"q"}, {{2}, -1, L""}, {{2}, 7, L""}};
  for (const Case& k : cases) {
    // The click sets the current column; the selection is replaced afterwards.
    ClickCell(c, 0, k.col);
    SelectRows(c.grid, k.selected);
    EXPECT_EQ(RunCommand(viewer, cmdCopy), k.text) << k.col;
  }
}

TEST_F(CopyCommandsTest, CopyInTheTextViewCopiesItsSelection) {
  HWND viewer = OpenJson(kTable);
  ViewerControls c(viewer);
  // TCM_SETCURSEL alone sends no TCN_SELCHANGE, so the notification is sent by hand to swap to the
  // text page.
  SendMessageW(c.tabs, TCM_SETCURSEL, 1, 0);
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
  SetFocus(c.textView);
  ASSERT_EQ(GetFocus(), c.textView);
  // chrg {0, -1} searches the whole text; the start of the match comes back, -1 when it is absent.
  FINDTEXTEXW find = {{0, -1}, L"three", {}};
  auto at = static_cast<LONG>(SendMessageW(c.textView, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(at, 0);
  // Four characters from the match start select "thre", proving the copy takes the text view's
  // selection and not a grid cell.
  CHARRANGE range = {at, at + 4};
  SendMessageW(c.textView, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(RunCommand(viewer, cmdCopy), L"thre");
}

TEST_F(CopyCommandsTest, RowsAndColumns) {
  struct Case {
    const char* settings;
    std::vector<int> selected;
    int command;
    int col;
    const wchar_t* text;
  };
  // With no selection Copy row(s) takes row 0; rows join with CRLF and no trailing one; an empty
  // column-delimiter falls back to a tab; Copy column takes every row whatever is selected, and
  // column -1 gives three empty values, so only the two CRLFs.
  const Case cases[] = {
      {"", {}, cmdCopyRows, 0, L"1\tone\tp"},
      {"column-delimiter=;", {0, 2}, cmdCopyRows, 0, L"1;one;p\r\n3;three;r"},
      {"column-delimiter=", {1}, cmdCopyRows, 0, L"2\ttwo\tq"},
      {"", {0, 2}, cmdCopyColumn, 1, L"one\r\ntwo\r\nthree"},
      {"", {}, cmdCopyColumn, 2, L"p\r\nq\r\nr"},
      {"", {1}, cmdCopyColumn, -1, L"\r\n\r\n"},
  };
  for (const Case& k : cases) {
    // The settings are written before opening, since each case opens a new viewer.
    host.WriteSettings(k.settings);
    HWND viewer = OpenJson(kTable);
    ViewerControls c(viewer);
    // A hidden column is still copied by these commands.
    SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
    ClickCell(c, 0, k.col);
    SelectRows(c.grid, k.selected);
    EXPECT_EQ(RunCommand(viewer, k.command), k.text) << k.settings << " " << k.command << " " << k.col;
    host.Close(viewer);
  }
}

TEST_F(CopyCommandsTest, EmptyGridCopiesEmptyTexts) {
  HWND viewer = OpenJson("[]");
  ViewerControls c(viewer);
  ASSERT_EQ(GridRowCount(c.grid), 0);
  // Each result is "" and not "<before>", so even an empty copy replaces the clipboard.
  for (int command : {cmdCopy, cmdCopyRows, cmdCopyColumn}) EXPECT_EQ(RunCommand(viewer, command), L"") << command;
}

TEST_F(CopyCommandsTest, CopyAsJsonForms) {
  struct Case {
    const char* json;
    std::vector<int> selected;
    bool ctrl;
    const wchar_t* text;
  };
  // Without Ctrl the JSON is indented by two spaces on CRLF lines; with Ctrl it is one line.
  // Numbers take the 17-digit exponent form, null turns into the string "null", and the object's
  // member values come out as strings. Element columns give a plain array, nested cells "[Object]"
  // and "[Array]", a missing member is left out and no selection gives "".
  const Case cases[] = {
      {R"([1, true, null, "abc"])", {0, 1, 2, 3}, false,
       L"[\r\n  1.0000000000000000E+000,\r\n  true,\r\n  \"null\",\r\n  \"abc\"\r\n]"},
      {R"({"n": 5, "t": true, "s": "x"})", {0, 1}, false, L"{\r\n  \"n\" : \"5\",\r\n  \"t\" : \"true\"\r\n}"},
      {R"([{"Element": 1}, {"Element": "x"}])", {0, 1}, true, L"[1.0000000000000000E+000, \"x\"]"},
      {R"([{"a": 0.5, "b": "-2"}, {"b": 1e5}])", {0, 1}, true,
       L"[{ \"a\" : 5.0000000000000000E-001, \"b\" : \"-2\" }, { \"b\" : \"1e5\" }]"},
      {R"([{"a": {"k": 1}, "b": [2]}])", {0}, true, L"[{ \"a\" : \"[Object]\", \"b\" : \"[Array]\" }]"},
      {R"([{"a": 1}, {"a": 2}])", {}, true, L""},
      // Strings are written whole, U+0000 escaped like any control character.
      {R"(["x\ty", "nul\u0000end", "a\nb"])", {0, 1, 2}, true, L"[\"x\\ty\", \"nul\\u0000end\", \"a\\nb\"]"},
      {R"([{"k": "a\u0000b", "n": "\u0000"}])", {0}, true, L"[{ \"k\" : \"a\\u0000b\", \"n\" : \"\\u0000\" }]"},
      {R"({"a\u0000x": "1", "a\u0000y": "2"})", {0, 1}, true,
       L"{ \"a\\u0000x\" : \"1\", \"a\\u0000y\" : \"2\" }"},
  };
  // In column b, whose first row holds the string "-2", the number 1e5 of the second row comes out
  // as the string "1e5".
  for (const Case& k : cases) {
    HWND viewer = OpenJson(k.json);
    ViewerControls c(viewer);
    SelectRows(c.grid, k.selected);
    // Ctrl is read while the command runs and chooses the one-line form; it is released before the
    // next case.
    SetModifiers(k.ctrl, false, false);
    EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson), k.text) << k.json;
    SetModifiers(false, false, false);
    host.Close(viewer);
  }
}

TEST_F(CopyCommandsTest, CopyAsJsonFollowsDisplayOrderAndLeavesOutHiddenColumns) {
  HWND viewer = OpenJson(kTable);
  ViewerControls c(viewer);
  int order[3] = {2, 0, 1};  // "tag" dragged to the front
  // The display order puts column 2 first; width 0 on column 1 hides name, which the JSON leaves
  // out, unlike the row and column copies.
  SendMessageW(c.grid, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  // Rows come out in grid order, row 0 before row 2, though 2 was selected first.
  SelectRows(c.grid, {2, 0});
  SetModifiers(true, false, false);
  EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson),
            L"[{ \"tag\" : \"p\", \"id\" : 1.0000000000000000E+000 }, { \"tag\" : \"r\", \"id\" : 3.0000000000000000E+000 }]");
}

// Flat columns that show one name: every value keeps a member, the later
// columns' names marked " (2)", " (3)", ...
TEST_F(CopyCommandsTest, CopyAsJsonOfFlatColumnsAlikeKeepsEveryValue) {
  // FlatViewLevel=1 shows a nested object's members as columns named with dots, such as a.b.
  host.WriteSettings("FlatViewLevel=1\r\n");
  struct Case {
    const char* json;
    const wchar_t* text;
  };
  // A nested a.b and a flat "a.b" both show "a.b", so the second becomes "a.b (2)"; a name holding
  // U+0001 stays apart from the nested a.b and is written escaped; an object of objects puts each
  // row's key under Attribute, pushing the member Attribute to "Attribute (2)".
  const Case cases[] = {
      {R"([{"a": {"b": 1}, "a.b": 2}, {"a": {"b": 3}, "a.b": 4}])",
       L"[{ \"a.b\" : 1.0000000000000000E+000, \"a.b (2)\" : 2.0000000000000000E+000 }]"},
      {R"([{"a\u0001b": "flat", "a": {"b": "nested"}, "z": 1}])",
       L"[{ \"a\\u0001b\" : \"flat\", \"a.b\" : \"nested\", \"z\" : 1.0000000000000000E+000 }]"},
      {R"({"r1": {"Attribute": "v", "x": "w"}})", L"[{ \"Attribute\" : \"r1\", \"Attribute (2)\" : \"v\", \"x\" : \"w\" }]"},
  };
  for (const Case& k : cases) {
    HWND viewer = OpenJson(k.json);
    ASSERT_NE(viewer, nullptr) << k.json;
    ViewerControls c(viewer);
    // Only row 0 is selected, so each result holds one object.
    SelectRows(c.grid, {0});
    SetModifiers(true, false, false);
    EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson), k.text) << k.json;
    SetModifiers(false, false, false);
    host.Close(viewer);
  }
}

TEST_F(CopyCommandsTest, CopyAsJsonOfAValueCopiesTheCellAndOfNoColumnsNothing) {
  HWND viewer = OpenJson(R"({"s": "hello", "o": {}})");
  ViewerControls c(viewer);
  HTREEITEM root = TreeRoot(c.tree);
  // A scalar member selected in the tree shows as one Value column.
  TreeSelect(c.tree, TreeChild(c.tree, root, L"s"));
  ASSERT_EQ(GridHeaders(c.grid), std::vector<std::wstring>{L"Value"});
  ClickCell(c, 0, 0);
  SelectRows(c.grid, {0});
  // For a single value the cell text is copied bare, without quotes or brackets.
  EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson), L"hello");

  TreeSelect(c.tree, TreeChild(c.tree, root, L"o"));
  // Deleting column 0 until the call fails empties the header, leaving the grid with no column.
  while (SendMessageW(c.grid, LVM_DELETECOLUMN, 0, 0)) {
  }
  ASSERT_TRUE(GridHeaders(c.grid).empty());
  EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson), L"<before>") << "no column: the clipboard is left alone";
}

TEST_F(CopyCommandsTest, MissingCellsAreLeftOutOfJson) {
  // The setting names the text shown for a missing cell; a cell equal to it counts as missing, so
  // row 2 gives {} while "--x" is kept.
  host.WriteSettings("missing-attribute-value=--");
  HWND viewer = OpenJson(R"([{"a": 1}, {"b": "--x"}, {"a": "--"}])");
  ViewerControls c(viewer);
  SelectRows(c.grid, {0, 1, 2});
  SetModifiers(true, false, false);
  EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson),
            L"[{ \"a\" : 1.0000000000000000E+000 }, { \"b\" : \"--x\" }, {}]")
      << "a value that reads like the missing text is missing too";
}

TEST_F(CopyCommandsTest, JsonPathOfTreeItems) {
  // Names with dots, brackets or spaces need the bracket form; the accented letters stay in dot
  // form.
  HWND viewer = OpenJson(R"({"items": [0, 1, {"a.b[c] d": {"\u00fcn\u00ef": 1}}], "x": 2})");
  ViewerControls c(viewer);
  HTREEITEM root = TreeRoot(c.tree);
  HTREEITEM items = TreeChild(c.tree, root, L"items");
  // Each level is expanded before its children are looked up.
  TreeExpand(c.tree, items);
  HTREEITEM second = TreeChild(c.tree, items, L"[2]");
  TreeExpand(c.tree, second);
  HTREEITEM name = TreeChild(c.tree, second, L"a.b[c] d");
  TreeExpand(c.tree, name);
  HTREEITEM letters = TreeChild(c.tree, name, L"\u00fcn\u00ef");
  struct Case {
    HTREEITEM item;
    const wchar_t* path;
  };
  const Case cases[] = {{root, L"$"},
                        {items, L"$.items"},
                        {second, L"$.items[2]"},
                        {TreeChild(c.tree, items, L"[0]"), L"$.items[0]"},
                        {name, L"$.items[2]['a.b[c] d']"},
                        {letters, L"$.items[2]['a.b[c] d'].\u00fcn\u00ef"},
                        {TreeChild(c.tree, root, L"x"), L"$.x"}};
  for (const Case& k : cases) {
    ASSERT_NE(k.item, nullptr) << k.path;
    TreeSelect(c.tree, k.item);
    EXPECT_EQ(RunCommand(viewer, cmdCopyJsonPath), k.path);
  }
}

// Names that are no identifiers select exactly their member, the empty name included.
TEST_F(CopyCommandsTest, JsonPathQuotesNamesThatAreNoIdentifiers) {
  HWND viewer = OpenJson(R"({"a.b":{"c[0]":[1,2,{"x y":{"q'\"":[7]}}]},"":{"k":[0]}})");
  ViewerControls c(viewer);
  HTREEITEM item = TreeRoot(c.tree);
  // Walks down one label per level, expanding first, to the innermost [0].
  for (const wchar_t* label : {L"a.b", L"c[0]", L"[2]", L"x y", L"q'\"", L"[0]"}) {
    TreeExpand(c.tree, item);
    item = TreeChild(c.tree, item, label);
    ASSERT_NE(item, nullptr) << label;
  }
  TreeSelect(c.tree, item);
  // A single quote inside a name is escaped with a backslash; the double quote is written as it
  // is.
  EXPECT_EQ(RunCommand(viewer, cmdCopyJsonPath), L"$['a.b']['c[0]'][2]['x y']['q\\'\"'][0]");

  // The member with the empty name is the root's second child, taken by position.
  std::vector<HTREEITEM> top = TreeChildren(c.tree, TreeRoot(c.tree));
  ASSERT_EQ(top.size(), 2u);
  TreeExpand(c.tree, top[1]);
  HTREEITEM k = TreeChild(c.tree, top[1], L"k");
  ASSERT_NE(k, nullptr);
  TreeSelect(c.tree, k);
  EXPECT_EQ(RunCommand(viewer, cmdCopyJsonPath), L"$[''].k") << "not $..k, which selects every k";
}

// A large array shows its elements in range groups, which are no level of the path.
TEST_F(CopyCommandsTest, JsonPathSkipsRangeGroups) {
  std::string json = R"({"big": [)";
  // 12000 comma-separated integers, enough to split big into range groups.
  for (int i = 0; i < 12000; ++i) json += (i ? "," : "") + std::to_string(i);
  json += "]}";
  HWND viewer = OpenJson(json);
  ViewerControls c(viewer);
  HTREEITEM big = TreeChild(c.tree, TreeRoot(c.tree), L"big");
  TreeExpand(c.tree, big);
  std::vector<HTREEITEM> groups = TreeChildren(c.tree, big);
  // The 12000 elements fall into 12 groups; groups[10] holds element 10500.
  ASSERT_EQ(groups.size(), 12u);
  HTREEITEM group = groups[10];
  TreeExpand(c.tree, group);
  HTREEITEM element = TreeChild(c.tree, group, L"[10500]");
  ASSERT_NE(element, nullptr);
  TreeSelect(c.tree, element);
  EXPECT_EQ(RunCommand(viewer, cmdCopyJsonPath), L"$.big[10500]");
  TreeSelect(c.tree, group);
  EXPECT_EQ(RunCommand(viewer, cmdCopyJsonPath), L"$.big") << "a group stands for its container";
}

// Another program holding the clipboard open: a window of another thread has it.
class TClipboardHolder {
 public:
  // Starts the holding thread and waits up to 5 s for it to have tried opening the clipboard, so
  // Holds reads a settled value.
  TClipboardHolder() {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    WaitForSingleObject(opened_, 5000);
  }
  // Lets the thread close the clipboard and end, then frees the handles; each wait gives up after
  // 5 s.
  ~TClipboardHolder() {
    SetEvent(release_);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(opened_);
    CloseHandle(release_);
  }
  TClipboardHolder(const TClipboardHolder&) = delete;
  TClipboardHolder& operator=(const TClipboardHolder&) = delete;
  bool Holds() const { return holds_; }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* holder = static_cast<TClipboardHolder*>(self);
    // A message-only window gives OpenClipboard an owner on this thread; the clipboard stays open
    // until release_ is set or 10 s pass.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // holds_ is written before opened_ is signalled, so the constructor's wait orders it before
    // Holds reads it.
    holder->holds_ = window && OpenClipboard(window);
    SetEvent(holder->opened_);
    WaitForSingleObject(holder->release_, 10000);
    if (holder->holds_) CloseClipboard();
    if (window) DestroyWindow(window);
    return 0;
  }
  // Manual-reset events, unsignalled at first; as members declared before thread_ they exist
  // before the constructor body starts the thread.
  HANDLE opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
  bool holds_ = false;
};

// A copy whose text cannot reach the clipboard (held by another program, or
// no memory for the text) says so in the status bar; the next copy that
// succeeds takes the word back.
TEST_F(CopyCommandsTest, ACopyThatFailsSaysSo) {
  HWND viewer = OpenJson(kTable);
  ViewerControls c(viewer);
  ClickCell(c, 0, 1);
  SelectRows(c.grid, {0, 1});
  for (int command : {cmdCopy, cmdCopyRows, cmdCopyColumn, cmdCopyAsJson, cmdCopyJsonPath}) {
    ASSERT_TRUE(SetClipboard(L"<before>"));
    {
      TClipboardHolder other;
      ASSERT_TRUE(other.Holds());
      SendMessageW(viewer, WM_COMMAND, static_cast<WPARAM>(command), 0);
      // The mode pane of the status bar shows the failure while the clipboard is held.
      EXPECT_EQ(StatusText(c.statusBar, sbMode), L" COPY FAILED") << command;
    }
    EXPECT_EQ(Clipboard(), L"<before>") << command;
    // With the clipboard free, the same command succeeds and clears the status text.
    SendMessageW(viewer, WM_COMMAND, static_cast<WPARAM>(command), 0);
    EXPECT_NE(Clipboard(), L"<before>") << command;
    EXPECT_EQ(StatusText(c.statusBar, sbMode), L"") << command;
  }
}

// A long text goes whole into every copy; "Copy as JSON" keeps numbers that
// the float form would change.
TEST_F(CopyCommandsTest, CopiesCarryWholeTextsAndExactNumbers) {
  // id lies beyond the integers a double holds exactly and big has 30 digits, so only a copy of
  // their source text keeps them.
  const std::string longJson(5000, 'x');
  HWND viewer = OpenJson(R"([{"id": 505874924095815681, "big": 123456789012345678901234567890, "n": 42, "s": ")" +
                         longJson + R"("}])");
  ViewerControls c(viewer);
  SelectRows(c.grid, {0});
  // Column 3 is s; the row is selected again after the click.
  ClickCell(c, 0, 3);
  SelectRows(c.grid, {0});
  const std::wstring longText(5000, L'x');
  EXPECT_EQ(RunCommand(viewer, cmdCopy), longText);
  // The row is 5000 x's, 18 digits of id, 30 of big, 2 of 42 and 3 tabs between the four columns.
  EXPECT_EQ(RunCommand(viewer, cmdCopyRows).size(), 5000u + 18 + 30 + 2 + 3);
  EXPECT_EQ(RunCommand(viewer, cmdCopyColumn), longText);
  SetModifiers(true, false, false);
  // Copy as JSON keeps id and big as written, while 42 takes the float form.
  EXPECT_EQ(RunCommand(viewer, cmdCopyAsJson),
            L"[{ \"id\" : 505874924095815681, \"big\" : 123456789012345678901234567890, "
            L"\"n\" : 4.2000000000000000E+001, \"s\" : \"" + longText + L"\" }]");
}

} // namespace
