// Large files through the DLL as a host opens them: ListLoadW until it
// returns (grid and tree showing), ListCloseWindow until it returns, beside
// RapidJSON's DOM parse of the same bytes in
// the same process, and a usual session after the first open (root selected,
// filter, sort, Text tab) with the sampled peaks of the open and of the
// session. Windows only (run under Wine by tools/bench.sh):
//   tools/bench.sh [--large] 'LargeFile*'
// tools/bench.sh runs each in a process of its own.
// LargeFile.OpenBreakdown* break one open into its parts.
// LargeFile.Pieces300000 opens a malformed file's 300,000 pieces beside the
// same values as one array.
// LargeFile.TreeControlDestruction times a bare tree control's destruction,
// the figure behind the tree's range groups.
#include "tests/bench/BenchCommon.h"

#include <commctrl.h>

#include <atomic>

#include "host/IniSettings.h"
#include "model/JsonLoader.h"
#include "model/JsonNode.h"
#include "model/uJsonModel.h"
#include "viewer/uViewer.h"

namespace {

using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using CloseFn = void(__stdcall*)(HWND);

// The built DLL, copied into a folder of its own with settings that lift the
// size limit, loaded once for the run. It opens and closes a small file once
// first: the first open of a process also loads the controls' libraries and
// registers their classes, which a host pays once, not for every file.
bench::fs::path PluginDir() {
  return bench::fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(GetCurrentProcessId()));
}

// Also after a viewer closed on the Text tab, which it remembers.
void WritePluginSettings() {
  // Pieces are read where a whole file does not parse; the other files parse whole.
  std::ofstream(PluginDir() / "quorvel.ini", std::ios::binary)
      << "[quorvel]\r\nmax-file-size=0\r\ntab-no=0\r\nparse-mode=1\r\n";
}

HMODULE Plugin() {
  static HMODULE module = [] {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    bench::fs::path dir = PluginDir();
    bench::fs::create_directories(dir);
    bench::fs::copy_file(bench::fs::path(self).parent_path() / "quorvel.dll", dir / "quorvel.dll",
                         bench::fs::copy_options::overwrite_existing);
    WritePluginSettings();
    HMODULE loaded = LoadLibraryW((dir / "quorvel.dll").c_str());
    auto load = reinterpret_cast<LoadW>(GetProcAddress(loaded, "ListLoadW"));
    auto close = reinterpret_cast<CloseFn>(GetProcAddress(loaded, "ListCloseWindow"));
    std::ofstream(dir / "first.json", std::ios::binary) << "{\"a\": [1, 2]}";
    if (load && close)
      if (HWND viewer = load(bench::HostWindow(), (dir / "first.json").c_str(), 0)) close(viewer);
    bench::Pump();
    return loaded;
  }();
  return module;
}

// JSON Lines as RapidJSON would read the same records: one array of them,
// parsed in one go (the text is made outside the timing). Parsed line by line
// the yardstick is two to three times slower, which flatters the load.
std::string RecordsAsOneArray(const std::string& lines) {
  std::string array = "[";
  size_t pos = 0;
  bool first = true;
  while (pos < lines.size()) {
    size_t lf = lines.find('\n', pos);
    if (lf == std::string::npos) lf = lines.size();
    size_t end = lf > pos && lines[lf - 1] == '\r' ? lf - 1 : lf;
    if (end > pos) {
      if (!first) array += ',';
      array.append(lines, pos, end - pos);
      first = false;
    }
    pos = lf + 1;
  }
  array += ']';
  return array;
}

// The yardstick's bytes: the file's, or for JSON Lines its records as one array.
std::string YardstickBytes(const bench::fs::path& file) {
  std::string bytes = bench::ReadBytes(file);
  return file.extension() == ".jsonl" ? RecordsAsOneArray(bytes) : bytes;
}

// A descendant with that control id.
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

