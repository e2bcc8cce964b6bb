// The host's find command through ListSearchTextW: on the grid cell by cell
// over the visible rows, on the text page in whatever the text view holds;
// continuing, reversing, starting over, beeping at the end, always 0.
#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// Opens with "rows" shown: the only container after a scalar first member.
const char kDocument[] = R"({"title": "t", "rows": [
 {"a": "abc ABC", "b": "x abc-d", "c": "zz"},
 {"a": "abc_d", "b": "abcd", "c": "abc\u00e9"},
 {"a": "\u00c9", "b": "\u00e9", "c": "end"}
]})";

constexpr int kFirst = 1, kCase = 2, kWords = 4, kBack = 8;

class SearchTest : public ViewerTest {
 protected:
  void SetUp() override {
    viewer = host.Open(host.WriteFile("doc.json", kDocument));
    ASSERT_NE(viewer, nullptr);
    c = ViewerControls(viewer);
    ASSERT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    ASSERT_TRUE(beeps.Installed());
  }
  void ShowPage(int page) {
    SendMessageW(c.tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
    Pump();
  }
  // " r:c" of the current cell after the request, or "beep" when it beeped.
  std::wstring Find(const std::wstring& text, int flags) {
    size_t before = beeps.Count();
    EXPECT_EQ(host.Search(viewer, text, flags), 0);
    Pump();
    if (beeps.Count() != before) {
      EXPECT_EQ(beeps.Calls().back(), static_cast<UINT>(MB_OK)) << "the default beep";
      return L"beep";
    }
    return CellStatus(viewer);
  }
  std::vector<std::wstring> Finds(const std::wstring& text, const std::vector<int>& flags) {
    std::vector<std::wstring> results;
    for (int f : flags) results.push_back(Find(text, f));
    return results;
  }
  HWND viewer = nullptr;
  ViewerControls c{nullptr};
  Beeps beeps{host.Module()};
};

using Results = std::vector<std::wstring>;

TEST_F(SearchTest, GridVisitsEveryMatchCellByCellThenBeeps) {
  SetFocus(c.tree);
  EXPECT_EQ(Finds(L"abc", {kFirst, 0, 0, 0, 0, 0, 0, 0}),
            (Results{L" 1:1", L" 1:1", L" 1:2", L" 2:1", L" 2:2", L" 2:3", L"beep", L"beep"}));
  EXPECT_EQ(CellStatus(viewer), L" 2:3") << "the last match stays current";
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{1});
  EXPECT_EQ(GetFocus(), c.grid);
}

struct OptionCase {
  const wchar_t* text;
  int flags;
  Results results;
};

TEST_F(SearchTest, CaseWholeWordsAndDirection) {
  const OptionCase cases[] = {
      {L"abc", kWords, {L" 1:1", L" 1:1", L" 1:2", L"beep"}},  // not in abc_d, abcd, abc\u00e9
      {L"ABC", kCase, {L" 1:1", L"beep"}},
      {L"\u00c9", 0, {L" 3:1", L"beep"}},                       // only A-Z fold
      {L"abc", kBack, {L" 2:3", L" 2:2", L" 2:1", L" 1:2", L" 1:1", L" 1:1", L"beep"}},
      {L"zz", 0, {L" 1:3", L"beep", L"beep"}},
      {L"nowhere", 0, {L"beep", L"beep"}},
  };
  for (const OptionCase& k : cases) {
    Results results;
    results.push_back(Find(k.text, k.flags | kFirst));
    for (size_t i = 1; i < k.results.size(); ++i) results.push_back(Find(k.text, k.flags));
    EXPECT_EQ(results, k.results) << "flags " << k.flags;
  }
}

TEST_F(SearchTest, ReversingFindsTheMatchBeforeNotTheSameOne) {
  // A find-first request that only reverses continues from the last match;
  // starting over would find the last match of all, " 2:3".
  EXPECT_EQ(Finds(L"abc", {kFirst, 0, 0, kFirst | kBack}), (Results{L" 1:1", L" 1:1", L" 1:2", L" 1:1"}));
  EXPECT_EQ(Finds(L"abc", {kBack, kBack}), (Results{L" 1:1", L"beep"}));
  EXPECT_EQ(Finds(L"abc", {0, 0}), (Results{L" 1:1", L" 1:2"})) << "forward again after the first match";
}

TEST_F(SearchTest, HiddenColumnsAreSearchedAndTheirCellBecomesCurrent) {
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  EXPECT_EQ(Find(L"x abc", kFirst), L" 1:2");
}

TEST_F(SearchTest, EmptyTextDoesNothing) {
  SetFocus(c.tree);
  SelectRows(c.grid, {2});
  std::wstring before = CellStatus(viewer);
  EXPECT_EQ(Find(L"", kFirst), before);
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{2});
  EXPECT_EQ(GetFocus(), c.tree);
}

