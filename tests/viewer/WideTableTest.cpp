// Tables of many columns: every command that sizes or places all columns at
// once does work that grows with the columns, not with their square. The
// work is counted as the messages the grid and the filter boxes receive
// during the command, for a table of few and of four times as many columns:
// counts do not flake on a busy machine as times do. (Under Wine the list
// view itself asks its header about every column for each width set; those
// messages are the control's own and are not counted.)
#include "tests/support/EditTestSupport.h"
#include "tests/support/GridProbe.h"
#include "tests/support/KeyPlay.h"
#include "tests/support/TableReader.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// [{"k0":0},{"k1":1},...]: n rows, n distinct member names.
std::string DistinctNames(int n) {
  std::string json = "[";
  for (int i = 0; i < n; ++i) {
    json += i ? ",{\"k" : "{\"k";
    json += std::to_string(i);
    json += "\":";
    json += std::to_string(i);
    json += "}";
  }
  json += "]";
  return json;
}

// 20 rows of {"id":r,"o":{"m0":..}}: n columns at flat level 1.
std::string FlatRows(int n) {
  std::string json = "[";
  for (int r = 0; r < 20; ++r) {
    json += r ? ",{\"id\":" : "{\"id\":";
    json += std::to_string(r);
    json += ",\"o\":{";
    for (int m = 0; m + 1 < n; ++m) {
      json += m ? ",\"m" : "\"m";
      json += std::to_string(m);
      json += "\":";
      json += std::to_string(m + r);
    }
    json += "}}";
  }
  json += "]";
  return json;
}

