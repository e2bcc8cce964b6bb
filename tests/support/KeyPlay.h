// Playing the keyboard and the mouse on a viewer: key-downs with Ctrl and
// Shift held, what the host's window receives of the keys handed back, the
// grid's selection, and the shell calls of the library, watched through its
// import table so that nothing is started.
#pragma once

#include "tests/support/ViewerHarness.h"

#include <string>
#include <vector>

namespace viewer_test {

// What a keyboard sends to the window, through the message loop: the
// key-down, the character it makes with the modifiers now held, the key-up.
void KeyStroke(HWND window, int key);
// A key stroke with the modifiers held meanwhile; the focus goes to the
// window first.
void PressKey(HWND window, int key, bool ctrl = false, bool shift = false);
// Types the text one key stroke per character, with Shift where the
// keyboard layout needs it for the character.
void TypeKeys(HWND window, const std::wstring& text);

// Every row that is selected, in order.
std::vector<int> SelectedRows(HWND grid);
// Selects exactly these rows, the first one focused, as a user's clicks would.
void SelectRows(HWND grid, const std::vector<int>& rows);
// The current cell as status part 5 shows it, e.g. " 2:3".
std::wstring CellStatus(HWND viewer);
int HorizontalScroll(HWND grid);
std::wstring Clipboard();  // "<none>" without a text
// False when the clipboard could not be opened.
bool SetClipboard(const std::wstring& text);
int ColumnWidth(HWND grid, int col);

// A click on a cell as the grid reports it to the viewer (NM_CLICK, NM_DBLCLK).
void SendGridClick(const ViewerControls& c, UINT code, int row, int col);
// Makes a cell current, as a click on it does.
inline void ClickCell(const ViewerControls& c, int row, int col) { SendGridClick(c, NM_CLICK, row, col); }
inline void DoubleClick(const ViewerControls& c, int row, int col) { SendGridClick(c, NM_DBLCLK, row, col); }

// Records the key-downs that reach the host's window while it lives.
class HostKeys {
 public:
  explicit HostKeys(HWND hostWindow);
  ~HostKeys();
  HostKeys(const HostKeys&) = delete;
  HostKeys& operator=(const HostKeys&) = delete;
  // Pumps the queue, then the virtual keys received so far.
  const std::vector<int>& Received();
  // lParam of the last key-down (scan code and extended-key flag).
  LPARAM LastLParam() const { return lastLParam_; }
  void Clear() { keys_.clear(); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_;
  WNDPROC previous_;
  std::vector<int> keys_;
  LPARAM lastLParam_ = 0;
};

// Points one import of the loaded library at another function while it
// lives (the library's calls to it then reach the replacement).
class ImportHook {
 public:
  ImportHook(HMODULE library, const char* dll, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  bool Installed() const { return slot_ != nullptr; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// Records what the library asks the shell to open; nothing is started.
class ShellCalls {
 public:
  explicit ShellCalls(HMODULE library);
  ~ShellCalls();
  ShellCalls(const ShellCalls&) = delete;
  ShellCalls& operator=(const ShellCalls&) = delete;
  bool Installed() const { return hook_.Installed(); }
  struct Call {
    std::wstring verb, file;
    bool parameters, directory;
    int show;
  };
  const std::vector<Call>& Calls() const { return calls_; }

 private:
  static HINSTANCE WINAPI Record(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
  std::vector<Call> calls_;
  ImportHook hook_;
};

// Records the library's beeps (MessageBeep's argument each); none sounds.
class Beeps {
 public:
  explicit Beeps(HMODULE library);
  ~Beeps();
  Beeps(const Beeps&) = delete;
  Beeps& operator=(const Beeps&) = delete;
  bool Installed() const { return hook_.Installed(); }
  const std::vector<UINT>& Calls() const { return calls_; }
  size_t Count() const { return calls_.size(); }

 private:
  static BOOL WINAPI Record(UINT type);
  std::vector<UINT> calls_;
  ImportHook hook_;
};

} // namespace viewer_test
