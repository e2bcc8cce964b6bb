// The reader alone (tokens and their values, no nodes) beside RapidJSON's SAX
// reader over the same bytes, and the file read beside a plain read of the
// same file, and the hash the load takes of the bytes: the load's share that
// does not depend on how nodes are built.
// Portable: built natively and for Windows; tools/bench.sh 'ModelRead*' runs it.
#include "tests/bench/BenchCommon.h"

#include <rapidjson/reader.h>

#include <cstring>

#include "model/ContentHash.h"
#include "model/JsonReader.h"
#include "model/Platform.h"

using namespace quorvel;

namespace {

// Every callback does the least that keeps its value alive.
class TCountingReader final : public TJsonReader {
public:
  using TJsonReader::TJsonReader;
  uint64_t Sum = 0;

protected:
  void OnFloat(double value) override { Sum += value > 0; }
  void OnNumberText(std::string_view text) override { Sum += text.size(); }
  void OnInteger(int32_t value) override { Sum += static_cast<uint64_t>(value); }
  void OnInt64(int64_t value) override { Sum += static_cast<uint64_t>(value); }
  void OnUInt64(uint64_t value) override { Sum += value; }
  void OnString(std::string_view value) override { Sum += value.size(); }
  void OnBoolean(bool value) override { Sum += value; }
  void OnNull() override { ++Sum; }
  void OnBeginArray() override { ++Sum; }
  void OnEndArray() override { ++Sum; }
  void OnBeginObject() override { ++Sum; }
  void OnMemberName(std::string_view name) override { Sum += name.size(); }
  void OnEndObject() override { ++Sum; }
};

struct TRapidCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TRapidCounter> {
  uint64_t Sum = 0;
  bool Default() {
    ++Sum;
    return true;
  }
  bool String(const char*, rapidjson::SizeType length, bool) {
    Sum += length;
    return true;
  }
  bool Key(const char*, rapidjson::SizeType length, bool) {
    Sum += length;
    return true;
  }
};

void ReadBeside(const std::string& name) {
  BENCH_DATA_FILE(file, name);
  const std::string bytes = bench::ReadBytes(file);
  double sax = bench::BestSeconds(3, [&] {
    rapidjson::Reader reader;
    rapidjson::StringStream stream(bytes.c_str());
    TRapidCounter counter;
    ASSERT_FALSE(reader.Parse(stream, counter).IsError());
  });
  double parse = bench::RapidJsonParseSeconds(bytes);
  double read = bench::BestSeconds(3, [&] {
    TCountingReader reader(1252);
    ASSERT_TRUE(reader.Read(bytes));
  });
  // A view of a local file is only mapped by ReadWholeFile: every byte is
  // read here too, as the parse reads them.
  uint64_t sum = 0;
  double fileRead = bench::BestSeconds(3, [&] {
    platform::TFileBytes again;
    ASSERT_TRUE(platform::ReadWholeFile(file.u16string(), 0, again));
    std::string_view view = again.View();
    uint64_t words = 0;
    size_t i = 0;
    for (; i + 8 <= view.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, view.data() + i, 8);
      words += word;
    }
    for (; i < view.size(); ++i) words += static_cast<unsigned char>(view[i]);
    sum += words;
  });
  // The hash the load takes of the bytes it read, to tell a later change.
  double hash = bench::BestSeconds(3, [&] { sum += ContentHash(bytes); });
  if (sum == 1) std::printf("!");
  std::printf("%s (%.1f MB), RapidJSON SAX %.3f s, DOM parse %.3f s\n", name.c_str(),
              bench::MB(bench::fs::file_size(file)), sax, parse);
  bench::Report("reader alone", read, parse);
  bench::Report("  as a ratio to RapidJSON SAX", read, sax);
  bench::Report("file read (every byte)", fileRead, parse);
  bench::Report("content hash of the bytes", hash, parse);
}

TEST(ModelRead, Objects70000) { ReadBeside("objects-70000.json"); }
TEST(ModelRead, Objects700000) { ReadBeside("objects-700000.json"); }
TEST(ModelRead, Wide200000) { ReadBeside("wide-200000.json"); }
TEST(ModelRead, Numbers1000000) { ReadBeside("numbers-1000000.json"); }
TEST(ModelRead, String50MB) { ReadBeside("string-50mb.json"); }

} // namespace
