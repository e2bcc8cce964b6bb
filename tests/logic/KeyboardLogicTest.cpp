// The key dispatcher's decisions, the keys handed back to the host, the
// column of Ctrl+digit, the cell cursor's moves and the rule of the links.
#include "viewer/KeyboardLogic.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Settings as a map; remembers which keys were read.
struct Settings {
  // Setting name to value; a name not in the map reads as 0.
  std::map<std::u16string, int32_t> values;
  // Every name read, in order and with repeats.
  std::vector<std::u16string> read;
  // The reader captures this, so it must not outlive the Settings it came from.
  TKeySettingReader Reader() {
    return [this](std::u16string_view key) {
      read.emplace_back(key);
      auto found = values.find(std::u16string(key));
      return found == values.end() ? 0 : found->second;
    };
  }
};

// Short names for the four focus targets, to keep each case row on one line.
const TKeyFocus G = TKeyFocus::Grid, T = TKeyFocus::Tree, X = TKeyFocus::TextView, E = TKeyFocus::CellEditor;

struct DispatchCase {
  int32_t key;
  bool ctrl, shift;
  TKeyFocus focus;
  bool editMode;
  // curRow and curCol are the current cell, -1 for none; selected is the count of selected rows.
  int32_t curRow, curCol, selected;
  int32_t copyColumn;  // the setting
  TKeyCommand expected;
};

