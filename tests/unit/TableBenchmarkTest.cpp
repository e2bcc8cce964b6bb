// Timings of the large builds: the table of an array of 1,000,000 objects,
// plain and flat. (The tree's part of an open, grouped as it is shown, is in
// tests/bench/LargeFileBench.cpp's OpenBreakdown cases.)
// Build the tests in Release for meaningful numbers.
// Run on demand with a file made by the shared generator:
//   gen-json objects 1000000 objects.json
//   QUORVEL_BENCH_OBJECTS=objects.json
//   unit_tests --gtest_also_run_disabled_tests --gtest_filter='*TableBenchmark*'
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/IniSettings.h"
#include "tests/model/TempFolder.h"
#include "viewer/uViewer.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A viewer of the file inside a plain top-level window, settings without a size limit.
class BenchViewer {
 public:
  explicit BenchViewer(const char* file) {
    ini_ = folder_.Path() / "bench.ini";
    std::ofstream(ini_, std::ios::binary) << "[quorvel]\r\nmax-file-size=0\r\n";
    IniSettingsDone();
    SetHostIniPath(ini_.u16string());
    parent_ = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    open_ = Seconds([&] { window_ = CreateViewer(parent_, fs::path(file).u16string(), 0); });
    viewer_ = ViewerFromWindow(window_);
  }
  ~BenchViewer() {
    if (window_) CloseViewer(window_);
    DestroyWindow(parent_);
    IniSettingsDone();
  }
  TJsonViewer* operator->() const { return viewer_; }
  explicit operator bool() const { return viewer_ != nullptr; }
  double open() const { return open_; }

 private:
  testing_support::TTempFolder folder_{"bench"};
  fs::path ini_;
  HWND parent_ = nullptr;
  HWND window_ = nullptr;
  TJsonViewer* viewer_ = nullptr;
  double open_ = 0;
};

TEST(TableBenchmark, DISABLED_TableOfAMillionObjects) {
  const char* file = std::getenv("QUORVEL_BENCH_OBJECTS");
  if (!file) GTEST_SKIP() << "QUORVEL_BENCH_OBJECTS names no file";
  BenchViewer viewer(file);
  ASSERT_TRUE(viewer);
  TJsonNode* root = viewer->FRoot;
  viewer->FFlatViewLevel = 0;
  double plain = Seconds([&] { viewer->BuildTable(root); });
  size_t columns = viewer->FCells.empty() ? 0 : viewer->FCells[0].size();
  std::printf("open (load, tree, first table): %.2f s\n", viewer.open());
  std::printf("plain table: %zu rows x %zu columns in %.2f s\n", viewer->FCells.size(), columns, plain);
  viewer->FFlatViewLevel = 1;
  double flat = Seconds([&] { viewer->BuildTable(root); });
  columns = viewer->FCells.empty() ? 0 : viewer->FCells[0].size();
  std::printf("flat table (level 1): %zu rows x %zu columns in %.2f s\n", viewer->FCells.size(), columns, flat);
  EXPECT_TRUE(viewer->FIsFlatTable);
}

} // namespace
