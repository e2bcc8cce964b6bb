// What a process holds, counted so that a leak shows as growth between two
// readings. Under Wine the system's own counters (private bytes, GDI and USER
// object counts, the handle count) read 0, so each is counted directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace viewer_test {

struct ResourceCounts {
  int64_t heapBytes = 0;  // busy bytes of every heap of the process
  int gdiObjects = 0;
  int menus = 0;
  int windows = 0;  // USER objects besides menus: windows of this process
  int handles = 0;  // kernel handles

  static ResourceCounts Now();
  std::string Describe() const;
};

int64_t HeapBusyBytes();
int GdiObjectCount();
int MenuCount();
int WindowCount();  // windows owned by this process
int KernelHandleCount();

} // namespace viewer_test