TEST_F(SearchTest, SwitchingPagesStartsOver) {
  EXPECT_EQ(Finds(L"abc", {kFirst, 0, 0}), (Results{L" 1:1", L" 1:1", L" 1:2"}));
  ShowPage(1);
  SetWindowTextW(c.textView, L"x abc");
  EXPECT_EQ(host.Search(viewer, L"abc", 0), 0);
  CHARRANGE range = {};
  SendMessageW(c.textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.cpMin, 2) << "the text page started from its beginning";
  ShowPage(0);
  EXPECT_EQ(Find(L"abc", 0), L" 1:1") << "the grid starts over too";
}

TEST_F(SearchTest, SwitchingToTheTextAndBackStartsOver) {
  EXPECT_EQ(Finds(L"abc", {kFirst, 0, 0, 0}), (Results{L" 1:1", L" 1:1", L" 1:2", L" 2:1"}));
  ShowPage(1);
  ShowPage(0);
  EXPECT_EQ(Find(L"abc", 0), L" 1:1") << "no search on the text page, still a new start";
}

// A pending edit lands before the search looks at the rows: the match found
// is the cell that shows it, after the edit has re-sorted the rows.
TEST_F(SearchTest, APendingEditIsCommittedBeforeTheSearch) {
  NMLISTVIEW click = {};
  click.hdr = {c.grid, kGridId, static_cast<UINT>(LVN_COLUMNCLICK)};
  click.iSubItem = 2;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  ASSERT_EQ(GridCell(c.grid, 0, 2), L"abc\u00e9");  // sorted by c: "abc\u00e9", "end", "zz"
  SendMessageW(viewer, WM_COMMAND, cmdEditMode, 0);
  NMITEMACTIVATE twice = {};
  twice.hdr = {c.grid, kGridId, static_cast<UINT>(NM_DBLCLK)};
  twice.iItem = 0;
  twice.iSubItem = 2;
  SendMessageW(viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&twice));
  Pump();
  HWND editor = FindChild(c.grid, kCellEditorId);
  ASSERT_NE(editor, nullptr);
  SetWindowTextW(editor, L"zzz");  // sorts last once it lands
  std::wstring found = Find(L"end", kFirst);
  EXPECT_EQ(FindChild(c.grid, kCellEditorId), nullptr) << "the edit was committed";
  EXPECT_EQ(GridCell(c.grid, 0, 2), L"end");
  EXPECT_EQ(found, L" 1:3") << "the cell that shows the match";
  EXPECT_EQ(SelectedRows(c.grid), std::vector<int>{0});
  MessageBoxAnswer dontSave(IDNO);  // the edited document asks to be saved
  host.Close(viewer);
  EXPECT_TRUE(dontSave.Wait());
}

TEST_F(SearchTest, AFilterPassOrASortStartsOver) {
  EXPECT_EQ(Finds(L"abc", {kFirst, 0}), (Results{L" 1:1", L" 1:1"}));
  SendMessageW(viewer, WM_TIMER, 1, 0);  // the filter timer: a filter pass
  EXPECT_EQ(Finds(L"abc", {0, 0}), (Results{L" 1:1", L" 1:1"})) << "from the first cell again";
  // Sorted by column c: "abc\u00e9", "end", "zz"; the search follows the view's order.
  NMLISTVIEW click = {};
  click.hdr = {c.grid, kGridId, static_cast<UINT>(LVN_COLUMNCLICK)};
  click.iSubItem = 2;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  ASSERT_EQ(GridCell(c.grid, 0, 2), L"abc\u00e9");
  EXPECT_EQ(Finds(L"abc", {0, 0, 0, 0}), (Results{L" 1:1", L" 1:2", L" 1:3", L" 3:1"}));
}

TEST_F(SearchTest, OnlyTheRowsTheFiltersLeave) {
  HWND filter = FindChild(c.tabs, 1002);
  ASSERT_NE(filter, nullptr);
  SetWindowTextW(filter, L"zz");
  SendMessageW(viewer, WM_TIMER, 1, 0);
  ASSERT_EQ(GridRowCount(c.grid), 1);
  EXPECT_EQ(Finds(L"abc", {kFirst, 0, 0, 0}), (Results{L" 1:1", L" 1:1", L" 1:2", L"beep"}));
}

