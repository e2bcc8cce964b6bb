// Ctrl+S of the 100 MB records file after one edit, in UTF-8 and in UTF-16LE:
// the sampled peak the save adds over the open viewer, and the save's time,
// beside RapidJSON's DOM parse of the same records. The copies that are saved
// are made in the temporary folder. Windows only.
// Run: tools/bench.sh 'SaveMemory*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include "model/JsonNode.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// The records' bytes as a file in the temporary folder, in the named encoding.
bench::fs::path Copy(const std::string& bytes, const std::string& encoding) {
  const bench::fs::path path =
      bench::fs::temp_directory_path() / (std::to_string(GetCurrentProcessId()) + "-save-" + encoding + ".json");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (encoding == "UTF-8") {
    out << bytes;
  } else {
    std::string wide = "\xFF\xFE";
    for (char16_t unit : Utf8ToUtf16(bytes)) {
      wide += static_cast<char>(unit & 0xFF);
      wide += static_cast<char>(unit >> 8);
    }
    out << wide;
  }
  return path;
}

void SaveAfterOneEdit(const std::string& encoding) {
  BENCH_DATA_FILE(source, "objects-700000.json");
  double parse = 0;
  bench::fs::path file;
  {
    const std::string bytes = bench::ReadBytes(source);
    parse = bench::RapidJsonParseSeconds(bytes);
    file = Copy(bytes, encoding);
  }
  const uint64_t size = bench::fs::file_size(file);
  bench::PeakSampler& sampler = bench::Sampler();
  const uint64_t before = sampler.Start();
  uint64_t session = 0, savePeak = 0, written = 0;
  double first = 0, best = 1e300;
  {
    bench::BenchViewer viewer(file);
    ASSERT_TRUE(viewer);
    bench::Pump();
    ASSERT_EQ(viewer->FEncodingName, Utf8ToUtf16(encoding));
    // One edit: the first record's name.
    TJsonNode* record = Item(viewer->FRoot, 0);
    ASSERT_EQ(MemberName(record, 1), "name");
    for (int turn = 0; turn < 3; ++turn) {
      SetFromText(Item(record, 1), "edited " + std::to_string(turn));
      viewer->FModified = true;
      const uint64_t now = sampler.Start();
      if (turn == 0) session = now - before;
      bool saved = false;
      const double seconds = bench::Seconds([&] { saved = viewer->SaveDocument(); });
      ASSERT_TRUE(saved);
      if (turn == 0) {
        savePeak = sampler.Peak() - now;
        first = seconds;
      }
      best = std::min(best, seconds);
    }
    written = bench::fs::file_size(file);
  }
  std::error_code ec;
  bench::fs::remove(file, ec);
  std::printf("objects-700000.json in %s (%.1f MB read, %.1f MB written), RapidJSON DOM parse %.3f s\n",
              encoding.c_str(), bench::MB(size), bench::MB(written), parse);
  bench::Report("save (Ctrl+S), best of 3", best, parse);
  bench::Report("  first save", first, parse);
  bench::ReportMemory("open viewer before the save", session, size);
  bench::ReportMemory("sampled peak the save adds", savePeak, size);
}

} // namespace

TEST(SaveMemory, Objects700000Utf8) { SaveAfterOneEdit("UTF-8"); }
TEST(SaveMemory, Objects700000Utf16LE) { SaveAfterOneEdit("UTF-16LE"); }
