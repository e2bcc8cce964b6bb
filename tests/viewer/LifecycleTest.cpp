// A viewer's life as the host sees it: the window it gets, the files that
// give none, the settings written back at close, and closing itself.
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace viewer_test;

namespace {

// Each test opens a document under a harness host, drives the viewer with wheel, command, notify
// and mouse messages, closes it, and reads the settings file back. Settings checks come after
// host.Close, where the viewer writes back only the keys whose final values differ from what it
// read. kDocument is parsed on every open, and its name value is what the viewer shows as its
// window text. Tests that compare exact bytes start from a known file, and the comparisons include
// the section header that precedes the written lines.
const char kDocument[] = R"({"name": "quorvel", "items": [1, 2, 3], "nested": {"a": true}})";

// Fixture built on ViewerTest, which supplies the host harness used by every test; each test gets
// a fresh instance, so kBaseSettings is rebuilt per test.
class LifecycleTest : public ViewerTest {
 protected:
  // Writes doc.json into the host's directory again on every call and opens it under the host
  // window; the result is null when the viewer refuses the file.
  HWND OpenDocument() { return host.Open(host.WriteFile("doc.json", kDocument)); }

  // Settings that every write-back test starts from, so "unchanged" is byte exact.
  const std::string kBaseSettings = "font-size=16\r\nsplitter-position=200\r\n";
};

TEST_F(LifecycleTest, LoadedFileGetsViewerWindowWithItsControls) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(ClassOf(viewer), L"QuorvelQebViewer");
  // The window text is the document's top-level name value.
  EXPECT_EQ(TextOf(viewer), L"quorvel");
  EXPECT_EQ(GetParent(viewer), host.Window());
  EXPECT_TRUE(HasStyle(viewer, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
  EXPECT_TRUE(ExStyleOf(viewer) & WS_EX_CONTROLPARENT);
  EXPECT_EQ(GetWindowLongPtrW(viewer, GWLP_ID), 0);
  EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(viewer, GWLP_HINSTANCE)), host.Module());

  // ViewerControls finds the child controls of this viewer window, so the table below can check
  // each control's class, parent, styles and module.
  ViewerControls c(viewer);
  struct Expected {
    HWND window;
    const wchar_t* className;
    HWND parent;
    LONG_PTR styles;
  };
  // The grid and text view are parented to the tab control, not to the viewer, so they lie inside
  // the tab page area.
  const Expected controls[] = {
      {c.tree, L"SysTreeView32", viewer,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS},
      {c.tabs, L"SysTabControl32", viewer, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
      {c.grid, L"SysListView32", c.tabs,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA},
      // The rich edit drops its scroll-bar styles while there is nothing to scroll.
      {c.textView, L"RICHEDIT50W", c.tabs,
       WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY},
      {c.statusBar, L"msctls_statusbar32", viewer, WS_CHILD | WS_VISIBLE},
  };
  for (const Expected& e : controls) {
    ASSERT_NE(e.window, nullptr) << e.className;
    EXPECT_TRUE(SameClass(e.window, e.className)) << ClassOf(e.window);
    EXPECT_EQ(GetParent(e.window), e.parent) << e.className;
    EXPECT_TRUE(HasStyle(e.window, e.styles)) << e.className;
    // The status bar is not part of the module check; every other control must belong to the
    // host's module.
    if (e.window != c.statusBar) {
      EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(e.window, GWLP_HINSTANCE)), host.Module()) << e.className;
    }
  }
  // Page 0 is current at start, so only the grid page is visible.
  EXPECT_FALSE(StyleOf(c.textView) & WS_VISIBLE) << "the text page starts hidden";

  EXPECT_EQ(TabText(c.tabs, 0), L"Grid");
  EXPECT_EQ(TabText(c.tabs, 1), L"Text");
  // Index 2 yields the harness marker for "nothing there", so exactly two tabs exist.
  EXPECT_EQ(TabText(c.tabs, 2), L"<none>");
  EXPECT_EQ(CurrentTab(c.tabs), 0);

  // Compared for equality, not as a mask: grid lines are on by default, and no other extended
  // style is set.
  DWORD extended = static_cast<DWORD>(SendMessageW(c.grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_EQ(extended, static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER |
                                         LVS_EX_GRIDLINES));

  EXPECT_EQ(StatusText(c.statusBar, sbEncoding), L" UTF-8");
}

