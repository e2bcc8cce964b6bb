// A small stand-in for the file manager: loads quorvel.dll, opens the file
// named on the command line in a viewer inside its main window, keeps the
// viewer sized to the client area, and passes find requests on.
//
//   quorvel-host.exe [--dll PATH] [--ini PATH] [--exit-after MS] FILE
//
// It prints "viewer opened: FILE" or why it could not open FILE, then
// "window shown" once the window has painted; it exits with 1 when it could
// not open FILE.
//
// Ctrl+F (or the host's find keys handed back by the viewer) opens a find
// bar; Enter finds the first match, F3 the next, Shift+F3 backwards.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host/HostParams.h"

namespace {

using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using CloseWindowFn = void(__stdcall*)(HWND);
using SearchW = int(__stdcall*)(HWND, const wchar_t*, int);
using SetDefaultParams = void(__stdcall*)(void*);

const int kFindBarId = 900;
const UINT_PTR kExitTimer = 7;

HMODULE gPlugin;
LoadW gLoad;
CloseWindowFn gClose;
SearchW gSearch;
HWND gMain, gViewer, gFindBar;
std::wstring gFile, gMessage;
WNDPROC gOldFindProc;
int gFindBarHeight = 0;

// In UTF-8, so that a script reads any file name back whole.
void Say(const std::wstring& text) {
  std::wstring line = text + L"\n";
  int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void Layout() {
  RECT rc;
  GetClientRect(gMain, &rc);
  int top = IsWindowVisible(gFindBar) ? gFindBarHeight : 0;
  MoveWindow(gFindBar, 0, 0, rc.right, gFindBarHeight, TRUE);
  if (gViewer) MoveWindow(gViewer, 0, top, rc.right, rc.bottom - top, TRUE);
}

void Search(int flags) {
  if (!gViewer || !gSearch) return;
  wchar_t text[512];
  GetWindowTextW(gFindBar, text, 512);
  gSearch(gViewer, text, flags);
}

void ShowFindBar() {
  ShowWindow(gFindBar, SW_SHOW);
  Layout();
  SetFocus(gFindBar);
  SendMessageW(gFindBar, EM_SETSEL, 0, -1);
}

bool HandleHostKey(WPARAM key) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl && key == 'F') {
    ShowFindBar();
    return true;
  }
  if (key == VK_F3) {
    Search(shift ? 8 : 0);
    return true;
  }
  if (key == VK_ESCAPE && IsWindowVisible(gFindBar)) {
    ShowWindow(gFindBar, SW_HIDE);
    Layout();
    if (gViewer) SetFocus(gViewer);
    return true;
  }
  return false;
}

LRESULT CALLBACK FindBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    Search(1);
    return 0;
  }
  if (msg == WM_CHAR && wp == '\r') return 0;
  if (msg == WM_KEYDOWN && HandleHostKey(wp)) return 0;
  return CallWindowProcW(gOldFindProc, hwnd, msg, wp, lp);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_KEYDOWN:
      // Keys the viewer hands back arrive here.
      if (HandleHostKey(wp)) return 0;
      break;
    case WM_TIMER:
      if (wp == kExitTimer) DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      if (!gViewer) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        rc.top += gFindBarHeight + 8;
        rc.left += 8;
        DrawTextW(dc, gMessage.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_WORDBREAK);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (gViewer && gClose) gClose(gViewer);
      gViewer = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring Beside(const std::wstring& name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? L"" : path.substr(0, slash + 1)) + name;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring dll = Beside(L"quorvel.dll"), ini;
  int exitAfter = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--dll" && i + 1 < argc) dll = argv[++i];
    else if (arg == L"--ini" && i + 1 < argc) ini = argv[++i];
    else if (arg == L"--exit-after" && i + 1 < argc) exitAfter = _wtoi(argv[++i]);
    else gFile = arg;
  }
  LocalFree(argv);

  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"QuorvelTestHost";
  RegisterClassExW(&wc);
  gMain = CreateWindowExW(0, wc.lpszClassName, (L"quorvel test host - " + gFile).c_str(),
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1100, 700, nullptr, nullptr, instance,
                          nullptr);
  gFindBarHeight = 24;
  gFindBar = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100,
                             gFindBarHeight, gMain, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFindBarId)),
                             instance, nullptr);
  gOldFindProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(gFindBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FindBarProc)));

  gPlugin = LoadLibraryW(dll.c_str());
  if (!gPlugin) {
    gMessage = L"Cannot load " + dll;
  } else {
    gLoad = reinterpret_cast<LoadW>(GetProcAddress(gPlugin, "ListLoadW"));
    gClose = reinterpret_cast<CloseWindowFn>(GetProcAddress(gPlugin, "ListCloseWindow"));
    gSearch = reinterpret_cast<SearchW>(GetProcAddress(gPlugin, "ListSearchTextW"));
    auto setParams = reinterpret_cast<SetDefaultParams>(GetProcAddress(gPlugin, "ListSetDefaultParams"));
    if (setParams) {
      char ansi[MAX_PATH] = {};
      WideCharToMultiByte(CP_ACP, 0, ini.c_str(), -1, ansi, MAX_PATH - 1, nullptr, nullptr);
      quorvel::TListDefaultParams params = quorvel::MakeListDefaultParams(ansi);
      setParams(&params);
    }
    if (gLoad) gViewer = gLoad(gMain, gFile.c_str(), 0);
    if (!gViewer) gMessage = L"ListLoadW returned 0: no viewer for " + gFile;
  }
  Say(gViewer ? L"viewer opened: " + gFile : gMessage);

  ShowWindow(gMain, show == SW_HIDE ? SW_SHOWNORMAL : show);
  Layout();
  if (gViewer) SetFocus(gViewer);
  if (exitAfter > 0) SetTimer(gMain, kExitTimer, static_cast<UINT>(exitAfter), nullptr);

  // The first time the queue runs dry, the window and the viewer have painted:
  // a script taking a screenshot waits for this line.
  bool shown = false;
  MSG msg;
  for (;;) {
    if (!shown && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      shown = true;
      Say(L"window shown");
    }
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return gMessage.empty() ? 0 : 1;
}
