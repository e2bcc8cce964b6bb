// "Insert row below" as the context menu gives it, below the first row of an
// object of 200,000 members and of an array of 200,000 elements (the command
// with the tree, table and paint after it), beside each other and beside
// RapidJSON's DOM parse of the same bytes. The object's insert moves every
// member behind the new one, the array's every element: both are linear, so
// the object's stays within 3x the array's. Windows only; the files are made
// here. Run: tools/bench.sh 'InsertRow*'
#include "tests/bench/BenchCommon.h"
#include "tests/bench/BenchViewer.h"

#include "model/uJsonModel.h"
#include "viewer/StructureEditLogic.h"
#include "viewer/ViewerIds.h"
#include "viewer/uViewer.h"

using namespace quorvel;

namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

constexpr int kMembers = 200000;

// A file of these bytes in the temporary folder while the bench runs.
class TTempFile {
 public:
  TTempFile(const std::string& name, const std::string& bytes)
      : path_(bench::fs::temp_directory_path() / (std::to_string(GetCurrentProcessId()) + "-" + name)) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TTempFile() {
    std::error_code ec;
    bench::fs::remove(path_, ec);
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const bench::fs::path& path() const { return path_; }

 private:
  bench::fs::path path_;
};

std::string ObjectBytes() {
  std::string json = "{";
  for (int i = 0; i < kMembers; ++i) {
    json += i ? ",\"member" : "\"member";
    json += std::to_string(i) + "\":" + std::to_string(i);
  }
  return json + "}";
}

std::string ArrayBytes() {
  std::string json = "[";
  for (int i = 0; i < kMembers; ++i) {
    if (i) json += ',';
    json += std::to_string(i);
  }
  return json + "]";
}

// The menu's command below the first row, with the paint that follows it.
double InsertBelowFirstRow(const bench::fs::path& file) {
  bench::BenchViewer viewer(file);
  EXPECT_TRUE(viewer);
  if (!viewer) return 0;
  bench::Pump();
  EXPECT_EQ(viewer->FCurrentNode, viewer->FRoot);
  SendMessageW(viewer->FWindow, WM_COMMAND, cmdEditMode, 0);
  viewer->SetCurrentCell(0, 0, false);
  const int32_t before = Count(viewer->FRoot);
  double seconds = bench::Seconds([&] {
    SendMessageW(viewer->FWindow, WM_COMMAND, cmdInsertRowBelow, 0);
    bench::Pump();
  });
  EXPECT_EQ(Count(viewer->FRoot), before + 1);
  EXPECT_EQ(viewer->FCurRow, 1) << "the new row is current";
  // Where the time went: the viewer's rebuild of what it shows.
  double tree = bench::Seconds([&] { viewer->FillTree(); });
  double table = bench::Seconds([&] { viewer->BuildTable(viewer->FRoot); });
  std::printf("  the tree rebuilt alone %.3f s, the table rebuilt alone %.3f s\n", tree, table);
  viewer->FModified = false;  // closes without asking to save
  return seconds;
}

TEST(InsertRow, BelowTheFirstOfManyMembersBesideAnArray) {
  const std::string objectBytes = ObjectBytes();
  const std::string arrayBytes = ArrayBytes();
  TTempFile objectFile("insert-object.json", objectBytes);
  TTempFile arrayFile("insert-array.json", arrayBytes);
  double objectParse = bench::RapidJsonParseSeconds(objectBytes);
  double arrayParse = bench::RapidJsonParseSeconds(arrayBytes);
  std::printf("object of %d members (%.1f MB), RapidJSON DOM parse %.3f s\n", kMembers,
              bench::MB(objectBytes.size()), objectParse);
  std::printf("array of %d elements (%.1f MB), RapidJSON DOM parse %.3f s\n", kMembers,
              bench::MB(arrayBytes.size()), arrayParse);

  // The node operation alone, on a document of the same bytes.
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonText(objectBytes, root, 1252));
  double node = bench::Seconds([&] { EXPECT_TRUE(InsertMemberAt(root, 0, MakeUniqueKey(root, "newKey"), NewNull())); });
  FreeNode(root);
  bench::Report("object: the member inserted (node operation)", node, objectParse);

  std::printf("object:\n");
  double object = InsertBelowFirstRow(objectFile.path());
  std::printf("array:\n");
  double array = InsertBelowFirstRow(arrayFile.path());
  bench::Report("Insert row below, object of 200,000 members", object, objectParse);
  bench::Report("Insert row below, array of 200,000 elements", array, arrayParse);
  std::printf("%-48s %9.2f x the array's\n", "object's insert", array > 0 ? object / array : 0.0);
  EXPECT_LE(object, 3 * array) << "an insert into an object is linear, as into an array";
}

} // namespace
