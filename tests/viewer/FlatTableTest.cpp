// Flat tables as the user sees them: key-path columns, cells, the missing
// text, the plain table when a level does not fit, and the flat mark in the
// status bar.
#include "tests/support/EditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// One flat-table check. The level is written as FlatViewLevel, the headers are joined with "|",
// and each row's cells are joined with "|".
struct FlatCase {
  const char* name;
  int level;
  std::string json;
  std::wstring headers;
  std::vector<std::wstring> rows;
  std::wstring status;  // part 3
};

// Adds nothing to ViewerTest. The tests here open files through `host` directly.
class FlatTableTest : public ViewerTest {};

TEST_F(FlatTableTest, TablesOfTheRootAtEachLevel) {
  const std::wstring na = L"<N/A>";
  // By the expected values, a level that fits gives key-path columns joined with ".". The status
  // then reads "+" when every row fills every column and "*" when some cell is missing. When a
  // level does not fit, the plain table appears with no mark: for example, an empty array, an
  // array holding an object, or leaves at different depths. An object of objects keeps an
  // Attribute column for its row names. The status number stays the one set, even when the table
  // was built at a lower level, as the level-5 object case shows.
  const FlatCase cases[] = {
      {"arrays, uneven", 1, "[[1, 2], [3]]", L"0|1", {L"1|2", L"3|" + na}, L" Flat: 1*"},
      {"arrays, even", 1, "[[1, 2], [3, 4]]", L"0|1", {L"1|2", L"3|4"}, L" Flat: 1+"},
      {"arrays, even, level 2", 2, "[[1, 2], [3, 4]]", L"0|1", {L"1|2", L"3|4"}, L" Flat: 2+"},
      {"array with an empty array", 1, "[[1], []]", L"Element", {L"[Array]", L"[Array]"}, L" Flat: 1"},
      {"array holding an object", 1, R"([[1], [{"a": 1}]])", L"Element", {L"[Array]", L"[Array]"}, L" Flat: 1"},
      {"array and a number", 1, "[[1], 2]", L"Element", {L"[Array]", L"2"}, L" Flat: 1"},
      {"object then array", 1, R"([{"a": 1}, [1]])", L"a", {L"1", na}, L" Flat: 1"},
      {"object then number", 1, R"([{"a": 1}, 2])", L"a", {L"1", na}, L" Flat: 1"},
      {"nested object", 1, R"([{"id": 1, "pos": {"x": 2, "y": 3}}, {"id": 4, "pos": {"x": 5, "y": 6}}])",
       L"id|pos.x|pos.y", {L"1|2|3", L"4|5|6"}, L" Flat: 1+"},
      {"too deep for level 1", 1, R"([{"a": {"b": {"c": 1}}}])", L"a", {L"[Object]"}, L" Flat: 1"},
      {"deep enough at level 2", 2, R"([{"a": {"b": {"c": 1}}}])", L"a.b.c", {L"1"}, L" Flat: 2+"},
      {"arrays in members", 1, R"([{"tags": ["x", "y"], "none": [], "objs": [{"k": 1}]}])", L"tags.0|tags.1|objs",
       {L"x|y|[Array]"}, L" Flat: 1+"},
      {"scalar arrays at depth 2", 2, R"([{"a": {"t": [1, 2]}}, {"a": {"t": [3]}}])", L"a.t.0|a.t.1",
       {L"1|2", L"3|" + na}, L" Flat: 2*"},
      {"empty object in a row", 1, R"([{"a": 1, "b": {}}, {"a": 2}])", L"a|b", {L"1|[Object]", L"2|" + na},
       L" Flat: 1"},
      {"empty object as a row", 1, R"([{"a": 1}, {}])", L"a", {L"1", na}, L" Flat: 1"},
      {"empty member name", 1, R"([{"": {"a": 1}}])", L".a", {L"1"}, L" Flat: 1+"},
      {"uneven rows", 1, R"([{"a": 1, "b": 2}, {"c": 3, "a": 4}])", L"a|b|c", {L"1|2|" + na, L"4|" + na + L"|3"},
       L" Flat: 1*"},
      {"object of objects", 1, R"({"r1": {"a": 1, "b": 2}, "r2": {"b": 3, "c": 4}})", L"Attribute|a|b|c",
       {L"r1|1|2|" + na, L"r2|" + na + L"|3|4"}, L" Flat: 1*"},
      {"object with a scalar member", 1, R"({"r1": {"a": 1}, "r2": 2})", L"Attribute|Value",
       {L"r1|[Object]", L"r2|2"}, L" Flat: 1"},
      {"object with an array in a row", 1, R"({"r1": {"a": [1]}})", L"Attribute|Value", {L"r1|[Object]"},
       L" Flat: 1"},
      {"object of objects built at level 1 under level 2", 2, R"({"r1": {"a": 1}, "r2": {"a": 2}})",
       L"Attribute|a", {L"r1|1", L"r2|2"}, L" Flat: 2+"},
      {"object two levels deep", 2, R"({"r1": {"x": {"a": 1}}, "r2": {"x": {"a": 2}}})", L"Attribute|x.a",
       {L"r1|1", L"r2|2"}, L" Flat: 2+"},
      {"leaves at different depths", 2, R"({"r1": {"x": {"a": 1}}, "r2": {"y": 2}})", L"Attribute|Value",
       {L"r1|[Object]", L"r2|[Object]"}, L" Flat: 2"},
      {"level 5", 5, R"([{"a": {"b": {"c": {"d": 1}}}}])", L"a.b.c.d", {L"1"}, L" Flat: 5+"},
      {"level 5 falls to 3 for an object", 5, R"({"r": {"a": {"b": {"c": 1}}}})", L"Attribute|a.b.c", {L"r|1"},
       L" Flat: 5+"},
      {"scalar root", 1, "7", L"Value", {L"7"}, L" Flat: 1"},
      {"a name holding the separator", 1, R"([{"a\u0001b": "flat", "a": {"b": "nested"}, "z": 1}])",
       L"a\x01" L"b|a.b|z", {L"flat|nested|1"}, L" Flat: 1+"},
  };
  for (const FlatCase& t : cases) {
    SCOPED_TRACE(t.name);
    // Rewritten before each open, because every case needs its own level.
    host.WriteSettings("FlatViewLevel=" + std::to_string(t.level) + "\r\n");
    HWND viewer = host.Open(host.WriteFile("doc.json", t.json));
    ASSERT_NE(viewer, nullptr);
    ViewerControls c(viewer);
    // Selects the root explicitly, because on opening the viewer may select another node, as
    // FlatTableOfANodeBelowTheRoot shows.
    TreeSelect(c.tree, TreeRoot(c.tree));
    EXPECT_EQ(Join(GridHeaders(c.grid)), t.headers);
    EXPECT_EQ(GridRows(c.grid), t.rows);
    EXPECT_EQ(StatusText(c.statusBar, sbFlat), t.status);
    host.Close(viewer);
  }
}

