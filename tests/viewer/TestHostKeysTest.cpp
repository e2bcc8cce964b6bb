// The repo's test host as a new user meets it: after a file opens, the keys
// work at once (the viewer passed its focus on to the grid), and Ctrl+F
// pressed in the grid comes back to the host, which opens its find bar.
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewer_test;

namespace {

fs::path BesideTests(const std::wstring& name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

struct FindHost {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchHost(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindHost*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == find->process && ClassOf(window) == L"QuorvelTestHost") {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits on the state itself; the deadlines only end a run that is truly stuck,
// so they are far above what a busy machine needs.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 60000) {
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (!condition()) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    Pump(20);
  }
  return true;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void KeyInput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(input));
}

class TestHostKeysTest : public ViewerTest {};

TEST_F(TestHostKeysTest, CtrlFInTheGridOpensTheFindBar) {
  fs::path file = host.WriteFile("doc.json", R"({"title": "t", "rows": [{"id": 1}, {"id": 2}]})");
  std::wstring command = L"\"" + BesideTests(L"quorvel-host.exe").wstring() + L"\" --dll \"" +
                         (host.Dir() / "quorvel.dll").wstring() + L"\" --exit-after 300000 \"" + file.wstring() +
                         L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  FindHost find = {process.dwProcessId, nullptr};
  EXPECT_TRUE(WaitFor([&] {
    EnumWindows(MatchHost, reinterpret_cast<LPARAM>(&find));
    return find.found != nullptr;
  }));
  if (find.found) {
    HWND grid = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      HWND focus = FocusOf(find.found);
      if (focus && GetDlgCtrlID(focus) == kGridId && SameClass(focus, L"SysListView32")) grid = focus;
      return grid != nullptr;
    })) << "the grid has the keyboard focus once the file is open";
    HWND findBar = FindChild(find.found, 900);
    ASSERT_NE(findBar, nullptr);
    EXPECT_FALSE(IsWindowVisible(findBar));
    // Typed keys go to the foreground window, and the press counts once the viewer
    // has handed it back (the focus leaves the grid). A press that reached no one
    // (the host lost the foreground meanwhile) is made again.
    bool delivered = false;
    for (int attempt = 0; attempt < 5 && !delivered; ++attempt) {
      SetForegroundWindow(find.found);
      if (!WaitFor([&] { return GetForegroundWindow() == find.found; }, 30000)) continue;
      // Held as a user holds them: the key-down handed back reaches the host while Ctrl is still down.
      KeyInput(VK_CONTROL, false);
      KeyInput('F', false);
      delivered = WaitFor([&] { return FocusOf(find.found) != grid || IsWindowVisible(findBar); }, 20000);
      if (delivered) EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(findBar) != FALSE; })) << "the find bar opened";
      KeyInput('F', true);
      KeyInput(VK_CONTROL, true);
    }
    EXPECT_TRUE(delivered) << "Ctrl+F reached the viewer";
    EXPECT_TRUE(WaitFor([&] { return FocusOf(find.found) == findBar; }));
    PostMessageW(find.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

} // namespace
