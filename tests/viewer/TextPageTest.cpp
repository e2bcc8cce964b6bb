// The text page as a user sees it: the node's indented text, the colours of
// the lines on screen, and the selection carried between grid and text.
#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "viewer/ViewerIds.h"

using namespace viewer_test;
using namespace quorvel::ids;

namespace {

constexpr COLORREF kText = 0x000000, kKey = 0x800080, kString = 0x008000, kBoolean = 0xFF0000, kNull = 0x0000FF;

void ShowPage(const ViewerControls& c, int page) {
  SendMessageW(c.tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
}

// The text in text-view positions (a line break is one character).
std::wstring ViewText(HWND textView) {
  GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
  auto n = SendMessageW(textView, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  GETTEXTEX get = {static_cast<DWORD>(2 * text.size()), GT_DEFAULT, 1200, nullptr, nullptr};
  auto got = SendMessageW(textView, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

struct Format {
  COLORREF color;
  bool bold;
};

// The format of one character; the selection and the first visible line are
// kept (the pixel scroll position has 16 bits and wraps in a long text).
Format FormatAt(HWND textView, LONG position) {
  CHARRANGE saved = {};
  SendMessageW(textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
  LRESULT firstLine = SendMessageW(textView, EM_GETFIRSTVISIBLELINE, 0, 0);
  CHARRANGE one = {position, position + 1};
  SendMessageW(textView, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  SendMessageW(textView, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(textView, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
  LRESULT lines = firstLine - SendMessageW(textView, EM_GETFIRSTVISIBLELINE, 0, 0);
  if (lines != 0) SendMessageW(textView, EM_LINESCROLL, 0, lines);
  return {format.crTextColor, (format.dwEffects & CFE_BOLD) != 0};
}

// The default format's face and height: the font the control was given.
std::wstring FontOf(HWND textView) {
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  SendMessageW(textView, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  return std::wstring(format.szFaceName) + L" " + std::to_wstring(format.yHeight);
}

CHARRANGE Selection(HWND textView) {
  CHARRANGE range = {};
  SendMessageW(textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return range;
}

void Select(HWND textView, LONG start, LONG end) {
  CHARRANGE range = {start, end};
  SendMessageW(textView, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// The current cell's text, as "Copy" puts it on the clipboard.
std::wstring CurrentCellText(HWND viewer) {
  SendMessageW(viewer, WM_COMMAND, cmdCopy, 0);
  return Clipboard();
}

class TextPageTest : public RootViewerTest {};

TEST_F(TextPageTest, ShowsTheNodesIndentedTextWhenThePageShows) {
  HWND viewer = OpenJson(R"({"a": [1, 2], "b": {}})");
  ViewerControls c(viewer);
  EXPECT_EQ(ViewText(c.textView), L"") << "not filled while the grid shows";
  ShowPage(c, 1);
  EXPECT_EQ(ViewText(c.textView), L"{\r  \"a\": [\r    1,\r    2\r  ],\r  \"b\": {}\r}");
  EXPECT_EQ(TextOf(c.textView).substr(0, 4), L"{\r\n ") << "the window text has CR LF";
  // A new tree selection while the page shows refills it at once.
  TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"a"));
  EXPECT_EQ(ViewText(c.textView), L"[\r  1,\r  2\r]");
}

// A text too large to show sanely shows its beginning and says so.
TEST_F(TextPageTest, AVeryLargeTextShowsAMarkedBeginning) {
  std::string json = "[";
  for (int i = 0; i < 40000; ++i) json += (i ? "," : "") + std::to_string(i);
  json += "]";
  HWND viewer = OpenJson(json);
  ViewerControls c(viewer);
  ShowPage(c, 1);
  std::wstring text = ViewText(c.textView);
  EXPECT_EQ(text.substr(0, 10), L"[\r  0,\r  1");
  EXPECT_LT(text.size(), 200000u);
  size_t lastLine = text.rfind(L'\r');
  ASSERT_NE(lastLine, std::wstring::npos);
  EXPECT_EQ(text.substr(lastLine + 1, 22), L"\u2026 The text is cut here");
  EXPECT_EQ(text[lastLine - 1], L',') << "the text before the mark ends with a whole line";
  EXPECT_EQ(text.find(L"\r\r"), std::wstring::npos) << "every line break of the text is one";

  // The page of a small node is whole again.
  std::wstring font = FontOf(c.textView);
  HTREEITEM group = TreeChildren(c.tree, TreeRoot(c.tree)).at(0);
  TreeExpand(c.tree, group);
  TreeSelect(c.tree, TreeChild(c.tree, group, L"[3]"));
  // So many lines are not deleted but go with their control: the page has a new one.
  HWND textView = FindChild(viewer, kTextViewId);
  EXPECT_EQ(ViewText(textView), L"3");
  EXPECT_TRUE(IsWindowVisible(textView));
  EXPECT_EQ(FormatAt(textView, 0).color, kText);
  EXPECT_EQ(FontOf(textView), font);
}

const wchar_t kLineMark[] = L"\u2026 The line is cut here.";

// A long value shows its beginning on a line cut inside it and marked (the
// mark keeps the base colour); what follows it shows as ever. The value's
// cell and its shown part find each other, and the host's search finds what
// follows the cut line.
TEST_F(TextPageTest, ALongValueShowsItsBeginningAndWhatFollowsIt) {
  struct Case {
    std::string json;
    std::wstring before;  // the page's text before the long value
    wchar_t filler;
    std::wstring after;   // text after the long value
    int row, col;         // the value's cell
  };
  const Case cases[] = {
      {"{\"s\":\"" + std::string(200000, 'x') + "\",\"after\":1}", L"{\r  \"s\": \"", L'x', L"\"after\": 1", 0, 1},
      {"[\"short\",\"" + std::string(140000, 'y') + "\",\"tail\"]", L"[\r  \"short\",\r  \"", L'y', L"\"tail\"", 1, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.before);
    HWND viewer = OpenJson(t.json);
    ViewerControls c(viewer);
    ShowPage(c, 1);
    std::wstring text = ViewText(c.textView);
    ASSERT_EQ(text.substr(0, t.before.size()), t.before);
    size_t mark = text.find(std::wstring(kLineMark) + L"\r");
    ASSERT_NE(mark, std::wstring::npos);
    EXPECT_GT(mark, t.before.size() + 500) << "the line shows a good part of the value";
    EXPECT_EQ(text.find_first_not_of(t.filler, t.before.size()), mark);
    const size_t after = text.find(t.after, mark);
    ASSERT_NE(after, std::wstring::npos) << "what follows the value shows";
    EXPECT_EQ(text.find(L"\u2026 The text is cut here"), std::wstring::npos);
    EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(t.before.size())).color, kString);
    EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(mark) + 3).color, kText) << "the mark is not coloured as the string";

    const auto start = static_cast<LONG>(t.before.size());
    ShowPage(c, 0);
    ClickCell(c, t.row, t.col);
    SelectRows(c.grid, {t.row});
    ShowPage(c, 1);
    EXPECT_EQ(Selection(c.textView).cpMin, start) << "the cell's text is selected as far as it shows";
    EXPECT_EQ(Selection(c.textView).cpMax, static_cast<LONG>(mark));
    Select(c.textView, start + 400, start + 410);
    ClickCell(c, t.row == 0 ? 1 : 0, 0);
    ShowPage(c, 0);
    EXPECT_EQ(CellStatus(viewer), L" " + std::to_wstring(t.row + 1) + L":" + std::to_wstring(t.col + 1));

    ShowPage(c, 1);
    host.Search(viewer, t.after, 1);
    EXPECT_EQ(Selection(c.textView).cpMin, static_cast<LONG>(after)) << "the search finds what follows";
    host.Close(viewer);
  }
}

double SecondsOf(const std::function<void()>& step) {
  const auto begin = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 63));
  }
  out += static_cast<char>(0x80 | ((c >> 6) & 63));
  out += static_cast<char>(0x80 | (c & 63));
  return out;
}

// Content that the rich edit lays out slowly on one long line (base64,
// escapes, characters beyond the BMP) makes the Text tab no slower than plain
// letters of the same length: ready within three times their time and half a
// second, Ctrl+End within a second, as the root and inside a container.
TEST_F(TextPageTest, NoContentMakesThePageSlow) {
  constexpr size_t kLength = 140000;  // characters of the value on the page
  std::string letters(kLength, 'b'), base64, escapes, emoji, mixed;
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint32_t seed = 1; base64.size() < kLength;) {
    seed = seed * 1103515245u + 12345u;
    base64 += alphabet[(seed >> 16) & 63];
  }
  while (escapes.size() < kLength) escapes += R"(ab\u0001\\\")";  // shown as written
  for (char32_t i = 0; 2 * i < kLength; ++i) emoji += Utf8Of(0x1F600 + i % 80);
  for (char32_t i = 0; 5 * i < kLength; ++i) mixed += Utf8Of(0x6771) + Utf8Of(0x4EAC) + Utf8Of(0x1F600 + i % 80) + Utf8Of(0x5927);
  struct Content {
    const char* name;
    const std::string& value;
  };
  const Content contents[] = {{"letters", letters}, {"base64", base64}, {"escapes", escapes},
                              {"emoji", emoji},     {"CJK and emoji", mixed}};
  double plain[2] = {0, 0};
  for (const Content& content : contents) {
    for (int place = 0; place < 2; ++place) {
      SCOPED_TRACE(std::string(content.name) + (place ? " inside a container" : " as the root"));
      const std::string json = place == 0 ? "\"" + content.value + "\""
                                          : R"({"before": 1, "items": [{"id": 1, "data": ")" + content.value +
                                                R"(", "after": "tail"}], "last": true})";
      HWND viewer = OpenJson(json);
      ViewerControls c(viewer);
      const double ready = SecondsOf([&] {
        ShowPage(c, 1);
        Pump();
        UpdateWindow(c.textView);
      });
      const double end = SecondsOf([&] {
        PressKey(c.textView, VK_END, true);
        UpdateWindow(c.textView);
      });
      std::wstring text = ViewText(c.textView);
      EXPECT_EQ(Selection(c.textView).cpMin, static_cast<LONG>(text.size())) << "Ctrl+End puts the caret at the end";
      if (place == 1) {
        EXPECT_NE(text.find(L"\"after\": \"tail\""), std::wstring::npos) << "what follows the value shows";
        EXPECT_NE(text.find(L"\"last\": true"), std::wstring::npos);
      }
      if (plain[place] == 0) {
        plain[place] = ready;
      } else {
        EXPECT_LE(ready, 3 * plain[place] + 0.5) << "letters took " << plain[place] << " s";
      }
      EXPECT_LE(end, 1.0);
      host.Close(viewer);
    }
  }
}

