// The loader's memory: what a load holds at its peak, and a load that runs
// out of memory; and what a save holds beside the document. This program counts every block of operator new and can make
// the n-th one fail, so it is a program of its own: the other tests keep the
// sanitizers' own operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "tests/model/TempFolder.h"

namespace {

// Each block carries its size in front, so that live bytes can be counted.
constexpr size_t kHeader = 16;
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> allocationsLeft{-1};  // before one fails; -1: none fails
std::atomic<bool> struck{false};

void* Allocate(size_t size) noexcept {
  int64_t left = allocationsLeft.load(std::memory_order_relaxed);
  if (left >= 0) {
    if (left == 0) {
      allocationsLeft.store(-1);
      struck.store(true);
      return nullptr;
    }
    allocationsLeft.store(left - 1);
  }
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = size;
  int64_t now = liveBytes.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return block + kHeader;
}

void Release(void* memory) noexcept {
  if (!memory) return;
  char* block = static_cast<char*>(memory) - kHeader;
  liveBytes.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
  std::free(block);
}

// The highest live bytes while body runs, above those before it.
template <typename Body>
int64_t PeakOf(Body&& body) {
  const int64_t before = liveBytes.load();
  peakBytes.store(before);
  body();
  return peakBytes.load() - before;
}

} // namespace

void* operator new(size_t size) {
  void* memory = Allocate(size);
  if (!memory) throw std::bad_alloc();
  return memory;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }

using namespace quorvel;
using quorvel::testing_support::TTempFolder;

namespace {

// begin, then piece times, then end.
std::string Repeated(std::string_view begin, std::string_view piece, int times, std::string_view end) {
  std::string text(begin);
  for (int i = 0; i < times; ++i) text.append(piece);
  text.append(end);
  return text;
}

// The pieces of a malformed text take the memory of the same values read as
// one array (one arena for all), not a parse's first chunk for each piece.
TEST(LoadMemory, PiecesTakeTheMemoryOfTheSameValuesAsOneArray) {
  JsonModelInit();
  const int kPieces = 2000;
  const std::string pieces = Repeated("", "x[1]", kPieces, "");
  const std::string array = Repeated("[", "[1],", kPieces - 1, "[1]]");
  TJsonNode* root = nullptr;
  int64_t arrayPeak = PeakOf([&] { ASSERT_TRUE(ParseJsonText(array, root)); });
  FreeNode(root);
  root = nullptr;
  bool malformed = false;
  int64_t piecesPeak = PeakOf([&] { ASSERT_TRUE(ParseJsonTolerant(pieces, 1, root, malformed)); });
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Count(root), kPieces);
  FreeNode(root);
  EXPECT_LT(piecesPeak, 3 * arrayPeak) << "array " << arrayPeak << " bytes, pieces " << piecesPeak << " bytes";
}

// However far a load gets before memory runs out, it fails: it never gives a
// document with fewer pieces, lines or values than the file holds.
TEST(LoadMemory, RunningOutOfMemoryFailsTheLoad) {
  JsonModelInit();
  struct TCase {
    const char* name;
    std::string text;
    int32_t tolerant;
  };
  const TCase cases[] = {
      {"pieces.json", "x [1] y {\"a\": [2, \"b\"]} z [3,] w [4.5]", 1},
      {"one.json", "{\"a\": [1, {\"b\": \"c\"}], \"d\": 2.50}", 1},
      {"lines.jsonl", "{\"a\": 1}\n[2, 3]\n\"x\"\n", 0},
  };
  TTempFolder folder("memory");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string file = folder.Write(c.name, c.text).u16string();
    TJsonNode* data = nullptr;
    std::u16string encoding;
    bool malformed = false;
    ASSERT_TRUE(LoadJsonFile(file, 0, c.tolerant, data, encoding, malformed));
    const std::u16string whole = CompactJson(data);
    FreeNode(data);
    for (int64_t n = 0;; ++n) {
      struck.store(false);
      allocationsLeft.store(n);
      data = nullptr;
      const bool ok = LoadJsonFile(file, 0, c.tolerant, data, encoding, malformed);
      allocationsLeft.store(-1);
      const bool failedHere = struck.load();
      if (ok) {
        EXPECT_EQ(CompactJson(data), whole) << "allocation " << n << " failed";
        FreeNode(data);
      } else {
        EXPECT_EQ(data, nullptr);
        EXPECT_TRUE(failedHere) << "allocation " << n;
      }
      if (!failedHere || ::testing::Test::HasFailure()) break;
    }
  }
}

