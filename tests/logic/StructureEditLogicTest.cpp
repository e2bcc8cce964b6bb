// The node work of structure edits: containers found from a root, key paths
// followed and deleted, blank copies, unique names and members inserted at a place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "viewer/StructureEditLogic.h"

namespace quorvel {
namespace {

// Calls JsonModelInit once during static initialization, before any test runs, through a constant
// that is never read. [[maybe_unused]] silences the warning about it.
[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// Converts the compact text to UTF-8 so tests can compare it with narrow literals.
std::string Compact(const TJsonNode* node) { return Utf16ToUtf8(CompactJson(node)); }

// A parsed document that frees itself.
class Doc {
 public:
  // A text that does not parse records a test failure, but the Doc is still made.
  explicit Doc(std::string_view json) { EXPECT_TRUE(ParseJsonText(json, root_, 1252)) << json; }
  ~Doc() { FreeNode(root_); }
  // Copying is deleted because two copies would free the same root twice.
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  TJsonNode* operator->() const { return root_; }
  TJsonNode* Get() const { return root_; }
  std::string Text() const { return Compact(root_); }

 private:
  TJsonNode* root_ = nullptr;
};

// Builds a key path one segment at a time. The first JoinKeyPath call gets nullptr as its base,
// and each later call extends the path built so far.
std::string Path(std::initializer_list<const char*> segments) {
  std::string path;
  bool first = true;
  for (const char* s : segments) {
    path = JoinKeyPath(first ? nullptr : &path, s);
    first = false;
  }
  return path;
}

TEST(StructureEditLogic, FindParentOfFindsTheDirectContainerAnywhere) {
  Doc doc(R"({"a": [1, {"b": [true, null]}], "c": {"d": "x"}})");
  TJsonNode* a = Item(doc.Get(), 0);
  TJsonNode* inner = Item(Item(a, 1), 0);  // [true, null]
  TJsonNode* c = Item(doc.Get(), 1);
  struct Case {
    TJsonNode* target;
    TJsonNode* parent;
    int32_t index;
  };
  // Each case gives a target, its direct container and its index there, from the root's members
  // down to an item two levels deep.
  const Case cases[] = {{a, doc.Get(), 0}, {c, doc.Get(), 1}, {Item(a, 1), a, 1},
                        {Item(inner, 1), inner, 1}, {Item(c, 0), c, 0}};
  for (const Case& t : cases) {
    TJsonNode* parent = nullptr;
    // Starts at 7, so a call that left the index unwritten would fail the check.
    int32_t index = 7;
    EXPECT_TRUE(FindParentOf(doc.Get(), t.target, parent, index));
    EXPECT_EQ(parent, t.parent);
    EXPECT_EQ(index, t.index);
  }

  Doc other("[1]");
  TJsonNode* parent = doc.Get();
  int32_t index = 7;
  // Not below the root, the root itself, none, and a scalar root find nothing.
  EXPECT_FALSE(FindParentOf(doc.Get(), Item(other.Get(), 0), parent, index));
  // A failed search still writes its outputs: parent is null and the index is -1.
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(FindParentOf(doc.Get(), doc.Get(), parent, index));
  EXPECT_FALSE(FindParentOf(doc.Get(), nullptr, parent, index));
  EXPECT_FALSE(FindParentOf(nullptr, a, parent, index));
  // The root here is the scalar 1, which holds nothing.
  EXPECT_FALSE(FindParentOf(Item(Item(a, 0), 0), a, parent, index));
}

TEST(StructureEditLogic, FindParentOfAtTheNestingLimit) {
  // JsonNestingLimit brackets around a 0. The search must still reach the innermost node, found by
  // following item 0 until nothing is left.
  std::string json(static_cast<size_t>(JsonNestingLimit), '[');
  json += "0";
  json += std::string(static_cast<size_t>(JsonNestingLimit), ']');
  Doc doc(json);
  const TJsonNode* deepest = doc.Get();
  while (Count(deepest) > 0) deepest = Item(deepest, 0);
  TJsonNode* parent = nullptr;
  int32_t index = -1;
  EXPECT_TRUE(FindParentOf(doc.Get(), deepest, parent, index));
  EXPECT_EQ(Item(parent, 0), deepest);
}

TEST(StructureEditLogic, KeyPathsResolveOnlyThroughObjects) {
  Doc doc(R"({"a": {"b": {"c": 1}}, "list": [1, 2], "s": "x", "": 5, "A": {"b": 2}})");
  struct Case {
    std::string path;
    bool resolves;
    const char* lastKey;
    const TJsonNode* holder;
  };
  TJsonNode* ab = Item(Item(doc.Get(), 0), 0);
  // In each case the path walks through objects only. On success the holder is the innermost
  // object and the key is the last segment. When only the last key is missing, the call fails but
  // still reports both. Any other failure clears the holder and leaves the key empty.
  const Case cases[] = {
      {"a", true, "a", doc.Get()},
      {Path({"a", "b", "c"}), true, "c", ab},
      {Path({"a", "b", "x"}), false, "x", ab},     // holder found, key absent
      {Path({"a", "x", "c"}), false, "", nullptr},  // a segment missing
      {Path({"list", "0"}), false, "", nullptr},    // through an array
      {Path({"s", "x"}), false, "", nullptr},       // through a scalar
      {Path({"a", ""}), false, "", nullptr},        // empty last key
      {"", false, "", nullptr},
      {Path({"A", "b"}), true, "b", Item(doc.Get(), 4)},
      {Path({"a", "B"}), false, "B", Item(doc.Get(), 0)},  // names match case-sensitively
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.path);
    TJsonNode* holder = nullptr;
    // Starts as "stale" so each case shows the key was overwritten, including to "" on failure.
    std::string key = "stale";
    EXPECT_EQ(ResolveKeyPath(doc.Get(), t.path, holder, key), t.resolves);
    EXPECT_EQ(key, t.lastKey);
    EXPECT_EQ(holder, t.holder);
  }
  TJsonNode* holder = doc.Get();
  std::string key;
  // Root item 1 is the array "list", and the holder is reset to null.
  EXPECT_FALSE(ResolveKeyPath(Item(doc.Get(), 1), "0", holder, key));  // not an object
  EXPECT_EQ(holder, nullptr);
}

// A name holding the separator and the path of two names are two paths.
TEST(StructureEditLogic, KeyPathsOfNamesHoldingTheSeparatorReachTheirOwnMember) {
  Doc doc(R"({"a\u0001b": "flat", "a": {"b": "nested"}})");
  TJsonNode* holder = nullptr;
  std::string key;
  // The literal is split as "a\x01" "b" because "\x01b" would read as a single hex escape.
  EXPECT_TRUE(ResolveKeyPath(doc.Get(), Path({"a\x01" "b"}), holder, key));
  EXPECT_EQ(holder, doc.Get());
  EXPECT_EQ(key, "a\x01" "b");
  EXPECT_TRUE(ResolveKeyPath(doc.Get(), Path({"a", "b"}), holder, key));
  EXPECT_EQ(holder, Item(doc.Get(), 1));
  EXPECT_EQ(key, "b");
  // Deleting the member whose name holds the separator leaves the nested a, b member alone.
  EXPECT_TRUE(DeleteKeyPath(doc.Get(), Path({"a\x01" "b"})));
  EXPECT_EQ(doc.Text(), R"({"a":{"b":"nested"}})");
}

// A path split once finds in every object what ResolveKeyPath finds there.
TEST(StructureEditLogic, AKeyPathSplitOnceFindsWhatResolveKeyPathFinds) {
  Doc doc(R"([{"a": {"b": {"c": 1}}, "list": [1, 2], "s": "x", "": {"": 5}, "a\u0001b": 6},
             {"a": {"b": 2}}, {"a": {"b": {"c": 3, "d": 4}}}, 7, {}])");
  const std::string paths[] = {"a", Path({"a", "b", "c"}), Path({"a", "b"}), Path({"a", "x"}), Path({"list", "0"}),
                               Path({"s", "x"}), Path({"a", ""}), "", Path({"", ""}), Path({"a\x01" "b"}),
                               Path({"a", "b", "d"})};
  for (const std::string& path : paths) {
    // The walk splits the path once, then each row object is searched with it. Row 3 is the scalar
    // 7 and row 4 is an empty object.
    const TKeyPathWalk walk(path);
    for (int32_t row = 0; row < Count(doc.Get()); ++row) {
      SCOPED_TRACE(testing::PrintToString(path) + " in row " + std::to_string(row));
      TJsonNode* object = Item(doc.Get(), row);
      TJsonNode* expectedHolder = nullptr;
      std::string key;
      const bool resolves = ResolveKeyPath(object, path, expectedHolder, key);
      TJsonNode* holder = nullptr;
      // Starts at -2, which neither a found member nor the -1 for no holder can take.
      int32_t member = -2;
      EXPECT_EQ(walk.Find(object, holder, member), resolves);
      EXPECT_EQ(holder, expectedHolder);
      // When a holder is found, the member index must be where the last key sits in it, or -1 when
      // the key is absent.
      EXPECT_EQ(member, holder ? IndexOfMember(holder, key) : -1);
    }
  }
}

TEST(StructureEditLogic, DeleteKeyPathRemovesOnlyTheInnermostMember) {
  Doc doc(R"({"a": {"b": {"c": 1}}, "list": [1, {"x": 2}], "k": 3})");
  // Only "c" goes, and "b" stays as an empty object.
  EXPECT_TRUE(DeleteKeyPath(doc.Get(), Path({"a", "b", "c"})));
  EXPECT_EQ(doc.Text(), R"({"a":{"b":{}},"list":[1,{"x":2}],"k":3})");
  // Repeating the same delete fails, as does going through an array or using the empty path. The
  // text check below shows none of these changed anything.
  EXPECT_FALSE(DeleteKeyPath(doc.Get(), Path({"a", "b", "c"})));
  EXPECT_FALSE(DeleteKeyPath(doc.Get(), Path({"list", "1", "x"})));
  EXPECT_FALSE(DeleteKeyPath(doc.Get(), ""));
  EXPECT_EQ(doc.Text(), R"({"a":{"b":{}},"list":[1,{"x":2}],"k":3})");
  EXPECT_TRUE(DeleteKeyPath(doc.Get(), "k"));
  EXPECT_EQ(doc.Text(), R"({"a":{"b":{}},"list":[1,{"x":2}]})");
}

TEST(StructureEditLogic, BlankCopiesKeepTheShapeOnly) {
  // Every number becomes 0 whatever its size, strings become "", booleans false and null stays
  // null. Arrays become empty, while objects keep their names and blank each value in depth.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "0"},
      {"1.5", "0"},
      {"-4294967296", "0"},
      {"18446744073709551615", "0"},
      {"\"text\"", "\"\""},
      {"true", "false"},
      {"null", "null"},
      {"[1, [2], {\"a\": 1}]", "[]"},
      {"{}", "{}"},
      {R"({"n": 1.5, "s": "x", "b": true, "z": null, "l": [1], "o": {"p": {"q": 7}, "r": []}})",
       R"({"n":0,"s":"","b":false,"z":null,"l":[],"o":{"p":{"q":0},"r":[]}})"},
  };
  for (const auto& [json, blank] : cases) {
    Doc doc(json);
    TJsonNode* copy = NewBlankValueLike(doc.Get());
    EXPECT_EQ(Compact(copy), blank) << json;
    EXPECT_NE(copy, doc.Get());
    FreeNode(copy);
  }
  Doc number("1.5");
  TJsonNode* zero = NewBlankValueLike(number.Get());
  // A float's blank is an integer 0.
  EXPECT_EQ(NumberKind(zero), nkInt32);  // saved as 0, not as a float
  FreeNode(zero);
  // With no node to copy, the blank is a null node.
  TJsonNode* none = NewBlankValueLike(nullptr);
  EXPECT_EQ(Kind(none), jkNull);
  FreeNode(none);
}

