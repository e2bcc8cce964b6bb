/*
 * Helpers that drive and inspect the viewer's list-view grid by sending list-view and header
 * messages straight to the controls, then pumping so that the viewer reacts before the test reads
 * the result. Capture paints a window's client area into a 32-bit top-down DIB section through
 * WM_PRINTCLIENT and keeps a copy of the pixels, which At reads back as COLORREF values.
 * GridTextWidth and Scaled measure in the grid's own font and in the window's DPI, so that tests
 * can compare sizes on any display.
 */
#include "tests/support/GridProbe.h"

#include "tests/support/ViewerHarness.h"

namespace viewer_test {

HWND GridHeaderOf(HWND grid) { return reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0)); }

int GridColumnWidth(HWND grid, int col) { return static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, col, 0)); }

// Filter boxes carry the id 1000 plus the column, so column 2 is child 1002; GetDlgItem returns
// null when no such child exists.
HWND FilterBox(HWND tabs, int col) { return GetDlgItem(tabs, 1000 + col); }

void TypeFilter(HWND tabs, int col, const std::wstring& text) {
  SetWindowTextW(FilterBox(tabs, col), text.c_str());
  // The 400 ms pump must outlast the viewer's filter delay, or the grid would be read before it
  // refilters.
  Pump(400);
}

void ClickHeader(HWND grid, int col) {
  HWND header = GridHeaderOf(grid);
  RECT item = {};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&item));
  // The click lands at the item's centre: an item spanning x 100 to 180 is clicked at x 140.
  LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(header, WM_LBUTTONUP, 0, at);
  Pump();
}

std::vector<int> SortFlags(HWND grid) {
  HWND header = GridHeaderOf(grid);
  std::vector<int> flags;
  for (int i = 0, n = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // Only the two sort bits are kept; alignment and other format bits are masked out.
    flags.push_back(item.fmt & (HDF_SORTUP | HDF_SORTDOWN));
  }
  return flags;
}

void SelectRow(HWND grid, int row) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  // Index -1 applies the state to every item, and state is 0 here, so all selection and focus is
  // cleared before the one row is set.
  SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  Pump();
}

int GridTextWidth(HWND grid, const std::wstring& text, bool bold) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(grid, WM_GETFONT, 0, 0));
  LOGFONTW description = {};
  GetObjectW(font, sizeof description, &description);
  // The bold twin is a copy of the grid font's LOGFONT with only the weight changed.
  if (bold) description.lfWeight = FW_BOLD;
  HFONT made = CreateFontIndirectW(&description);
  HDC dc = GetDC(grid);
  HGDIOBJ old = SelectObject(dc, made);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old font is selected back before DeleteObject, because a font still selected into a DC is
  // not deleted.
  SelectObject(dc, old);
  ReleaseDC(grid, dc);
  DeleteObject(made);
  return size.cx;
}

int Scaled(HWND window, int size) {
  HDC dc = GetDC(window);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  // MulDiv rounds the result: 16 at 144 DPI gives 24.
  return MulDiv(size, dpi, 96);
}

Capture::Capture(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  width_ = client.right;
  height_ = client.bottom;
  // A zero-sized client area leaves pixels_ empty, and At then returns CLR_INVALID for every
  // point.
  if (width_ <= 0 || height_ <= 0) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  // A negative height makes the DIB top-down, so row y starts at y * width_, which is how At
  // indexes.
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // GdiFlush makes queued drawing reach the bitmap before its bits are copied.
  GdiFlush();
  const DWORD* p = static_cast<const DWORD*>(bits);
  pixels_.assign(p, p + static_cast<size_t>(width_) * static_cast<size_t>(height_));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

COLORREF Capture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  DWORD bgra = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  // The DIB holds blue in the low byte; 0x00112233 becomes RGB(0x11, 0x22, 0x33).
  return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

RECT CellBounds(HWND grid, int row, int col) {
  RECT rect = {};
  // LVM_GETSUBITEMRECT takes the subitem in top and the area code in left; column 0 uses
  // LVIR_LABEL because its LVIR_BOUNDS spans the whole row.
  rect.top = col;
  rect.left = col == 0 ? LVIR_LABEL : LVIR_BOUNDS;
  SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  return rect;
}

} // namespace viewer_test
