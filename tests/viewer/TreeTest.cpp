// The tree as the user sees it: labels, expand buttons, lazy expansion, the
// initial selection by the document's shape, what a selection shows, and
// selecting the item of a grid row.
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Open writes the document under the given name, which defaults to doc.json, and opens a viewer on
// it. A null viewer fails the test, reporting the JSON, but controls are still returned for that
// window.
class TreeTest : public ViewerTest {
 protected:
  ViewerControls Open(const std::string& json, const std::string& name = "doc.json") {
    HWND viewer = host.Open(host.WriteFile(name, json));
    EXPECT_NE(viewer, nullptr) << json;
    return ViewerControls(viewer);
  }
};

// One row of the initial-selection table: level is written as FlatViewLevel before the document
// opens, and selected is the label path TreePath must report.
struct SelectionCase {
  const char* name;
  int level;
  std::string json;
  std::wstring selected;  // path of labels from the root
};

// The table shows these outcomes. A lone container after scalars is selected. Two containers, only
// scalars, or an empty or scalar root leave the root selected. A container first child is selected
// at level 0, but at level 1 the root stays if every child is an object of the same shape.
TEST_F(TreeTest, InitialSelectionFollowsTheDocumentsShape) {
  const SelectionCase cases[] = {
      {"scalar", 0, "5", L"<<root>>"},
      {"empty array", 0, "[]", L"<<root>>"},
      {"empty object", 1, "{}", L"<<root>>"},
      {"scalars then one container", 0, R"({"s": "x", "n": 1, "c": [1]})", L"<<root>>/c"},
      {"scalar then one empty container", 0, R"(["x", {}])", L"<<root>>/[1]"},
      {"scalars then two containers", 0, R"({"s": "x", "a": [1], "b": {}})", L"<<root>>"},
      {"scalars only", 0, "[1, 2]", L"<<root>>"},
      {"container first at level 0", 0, R"([{"a": 1}, {"a": 2}])", L"<<root>>/[0]"},
      {"container first, flat at level 1", 1, R"([{"a": 1}, {"a": 2}])", L"<<root>>"},
      {"container first, flat fails at level 1", 1, R"([{"a": 1}, {}])", L"<<root>>/[0]"},
      {"object of objects at level 0", 0, R"({"o": {"a": 1}, "p": {"a": 2}})", L"<<root>>/o"},
      {"object of objects at level 2", 2, R"({"o": {"a": 1}, "p": {"a": 2}})", L"<<root>>"},
      {"scalar first wins over flat", 1, R"(["x", [1]])", L"<<root>>/[1]"},
  };
  for (const SelectionCase& t : cases) {
    SCOPED_TRACE(t.name);
    // Each case writes its own level before Open, so no case depends on a setting left by an
    // earlier one.
    host.WriteSettings("FlatViewLevel=" + std::to_string(t.level) + "\r\n");
    ViewerControls c = Open(t.json);
    EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), t.selected);
    // Closing after each case makes every case start from a fresh viewer.
    host.Close(c.viewer);
  }
}

// A record is shown as Attribute|Value rows, one per member. The place in status part sbPlace is
// one-based, so [0] shows " 1" and [1] shows " 2".
TEST_F(TreeTest, InitialSelectionIsShownInGridAndStatusBar) {
  ViewerControls c = Open(R"([{"a": 1, "b": "x"}, {"a": 2}])");
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[0]");
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"Attribute|Value");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"a|1", L"b|x"}));
  EXPECT_EQ(StatusText(c.statusBar, sbPlace), L" 1");
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 2/2");

  TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"[1]"));
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"a|2"}));
  EXPECT_EQ(StatusText(c.statusBar, sbPlace), L" 2");
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 1/1");

  // The selected [1] must be expanded before its member can be found, because child items exist
  // only after a first expansion.
  TreeExpand(c.tree, TreeSelection(c.tree));
  HTREEITEM value = TreeChild(c.tree, TreeSelection(c.tree), L"a");
  TreeSelect(c.tree, value);
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"Value");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"2"}));
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 1/1");
}