TEST_F(TextPageTest, ColoursOfTheVisibleText) {
  const char json[] = R"({"path": "C:\\", "next": "say \"hi\"", "t": "true", "n": "null",
                          "b": true, "f": false, "z": null, "num": 42})";
  struct Probe {
    const wchar_t* text;  // its first occurrence in the page
    int offset;           // the character probed, from the occurrence's start
    COLORREF color;
    bool boldWhenSet;
  };
  const Probe probes[] = {
      {L"\"path\"", 0, kKey, true},       {L"\"path\"", 5, kKey, true},   {L": ", 0, kText, false},
      {L"\"C:\\\\\"", 0, kString, false},  {L"\"C:\\\\\"", 4, kString, false},
      {L"\"next\"", 0, kKey, true},       {L"say \\\"hi", 8, kString, false},
      {L"\"true\"", 1, kString, false},   {L"\"null\"", 4, kString, false},
      {L"true,", 0, kBoolean, false},    {L"false", 4, kBoolean, false},
      {L"null,", 0, kNull, true},        {L"42", 0, kText, false},       {L"{", 0, kText, false},
  };
  for (bool bold : {false, true}) {
    host.WriteSettings(bold ? "font-use-bold=1" : "");
    HWND viewer = OpenJson(json);
    ViewerControls c(viewer);
    ShowPage(c, 1);
    std::wstring text = ViewText(c.textView);
    for (const Probe& p : probes) {
      size_t at = text.find(p.text);
      ASSERT_NE(at, std::wstring::npos) << p.text;
      Format f = FormatAt(c.textView, static_cast<LONG>(at) + p.offset);
      EXPECT_EQ(f.color, p.color) << p.text << " +" << p.offset << " bold setting " << bold;
      EXPECT_EQ(f.bold, bold && p.boldWhenSet) << p.text << " +" << p.offset << " bold setting " << bold;
    }
    host.Close(viewer);
  }
}