TEST_F(SearchTest, EmptyGridNeitherSelectsNorBeeps) {
  HWND empty = host.Open(host.WriteFile("empty.json", R"({"title": "t", "rows": []})"));
  ASSERT_NE(empty, nullptr);
  ViewerControls e(empty);
  ASSERT_EQ(GridRowCount(e.grid), 0);
  for (int flags : {kFirst, 0, kBack})
    EXPECT_EQ(host.Search(empty, L"a", flags), 0);
  EXPECT_EQ(beeps.Count(), 0u);
  EXPECT_TRUE(SelectedRows(e.grid).empty());
}

TEST_F(SearchTest, WindowWithoutViewerAnswersZero) {
  EXPECT_EQ(host.Search(host.Window(), L"a", kFirst), 0);
  EXPECT_EQ(beeps.Count(), 0u);
}

// The text page searches what it shows: the beginning of a long value on its
// cut line, and what follows that line; the rest of the value not.
TEST_F(SearchTest, TheTextPageFindsWhatItShowsOfALongValue) {
  host.Close(viewer);
  std::string json = "{\"s\":\"" + std::string(500, 'x') + "needle" + std::string(50000, 'x') + "hidden" +
                     std::string(100000, 'x') + "\",\"after\":1}";
  viewer = host.Open(host.WriteFile("long.json", json));
  ASSERT_NE(viewer, nullptr);
  c = ViewerControls(viewer);
  ShowPage(1);
  auto selection = [&] {
    CHARRANGE range = {};
    SendMessageW(c.textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
  };
  size_t before = beeps.Count();
  EXPECT_EQ(host.Search(viewer, L"needle", kFirst), 0);
  EXPECT_EQ(beeps.Count(), before) << "found";
  EXPECT_EQ(selection().cpMin, 10 + 500) << "after {, a line break, two blanks, \"s\": and the opening quote";
  EXPECT_EQ(selection().cpMax - selection().cpMin, 6);

  EXPECT_EQ(host.Search(viewer, L"\"after\"", kFirst), 0);
  EXPECT_EQ(beeps.Count(), before) << "what follows the cut line is found";
  EXPECT_GT(selection().cpMin, 10 + 500);
  EXPECT_LT(selection().cpMin, 10 + 5000);

  EXPECT_EQ(host.Search(viewer, L"hidden", kFirst), 0);
  EXPECT_EQ(beeps.Count(), before + 1) << "past the line's cut: not shown, not found";
}

// The text page: positions are the rich edit's, one per line break.
class TextPageSearch : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    ShowPage(1);
    SetWindowTextW(c.textView, L"beta alpha\r\nBeta beta\r\nalphabet");
  }
  // "from-to" of the selection after the request, or "beep".
  std::wstring FindText(const std::wstring& text, int flags) {
    size_t before = beeps.Count();
    EXPECT_EQ(host.Search(viewer, text, flags), 0);
    if (beeps.Count() != before) return L"beep";
    CHARRANGE range = {};
    SendMessageW(c.textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return std::to_wstring(range.cpMin) + L"-" + std::to_wstring(range.cpMax);
  }
};

TEST_F(TextPageSearch, FindFirstNextEndAndBack) {
  SendMessageW(c.textView, EM_SETSEL, 12, 14);
  SetFocus(c.tree);
  EXPECT_EQ(FindText(L"beta", kFirst), L"0-4") << "find first ignores the selection";
  EXPECT_EQ(GetFocus(), c.textView);
  EXPECT_EQ(FindText(L"beta", 0), L"11-15");
  EXPECT_EQ(FindText(L"beta", 0), L"16-20");
  EXPECT_EQ(FindText(L"beta", 0), L"beep");
  EXPECT_EQ(FindText(L"beta", 0), L"beep");
  CHARRANGE range = {};
  SendMessageW(c.textView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.cpMin, 16) << "the last match stays selected";
  EXPECT_EQ(FindText(L"beta", kBack), L"11-15");
  EXPECT_EQ(FindText(L"beta", kBack), L"0-4");
  EXPECT_EQ(FindText(L"beta", kBack), L"beep");
}

TEST_F(TextPageSearch, OptionsAndStartingOver) {
  EXPECT_EQ(FindText(L"alpha", kFirst | kWords), L"5-10");
  EXPECT_EQ(FindText(L"alpha", kWords), L"beep") << "not in alphabet";
  EXPECT_EQ(FindText(L"alpha", 0), L"5-10") << "other options start over";
  EXPECT_EQ(FindText(L"alpha", 0), L"21-26");
  EXPECT_EQ(FindText(L"Beta", kCase), L"11-15");
  EXPECT_EQ(FindText(L"Beta", kCase), L"beep");
  EXPECT_EQ(FindText(L"beta", kBack | kFirst), L"16-20") << "backwards from the end";
  SendMessageW(c.textView, EM_SETSEL, 5, 5);
  EXPECT_EQ(FindText(L"beta", 0), L"11-15") << "find next starts right after the selection";
}

} // namespace
