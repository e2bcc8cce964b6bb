// Owners of the viewer's GDI objects, menus, device contexts, global memory
// blocks and the open clipboard: each frees what it holds exactly once, on
// every way out.
#pragma once

#include <windows.h>

#include <utility>

namespace quorvel {

namespace handles {
inline void FreeGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void FreeMenu(HMENU menu) { DestroyMenu(menu); }
inline void FreeGlobal(HGLOBAL block) { GlobalFree(block); }
} // namespace handles

// A move-only owner of one handle; Free runs on a non-null handle when the
// owner lets it go.
template <typename H, auto Free>
class TUniqueHandle {
 public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(H handle) : FHandle(handle) {}
  ~TUniqueHandle() { reset(); }
  TUniqueHandle(TUniqueHandle&& other) noexcept : FHandle(other.release()) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;

  H get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
  // Gives the handle up without freeing it.
  H release() { return std::exchange(FHandle, nullptr); }
  // Frees the handle held (if any) and takes the new one.
  void reset(H handle = nullptr) {
    H old = std::exchange(FHandle, handle);
    if (old && old != handle) Free(old);
  }

 private:
  H FHandle = nullptr;
};

using TUniqueFont = TUniqueHandle<HFONT, &handles::FreeGdiObject>;
using TUniqueBrush = TUniqueHandle<HBRUSH, &handles::FreeGdiObject>;
using TUniqueMenu = TUniqueHandle<HMENU, &handles::FreeMenu>;
using TUniqueGlobal = TUniqueHandle<HGLOBAL, &handles::FreeGlobal>;

// A window's device context, from GetDC to ReleaseDC.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window) : FWindow(window), FDC(GetDC(window)) {}
  ~TWindowDC() {
    if (FDC) ReleaseDC(FWindow, FDC);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;

  HDC get() const { return FDC; }
  operator HDC() const { return FDC; }
  explicit operator bool() const { return FDC != nullptr; }

 private:
  HWND FWindow;
  HDC FDC;
};

// An object selected into a device context; the one it replaced goes back
// when the selection ends. A null context or object selects nothing.
class TSelect {
 public:
  TSelect(HDC dc, HGDIOBJ object) : FDC(dc), FOld(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~TSelect() {
    if (FOld && FOld != HGDI_ERROR) SelectObject(FDC, FOld);
  }
  TSelect(const TSelect&) = delete;
  TSelect& operator=(const TSelect&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

// The clipboard, open from OpenClipboard to CloseClipboard; one that could
// not be opened is not closed.
class TOpenClipboard {
 public:
  explicit TOpenClipboard(HWND owner = nullptr) : FOpen(OpenClipboard(owner) != FALSE) {}
  ~TOpenClipboard() {
    if (FOpen) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;

  explicit operator bool() const { return FOpen; }

 private:
  bool FOpen;
};

} // namespace quorvel
