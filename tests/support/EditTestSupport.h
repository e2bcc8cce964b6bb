// What the editing tests do as a user: switch edit mode, double-click a
// cell, type into the editor, press Ctrl+S, choose a context-menu command,
// and read the files that a save wrote.
#pragma once

#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <atomic>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace viewer_test {

inline std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document with line breaks and indents taken out, as Ctrl+S wrote it.
inline std::string Flat(const std::string& text) {
  std::string flat;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '"' && (i == 0 || text[i - 1] != '\\')) inString = !inString;
    if (!inString && (ch == '\r' || ch == '\n' || ch == ' ')) continue;
    flat += ch;
  }
  return flat;
}

inline void Command(const ViewerControls& c, int id) {
  SendMessageW(c.viewer, WM_COMMAND, static_cast<WPARAM>(id), 0);
  Pump();
}

inline HWND Editor(const ViewerControls& c) { return FindChild(c.grid, kCellEditorId); }

inline void Key(HWND window, int key) { KeyStroke(window, key); }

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


// The host acting from inside one of the viewer's modal loops: posted to
// Window(), kHostCloses calls ListCloseWindow on the window in lParam and
// kHostDestroys destroys that window; Actions() counts them.
constexpr UINT kHostCloses = WM_APP + 7;
constexpr UINT kHostDestroys = WM_APP + 8;

class HostActs {
 public:
  explicit HostActs(HMODULE plugin)
      : close_(reinterpret_cast<CloseFn>(GetProcAddress(plugin, "ListCloseWindow"))),
        window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
  }
  ~HostActs() { DestroyWindow(window_); }
  HostActs(const HostActs&) = delete;
  HostActs& operator=(const HostActs&) = delete;
  HWND Window() const { return window_; }
  int Actions() const { return actions_; }
  void ResetActions() { actions_ = 0; }
  void Close(HWND viewer) const { close_(viewer); }

 private:
  using CloseFn = void(__stdcall*)(HWND);
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HostActs*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && (message == kHostCloses || message == kHostDestroys)) {
      ++self->actions_;
      if (message == kHostCloses) self->close_(reinterpret_cast<HWND>(lParam));
      else DestroyWindow(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  CloseFn close_;
  HWND window_;
  int actions_ = 0;
};

// Answers the viewer's message boxes (caption "quorvel") from a second
// thread, one step per box in the order they open. A step may first post a
// message to a window of the test's thread, which the box's loop there then
// handles as the host's own message; when the box is gone afterwards, it is
// not answered. Boxes beyond the steps are answered No and counted as
// unexpected, so that no box is left waiting on the test's thread; the
// thread gives up after timeoutMs in any case.
class BoxScript {
 public:
  struct Step {
    int button;
    HWND postTo = nullptr;  // nullptr: answer at once
    UINT message = 0;
    LPARAM lParam = 0;
  };
  explicit BoxScript(std::vector<Step> steps, int timeoutMs = 20000) : steps_(std::move(steps)), timeoutMs_(timeoutMs) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~BoxScript() { Wait(); }
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;
  // Ends the watch (pumping meanwhile); the texts of the boxes seen, in order.
  const std::vector<std::wstring>& Wait() {
    stop_ = true;
    if (thread_) {
      while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return texts_;
  }
  const std::vector<std::wstring>& Texts() const { return texts_; }
  int Unexpected() const { return unexpected_; }
  // Steps whose box went away before it was answered.
  int Vanished() const { return vanished_; }

 private:
  static BOOL CALLBACK CollectText(HWND window, LPARAM data) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0) {
      wchar_t text[512] = {};
      GetWindowTextW(window, text, 512);
      *reinterpret_cast<std::wstring*>(data) += text;
    }
    return TRUE;
  }
  static DWORD WINAPI Run(void* self) {
    auto* s = static_cast<BoxScript*>(self);
    DWORD end = GetTickCount() + static_cast<DWORD>(s->timeoutMs_);
    HWND last = nullptr;
    size_t next = 0;
    while (static_cast<LONG>(GetTickCount() - end) < 0) {
      HWND box = FindWindowW(L"#32770", L"quorvel");
      bool fresh = box && IsWindowVisible(box) && !(box == last && IsWindow(last));
      if (!fresh) {
        if (s->stop_ && !box) return 0;
        Sleep(20);
        continue;
      }
      last = box;
      std::wstring text;
      EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
      s->texts_.push_back(text);
      int button = IDNO;
      if (next < s->steps_.size()) {
        const Step& step = s->steps_[next++];
        button = step.button;
        if (step.postTo) {
          PostMessageW(step.postTo, step.message, 0, step.lParam);
          Sleep(300);
          if (!IsWindow(box)) {
            ++s->vanished_;
            continue;
          }
        }
      } else {
        ++s->unexpected_;
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    return 0;
  }
  std::vector<Step> steps_;
  int timeoutMs_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  std::vector<std::wstring> texts_;
  int unexpected_ = 0;
  int vanished_ = 0;
};

// Steps that answer the boxes in turn with these buttons.
inline std::vector<BoxScript::Step> Answers(std::initializer_list<int> buttons) {
  std::vector<BoxScript::Step> steps;
  for (int button : buttons) steps.push_back({button});
  return steps;
}

} // namespace viewer_test
