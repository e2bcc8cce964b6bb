/*
 * Decides, without any window, what the viewer does with keys and link clicks. DecideKeyDispatch
 * tries its rules in a fixed order, takes the first that matches, and falls back to ForwardToHost.
 * IsHostKey says which keys go back to the host. ChooseDigitColumn and NextCellPlace turn
 * Ctrl+digit and arrow presses into a column or a cell, using the column widths, where a width of
 * 0 or below marks a hidden column. Settings are read through the callback only when a rule
 * reaches them.
 */
#include "viewer/KeyboardLogic.h"

#include <algorithm>

namespace quorvel {

namespace {

bool IsDigitKey(int32_t key) { return key >= '0' && key <= '9'; }

bool IsArrowKey(int32_t key) { return key == vkLeft || key == vkRight || key == vkUp || key == vkDown; }

bool SettingOn(const TKeySettingReader& setting, std::u16string_view key) { return setting && setting(key) != 0; }

// There is no bounds check here: every caller tests col against widths.size() first.
int32_t Width(const std::vector<int32_t>& widths, int32_t col) { return widths[static_cast<size_t>(col)]; }

// Only the letters A to Z in text are folded to lower case, so prefix must already be written in
// lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    if (c != prefix[i]) return false;
  }
  return true;
}

} // namespace

TKeyDispatch DecideKeyDispatch(const TKeyPress& press, const TKeyContext& context, const TKeySettingReader& setting) {
  const int32_t key = press.key;
  if (key == vkTab && press.ctrl) return {TKeyCommand::CycleFocus};
  if (key == 'C' && context.focus == TKeyFocus::Grid) {
    // With copy-column on and more than one row selected, plain C copies the column, even with
    // Shift. C outside the grid falls through to the later rules.
    bool copyColumnRule = SettingOn(setting, u"copy-column") && context.selectedRows > 1;
    if (press.ctrl || copyColumnRule) return {TKeyCommand::CopyColumn};
    if (press.shift) return {TKeyCommand::CopySelectedRows};
  }
  if (press.ctrl && (key == 'E' || key == 'R')) return {TKeyCommand::ToggleEditMode};
  if (key == vkReturn && context.editMode && context.focus == TKeyFocus::Grid && context.curRow >= 0 &&
      context.curCol >= 0)
    return {TKeyCommand::BeginCellEdit};
  if (press.ctrl && key == 'S') return {TKeyCommand::SaveDocument};
  if (press.ctrl && key == vkSpace) return {TKeyCommand::ShowAllColumns};
  if (press.ctrl && IsDigitKey(key) && !SettingOn(setting, u"disable-num-keys"))
    return {TKeyCommand::SortByDigit, key - '0'};
  if (IsArrowKey(key)) return {TKeyCommand::MoveCellCursor};
  return {TKeyCommand::ForwardToHost};
}

bool IsHostKey(int32_t key, bool ctrl, const TKeySettingReader& setting) {
  switch (key) {
    case vkEscape:
    case vkF3:
    case vkF5:
    case vkF7:
    case vkF11:
      return true;
    case 'F':
      return ctrl;
    case 'N':
    case 'P':
      return !SettingOn(setting, u"disable-np-keys");
    case 'Q':
      return SettingOn(setting, u"exit-by-q");
  }
  // Only 1 to 8, and only without Ctrl. For 0, 9 and any Ctrl+digit this returns false.
  if (key >= '1' && key <= '8' && !ctrl) return !SettingOn(setting, u"disable-num-keys");
  return false;
}

int32_t ChooseDigitColumn(int32_t digit, int32_t curCol, const std::vector<int32_t>& displayOrder,
                          const std::vector<int32_t>& widths) {
  const int32_t count = static_cast<int32_t>(widths.size());
  int32_t col = -1;
  if (digit == 0) {
    col = curCol;
  } else if (digit >= 1 && digit <= 9) {
    // Counts the visible columns along displayOrder, skipping indexes that are out of range or
    // have a width of 0 or below. Example: displayOrder {2,1,0}, widths {50,0,80}, digit 2: index
    // 2 leaves wanted at 1, index 1 is hidden, and index 0 brings wanted to 0, so the column is 0.
    int32_t wanted = digit;
    for (int32_t index : displayOrder) {
      if (index < 0 || index >= count || Width(widths, index) <= 0) continue;
      if (--wanted == 0) {
        col = index;
        break;
      }
    }
  }
  if (col < 0 || col >= count || Width(widths, col) <= 0) return -1;
  return col;
}

std::optional<TCellPlace> NextCellPlace(int32_t key, bool ctrl, TCellPlace cur, int32_t rowCount,
                                        const std::vector<int32_t>& widths) {
  const int32_t count = static_cast<int32_t>(widths.size());
  if (cur.row < 0 || cur.col < 0 || rowCount < 1 || count < 1) return std::nullopt;
  int32_t r = cur.row;
  int32_t c = cur.col;
  int32_t step = 0;
  if (key == vkUp) {
    r = ctrl ? 0 : (r > 0 ? r - 1 : r);
  } else if (key == vkDown) {
    r = ctrl ? rowCount - 1 : (r < rowCount - 1 ? r + 1 : r);
  } else if (key == vkLeft) {
    step = -1;
    if (ctrl) {
      c = 0;
      while (c < count && Width(widths, c) == 0) ++c;
    } else {
      do --c;
      while (c >= 0 && c < count && Width(widths, c) <= 0);
    }
  } else if (key == vkRight) {
    step = 1;
    if (ctrl) {
      c = count - 1;
      while (c >= 0 && Width(widths, c) == 0) --c;
    } else {
      do ++c;
      while (c >= 0 && c < count && Width(widths, c) <= 0);
    }
  }
  // An overshoot is clamped back onto the edge column, which may itself be hidden. The loop below
  // keeps moving the same way, and if that leaves the range the old column is kept. Example:
  // widths {0,50,0}, from column 1, Right: c runs to 3, clamps to 2, steps to 3 again and falls
  // back to 1.
  c = std::clamp(c, 0, count - 1);
  while (step != 0 && c >= 0 && c < count && Width(widths, c) == 0) c += step;
  if (c < 0 || c >= count) c = cur.col;
  return TCellPlace{r, c};
}

std::u16string LinkTarget(std::u16string_view text) {
  // Only web links: a document may name any program through another scheme.
  if (StartsWithNoCase(text, u"http://") || StartsWithNoCase(text, u"https://")) return std::u16string(text);
  if (text.find(u"://") != std::u16string_view::npos) return {};
  if (text.find(u'.') == std::u16string_view::npos) return {};
  return u"https://" + std::u16string(text);
}

} // namespace quorvel