// Only non-empty containers get a button: [2] and {"k": {}}, but not [] or {}, even though {"k":
// {}} holds only an empty object.
TEST_F(TreeTest, LabelsAndExpandButtons) {
  ViewerControls c = Open(R"([1, [2], {"k": {}}, [], {}, "s"])");
  HTREEITEM root = TreeRoot(c.tree);
  EXPECT_EQ(TreeLabel(c.tree, root), L"<<root>>");
  EXPECT_TRUE(TreeHasButton(c.tree, root));
  EXPECT_EQ(Join(TreeChildLabels(c.tree, root)), L"[0]|[1]|[2]|[3]|[4]|[5]");
  std::vector<HTREEITEM> children = TreeChildren(c.tree, root);
  ASSERT_EQ(children.size(), 6u);
  const bool buttons[] = {false, true, true, false, false, false};
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(TreeHasButton(c.tree, children[i]), buttons[i]) << i;
    // None of the six children has any child items before it is expanded.
    EXPECT_TRUE(TreeChildren(c.tree, children[i]).empty()) << "created only when expanded: " << i;
  }
  host.Close(c.viewer);

  ViewerControls o = Open("{\"b\": 1, \"a\": {\"z\": 1}, \"\": 3, \"\xC3\xA9\xE4\xB8\xAD\": 4}");
  EXPECT_EQ(Join(TreeChildLabels(o.tree, TreeRoot(o.tree))), L"b|a||\u00E9\u4E2D");
}

TEST_F(TreeTest, ScalarAndEmptyRootsHaveNoButton) {
  for (const char* json : {"5", "[]", "{}"}) {
    SCOPED_TRACE(json);
    ViewerControls c = Open(json);
    // A scalar or empty root is the only item in the tree.
    EXPECT_EQ(TreeItemCount(c.tree), 1);
    EXPECT_FALSE(TreeHasButton(c.tree, TreeRoot(c.tree)));
    host.Close(c.viewer);
  }
}

TEST_F(TreeTest, MalformedDocumentShowsItsRootLabel) {
  // With this setting the text around the values does not stop loading, and the root label marks
  // the document as malformed.
  host.WriteSettings("parse-mode=1\r\n");
  ViewerControls c = Open(R"(x {"a": 1} y [2,] z {"b": 2})");
  EXPECT_EQ(TreeLabel(c.tree, TreeRoot(c.tree)), L"<<malformed>>");
}

TEST_F(TreeTest, ExpandingAgainAddsNoSecondSetOfChildren) {
  ViewerControls c = Open(R"({"s": 1, "t": 2, "list": [[1, 2], [3]]})");
  HTREEITEM list = TreeChild(c.tree, TreeRoot(c.tree), L"list");
  ASSERT_NE(list, nullptr);
  TreeExpand(c.tree, list);
  EXPECT_EQ(Join(TreeChildLabels(c.tree, list)), L"[0]|[1]");
  HTREEITEM first = TreeChildren(c.tree, list)[0];
  TreeExpand(c.tree, first);
  EXPECT_EQ(Join(TreeChildLabels(c.tree, first)), L"[0]|[1]");
  // The count is taken once both items are expanded, so each collapse and re-expand below must
  // leave it unchanged.
  int count = TreeItemCount(c.tree);

  TreeCollapse(c.tree, list);
  TreeExpand(c.tree, list);
  TreeCollapse(c.tree, first);
  TreeExpand(c.tree, first);
  EXPECT_EQ(TreeItemCount(c.tree), count);

  // The tree notifies only a first expansion; the viewer must also hold on its own.
  NMTREEVIEWW expanding = {};
  expanding.hdr.hwndFrom = c.tree;
  expanding.hdr.idFrom = kTreeId;
  expanding.hdr.code = TVN_ITEMEXPANDINGW;
  expanding.action = TVE_EXPAND;
  expanding.itemNew.hItem = list;
  // The expanding notification is sent straight to the viewer for an item already filled. The item
  // count and both label lists must stay as they were.
  SendMessageW(c.viewer, WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&expanding));
  EXPECT_EQ(TreeItemCount(c.tree), count);
  EXPECT_EQ(Join(TreeChildLabels(c.tree, list)), L"[0]|[1]");
  EXPECT_EQ(Join(TreeChildLabels(c.tree, first)), L"[0]|[1]");
}

// The test runs at both 64 and 65 children, and every child must arrive with the last labelled
// [n-1].
TEST_F(TreeTest, LargeExpansionAddsEveryChildInOrder) {
  for (int n : {64, 65}) {
    std::string json = "[[";
    for (int i = 0; i < n; ++i) json += (i ? "," : "") + std::to_string(i * 10);
    json += "]]";
    ViewerControls c = Open(json);
    HTREEITEM item = TreeChildren(c.tree, TreeRoot(c.tree))[0];
    TreeExpand(c.tree, item);
    std::vector<std::wstring> labels = TreeChildLabels(c.tree, item);
    ASSERT_EQ(labels.size(), static_cast<size_t>(n));
    EXPECT_EQ(labels.back(), L"[" + std::to_wstring(n - 1) + L"]");
    // LockWindowUpdate succeeds only while no window holds the lock, so success proves the
    // expansion released any lock it took. The next line then drops the test's own lock.
    EXPECT_TRUE(LockWindowUpdate(c.tree)) << "no update lock is left behind";
    LockWindowUpdate(nullptr);
    host.Close(c.viewer);
  }
}

