// Timings of the large builds: the table of an array of 700,000 objects,
// plain and flat, beside RapidJSON's DOM parse of the file. (The tree's part
// of an open, grouped as it is shown, is in LargeFileBench.cpp's
// OpenBreakdown cases.) Windows only; skipped without the data file.
// Run: tools/bench.sh 'TableBench*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include "model/uJsonModel.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

TEST(TableBench, PlainAndFlatTableOfManyObjects) {
  BENCH_DATA_FILE(file, "objects-700000.json");
  double parse = bench::RapidJsonParseSeconds(file);
  bench::BenchViewer viewer(file);
  ASSERT_TRUE(viewer);
  TJsonNode* root = viewer->FRoot;
  viewer->FFlatViewLevel = 0;
  double plain = bench::Seconds([&] { viewer->BuildTable(root); });
  size_t columns = viewer->FCells.empty() ? 0 : viewer->FCells[0].size();
  std::printf("%.1f MB, RapidJSON DOM parse %.3f s\n", bench::MB(bench::fs::file_size(file)), parse);
  bench::Report("open (load, tree, first table)", viewer.open(), parse);
  std::printf("plain table: %zu rows x %zu columns\n", viewer->FCells.size(), columns);
  bench::Report("plain table", plain, parse);
  viewer->FFlatViewLevel = 1;
  double flat = bench::Seconds([&] { viewer->BuildTable(root); });
  columns = viewer->FCells.empty() ? 0 : viewer->FCells[0].size();
  std::printf("flat table (level 1): %zu rows x %zu columns\n", viewer->FCells.size(), columns);
  bench::Report("flat table (level 1)", flat, parse);
  EXPECT_TRUE(viewer->FIsFlatTable);
}

} // namespace
