// What a user sees of the grid beyond its texts: the filter boxes, header
// clicks and sort flags, text widths in the grid's fonts, and the pixels of
// the grid and its header after a paint.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace viewer_test {

HWND GridHeaderOf(HWND grid);
int GridColumnWidth(HWND grid, int col);
// Filter box of column col (a child of the tab control), or null.
HWND FilterBox(HWND tabs, int col);
// Types a filter into the box as a user does and waits past the filter delay.
void TypeFilter(HWND tabs, int col, const std::wstring& text);
// Clicks the header item of column col with the mouse.
void ClickHeader(HWND grid, int col);
// HDF_SORTUP, HDF_SORTDOWN or 0 for each header item.
std::vector<int> SortFlags(HWND grid);
// Selects view row row alone, as a click would.
void SelectRow(HWND grid, int row);

// Width of a text in the grid's font, or in its bold twin.
int GridTextWidth(HWND grid, const std::wstring& text, bool bold);
int Scaled(HWND window, int size);  // a size at 96 DPI at the window's DPI

// The client area of a window as painted into a bitmap (WM_PRINTCLIENT).
class Capture {
 public:
  explicit Capture(HWND window);
  COLORREF At(int x, int y) const;  // 0x00BBGGRR; CLR_INVALID outside
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<DWORD> pixels_;
};

// The cell's rectangle in the grid's client area.
RECT CellBounds(HWND grid, int row, int col);

} // namespace viewer_test