TEST_F(TextPageTest, AScalarNodeIsOneColouredLine) {
  HWND viewer = OpenJson(R"({"s": "a \"q\" b", "x": [1]})");
  ViewerControls c(viewer);
  ShowPage(c, 1);
  TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"s"));
  EXPECT_EQ(ViewText(c.textView), L"\"a \\\"q\\\" b\"");
  for (LONG at : {0, 5, 10}) EXPECT_EQ(FormatAt(c.textView, at).color, kString) << at;
}

TEST_F(TextPageTest, OnlyTheLinesOnScreenAreColouredAndScrollingColoursMore) {
  std::string json = "[";
  for (int i = 0; i < 400; ++i) json += (i ? "," : "") + std::string(R"({"k": "v"})");
  json += "]";
  HWND viewer = OpenJson(json);
  ViewerControls c(viewer);
  ShowPage(c, 1);
  std::wstring text = ViewText(c.textView);
  size_t lastKey = text.rfind(L"\"k\"");
  auto firstKey = static_cast<LONG>(text.find(L"\"k\""));
  ASSERT_NE(lastKey, std::wstring::npos);
  EXPECT_EQ(FormatAt(c.textView, firstKey).color, kKey) << "the first line on screen";
  EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(lastKey)).color, kText) << "far below: still plain";

  Select(c.textView, 2, 6);
  SendMessageW(c.textView, WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  auto first = SendMessageW(c.textView, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 1000) << "the pass leaves the view where the scroll put it";
  EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(lastKey)).color, kKey) << "scrolled into view";
  EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(lastKey) + 5).color, kString);
  CHARRANGE kept = Selection(c.textView);
  EXPECT_EQ(kept.cpMin, 2);
  EXPECT_EQ(kept.cpMax, 6) << "the user's selection survives the pass";

  // Another theme recolours what is on screen; what lies elsewhere keeps its colours.
  SendMessageW(viewer, WM_COMMAND, cmdDarkTheme, 0);
  EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(lastKey)).color, static_cast<COLORREF>(0xC800C8));
  EXPECT_EQ(FormatAt(c.textView, firstKey).color, kKey) << "off screen: the light theme's colour stays";
}

