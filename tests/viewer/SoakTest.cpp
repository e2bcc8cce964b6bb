// Soak: a user's whole session with a 10 MB file, repeated a few hundred
// times in one host process: open, select in the tree and the grid, sort,
// filter, edit a cell, save, close. It fails when the process's heap, GDI
// objects, USER objects or kernel handles grow. Everything goes in as the
// messages a user's actions send, so a room that is not built yet simply
// does nothing and the soak covers it once it lands.
//
// Not run by default (a disabled test); tools/soak.sh runs it:
//   tools/soak.sh [cycles]        (QUORVEL_SOAK_CYCLES, default 300)
#include "tests/support/KeyPlay.h"
#include "tests/support/ResourceCounts.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace viewer_test;

namespace {

// About 10 MB: an array of rows of six members, one of them an object.
std::string TenMegabytes() {
  std::string text = "[";
  text.reserve(10'500'000);
  for (int i = 0; text.size() < 10'000'000; ++i) {
    if (i) text += ",\n";
    const std::string n = std::to_string(i);
    text += "{\"id\": " + n + ", \"name\": \"row " + n + "\", \"price\": " + std::to_string(i % 997) + "." +
            std::to_string(i % 89 + 10) + ", \"active\": " + (i % 3 ? "true" : "false") +
            ", \"tags\": [\"a\", \"b\"], \"place\": {\"city\": \"city " + std::to_string(i % 50) +
            "\", \"zip\": \"" + std::to_string(10000 + i % 9000) + "\"}}";
  }
  return text + "]";
}

int Cycles() {
  const char* value = std::getenv("QUORVEL_SOAK_CYCLES");
  int n = value ? std::atoi(value) : 0;
  return n > 0 ? n : 300;
}

void Key(HWND window, WPARAM key, bool ctrl = false) {
  SetModifiers(ctrl, false, false);
  SendMessageW(window, WM_KEYDOWN, key, 1);
  SendMessageW(window, WM_KEYUP, key, 0xC0000001);
  SetModifiers(false, false, false);
}

// A header click as the list view reports it to its parent, the tab control.
void ClickHeader(const ViewerControls& c, int column) {
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = static_cast<UINT>(LVN_COLUMNCLICK);
  click.iItem = -1;
  click.iSubItem = column;
  SendMessageW(c.tabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
}

// A click on a cell: the cell becomes current and its row the selection.
void ClickRow(const ViewerControls& c, int row, int column) {
  ClickCell(c, row, column);
  SelectRows(c.grid, {row});
}

void SelectTreeItem(HWND tree, HTREEITEM item) {
  if (item) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  Pump();
}

HTREEITEM TreeItem(HWND tree, WPARAM relation, HTREEITEM from = nullptr) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

void TypeFilter(const ViewerControls& c, int column, const wchar_t* text) {
  HWND box = FindChild(c.tabs, 1000 + column);
  if (!box) return;
  SetWindowTextW(box, text);
  Pump(400);  // the filter applies 250 ms after the last change
}

// One session: every step a user takes with the file.
void Session(PluginHost& host, const fs::path& file, int cycle) {
  HWND viewer = host.Open(file);
  ASSERT_NE(viewer, nullptr) << "cycle " << cycle;
  ViewerControls c(viewer);

  // Select: the first element in the tree, a row of its table, back to the root.
  HTREEITEM root = TreeItem(c.tree, TVGN_ROOT);
  SendMessageW(c.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  SelectTreeItem(c.tree, TreeItem(c.tree, TVGN_CHILD, root));
  ClickRow(c, 1, 1);
  SelectTreeItem(c.tree, root);
  ClickRow(c, 5, 1);

  // Sort by a column, both ways; by the keyboard too.
  ClickHeader(c, 2);
  ClickHeader(c, 2);
  SetFocus(c.grid);
  Key(c.grid, '1', true);

  // Filter a column, then clear it.
  TypeFilter(c, 1, L"row 1");
  TypeFilter(c, 1, L"");

  // Edit: edit mode, a cell of the "id" column opened with Enter, typed, committed; saved.
  ClickRow(c, 2, 0);
  SetFocus(c.grid);
  Key(c.grid, 'E', true);
  Key(c.grid, VK_RETURN);
  if (HWND editor = FindChild(c.grid, kCellEditorId)) {
    SetWindowTextW(editor, std::to_wstring(cycle).c_str());
    Key(editor, VK_RETURN);
  }
  Key(c.grid, 'S', true);
  Key(c.grid, 'E', true);
  Pump();

  // Close; a change that did not save is answered No.
  const std::wstring mode = StatusText(c.statusBar, 6);
  if (mode.find(L'*') != std::wstring::npos) {
    MessageBoxAnswer no(IDNO);
    host.Close(viewer);
    no.Wait();
  } else {
    host.Close(viewer);
  }
  ASSERT_FALSE(IsWindow(viewer)) << "cycle " << cycle;
}

class SoakTest : public ViewerTest {};

TEST_F(SoakTest, DISABLED_TenMegabyteSessionsLeaveNothingBehind) {
  host.WriteSettings("max-file-size=0\r\n");
  const fs::path file = host.WriteFile("soak.json", TenMegabytes());
  const int cycles = Cycles();
  const int warmUp = 3;
  for (int i = 0; i < warmUp; ++i) Session(host, file, i);
  Pump();
  const ResourceCounts start = ResourceCounts::Now();
  ResourceCounts middle;
  const DWORD began = GetTickCount();
  for (int i = 0; i < cycles; ++i) {
    Session(host, file, warmUp + i);
    if (HasFatalFailure()) return;
    if (i + 1 == cycles / 2) {
      Pump();
      middle = ResourceCounts::Now();
    }
  }
  Pump();
  const ResourceCounts end = ResourceCounts::Now();
  std::printf("soak: %d sessions on a %lld-byte file in %lu s\n", cycles,
              static_cast<long long>(fs::file_size(file)), (GetTickCount() - began) / 1000);
  std::printf("soak: start  %s\nsoak: middle %s\nsoak: end    %s\n", start.Describe().c_str(),
              middle.Describe().c_str(), end.Describe().c_str());
  // One leaked table or document of this file is megabytes.
  EXPECT_LT(end.heapBytes - start.heapBytes, 4 << 20);
  EXPECT_LE(end.gdiObjects, start.gdiObjects + 4);
  EXPECT_LE(end.menus, start.menus);
  EXPECT_LE(end.windows, start.windows);
  EXPECT_LE(end.handles, start.handles + 4);
}

} // namespace
