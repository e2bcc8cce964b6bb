// The model's load (read, encoding, parse into nodes) beside RapidJSON's DOM
// parse of the same bytes. Portable: built natively and for Windows.
#include "tests/bench/BenchCommon.h"

#include "model/JsonLoader.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

void LoadBeside(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  double parse = bench::RapidJsonParseSeconds(file);
  TJsonNode* data = nullptr;
  double load = bench::BestSeconds(3, [&] {
    if (data) FreeNode(data);
    data = nullptr;
    std::u16string encoding;
    bool malformed = false;
    ASSERT_TRUE(LoadJsonFile(file.u16string(), 0, 0, data, encoding, malformed));
  });
  double free = bench::Seconds([&] { FreeNode(data); });
  std::printf("%s (%.1f MB), RapidJSON DOM parse %.3f s\n", name.c_str(),
              bench::MB(bench::fs::file_size(file)), parse);
  bench::Report("model load (read, decode, parse)", load, parse);
  bench::Report("model free", free, parse);
}

TEST(ModelLoad, Objects70000) { LoadBeside("objects-70000.json"); }
TEST(ModelLoad, Objects700000) { LoadBeside("objects-700000.json"); }

} // namespace
