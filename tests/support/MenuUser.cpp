/*
 * Drives a popup menu from a second thread while the test's thread sits in the menu's modal loop.
 * MenuUser starts the thread at construction, and Run polls for a visible menu window of class
 * #32768. Play records every item, can relay a host message first, and then chooses an item by its
 * text, by a count of Down presses, or dismisses the menu with Escape. Wait pumps the test's
 * thread until the worker ends and returns what was seen; ContextMenuAt wraps this around one
 * WM_CONTEXTMENU.
 */
#include "tests/support/MenuUser.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/ViewerHarness.h"

namespace viewer_test {

namespace {

constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU

int Hilited(HMENU menu) {
  for (int pos = 0, n = GetMenuItemCount(menu); pos < n; ++pos)
    if (GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION) & MF_HILITE) return pos;
  // -1 when no item is highlighted.
  return -1;
}

} // namespace

const MenuEntry* MenuSeen::Find(UINT id) const {
  // Separators are stored as "-", so they never match even when they share an id.
  for (const MenuEntry& e : entries)
    if (e.id == id && e.text != L"-") return &e;
  return nullptr;
}

std::string MenuSeen::Checks(UINT first, UINT last) const {
  std::string checks;
  // No menu gives an empty string; otherwise there is one character per id, so ids 10 to 12 with
  // only 11 checked give "-x-".
  if (!opened) return checks;
  for (UINT id = first; id <= last; ++id) {
    const MenuEntry* e = Find(id);
    checks += e && e->checked ? 'x' : '-';
  }
  return checks;
}

MenuUser::MenuUser(MenuPlan plan) : plan_(std::move(plan)), owner_(GetCurrentThreadId()) {
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

const MenuSeen& MenuUser::Wait() {
  if (thread_) {
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return seen_;
}

DWORD WINAPI MenuUser::Run(void* self) {
  auto* user = static_cast<MenuUser*>(self);
  // Polls 250 times, 20 ms apart, which is about 5 s.
  for (int i = 0; i < 250; ++i) {
    HWND window = FindWindowW(L"#32768", nullptr);
    if (window && IsWindowVisible(window)) {
      user->Play(window);
      return 0;
    }
    Sleep(20);
  }
  // Nothing seen: make sure no menu loop waits on the test's thread.
  PostThreadMessageW(user->owner_, WM_KEYDOWN, VK_ESCAPE, 0);
  return 0;
}

void MenuUser::Play(HWND window) {
  auto menu = reinterpret_cast<HMENU>(SendMessageW(window, kGetMenu, 0, 0));
  seen_.opened = true;
  GetWindowRect(window, &seen_.rect);
  int target = -1;
  for (int pos = 0, n = GetMenuItemCount(menu); pos < n; ++pos) {
    UINT state = GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION);
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(pos), text, 128, MF_BYPOSITION);
    bool separator = (state & MF_SEPARATOR) != 0;
    seen_.entries.push_back({separator ? L"-" : text, GetMenuItemID(menu, pos), (state & MF_GRAYED) != 0,
                             (state & MF_CHECKED) != 0});
    // The text must equal the whole string that GetMenuStringW returns, ampersands included; the
    // last matching position wins.
    if (!separator && !plan_.choose.empty() && plan_.choose == text) target = pos;
  }
  if (plan_.relay) {
    PostMessageW(plan_.relay, plan_.message, 0, plan_.lParam);
    Sleep(300);
    // A relayed message that closed the menu leaves nothing more to press.
    if (!IsWindow(window) || !IsWindowVisible(window)) return;
  }
  // Down-count mode applies only when no text is chosen: downs presses of Down, then Enter.
  if (plan_.choose.empty() && plan_.downs >= 0) {
    for (int i = 0; i < plan_.downs; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  if (target >= 0 && !seen_.entries[static_cast<size_t>(target)].grey) {
    // Greyed targets are never pressed; up to 40 Downs, 40 ms apart, are sent until the target is
    // highlighted.
    for (int step = 0; step < 40 && Hilited(menu) != target; ++step) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
      Sleep(40);
    }
    if (Hilited(menu) == target) {
      PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
      for (int wait = 0; wait < 50 && IsWindowVisible(window); ++wait) Sleep(20);
      // An item counts as chosen only if the menu disappears within about 1 s of Enter; otherwise
      // the menu is closed with Escape.
      seen_.chosen = !IsWindowVisible(window);
      if (seen_.chosen) return;
    }
  }
  PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
}

MenuSeen ContextMenuAt(HWND to, int x, int y, MenuPlan plan) {
  // The worker must exist before the send, because SendMessageW does not return while the menu is
  // shown.
  MenuUser user(std::move(plan));
  EXPECT_EQ(SendMessageW(to, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(to), MAKELPARAM(x, y)), 0);
  MenuSeen seen = user.Wait();
  Pump();  // the chosen entry's command
  return seen;
}

} // namespace viewer_test