void Notify(HWND to, HWND from, int id, UINT code) {
  NMHDR header = {from, static_cast<UINT_PTR>(id), code};
  SendMessageW(to, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// What a user mostly does with a file: select the root, type a filter in the
// first column, sort by it, show the Text tab. Each step's time.
struct TSessionTimes {
  double root = 0, filter = 0, sort = 0, text = 0;
};
TSessionTimes UsualSession(HWND viewer) {
  TSessionTimes times;
  HWND tree = Child(viewer, quorvel::ids::kTreeId);
  HWND tabs = Child(viewer, quorvel::ids::kTabsId);
  HWND grid = Child(viewer, quorvel::ids::kGridId);
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  times.root = bench::Seconds([&] {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    bench::Pump();
  });
  times.filter = bench::Seconds([&] {
    SetWindowTextW(Child(viewer, quorvel::ids::kFirstFilterId), L"1");
    // The filter pass at once, not after the typing pause.
    SendMessageW(viewer, WM_TIMER, quorvel::ids::kFilterTimerId, 0);
    bench::Pump();
  });
  times.sort = bench::Seconds([&] {
    HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
    RECT item = {};
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    bench::Pump();
  });
  times.text = bench::Seconds([&] {
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    Notify(tabs, tabs, quorvel::ids::kTabsId, static_cast<UINT>(TCN_SELCHANGE));
    bench::Pump();
  });
  return times;
}

// The first open of the file in this process, with the sampled peak of the
// open and then of a usual session on it; then the open and RapidJSON's parse
// take turns, so that both meet the memory in the same state (a parse run
// three times in a row finds the pages of the runs before it, an open after a
// close may not), and the best of each is taken.
void OpenAndClose(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  HMODULE plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  auto load = reinterpret_cast<LoadW>(GetProcAddress(plugin, "ListLoadW"));
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(plugin, "ListCloseWindow"));
  HWND host = bench::HostWindow();
  uint64_t size = bench::fs::file_size(file);
  int items = 0;
  auto open = [&](double& seconds) {
    HWND viewer = nullptr;
    seconds = bench::Seconds([&] { viewer = load(host, file.c_str(), 0); });
    if (!viewer) return viewer;
    RECT client = {};
    GetClientRect(host, &client);
    MoveWindow(viewer, 0, 0, client.right, client.bottom, TRUE);
    bench::Pump();
    items = static_cast<int>(SendMessageW(GetDlgItem(viewer, quorvel::ids::kTreeId), TVM_GETCOUNT, 0, 0));
    return viewer;
  };
  auto closeViewer = [&](HWND viewer) {
    double seconds = bench::Seconds([&] { close(viewer); });
    bench::Pump();
    return seconds;
  };

  bench::PeakSampler& sampler = bench::Sampler();
  const uint64_t before = sampler.Start();
  double firstOpen = 0;
  HWND viewer = open(firstOpen);
  ASSERT_NE(viewer, nullptr);
  const uint64_t openPeak = sampler.Peak();
  const TSessionTimes session = UsualSession(viewer);
  const uint64_t sessionPeak = std::max(openPeak, sampler.Peak());
  const double firstClose = closeViewer(viewer);
  WritePluginSettings();

  std::string bytes = YardstickBytes(file);
  double parse = 1e300, best = 1e300, closing = 1e300;
  for (int turn = 0; turn < 3; ++turn) {
    parse = std::min(parse, bench::RapidJsonParseSeconds(bytes, 1));
    double o = 0;
    HWND again = open(o);
    ASSERT_NE(again, nullptr);
    best = std::min(best, o);
    closing = std::min(closing, closeViewer(again));
  }
  std::printf("%s (%.1f MB), RapidJSON DOM parse %.3f s%s, tree items after open %d\n", name.c_str(),
              bench::MB(size), parse, file.extension() == ".jsonl" ? " (the records as one array)" : "", items);
  bench::Report("open (ListLoadW)", best, parse);
  bench::Report("close (ListCloseWindow)", closing, parse);
  bench::Report("  first open of the file in the process", firstOpen, parse);
  bench::Report("  first close (after the session)", firstClose, parse);
  bench::Report("session: root selected", session.root, parse);
  bench::Report("session: filter typed in column 1", session.filter, parse);
  bench::Report("session: sorted by column 1", session.sort, parse);
  bench::Report("session: Text tab shown", session.text, parse);
  bench::ReportMemory("sampled peak of the first open", openPeak - before, size);
  bench::ReportMemory("sampled peak of open and session", sessionPeak - before, size);
}

// The sampled peak of the process's memory while body runs, above the use before it.
template <typename Body>
uint64_t SampledPeak(Body&& body) {
  bench::PeakSampler& sampler = bench::Sampler();
  const uint64_t before = sampler.Start();
  body();
  return sampler.Peak() - before;
}

// A malformed file of 300,000 pieces x[1] (parse-mode 1) and the same values
// as one array: open time and sampled peak of each, and their ratio.
TEST(LargeFile, Pieces300000) {
  HMODULE plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  auto load = reinterpret_cast<LoadW>(GetProcAddress(plugin, "ListLoadW"));
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(plugin, "ListCloseWindow"));
  const bench::fs::path dir = bench::fs::temp_directory_path() / ("quorvel-pieces-" + std::to_string(GetCurrentProcessId()));
  bench::fs::create_directories(dir);
  constexpr int kPieces = 300000;
  std::string pieces, array = "[";
  for (int i = 0; i < kPieces; ++i) {
    pieces += "x[1]";
    array += i + 1 < kPieces ? "[1]," : "[1]]";
  }
  const bench::fs::path piecesFile = dir / "pieces.json", arrayFile = dir / "array.json";
  std::ofstream(piecesFile, std::ios::binary) << pieces;
  std::ofstream(arrayFile, std::ios::binary) << array;
  double seconds[2] = {1e300, 1e300};
  uint64_t peak[2] = {0, 0};
  const bench::fs::path* files[2] = {&piecesFile, &arrayFile};
  for (int turn = 0; turn < 3; ++turn) {
    for (int f = 0; f < 2; ++f) {
      HWND viewer = nullptr;
      double open = 0;
      uint64_t p = SampledPeak([&] { open = bench::Seconds([&] { viewer = load(bench::HostWindow(), files[f]->c_str(), 0); }); });
      ASSERT_NE(viewer, nullptr);
      close(viewer);
      bench::Pump();
      seconds[f] = std::min(seconds[f], open);
      peak[f] = std::max(peak[f], p);
    }
  }
  std::printf("300,000 pieces x[1] (%.1f MB) beside the same values as one array (%.1f MB)\n",
              bench::MB(pieces.size()), bench::MB(array.size()));
  bench::Report("open of the pieces (ListLoadW)", seconds[0], seconds[1]);
  std::printf("  ratio above: to the array's open, %.3f s\n", seconds[1]);
  bench::ReportMemory("sampled peak of the pieces' open", peak[0], pieces.size());
  bench::ReportMemory("sampled peak of the array's open", peak[1], array.size());
  std::printf("  pieces' peak / array's peak: %.2f\n", peak[1] ? static_cast<double>(peak[0]) / static_cast<double>(peak[1]) : 0.0);
  std::error_code ec;
  bench::fs::remove_all(dir, ec);
}