TEST_F(LifecycleTest, ViewerClassIsRegisteredAsStated) {
  ASSERT_NE(OpenDocument(), nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  ASSERT_TRUE(GetClassInfoExW(host.Module(), L"QuorvelQebViewer", &wc));
  // The class has no class styles and no extra bytes, so the viewer object has to live in
  // GWLP_USERDATA, which later tests read and clear.
  EXPECT_EQ(wc.style, 0u);
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_EQ(wc.cbWndExtra, 0);
  EXPECT_EQ(wc.hIcon, nullptr);
  EXPECT_EQ(wc.hIconSm, nullptr);
  EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  EXPECT_EQ(wc.lpszMenuName, nullptr);
}

TEST_F(LifecycleTest, FailedClassRegistrationIsTriedAgainAtTheNextCreation) {
  // A class of that name in the library's module makes the registration fail;
  // the window is then made of that class, whose procedure knows no viewer.
  WNDCLASSEXW squatter = {};
  squatter.cbSize = sizeof(squatter);
  squatter.lpfnWndProc = DefWindowProcW;
  squatter.hInstance = host.Module();
  squatter.lpszClassName = L"QuorvelQebViewer";
  ASSERT_TRUE(RegisterClassExW(&squatter));
  // The registration fails, but creation still succeeds with the squatter's DefWindowProcW as the
  // window procedure.
  HWND first = OpenDocument();
  ASSERT_NE(first, nullptr);
  // With Ctrl held this wheel step would raise the font size, but no viewer handles it, so nothing
  // is written at close.
  Wheel(first, 120, true);
  host.Close(first);
  EXPECT_EQ(host.Setting("font-size"), "<none>") << "no viewer procedure saw the wheel";
  // UnregisterClassW fails while windows of the class exist, so it can only come after the close
  // above.
  ASSERT_TRUE(UnregisterClassW(L"QuorvelQebViewer", host.Module()));

  HWND second = OpenDocument();
  ASSERT_NE(second, nullptr) << "the class is registered now";
  Wheel(second, 120, true);
  host.Close(second);
  // Default size 16 plus one wheel step, proving the second creation registered the class and got
  // a real viewer procedure.
  EXPECT_EQ(host.Setting("font-size"), "17");
}

TEST_F(LifecycleTest, DisableGridLinesKeepsTheOtherExtendedStyles) {
  host.WriteSettings("disable-grid-lines=1\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  DWORD extended = static_cast<DWORD>(SendMessageW(ViewerControls(viewer).grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  // Only LVS_EX_GRIDLINES is dropped from the default set checked in the first test.
  EXPECT_EQ(extended, static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER));
}

TEST_F(LifecycleTest, FileThatDoesNotLoadGivesNoWindowAndLeavesSettingsAlone) {
  // Settings that the viewer would change were it ever created: a negative flat level.
  const std::string settings = "FlatViewLevel=-1\r\nmax-file-size=1000000\r\n";
  host.WriteSettings(settings);
  // One bracket, 999999 spaces, one bracket: 1000001 bytes, one more than max-file-size allows.
  std::string tooBig = "[" + std::string(1000001 - 2, ' ') + "]";
  ASSERT_EQ(tooBig.size(), 1000001u);
  struct Case {
    const char* what;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"missing file", host.Dir() / "missing.json"},
      {"one byte over max-file-size", host.WriteFile("big.json", tooBig)},
      {"text that does not parse", host.WriteFile("broken.json", "{\"a\": ")},
      {"empty file", host.WriteFile("empty.json", "")},
  };
  for (const Case& c : cases) {
    // Every case must fail before a window is made, so no child remains under the host window.
    EXPECT_EQ(host.Open(c.file), nullptr) << c.what;
    EXPECT_EQ(GetWindow(host.Window(), GW_CHILD), nullptr) << c.what << ": no window is left behind";
    // A created viewer would rewrite FlatViewLevel=-1 as 0 when it closes, so identical bytes show
    // that none was created.
    EXPECT_EQ(host.SettingsBytes(), "[quorvel]\r\n" + settings) << c.what;
  }
  // The limit itself still loads.
  EXPECT_NE(host.Open(host.WriteFile("limit.json", "[" + std::string(1000000 - 2, ' ') + "]")), nullptr);
}