// Far more lines than 65,535 pixels: Ctrl+End reaches the last line, colours
// it, and Ctrl+Home comes back to the first.
TEST_F(TextPageTest, CtrlEndReachesTheLastLineOfALongText) {
  std::string json = "[";
  for (int i = 0; i < 2500; ++i) json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "k": "v"})";
  json += "]";
  HWND viewer = OpenJson(json);
  ViewerControls c(viewer);
  ShowPage(c, 1);
  auto lineCount = static_cast<LONG>(SendMessageW(c.textView, EM_GETLINECOUNT, 0, 0));
  ASSERT_GT(lineCount, 8000) << "some 16 pixels each";
  auto key = [&](int vk) {
    SetFocus(c.textView);
    SetModifiers(true, false, false);
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16 | 1 << 24;
    PostMessageW(c.textView, WM_KEYDOWN, static_cast<WPARAM>(vk), scan | 1);
    PostMessageW(c.textView, WM_KEYUP, static_cast<WPARAM>(vk), scan | 0xC0000001);
    Pump();
    SetModifiers(false, false, false);
  };
  key(VK_END);
  std::wstring text = ViewText(c.textView);
  auto lastKey = static_cast<LONG>(text.rfind(L"\"k\""));
  auto lastKeyLine = static_cast<LONG>(SendMessageW(c.textView, EM_EXLINEFROMCHAR, 0, lastKey));
  auto first = static_cast<LONG>(SendMessageW(c.textView, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, lineCount - 100) << "the view shows the text's end";
  EXPECT_LE(first, lastKeyLine);
  EXPECT_EQ(Selection(c.textView).cpMin, static_cast<LONG>(text.size())) << "the caret at the end";
  EXPECT_EQ(FormatAt(c.textView, lastKey).color, kKey) << "the last lines are coloured";

  key(VK_HOME);
  EXPECT_EQ(SendMessageW(c.textView, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(FormatAt(c.textView, static_cast<LONG>(text.find(L"\"k\""))).color, kKey);
}

TEST_F(TextPageTest, GridCellIsSelectedInTheText) {
  struct Case {
    const char* json;
    int row, col;
    const wchar_t* selected;  // empty: nothing selected
    const wchar_t* before;    // the text before the selection
  };
  const Case cases[] = {
      {R"([{"id": 142, "v": "x"}, {"id": 42, "v": "y"}])", 1, 0, L"42", L"[\r  {\r    \"id\": 1"},
      {R"([{"id": 1, "v": "x"}, {"id": 2, "v": "y"}])", 1, 1, L"y", nullptr},
      {R"(["", "a"])", 0, 0, L"\"\"", L"[\r  "},
      {R"([{"o": {"k": 1}}])", 0, 0, L"", nullptr},  // [Object]: the row's own text, nested here
      {R"([{"id": 1}, {"id": "a\"b"}])", 1, 0, L"", nullptr},  // shown escaped in the text
  };
  for (const Case& k : cases) {
    HWND viewer = OpenJson(k.json);
    ViewerControls c(viewer);
    ClickCell(c, k.row, k.col);
    SelectRows(c.grid, {k.row});
    ShowPage(c, 1);
    std::wstring text = ViewText(c.textView);
    CHARRANGE range = Selection(c.textView);
    std::wstring selected = text.substr(static_cast<size_t>(range.cpMin), static_cast<size_t>(range.cpMax - range.cpMin));
    EXPECT_EQ(selected, k.selected) << k.json;
    if (k.before) {
      EXPECT_EQ(text.substr(0, static_cast<size_t>(range.cpMin)), k.before) << k.json;
    }
    host.Close(viewer);
  }
}

