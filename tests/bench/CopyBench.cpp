// "Copy as JSON" of every row of a large table, as a user does it: every row
// selected (Ctrl+A), then the context menu's command; its time and sampled peak beside
// the clipboard bytes it makes and RapidJSON's DOM parse of the file, and
// "Copy row(s)" of the same rows for comparison. Windows only; skipped
// without the data files. Run: tools/bench.sh 'CopyBench*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include <commctrl.h>

#include "model/uJsonModel.h"
#include "viewer/ViewerIds.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

void SetCtrl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// What Ctrl+A does in a list view on Windows: every row selected. (Wine's
// list view has no Ctrl+A, so the bench sends what the control does for it.)
void SelectAllRows(HWND grid) {
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  bench::Pump();
}

// Bytes of the clipboard's Unicode text (NUL included), then the clipboard
// emptied so that the next copy starts from the same memory.
uint64_t TakeClipboardBytes() {
  uint64_t bytes = 0;
  if (!OpenClipboard(nullptr)) return 0;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) bytes = GlobalSize(data);
  EmptyClipboard();
  CloseClipboard();
  return bytes;
}

struct TCopyFigures {
  double seconds = 0;
  uint64_t peak = 0;  // above the use before the command
  uint64_t clipboard = 0;
};

TCopyFigures RunCopy(TJsonViewer& v, int command, bool ctrl) {
  TakeClipboardBytes();
  TCopyFigures figures;
  uint64_t before = bench::Sampler().Start();
  SetCtrl(ctrl);
  figures.seconds = bench::Seconds([&] { SendMessageW(v.FWindow, WM_COMMAND, static_cast<WPARAM>(command), 0); });
  SetCtrl(false);
  uint64_t peak = bench::Sampler().Peak();
  figures.peak = peak > before ? peak - before : 0;
  figures.clipboard = TakeClipboardBytes();
  return figures;
}

void Line(const char* what, const TCopyFigures& f, double parse) {
  std::printf("| %-34s | %8.3f s | %6.2f x parse | %8.1f MB | %8.1f MB | %5.2f x |\n", what, f.seconds,
              parse > 0 ? f.seconds / parse : 0.0, bench::MB(f.clipboard), bench::MB(f.peak),
              f.clipboard ? static_cast<double>(f.peak) / static_cast<double>(f.clipboard) : 0.0);
  std::fflush(stdout);
}

void Measure(const std::string& name, bool compactToo) {
  BENCH_DATA_FILE(file, name);
  double parse = bench::RapidJsonParseSeconds(file);
  bench::BenchViewer v(file);
  ASSERT_TRUE(v);
  // The root chosen in the tree shows its table.
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(v->FTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  SendMessageW(v->FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
  bench::Pump();
  ASSERT_EQ(v->FCurrentNode, v->FRoot) << "the root's table shows";
  SelectAllRows(v->FGrid);
  auto selected = static_cast<size_t>(SendMessageW(v->FGrid, LVM_GETSELECTEDCOUNT, 0, 0));
  ASSERT_EQ(selected, v->FViewRows.size()) << "every row is selected";
  std::printf("%s (%.1f MB, %zu rows selected), RapidJSON DOM parse %.3f s\n", name.c_str(),
              bench::MB(bench::fs::file_size(file)), selected, parse);
  std::printf("| %-34s | %10s | %14s | %11s | %11s | %7s |\n", "command", "time", "", "clipboard", "peak above",
              "peak/clip");
  // Cold first: the first copy also makes the cell texts a table keeps.
  TCopyFigures json = RunCopy(v.get(), ids::cmdCopyAsJson, false);
  EXPECT_GT(json.clipboard, 2u) << "the copy put its text on the clipboard";
  Line("Copy as JSON (indented), first", json, parse);
  Line("Copy as JSON (indented), again", RunCopy(v.get(), ids::cmdCopyAsJson, false), parse);
  if (compactToo) Line("Copy as JSON (compact, Ctrl)", RunCopy(v.get(), ids::cmdCopyAsJson, true), parse);
  Line("Copy row(s)", RunCopy(v.get(), ids::cmdCopyRows, false), parse);
}

TEST(CopyBench, AsJsonOf100000Rows) { Measure("objects-100000.json", true); }
TEST(CopyBench, AsJsonOf700000Rows) { Measure("objects-700000.json", false); }

} // namespace