TEST_F(LifecycleTest, ViewerWithoutAWindowGivesNothingAndWritesNothing) {
  // A negative flat level is written back as 0 by every viewer that closes.
  const std::string settings = "FlatViewLevel=-1\r\n";
  host.WriteSettings(settings);
  std::filesystem::path file = host.WriteFile("doc.json", kDocument);
  // Creating and destroying a window gives a handle that no longer names a window.
  HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  struct Case {
    const char* what;
    HWND parent;
  };
  const Case cases[] = {{"no parent", nullptr}, {"a parent that is gone", gone}};
  for (const Case& c : cases) {
    // Load takes the parent explicitly, unlike Open, which always uses the host window.
    EXPECT_EQ(host.Load(c.parent, file), nullptr) << c.what;
    EXPECT_EQ(host.SettingsBytes(), "[quorvel]\r\n" + settings) << c.what;
  }
}

TEST_F(LifecycleTest, UntouchedViewerWritesNothing) {
  host.WriteSettings(kBaseSettings);
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  host.Close(viewer);
  // Opening and closing with no changes leaves the file byte-for-byte as written.
  EXPECT_EQ(host.SettingsBytes(), "[quorvel]\r\n" + kBaseSettings);
}

TEST_F(LifecycleTest, UntouchedViewerCreatesNoSettingsFile) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  host.Close(viewer);
  // With no settings file beforehand, an untouched viewer does not create one.
  EXPECT_FALSE(host.SettingsExist());
}

TEST_F(LifecycleTest, SplitterRaisedToItsMinimumIsNotWrittenBack) {
  // 50 at font size 16 opens at ScaleUI(110) = 126; nothing moves it afterwards.
  host.WriteSettings("splitter-position=50\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // The tree's width is the splitter position.
  EXPECT_EQ(Width(RectInParent(ViewerControls(viewer).tree)), 126);
  host.Close(viewer);
  // The raise to the minimum is not treated as a change, so the stored 50 survives.
  EXPECT_EQ(host.Setting("splitter-position"), "50");
}

TEST_F(LifecycleTest, FontSizeWrittenAfterCtrlWheelStep) {
  host.WriteSettings(kBaseSettings);
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  Wheel(viewer, 120, true);
  host.Close(viewer);
  // 16 plus one step.
  EXPECT_EQ(host.Setting("font-size"), "17");
  // The splitter was rescaled together with its reference: not written.
  EXPECT_EQ(host.Setting("splitter-position"), "200");
}

TEST_F(LifecycleTest, WheelStepsFollowTheSignOfTheDeltaOnly) {
  struct Case {
    int delta;
    bool ctrl;
    const char* written;
  };
  // 240 still gives one step, 16 to 17; both -120 and 0 step down to 15; without Ctrl, 120 changes
  // nothing and no key is written.
  const Case cases[] = {
      {240, true, "17"}, {-120, true, "15"}, {0, true, "15"}, {120, false, "<none>"},
  };
  for (const Case& c : cases) {
    // An empty settings file every round, so each case starts from the default size 16.
    host.WriteSettings("");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    Wheel(viewer, c.delta, c.ctrl);
    host.Close(viewer);
    EXPECT_EQ(host.Setting("font-size"), c.written) << "delta " << c.delta << " ctrl " << c.ctrl;
  }
}

TEST_F(LifecycleTest, CtrlHeldInTheKeyStateAlsoZooms) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // Ctrl is held through the keyboard state rather than the wheel message's flags, and the state
  // is reset before close so later steps are unaffected.
  SetModifiers(true, false, false);
  Wheel(viewer, 120, false);
  SetModifiers(false, false, false);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("font-size"), "17");
}

