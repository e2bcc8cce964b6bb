// The free routines behind the grid's tables: the ordered name list, key
// paths, the flat collectors and the level search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "tests/logic/TestDocument.h"
#include "viewer/FlatTableLogic.h"
#include "viewer/OrderedNames.h"

using namespace quorvel;

namespace {

using Doc = testing_support::TTestDocument;

// Key paths shown as headers, "|" between them, "." between segments.
std::string Headers(const TOrderedNames& keys) {
  // Each key path is shown through KeyPathName, and the paths are joined with "|", giving strings
  // like "id|pos.x|pos.y".
  std::string joined;
  for (size_t i = 0; i < keys.size(); ++i) joined += (i ? "|" : "") + KeyPathName(keys[i]);
  return joined;
}

TEST(OrderedNamesTest, KeepsFirstAppearanceOrderAndEachNameOnce) {
  // Add returns the index a name already has or appends it at the end; the second argument is a
  // hint that leaves the answer unchanged whether it is right, wrong or out of range.
  TOrderedNames names;
  EXPECT_EQ(names.Add("b"), 0);
  EXPECT_EQ(names.Add("a"), 1);
  // Adding "b" again returns 0 and appends nothing, which is why "B" gets index 2.
  EXPECT_EQ(names.Add("b"), 0);
  EXPECT_EQ(names.Add("B"), 2) << "case-sensitive";
  // Names compare as whole byte strings, so an embedded zero byte makes "a\0x" a name apart from
  // "a".
  EXPECT_EQ(names.Add(std::string("a\0x", 3)), 3) << "exact bytes";
  EXPECT_EQ(names.Add(""), 4);
  EXPECT_EQ(names.Add("a", 1), 1) << "right hint";
  EXPECT_EQ(names.Add("a", 0), 1) << "wrong hint";
  EXPECT_EQ(names.Add("c", 99), 5) << "hint out of range";
  EXPECT_EQ(names.IndexOf("B"), 2);
  EXPECT_EQ(names.IndexOf("x"), -1);
  EXPECT_EQ(names.IndexOf("x", 0), -1);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "b");
  EXPECT_EQ(names[5], "c");
}

TEST(OrderedNamesTest, ManyNamesStayFindable) {
  TOrderedNames names;
  // A hundred thousand distinct names get consecutive indices, and every 997th is looked up again,
  // so lookup must keep working as the list grows.
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(names.Add("k" + std::to_string(i)), i);
  for (int i = 0; i < 100000; i += 997) EXPECT_EQ(names.IndexOf("k" + std::to_string(i)), i);
  EXPECT_EQ(names[99999], "k99999");
}

TEST(KeyPathTest, JoinAndHeader) {
  std::string empty;
  std::string pos = "pos";
  // With no parent the path is the name itself; with one, it is the parent's path, a \x01 byte and
  // the name, so even an empty parent yields "\x01a".
  EXPECT_EQ(JoinKeyPath(nullptr, "id"), "id");
  EXPECT_EQ(JoinKeyPath(nullptr, ""), "");
  EXPECT_EQ(JoinKeyPath(&pos, "x"), "pos\x01x");
  EXPECT_EQ(JoinKeyPath(&empty, "a"), "\x01" "a") << "an empty name still makes a segment";
  // The header shows each \x01 as a dot and converts the UTF-8 bytes to UTF-16.
  EXPECT_EQ(KeyPathHeader("pos\x01x"), u"pos.x");
  EXPECT_EQ(KeyPathHeader("\x01" "a"), u".a");
  EXPECT_EQ(KeyPathHeader("\xD0\x96\x01\xE4\xB8\xAD"), u"\u0416.\u4E2D");
}

// Names may hold the separator: each sequence of names is a key path of its own.
TEST(KeyPathTest, NamesHoldingTheSeparatorStayApart) {
  using Names = std::vector<std::string>;
  // The sequences pair up so that plain joining would collide, such as {"a", "b"} and the single
  // name "a\x01b"; a name's own \x01 or \x02 is written with a \x02 before it, as the row-name
  // test below shows.
  const Names sequences[] = {{"a", "b"}, {"a\x01" "b"}, {"a\x02", "b"}, {"a\x02\x01" "b"}, {"a\x01", "b"},
                             {"a", "\x01" "b"}, {"", "a"}, {"\x01" "a"}, {"a", ""}, {"a\x01"}, {""}};
  std::vector<std::string> paths;
  for (const Names& names : sequences) {
    std::string path = JoinKeyPath(nullptr, names[0]);
    for (size_t i = 1; i < names.size(); ++i) path = JoinKeyPath(&path, names[i]);
    // Splitting each path gives back exactly its names, and no two paths are equal.
    EXPECT_EQ(SplitKeyPath(path), names) << path;
    for (const std::string& other : paths) EXPECT_NE(path, other);
    paths.push_back(path);
  }
  EXPECT_EQ(JoinKeyPath(nullptr, "plain"), "plain") << "ordinary names are joined as they are";
  // A name holding \x01 is shown with that byte kept, not turned into a dot.
  EXPECT_EQ(KeyPathHeader(JoinKeyPath(nullptr, "a\x01" "b")), u"a\x01" "b") << "shown as a plain table shows it";
}

