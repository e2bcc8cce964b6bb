// Tables of many columns: every step that sizes or places all columns at once
// (choosing the node, a filter pass, a sort, Delete column, Show all columns,
// hiding a column, the flat level, the font size step, the theme, the filter
// row off and on, a dragged column), each timed with the paint that follows,
// for 100, 400 and 1,000 columns, plain and flat; and a sort, a Delete column
// and font steps on 100 columns x 1,000 rows. Beside RapidJSON's DOM parse of
// the same bytes (small files: the ratio only shows the order of things).
// The files are made here, in the temporary folder.
// QUORVEL_WIDE_COLUMNS (e.g. "100,400") chooses the column counts.
// Windows only (a viewer in this process).
// Run: tools/bench.sh 'WideTable*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include <commctrl.h>

#include "model/uJsonModel.h"
#include "viewer/ViewerIds.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

using bench::BenchViewer;

std::vector<int> ColumnCounts() {
  std::vector<int> counts;
  const char* chosen = std::getenv("QUORVEL_WIDE_COLUMNS");
  std::stringstream list(chosen && *chosen ? chosen : "100,400,1000");
  for (std::string item; std::getline(list, item, ',');)
    if (int n = std::atoi(item.c_str()); n > 0) counts.push_back(n);
  return counts;
}

bench::fs::path WriteData(const std::string& name, const std::string& bytes) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  bench::fs::path path = bench::fs::path(temp) / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// [{"k0":0},{"k1":1},...]: n rows, n columns, one value each.
std::string DistinctNames(int n) {
  std::string json = "[";
  for (int i = 0; i < n; ++i) {
    json += i ? ",{\"k" : "{\"k";
    json += std::to_string(i);
    json += "\":";
    json += std::to_string(i);
    json += "}";
  }
  return json + "]";
}

// 50 rows of {"id":r,"o":{"m0":..}}: n columns at flat level 1.
std::string FlatRows(int n) {
  std::string json = "[";
  for (int r = 0; r < 50; ++r) {
    json += r ? ",{\"id\":" : "{\"id\":";
    json += std::to_string(r);
    json += ",\"o\":{";
    for (int m = 0; m + 1 < n; ++m) {
      json += m ? ",\"m" : "\"m";
      json += std::to_string(m);
      json += "\":";
      json += std::to_string(m * r);
    }
    json += "}}";
  }
  return json + "]";
}

// rows rows of n members each.
std::string FullRows(int n, int rows) {
  std::string json = "[";
  for (int r = 0; r < rows; ++r) {
    json += r ? ",{" : "{";
    for (int c = 0; c < n; ++c) {
      json += c ? ",\"c" : "\"c";
      json += std::to_string(c);
      json += "\":";
      json += std::to_string((r * 7919 + c * 31) % 1009);
    }
    json += "}";
  }
  return json + "]";
}

// Answers the viewer's question with Yes from a second thread.
class YesAnswer {
 public:
  YesAnswer() : thread_([] {
    for (int i = 0; i < 3000; ++i) {
      HWND box = FindWindowW(L"#32770", L"quorvel");
      if (box && IsWindowVisible(box)) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        return;
      }
      Sleep(5);
    }
  }) {}
  ~YesAnswer() { thread_.join(); }

 private:
  std::thread thread_;
};

// A step with the paint it causes.
double Step(const std::function<void()>& step) {
  return bench::Seconds([&] {
    step();
    bench::Pump();
  });
}

void SetFilter(TJsonViewer& v, size_t col, const wchar_t* text) {
  SetWindowTextW(v.FFilterEdits[col], text);
  KillTimer(v.FWindow, kFilterTimerId);  // the pass is run by hand here
}

void MoveFirstColumnLast(TJsonViewer& v) {
  int n = static_cast<int>(v.FFilterEdits.size());
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = (i + 1) % n;
  SendMessageW(v.FGrid, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data()));
  // What the viewer does when the header reports the end of a drag.
  PostMessageW(v.FWindow, quorvel::WM_POSITION_FILTER_EDITS, 0, 0);
}

void Report(const std::string& label, const std::string& what, double seconds, double parse) {
  std::string line = label;
  line += ' ';
  line += what;
  bench::Report(line, seconds, parse);
}

