// The Win32 plumbing every viewer file shares: the queries of the common
// controls, subclassing a control for its viewer, and the scopes that switch
// drawing or a flag for a while.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "viewer/GridTable.h"

namespace quorvel {

// The grid's header control; none without a grid.
inline HWND GridHeader(HWND grid) {
  return grid ? reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0)) : nullptr;
}

inline int32_t HeaderCount(HWND header) {
  return header ? static_cast<int32_t>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// The grid's columns as its header counts them.
inline int32_t ColumnCount(HWND grid) { return HeaderCount(GridHeader(grid)); }

// Column 0's extent in the grid's client area: its sub-item rectangle spans
// the whole row, its header item's does not. False when it cannot be read.
inline bool FirstColumnExtent(HWND grid, RECT& extent) {
  HWND header = GridHeader(grid);
  if (!header || !SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&extent))) return false;
  MapWindowPoints(header, grid, reinterpret_cast<POINT*>(&extent), 2);
  return true;
}

// A header item's text, at most 4095 characters; empty when it cannot be read.
inline std::u16string HeaderText(HWND header, int32_t col) {
  wchar_t buffer[kGridTextBufferSize] = {};
  if (!header || !GetHeaderItemText(header, col, buffer, kGridTextBufferSize)) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

// The index of the tab shown; -1 for none.
inline int32_t CurrentTab(HWND tabs) { return static_cast<int32_t>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)); }

// A window's whole text.
inline std::u16string WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::u16string();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int copied = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

// Gives a control the procedure and names its owner in the control's user
// data, so that the procedure finds the owner without climbing to a parent;
// the control's previous procedure, or none without a control.
inline WNDPROC Subclass(HWND window, WNDPROC procedure, void* owner) {
  if (!window) return nullptr;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

// Gives a control its own procedure back, so that it frees what it holds
// when it is destroyed; a control that has another procedure by now keeps it.
inline void Unsubclass(HWND window, WNDPROC ours, WNDPROC previous) {
  if (!window || !previous || !IsWindow(window)) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == ours)
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

// A window's drawing switched off (WM_SETREDRAW) for the scope; however the
// scope ends, drawing resumes and the window is repainted as repaint says
// (RedrawWindow flags).
class TRedrawScope {
 public:
  explicit TRedrawScope(HWND window, UINT repaint = RDW_INVALIDATE | RDW_ERASE) : FWindow(window), FRepaint(repaint) {
    SendMessageW(FWindow, WM_SETREDRAW, FALSE, 0);
  }
  ~TRedrawScope() {
    SendMessageW(FWindow, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(FWindow, nullptr, nullptr, FRepaint);
  }
  TRedrawScope(const TRedrawScope&) = delete;
  TRedrawScope& operator=(const TRedrawScope&) = delete;

 private:
  HWND FWindow;
  UINT FRepaint;
};

// A flag set for the scope; however the scope ends, it gets its old value back.
class TFlagScope {
 public:
  TFlagScope(bool& flag, bool value) : FFlag(flag), FOld(flag) { FFlag = value; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

// Work that a run of changes would ask for after each one (every filter box
// placed again after each column's width), done once when the run ends.
// While a TDeferScope is open a request only marks the work as wanted.
struct TDeferredWork {
  int32_t depth = 0;
  bool wanted = false;
  // True when the work is to be done now; false when it was marked for the
  // end of the open scope.
  bool DueNow() {
    if (depth <= 0) return true;
    wanted = true;
    return false;
  }
};

// Holds the work back for its life; the outermost scope's end does it once,
// when it was asked for meanwhile.
class TDeferScope {
 public:
  TDeferScope(TDeferredWork& deferred, std::function<void()> work) : FDeferred(deferred), FWork(std::move(work)) {
    ++FDeferred.depth;
  }
  ~TDeferScope() {
    if (--FDeferred.depth > 0 || !FDeferred.wanted) return;
    FDeferred.wanted = false;
    FWork();
  }
  TDeferScope(const TDeferScope&) = delete;
  TDeferScope& operator=(const TDeferScope&) = delete;

 private:
  TDeferredWork& FDeferred;
  std::function<void()> FWork;
};

} // namespace quorvel