// One collection case: the JSON, the level asked for, whether it fits, and for fitting cases the
// shape, the headers and the kind.
struct CollectCase {
  const char* json;
  int level;
  bool fits;
  TFlatShape shape;
  std::string headers;
  int kind;
};

TEST(FlatCollectTest, ShapesLevelsAndKinds) {
  using S = TFlatShape;
  // Shown by these cases: scalar arrays inside a row expand by index (tags.0, tags.1), empty ones
  // vanish, and arrays holding objects or arrays stay one column (o, m); an object-of-objects row
  // of scalars fits at level 1 but not 2, and one nested a level deeper fits at 2 but not 1; kind
  // is 2 where every row holds every column and 1 where some row lacks one.
  const CollectCase cases[] = {
      {"[[1, 2], [3]]", 1, true, S::ArrayOfArrays, "0|1", 1},
      {"[[1, 2], [3, 4]]", 1, true, S::ArrayOfArrays, "0|1", 2},
      {"[[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]]", 1, true, S::ArrayOfArrays, "0|1|2|3|4|5|6|7|8|9|10", 2},
      {"[[1], []]", 1, false, S::ArrayOfArrays, "", 0},
      {"[[1], [{}]]", 1, false, S::ArrayOfArrays, "", 0},
      {"[[1], [[2]]]", 1, false, S::ArrayOfArrays, "", 0},
      {"[[1], 2]", 1, false, S::ArrayOfArrays, "", 0},
      {R"([{"a": 1}, [1]])", 1, false, S::ArrayOfObjects, "", 0},
      {R"([{"a": 1}, 2])", 1, false, S::ArrayOfObjects, "", 0},
      {"[1, 2]", 1, false, S::ArrayOfObjects, "", 0},
      {R"([{"id": 1, "pos": {"x": 1, "y": 2}}])", 1, true, S::ArrayOfObjects, "id|pos.x|pos.y", 2},
      {R"([{"a": {"b": {"c": 1}}}])", 1, false, S::ArrayOfObjects, "", 0},
      {R"([{"a": {"b": {"c": 1}}}])", 2, true, S::ArrayOfObjects, "a.b.c", 2},
      {R"([{"tags": ["x", "y"], "e": [], "o": [{"k": 1}], "m": [1, [2]]}])", 1, true, S::ArrayOfObjects,
       "tags.0|tags.1|o|m", 2},
      {R"([{"e": []}])", 1, false, S::ArrayOfObjects, "", 0},
      {R"([{"a": {}}])", 2, false, S::ArrayOfObjects, "", 0},
      {"[{}]", 1, false, S::ArrayOfObjects, "", 0},
      {R"([{"": {"a": 1}}])", 1, true, S::ArrayOfObjects, ".a", 2},
      {R"([{"a": 1, "b": 2}, {"b": 3, "c": 4}])", 1, true, S::ArrayOfObjects, "a|b|c", 1},
      {R"([{"a": 1, "b": 2}, {"b": 3, "a": 4}])", 1, true, S::ArrayOfObjects, "a|b", 2},
      {R"({"r1": {"a": 1, "b": 2}, "r2": {"a": 3, "c": 4}})", 1, true, S::ObjectOfObjects, "a|b|c", 1},
      {R"({"r1": {"a": 1}, "r2": 2})", 1, false, S::ObjectOfObjects, "", 0},
      {R"({"r1": {"a": [1]}})", 1, false, S::ObjectOfObjects, "", 0},
      {R"({"r1": {"a": 1}})", 2, false, S::ObjectOfObjects, "", 0},
      {R"({"r1": {"x": {"a": 1}}})", 2, true, S::ObjectOfObjects, "x.a", 2},
      {R"({"r1": {"x": {"a": 1}}})", 1, false, S::ObjectOfObjects, "", 0},
      {R"({"r1": {}})", 1, false, S::ObjectOfObjects, "", 0},
      {"[]", 1, false, S::ArrayOfObjects, "", 0},
      {"{}", 1, false, S::ArrayOfObjects, "", 0},
      {"5", 1, false, S::ArrayOfObjects, "", 0},
      {"[[1]]", 0, false, S::ArrayOfObjects, "", 0},
      // A name holding the separator is a column apart from the path a -> b.
      {"[{\"a\": {\"b\": 1}, \"a\\u0001b\": 2}]", 1, true, S::ArrayOfObjects, "a.b|a\x01" "b", 2},
  };
  for (const CollectCase& t : cases) {
    SCOPED_TRACE(std::string(t.json) + " at level " + std::to_string(t.level));
    Doc doc(t.json);
    ASSERT_NE(doc.root(), nullptr);
    TFlatCollection flat;
    ASSERT_EQ(CollectFlatTable(doc.root(), t.level, flat), t.fits);
    // A failed collection leaves keys, values and rows empty, and the expected shape of such a
    // case is not checked.
    if (!t.fits) {
      EXPECT_TRUE(flat.keys.empty());
      EXPECT_TRUE(flat.values.empty());
      EXPECT_EQ(flat.RowCount(), 0u);
      continue;
    }
    EXPECT_EQ(flat.shape, t.shape);
    EXPECT_EQ(Headers(flat.keys), t.headers);
    EXPECT_EQ(flat.kind, t.kind);
    // A fitting table has one row per child of the root.
    EXPECT_EQ(flat.RowCount(), static_cast<size_t>(Count(doc.root())));
  }
}