// Counts the messages sent on this thread to the grid and the filter boxes
// (the edit controls on the tab control) while it lives.
class MessageCount {
 public:
  explicit MessageCount(const ViewerControls& c) : c_(c) {
    active_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
  }
  ~MessageCount() {
    if (hook_) UnhookWindowsHookEx(hook_);
    active_ = nullptr;
  }
  MessageCount(const MessageCount&) = delete;
  MessageCount& operator=(const MessageCount&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  long Count() const { return count_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && active_) {
      const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
      HWND to = sent->hwnd;
      if (to == active_->c_.grid || GetParent(to) == active_->c_.tabs)
        ++active_->count_;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline MessageCount* active_ = nullptr;
  const ViewerControls& c_;
  HHOOK hook_ = nullptr;
  long count_ = 0;
};

HWND FilterBox(const ViewerControls& c, int col) { return FindChild(c.tabs, kFirstFilterId + col); }

void HeaderClick(const ViewerControls& c, int col) {
  NMLISTVIEW click = {};
  click.hdr = {c.grid, static_cast<UINT_PTR>(kGridId), static_cast<UINT>(LVN_COLUMNCLICK)};
  click.iItem = -1;
  click.iSubItem = col;
  SendMessageW(c.viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
}

// The header's first column dragged to the end, as the header reports it.
void DragFirstColumnLast(const ViewerControls& c, int columns) {
  std::vector<int> order(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) order[static_cast<size_t>(i)] = (i + 1) % columns;
  SendMessageW(c.grid, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(columns), reinterpret_cast<LPARAM>(order.data()));
  HWND header = GridHeaderOf(c.grid);
  NMHEADERW drag = {};
  drag.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), static_cast<UINT>(HDN_ENDDRAG)};
  drag.iItem = 0;
  SendMessageW(c.grid, WM_NOTIFY, drag.hdr.idFrom, reinterpret_cast<LPARAM>(&drag));
}

using TAction = std::function<void(const ViewerControls& c, int columns)>;

struct WideCase {
  const char* name;
  bool flat;  // the flat table of FlatRows, else the plain one of DistinctNames
  // What the user does, with columns the table's column count: first what is
  // not counted, then the command counted.
  TAction before;
  TAction act;
};

void ChooseRoot(const ViewerControls& c, int) {
  TreeSelect(c.tree, TreeRoot(c.tree));
  Pump();
}

class WideTableTest : public ViewerTest {
 protected:
  // The messages the command took on a table of the given column count.
  long CountFor(const WideCase& t, int columns) {
    // The settings the last viewer wrote back (flat level, font size, theme) go.
    host.WriteSettings("");
    fs::path file = host.WriteFile("wide.json", t.flat ? FlatRows(columns) : DistinctNames(columns));
    HWND viewer = host.Open(file);
    EXPECT_NE(viewer, nullptr);
    ViewerControls c(viewer);
    t.before(c, columns);
    long count = 0;
    {
      MessageCount counter(c);
      EXPECT_TRUE(counter.Hooked());
      t.act(c, columns);
      Pump();
      count = counter.Count();
    }
    EXPECT_GE(GridHeaders(c.grid).size(), static_cast<size_t>(columns - 1)) << t.name;
    CloseAnswering(host, viewer, IDNO);
    return count;
  }
};

TEST_F(WideTableTest, CommandsOnManyColumnsGrowLinearlyWithThem) {
  const WideCase cases[] = {
      // The table of one row's object first, so that choosing the root builds the wide one.
      {"choosing the node", false,
       [](const ViewerControls& c, int) {
         TreeSelect(c.tree, TreeChildren(c.tree, TreeRoot(c.tree)).at(0));
         Pump();
       },
       ChooseRoot},
      {"a flat level", true, ChooseRoot, [](const ViewerControls& c, int) { Command(c, cmdFlatLevel1); }},
      {"a filter pass", false, ChooseRoot,
       [](const ViewerControls& c, int) {
         SetWindowTextW(FilterBox(c, 0), L"0");
         SendMessageW(c.viewer, WM_TIMER, kFilterTimerId, 0);
       }},
      {"a sort", false, ChooseRoot, [](const ViewerControls& c, int) { HeaderClick(c, 0); }},
      {"a sort of a flat table", true,
       [](const ViewerControls& c, int columns) {
         ChooseRoot(c, columns);
         Command(c, cmdFlatLevel1);
       },
       [](const ViewerControls& c, int) { HeaderClick(c, 1); }},
      {"Delete column", false,
       [](const ViewerControls& c, int columns) {
         ChooseRoot(c, columns);
         Command(c, cmdEditMode);
         ClickCell(c, columns - 1, columns - 1);
       },
       [](const ViewerControls& c, int) {
         MessageBoxAnswer yes(IDYES, 30000);
         Command(c, cmdDeleteColumn);
         EXPECT_TRUE(yes.Wait());
       }},
      {"Show all columns", false, ChooseRoot, [](const ViewerControls& c, int) { PressKey(c.grid, VK_SPACE, true); }},
      {"hiding a column", false,
       [](const ViewerControls& c, int columns) {
         ChooseRoot(c, columns);
         ClickCell(c, 0, 0);
       },
       [](const ViewerControls& c, int) { Command(c, cmdHideColumn); }},
      {"the font size step", false, ChooseRoot,
       [](const ViewerControls& c, int) {
         Wheel(c.viewer, 120, true);
         Pump();
         Wheel(c.viewer, 120, true);
       }},
      {"the theme", false, ChooseRoot, [](const ViewerControls& c, int) { Command(c, cmdDarkTheme); }},
      {"the filter row off and on", false, ChooseRoot,
       [](const ViewerControls& c, int) {
         Command(c, cmdFilters);
         Command(c, cmdFilters);
       }},
      {"a column dragged", false, ChooseRoot, DragFirstColumnLast},
  };
  constexpr int kFew = 30, kMany = 120;
  for (const WideCase& t : cases) {
    SCOPED_TRACE(t.name);
    long few = CountFor(t, kFew);
    long many = CountFor(t, kMany);
    EXPECT_GT(few, 0) << t.name;
    // Four times the columns: about four times the messages (a square would give sixteen).
    EXPECT_LE(many, 6 * few) << t.name << ": " << few << " messages for " << kFew << " columns, " << many
                             << " for " << kMany;
    std::printf("%-28s %8ld messages for %d columns, %8ld for %d\n", t.name, few, kFew, many, kMany);
  }
}

} // namespace