// The steps on one viewer whose file is a table of columns columns at the
// given flat level (0: plain).
void MeasureWide(const std::string& label, const std::string& bytes, int level, int columns) {
  double parse = bench::RapidJsonParseSeconds(bytes);
  bench::fs::path file = WriteData(std::string("quorvel-wide-") + std::to_string(GetCurrentProcessId()) + ".json", bytes);
  {
    BenchViewer v(file);
    ASSERT_TRUE(v);
    bench::Pump();
    v->FCurrentNode = v->FRoot;
    if (level > 0) {
      Report(label, "flat level", Step([&] { v->SetFlatViewLevel(level); }), parse);
    } else {
      Report(label, "choose the node", Step([&] { v->BuildTable(v->FRoot); }), parse);
    }
    EXPECT_EQ(static_cast<int>(v->FFilterEdits.size()), columns) << label;
    Report(label, "filter pass", Step([&] {
             SetFilter(v.get(), 0, L"1");
             v->ApplyFilter(false);
           }), parse);
    SetFilter(v.get(), 0, L"");
    v->ApplyFilter(false);
    Report(label, "sort", Step([&] { v->SortByColumn(0); }), parse);
    Report(label, "hide a column", Step([&] { v->HideColumn(1); }), parse);
    Report(label, "show all columns", Step([&] { v->ShowAllColumns(); }), parse);
    Report(label, "font step", Step([&] { v->SetFontSize(v->FFontSize + 1); }), parse);
    Report(label, "theme", Step([&] { v->HandleCommand(cmdDarkTheme); }), parse);
    Report(label, "filter row off", Step([&] { v->HandleCommand(cmdFilters); }), parse);
    Report(label, "filter row on", Step([&] { v->HandleCommand(cmdFilters); }), parse);
    Report(label, "column dragged", Step([&] { MoveFirstColumnLast(v.get()); }), parse);
    v->FEditMode = true;
    Report(label, "delete column", Step([&] {
             YesAnswer yes;
             v->DeleteColumn(columns - 1);
           }), parse);
    EXPECT_EQ(static_cast<int>(v->FFilterEdits.size()), columns - 1) << label;
    v->FModified = false;  // no close question: the file is made here
  }
  std::error_code ec;
  bench::fs::remove(file, ec);
}

TEST(WideTableBench, ManyColumnsPlainAndFlat) {
  for (int n : ColumnCounts()) {
    std::printf("%d columns\n", n);
    const std::string count = std::to_string(n);
    MeasureWide(std::string("plain ").append(count), DistinctNames(n), 0, n);
    MeasureWide(std::string("flat ").append(count), FlatRows(n), 1, n);
  }
}

TEST(WideTableBench, HundredColumnsThousandRows) {
  const std::string bytes = FullRows(100, 1000);
  double parse = bench::RapidJsonParseSeconds(bytes);
  bench::fs::path file = WriteData(std::string("quorvel-wide-rows-") + std::to_string(GetCurrentProcessId()) + ".json", bytes);
  {
    BenchViewer v(file);
    ASSERT_TRUE(v);
    std::printf("100 columns x 1000 rows (%.1f MB), RapidJSON DOM parse %.4f s\n", bench::MB(bytes.size()), parse);
    v->FCurrentNode = v->FRoot;
    bench::Report("choose the node", Step([&] { v->BuildTable(v->FRoot); }), parse);
    bench::Report("sort", Step([&] { v->SortByColumn(3); }), parse);
    bench::Report("sort again (descending)", Step([&] { v->SortByColumn(3); }), parse);
    bench::Report("first font step", Step([&] { v->SetFontSize(v->FFontSize + 1); }), parse);
    bench::Report("second font step", Step([&] { v->SetFontSize(v->FFontSize + 1); }), parse);
    v->HandleCommand(cmdFilters);
    bench::Report("font step, filter row hidden", Step([&] { v->SetFontSize(v->FFontSize + 1); }), parse);
    v->HandleCommand(cmdFilters);
    v->FEditMode = true;
    bench::Report("delete column", Step([&] {
                    YesAnswer yes;
                    v->DeleteColumn(50);
                  }), parse);
    EXPECT_EQ(v->FFilterEdits.size(), 99u);
    v->FModified = false;
  }
  std::error_code ec;
  bench::fs::remove(file, ec);
}

} // namespace
