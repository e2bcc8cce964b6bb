// A user at one of the viewer's popup menus, played from a second thread
// while the menu's loop runs on the test's thread: the entries are read, then
// one is chosen with the keyboard or the menu is closed with Esc.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace viewer_test {

struct MenuEntry {
  std::wstring text;  // "-" for a separator
  UINT id;
  bool grey, checked;
};

// What the menu showed while it was open, and whether the choice was made.
struct MenuSeen {
  bool opened = false;
  bool chosen = false;
  RECT rect = {};
  std::vector<MenuEntry> entries;
  const MenuEntry* Find(UINT id) const;
  // Check marks of the entries with these ids, e.g. "-x-" ('-' also for an id
  // not there); "" when no menu opened.
  std::string Checks(UINT first, UINT last) const;
};

// What the user does at the menu.
struct MenuPlan {
  // The entry with this text, reached with Down and chosen with Enter; a grey
  // entry or one that cannot be reached closes the menu with Esc.
  std::wstring choose;
  // Without a text: this many Downs and Enter, without looking; below 0, Esc.
  int downs = -1;
  // The host acting from inside the menu's loop: the message is posted to
  // this window first, and the menu is left alone once it has gone.
  HWND relay = nullptr;
  UINT message = 0;
  LPARAM lParam = 0;
};

class MenuUser {
 public:
  explicit MenuUser(MenuPlan plan = {});
  ~MenuUser() { Wait(); }
  MenuUser(const MenuUser&) = delete;
  MenuUser& operator=(const MenuUser&) = delete;
  // Ends the watch (pumping meanwhile). A menu that does not appear within
  // some seconds is given up; a menu loop still waiting then gets an Esc.
  const MenuSeen& Wait();

 private:
  static DWORD WINAPI Run(void* self);
  void Play(HWND window);
  MenuPlan plan_;
  DWORD owner_;
  HANDLE thread_ = nullptr;
  MenuSeen seen_;
};

// WM_CONTEXTMENU at a screen point (from the keyboard: -1, -1) sent to the
// window while a user plays the plan at the menu that opens.
MenuSeen ContextMenuAt(HWND to, int x, int y, MenuPlan plan = {});

} // namespace viewer_test
