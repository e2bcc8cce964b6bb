// What opening the Text page costs for the root of a large document, beside
// RapidJSON's DOM parse of the same bytes in the same process: the time until
// the page shows, the memory it takes, and one colouring pass after a scroll;
// and what long lines of content that the rich edit lays out slowly cost
// beside plain letters (TextPage.LongLines, LinesOfOneLength, ContentProbe).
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

// Long lines of content that the rich edit lays out slowly, beside plain
// letters of the same length: the Text tab's time until it shows and
// Ctrl+End's, as the root (one string) and inside a container (a member of
// an object in an array), and pages of many lines of one length each.
struct TContent {
  const char* name;
  std::string piece;  // JSON source of a string's content, repeated
  size_t units;       // page characters of one piece
};

std::string Utf8(uint32_t c) {
  return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 63)),
          static_cast<char>(0x80 | ((c >> 6) & 63)), static_cast<char>(0x80 | (c & 63))};
}

std::vector<TContent> LongContents() {
  std::string base64;
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint32_t seed = 12345;
  for (int i = 0; i < 100; ++i) {
    seed = seed * 1103515245u + 12345u;
    base64 += alphabet[(seed >> 16) & 63];
  }
  std::string emoji, mixed;
  for (uint32_t i = 0; i < 10; ++i) {
    emoji += Utf8(0x1F600 + i);
    mixed += "\xE6\x9D\xB1\xE4\xBA\xAC" + Utf8(0x1F600 + i) + "\xE5\xA4\xA7";  // two CJK, an emoji, one CJK
  }
  return {{"letters b", std::string(100, 'b'), 100},
          {"base64", base64, 100},
          {"escapes ab\\u0001\\\\\\\"", R"(ab\u0001\\\")", 12},
          {"emoji", emoji, 20},
          {"CJK with emoji", mixed, 50}};
}

// The content repeated to about units page characters.
std::string Repeat(const TContent& content, size_t units) {
  std::string out;
  for (size_t n = 0; n + content.units <= units; n += content.units) out += content.piece;
  return out;
}

void SetCtrl(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Ctrl+End as a keyboard sends it, to the text view with the focus.
void CtrlEnd(HWND text) {
  SetFocus(text);
  SetCtrl(true);
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_END, MAPVK_VK_TO_VSC)) << 16 | LPARAM{1} << 24;
  PostMessageW(text, WM_KEYDOWN, VK_END, 1 | scan);
  bench::Pump();
  PostMessageW(text, WM_KEYUP, VK_END, 1 | scan | LPARAM{1} << 30 | LPARAM{1} << 31);
  bench::Pump();
  SetCtrl(false);
  UpdateWindow(text);
}

struct TPageFigures {
  double show = 0, end = 0;
  bool after = false;  // the text after the long value shows
};

TPageFigures MeasurePage(TBenchHost& host, TBenchSettings& settings, const std::string& json) {
  bench::fs::path file = bench::fs::temp_directory_path() / "quorvel-bench-long-line.json";
  std::ofstream(file, std::ios::binary) << json;
  settings.Write();
  TPageFigures figures;
  HWND viewer = host.Open(file);
  if (!viewer) return figures;
  HWND tree = Child(viewer, kTreeId);
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
  bench::Pump();
  HWND text = Child(viewer, kTextViewId);
  figures.show = bench::Seconds([&] { ShowTextPage(viewer); });
  text = Child(viewer, kTextViewId);
  figures.end = bench::Seconds([&] { CtrlEnd(text); });
  int length = GetWindowTextLengthW(text);
  std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
  shown.resize(static_cast<size_t>(GetWindowTextW(text, shown.data(), length + 1)));
  figures.after = shown.find(L"\"tail\"") != std::wstring::npos;
  CloseViewer(viewer);
  bench::Pump();
  bench::fs::remove(file);
  return figures;
}

void WarmTextPage(TBenchHost& host, TBenchSettings& settings) {
  TPageFigures warm = MeasurePage(host, settings, R"({"a": [1, true, null, "x", "tail"]})");
  (void)warm;
}