TEST(StructureEditLogic, UniqueKeys) {
  // The base name is used when free. Otherwise the lowest free suffix from 1 is added, so with
  // "newKey" and "newKey2" taken the answer is "newKey1". Names match case-sensitively, and with
  // ten names taken the suffix becomes 10.
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "newKey"},
      {R"({"a": 1})", "newKey"},
      {R"({"newKey": 1})", "newKey1"},
      {R"({"newKey": 1, "newKey1": 2})", "newKey2"},
      {R"({"newKey": 1, "newKey2": 2})", "newKey1"},
      {R"({"NewKey": 1, "newkey": 2})", "newKey"},
      {R"({"newKey": 1, "newKey1": 2, "newKey2": 3, "newKey3": 4, "newKey4": 5, "newKey5": 6, "newKey6": 7,
          "newKey7": 8, "newKey8": 9, "newKey9": 10})", "newKey10"},
  };
  for (const auto& [json, key] : cases) {
    Doc doc(json);
    EXPECT_EQ(MakeUniqueKey(doc.Get(), "newKey"), key) << json;
  }
}

TEST(StructureEditLogic, InsertMemberAtEveryPlace) {
  struct Case {
    int32_t after;
    const char* result;
  };
  // Any "after" below 0 puts the member first. Index i puts it after member i, and anything past
  // the last member appends it.
  const Case cases[] = {
      {-5, R"({"k":0,"a":[1],"b":2,"c":{"x":3}})"}, {-1, R"({"k":0,"a":[1],"b":2,"c":{"x":3}})"},
      {0, R"({"a":[1],"k":0,"b":2,"c":{"x":3}})"},  {1, R"({"a":[1],"b":2,"k":0,"c":{"x":3}})"},
      {2, R"({"a":[1],"b":2,"c":{"x":3},"k":0})"},  {9, R"({"a":[1],"b":2,"c":{"x":3},"k":0})"},
  };
  for (const Case& t : cases) {
    Doc doc(R"({"a": [1], "b": 2, "c": {"x": 3}})");
    TJsonNode* a = Item(doc.Get(), 0);
    TJsonNode* c = Item(doc.Get(), 2);
    EXPECT_TRUE(InsertMemberAt(doc.Get(), t.after, "k", NewInteger(0)));
    EXPECT_EQ(doc.Text(), t.result) << t.after;
    // Containers are moved, not copied: the tree and the shown node keep them.
    EXPECT_EQ(Item(doc.Get(), IndexOfMember(doc.Get(), "a")), a);
    EXPECT_EQ(Item(doc.Get(), IndexOfMember(doc.Get(), "c")), c);
  }

  Doc empty("{}");
  // An empty object takes the member whatever the position.
  EXPECT_TRUE(InsertMemberAt(empty.Get(), 3, "k", NewInteger(1)));
  EXPECT_EQ(empty.Text(), R"({"k":1})");

  // A large object (with its name index) keeps finding every name.
  std::string json = "{";
  // Members m0 to m99 are numbered 0 to 99. The insertion after 49 lands at 50 and moves m50 and
  // later up by one, which the name lookups must follow.
  for (int i = 0; i < 100; ++i) json += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  json += "}";
  Doc large(json);
  EXPECT_TRUE(InsertMemberAt(large.Get(), 49, MakeUniqueKey(large.Get(), "newKey"), NewNull()));
  EXPECT_EQ(IndexOfMember(large.Get(), "newKey"), 50);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(IndexOfMember(large.Get(), "m" + std::to_string(i)), i < 50 ? i : i + 1);
}

