// The model's load (read, encoding, parse into nodes) beside RapidJSON's DOM
// parse of the same bytes. Portable: built natively and for Windows.
#include "tests/bench/BenchCommon.h"

#ifndef _WIN32
#include <malloc.h>
#endif

#include "model/JsonLoader.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

// The memory the process holds now: natively every byte malloc hands out,
// its overhead and mapped blocks included; on Windows the committed memory.
uint64_t HeldBytes() {
#ifdef _WIN32
  return bench::CurrentMemoryBytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// The load and RapidJSON's parse take turns, so that both meet the memory in
// the same state: the first turn on memory the process may never have used
// (each page faulted in), the later ones on memory the previous turn gave
// back. One after the other instead, whichever runs second finds it warm.
// Natively the turns run twice: with the allocator as it is (which hands
// large freed blocks back to the system, so every turn faults its pages in
// again), then told to keep what is freed (every later turn on warm memory).
void LoadTurns(const std::string& bytes, const bench::fs::path& file, const char* memory) {
  double firstParse = 0, firstLoad = 0, parse = 1e300, load = 1e300;
  for (int turn = 0; turn < 4; ++turn) {
    double p = bench::RapidJsonParseSeconds(bytes, 1);
    TJsonNode* data = nullptr;
    std::u16string encoding;
    bool malformed = false;
    double l = bench::Seconds([&] { ASSERT_TRUE(LoadJsonFile(file.u16string(), 0, 0, data, encoding, malformed)); });
    FreeNode(data);
    if (turn == 0) {
      firstParse = p;
      firstLoad = l;
    } else {
      parse = std::min(parse, p);
      load = std::min(load, l);
    }
  }
  // The document alone: what the process holds with it, less what it held before.
  uint64_t before = HeldBytes();
  TJsonNode* data = nullptr;
  std::u16string encoding;
  bool malformed = false;
  ASSERT_TRUE(LoadJsonFile(file.u16string(), 0, 0, data, encoding, malformed));
  uint64_t document = HeldBytes() - before;
  double free = bench::Seconds([&] { FreeNode(data); });
  std::printf("%s (%.1f MB), %s: RapidJSON DOM parse %.3f s (first turn %.3f s)\n",
              file.filename().string().c_str(), bench::MB(bench::fs::file_size(file)), memory, parse, firstParse);
  bench::Report("model load (read, decode, parse)", load, parse);
  bench::Report("  first turn", firstLoad, firstParse);
  bench::Report("model free", free, parse);
  bench::ReportMemory("document", document, bench::fs::file_size(file));
}

void LoadBeside(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  const std::string bytes = bench::ReadBytes(file);
#ifdef _WIN32
  LoadTurns(bytes, file, "memory as the heap leaves it");
#else
  LoadTurns(bytes, file, "memory as the allocator leaves it");
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  LoadTurns(bytes, file, "freed memory kept");
  // The default thresholds again (no longer adjusted as blocks come and go).
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  malloc_trim(0);
#endif
}

TEST(ModelLoad, Objects70000) { LoadBeside("objects-70000.json"); }
TEST(ModelLoad, Objects700000) { LoadBeside("objects-700000.json"); }
TEST(ModelLoad, Objects2100000) { LoadBeside("objects-2100000.json"); }
TEST(ModelLoad, Wide200000) { LoadBeside("wide-200000.json"); }
TEST(ModelLoad, Numbers1000000) { LoadBeside("numbers-1000000.json"); }

} // namespace