// A save streams the document into the file: beside the document it holds
// a bounded buffer, not the file's text, in every encoding and for JSON Lines,
// also for a value longer than the buffer.
TEST(SaveMemory, SaveHoldsABoundedBufferWhateverTheSize) {
  JsonModelInit();
  TJsonNode* doc = NewArray();
  for (int i = 0; i < 30000; ++i) {
    TJsonNode* record = NewObject();
    AddMemberString(record, "name", "record " + std::to_string(i) + " \xC3\xA9t\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \"q\"\t");
    AddMemberFloat(record, "value", i * 0.5);
    AddMember(record, "list", NewArray());
    AddElement(Item(record, 2), NewInteger(i));
    AddElement(doc, record);
  }
  AddString(doc, Repeated("", "long \xF0\x9F\x98\x80 value \x01 ", 100000, ""));
  constexpr int64_t kBound = 4 << 20;
  TTempFolder folder("save-memory");
  for (const char* name : {"data.json", "data.jsonl"}) {
    const std::u16string file = (folder.Path() / name).u16string();
    for (const char16_t* encoding : {u"UTF-8", u"UTF-16LE", u"UTF-16BE", u"ANSI"}) {
      SCOPED_TRACE(std::string(name) + " " + Utf16ToUtf8(encoding));
      bool saved = false;
      const int64_t peak = PeakOf([&] { saved = SaveJsonFile(file, encoding, doc); });
      EXPECT_TRUE(saved);
      EXPECT_GT(std::filesystem::file_size(folder.Path() / name), uint64_t{3} << 20);
      EXPECT_LT(peak, kBound) << "the save held " << peak << " bytes";
    }
  }
  FreeNode(doc);
}

// Memory that runs out part way through a save, with the temporary file
// already written to: the save fails, the file keeps its bytes and no
// temporary file stays; in every encoding.
TEST(SaveMemory, RunningOutOfMemoryKeepsTheFile) {
  JsonModelInit();
  TJsonNode* doc = nullptr;
  ASSERT_TRUE(ParseJsonText("{\"a\":[1.50,\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"],\"b\":{\"c\":null}}", doc));
  SetSaveChunkForTesting(4);
  TTempFolder folder("save-memory");
  const std::string old = "[\"old\",   1]";
  for (const std::u16string encoding : {u"UTF-8", u"UTF-16LE", u"ANSI"}) {
    SCOPED_TRACE(Utf16ToUtf8(encoding));
    std::string saved;
    {
      const auto file = folder.Write("data.json", old);
      ASSERT_TRUE(SaveJsonFile(file.u16string(), encoding, doc));
      saved = TTempFolder::Read(file);
    }
    for (int64_t n = 0;; ++n) {
      const auto file = folder.Write("data.json", old);
      const std::u16string name = file.u16string();
      struck.store(false);
      allocationsLeft.store(n);
      const bool ok = SaveJsonFile(name, encoding, doc);
      allocationsLeft.store(-1);
      const bool failedHere = struck.load();
      EXPECT_EQ(ok, !failedHere) << "allocation " << n;
      // Natively the stamp taken after the replace needs memory too: the
      // file then holds the whole new text, never a part of it.
      const std::string now = TTempFolder::Read(file);
      if (!ok && now != saved) {
        EXPECT_EQ(now, old) << "allocation " << n;
      }
      EXPECT_EQ(folder.Listing(), "data.json;") << "allocation " << n;
      if (!failedHere || ::testing::Test::HasFailure()) break;
    }
  }
  SetSaveChunkForTesting(1u << 16);
  FreeNode(doc);
}

} // namespace
