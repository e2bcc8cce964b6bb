// What Ctrl+S spends to find out whether another program changed the file:
// its bytes read once more and hashed, beside the save's own writing of the
// document and RapidJSON's parse of the same bytes. Windows only (the viewer's
// save); the file is a copy in the prefix's temporary folder.
#include "tests/bench/BenchViewer.h"

#include "model/ContentHash.h"
#include "model/JsonWriters.h"

namespace {

void MeasureSave(const std::string& name) {
  BENCH_DATA_FILE(source, name);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const bench::fs::path dir = bench::fs::path(temp) / ("quorvel-save-bench-" + std::to_string(GetCurrentProcessId()));
  bench::fs::create_directories(dir);
  const bench::fs::path file = dir / name;
  bench::fs::copy_file(source, file, bench::fs::copy_options::overwrite_existing);
  const double parse = bench::RapidJsonParseSeconds(bench::ReadBytes(file));
  {
    bench::BenchViewer viewer(file);
    ASSERT_TRUE(viewer);
    // One save first: from then on the file is in the writer's form, and each
    // save below writes the same bytes over it (its size stays as written).
    viewer->FModified = true;
    ASSERT_TRUE(viewer->SaveDocument());
    const int64_t size = static_cast<int64_t>(bench::fs::file_size(file));
    const double check = bench::BestSeconds(3, [&] {
      uint64_t hash = 0;
      ASSERT_TRUE(quorvel::FileContentHash(file.u16string(), size, hash));
    });
    const double ctrlS = bench::BestSeconds(3, [&] {
      viewer->FModified = true;
      ASSERT_TRUE(viewer->SaveDocument());
    });
    // Last: a write behind the viewer's back gives the file a time of its own.
    const double write = bench::BestSeconds(3, [&] {
      ASSERT_TRUE(quorvel::SaveJsonFile(file.u16string(), viewer->FEncodingName, viewer->FRoot));
    });
    std::printf("%s (%.1f MB written), RapidJSON DOM parse %.3f s\n", name.c_str(), bench::MB(size), parse);
    bench::Report("check: the file read again and hashed", check, parse);
    bench::Report("write: SaveJsonFile alone", write, parse);
    bench::Report("Ctrl+S: checks and write", ctrlS, parse);
    std::printf("%-48s %9.2f\n", "check / write", write > 0 ? check / write : 0.0);
  }
  std::error_code ec;
  bench::fs::remove_all(dir, ec);
}

} // namespace

TEST(SaveCheck, Objects700000) { MeasureSave("objects-700000.json"); }