// A row's own member whose name holds the separator, the escape or a zero
// byte keeps a key path of its own, in both shapes of objects.
TEST(FlatCollectTest, RowNamesWithMarkedBytesKeepTheirOwnKeyPaths) {
  struct Case {
    const char* json;
    int level;
    std::vector<std::string> keys;
  } cases[] = {
      {R"([{"a\u0001b": 1, "a": {"b": 2}, "c\u0002": 3, "z\u0000": 4}])", 1,
       {"a\x02\x01" "b", "a\x01" "b", "c\x02\x02", std::string("z\0", 2)}},
      {R"({"r": {"a\u0001b": 1, "a": 2, "\u0002": 3}})", 1, {"a\x02\x01" "b", "a", "\x02\x02"}},
      {R"({"r": {"a\u0001b": {"c": 1}}})", 2, {"a\x02\x01" "b\x01" "c"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.json);
    Doc doc(t.json);
    TFlatCollection flat;
    ASSERT_TRUE(CollectFlatTable(doc.root(), t.level, flat));
    std::vector<std::string> keys;
    for (size_t i = 0; i < flat.keys.size(); ++i) keys.push_back(flat.keys[i]);
    EXPECT_EQ(keys, t.keys);
  }
}

TEST(FlatCollectTest, RowListsHoldTheValuesInCollectionOrder) {
  // Keys are met in the order b, p.x, t.0, t.1, z.
  Doc doc(R"([{"b": 1, "p": {"x": "s"}, "t": [true, null]}, {"t": [false], "z": 2}])");
  TFlatCollection flat;
  ASSERT_TRUE(CollectFlatTable(doc.root(), 1, flat));
  ASSERT_EQ(Headers(flat.keys), "b|p.x|t.0|t.1|z");
  TJsonNode* row0 = Item(doc.root(), 0);
  TJsonNode* row1 = Item(doc.root(), 1);
  // Each row lists (column, node) pairs in the order its members are met; row 1 has t before z, so
  // t.0 keeps column 2, and it has no entry for b, p.x or t.1.
  const TRowKeyList expected0 = {{0, Item(row0, 0)},
                                 {1, Item(Item(row0, 1), 0)},
                                 {2, Item(Item(row0, 2), 0)},
                                 {3, Item(Item(row0, 2), 1)}};
  const TRowKeyList expected1 = {{2, Item(Item(row1, 0), 0)}, {4, Item(row1, 1)}};
  ASSERT_EQ(flat.RowCount(), 2u);
  // A row's entries lie in values between RowBegin(i) and rowEnds[i].
  auto row = [&](size_t i) {
    return TRowKeyList(flat.values.begin() + static_cast<ptrdiff_t>(flat.RowBegin(i)),
                       flat.values.begin() + static_cast<ptrdiff_t>(flat.rowEnds[i]));
  };
  EXPECT_EQ(row(0), expected0);
  EXPECT_EQ(row(1), expected1);
}

TEST(FlatCollectTest, EffectiveLevelIsBoundedByTheNestingDepth) {
  // Requests of 5 and of the largest int both give 4 for this document, and a scalar root gives 1
  // whatever is asked.
  Doc doc(R"({"r": {"a": {"b": {"c": 1}}}})");
  EXPECT_EQ(EffectiveFlatLevel(doc.root(), 1), 1);
  EXPECT_EQ(EffectiveFlatLevel(doc.root(), 2), 2);
  EXPECT_EQ(EffectiveFlatLevel(doc.root(), 5), 4);
  EXPECT_EQ(EffectiveFlatLevel(doc.root(), 2147483647), 4);
  Doc scalar("7");
  EXPECT_EQ(EffectiveFlatLevel(scalar.root(), 1000), 1);
  // Every level above the bound answers as the bound does.
  for (int level = 4; level <= 8; ++level) {
    TFlatCollection flat;
    EXPECT_FALSE(CollectFlatTable(doc.root(), level, flat)) << level;
  }
  // Level 3 still fits this document.
  TFlatCollection flat;
  EXPECT_TRUE(CollectFlatTable(doc.root(), 3, flat));
}

} // namespace