TEST(LargeFile, Wide200000) { OpenAndClose("wide-200000.json"); }
TEST(LargeFile, Objects70000) { OpenAndClose("objects-70000.json"); }
TEST(LargeFile, NumberLines1000000) { OpenAndClose("numbers-1000000.jsonl"); }
TEST(LargeFile, Numbers1000000) { OpenAndClose("numbers-1000000.json"); }
TEST(LargeFile, ObjectLines700000) { OpenAndClose("objects-700000.jsonl"); }
TEST(LargeFile, Objects700000) { OpenAndClose("objects-700000.json"); }
TEST(LargeFile, Objects2100000) { OpenAndClose("objects-2100000.json"); }
TEST(LargeFile, String50MB) { OpenAndClose("string-50mb.json"); }

// A bare tree control of n items with buttons (redraw off), destroyed whole,
// after deleting the root's items, and item by item from the last.
TEST(LargeFile, TreeControlDestruction) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND host = bench::HostWindow();
  for (int n : {10000, 30000, 100000}) {
    auto fill = [&] {
      HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 300, 600, host,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
      SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
      TVINSERTSTRUCTW insert = {};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
      insert.item.pszText = const_cast<wchar_t*>(L"[0]");
      insert.item.cChildren = 1;
      for (int i = 0; i < n; ++i) SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
      return tree;
    };
    HWND tree = fill();
    double whole = bench::Seconds([&] { DestroyWindow(tree); });
    tree = fill();
    double root = bench::Seconds([&] {
      SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      DestroyWindow(tree);
    });
    tree = fill();
    double backwards = bench::Seconds([&] {
      // With nothing expanded the last visible item is the last root item.
      while (auto last = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0)))
        SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(last));
      DestroyWindow(tree);
    });
    std::printf("tree of %d items: DestroyWindow %.3f s | root deleted first %.3f s | last to first %.3f s\n", n,
                whole, root, backwards);
  }
}

} // namespace

