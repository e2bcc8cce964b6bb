// What the editing tests do as a user: switch edit mode, double-click a
// cell, type into the editor, press Ctrl+S, choose a context-menu command,
// and read the files that a save wrote.
#pragma once

#include "tests/viewer/TableReader.h"
#include "tests/viewer/ViewerHarness.h"

#include <fstream>
#include <iterator>
#include <string>

namespace viewer_test {

inline std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Command(const ViewerControls& c, int id) {
  SendMessageW(c.viewer, WM_COMMAND, static_cast<WPARAM>(id), 0);
  Pump();
}

inline void SendGridClick(const ViewerControls& c, UINT code, int row, int col) {
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = code;
  click.iItem = row;
  click.iSubItem = col;
  SendMessageW(c.viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

inline void DoubleClick(const ViewerControls& c, int row, int col) { SendGridClick(c, NM_DBLCLK, row, col); }
// Makes a cell current, as a click on it does.
inline void ClickCell(const ViewerControls& c, int row, int col) { SendGridClick(c, NM_CLICK, row, col); }

inline HWND Editor(const ViewerControls& c) { return FindChild(c.grid, kCellEditorId); }

inline void Key(HWND window, int key) {
  SendMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  Pump();
}

// Replaces the editor's text and presses Enter in it.
inline void TypeAndEnter(const ViewerControls& c, const std::wstring& text) {
  HWND editor = Editor(c);
  ASSERT_NE(editor, nullptr);
  SetWindowTextW(editor, text.c_str());
  Key(editor, VK_RETURN);
}

inline void CtrlS(HWND window) {
  SetModifiers(true, false, false);
  Key(window, 'S');
  SetModifiers(false, false, false);
}

inline std::wstring ModeStatus(const ViewerControls& c) { return StatusText(c.statusBar, 6); }

// Opens the file and shows the root's table, whatever the initial selection.
inline ViewerControls OpenAtRoot(PluginHost& host, const fs::path& file) {
  HWND viewer = host.Open(file);
  EXPECT_NE(viewer, nullptr) << file;
  ViewerControls c(viewer);
  TreeSelect(c.tree, TreeRoot(c.tree));
  Pump();
  return c;
}

// Closes a viewer that may ask to save, answering with button.
// A viewer that is not expected to ask is given a short wait.
inline bool CloseAnswering(PluginHost& host, HWND viewer, int button, std::wstring* question = nullptr,
                           int waitMs = 3000) {
  MessageBoxAnswer answer(button, waitMs);
  host.Close(viewer);
  bool asked = answer.Wait();
  if (question) *question = answer.Text();
  return asked;
}

} // namespace viewer_test