TEST_F(TextPageTest, SelectionPositionsAfterManyLinesAndTheSearchedPart) {
  std::string json = "[";
  for (int i = 0; i < 8000; ++i) json += (i ? ", " : "") + std::string("\"v") + std::to_string(i) + "\"";
  json += "]";
  HWND viewer = OpenJson(json);
  ViewerControls c(viewer);
  struct Case {
    int row;
    bool found;
  };
  // Each line is "  "v1234"," and CR LF (8 to 12 characters); v7900 lies past 65535 of them.
  for (Case k : {Case{4500, true}, Case{7900, false}}) {
    ShowPage(c, 0);
    ClickCell(c, k.row, 0);
    SelectRows(c.grid, {k.row});
    ShowPage(c, 1);
    std::wstring text = ViewText(c.textView);
    std::wstring value = L"v" + std::to_wstring(k.row);
    size_t at = text.find(L"\"" + value + L"\"") + 1;
    CHARRANGE range = Selection(c.textView);
    if (k.found) {
      EXPECT_EQ(range.cpMin, static_cast<LONG>(at));
      EXPECT_EQ(range.cpMax, static_cast<LONG>(at + value.size()));
    } else {
      EXPECT_NE(range.cpMin, static_cast<LONG>(at)) << "not synchronised past the searched part";
    }
  }
  // The other way: a selection past the searched part leaves the grid alone.
  std::wstring text = ViewText(c.textView);
  size_t beyond = text.find(L"v7950");
  Select(c.textView, static_cast<LONG>(beyond), static_cast<LONG>(beyond + 5));
  ClickCell(c, 3, 0);
  SelectRows(c.grid, {3});
  ShowPage(c, 0);
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{3});
}

TEST_F(TextPageTest, TextSelectionMakesTheMatchingCellCurrent) {
  const char json[] = R"([{"id": 7, "v": "alpha"}, {"id": 8, "v": "beta gamma"}, {"id": 9, "v": "beta"}])";
  struct Case {
    const wchar_t* from;  // the selection starts at its first occurrence
    int length;
    int row;            // -1: no match, the grid stays
    const wchar_t* cell;
  };
  const Case cases[] = {
      {L"ta gam", 6, 1, L"beta gamma"},
      {L"8,", 23, 1, L"8"},  // 8,\r    "v": "beta gamma": spans two values, "8" lies inside
      {L"lph", 3, 0, L"alpha"},
      {L"zzz", 0, -1, nullptr},
      {L"\"v\"", 3, -1, nullptr},
  };
  for (const Case& k : cases) {
    HWND viewer = OpenJson(json);
    ViewerControls c(viewer);
    ClickCell(c, 2, 0);
    SelectRows(c.grid, {2});
    ShowPage(c, 1);
    std::wstring text = ViewText(c.textView);
    size_t at = text.find(k.from);
    if (at == std::wstring::npos) at = 0;
    Select(c.textView, static_cast<LONG>(at), static_cast<LONG>(at) + k.length);
    ShowPage(c, 0);
    if (k.row < 0) {
      EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{2}) << k.from;
      EXPECT_EQ(CurrentCellText(viewer), L"9") << k.from;
    } else {
      EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{k.row}) << k.from;
      EXPECT_EQ(CurrentCellText(viewer), k.cell) << k.from;
    }
    host.Close(viewer);
  }
}

} // namespace