TEST_F(FlatTableTest, MissingTextFillsCellsWithoutAValue) {
  // The empty value after "=" makes the missing text empty.
  host.WriteSettings("FlatViewLevel=1\r\nmissing-attribute-value=\r\n");
  HWND viewer = host.Open(host.WriteFile("doc.json", "[[1, 2], [3]]"));
  ASSERT_NE(viewer, nullptr);
  // The uneven second row's missing cell reads as "" instead of "<N/A>".
  EXPECT_EQ(GridRows(ViewerControls(viewer).grid), (std::vector<std::wstring>{L"1|2", L"3|"}));
}

TEST_F(FlatTableTest, NonAsciiKeyPathsShowUnchanged) {
  host.WriteSettings("FlatViewLevel=1\r\n");
  // One row holding one object with three members. Two of those members differ only in letter case
  // and still become separate columns, in member order.
  HWND viewer = host.Open(host.WriteFile("doc.json", "[{\"\xD0\x96\": {\"\xE4\xB8\xAD\": 1, \"ID\": 2, \"id\": 3}}]"));
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"\u0416.\u4E2D|\u0416.ID|\u0416.id");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1|2|3"}));
}

// Two flat columns that show one name are two columns: each cell edits its own member.
TEST_F(FlatTableTest, ColumnsOfNamesAlikeEditTheirOwnMembers) {
  host.WriteSettings("FlatViewLevel=1\r\n");
  fs::path file = host.WriteFile("doc.json", R"([{"a\u0001b": "flat", "a": {"b": "nested"}, "a.b": "dotted"}])");
  ViewerControls c = OpenAtRoot(host, file);
  ASSERT_EQ(Join(GridHeaders(c.grid)), L"a\x01" L"b|a.b|a.b");
  // Edit mode comes first. Each double-click then opens row 0's cell in one column, and
  // TypeAndEnter commits the text.
  Command(c, cmdEditMode);
  const wchar_t* typed[] = {L"one", L"two", L"three"};
  for (int col = 0; col < 3; ++col) {
    DoubleClick(c, 0, col);
    TypeAndEnter(c, typed[col]);
  }
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"one|two|three"}));
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  // In the saved file each typed value sits in its own member and the member order is unchanged.
  // This shows that the cells were bound to members, not to header texts.
  EXPECT_EQ(Flat(ReadFileBytes(file)), R"([{"a\u0001b":"one","a":{"b":"two"},"a.b":"three"}])");
  host.Close(c.viewer);
}

// A huge level from the settings file must not make the viewer try every level.
TEST_F(FlatTableTest, HugeLevelFromTheSettingsOpensAtOnce) {
  // The largest int value.
  host.WriteSettings("FlatViewLevel=2147483647\r\n");
  DWORD start = GetTickCount();
  HWND viewer = host.Open(host.WriteFile("doc.json", R"({"r1": {"a": 1}, "r2": {"a": 2}})"));
  ASSERT_NE(viewer, nullptr);
  // The subtraction is unsigned DWORD arithmetic, so it still gives the elapsed time if the tick
  // count wraps between the two reads.
  EXPECT_LT(GetTickCount() - start, 5000u);
  ViewerControls c(viewer);
  // The same object-of-objects table that level 2 gives, while the status keeps the number from
  // the settings file.
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"Attribute|a");
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 2147483647+");
}