TEST(TextPage, LongLines) {
  TBenchSettings settings;
  TBenchHost host;
  WarmTextPage(host, settings);
  constexpr size_t kUnits = 140000;
  std::printf("One value of %zu page characters; ready: the Text tab shows; bound: 3 x letters + 0.5 s\n", kUnits);
  std::printf("%-26s %-10s %9s %9s %9s %-10s %10s %10s\n", "content", "place", "show s", "bound s", "Ctrl+End",
              "tail shows", "parse ms", "show/parse");
  double letters[2] = {0, 0};
  for (const TContent& content : LongContents()) {
    std::string value = Repeat(content, kUnits);
    const std::string docs[2] = {"\"" + value + "\"",
                                 R"({"before": 1, "items": [{"id": 1, "data": ")" + value +
                                     R"(", "after": "tail"}], "last": true})"};
    for (int place = 0; place < 2; ++place) {
      TPageFigures f = MeasurePage(host, settings, docs[place]);
      const double parse = bench::RapidJsonParseSeconds(docs[place]);
      if (letters[place] == 0) letters[place] = f.show;
      std::printf("%-26s %-10s %9.3f %9.3f %9.3f %-10s %10.3f %10.0f\n", content.name, place ? "container" : "root",
                  f.show, 3 * letters[place] + 0.5, f.end, place == 0 ? "-" : f.after ? "yes" : "no", parse * 1000,
                  f.show / parse);
      std::fflush(stdout);
    }
  }
}

// Pages of many lines of one length: where the control stays fast.
TEST(TextPage, LinesOfOneLength) {
  TBenchSettings settings;
  TBenchHost host;
  WarmTextPage(host, settings);
  std::printf("An array of strings of one length, some 120,000 page characters in all\n");
  std::printf("%-26s %8s %9s %9s\n", "content", "line", "show s", "Ctrl+End");
  for (const TContent& content : LongContents()) {
    for (size_t line : {250u, 500u, 1000u, 2000u, 4000u, 8000u}) {
      std::string value = Repeat(content, line);
      std::string json = "[";
      for (size_t total = 0; total < 120000; total += line) json += "\"" + value + "\",";
      json += "\"tail\"]";
      TPageFigures f = MeasurePage(host, settings, json);
      std::printf("%-26s %8zu %9.3f %9.3f\n", content.name, line, f.show, f.end);
      std::fflush(stdout);
    }
  }
}

// What in a line's content costs the control: pages of 500-character lines
// of one repeated piece, some 120,000 characters in all (fewer where the
// page's layout cost cuts them).
TEST(TextPage, ContentProbe) {
  TBenchSettings settings;
  TBenchHost host;
  WarmTextPage(host, settings);
  const std::vector<TContent> probes = {
      {"b", "b", 1}, {"abcdefghij", "abcdefghij", 10}, {"aB3aB3", "aB3", 3}, {"0123456789", "0123456789", 10},
      {"a+b/", "a+b/", 4}, {"ab..", "ab..", 4}, {"backslashes", R"(ab\\)", 4}, {"quotes", R"(ab\"\")", 6},
      {"u0001", R"(\u0001)", 6}, {"blank words", "ab cd ", 6}, {"CJK", "\xE6\x9D\xB1", 1}, {"latin1", "\xC3\xA9", 1},
  };
  for (const TContent& content : probes) {
    std::string value = Repeat(content, 500);
    std::string json = "[";
    for (size_t total = 0; total < 120000; total += 500) json += "\"" + value + "\",";
    json += "\"tail\"]";
    TPageFigures f = MeasurePage(host, settings, json);
    std::printf("%-26s show %6.3f s  Ctrl+End %6.3f s\n", content.name, f.show, f.end);
    std::fflush(stdout);
  }
}

TEST(TextPage, Objects70000) { TextPageBeside("objects-70000.json"); }
TEST(TextPage, Objects700000) { TextPageBeside("objects-700000.json"); }
TEST(TextPage, String50MB) { TextPageBeside("string-50mb.json"); }

} // namespace
