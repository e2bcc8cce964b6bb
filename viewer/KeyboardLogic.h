// The viewer's keyboard without a window: which rule of the key dispatcher a
// key press takes, which keys go back to the host, the column of Ctrl+digit,
// the moves of the cell cursor and the rule of the links Alt+click opens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The virtual-key codes the dispatcher knows.
enum : int32_t {
  vkTab = 0x09,
  vkReturn = 0x0D,
  vkEscape = 0x1B,
  vkSpace = 0x20,
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkF3 = 0x72,
  vkF5 = 0x74,
  vkF7 = 0x76,
  vkF11 = 0x7A,
};

// Where the keyboard focus is, as far as the keys care.
enum class TKeyFocus : uint8_t {
  Grid,
  Tree,
  TextView,
  FilterEdit,
  CellEditor,
  OtherInViewer,  // the viewer window, the tab control, the status bar
  Outside,
};

// Reads an integer setting with default 0; called only for a key that needs it.
using TKeySettingReader = std::function<int32_t(std::u16string_view key)>;

struct TKeyPress {
  int32_t key = 0;
  bool ctrl = false;
  bool shift = false;
};

struct TKeyContext {
  TKeyFocus focus = TKeyFocus::Outside;
  bool editMode = false;
  int32_t curRow = -1;
  int32_t curCol = -1;
  int32_t selectedRows = 0;  // selected rows of the grid
};

enum class TKeyCommand : uint8_t {
  CycleFocus,
  CopyColumn,
  CopySelectedRows,
  ToggleEditMode,
  BeginCellEdit,
  SaveDocument,
  ShowAllColumns,
  SortByDigit,     // digit: the column by Ctrl+digit
  MoveCellCursor,
  ForwardToHost,   // the last rule: whatever ForwardKeyToHost makes of it
};

struct TKeyDispatch {
  TKeyCommand command = TKeyCommand::ForwardToHost;
  int32_t digit = -1;
};

// The first of the dispatcher's rules that applies to the key press.
TKeyDispatch DecideKeyDispatch(const TKeyPress& press, const TKeyContext& context, const TKeySettingReader& setting);

// True when the key goes back to the host (the cell editor's focus aside).
bool IsHostKey(int32_t key, bool ctrl, const TKeySettingReader& setting);

// The column that Ctrl+digit names: Ctrl+0 the current column, Ctrl+n the
// n-th column of width above 0 in display order. -1 when there is none.
int32_t ChooseDigitColumn(int32_t digit, int32_t curCol, const std::vector<int32_t>& displayOrder,
                          const std::vector<int32_t>& widths);

struct TCellPlace {
  int32_t row = -1;
  int32_t col = -1;
  bool operator==(const TCellPlace&) const = default;
};

// Where an arrow key takes the cell cursor from cur, columns by index,
// hidden ones (width 0) skipped; no value when the cursor cannot move at all
// (no current cell, no rows or no columns). The place may be cur itself.
std::optional<TCellPlace> NextCellPlace(int32_t key, bool ctrl, TCellPlace cur, int32_t rowCount,
                                        const std::vector<int32_t>& widths);

// What Alt+click opens: a web link as it is ("http://" or "https://" in any
// letter case), a text with a dot and no "://" behind "https://"; anything
// else gives an empty text and opens nothing.
std::u16string LinkTarget(std::u16string_view text);

} // namespace quorvel