TEST_F(FlatTableTest, FlatTableOfANodeBelowTheRoot) {
  host.WriteSettings("FlatViewLevel=1\r\n");
  HWND viewer = host.Open(host.WriteFile("doc.json", R"({"name": "x", "rows": [{"p": {"q": 1}}, {"p": {"q": 2}}]})"));
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  // On opening, the viewer selected the "rows" member rather than the root, and that node's table
  // is the one shown.
  EXPECT_EQ(TreePath(c.tree, TreeSelection(c.tree)), L"<<root>>/rows");
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"p.q");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 2/2");
}

// Counts the grid's paints as its parent hears of them (the first stage of
// its custom drawing), passing everything on.
struct TGridPaints {
  // The parent's previous window procedure while Paints has it replaced. It is static because Proc
  // is installed as a plain function pointer.
  static inline WNDPROC next = nullptr;
  static inline int count = 0;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
      auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
      // Because of the order of the && tests, the draw stage is read only after the code has shown
      // the message to be an NM_CUSTOMDRAW from the grid. Counting only CDDS_PREPAINT counts each
      // paint pass once, not once per item.
      if (draw->hdr.idFrom == kGridId && draw->hdr.code == static_cast<UINT>(NM_CUSTOMDRAW) &&
          draw->dwDrawStage == CDDS_PREPAINT)
        ++count;
    }
    // Every message, counted or not, goes on to the saved procedure, so the parent behaves as it
    // did before.
    return CallWindowProcW(next, window, message, wParam, lParam);
  }
  // Whether the grid paints when asked to.
  static bool Paints(HWND grid) {
    HWND parent = GetParent(grid);
    next = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    count = 0;
    // RDW_UPDATENOW makes the grid paint before RedrawWindow returns, so the count reflects this
    // request.
    RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    // Puts back the saved procedure before returning, so the parent is left as it was found.
    SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    return count > 0;
  }
};

// One object of 50,000 members, then 100,000 zeros: spread over every row,
// the first row's columns make more cells than any table can hold.
TEST_F(FlatTableTest, ATableTooLargeForMemoryLeavesTheViewerUsable) {
  std::string json = "[{";
  // Puts a comma before every member except the first, giving k0 to k49999, each set to 0.
  for (int k = 0; k < 50000; ++k) json += (k ? ",\"k" : "\"k") + std::to_string(k) + "\":0";
  json += "}";
  // The array ends up with 100,001 elements. Spread over 50,000 columns, that is about 5 × 10^9
  // cells.
  for (int i = 0; i < 100000; ++i) json += ",0";
  json += "]";
  fs::path file = host.WriteFile("wide-first-row.json", json);
  // Level 0 is the plain table and level 1 the flat one. Each is opened fresh from the same file.
  for (int level : {0, 1}) {
    SCOPED_TRACE("flat level " + std::to_string(level));
    host.WriteSettings("FlatViewLevel=" + std::to_string(level) + "\r\n");
    HWND viewer = host.Open(file);
    ASSERT_NE(viewer, nullptr) << "the file did not open";
    ViewerControls c(viewer);
    HTREEITEM first = TreeSelection(c.tree);
    // The tree shows the root's elements under a range node covering 0 to 999, and opening
    // selected its first element.
    EXPECT_EQ(TreePath(c.tree, first), L"<<root>>/[0 \u2026 999]/[0]");
    EXPECT_EQ(Join(GridHeaders(c.grid)), L"Attribute|Value");
    // The selected object's 50,000 members become one row each.
    EXPECT_EQ(GridRowCount(c.grid), 50000);

    // The root's plain table cannot be built: an empty grid, drawn again,
    // under a status bar that describes the root.
    TreeSelect(c.tree, TreeRoot(c.tree));
    EXPECT_EQ(GridHeaders(c.grid).size(), 0u);
    EXPECT_EQ(GridRowCount(c.grid), 0);
    // The type part still describes the root, even though its table could not be built.
    EXPECT_EQ(StatusText(c.statusBar, sbType), L" ARRAY");
    EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 0/0");
    EXPECT_TRUE(TGridPaints::Paints(c.grid)) << "the grid's drawing was left off";

    // And the viewer goes on: another node shows its table.
    TreeSelect(c.tree, first);
    // Going back to the first node must rebuild its full table after the failed attempt.
    EXPECT_EQ(Join(GridHeaders(c.grid)), L"Attribute|Value");
    EXPECT_EQ(GridRowCount(c.grid), 50000);
    EXPECT_EQ(StatusText(c.statusBar, sbType), L" OBJECT");
    host.Close(viewer);
  }
}

} // namespace
