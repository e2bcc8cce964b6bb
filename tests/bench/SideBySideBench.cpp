// Two builds of the plug-in in one process, taking turns on the same bytes:
// the DLL beside this benchmark and the one that QUORVEL_OTHER_DLL names (an
// older commit's, say). Each round runs every step once with each DLL, the
// order turning round by round, so that both meet the machine and the memory
// in the same state; the figure is the median of the rounds' ratios
// (this / other) beside the best time of each. Windows only:
//   QUORVEL_OTHER_DLL='Z:\path\to\quorvel.dll' tools/bench.sh 'SideBySide*'
// QUORVEL_THIS_DLL may name another DLL in place of the one beside it;
// QUORVEL_ROUNDS sets the rounds (default 7). The steps, on
// objects-700000.json: the open (ListLoadW), the open as a flat table (level
// 1), and "Delete column" of the flat column pos.x (its question answered Yes).
#include "tests/bench/BenchCommon.h"

#include <commctrl.h>

#include "viewer/ViewerIds.h"

namespace {

using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using CloseFn = void(__stdcall*)(HWND);

// One build, copied into a folder of its own under a name of its own (two
// modules of one name in a process are asking for trouble); its settings
// file is the one beside it.
struct TPlugin {
  const char* name;
  bench::fs::path dir;
  bench::fs::path Dll() const { return dir / (std::string("quorvel-") + name + ".dll"); }
  bench::fs::path Ini() const { return dir / (std::string("quorvel-") + name + ".ini"); }
  LoadW load = nullptr;
  CloseFn close = nullptr;
};

void WriteSettings(const TPlugin& plugin, int flatLevel) {
  std::ofstream(plugin.Ini(), std::ios::binary)
      << "[quorvel]\r\nmax-file-size=0\r\ntab-no=0\r\nFlatViewLevel=" << flatLevel << "\r\n";
}

// Loads the DLL from its own folder and opens a small file once: the first
// open of a process loads the controls' libraries, which a host pays once.
bool LoadPlugin(TPlugin& plugin, const bench::fs::path& dll) {
  plugin.dir = bench::fs::temp_directory_path() /
               ("quorvel-sides-" + std::to_string(GetCurrentProcessId()) + "-" + plugin.name);
  bench::fs::create_directories(plugin.dir);
  bench::fs::copy_file(dll, plugin.Dll(), bench::fs::copy_options::overwrite_existing);
  WriteSettings(plugin, 0);
  HMODULE module = LoadLibraryW(plugin.Dll().c_str());
  if (!module) return false;
  plugin.load = reinterpret_cast<LoadW>(GetProcAddress(module, "ListLoadW"));
  plugin.close = reinterpret_cast<CloseFn>(GetProcAddress(module, "ListCloseWindow"));
  if (!plugin.load || !plugin.close) return false;
  std::ofstream(plugin.dir / "first.json", std::ios::binary) << "[{\"a\": 1}]";
  if (HWND viewer = plugin.load(bench::HostWindow(), (plugin.dir / "first.json").c_str(), 0)) plugin.close(viewer);
  bench::Pump();
  return true;
}

// Answers the viewer's next message box with a button, from a second thread
// (the box runs its own loop on the viewer's thread).
class TBoxAnswer {
 public:
  explicit TBoxAnswer(int button) : button_(button) { thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  ~TBoxAnswer() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  TBoxAnswer(const TBoxAnswer&) = delete;
  TBoxAnswer& operator=(const TBoxAnswer&) = delete;
  bool answered() const { return answered_; }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* answer = static_cast<TBoxAnswer*>(self);
    const DWORD end = GetTickCount() + 60000;
    while (static_cast<LONG>(GetTickCount() - end) < 0) {
      HWND box = FindWindowW(L"#32770", L"quorvel");
      if (box && IsWindowVisible(box)) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer->button_, BN_CLICKED), 0);
        answer->answered_ = true;
        return 0;
      }
      Sleep(1);
    }
    return 0;
  }
  int button_;
  HANDLE thread_ = nullptr;
  volatile bool answered_ = false;
};

HWND Child(HWND parent, int id) {
  struct TFind {
    int id;
    HWND found;
  } find = {id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<TFind*>(data);
        if (GetDlgCtrlID(window) != f->id) return TRUE;
        f->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// The grid column headed text, or -1.
int ColumnHeaded(HWND grid, const wchar_t* text) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = buffer;
    column.cchTextMax = 255;
    if (SendMessageW(grid, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)) &&
        std::wstring(buffer) == text)
      return i;
  }
  return -1;
}

void Command(HWND viewer, int id) {
  SendMessageW(viewer, WM_COMMAND, static_cast<WPARAM>(id), 0);
  bench::Pump();
}

void ClickCell(HWND viewer, HWND grid, int row, int col) {
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = grid;
  click.hdr.idFrom = quorvel::ids::kGridId;
  click.hdr.code = NM_CLICK;
  click.iItem = row;
  click.iSubItem = col;
  SendMessageW(viewer, WM_NOTIFY, quorvel::ids::kGridId, reinterpret_cast<LPARAM>(&click));
  bench::Pump();
}

