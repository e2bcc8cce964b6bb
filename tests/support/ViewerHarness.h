// Playing the host: a top-level window, the plug-in loaded from a folder of
// its own (so the settings file beside it belongs to one test), the exports
// called as a file manager calls them, and helpers that read what a user
// would see back through the controls' own messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/model/TempFolder.h"
#include "viewer/ViewerIds.h"

namespace viewer_test {

namespace fs = std::filesystem;

// Control ids, command ids, status-bar parts: the viewer's own numbers.
using namespace quorvel::ids;

// Exceptions the plug-in's boundary guard recorded in this process, from
// every copy of the library: the count it keeps in the environment.
int64_t GuardFailureCount();
// "<where>: <what>" of the last one.
std::wstring LastGuardFailure();

// Fails the running test when the guard recorded an exception during its
// life. Destroyed last in a fixture, it also sees what closing the viewers did.
class GuardWatch {
 public:
  GuardWatch();
  ~GuardWatch();
  GuardWatch(const GuardWatch&) = delete;
  GuardWatch& operator=(const GuardWatch&) = delete;

 private:
  int64_t start_;
};

class PluginHost {
 public:
  // Copies the built DLL into a fresh folder named after the test, loads it,
  // and gives the host window (one for the whole run, shown) the client size.
  explicit PluginHost(const std::string& name, int width = 900, int height = 600);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  const fs::path& Dir() const { return folder_.Path(); }
  HWND Window() const { return window_; }
  HMODULE Module() const { return module_; }

  // The settings file beside the DLL: "[quorvel]" followed by the given lines.
  fs::path SettingsPath() const { return dir_ / "quorvel.ini"; }
  void WriteSettings(const std::string& lines) const;
  bool SettingsExist() const;
  std::string SettingsBytes() const;
  // The value of a key in the settings file as written, or "<none>".
  std::string Setting(const std::string& key) const;

  // Writes a file into the test's folder and returns its path.
  fs::path WriteFile(const std::string& name, const std::string& bytes) const;

  void SetDefaultParams(const std::string& hostIniPath) const;
  // ListLoadW with the host window as parent; a viewer is sized to the
  // host's client area as a file manager would do.
  HWND Open(const fs::path& file);
  // ListLoadW with any parent, as a host might call it; nothing is sized or kept.
  HWND Load(HWND parent, const fs::path& file) const;
  void Close(HWND viewer);
  int Search(HWND viewer, const std::wstring& text, int flags);

 private:
  quorvel::testing_support::TTempFolder folder_;
  const fs::path& dir_ = folder_.Path();
  HMODULE module_ = nullptr;
  HWND window_ = nullptr;
  std::vector<HWND> open_;
};

// A test with its own host and DLL copy; it fails when the plug-in's guard
// caught an exception.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest();
  GuardWatch guard;  // before host: checks after the host closed everything
  PluginHost host;
};

// A viewer test whose documents open with the root's table shown.
class RootViewerTest : public ViewerTest {
 protected:
  // A file "doc.json" of this text, opened, with the tree's root selected.
  HWND OpenJson(const std::string& json);
};

// Handles the pending messages of this thread, then keeps doing so until the
// time has passed.
void Pump(int milliseconds = 0);

HWND FindChild(HWND parent, int id);  // a descendant with that control id
std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);
LONG_PTR StyleOf(HWND window);
LONG_PTR ExStyleOf(HWND window);
bool HasStyle(HWND window, LONG_PTR bits);
bool SameClass(HWND window, const std::wstring& name);  // class names compare without case
// The window's rectangle in the client coordinates of its parent.
RECT RectInParent(HWND window);
int Width(const RECT& rect);
int Height(const RECT& rect);

std::wstring StatusText(HWND statusBar, int part);
std::vector<int> StatusEdges(HWND statusBar);
int CurrentTab(HWND tabs);
std::wstring TabText(HWND tabs, int index);

// The viewer's controls, found by their ids.
struct ViewerControls {
  explicit ViewerControls(HWND viewer);
  HWND viewer, tree, tabs, grid, textView, statusBar;
};

// A viewer test that opens a document and shows the root's table, whatever the
// initial selection.
class RootTableTest : public ViewerTest {
 protected:
  ViewerControls OpenRoot(const std::string& json);
};

// Modifier keys as GetKeyState reports them, for the current thread.
void SetModifiers(bool ctrl, bool shift, bool alt);

// Mouse messages as the viewer window receives them, in its client coordinates.
void MouseDown(HWND window, int x, int y);
void MouseMove(HWND window, int x, int y);
void MouseUp(HWND window, int x, int y);
void Wheel(HWND window, int delta, bool ctrl);

// Sends a notification as a control sends it to its parent.
LRESULT Notify(HWND to, HWND from, int id, UINT code);

// Answers the next message box with the caption "quorvel" from a second thread.
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(int button, int timeoutMs = 5000);
  ~MessageBoxAnswer();
  MessageBoxAnswer(const MessageBoxAnswer&) = delete;
  MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;
  // Waits for the thread; true when a box was found and answered.
  bool Wait();
  const std::wstring& Text() const { return text_; }
  // Whether the box had the button answered with (a box without it is
  // closed with IDCANCEL instead).
  bool HadButton() const { return hadButton_; }

 private:
  static DWORD WINAPI Run(void* self);
  int button_;
  int timeoutMs_;
  HANDLE thread_ = nullptr;
  bool answered_ = false;
  bool hadButton_ = false;
  std::wstring text_;
};

} // namespace viewer_test