namespace {

// Where an open's time goes, in one process, against RapidJSON's parse of the
// same bytes: the load alone, the whole creation (which loads again), then the
// open's parts run again on the viewer it made: the tree fill, the table of
// the selected node and its parts (the cell texts made alone as the table
// makes them, the filter pass with the list view's item count, the column
// sizing and the status bar), and the text page a text tab would show.
void OpenBreakdown(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  quorvel::JsonModelInit();
  bench::fs::path ini = bench::fs::temp_directory_path() / "quorvel-bench-breakdown.ini";
  std::ofstream(ini, std::ios::binary) << "[quorvel]\r\nmax-file-size=0\r\n";
  quorvel::SetHostIniPath(ini.u16string());
  HWND host = bench::HostWindow();
  std::string bytes = YardstickBytes(file);
  double parse = bench::RapidJsonParseSeconds(bytes);
  std::printf("%s (%.1f MB), RapidJSON DOM parse %.3f s\n", name.c_str(), bench::MB(bytes.size()), parse);
  bytes = std::string();
  for (int round = 0; round < 2; ++round) {
    double load = bench::Seconds([&] {
      quorvel::TJsonNode* root = nullptr;
      std::u16string encoding;
      bool malformed = false;
      ASSERT_TRUE(quorvel::LoadJsonFile(file.u16string(), 0, 0, root, encoding, malformed));
      quorvel::FreeNode(root);
    });
    uint64_t before = bench::CurrentMemoryBytes();
    HWND window = nullptr;
    double create = bench::Seconds([&] { window = quorvel::CreateViewer(host, file.u16string(), 0); });
    ASSERT_NE(window, nullptr);
    uint64_t opened = bench::CurrentMemoryBytes();
    quorvel::TJsonViewer* viewer = quorvel::ViewerFromWindow(window);
    double fill = bench::Seconds([&] { viewer->FillTree(); });
    double show = bench::Seconds([&] { viewer->ShowSelectedNode(); });
    quorvel::TJsonNode* node = viewer->FCurrentNode;
    double table = bench::Seconds([&] { viewer->BuildTable(node); });
    size_t cellBytes = viewer->FCells.MemoryBytes();
    // What the first filter or sort pass adds: every text of the table made.
    double texts = bench::Seconds([&] {
      size_t chars = 0;
      for (size_t r = 0; r < viewer->FCells.size(); ++r) {
        quorvel::TUnicodeRow row = viewer->FCells[r];
        for (size_t c = 0; c < row.size(); ++c) chars += row[c].size();
      }
      if (chars == SIZE_MAX) std::printf("!");
    });
    double filter = bench::Seconds([&] { viewer->ApplyFilter(false); });
    double itemCount = bench::Seconds([&] { viewer->UpdateGridItemCount(); });
    double sizing = bench::Seconds([&] { viewer->AutoSizeColumns(); });
    double status = bench::Seconds(
        [&] { viewer->UpdateStatusBar(node, static_cast<int32_t>(viewer->FViewRows.size())); });
    double text = bench::Seconds([&] { viewer->ShowNodeText(node); });
    size_t rows = viewer->FCells.size();
    size_t allBytes = viewer->FCells.MemoryBytes();
    int items = static_cast<int>(SendMessageW(viewer->FTree, TVM_GETCOUNT, 0, 0));
    double close = bench::Seconds([&] { quorvel::CloseViewer(window); });
    auto part = [&](const char* what, double seconds) {
      std::printf("  %-44s %7.3f s  %5.2fx parse\n", what, seconds, parse > 0 ? seconds / parse : 0.0);
    };
    std::printf("round %d: %zu rows, %d tree items\n", round + 1, rows, items);
    part("load and free", load);
    part("whole creation", create);
    part("FillTree again (tree and table)", fill);
    part("  tree (FillTree less ShowSelectedNode)", fill - show);
    part("  ShowSelectedNode (table, status bar)", show);
    part("    BuildTable", table);
    part("      (every cell text made, as a first sort does)", texts);
    part("      ApplyFilter (pass, count, sizing, status)", filter);
    part("        list view item count", itemCount);
    part("        AutoSizeColumns", sizing);
    part("        status bar", status);
    part("text page of the node (text tab only)", text);
    part("close", close);
    std::printf("  memory after open %.1f MB (%.2fx the file), grid cell texts after the open %.1f MB, once all are made %.1f MB\n",
                bench::MB(opened > before ? opened - before : 0),
                static_cast<double>(opened > before ? opened - before : 0) / static_cast<double>(bench::fs::file_size(file)),
                bench::MB(cellBytes), bench::MB(allBytes));
  }
  quorvel::IniSettingsDone();
}

TEST(LargeFile, OpenBreakdownObjects70000) { OpenBreakdown("objects-70000.json"); }
TEST(LargeFile, OpenBreakdownObjects700000) { OpenBreakdown("objects-700000.json"); }
TEST(LargeFile, OpenBreakdownWide200000) { OpenBreakdown("wide-200000.json"); }
TEST(LargeFile, OpenBreakdownNumbers1000000) { OpenBreakdown("numbers-1000000.json"); }
TEST(LargeFile, OpenBreakdownNumberLines1000000) { OpenBreakdown("numbers-1000000.jsonl"); }
TEST(LargeFile, OpenBreakdownString50MB) { OpenBreakdown("string-50mb.json"); }

} // namespace
