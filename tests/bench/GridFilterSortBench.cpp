// A user filtering and sorting a large table: one filter pass with a
// substring filter on one column (with the hand-over to the list view, the
// column sizing and the current-cell step), a sort by a string column and by
// a number column, and one paint of a screen of rows with an aligned column
// on a small and on a large table, beside RapidJSON's DOM parse of the file.
// Windows only (a viewer in this process); skipped without the data files.
// Run: tools/bench.sh 'GridFilterSort*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include <commctrl.h>

#include "host/IniSettings.h"
#include "model/uJsonModel.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

using bench::BenchViewer;

void SetFilter(TJsonViewer& v, size_t col, const wchar_t* text) {
  SetWindowTextW(v.FFilterEdits[col], text);
  KillTimer(v.FWindow, kFilterTimerId);  // the pass is run by hand here
}

// One paint of the grid's visible rows into a memory bitmap.
double PaintSeconds(TJsonViewer& v) {
  RECT client = {};
  GetClientRect(v.FGrid, &client);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  double s = bench::BestSeconds(5, [&] {
    SendMessageW(v.FGrid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
  });
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return s;
}

int32_t ColumnOf(TJsonViewer& v, const wchar_t* title) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(v.FGrid, LVM_GETHEADER, 0, 0));
  for (int32_t i = 0, n = static_cast<int32_t>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
    wchar_t text[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (wcscmp(text, title) == 0) return i;
  }
  return -1;
}

void Measure(const std::string& name, bool full) {
  BENCH_DATA_FILE(file, name);
  double parse = bench::RapidJsonParseSeconds(file);
  BenchViewer v(file);
  ASSERT_TRUE(v);
  v->BuildTable(v->FRoot);
  const int32_t nameCol = ColumnOf(v.get(), L"name");
  const int32_t priceCol = ColumnOf(v.get(), L"price");
  ASSERT_GE(nameCol, 0);
  ASSERT_GE(priceCol, 0);
  std::printf("%s (%.1f MB, %zu rows), RapidJSON DOM parse %.3f s\n", name.c_str(),
              bench::MB(bench::fs::file_size(file)), v->FCells.size(), parse);

  double paint = PaintSeconds(v.get());
  EXPECT_GT(v->FDecimalOffsets[static_cast<size_t>(priceCol)], 0) << "price is aligned";
  bench::Report("paint one screen, aligned price column", paint, parse);
  if (!full) return;

  SetFilter(v.get(), static_cast<size_t>(nameCol), L"alp");
  double filter = bench::BestSeconds(3, [&] { v->ApplyFilter(false); });
  std::printf("  filter kept %zu rows\n", v->FViewRows.size());
  bench::Report("filter pass, substring on name", filter, parse);
  SetFilter(v.get(), static_cast<size_t>(nameCol), L"");
  double all = bench::BestSeconds(3, [&] { v->ApplyFilter(false); });
  bench::Report("filter pass, no filter", all, parse);

  auto sortBy = [&](int32_t col) {
    return bench::BestSeconds(3, [&] {
      v->FSortColumn = -1;
      v->SortByColumn(col);
    });
  };
  bench::Report("sort by name (string column), whole pass", sortBy(nameCol), parse);
  bench::Report("sort by price (number column), whole pass", sortBy(priceCol), parse);
  v->FSortColumn = -1;
  v->ApplyFilter(false);
  bench::Report("paint one screen after the passes", PaintSeconds(v.get()), parse);
}

TEST(GridFilterSort, Objects70000) { Measure("objects-70000.json", false); }
TEST(GridFilterSort, Objects700000) { Measure("objects-700000.json", true); }

} // namespace
