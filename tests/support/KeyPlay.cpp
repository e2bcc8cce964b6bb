/*
 * Simulated input, selection and clipboard helpers, and watchers that record what the viewer's
 * library does. Keys are posted through the thread's own queue and pumped, so that
 * TranslateMessage builds characters from the modifiers that SetModifiers holds. HostKeys
 * subclasses the host window, while ShellCalls and Beeps rewrite one import slot of the loaded
 * library through ImportHook. Each watcher publishes itself through a file-scope pointer that its
 * static callback reads, so only one instance of each type can be live at a time; destruction
 * restores the previous window procedure or import.
 */
#include "tests/support/KeyPlay.h"

#include <cstring>

namespace viewer_test {

void KeyStroke(HWND window, int key) {
  // The scan code goes into bits 16 to 23 of lParam, and bit 0 sets a repeat count of 1.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
  // The message loop's TranslateMessage makes the character from the
  // keyboard state (the modifiers held), as it does for a real key.
  PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1 | scan);
  Pump();
  // Bits 30 and 31 mark the previous state as down and the transition as a release, as on a real
  // WM_KEYUP.
  PostMessageW(window, WM_KEYUP, static_cast<WPARAM>(key), 1 | scan | (LPARAM{1} << 30) | (LPARAM{1} << 31));
  Pump();
}

void PressKey(HWND window, int key, bool ctrl, bool shift) {
  SetFocus(window);
  SetModifiers(ctrl, shift, false);
  KeyStroke(window, key);
  SetModifiers(false, false, false);
  Pump();
}

void TypeKeys(HWND window, const std::wstring& text) {
  for (wchar_t ch : text) {
    const SHORT key = VkKeyScanW(ch);
    // VkKeyScanW puts the virtual key in the low byte and Shift in bit 0 of the high byte: 'A' on
    // a US layout gives 0x0141, so Shift is held and key 0x41 is struck.
    SetModifiers(false, (key >> 8) & 1, false);
    KeyStroke(window, key & 0xFF);
  }
  SetModifiers(false, false, false);
}

std::vector<int> SelectedRows(HWND grid) {
  std::vector<int> rows;
  // A search from -1 finds the first selected row, and -1 comes back when none remains, so nothing
  // selected gives an empty vector.
  for (int row = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0; row = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
    rows.push_back(row);
  return rows;
}

void SelectRows(HWND grid, const std::vector<int>& rows) {
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // state.state is still 0 here, so index -1 clears selection and focus on every item first.
  SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (size_t i = 0; i < rows.size(); ++i) {
    state.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0u);
    SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]), reinterpret_cast<LPARAM>(&state));
  }
}

std::wstring CellStatus(HWND viewer) { return StatusText(ViewerControls(viewer).statusBar, 5); }

int HorizontalScroll(HWND grid) { return GetScrollPos(grid, SB_HORZ); }

std::wstring Clipboard() {
  std::wstring text = L"<none>";
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool SetClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (block) {
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
  return true;
}

void SendGridClick(const ViewerControls& c, UINT code, int row, int col) {
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = code;
  click.iItem = row;
  click.iSubItem = col;
  // The notification goes straight to the viewer's WM_NOTIFY, so the grid control never sees a
  // mouse event and keeps its own selection unless the viewer changes it.
  SendMessageW(c.viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

int ColumnWidth(HWND grid, int col) {
  return static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0));
}

namespace {
// The static callbacks find their live object through these pointers; a second instance of the
// same type would take over the pointer.
HostKeys* activeHostKeys = nullptr;
ShellCalls* activeShellCalls = nullptr;
Beeps* activeBeeps = nullptr;
} // namespace

HostKeys::HostKeys(HWND hostWindow) : window_(hostWindow) {
  // A handed-back key travels as input, which goes to the foreground window:
  // one that an earlier test or program left in front would take it.
  const HWND top = GetAncestor(hostWindow, GA_ROOT);
  // Retries every 20 ms for up to 10 s; comparing the signed difference of tick counts stays
  // correct when GetTickCount wraps.
  const DWORD end = GetTickCount() + 10000;
  while (GetForegroundWindow() != top && static_cast<LONG>(GetTickCount() - end) < 0) {
    SetForegroundWindow(top);
    Pump(20);
  }
  activeHostKeys = this;
  // The previous procedure is kept both to chain every message to it and to put it back in the
  // destructor.
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostKeys::Proc)));
}

HostKeys::~HostKeys() {
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  activeHostKeys = nullptr;
}

const std::vector<int>& HostKeys::Received() {
  Pump(50);
  // A key handed back travels through the system's input queue, which a busy
  // machine may be slow to empty: the focus on the host says one is on its way.
  const DWORD end = GetTickCount() + 10000;
  while (keys_.empty() && GetFocus() == window_ && static_cast<LONG>(GetTickCount() - end) < 0) Pump(20);
  return keys_;
}

LRESULT CALLBACK HostKeys::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HostKeys* self = activeHostKeys;
  // Once the pointer has been cleared, previous_ cannot be reached, so stray messages go to
  // DefWindowProcW.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_KEYDOWN) {
    self->keys_.push_back(static_cast<int>(wParam));
    self->lastLParam_ = lParam;
  }
  // Key-downs are recorded and then chained on, so the host window still handles them as usual.
  return CallWindowProcW(self->previous_, window, message, wParam, lParam);
}

ImportHook::ImportHook(HMODULE library, const char* dll, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(library);
  if (!base) return;
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  // Walks the PE headers from e_lfanew to the import directory; a module without imports leaves
  // the hook uninstalled.
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  // The descriptor array ends at an entry whose Name is 0, and DLL names are compared
  // case-insensitively.
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
    // OriginalFirstThunk lists the names and FirstThunk holds the bound addresses in the same
    // order, so walking both together yields the slot of a named import; ordinal imports carry no
    // name and are skipped, and the last match wins.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        slot_ = reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  if (!slot_) return;
  DWORD old = 0;
  // The import slot may be read-only, so it is made writable only for the write, and then its
  // former protection is restored.
  VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
  original_ = *slot_;
  *slot_ = replacement;
  VirtualProtect(slot_, sizeof(void*), old, &old);
}

ImportHook::~ImportHook() {
  if (!slot_) return;
  DWORD old = 0;
  VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
  *slot_ = original_;
  VirtualProtect(slot_, sizeof(void*), old, &old);
}

ShellCalls::ShellCalls(HMODULE library)
    : hook_(library, "shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&ShellCalls::Record)) {
  activeShellCalls = this;
}

ShellCalls::~ShellCalls() { activeShellCalls = nullptr; }

HINSTANCE WINAPI ShellCalls::Record(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                    INT show) {
  if (activeShellCalls)
    activeShellCalls->calls_.push_back(
        {verb ? verb : L"<null>", file ? file : L"<null>", parameters != nullptr, directory != nullptr, show});
  // ShellExecuteW reports success with values above 32, so 42 makes the library believe the shell
  // started the file.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

Beeps::Beeps(HMODULE library) : hook_(library, "user32.dll", "MessageBeep", reinterpret_cast<void*>(&Beeps::Record)) {
  activeBeeps = this;
}

Beeps::~Beeps() { activeBeeps = nullptr; }

BOOL WINAPI Beeps::Record(UINT type) {
  if (activeBeeps) activeBeeps->calls_.push_back(type);
  // TRUE tells the library that the beep succeeded, although none sounded.
  return TRUE;
}

} // namespace viewer_test