// Ctrl+Tab cycles focus from anywhere, while plain Tab goes to the host. On the grid Ctrl+C always
// copies the column, and Shift+C copies the selected rows. Both Shift+C and plain C copy the
// column once the setting is on and more than one row is selected; in the tree or text view C goes
// to the host. Ctrl+E and Ctrl+R toggle edit mode anywhere, and Enter starts a cell edit only on
// the grid, in edit mode, with a current row and column.
TEST(KeyboardLogicTest, EachRuleAndItsFallThrough) {
  using K = TKeyCommand;
  // Ctrl+S, Ctrl+Space and Ctrl with a digit act in every focus shown, with or without Shift,
  // while the same keys without Ctrl go to the host. Arrows always move the cell cursor, and
  // Escape is left to the host.
  const DispatchCase cases[] = {
      {vkTab, true, false, G, false, 0, 0, 1, 0, K::CycleFocus},
      {vkTab, true, true, E, false, 0, 0, 1, 0, K::CycleFocus},
      {vkTab, false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      // C on the grid
      {'C', true, false, G, false, 0, 0, 1, 0, K::CopyColumn},
      {'C', true, true, G, false, 0, 0, 1, 0, K::CopyColumn},
      {'C', false, true, G, false, 0, 0, 1, 0, K::CopySelectedRows},
      {'C', false, true, G, false, 0, 0, 2, 1, K::CopyColumn},
      {'C', false, false, G, false, 0, 0, 2, 1, K::CopyColumn},
      {'C', false, false, G, false, 0, 0, 1, 1, K::ForwardToHost},
      {'C', false, false, G, false, 0, 0, 2, 0, K::ForwardToHost},
      {'C', true, false, X, false, 0, 0, 2, 1, K::ForwardToHost},  // the text view copies itself
      {'C', false, true, T, false, 0, 0, 2, 1, K::ForwardToHost},
      // edit mode, everywhere
      {'E', true, false, E, false, 0, 0, 1, 0, K::ToggleEditMode},
      {'R', true, false, T, true, 0, 0, 1, 0, K::ToggleEditMode},
      {'E', false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      // Enter
      {vkReturn, false, false, G, true, 0, 0, 1, 0, K::BeginCellEdit},
      {vkReturn, false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      {vkReturn, false, false, G, true, -1, 0, 0, 0, K::ForwardToHost},
      {vkReturn, false, false, G, true, 0, -1, 1, 0, K::ForwardToHost},
      {vkReturn, false, false, T, true, 0, 0, 1, 0, K::ForwardToHost},
      // Ctrl+S, Ctrl+Space, Ctrl+digits
      {'S', true, false, E, false, 0, 0, 1, 0, K::SaveDocument},
      {'S', false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      {vkSpace, true, false, T, false, 0, 0, 1, 0, K::ShowAllColumns},
      {vkSpace, false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      {'0', true, false, G, false, 0, 0, 1, 0, K::SortByDigit},
      {'9', true, true, E, false, 0, 0, 1, 0, K::SortByDigit},
      {'1', false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
      // arrows, everywhere: the cursor decides what they do
      {vkLeft, false, false, G, false, 0, 0, 1, 0, K::MoveCellCursor},
      {vkDown, true, true, T, false, 0, 0, 1, 0, K::MoveCellCursor},
      {vkEscape, false, false, G, false, 0, 0, 1, 0, K::ForwardToHost},
  };
  // Each case starts from fresh settings, so only its own copy-column value is seen.
  for (const DispatchCase& c : cases) {
    Settings settings;
    settings.values[u"copy-column"] = c.copyColumn;
    // The context fields follow the order focus, edit mode, current row, current column, selected
    // rows.
    TKeyContext context{c.focus, c.editMode, c.curRow, c.curCol, c.selected};
    EXPECT_EQ(DecideKeyDispatch({c.key, c.ctrl, c.shift}, context, settings.Reader()).command, c.expected)
        << "key " << c.key << " ctrl " << c.ctrl << " shift " << c.shift << " focus " << int(c.focus);
  }
}

// Without the setting Ctrl+7 sorts and carries 7 as its digit. With disable-num-keys set to 1 it
// is neither a sort nor a key the host takes.
TEST(KeyboardLogicTest, CtrlDigitsGiveWayToTheSetting) {
  Settings settings;
  TKeyContext grid{G, false, 0, 0, 1};
  TKeyDispatch sort = DecideKeyDispatch({'7', true, false}, grid, settings.Reader());
  EXPECT_EQ(sort.command, TKeyCommand::SortByDigit);
  EXPECT_EQ(sort.digit, 7);
  settings.values[u"disable-num-keys"] = 1;
  EXPECT_EQ(DecideKeyDispatch({'7', true, false}, grid, settings.Reader()).command, TKeyCommand::ForwardToHost);
  EXPECT_FALSE(IsHostKey('7', true, settings.Reader())) << "and is never handed to the host";
}

// Arrows, Escape, Ctrl+E, Ctrl+Space and Ctrl+Tab decide without reading any setting. Plain C
// consults only copy-column and plain Q only exit-by-q, each exactly once.
TEST(KeyboardLogicTest, SettingsAreReadOnlyForTheirKeys) {
  Settings settings;
  TKeyContext grid{G, false, 0, 0, 2};
  for (int32_t key : std::vector<int32_t>{vkLeft, vkEscape, 'E', vkSpace, vkTab}) {
    DecideKeyDispatch({key, true, false}, grid, settings.Reader());
    IsHostKey(key, true, settings.Reader());
  }
  EXPECT_TRUE(settings.read.empty());
  DecideKeyDispatch({'C', false, false}, grid, settings.Reader());
  IsHostKey('Q', false, settings.Reader());
  EXPECT_EQ(settings.read, (std::vector<std::u16string>{u"copy-column", u"exit-by-q"}));
}

struct HostKeyCase {
  int32_t key;
  bool ctrl;
  const char16_t* setting;  // set to 1, or null
  bool expected;
};

// Escape, F3, F5, F7 and F11 go back whether or not Ctrl is held, and F only with Ctrl. Plain 1 to
// 8 go back, 0, 9 and Ctrl+1 do not, and disable-num-keys withholds them. N and P go back with or
// without Ctrl unless disable-np-keys is set. Q needs exit-by-q, after which Ctrl makes no
// difference; other letters and Enter stay.
TEST(KeyboardLogicTest, KeysHandedBackToTheHost) {
  const HostKeyCase cases[] = {
      {vkEscape, false, nullptr, true},
      {vkEscape, true, nullptr, true},
      {vkF3, false, nullptr, true},
      {vkF5, true, nullptr, true},
      {vkF7, false, nullptr, true},
      {vkF11, false, nullptr, true},
      {0x71, false, nullptr, false},  // F2
      {'F', true, nullptr, true},
      {'F', false, nullptr, false},
      {'1', false, nullptr, true},
      {'8', false, nullptr, true},
      {'0', false, nullptr, false},
      {'9', false, nullptr, false},
      {'1', true, nullptr, false},
      {'1', false, u"disable-num-keys", false},
      {'N', false, nullptr, true},
      {'N', true, nullptr, true},
      {'P', false, nullptr, true},
      {'P', false, u"disable-np-keys", false},
      {'N', true, u"disable-np-keys", false},
      {'Q', false, nullptr, false},
      {'Q', false, u"exit-by-q", true},
      {'Q', true, u"exit-by-q", true},
      {'A', false, nullptr, false},
      {vkReturn, false, nullptr, false},
  };
  for (const HostKeyCase& c : cases) {
    Settings settings;
    // Only the case's named setting is set, to 1; every other reads as 0.
    if (c.setting) settings.values[c.setting] = 1;
    EXPECT_EQ(IsHostKey(c.key, c.ctrl, settings.Reader()), c.expected) << "key " << c.key << " ctrl " << c.ctrl;
  }
}

// order lists column indexes left to right as shown on screen; widths are per column index, 0 for
// hidden; expected is the chosen column index, or -1 for none.
struct DigitCase {
  int32_t digit;
  int32_t curCol;
  std::vector<int32_t> order;
  std::vector<int32_t> widths;
  int32_t expected;
};

// Ctrl with digit n takes the n-th visible column on screen: with order {2, 0, 1} digit 1 is
// column 2. With order {2, 1, 0} and column 1 hidden, digit 2 skips it to column 0. Ctrl+0 takes
// the current column only if it exists and is visible, and too large a digit or no columns gives
// -1.
TEST(KeyboardLogicTest, CtrlDigitCountsVisibleColumnsInDisplayOrder) {
  const DigitCase cases[] = {
      {1, 0, {0, 1, 2}, {50, 50, 50}, 0},
      {3, 0, {0, 1, 2}, {50, 50, 50}, 2},
      {1, 0, {2, 0, 1}, {50, 50, 50}, 2},        // dragged: the leftmost on screen
      {2, 0, {2, 0, 1}, {50, 50, 50}, 0},
      {1, 0, {0, 1, 2}, {0, 50, 50}, 1},         // hidden columns do not count
      {2, 0, {2, 1, 0}, {50, 0, 50}, 0},
      {3, 0, {0, 1, 2}, {50, 0, 50}, -1},        // only two visible columns
      {9, 0, {0, 1, 2}, {50, 50, 50}, -1},
      {0, 1, {0, 1, 2}, {50, 50, 50}, 1},        // Ctrl+0: the current column
      {0, 1, {0, 1, 2}, {50, 0, 50}, -1},        // ... unless it is hidden
      {0, -1, {0, 1, 2}, {50, 50, 50}, -1},
      {0, 3, {0, 1, 2}, {50, 50, 50}, -1},
      {1, 0, {}, {}, -1},
  };
  for (const DigitCase& c : cases)
    EXPECT_EQ(ChooseDigitColumn(c.digit, c.curCol, c.order, c.widths), c.expected) << "digit " << c.digit;
}

struct MoveCase {
  int32_t key;
  bool ctrl;
  TCellPlace from;
  // Widths per column index, 0 for a hidden column.
  std::vector<int32_t> widths;
  TCellPlace expected;
};

// Up and Down move one row within 0 to 4, Ctrl jumps to the first or last row, and the column
// stays put even when hidden. Left and Right step by index to the nearest visible column, so from
// 0 with columns 1 and 2 hidden, Right lands on 3. Where only hidden columns lie beyond, the
// cursor stays. Ctrl+Left and Ctrl+Right reach the outermost visible column, 1 and 3 in {0, 9, 9,
// 9, 0}; with nothing visible nothing moves.
TEST(KeyboardLogicTest, CursorMovesByColumnIndexOverHiddenColumns) {
  const int32_t rows = 5;
  const MoveCase cases[] = {
      {vkDown, false, {0, 1}, {9, 9, 9}, {1, 1}},
      {vkDown, false, {4, 1}, {9, 9, 9}, {4, 1}},   // last row
      {vkUp, false, {0, 1}, {9, 9, 9}, {0, 1}},     // first row
      {vkUp, false, {3, 1}, {9, 9, 9}, {2, 1}},
      {vkDown, true, {1, 1}, {9, 9, 9}, {4, 1}},
      {vkUp, true, {3, 2}, {9, 9, 9}, {0, 2}},
      {vkDown, false, {1, 1}, {9, 0, 9}, {2, 1}},   // a hidden current column stays
      {vkRight, false, {0, 0}, {9, 9, 9}, {0, 1}},
      {vkRight, false, {0, 2}, {9, 9, 9}, {0, 2}},  // last column
      {vkRight, false, {0, 0}, {9, 0, 0, 9}, {0, 3}},
      {vkRight, false, {0, 1}, {9, 9, 0}, {0, 1}},  // the hidden edge
      {vkLeft, false, {0, 3}, {9, 0, 0, 9}, {0, 0}},
      {vkLeft, false, {0, 1}, {0, 9, 9}, {0, 1}},
      {vkLeft, false, {0, 0}, {9, 9, 9}, {0, 0}},
      {vkLeft, true, {2, 3}, {0, 9, 9, 9, 0}, {2, 1}},
      {vkRight, true, {2, 1}, {0, 9, 9, 9, 0}, {2, 3}},
      {vkRight, true, {2, 1}, {0, 0, 0}, {2, 1}},   // nothing visible
      {vkLeft, true, {2, 1}, {0, 0, 0}, {2, 1}},
      {vkLeft, false, {2, 1}, {0, 0, 0}, {2, 1}},
  };
  for (const MoveCase& c : cases) {
    // Every case starts from a real cell, so a place must come back even when it is unchanged.
    std::optional<TCellPlace> place = NextCellPlace(c.key, c.ctrl, c.from, rows, c.widths);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, c.expected) << "key " << c.key << " ctrl " << c.ctrl << " from " << c.from.row << ":"
                                  << c.from.col << " got " << place->row << ":" << place->col;
  }
}

// No place comes back without a current row or column, or when the grid has no rows or no columns.
TEST(KeyboardLogicTest, CursorWithoutACellDoesNotMove) {
  EXPECT_FALSE(NextCellPlace(vkDown, false, {-1, 0}, 5, {9}).has_value());
  EXPECT_FALSE(NextCellPlace(vkDown, false, {0, -1}, 5, {9}).has_value());
  EXPECT_FALSE(NextCellPlace(vkDown, false, {0, 0}, 0, {9}).has_value());
  EXPECT_FALSE(NextCellPlace(vkDown, false, {0, 0}, 5, {}).has_value());
}

TEST(KeyboardLogicTest, OnlyWebLinksOpen) {
  const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"http://example.com/a?b=1", u"http://example.com/a?b=1"},
      {u"https://example.com", u"https://example.com"},
      {u"HTTPS://Example.com", u"HTTPS://Example.com"},
      {u"hTtP://x", u"hTtP://x"},
      {u"example.com", u"https://example.com"},
      {u"www.example.com/path", u"https://www.example.com/path"},
      {u"3.14", u"https://3.14"},
      {u"file:///C:/Windows/System32/cmd.exe", u""},
      {u"ftp://example.com", u""},
      {u"ms-settings://x.y", u""},
      {u" https://example.com", u""},  // not trimmed
      {u"https:/example.com", u"https://https:/example.com"},
      {u"example", u""},
      {u"http:", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    // The text is narrowed to chars only to label a failure.
    EXPECT_EQ(LinkTarget(text), std::u16string(c.expected)) << std::string(text.begin(), text.end());
  }
}

} // namespace
