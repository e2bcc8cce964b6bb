/*
 * Reads five kinds of resource use for the current process so that a test can compare two
 * readings. ResourceCounts::Now takes one reading of each and Describe formats them. Each counter
 * asks the system first where it can. Where the system reports zero, it counts objects itself, by
 * walking heaps, enumerating windows or probing handle values one by one.
 */
#include "tests/support/ResourceCounts.h"

#include <vector>

namespace viewer_test {

namespace {

// GDI and USER handles carry their table index in the low word; a handle
// with a zero high word names whatever object holds that slot.
constexpr uintptr_t kSlots = 0x10000;

// Counts a window only when this process owns it, then descends into its children with this same
// callback; a window of another process is skipped along with its children.
BOOL CALLBACK CountOwnWindow(HWND window, LPARAM data) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == GetCurrentProcessId()) {
    ++*reinterpret_cast<int*>(data);
    EnumChildWindows(window, CountOwnWindow, data);
  }
  return TRUE;
}

} // namespace

// GetProcessHeaps returns the total number of heaps even when the buffer holds fewer, so a second
// call is made with room for all of them. The loop bound also keeps to the vector's size in case
// the number grows between calls. Each heap is locked while it is walked, and a heap that cannot
// be locked is skipped.
int64_t HeapBusyBytes() {
  std::vector<HANDLE> heaps(64);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n);
    n = GetProcessHeaps(n, heaps.data());
  }
  int64_t busy = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return busy;
}

// A nonzero system count is taken as it is; otherwise every handle value from 1 to 0xFFFF is
// probed, and GetObjectType is nonzero only for a live GDI object.
int GdiObjectCount() {
  DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported) return static_cast<int>(reported);
  int count = 0;
  for (uintptr_t slot = 1; slot < kSlots; ++slot)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) ++count;
  return count;
}

// IsMenu is probed on every slot value, because no system counter is read for menus.
int MenuCount() {
  int count = 0;
  for (uintptr_t slot = 1; slot < kSlots; ++slot)
    if (IsMenu(reinterpret_cast<HMENU>(slot))) ++count;
  return count;
}

int WindowCount() {
  int count = 0;
  EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&count));
  // Message-only windows are not top-level windows of the desktop.
  HWND child = nullptr;
  while ((child = FindWindowExW(HWND_MESSAGE, child, nullptr, nullptr)) != nullptr)
    CountOwnWindow(child, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Kernel handle values are multiples of 4, so the fallback probes 65535 values up to 0x40000,
// counting those GetHandleInformation accepts.
int KernelHandleCount() {
  DWORD reported = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &reported) && reported) return static_cast<int>(reported);
  int count = 0;
  for (uintptr_t value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

ResourceCounts ResourceCounts::Now() {
  ResourceCounts c;
  c.heapBytes = HeapBusyBytes();
  c.gdiObjects = GdiObjectCount();
  c.menus = MenuCount();
  c.windows = WindowCount();
  c.handles = KernelHandleCount();
  return c;
}

std::string ResourceCounts::Describe() const {
  return "heap " + std::to_string(heapBytes) + " bytes, " + std::to_string(gdiObjects) + " GDI objects, " +
         std::to_string(menus) + " menus, " + std::to_string(windows) + " windows, " + std::to_string(handles) +
         " handles";
}

} // namespace viewer_test
