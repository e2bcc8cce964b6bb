// Large containers in the tree: more than 10,000 children are shown in range
// groups of 1,000 ("[0 … 999]"), filled when expanded, while every place the
// viewer counts (status part 1, the initial selection, a grid row's item)
// still counts the document's children.
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

class TreeGroupTest : public ViewerTest {
 protected:
  ViewerControls Open(const std::string& json) {
    HWND viewer = host.Open(host.WriteFile("doc.json", json));
    EXPECT_NE(viewer, nullptr);
    return ViewerControls(viewer);
  }
};

// An array of n numbers 0..n-1, or an object of n members "k0".. with those values.
std::string Numbers(int n, bool object) {
  std::string json(1, object ? '{' : '[');
  for (int i = 0; i < n; ++i) {
    if (i) json += ',';
    if (object) json += "\"k" + std::to_string(i) + "\":";
    json += std::to_string(i);
  }
  json += object ? '}' : ']';
  return json;
}

// A double click on a grid row outside edit mode selects that row's item.
void DoubleClickRow(const ViewerControls& c, int row) {
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = static_cast<UINT>(NM_DBLCLK);
  click.iItem = row;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

TEST_F(TreeGroupTest, ChildrenAreGroupedOnlyAbove10000) {
  struct Case {
    int count;
    bool object;
    std::vector<std::wstring> firstLabels;
    std::wstring lastLabel;
    size_t items;
  } cases[] = {
      {10000, false, {L"[0]", L"[1]"}, L"[9999]", 10000},
      {10000, true, {L"k0", L"k1"}, L"k9999", 10000},
      {10001, false, {L"[0 \u2026 999]", L"[1000 \u2026 1999]"}, L"[10000 \u2026 10000]", 11},
      {12345, true, {L"[0 \u2026 999]", L"[1000 \u2026 1999]"}, L"[12000 \u2026 12344]", 13},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.count) + (t.object ? " members" : " elements"));
    ViewerControls c = Open(Numbers(t.count, t.object));
    std::vector<std::wstring> labels = TreeChildLabels(c.tree, TreeRoot(c.tree));
    ASSERT_EQ(labels.size(), t.items);
    EXPECT_EQ(labels[0], t.firstLabels[0]);
    EXPECT_EQ(labels[1], t.firstLabels[1]);
    EXPECT_EQ(labels.back(), t.lastLabel);
    // Scalars only: the root stays selected and shows every child as a row.
    EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>");
    EXPECT_EQ(GridRowCount(c.grid), t.count);
    host.Close(c.viewer);
  }
}

TEST_F(TreeGroupTest, GroupExpandsToItsRangeWithTheDocumentsPlaces) {
  ViewerControls c = Open(Numbers(12345, true));
  HTREEITEM group = TreeChild(c.tree, TreeRoot(c.tree), L"[12000 \u2026 12344]");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(TreeHasButton(c.tree, group));
  TreeExpand(c.tree, group);
  std::vector<std::wstring> labels = TreeChildLabels(c.tree, group);
  ASSERT_EQ(labels.size(), 345u);
  EXPECT_EQ(labels.front(), L"k12000");
  EXPECT_EQ(labels.back(), L"k12344");
  TreeExpand(c.tree, group);
  EXPECT_EQ(TreeChildren(c.tree, group).size(), 345u) << "a second expansion adds nothing";

  // A member's place is its index in the object, a group's its place among the groups.
  TreeSelect(c.tree, TreeChild(c.tree, group, L"k12344"));
  EXPECT_EQ(StatusText(c.statusBar, 1), L" 12345");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"12344"}));
  TreeSelect(c.tree, group);
  EXPECT_EQ(StatusText(c.statusBar, 1), L" 13");
  EXPECT_EQ(GridRowCount(c.grid), 12345) << "a group shows its container";
}

TEST_F(TreeGroupTest, SelectionsFindItemsInsideGroups) {
  // The initial selection: the first element of a large array of objects, and
  // the single container of a large record of scalars.
  std::string objects = "[";
  for (int i = 0; i < 10001; ++i) objects += std::string(i ? "," : "") + "{\"a\":" + std::to_string(i) + "}";
  objects += "]";
  ViewerControls c = Open(objects);
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[0 \u2026 999]/[0]");
  EXPECT_EQ(StatusText(c.statusBar, 1), L" 1");
  host.Close(c.viewer);

  std::string record = Numbers(20000, true);
  record.back() = ',';
  record += "\"c\":[1]}";
  c = Open(record);
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[20000 \u2026 20000]/c");
  EXPECT_EQ(StatusText(c.statusBar, 1), L" 20001");
  host.Close(c.viewer);

  // A grid row of the root's table selects its item inside its group.
  c = Open(Numbers(30000, false));
  SetFocus(c.grid);
  DoubleClickRow(c, 25123);
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/[25000 \u2026 25999]/[25123]");
  EXPECT_EQ(StatusText(c.statusBar, 1), L" 25124");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"25123"}));
}

} // namespace
