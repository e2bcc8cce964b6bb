// The grid's keys and the host's search on a large table, beside RapidJSON's
// DOM parse of the same file: an arrow-key move of the cell cursor (which
// must cost nothing that grows with the table) and a grid search whose only
// match is in the last row (at most half the parse). Windows only; run with
// tools/bench.sh ViewerKeys.*
#include "tests/bench/BenchCommon.h"

#include "host/IniSettings.h"
#include "model/uJsonModel.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  IniSettingsInit();
  JsonModelInit();
  // No size limit: the settings of a host that names its own file.
  bench::fs::path ini = bench::fs::temp_directory_path() / "quorvel-bench-keys.ini";
  std::ofstream(ini, std::ios::binary) << "[quorvel]\r\nmax-file-size=0\r\n";
  SetHostIniPath(ini.u16string());
}

void KeysBeside(const std::string& name, const std::u16string& lastRowText, bool checkRatio) {
  BENCH_DATA_FILE(file, name);
  Prepare();
  double parse = bench::RapidJsonParseSeconds(file);
  HWND parent = bench::HostWindow();
  HWND window = nullptr;
  double open = bench::Seconds([&] { window = CreateViewer(parent, file.u16string(), 0); });
  ASSERT_NE(window, nullptr);
  RECT client;
  GetClientRect(parent, &client);
  MoveWindow(window, 0, 0, client.right, client.bottom, TRUE);
  bench::Pump();
  TJsonViewer* viewer = ViewerFromWindow(window);
  ASSERT_NE(viewer, nullptr);
  // The table of the root array: one row per object.
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(viewer->FTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  double table = bench::Seconds([&] {
    SendMessageW(viewer->FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    bench::Pump();
  });
  int rows = static_cast<int>(SendMessageW(viewer->FGrid, LVM_GETITEMCOUNT, 0, 0));
  std::printf("%s (%.1f MB, %d rows), RapidJSON DOM parse %.3f s\n", name.c_str(),
              bench::MB(bench::fs::file_size(file)), rows, parse);
  bench::Report("open (load, tree, first table)", open, parse);
  bench::Report("root table", table, parse);

  SetFocus(viewer->FGrid);
  const int presses = 200;
  double slowest = 0;
  double all = bench::Seconds([&] {
    for (int i = 0; i < presses; ++i) {
      int key = i % 2 ? VK_UP : VK_DOWN;
      slowest = std::max(slowest, bench::Seconds([&] { SendMessageW(viewer->FGrid, WM_KEYDOWN, key, 1); }));
      bench::Pump();
    }
  });
  EXPECT_EQ(viewer->FCurRow, 0);
  double handling = bench::BestSeconds(20, [&] {
    SendMessageW(viewer->FGrid, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(viewer->FGrid, WM_KEYDOWN, VK_UP, 1);
  }) / 2;

  bench::Report("arrow key, mean of " + std::to_string(presses) + " (with paint)", all / presses, parse);
  bench::Report("arrow key, slowest", slowest, parse);
  bench::Report("arrow key, its handling alone (best, no paint)", handling, parse);
  // A selection of many rows to clear first.
  SendMessageW(viewer->FGrid, WM_KEYDOWN, VK_END, 1);
  LVITEMW state = {};
  state.stateMask = state.state = LVIS_SELECTED;
  for (int r = 0; r < 1000; ++r) SendMessageW(viewer->FGrid, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&state));
  double wide = bench::Seconds([&] { SendMessageW(viewer->FGrid, WM_KEYDOWN, VK_UP, 1); });
  bench::Report("arrow key after 1000 selected rows", wide, parse);

  // The first search also scrolls the grid to the last row; the others find it on screen.
  double first = bench::Seconds([&] { SearchViewerText(window, lastRowText, 1); });
  EXPECT_EQ(viewer->FCurRow, rows - 1);
  bench::Report("grid search, match in the last row, first", first, parse);
  if (checkRatio) {
    EXPECT_LE(first, 0.5 * parse) << "a grid search over the whole table takes at most half the parse";
  }
  for (int flags : {1, 1 | 2, 1 | 4}) {
    double search = bench::BestSeconds(3, [&] { SearchViewerText(window, lastRowText, flags); });
    EXPECT_EQ(viewer->FCurRow, rows - 1) << flags;
    const char* what = flags == 1 ? "ignoring case" : flags == 3 ? "matching case" : "whole words";
    bench::Report(std::string("grid search, match in the last row, ") + what, search, parse);
    if (checkRatio) {
      EXPECT_LE(search, 0.5 * parse) << flags;
    }
  }
  CloseViewer(window);
  bench::Pump();
}

TEST(ViewerKeys, Objects70000) { KeysBeside("objects-70000.json", u"69999", false); }
TEST(ViewerKeys, Objects700000) { KeysBeside("objects-700000.json", u"699999", true); }

} // namespace