TEST_F(LifecycleTest, FontSizeOutsideTheWheelRangeNeverChanges) {
  for (const char* size : {"48", "-20"}) {
    // 48 lies above the range that wheel steps reach and -20 below it; neither value may move.
    host.WriteSettings(std::string("font-size=") + size + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    Wheel(viewer, 120, true);
    // -20 gets a step in each direction, and neither changes it.
    if (std::string(size) == "-20") Wheel(viewer, -120, true);
    host.Close(viewer);
    EXPECT_EQ(host.Setting("font-size"), size);
  }
}

TEST_F(LifecycleTest, DarkThemeWrittenOnlyWhenItEndsDifferent) {
  host.WriteSettings(kBaseSettings);
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);
  // Two toggles return to the start value, so the dark-theme key is not written.
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);
  host.Close(viewer);
  EXPECT_EQ(host.SettingsBytes(), "[quorvel]\r\n" + kBaseSettings);

  // This viewer starts from the untouched file, so one toggle writes 1.
  viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("dark-theme"), "1");

  // Reopens with dark-theme=1 read from the file; changing only the filter row leaves that stored
  // value as it was.
  viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  SendMessageW(viewer, WM_COMMAND, cmdFilters, 0);  // filter row off
  host.Close(viewer);
  EXPECT_EQ(host.Setting("dark-theme"), "1");
  EXPECT_EQ(host.Setting("filter-row"), "0");
}

TEST_F(LifecycleTest, SplitterDragWrittenUnscaled) {
  host.WriteSettings(kBaseSettings);
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  HWND tree = ViewerControls(viewer).tree;
  int pos = Width(RectInParent(tree));
  // The tree width is 229 before any drag.
  ASSERT_EQ(pos, 229);  // ScaleUI(200) at font size 16
  // Two pixels right of the tree's edge falls on the splitter, so the press starts a drag and
  // captures the mouse.
  MouseDown(viewer, pos + 2, 300);
  EXPECT_EQ(GetCapture(), viewer);
  // The x offset moves by 60, so the tree widens from 229 to 289; the y coordinate plays no part.
  MouseMove(viewer, pos + 62, 10);
  EXPECT_EQ(Width(RectInParent(tree)), pos + 60);
  MouseUp(viewer, pos + 62, 10);
  // Releasing the button ends the capture.
  EXPECT_NE(GetCapture(), viewer);
  MouseMove(viewer, pos + 200, 10);  // no drag any more
  EXPECT_EQ(Width(RectInParent(tree)), pos + 60);
  host.Close(viewer);
  // UnscaleUI(289) = MulDiv(289, 14, 16) = 253.
  EXPECT_EQ(host.Setting("splitter-position"), "253");
}

TEST_F(LifecycleTest, AllSixKeysWrittenInTheirOrder) {
  // A new key goes to the end of the section, so the file shows the order of the writes.
  host.WriteSettings("");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // The changes below are made in the reverse of the order that the expected keys follow.
  ViewerControls c(viewer);
  SendMessageW(viewer, WM_COMMAND, cmdFlatLevel1, 0);  // flat level 1
  // TCM_SETCURSEL does not notify the parent, so the selection change is sent by hand on the next
  // line.
  SendMessageW(c.tabs, TCM_SETCURSEL, 1, 0);
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
  Wheel(viewer, 120, true);
  SendMessageW(viewer, WM_COMMAND, cmdFilters, 0);  // filter row off
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);  // dark theme
  int pos = Width(RectInParent(c.tree));
  MouseDown(viewer, pos + 1, 5);
  MouseMove(viewer, pos + 21, 5);
  MouseUp(viewer, pos + 21, 5);
  // Handles pending messages before the close reads the viewer's state.
  Pump();
  host.Close(viewer);
  std::string keys;
  // Builds the expected file from the file's own values in the order listed, so both order and
  // count of keys are checked against the bytes.
  for (const char* key : {"splitter-position", "dark-theme", "filter-row", "font-size", "tab-no", "FlatViewLevel"})
    keys += std::string(key) + "=" + host.Setting(key) + "\r\n";
  EXPECT_EQ(host.SettingsBytes(), "[quorvel]\r\n" + keys);
  EXPECT_EQ(host.Setting("FlatViewLevel"), "1");
  EXPECT_EQ(host.Setting("tab-no"), "1");
  EXPECT_EQ(host.Setting("font-size"), "17");
  EXPECT_EQ(host.Setting("filter-row"), "0");
  EXPECT_EQ(host.Setting("dark-theme"), "1");
  // 229 at size 16 became MulDiv(229, 17, 16) = 243, dragged to 263: MulDiv(263, 14, 17) = 217.
  EXPECT_EQ(host.Setting("splitter-position"), "217");
}

