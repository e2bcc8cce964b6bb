// What opening the Text page costs for the root of a large document, beside
// RapidJSON's DOM parse of the same bytes in the same process: the time until
// the page shows, the memory it takes, and one colouring pass after a scroll.
// Windows only (a real rich edit); run through tools/bench.sh, for example
//   tools/bench.sh 'TextPage*'
#include "tests/bench/BenchCommon.h"

#include <commctrl.h>
#include <richedit.h>

#include <fstream>

#include "model/uJsonModel.h"
#include "viewer/TextPageLogic.h"
#include "viewer/ViewerIds.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// The settings file that the viewer finds beside this program: no size limit.
class TBenchSettings {
 public:
  TBenchSettings() {
    wchar_t name[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    path_ = bench::fs::path(name).replace_extension(".ini");
    Write();
  }
  // Also after a viewer closed on the Text page, which it remembers.
  void Write() { std::ofstream(path_) << "[quorvel]\nmax-file-size=0\ntab-no=0\n"; }
  ~TBenchSettings() {
    std::error_code ec;
    bench::fs::remove(path_, ec);
  }

 private:
  bench::fs::path path_;
};

class TBenchHost {
 public:
  TBenchHost() {
    window_ = CreateWindowExW(0, L"STATIC", L"bench host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              1000, 700, nullptr, nullptr, nullptr, nullptr);
  }
  ~TBenchHost() { DestroyWindow(window_); }
  HWND Open(const bench::fs::path& file) {
    HWND viewer = CreateViewer(window_, file.u16string(), 0);
    RECT client = {};
    GetClientRect(window_, &client);
    if (viewer) MoveWindow(viewer, 0, 0, client.right, client.bottom, TRUE);
    bench::Pump();
    return viewer;
  }

 private:
  HWND window_ = nullptr;
};

// The bytes of every busy block of the process's heaps: what the page holds
// shows here, whatever the heaps had committed before.
uint64_t HeapBusyBytes() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  uint64_t busy = 0;
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heap);
  }
  return busy;
}

HWND Child(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND found = Child(child, id)) return found;
  }
  return nullptr;
}

void ShowTextPage(HWND viewer) {
  HWND tabs = Child(viewer, kTabsId);
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR header = {tabs, static_cast<UINT_PTR>(kTabsId), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(viewer, WM_NOTIFY, kTabsId, reinterpret_cast<LPARAM>(&header));
  bench::Pump();
  UpdateWindow(viewer);
}

void TextPageBeside(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  TBenchSettings settings;
  uint64_t fileBytes = bench::fs::file_size(file);
  double parse = bench::RapidJsonParseSeconds(file);
  TBenchHost host;

  // A first page in this process loads the rich edit and its fonts.
  bench::fs::path small = bench::fs::temp_directory_path() / "quorvel-bench-small.json";
  std::ofstream(small) << R"({"a": [1, true, null, "x"]})";
  HWND warm = host.Open(small);
  ASSERT_NE(warm, nullptr);
  ShowTextPage(warm);
  CloseViewer(warm);
  bench::fs::remove(small);
  settings.Write();

  HWND viewer = nullptr;
  double open = bench::Seconds([&] { viewer = host.Open(file); });
  ASSERT_NE(viewer, nullptr);
  // The root's own text: the viewer may have chosen a node below it.
  HWND tree = Child(viewer, kTreeId);
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  double select = bench::Seconds([&] { SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root)); });
  HWND text = Child(viewer, kTextViewId);
  uint64_t before = HeapBusyBytes();
  uint64_t peakBefore = bench::Sampler().Start();
  double show = bench::Seconds([&] { ShowTextPage(viewer); });
  uint64_t peak = bench::Sampler().Peak() - peakBefore;
  uint64_t after = HeapBusyBytes();
  uint64_t held = after > before ? after - before : 0;
  GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
  auto shown = SendMessageW(text, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
  auto lines = SendMessageW(text, EM_GETLINECOUNT, 0, 0);

  // One page down from the middle of the text: the control's scroll and the pass.
  SendMessageW(text, EM_LINESCROLL, 0, lines / 2);
  double pass = bench::BestSeconds(5, [&] {
    SendMessageW(text, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(text);
  });
  double scrollOnly = bench::BestSeconds(5, [&] {
    SendMessageW(text, EM_LINESCROLL, 0, 20);
    UpdateWindow(text);
  });

  // Leaving the root's page for a small node refills it.
  auto first = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  // A large root shows range groups: the first element is the group's first child.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
  if (auto element = reinterpret_cast<HTREEITEM>(
          SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(first))))
    first = element;
  double leave = bench::Seconds([&] {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    bench::Pump();
  });

  std::printf("%s (%.1f MB), RapidJSON DOM parse %.3f s; the page shows %lld characters in %lld lines%s\n",
              name.c_str(), bench::MB(fileBytes), parse, static_cast<long long>(shown), static_cast<long long>(lines),
              static_cast<size_t>(shown) < kTextPageCharLimit / 2 ? "" : " (cut, marked)");
  bench::Report("viewer opens (for comparison)", open, parse);
  bench::Report("root selected in the tree (for comparison)", select, parse);
  bench::Report("text page shows (fill, colouring, paint)", show, parse);
  bench::ReportMemory("heap memory held by the page", held, fileBytes);
  bench::ReportMemory("sampled peak of the page above the use before it", peak, fileBytes);
  bench::Report("page down in the middle (scroll + colouring)", pass, parse);
  bench::Report("scroll without colouring (for comparison)", scrollOnly, parse);
  double close = bench::Seconds([&] { CloseViewer(viewer); });
  bench::Report("viewer closes (for comparison)", close, parse);
  bench::Report("then a small node's page (the root's text goes)", leave, parse);
}

TEST(TextPage, Objects70000) { TextPageBeside("objects-70000.json"); }
TEST(TextPage, Objects700000) { TextPageBeside("objects-700000.json"); }
TEST(TextPage, String50MB) { TextPageBeside("string-50mb.json"); }

} // namespace