TEST(StructureEditLogic, InsertMemberAtCostsNoMoreThanTheObjectsOwnMaking) {
  // Against a linear yardstick taken on the same machine at the same time:
  // making the object member by member. An insertion at the front moves
  // every member once and must stay below that; one that renumbers the
  // whole name index per moved member costs hundreds of times more.
  const int32_t count = 10000;
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back("member" + std::to_string(i));
  TJsonNode* object = NewObject();
  auto start = std::chrono::steady_clock::now();
  // The yardstick is the time to add all members one by one to an empty object.
  for (int32_t i = 0; i < count; ++i) AddMember(object, names[static_cast<size_t>(i)], NewInteger(i));
  const auto making = std::chrono::steady_clock::now() - start;

  // The fastest of three runs is kept to damp timing noise. Each run inserts first under a fresh
  // name: "newKey", then "newKey1", then "newKey2".
  auto insert = std::chrono::steady_clock::duration::max();
  for (int run = 0; run < 3; ++run) {
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(InsertMemberAt(object, -1, MakeUniqueKey(object, "newKey"), NewNull()));
    insert = std::min(insert, std::chrono::steady_clock::now() - start);
  }
  EXPECT_LT(insert, making) << "an insertion at the front of " << count << " members";
  ASSERT_EQ(Count(object), count + 3);
  // The last insertion, "newKey2", stands first, which pushes "newKey" to index 2.
  EXPECT_EQ(MemberName(object, 0), "newKey2");
  EXPECT_EQ(IndexOfMember(object, "newKey"), 2);
  EXPECT_EQ(IndexOfMember(object, names.back()), count + 2);
  // The last original member, now at count + 2, still holds its value count - 1.
  EXPECT_EQ(Int32Value(Item(object, count + 2)), count - 1);
  FreeNode(object);
}

TEST(StructureEditLogic, InsertMemberAtRefusesWithoutTakingTheValue) {
  Doc doc(R"({"a": 1})");
  Doc array("[1]");
  TJsonNode* value = NewInteger(5);
  // Each refusal below leaves the value with the caller: a name already taken, an array, no object
  // and no value. The document stays unchanged.
  EXPECT_FALSE(InsertMemberAt(doc.Get(), 0, "a", value));  // the name is taken
  EXPECT_FALSE(InsertMemberAt(array.Get(), 0, "k", value));
  EXPECT_FALSE(InsertMemberAt(nullptr, 0, "k", value));
  EXPECT_FALSE(InsertMemberAt(doc.Get(), 0, "k", nullptr));
  EXPECT_EQ(doc.Text(), R"({"a":1})");
  FreeNode(value);  // still the caller's
}

} // namespace
} // namespace quorvel