TEST_F(LifecycleTest, FlatViewLevelNegativeIsWrittenBackAsZero) {
  host.WriteSettings("FlatViewLevel=-1\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // A negative level is shown as 0 in the status bar, and that 0 is what gets written.
  EXPECT_EQ(StatusText(ViewerControls(viewer).statusBar, sbFlat), L" Flat: 0");
  host.Close(viewer);
  EXPECT_EQ(host.Setting("FlatViewLevel"), "0");

  host.WriteSettings("FlatViewLevel=5\r\n");
  viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(StatusText(ViewerControls(viewer).statusBar, sbFlat), L" Flat: 5");
  host.Close(viewer);
  // A valid non-zero level is kept as read.
  EXPECT_EQ(host.Setting("FlatViewLevel"), "5");
}

TEST_F(LifecycleTest, TabNoOpensThatPage) {
  struct Case {
    const char* tabNo;
    int current;
    bool gridShown;
    bool textShown;
  };
  // tab-no 7 names no page, so page 0 opens, but the stored 7 is not changed because the page was
  // never switched.
  const Case cases[] = {{"0", 0, true, false}, {"1", 1, false, true}, {"7", 0, true, false}};
  for (const Case& c : cases) {
    host.WriteSettings(std::string("tab-no=") + c.tabNo + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    ViewerControls controls(viewer);
    EXPECT_EQ(CurrentTab(controls.tabs), c.current) << c.tabNo;
    EXPECT_EQ((StyleOf(controls.grid) & WS_VISIBLE) != 0, c.gridShown) << c.tabNo;
    EXPECT_EQ((StyleOf(controls.textView) & WS_VISIBLE) != 0, c.textShown) << c.tabNo;
    host.Close(viewer);
    EXPECT_EQ(host.Setting("tab-no"), c.tabNo) << "an unchanged page is not written";
  }
}

TEST_F(LifecycleTest, TabSwitchNotifiedThroughTheTabControlSwapsPagesAndIsWrittenBack) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  SendMessageW(c.tabs, TCM_SETCURSEL, 1, 0);
  // Sent to the tab control, which passes it on to the viewer window.
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
  EXPECT_FALSE(StyleOf(c.grid) & WS_VISIBLE);
  EXPECT_TRUE(StyleOf(c.textView) & WS_VISIBLE);
  // Handles pending messages before the close.
  Pump();
  host.Close(viewer);
  EXPECT_EQ(host.Setting("tab-no"), "1");
}

TEST_F(LifecycleTest, ClosedViewerIsGoneAndClosingAgainIsHarmless) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  HWND tree = ViewerControls(viewer).tree;
  host.Close(viewer);
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_FALSE(IsWindow(tree));
  // A second close on a destroyed handle has no effect.
  host.Close(viewer);
  // Search on a destroyed viewer finds nothing and returns 0.
  EXPECT_EQ(host.Search(viewer, L"quorvel", 1), 0);
  host.Close(nullptr);
  // A window that is not a viewer is left alone, whatever its user data holds.
  SetWindowLongPtrW(host.Window(), GWLP_USERDATA, 0x1234);
  host.Close(host.Window());
  EXPECT_TRUE(IsWindow(host.Window()));
  EXPECT_EQ(host.Search(host.Window(), L"x", 1), 0);
  // Cleared again, so later use of the host window does not see the value.
  SetWindowLongPtrW(host.Window(), GWLP_USERDATA, 0);
}

TEST_F(LifecycleTest, ViewerWindowWithoutItsViewerIsLeftAlone) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  LONG_PTR object = GetWindowLongPtrW(viewer, GWLP_USERDATA);
  ASSERT_NE(object, 0);
  // Detaches the object while the window lives; the value is kept so it can be restored.
  SetWindowLongPtrW(viewer, GWLP_USERDATA, 0);
  host.Close(viewer);
  EXPECT_TRUE(IsWindow(viewer));
  // Without its viewer every message gets default processing.
  Wheel(viewer, 120, true);
  SendMessageW(viewer, WM_SIZE, 0, 0);
  // With the object restored, the close destroys the window as usual.
  SetWindowLongPtrW(viewer, GWLP_USERDATA, object);
  host.Close(viewer);
  EXPECT_FALSE(IsWindow(viewer));
  // The wheel step reached no viewer while the object was detached, so no font size was written.
  EXPECT_EQ(host.Setting("font-size"), "<none>");
}