// The host window takes the lock before the expansion, and all 100 children must still be added.
TEST_F(TreeTest, LargeExpansionLeavesAnotherWindowsUpdateLockAlone) {
  std::string json = "[[0";
  for (int i = 1; i < 100; ++i) json += ",0";
  json += "]]";
  ViewerControls c = Open(json);
  ASSERT_TRUE(LockWindowUpdate(host.Window()));
  HTREEITEM item = TreeChildren(c.tree, TreeRoot(c.tree))[0];
  TreeExpand(c.tree, item);
  EXPECT_EQ(TreeChildren(c.tree, item).size(), 100u);
  // Failure here shows the lock is still held, so the expansion did not release the host's lock.
  EXPECT_FALSE(LockWindowUpdate(c.tree)) << "the host's lock still stands";
  LockWindowUpdate(nullptr);
}

// A double click on a grid row outside edit mode selects that row's item,
// creating the children of never-expanded items on the way.
void DoubleClickRow(const ViewerControls& c, int row) {
  // The notification is built as the grid would send it, then delivered to the tab control window.
  // Pump lets the work it triggers run before the caller checks the result.
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = static_cast<UINT>(NM_DBLCLK);
  click.iItem = row;
  click.iSubItem = 0;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

// For a 3-element array, rows -1 and 3 fall outside the grid and leave the selection alone. Row 2
// selects [0]/[2] even though [0] was never expanded, moves focus to the tree, and shows that
// element's value.
TEST_F(TreeTest, GridRowSelectsItsTreeItem) {
  ViewerControls c = Open("[[10, 20, 30], [4]]");
  HTREEITEM first = TreeSelection(c.tree);
  ASSERT_EQ(TreePath(c.tree, first), L"<<root>>/[0]");
  ASSERT_TRUE(TreeChildren(c.tree, first).empty());
  SetFocus(c.grid);

  for (int row : {-1, 3}) {
    DoubleClickRow(c, row);
    EXPECT_EQ(TreeSelection(c.tree), first) << row;
  }
  DoubleClickRow(c, 2);
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[0]/[2]");
  EXPECT_EQ(GetFocus(), c.tree);
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"30"}));
}

// At flat level 1 the root stays selected and its table has one row per child, so row 1 selects
// [1].
TEST_F(TreeTest, GridRowOfTheRootsTableSelectsTheChild) {
  host.WriteSettings("FlatViewLevel=1\r\n");
  ViewerControls c = Open(R"([{"a": {"b": 1}}, {"a": {"b": 2}}])");
  ASSERT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>");
  DoubleClickRow(c, 1);
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[1]");
}

// Nested arrays around one number: the innermost array lies `depth` levels below the root.
std::string NestedArrays(int depth) { return std::string(depth + 1, '[') + "1" + std::string(depth + 1, ']'); }

// NestedArrays(128) places the innermost array 128 levels below the root. The loop expands 127
// times to reach the array one level above it.
TEST_F(TreeTest, RowNodesAreFoundDownTo128LevelsBelowTheRoot) {
  ViewerControls c = Open(NestedArrays(128));
  HTREEITEM item = TreeRoot(c.tree);
  for (int level = 0; level < 127; ++level) {
    TreeExpand(c.tree, item);
    item = TreeChildren(c.tree, item).at(0);
  }
  TreeSelect(c.tree, item);  // 127 levels down; its row 0 is 128 levels down
  DoubleClickRow(c, 0);
  HTREEITEM deepest = TreeSelection(c.tree);
  ASSERT_NE(deepest, item);
  int depth = 0;
  // Each step to a parent adds one level until the root is reached, so the innermost array counts
  // 128.
  for (HTREEITEM i = deepest; i != TreeRoot(c.tree); i = TreeView_GetParent(c.tree, i)) ++depth;
  EXPECT_EQ(depth, 128);

  // The row of the number selects nothing new. The innermost array stays selected, and its single
  // value is still shown.
  DoubleClickRow(c, 0);  // the number, 129 levels down
  EXPECT_EQ(TreeSelection(c.tree), deepest);
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1"}));
}

} // namespace
