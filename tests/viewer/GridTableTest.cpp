// The plain tables a user sees in the grid for the document root: columns,
// cells, missing texts and the settings that change them, and the flat-level
// menu and commands.
#include "tests/support/EditTestSupport.h"
#include "tests/support/MenuUser.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

class GridTableTest : public RootTableTest {};

struct PlainCase {
  const char* name;
  std::string settings;
  std::string json;
  std::wstring headers;
  std::vector<std::wstring> rows;
};

TEST_F(GridTableTest, PlainTablesOfTheRoot) {
  const std::wstring na = L"<N/A>";
  const PlainCase cases[] = {
      {"empty array", "", "[]", L"Element", {}},
      {"empty object", "", "{}", L"Attribute|Value", {}},
      {"scalar", "", "42", L"Value", {L"42"}},
      {"string scalar", "", "\"text\"", L"Value", {L"text"}},
      {"scalars", "", R"([true, null, [1], "s", 1.50, {}])", L"Element",
       {L"true", L"null", L"[Array]", L"s", L"1.50", L"[Object]"}},
      {"empty objects", "", "[{}, {}]", L"Element", {L"[Object]", L"[Object]"}},
      {"first-appearance order", "", R"([{"b": 1, "a": 2}, {"c": 3, "a": 4}])", L"b|a|c",
       {L"1|2|" + na, na + L"|4|3"}},
      {"member named Element", "", R"([{"Element": 1}, {"Element": 2}])", L"Element", {L"1", L"2"}},
      {"case-distinct names", "", R"([{"id": 1, "ID": 2}])", L"id|ID", {L"1|2"}},
      {"non-ASCII names", "", "[{\"\xC3\xA9t\xC3\xA9\": 1, \"\xD0\x96\": 2, \"\xE4\xB8\xAD\": 3}]",
       L"\u00E9t\u00E9|\u0416|\u4E2D", {L"1|2|3"}},
      {"mixed elements", "", R"([1, {"a": "x"}, "s"])", L"a", {na, L"x", na}},
      {"empty missing text", "missing-attribute-value=\r\n", R"([1, {"a": "x"}, "s"])", L"a", {L"", L"x", L""}},
      {"changed missing text", "missing-attribute-value=--\r\n", R"([{"a": 1}, {"b": 2}])", L"a|b",
       {L"1|--", L"--|2"}},
      {"skip scan after first object", "skip-attributes-scan=1\r\n", R"([1, {"a": 1}, {"b": 2}])", L"a",
       {na, L"1", na}},
      {"full scan", "skip-attributes-scan=0\r\n", R"([1, {"a": 1}, {"b": 2}])", L"a|b",
       {na + L"|" + na, L"1|" + na, na + L"|2"}},
      {"skip scan after empty first object", "skip-attributes-scan=1\r\n", R"([{}, {"a": 1}])", L"Element",
       {L"[Object]", L"[Object]"}},
      {"object", "", R"({"x": 1, "": "e", "n": null, "o": {"p": 1}})", L"Attribute|Value",
       {L"x|1", L"|e", L"n|null", L"o|[Object]"}},
  };
  for (const PlainCase& t : cases) {
    SCOPED_TRACE(t.name);
    host.WriteSettings(t.settings);
    ViewerControls c = OpenRoot(t.json);
    EXPECT_EQ(Join(GridHeaders(c.grid)), t.headers);
    EXPECT_EQ(GridRows(c.grid), t.rows);
    host.Close(c.viewer);
  }
}

TEST_F(GridTableTest, BuiltTableHasRowZeroSelectedAndTheRowCountInTheStatusBar) {
  ViewerControls c = OpenRoot(R"([{"a": 1}, {"a": 2}, {"a": 3}])");
  EXPECT_EQ(GridRowCount(c.grid), 3);
  EXPECT_EQ(GridSelectedRow(c.grid), 0);
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 0");
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 3/3");

  ViewerControls empty = OpenRoot("[]");
  EXPECT_EQ(GridRowCount(empty.grid), 0);
  EXPECT_EQ(GridSelectedRow(empty.grid), -1);
}

TEST_F(GridTableTest, LongCellTextReadsBackAsItsFirst4095Characters) {
  std::string text(5000, 'x');
  text[4094] = 'y';
  ViewerControls c = OpenRoot("[\"" + text + "\"]");
  std::wstring cell = GridCell(c.grid, 0, 0);
  ASSERT_EQ(cell.size(), 4095u);
  EXPECT_EQ(cell.back(), L'y');
}

