// Every number the viewer's windows, menus and status bar are known by, in
// one place: the viewer and the tests that play the host read them here.
// Plain values only, so window-free code may use them too.
#pragma once

#include <cstdint>

namespace quorvel {
inline namespace ids {

// Control ids of the viewer's windows.
constexpr int kTreeId = 101;
constexpr int kTabsId = 102;
constexpr int kGridId = 103;
constexpr int kTextViewId = 104;
constexpr int kStatusBarId = 105;
constexpr int kCellEditorId = 106;
// Filter box of column c: kFirstFilterId + c.
constexpr int kFirstFilterId = 1000;

constexpr std::uintptr_t kFilterTimerId = 1;
// Posted to the viewer window to refresh the text page; WM_USER + 2.
constexpr unsigned WM_REFRESH_TEXT_TAB = 0x0400 + 2;
// Posted to the viewer window to place the filter boxes after a header drag; WM_USER + 3.
constexpr unsigned WM_POSITION_FILTER_EDITS = 0x0400 + 3;

// Command ids: the entries of the grid's context menu and, cmdFlatLevel0 to
// cmdFlatLevel2, the items "0", "1" and "2" of the flat-level menu.
enum : int {
  cmdCopy = 5000,
  cmdCopyRows = 5001,            // "Copy row(s) (Shift+C)"
  cmdCopyColumn = 5002,          // "Copy column (Ctrl+C)"
  cmdCopyAsJson = 5003,          // "Copy as JSON"
  cmdCopyJsonPath = 5004,        // "Copy JSONPath"
  cmdDarkTheme = 5005,           // "Dark theme"
  cmdFilters = 5006,             // "Filters"
  cmdHideColumn = 5007,          // "Hide column"
  cmdShowAllColumns = 5008,      // "Show all columns (Ctrl+Space)"
  cmdEditMode = 5009,            // "Edit mode (Ctrl+E)"
  cmdFlatLevel0 = 5010,          // level "0"; level n is cmdFlatLevel0 + n
  cmdFlatLevel1 = 5011,
  cmdFlatLevel2 = 5012,
  cmdDeleteRow = 5013,           // "Delete row"
  cmdDeleteColumn = 5014,        // "Delete column"
  cmdInsertRowBelow = 5015,      // "Insert row below"
  cmdSelectItem = 5016,          // "Select corresponding item"
  cmdFirst = cmdCopy,
  cmdLast = cmdSelectItem,
};

// The highest flat level the level menu offers.
constexpr int32_t kHighestMenuFlatLevel = cmdFlatLevel2 - cmdFlatLevel0;

// Parts of the status bar, left to right.
enum : int {
  sbEncoding = 0,  // the document's encoding
  sbPlace = 1,     // place of the selected tree item among its siblings
  sbType = 2,      // type of the current node
  sbFlat = 3,      // flat level and kind; a click opens the level menu
  sbRows = 4,      // visible rows / all rows
  sbCell = 5,      // current cell, row:column
  sbMode = 6,      // edit mode and messages
  sbPartCount = 7,
};

// What the grid's table arrays hold (TJsonViewer::FFlatKind).
enum : uint8_t {
  flatNone = 0,      // a plain table
  flatMixedKeys = 1, // a flat table whose rows do not all have the same key paths
  flatSameKeys = 2,  // a flat table whose rows all have the same key paths
};

} // namespace ids
} // namespace quorvel
