// Messages as the viewer window and its controls receive them: the filter
// timer, commands nobody serves, notifications that are never refused, and
// the grid's cell texts that the list view asks for through the tab control.
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewer_test;

namespace {

// Opens with "rows" selected: the only container after a scalar first member.
const char kDocument[] =
    R"({"title": "t", "rows": [{"id": 1, "name": "one"}, {"id": 2, "name": "two"}, {"id": 3, "name": "three"}]})";

class WindowProcsTest : public ViewerTest {
 protected:
  // Writes the three-row document to doc.json and opens a viewer on it; each test asserts a
  // non-null handle before using it.
  HWND OpenDocument() { return host.Open(host.WriteFile("doc.json", kDocument)); }
};

TEST_F(WindowProcsTest, FilterTimerFiresOnceAndIsGone) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // A minute's interval keeps the timer from firing by itself, so only the WM_TIMER sent next
  // reaches the viewer.
  SetTimer(viewer, 1, 60000, nullptr);
  EXPECT_EQ(SendMessageW(viewer, WM_TIMER, 1, 0), 0);
  // KillTimer fails only when timer 1 no longer exists; with no filter text all 3 of 3 rows stay
  // shown.
  EXPECT_FALSE(KillTimer(viewer, 1)) << "the viewer killed its timer before filtering";
  EXPECT_EQ(StatusText(ViewerControls(viewer).statusBar, sbRows), L" Rows: 3/3");

  // Another timer id is none of the viewer's business.
  SetTimer(viewer, 2, 60000, nullptr);
  SendMessageW(viewer, WM_TIMER, 2, 0);
  // Succeeding here shows the viewer left timer 2 running.
  EXPECT_TRUE(KillTimer(viewer, 2));
}

TEST_F(WindowProcsTest, CommandsNobodyServesAreAnsweredZero) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // One past cmdLast and one before cmdFirst lie outside the command range; the two edit
  // notifications come from the first filter field.
  for (WPARAM command : {WPARAM{cmdLast + 1}, WPARAM{cmdFirst - 1}, MAKEWPARAM(kFirstFilterId, EN_CHANGE),
                          MAKEWPARAM(kFirstFilterId, EN_KILLFOCUS)})
    EXPECT_EQ(SendMessageW(viewer, WM_COMMAND, command, 0), 0) << command;
  host.Close(viewer);
  // Closing after only unserved commands must write no settings.
  EXPECT_FALSE(host.SettingsExist()) << "nothing changed";
}

TEST_F(WindowProcsTest, TreeExpansionIsNeverRefused) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  // A nonzero answer to TVN_ITEMEXPANDING stops the change, so 0 for both actions, even with no
  // item, means each is allowed.
  for (UINT action : {UINT{TVE_EXPAND}, UINT{TVE_COLLAPSE}}) {
    NMTREEVIEWW info = {};
    info.hdr.hwndFrom = c.tree;
    info.hdr.idFrom = kTreeId;
    info.hdr.code = TVN_ITEMEXPANDINGW;
    info.action = action;
    info.itemNew.hItem = nullptr;
    EXPECT_EQ(SendMessageW(viewer, WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&info)), 0) << action;
  }
  EXPECT_EQ(Notify(viewer, viewer, 4242, 12345), 0) << "a notification nobody knows";
}

TEST_F(WindowProcsTest, GridAsksForItsCellTextsThroughTheTabControl) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  HWND grid = ViewerControls(viewer).grid;
  ASSERT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), 3);
  auto cell = [&](int row, int col, int size) {
    // Prefilled with '#' so that a character the grid did not write would show; the result is read
    // up to the first U+0000.
    std::wstring buffer(64, L'#');
    LVITEMW item = {};
    item.iSubItem = col;
    item.pszText = buffer.data();
    item.cchTextMax = size;
    SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::wstring(buffer.c_str());
  };
  EXPECT_EQ(cell(0, 0, 64), L"1");
  EXPECT_EQ(cell(2, 1, 64), L"three");
  // cchTextMax 4 leaves room for three characters and the terminator, so "three" becomes "thr".
  EXPECT_EQ(cell(2, 1, 4), L"thr") << "cut to the buffer";
}

TEST_F(WindowProcsTest, SwitchingBackToTheGridShowsItAgain) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  // Pages 1, 0, 1, 0: after each TCN_SELCHANGE only the page's own control is visible, the grid on
  // 0 and the text view on 1.
  for (int page : {1, 0, 1, 0}) {
    SendMessageW(c.tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
    EXPECT_EQ((StyleOf(c.grid) & WS_VISIBLE) != 0, page == 0) << page;
    EXPECT_EQ((StyleOf(c.textView) & WS_VISIBLE) != 0, page == 1) << page;
  }
  Pump();
  host.Close(viewer);
  // The loop ends on page 0, so no tab setting is stored.
  EXPECT_EQ(host.Setting("tab-no"), "<none>") << "back on the page it opened with";
}

} // namespace