TEST_F(LifecycleTest, TwoViewersEachWriteBackTheirOwnChanges) {
  host.WriteSettings(kBaseSettings);
  HWND first = OpenDocument();
  HWND second = OpenDocument();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  Wheel(first, 120, true);
  SendMessageW(second, WM_COMMAND, cmdDarkTheme, 0);
  host.Close(first);
  // Closing the first viewer writes only its own change; the second is still open.
  EXPECT_EQ(host.Setting("font-size"), "17");
  EXPECT_EQ(host.Setting("dark-theme"), "<none>");
  host.Close(second);
  // The second viewer reads 16 and does not change it, so it leaves the first viewer's 17 in
  // place.
  EXPECT_EQ(host.Setting("font-size"), "17") << "the second viewer did not change the font size";
  EXPECT_EQ(host.Setting("dark-theme"), "1");
}

} // namespace

// A host may open viewers on two threads at once, each with windows of its
// own. Under Wine the text page's first use of a font on one thread must not
// meet another thread's: both make the same font cache then.
TEST_F(LifecycleTest, ViewersOpenedOnTwoThreadsAtOnce) {
  // Written once and loaded by both threads.
  fs::path file = host.WriteFile("two.json", "{\"a\": [1, 2, {\"b\": \"text\"}], \"c\": \"d\"}");
  // Page 1 is the text page, so every load fills the rich edit while both threads run.
  host.WriteSettings("tab-no=1");  // the text page shown and filled as it opens
  using CloseFn = void(__stdcall*)(HWND);
  // The exported close function is called directly from each worker thread.
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(host.Module(), "ListCloseWindow"));
  constexpr int kRounds = 50;
  // Manual-reset events, initially unsignalled: each worker signals its ready once its parent
  // window exists, and go releases both workers at once.
  HANDLE ready[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // One per thread; opened counts the loads that returned a window.
  struct TThread {
    const PluginHost* host;
    const fs::path* file;
    CloseFn close;
    HANDLE ready, go;
    int opened = 0;
  } work[2] = {{&host, &file, close, ready[0], go}, {&host, &file, close, ready[1], go}};
  // A captureless lambda converts to a thread start routine; kRounds, being constexpr, is usable
  // inside it without capture.
  auto run = [](void* arg) -> DWORD {
    auto* w = static_cast<TThread*>(arg);
    // The parent is made on the worker thread, so it and every viewer under it belong to that
    // thread, whose messages Pump handles.
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    SetEvent(w->ready);
    WaitForSingleObject(w->go, INFINITE);
    for (int round = 0; round < kRounds; ++round) {
      HWND viewer = w->host->Load(parent, *w->file);
      // A failed load is not counted, which the checks after the join report.
      if (!viewer) continue;
      ++w->opened;
      Pump();
      w->close(viewer);
      Pump();
    }
    DestroyWindow(parent);
    return 0;
  };
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) threads[i] = CreateThread(nullptr, 0, run, &work[i], 0, nullptr);
  // Waits up to 10 s for both parent windows before starting the rounds.
  WaitForMultipleObjects(2, ready, TRUE, 10000);
  SetEvent(go);
  // Both threads get 120 s to finish all their rounds.
  const DWORD waited = WaitForMultipleObjects(2, threads, TRUE, 120000);
  if (waited == WAIT_TIMEOUT) {
    // A thread spins inside the system: nothing after this can end it.
    std::fprintf(stderr, "viewers on two threads did not finish within 120 s\n");
    std::fflush(stderr);
    // Ends the whole process with exit code 3, since a stuck worker cannot be stopped from here.
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (HANDLE h : {threads[0], threads[1], ready[0], ready[1], go}) CloseHandle(h);
  // Every round on each thread must have loaded.
  EXPECT_EQ(work[0].opened, kRounds);
  EXPECT_EQ(work[1].opened, kRounds);
}