HWND Open(const TPlugin& plugin, const bench::fs::path& file, double& seconds) {
  HWND viewer = nullptr;
  seconds = bench::Seconds([&] { viewer = plugin.load(bench::HostWindow(), file.c_str(), 0); });
  bench::Pump();
  return viewer;
}

void Close(const TPlugin& plugin, HWND viewer, bool modified) {
  if (modified) {
    TBoxAnswer no(IDNO);  // "Save changes ...?"
    plugin.close(viewer);
  } else {
    plugin.close(viewer);
  }
  bench::Pump();
}

// The steps; each gives its seconds, or a negative value when it failed.
double OpenStep(const TPlugin& plugin, const bench::fs::path& file, int flatLevel) {
  WriteSettings(plugin, flatLevel);
  double seconds = 0;
  HWND viewer = Open(plugin, file, seconds);
  if (!viewer) return -1;
  Close(plugin, viewer, false);
  return seconds;
}

double DeleteColumnStep(const TPlugin& plugin, const bench::fs::path& file) {
  WriteSettings(plugin, 1);
  double open = 0;
  HWND viewer = Open(plugin, file, open);
  if (!viewer) return -1;
  HWND grid = Child(viewer, quorvel::ids::kGridId);
  const int col = ColumnHeaded(grid, L"pos.x");
  double seconds = -1;
  if (col >= 0) {
    Command(viewer, quorvel::cmdEditMode);
    ClickCell(viewer, grid, 0, col);
    TBoxAnswer yes(IDYES);
    seconds = bench::Seconds([&] { SendMessageW(viewer, WM_COMMAND, quorvel::cmdDeleteColumn, 0); });
    bench::Pump();
    if (!yes.answered() || ColumnHeaded(grid, L"pos.x") >= 0) seconds = -1;
  }
  Close(plugin, viewer, seconds >= 0);
  return seconds;
}

struct TStep {
  const char* what;
  std::function<double(const TPlugin&)> run;
  std::vector<double> mine, other, ratios;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST(SideBySide, Objects700000) {
  BENCH_DATA_FILE(file, "objects-700000.json");
  const char* otherDll = std::getenv("QUORVEL_OTHER_DLL");
  if (!otherDll || !*otherDll) GTEST_SKIP() << "QUORVEL_OTHER_DLL names the DLL to compare with";
  const char* roundsText = std::getenv("QUORVEL_ROUNDS");
  const int rounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 7;

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const char* thisDll = std::getenv("QUORVEL_THIS_DLL");
  const bench::fs::path mineDll =
      thisDll && *thisDll ? bench::fs::path(thisDll) : bench::fs::path(self).parent_path() / "quorvel.dll";
  TPlugin mine{"this", {}}, other{"other", {}};
  ASSERT_TRUE(LoadPlugin(mine, mineDll));
  ASSERT_TRUE(LoadPlugin(other, bench::fs::path(otherDll)));

  TStep steps[] = {
      {"open (ListLoadW)", [&](const TPlugin& p) { return OpenStep(p, file, 0); }, {}, {}, {}},
      {"open as a flat table (level 1)", [&](const TPlugin& p) { return OpenStep(p, file, 1); }, {}, {}, {}},
      {"flat Delete column pos.x", [&](const TPlugin& p) { return DeleteColumnStep(p, file); }, {}, {}, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (TStep& step : steps) {
      const bool mineFirst = round % 2 == 0;
      double first = step.run(mineFirst ? mine : other);
      double second = step.run(mineFirst ? other : mine);
      ASSERT_GE(first, 0) << step.what;
      ASSERT_GE(second, 0) << step.what;
      const double m = mineFirst ? first : second, o = mineFirst ? second : first;
      step.mine.push_back(m);
      step.other.push_back(o);
      step.ratios.push_back(m / o);
    }
  }
  const double parse = bench::RapidJsonParseSeconds(file);
  std::printf("objects-700000.json (%.1f MB), %d rounds, this DLL %s beside %s; RapidJSON DOM parse %.3f s\n",
              bench::MB(bench::fs::file_size(file)), rounds, mineDll.string().c_str(), otherDll, parse);
  std::printf("%-34s %12s %12s %10s %14s %12s %12s\n", "step", "other best", "this best", "best ratio",
              "paired median", "other/parse", "this/parse");
  for (const TStep& step : steps) {
    const double bestMine = *std::min_element(step.mine.begin(), step.mine.end());
    const double bestOther = *std::min_element(step.other.begin(), step.other.end());
    std::printf("%-34s %10.3f s %10.3f s %10.3f %14.3f %12.2f %12.2f\n", step.what, bestOther, bestMine,
                bestMine / bestOther, Median(step.ratios), bestOther / parse, bestMine / parse);
  }
  std::printf("paired ratios (this / other), round by round:\n");
  for (const TStep& step : steps) {
    std::printf("  %-32s", step.what);
    for (double r : step.ratios) std::printf(" %.3f", r);
    std::printf("\n");
  }
  std::fflush(stdout);
}

} // namespace
