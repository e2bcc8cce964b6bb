/*
 * Plays the file-manager host for the plug-in DLL. PluginHost copies the built DLL into a folder
 * for each test and loads it there. It calls the exports by name and keeps the viewers it opened
 * so that it can close them in its destructor. A single host window is shared by all tests in the
 * run. Pump runs this thread's message loop between steps. GuardWatch compares the guard's failure
 * count, kept in the environment, before and after each test. MessageBoxAnswer clicks a modal box
 * from a second thread. The remaining helpers read the controls or send them the messages that
 * input would produce.
 */
#include "tests/support/ViewerHarness.h"
#include "tests/support/TableReader.h"

#include <windowsx.h>

#include "host/HostParams.h"
#include "viewer/Guard.h"

#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace viewer_test {

namespace {

using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using CloseFn = void(__stdcall*)(HWND);
using SearchW = int(__stdcall*)(HWND, const wchar_t*, int);
using SetParams = void(__stdcall*)(void*);

// The window class that SharedHostWindow creates the host window from.
const wchar_t kHostClass[] = L"QuorvelViewerTestHost";

// Finds quorvel.dll in the folder that holds the running test executable.
fs::path BuiltDll() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / "quorvel.dll";
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The flag is set only when registration succeeds, so a failed attempt is tried again on the next
// call.
void RegisterHostClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHostClass;
  registered = RegisterClassExW(&wc) != 0;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One host window for the whole run: under Wine without a window manager,
// destroying a shown top-level window waits two seconds for X to confirm.
HWND SharedHostWindow(int width, int height) {
  // The static handle is reused across calls and recreated only when it is null or no longer a
  // window. AdjustWindowRectEx turns the requested client size into an outer size that includes
  // the frame and caption.
  static HWND window = nullptr;
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  if (!window || !IsWindow(window)) {
    RegisterHostClass();
    window = CreateWindowExW(0, kHostClass, L"viewer test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
  } else {
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // User data is cleared on every call, so nothing stored there during one test carries into the
  // next.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  Pump();
  return window;
}

// Looks up an export by name and casts it to the given function-pointer type, which must match the
// export's __stdcall signature.
template <typename T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

} // namespace

// folder_ is declared before dir_, so the reference dir_ binds to an existing folder. Each test
// loads its own copy of the DLL, so the settings file next to that copy belongs to this test
// alone.
PluginHost::PluginHost(const std::string& name, int width, int height) : folder_("viewer-" + name) {
  fs::copy_file(BuiltDll(), dir_ / "quorvel.dll");
  module_ = LoadLibraryW((dir_ / "quorvel.dll").c_str());

  window_ = SharedHostWindow(width, height);
  Pump();
}

// Viewers that are still open are closed through the plug-in's export, and their pending messages
// are pumped. The DLL is freed in the body, before the members are destroyed and folder_ removes
// the copied file.
PluginHost::~PluginHost() {
  for (HWND viewer : open_)
    if (IsWindow(viewer)) Close(viewer);
  Pump();
  if (module_) FreeLibrary(module_);  // before the folder with the copy goes
}

// The temporary stream truncates the file; the given lines follow the section header unchanged.
void PluginHost::WriteSettings(const std::string& lines) const {
  std::ofstream(SettingsPath(), std::ios::binary) << "[quorvel]\r\n" << lines;
}

bool PluginHost::SettingsExist() const { return fs::exists(SettingsPath()); }

std::string PluginHost::SettingsBytes() const { return SettingsExist() ? ReadBytes(SettingsPath()) : std::string(); }

// Trailing CR is stripped so that files with CRLF line ends match. rfind at position 0 is a prefix
// test, so the first line starting with "key=" wins; for example, "Font=Arial\r" gives "Arial" for
// the key "Font". Section headers are not taken into account.
std::string PluginHost::Setting(const std::string& key) const {
  std::istringstream in(SettingsBytes());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<none>";
}

fs::path PluginHost::WriteFile(const std::string& name, const std::string& bytes) const {
  fs::path path = dir_ / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Builds the parameter block from the given ini path and hands a pointer to it to
// ListSetDefaultParams.
void PluginHost::SetDefaultParams(const std::string& hostIniPath) const {
  quorvel::TListDefaultParams params = quorvel::MakeListDefaultParams(hostIniPath);
  Export<SetParams>(module_, "ListSetDefaultParams")(&params);
}

// Only a non-null viewer is recorded in open_, so the destructor closes only real windows. The
// viewer is then sized to the host's client area and messages are pumped so that the layout has
// run before the test reads it.
HWND PluginHost::Open(const fs::path& file) {
  HWND viewer = Export<LoadW>(module_, "ListLoadW")(window_, file.wstring().c_str(), 0);
  if (viewer) {
    open_.push_back(viewer);
    RECT client;
    GetClientRect(window_, &client);
    MoveWindow(viewer, 0, 0, client.right, client.bottom, TRUE);
    Pump();
  }
  return viewer;
}

HWND PluginHost::Load(HWND parent, const fs::path& file) const {
  return Export<LoadW>(module_, "ListLoadW")(parent, file.wstring().c_str(), 0);
}

void PluginHost::Close(HWND viewer) {
  Export<CloseFn>(module_, "ListCloseWindow")(viewer);
  Pump();
}

int PluginHost::Search(HWND viewer, const std::wstring& text, int flags) {
  return Export<SearchW>(module_, "ListSearchTextW")(viewer, text.c_str(), flags);
}

// GetEnvironmentVariableW returns 0 when the variable is unset and returns the required size (at
// least 32) when the value does not fit, so both cases read as 0.
int64_t GuardFailureCount() {
  wchar_t text[32] = {};
  DWORD n = GetEnvironmentVariableW(quorvel::kGuardCountVariable, text, 32);
  return n == 0 || n >= 32 ? 0 : std::wcstoll(text, nullptr, 10);
}

// When the value does not fit in 1024 characters, n is the size it needs, so the text comes back
// empty rather than cut short.
std::wstring LastGuardFailure() {
  std::wstring text(1024, L'\0');
  DWORD n = GetEnvironmentVariableW(quorvel::kGuardLastVariable, text.data(), static_cast<DWORD>(text.size()));
  text.resize(n < text.size() ? n : 0);
  return text;
}

// The library counts in the environment only where it holds the count.
static int64_t SharedGuardFailureCount() {
  if (GetEnvironmentVariableW(quorvel::kGuardCountVariable, nullptr, 0) == 0)
    SetEnvironmentVariableW(quorvel::kGuardCountVariable, L"0");
  return GuardFailureCount();
}

GuardWatch::GuardWatch() : start_(SharedGuardFailureCount()) {}

// Nonzero growth of the count since construction fails the test, and the last recorded failure is
// named in the message.
GuardWatch::~GuardWatch() {
  EXPECT_EQ(GuardFailureCount(), start_) << "the plug-in caught an exception at its boundary, the last in "
                                         << LastGuardFailure();
}

// The host is named after the running gtest test, so each test gets the folder "viewer-<test
// name>".
ViewerTest::ViewerTest() : host(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

// Selecting the root makes the viewer show the root's table. When the load fails, null is returned
// and nothing is selected.
HWND RootViewerTest::OpenJson(const std::string& json) {
  HWND viewer = host.Open(host.WriteFile("doc.json", json));
  if (viewer) {
    HWND tree = FindChild(viewer, kTreeId);
    TreeSelect(tree, TreeRoot(tree));
  }
  return viewer;
}

// The end time may wrap around; comparing the signed difference keeps the test correct across the
// wrap. The queue is always drained at least once; for example, Pump(0) drains it once and then
// stops. Between drains, the loop waits up to 10 ms for new input.
void Pump(int milliseconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (static_cast<LONG>(GetTickCount() - end) >= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

namespace {

struct FindById {
  int id;
  HWND found;
};

// Returning FALSE stops the enumeration at the first window whose control id matches.
BOOL CALLBACK MatchId(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindById*>(data);
  if (GetDlgCtrlID(window) == find->id) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

} // namespace

// A null parent returns null without enumerating, because EnumChildWindows with a null parent
// would walk top-level windows instead.
HWND FindChild(HWND parent, int id) {
  FindById find = {id, nullptr};
  if (parent) EnumChildWindows(parent, MatchId, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

bool SameClass(HWND window, const std::wstring& name) { return lstrcmpiW(ClassOf(window).c_str(), name.c_str()) == 0; }

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR ExStyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }
bool HasStyle(HWND window, LONG_PTR bits) { return (StyleOf(window) & bits) == bits; }

// The rectangle is read in screen coordinates and treated as two POINTs, left-top and
// right-bottom, that are mapped into the parent's client coordinates.
RECT RectInParent(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// The low word of SB_GETTEXTLENGTHW is the length. One extra character makes room for the
// terminator, and resizing to wcslen removes it again.
std::wstring StatusText(HWND statusBar, int part) {
  LRESULT info = SendMessageW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
  std::wstring text(static_cast<size_t>(LOWORD(info)) + 1, L'\0');
  SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return text;
}

// SB_GETPARTS fills in the right edge of each part, up to 256, and returns the number of parts,
// which sets the vector's length.
std::vector<int> StatusEdges(HWND statusBar) {
  int edges[256] = {};
  int count = static_cast<int>(SendMessageW(statusBar, SB_GETPARTS, 256, reinterpret_cast<LPARAM>(edges)));
  return std::vector<int>(edges, edges + count);
}

int CurrentTab(HWND tabs) { return static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)); }

std::wstring TabText(HWND tabs, int index) {
  wchar_t text[64] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  if (!SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return L"<none>";
  return text;
}

ViewerControls::ViewerControls(HWND v)
    : viewer(v),
      tree(FindChild(v, kTreeId)),
      tabs(FindChild(v, kTabsId)),
      grid(FindChild(v, kGridId)),
      textView(FindChild(v, kTextViewId)),
      statusBar(FindChild(v, kStatusBarId)) {}

// Both the generic key and its left-hand key are set. The high bit 0x80 marks a key as down, and
// every other key keeps the state that was read. Only the calling thread's key state changes.
void SetModifiers(bool ctrl, bool shift, bool alt) {
  BYTE keys[256];
  GetKeyboardState(keys);
  auto set = [&](int key, bool down) { keys[key] = down ? 0x80 : 0; };
  set(VK_CONTROL, ctrl);
  set(VK_LCONTROL, ctrl);
  set(VK_SHIFT, shift);
  set(VK_LSHIFT, shift);
  set(VK_MENU, alt);
  set(VK_LMENU, alt);
  SetKeyboardState(keys);
}

void MouseDown(HWND window, int x, int y) { SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
void MouseMove(HWND window, int x, int y) { SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
void MouseUp(HWND window, int x, int y) { SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

// The signed delta goes in the high word of wParam, so -120 is one notch toward the user. An
// lParam of 0 puts the cursor at the screen origin.
void Wheel(HWND window, int delta, bool ctrl) {
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(ctrl ? MK_CONTROL : 0, static_cast<short>(delta)), 0);
}

// The NMHDR lives on this stack frame, which is enough because SendMessageW returns only after the
// receiver has handled it.
LRESULT Notify(HWND to, HWND from, int id, UINT code) {
  NMHDR header = {};
  header.hwndFrom = from;
  header.idFrom = static_cast<UINT_PTR>(id);
  header.code = code;
  return SendMessageW(to, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// The thread starts searching at once, so it is already watching when the code under test shows
// its box.
MessageBoxAnswer::MessageBoxAnswer(int button, int timeoutMs) : button_(button), timeoutMs_(timeoutMs) {
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

MessageBoxAnswer::~MessageBoxAnswer() { Wait(); }

// MsgWaitForMultipleObjects returns WAIT_OBJECT_0 when the thread ends; any other return means
// input arrived, and that input is pumped. The handle is closed once, so later calls just return
// the result. Fields the thread wrote are read only after it has ended.
bool MessageBoxAnswer::Wait() {
  if (thread_) {
    // The box runs its own loop on the test's thread; keep ours going meanwhile.
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return answered_;
}

namespace {

// Appends the text of every non-empty Static control, with no separator, in enumeration order.
BOOL CALLBACK CollectStatic(HWND window, LPARAM data) {
  if (ClassOf(window) == L"Static") {
    std::wstring text = TextOf(window);
    if (!text.empty()) *reinterpret_cast<std::wstring*>(data) += text;
  }
  return TRUE;
}

} // namespace

// Polls every 20 ms until the timeout for a visible dialog-class window captioned "quorvel". The
// click is posted rather than sent, so this thread never blocks on the box's loop. A box without
// the requested button is closed with IDCANCEL. When the timeout passes first, answered_ stays
// false.
DWORD WINAPI MessageBoxAnswer::Run(void* self) {
  auto* answer = static_cast<MessageBoxAnswer*>(self);
  DWORD end = GetTickCount() + static_cast<DWORD>(answer->timeoutMs_);
  while (static_cast<LONG>(GetTickCount() - end) < 0) {
    HWND box = FindWindowW(L"#32770", L"quorvel");
    if (box && IsWindowVisible(box)) {
      EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&answer->text_));
      answer->hadButton_ = GetDlgItem(box, answer->button_) != nullptr;
      const int button = answer->hadButton_ ? answer->button_ : IDCANCEL;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      answer->answered_ = true;
      return 0;
    }
    Sleep(20);
  }
  return 0;
}

// EXPECT_NE does not stop the test, so a failed open still goes on. FindChild then returns null
// for every control, because the viewer handle is null.
ViewerControls RootTableTest::OpenRoot(const std::string& json) {
  HWND viewer = host.Open(host.WriteFile("doc.json", json));
  EXPECT_NE(viewer, nullptr) << json;
  ViewerControls c(viewer);
  TreeSelect(c.tree, TreeRoot(c.tree));
  Pump();
  return c;
}

} // namespace viewer_test