// The level commands: the same level changes nothing; another rebuilds the
// current node's table and keeps the tree's selection.
TEST_F(GridTableTest, FlatLevelCommandRebuildsOnlyOnAChange) {
  ViewerControls c = OpenRoot(R"([{"id": 1, "pos": {"x": 2}}, {"id": 3, "pos": {"x": 4}}])");
  HTREEITEM selected = TreeSelection(c.tree);
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"id|pos");
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 0, 33);

  SendMessageW(c.viewer, WM_COMMAND, cmdFlatLevel0, 0);  // "0", the level already set
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETCOLUMNWIDTH, 0, 0), 33) << "no rebuild";

  SendMessageW(c.viewer, WM_COMMAND, cmdFlatLevel1, 0);
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"id|pos.x");
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1|2", L"3|4"}));
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 1+");
  EXPECT_EQ(TreeSelection(c.tree), selected);

  SendMessageW(c.viewer, WM_COMMAND, cmdFlatLevel0, 0);
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"id|pos");
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 0");

  host.Close(c.viewer);
  EXPECT_EQ(host.Setting("FlatViewLevel"), "<none>") << "back at the level read";
}

// The user at the level menu: reads its check marks, then picks the item
// "0", "1" or "2" with the keyboard (below 0: closes it with Esc). With a
// relay, the host first acts from inside the menu's loop: the message goes
// to that window, and the pick follows if the menu is still open.
MenuPlan LevelPick(int pick, HWND relay = nullptr, UINT message = 0, LPARAM lParam = 0) {
  return {L"", pick < 0 ? -1 : pick + 1, relay, message, lParam};
}

// Check marks of the items "0", "1", "2" as a string such as "-x-", or "" when no menu opened.
std::string LevelChecks(MenuUser& user) { return user.Wait().Checks(cmdFlatLevel0, cmdFlatLevel2); }

void ClickLevelPart(const ViewerControls& c) {
  NMMOUSE click = {};
  click.hdr.hwndFrom = c.statusBar;
  click.hdr.idFrom = kStatusBarId;
  click.hdr.code = static_cast<UINT>(NM_CLICK);
  click.dwItemSpec = sbFlat;
  SendMessageW(c.viewer, WM_NOTIFY, kStatusBarId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

TEST_F(GridTableTest, LevelMenuChecksTheCurrentLevelAndAppliesTheChoice) {
  ViewerControls c = OpenRoot(R"([{"id": 1, "pos": {"x": 2}}])");
  {
    MenuUser user(LevelPick(2));
    ClickLevelPart(c);
    EXPECT_EQ(LevelChecks(user), "x--");
  }
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 2+");
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"id|pos.x");
  {
    MenuUser user(LevelPick(-1));  // closed without a choice
    ClickLevelPart(c);
    EXPECT_EQ(LevelChecks(user), "--x");
  }
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 2+");
  host.Close(c.viewer);
  EXPECT_EQ(host.Setting("FlatViewLevel"), "2");
}

TEST_F(GridTableTest, LevelFiveFromTheSettingsShowsNoCheckMarkUntilALevelIsChosen) {
  host.WriteSettings("FlatViewLevel=5\r\n");
  ViewerControls c = OpenRoot(R"([{"a": {"b": {"c": 1}}}])");
  EXPECT_EQ(Join(GridHeaders(c.grid)), L"a.b.c") << "tried from level 5 down";
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 5+");
  {
    MenuUser user(LevelPick(2));
    ClickLevelPart(c);
    EXPECT_EQ(LevelChecks(user), "---");
  }
  EXPECT_EQ(StatusText(c.statusBar, sbFlat), L" Flat: 2+");
}

// The host may close the viewer or destroy its window while one of the
// viewer's popup menus runs its loop: the menu ends with its owner window,
// no choice made in it is applied, and nothing runs on the freed viewer.
TEST_F(GridTableTest, AViewerClosedWhileItsMenuIsOpenGoesOnceTheMenuEnds) {
  HostActs hostActs(host.Module());
  struct Case {
    const char* name;
    bool levelMenu;  // else the context menu
    UINT action;
  } cases[] = {
      {"level menu, closed", true, kHostCloses},
      {"level menu, window destroyed", true, kHostDestroys},
      {"context menu, closed", false, kHostCloses},
      {"context menu, window destroyed", false, kHostDestroys},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = OpenRoot(R"([{"id": 1, "pos": {"x": 2}}])");
    hostActs.ResetActions();
    {
      // Level 2 (or the context menu's third entry) picked once the host has acted.
      MenuUser user(LevelPick(2, hostActs.Window(), t.action, reinterpret_cast<LPARAM>(c.viewer)));
      if (t.levelMenu) {
        ClickLevelPart(c);
      } else {
        SendMessageW(c.viewer, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.viewer), MAKELPARAM(-1, -1));
        Pump();
      }
      LevelChecks(user);
    }
    Pump();
    EXPECT_EQ(hostActs.Actions(), 1);
    EXPECT_FALSE(IsWindow(c.viewer));
    hostActs.Close(c.viewer);  // the gone window is left alone
    if (t.levelMenu && t.action == kHostCloses) {
      EXPECT_EQ(host.Setting("FlatViewLevel"), "<none>") << "no choice applied";
    }
  }
}

} // namespace
