// Where the controls stand, how big the fonts are, which colours are set,
// at 96 DPI, after a DPI change and for several font sizes.
#include "tests/support/GridProbe.h"
#include "tests/support/ViewerHarness.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Two rows with two members each make a two-column grid.
const char kDocument[] = R"([{"id": 1, "name": "one"}, {"id": 2, "name": "two"}])";

LOGFONTW FontOf(HWND window) {
  LOGFONTW font = {};
  // The handle is the font the control was given with WM_SETFONT.
  auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  GetObjectW(handle, sizeof(font), &font);
  return font;
}

// tmHeight of a control's font in another window's device context.
int FontPixelHeight(HWND fontOwner, HWND window) {
  HDC dc = GetDC(window);
  // The control's font is selected into the other window's device context, measured, and the old
  // object put back before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(fontOwner, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

int TabContentTop(HWND tabs) {
  RECT rect;
  GetClientRect(tabs, &rect);
  // With FALSE, TCM_ADJUSTRECT turns the client rectangle into the display area, so top is the
  // first row below the tab strip.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  return rect.top;
}

// MulDiv rounds to the nearest integer, for example MulDiv(229, 144, 96) = 343.5, which rounds to
// 344.
int MulDivRound(int a, int b, int c) { return MulDiv(a, b, c); }

class LayoutTest : public ViewerTest {
 protected:
  HWND OpenDocument() { return host.Open(host.WriteFile("doc.json", kDocument)); }

  // The layout rules at a given DPI and font size, checked against the controls.
  void ExpectLayout(HWND viewer, int dpi, int fontSize, bool filterRow) {
    ViewerControls c(viewer);
    auto scale = [&](int x) { return MulDivRound(x, dpi, 96); };
    RECT client;
    GetClientRect(viewer, &client);
    RECT status;
    GetClientRect(c.statusBar, &status);
    // h is the height left above the status bar, which tree and tabs both fill.
    int h = client.bottom - Height(status);
    // The tree's width is the splitter position. The tabs begin scale(8) to its right, past the
    // splitter band.
    int pos = Width(RectInParent(c.tree));

    RECT tree = RectInParent(c.tree);
    EXPECT_EQ(tree.left, 0);
    EXPECT_EQ(tree.top, 0);
    EXPECT_EQ(Height(tree), h);

    RECT tabs = RectInParent(c.tabs);
    EXPECT_EQ(tabs.left, pos + scale(8));
    EXPECT_EQ(tabs.top, 0);
    EXPECT_EQ(Width(tabs), client.right - pos - scale(8));
    EXPECT_EQ(Height(tabs), h);

    RECT status_rect = RectInParent(c.statusBar);
    EXPECT_EQ(status_rect.bottom, client.bottom);
    EXPECT_EQ(Width(status_rect), client.right);

    RECT tabsClient;
    GetClientRect(c.tabs, &tabsClient);
    int top = TabContentTop(c.tabs);
    // The filter row is the grid font's pixel height plus 8, but at least 23, both scaled. The gap
    // below it is scale(3), and never less than 1 pixel.
    int filterHeight = std::max(FontPixelHeight(c.grid, c.tabs) + scale(8), scale(23));
    int gridTop = top + (filterRow ? filterHeight + std::max(scale(3), 1) : 0);
    RECT grid = RectInParent(c.grid);
    // Grid and text view both keep a scaled 3-pixel margin left, right and bottom inside the tab
    // control's client area.
    EXPECT_EQ(grid.left, scale(3));
    EXPECT_EQ(grid.top, gridTop);
    EXPECT_EQ(Width(grid), tabsClient.right - scale(6));
    EXPECT_EQ(Height(grid), tabsClient.bottom - gridTop - scale(3));

    // The text page has no filter row, so the text view starts right at the tab content.
    RECT text = RectInParent(c.textView);
    EXPECT_EQ(text.left, scale(3));
    EXPECT_EQ(text.top, top);
    EXPECT_EQ(Width(text), tabsClient.right - scale(6));
    EXPECT_EQ(Height(text), tabsClient.bottom - top - scale(3));

    // The tree's lfHeight is the font size scaled to the DPI, given as a positive cell height.
    EXPECT_EQ(FontOf(c.tree).lfHeight, scale(fontSize));
  }
};

TEST_F(LayoutTest, ControlsStandWhereTheLayoutPutsThemAt96Dpi) {
  // With default settings the font size is 16 and the filter row is shown.
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(Width(RectInParent(ViewerControls(viewer).tree)), 229);  // ScaleUI(200) at font size 16
  ExpectLayout(viewer, 96, 16, true);
}

TEST_F(LayoutTest, WithoutTheFilterRowTheGridStartsAtTheTabContent) {
  // With filter-row=0 the grid starts at the tab content.
  host.WriteSettings("filter-row=0\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ExpectLayout(viewer, 96, 16, false);
  SendMessageW(viewer, WM_COMMAND, cmdFilters, 0);  // "Filters" on again
  ExpectLayout(viewer, 96, 16, true);
}

TEST_F(LayoutTest, DpiChangeRescalesSplitterFontsAndLayout) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  RECT suggested = {0, 0, 10, 10};
  // A change to the current DPI, and a DPI of 0, must both leave splitter and fonts as they were.
  for (int same : {96, 0}) {
    SendMessageW(viewer, WM_DPICHANGED, MAKEWPARAM(same, same), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(Width(RectInParent(c.tree)), 229) << same;
    EXPECT_EQ(FontOf(c.tree).lfHeight, 16) << same;
  }
  std::vector<int> before = StatusEdges(c.statusBar);

  SendMessageW(viewer, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(Width(RectInParent(c.tree)), 344);  // MulDiv(229, 144, 96)
  ExpectLayout(viewer, 144, 16, true);
  // The tab control's font scales too: MulDiv(16, 144, 96) = 24.
  EXPECT_EQ(FontOf(c.tabs).lfHeight, 24);
  EXPECT_GT(StatusEdges(c.statusBar)[0], before[0]);
  RECT window;
  GetWindowRect(viewer, &window);
  // A 10-pixel width would mean the viewer took the suggested rectangle.
  EXPECT_NE(Width(window), 10) << "the suggested rectangle is not used";

  host.Close(viewer);
  EXPECT_EQ(host.Setting("splitter-position"), "<none>") << "rescaled together with its reference";
}

TEST_F(LayoutTest, SplitterDragAfterDpiChangeIsWrittenAt96Dpi) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // No suggested rectangle is passed here, and the rescale still takes place.
  SendMessageW(viewer, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  // After the change the tree is 344 wide, so x = 345 is inside the band. The 30-pixel drag makes
  // it 374.
  MouseDown(viewer, 345, 5);
  MouseMove(viewer, 375, 5);
  MouseUp(viewer, 375, 5);
  EXPECT_EQ(Width(RectInParent(ViewerControls(viewer).tree)), 374);
  host.Close(viewer);
  // MulDiv(MulDiv(374, 96, 144), 14, 16) = MulDiv(249, 14, 16) = 218.
  EXPECT_EQ(host.Setting("splitter-position"), "218");
}

TEST_F(LayoutTest, ScaleUIFollowsFontSizesAbove14Only) {
  struct Case {
    const char* fontSize;
    // ScaleUI multiplies by the font size over 14, and only for sizes above 14. For 16,
    // MulDiv(200, 16, 14) = 229 and MulDiv(110, 16, 14) = 126. For -20 the magnitude 20 is used:
    // 286 and 157.
    int splitter200;  // ScaleUI(200)
    int minimum;      // ScaleUI(110)
    int fontHeight;
  };
  const Case cases[] = {
      {"0", 200, 110, 0}, {"10", 200, 110, 10}, {"14", 200, 110, 14}, {"16", 229, 126, 16}, {"-20", 286, 157, -20},
  };
  for (const Case& c : cases) {
    // A stored 50 is below the minimum, so the tree opens at ScaleUI(110) instead.
    for (int stored : {200, 50}) {
      host.WriteSettings(std::string("font-size=") + c.fontSize + "\r\nsplitter-position=" + std::to_string(stored) +
                         "\r\n");
      HWND viewer = OpenDocument();
      ASSERT_NE(viewer, nullptr);
      ViewerControls controls(viewer);
      EXPECT_EQ(Width(RectInParent(controls.tree)), stored == 200 ? c.splitter200 : c.minimum) << c.fontSize;
      EXPECT_EQ(FontOf(controls.tree).lfHeight, c.fontHeight) << c.fontSize;
      host.Close(viewer);
    }
  }
}

TEST_F(LayoutTest, UnscaleUIUsesFactor14ForSmallFontSizes) {
  host.WriteSettings("font-size=0\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // At font size 0 the tree is 200 wide and the band starts at x = 200. Dragging 10 pixels gives
  // 210, and MulDiv(210, 14, 14) writes 210.
  MouseDown(viewer, 201, 5);
  MouseMove(viewer, 211, 5);
  MouseUp(viewer, 211, 5);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("splitter-position"), "210");
}

TEST_F(LayoutTest, CtrlWheelRescalesSplitterAndFonts) {
  host.WriteSettings("font-size=14\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  EXPECT_EQ(Width(RectInParent(c.tree)), 200);
  // One notch up with Ctrl raises the font size from 14 to 15 and rescales the splitter with it.
  // splitter-position is not written, since only font-size changed.
  Wheel(viewer, 120, true);
  EXPECT_EQ(Width(RectInParent(c.tree)), 214);  // MulDiv(200, 15, 14)
  EXPECT_EQ(FontOf(c.tree).lfHeight, 15);
  ExpectLayout(viewer, 96, 15, true);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("font-size"), "15");
  EXPECT_EQ(host.Setting("splitter-position"), "<none>");
}

TEST_F(LayoutTest, LayoutOnTheTextPagePostsTheTextRefresh) {
  for (int page : {0, 1}) {
    host.WriteSettings("tab-no=" + std::to_string(page) + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    MSG msg;
    // PM_REMOVE takes each posted refresh out of the queue, so the checks can count them.
    auto takeRefresh = [&] { return PeekMessageW(&msg, viewer, WM_REFRESH_TEXT_TAB, WM_REFRESH_TEXT_TAB, PM_REMOVE); };
    EXPECT_FALSE(takeRefresh()) << "the open pumped it";
    MoveWindow(viewer, 0, 0, 800, 500, TRUE);
    // A layout on page 1 posts exactly one refresh, and a layout on page 0 posts none.
    EXPECT_EQ(takeRefresh() != 0, page == 1) << page;
    EXPECT_FALSE(takeRefresh()) << "one per layout";
    // Sent directly, the refresh returns 0.
    EXPECT_EQ(SendMessageW(viewer, WM_REFRESH_TEXT_TAB, 0, 0), 0);
    host.Close(viewer);
  }
}

TEST_F(LayoutTest, SplitterIsClampedAtBothEnds) {
  struct Case {
    int stored;
    int viewerWidth;
    int treeWidth;
    const char* written;  // what the file holds after closing
    const char* why;
  };
  // At font size 16, ScaleUI(110) = 126, ScaleUI(80) = 91 and ScaleUI(190) = 217. For W = 900 the
  // limit is 809, written as MulDiv(809, 14, 16) = 708. For W = 218 it is 127, written as 111. A
  // stored 300 shows as MulDiv(300, 16, 14) = 343.
  const Case cases[] = {
      {50, 900, 126, "50", "at least ScaleUI(110), raised when read: not written"},
      {2000, 900, 809, "708", "at most W - ScaleUI(80), moved by the layout: written"},
      {300, 217, 343, "300", "no upper limit while W <= ScaleUI(190)"},
      {300, 218, 127, "111", "upper limit from W = ScaleUI(190) + 1"},
      {50, 150, 126, "50", "minimum in a narrow window"},
  };
  for (const Case& c : cases) {
    host.WriteSettings("splitter-position=" + std::to_string(c.stored) + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    // Resizing lays the viewer out again with the new width.
    MoveWindow(viewer, 0, 0, c.viewerWidth, 500, TRUE);
    EXPECT_EQ(Width(RectInParent(ViewerControls(viewer).tree)), c.treeWidth) << c.why;
    host.Close(viewer);
    EXPECT_EQ(host.Setting("splitter-position"), c.written) << c.why;
  }
}

TEST_F(LayoutTest, DraggingBeyondTheLimitsStopsAtThemAndIsWrittenBack) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  HWND tree = ViewerControls(viewer).tree;
  // x = 230 is in the band of the 229-wide tree. 126 and 809 are the same limits the clamp table
  // gives for W = 900.
  MouseDown(viewer, 230, 5);
  MouseMove(viewer, 5, 5);
  EXPECT_EQ(Width(RectInParent(tree)), 126);
  MouseMove(viewer, 5000, 5);
  EXPECT_EQ(Width(RectInParent(tree)), 809);
  // Released outside the window: the drag still ends.
  MouseUp(viewer, -300, -300);
  // After the release, moving the mouse no longer moves the splitter.
  MouseMove(viewer, 400, 5);
  EXPECT_EQ(Width(RectInParent(tree)), 809);
  host.Close(viewer);
  EXPECT_EQ(host.Setting("splitter-position"), "708");  // MulDiv(809, 14, 16)
}

TEST_F(LayoutTest, OnlyTheSplitterBandStartsADrag) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  HWND tree = ViewerControls(viewer).tree;
  // The band is 8 pixels wide, x = 229 to 236 for a 229-wide tree, so 228 and 237 start no drag.
  for (int x : {228, 229 + 8}) {  // one left of the band, one right of it
    MouseDown(viewer, x, 5);
    MouseMove(viewer, x + 40, 5);
    MouseUp(viewer, x + 40, 5);
    EXPECT_EQ(Width(RectInParent(tree)), 229) << x;
  }
  // Only x decides whether a press is in the band, so y = 5000 still starts a drag, and moving 40
  // pixels gives 269.
  MouseDown(viewer, 229 + 7, 5000);  // any height
  MouseMove(viewer, 229 + 47, 5);
  EXPECT_EQ(Width(RectInParent(tree)), 269);
  // Losing the capture ends the drag where it stands.
  ReleaseCapture();
  MouseMove(viewer, 500, 5);
  EXPECT_EQ(Width(RectInParent(tree)), 269);
}

TEST_F(LayoutTest, SplitterBandShowsTheSizingCursor) {
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  // x = 232 lies in the splitter band. WM_SETCURSOR carries no coordinates, so the real pointer is
  // moved there, and the test is skipped where the pointer cannot move.
  POINT band = {232, 100};
  ClientToScreen(viewer, &band);
  if (!SetCursorPos(band.x, band.y)) GTEST_SKIP() << "no pointer to move";
  POINT check;
  GetCursorPos(&check);
  if (check.x != band.x) GTEST_SKIP() << "pointer did not move";
  // A return of 1 means the viewer set the cursor itself.
  EXPECT_EQ(SendMessageW(viewer, WM_SETCURSOR, reinterpret_cast<WPARAM>(viewer), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  POINT outside = {400, 100};
  ClientToScreen(viewer, &outside);
  SetCursorPos(outside.x, outside.y);
  // Clearing the cursor first shows whether the viewer sets the sizing cursor outside the band.
  SetCursor(nullptr);
  SendMessageW(viewer, WM_SETCURSOR, reinterpret_cast<WPARAM>(viewer), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
}

TEST_F(LayoutTest, FontsComeFromTheSettings) {
  struct Case {
    const char* weight;
    LONG expected;
  };
  // font-weight is multiplied by 100 only for 9. The values 10, -1 and 0 leave the weight at 0,
  // the font's default.
  const Case cases[] = {{"9", 900}, {"10", 0}, {"-1", 0}, {"0", 0}};
  for (const Case& c : cases) {
    host.WriteSettings(std::string("font=Courier New\r\nfont-weight=") + c.weight + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    ViewerControls controls(viewer);
    for (HWND w : {controls.tree, controls.grid, controls.statusBar}) {
      LOGFONTW font = FontOf(w);
      EXPECT_EQ(font.lfWeight, c.expected) << c.weight << " " << ClassOf(w);
      EXPECT_STREQ(font.lfFaceName, L"Courier New");
      EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    }
    // The tab control's weight stays 400 whatever font-weight says.
    EXPECT_EQ(FontOf(controls.tabs).lfWeight, 400);
    // The rich edit keeps its font as its default character format.
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    SendMessageW(controls.textView, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_STREQ(format.szFaceName, L"Courier New");
    host.Close(viewer);
  }
}

// Each part but the last is as wide as its sample text in the status bar's
// font plus 18, or its minimum, whichever is larger (both scaled).
void ExpectStatusParts(HWND statusBar, int dpi) {
  struct Part {
    const wchar_t* sample;
    int minimum;
  };
  // The type part shows upper-case names: the widest of them is its sample.
  const Part parts[6] = {{L" UTF-16LE", 70}, {L" 999", 45},   {L" OBJECT| BOOLEAN| STRING| NUMBER| ARRAY| NULL", 60},
                         {L" Flat: 99*", 75}, {L" Rows: 99999/99999", 200}, {L" 99999:999", 65}};
  HDC dc = GetDC(statusBar);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(statusBar, WM_GETFONT, 0, 0)));
  std::vector<int> expected;
  int right = 0;
  for (const Part& part : parts) {
    int widest = 0;
    std::wstring samples = part.sample;
    // The sample is split at each '|' and every piece is measured. The loop runs until start
    // passes the end, so the last piece counts too: " OBJECT| BOOLEAN" measures " OBJECT", then "
    // BOOLEAN".
    for (size_t start = 0; start <= samples.size();) {
      size_t bar = std::min(samples.find(L'|', start), samples.size());
      SIZE size = {};
      GetTextExtentPoint32W(dc, samples.c_str() + start, static_cast<int>(bar - start), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
      start = bar + 1;
    }
    // The status bar stores right edges, so the widths are summed as they go.
    right += std::max(widest + MulDiv(18, dpi, 96), MulDiv(part.minimum, dpi, 96));
    expected.push_back(right);
  }
  // The last part has -1 as its edge, which runs it to the bar's right end.
  expected.push_back(-1);
  SelectObject(dc, old);
  ReleaseDC(statusBar, dc);
  EXPECT_EQ(StatusEdges(statusBar), expected) << dpi << " DPI";
}

TEST_F(LayoutTest, StatusBarHasSevenPartsSizedFromTheirSampleTexts) {
  for (const char* font : {"Arial", "Courier New"}) {
    host.WriteSettings(std::string("font=") + font + "\r\n");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    HWND status = ViewerControls(viewer).statusBar;
    ExpectStatusParts(status, 96);
    // The same parts are checked after the DPI change, against the rescaled font and minimums.
    SendMessageW(viewer, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    ExpectStatusParts(status, 144);
    host.Close(viewer);
  }
}

TEST_F(LayoutTest, StatusBarTexts) {
  struct Case {
    const char* settings;
    const char* document;
    const wchar_t* parts[6];
  };
  // Each document opens with its only container selected, the third member.
  const Case cases[] = {
      {"", R"({"a": 1, "b": 2, "c": [10, 20]})",
       {L" UTF-8", L" 3", L" ARRAY", L" Flat: 0", L" Rows: 2/2", L" 1:1"}},
      {"FlatViewLevel=2\r\n", R"({"a": 1, "b": 2, "c": [{"p": {"x": 1}}, {"p": {"x": 2}}]})",
       {L" UTF-8", L" 3", L" ARRAY", L" Flat: 2+", L" Rows: 2/2", L" 1:1"}},
      {"FlatViewLevel=1\r\n", R"({"a": 1, "b": 2, "c": [{"p": 1}, {"q": 2}, {"q": 3}]})",
       {L" UTF-8", L" 3", L" ARRAY", L" Flat: 1*", L" Rows: 3/3", L" 1:1"}},
      {"", R"({"a": 1, "b": 2, "c": []})", {L" UTF-8", L" 3", L" ARRAY", L" Flat: 0", L" Rows: 0/0", L""}},
  };
  for (const Case& c : cases) {
    host.WriteSettings(c.settings);
    HWND viewer = host.Open(host.WriteFile("status.json", c.document));
    ASSERT_NE(viewer, nullptr);
    HWND status = ViewerControls(viewer).statusBar;
    // Parts before sbMode are compared with the table, and the mode part stays empty on open. An
    // empty array leaves the cell part empty.
    for (int part = 0; part < sbMode; ++part) EXPECT_EQ(StatusText(status, part), c.parts[part]) << c.document;
    EXPECT_EQ(StatusText(status, sbMode), L"");
    host.Close(viewer);
  }
}

TEST_F(LayoutTest, StatusBarCountsTheRootItemAsFirst) {
  // "c" is the third member, so the place part shows " 3". Selecting the root shows " 1" and
  // counts its three members as rows.
  HWND viewer = host.Open(host.WriteFile("status.json", R"({"a": 1, "b": 2, "c": [10, 20]})"));
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  ASSERT_EQ(StatusText(c.statusBar, sbPlace), L" 3");
  auto root = reinterpret_cast<LPARAM>(SendMessageW(c.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  ASSERT_TRUE(SendMessageW(c.tree, TVM_SELECTITEM, TVGN_CARET, root));
  EXPECT_EQ(StatusText(c.statusBar, sbPlace), L" 1");
  EXPECT_EQ(StatusText(c.statusBar, sbType), L" OBJECT");
  EXPECT_EQ(StatusText(c.statusBar, sbRows), L" Rows: 3/3");
}

// The viewer's background is erased into a 1000x700 memory bitmap. The pixel is CLR_INVALID unless
// the handler returned 1.
COLORREF PixelAfterErase(HWND viewer, int x, int y) {
  HDC screen = GetDC(viewer);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 700);
  HGDIOBJ old = SelectObject(dc, bitmap);
  LRESULT erased = SendMessageW(viewer, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  COLORREF pixel = erased == 1 ? GetPixel(dc, x, y) : CLR_INVALID;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(viewer, screen);
  return pixel;
}

TEST_F(LayoutTest, LightAndDarkColoursReachTheControls) {
  // "$" marks hexadecimal, so back-color is 0xFFEEDD. splitter-color=255 is decimal, which as a
  // COLORREF is red, and splitter-color-dark is green.
  host.WriteSettings(
      "back-color=$00FFEEDD\r\ntext-color=$00112233\r\nsplitter-color=255\r\n"
      "splitter-color-dark=$00FF00\r\nfilter-back-color-dark=$00405060\r\nfilter-text-color-dark=$00010203\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  EXPECT_EQ(SendMessageW(c.tree, TVM_GETBKCOLOR, 0, 0), 0xFFEEDD);
  EXPECT_EQ(SendMessageW(c.tree, TVM_GETTEXTCOLOR, 0, 0), 0x112233);
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETBKCOLOR, 0, 0), 0xFFEEDD);
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETTEXTBKCOLOR, 0, 0), 0xFFEEDD);
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETTEXTCOLOR, 0, 0), 0x112233);
  // x = 232 lies in the splitter band of the 229-wide tree.
  EXPECT_EQ(PixelAfterErase(viewer, 232, 50), RGB(255, 0, 0));

  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);  // dark theme
  EXPECT_EQ(SendMessageW(c.tree, TVM_GETBKCOLOR, 0, 0), 0x202020);
  EXPECT_EQ(SendMessageW(c.tree, TVM_GETTEXTCOLOR, 0, 0), 0xDCDCDC);
  EXPECT_EQ(PixelAfterErase(viewer, 232, 50), RGB(0, 255, 0));

  // The filter boxes ask their parent, the tab control, for their colours.
  HDC dc = CreateCompatibleDC(nullptr);
  // WM_CTLCOLOREDIT sets the colours of the given device context and returns a brush of the dark
  // filter background.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(c.tabs, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0));
  EXPECT_EQ(GetTextColor(dc), 0x010203u);
  EXPECT_EQ(GetBkColor(dc), 0x405060u);
  LOGBRUSH info = {};
  ASSERT_TRUE(GetObjectW(brush, sizeof(info), &info));
  EXPECT_EQ(info.lbColor, 0x405060u);
  DeleteDC(dc);

  // The next switch reads the file again.
  host.WriteSettings("back-color=$00ABCDEF\r\n");
  // This switch turns back to light with the rewritten file. It has no splitter-color, so the band
  // takes the button face colour.
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);
  EXPECT_EQ(SendMessageW(c.tree, TVM_GETBKCOLOR, 0, 0), 0xABCDEF);
  EXPECT_EQ(PixelAfterErase(viewer, 232, 50), GetSysColor(COLOR_BTNFACE)) << "button face by default";
}

// The tree's selected item, while another control has the focus, shows in
// the theme's selection colours.
TEST_F(LayoutTest, TheTreesUnfocusedSelectionTakesTheThemesColours) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    host.WriteSettings(dark ? "dark-theme=1\r\n" : "");
    HWND viewer = OpenDocument();
    ASSERT_NE(viewer, nullptr);
    ViewerControls c(viewer);
    auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(c.tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    ASSERT_NE(selected, nullptr);
    // The focus goes to the grid, so the tree draws its selection as unfocused.
    SetFocus(c.grid);
    Pump();
    ASSERT_NE(GetFocus(), c.tree);
    RECT item = {};
    // TVM_GETITEMRECT takes the item handle in the rectangle's first bytes and overwrites them
    // with the rectangle.
    memcpy(&item, &selected, sizeof(selected));  // the item goes in where the rectangle comes back
    ASSERT_TRUE(SendMessageW(c.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
    Capture shot(c.tree);
    EXPECT_EQ(shot.At(item.left + 1, item.top + 1), dark ? 0x666648u : 0x6A240Au) << "the selection background";
    host.Close(viewer);
  }
}

TEST_F(LayoutTest, DarkThemeFromTheSettingsOpensDark) {
  host.WriteSettings("dark-theme=1\r\n");
  HWND viewer = OpenDocument();
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  // Dark colours apply from the moment of opening, with no command needed.
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETBKCOLOR, 0, 0), 0x202020);
  EXPECT_EQ(SendMessageW(c.grid, LVM_GETTEXTCOLOR, 0, 0), 0xDCDCDC);
}

} // namespace
