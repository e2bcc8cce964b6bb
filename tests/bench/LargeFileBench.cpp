// Large files through the DLL as a host opens them: ListLoadW until it
// returns (grid and tree showing), ListCloseWindow until it returns, and the
// peak memory of the open, beside RapidJSON's DOM parse of the same bytes in
// the same process. Windows only (run under Wine by tools/bench.sh):
//   tools/bench.sh [--large] 'LargeFile*'
// tools/bench.sh runs each in a process of its own: the process's peak only
// says something about an open that goes above every earlier one, so a line
// tells when it did not.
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
HMODULE Plugin() {
  static HMODULE module = [] {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    bench::fs::path dir =
        bench::fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(GetCurrentProcessId()));
    bench::fs::create_directories(dir);
    bench::fs::copy_file(bench::fs::path(self).parent_path() / "quorvel.dll", dir / "quorvel.dll",
                         bench::fs::copy_options::overwrite_existing);
    // Pieces are read where a whole file does not parse; the other files parse whole.
    std::ofstream(dir / "quorvel.ini", std::ios::binary) << "[quorvel]\r\nmax-file-size=0\r\nparse-mode=1\r\n";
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

// RapidJSON's parse of JSON Lines: each line parsed alone into one pool, its
// value moved into one array, as the loader reads them.
double RapidJsonLinesSeconds(const std::string& bytes, int runs = 3) {
  return bench::BestSeconds(runs, [&] {
    rapidjson::Document all(rapidjson::kArrayType);
    rapidjson::Document line(&all.GetAllocator());
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t lf = bytes.find('\n', pos);
      if (lf == std::string::npos) lf = bytes.size();
      if (lf > pos) {
        line.Parse(bytes.data() + pos, lf - pos);
        all.PushBack(line.Move(), all.GetAllocator());
      }
      pos = lf + 1;
    }
  });
}

// The first open of the file in this process, for its peak memory; then the
// open and RapidJSON's parse take turns, so that both meet the memory in the
// same state (a parse run three times in a row finds the pages of the runs
// before it, an open after a close may not), and the best of each is taken.
void OpenAndClose(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  HMODULE plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  auto load = reinterpret_cast<LoadW>(GetProcAddress(plugin, "ListLoadW"));
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(plugin, "ListCloseWindow"));
  HWND host = bench::HostWindow();
  uint64_t size = bench::fs::file_size(file);
  int items = 0;
  uint64_t peak = 0;
  // One open and close: their times, the process's peak memory read as soon
  // as the open returns (Wine's peak is the highest value read so far), and
  // the tree's items.
  auto openAndClose = [&](double& open, double& closing) {
    HWND viewer = nullptr;
    open = bench::Seconds([&] { viewer = load(host, file.c_str(), 0); });
    peak = bench::PeakMemoryBytes();
    ASSERT_NE(viewer, nullptr);
    RECT client = {};
    GetClientRect(host, &client);
    MoveWindow(viewer, 0, 0, client.right, client.bottom, TRUE);
    bench::Pump();
    items = static_cast<int>(SendMessageW(GetDlgItem(viewer, 101), TVM_GETCOUNT, 0, 0));
    closing = bench::Seconds([&] { close(viewer); });
    bench::Pump();
  };

  uint64_t before = bench::CurrentMemoryBytes();
  uint64_t peakBefore = bench::PeakMemoryBytes();
  double firstOpen = 0, firstClose = 0;
  openAndClose(firstOpen, firstClose);
  const uint64_t firstPeak = peak;

  std::string bytes = bench::ReadBytes(file);
  bool lines = file.extension() == ".jsonl";
  double parse = 1e300, open = 1e300, closing = 1e300;
  for (int turn = 0; turn < 3; ++turn) {
    parse = std::min(parse, lines ? RapidJsonLinesSeconds(bytes, 1) : bench::RapidJsonParseSeconds(bytes, 1));
    double o = 0, c = 0;
    openAndClose(o, c);
    open = std::min(open, o);
    closing = std::min(closing, c);
  }
  std::printf("%s (%.1f MB), RapidJSON DOM parse %.3f s, tree items after open %d\n", name.c_str(),
              bench::MB(size), parse, items);
  bench::Report("open (ListLoadW)", open, parse);
  bench::Report("close (ListCloseWindow)", closing, parse);
  bench::Report("  first open of the file in the process", firstOpen, parse);
  bench::Report("  first close", firstClose, parse);
  if (firstPeak > peakBefore) bench::ReportMemory("peak memory of the first open", firstPeak - before, size);
  else std::printf("peak memory of the open: not above an earlier test's peak (run this file alone)\n");
}

// The process's committed memory sampled every millisecond while body runs:
// its highest value above the one before (Wine's own peak is no peak).
template <typename Body>
uint64_t SampledPeak(Body&& body) {
  struct TSampler {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> peak{0};
  } sampler;
  const uint64_t before = bench::CurrentMemoryBytes();
  sampler.peak = before;
  HANDLE thread = CreateThread(nullptr, 0, [](void* arg) -> DWORD {
    auto* s = static_cast<TSampler*>(arg);
    while (!s->stop) {
      uint64_t now = bench::CurrentMemoryBytes();
      if (now > s->peak) s->peak = now;
      Sleep(1);
    }
    return 0;
  }, &sampler, 0, nullptr);
  body();
  sampler.stop = true;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return sampler.peak - before;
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
  std::string bytes = bench::ReadBytes(file);
  bool lines = file.extension() == ".jsonl";
  double parse = lines ? RapidJsonLinesSeconds(bytes) : bench::RapidJsonParseSeconds(bytes);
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

} // namespace
