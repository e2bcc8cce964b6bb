// Node operations: ownership, failures that leave things as they were,
// SetFromText by kind, and the float node's source text.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/uJsonModel.h"

namespace quorvel {
namespace {

// Initializes the model at load time so every test below finds it ready.
[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

// The result of ParseJsonText is ignored: a failed parse leaves root null, which callers check
// with ASSERT_NE.
TJsonNode* ParseOrNull(std::string_view text) {
  TJsonNode* root = nullptr;
  ParseJsonText(text, root, 1252);
  return root;
}

TEST(JsonNode, KindsAndScalarValues) {
  // One node from each constructor; the string holds an embedded zero byte, three bytes in all.
  TJsonNode* nodes[] = {NewNull(), NewBoolean(true), NewInteger(-7), NewInt64(1LL << 40), NewUInt64(~0ULL),
                        NewString(std::string_view("a\0b", 3)), NewFloat(2.5), NewArray(), NewObject()};
  const TJsonNodeKind kinds[] = {jkNull, jkBoolean, jkNumber, jkNumber, jkNumber, jkString, jkNumber, jkArray, jkObject};
  const char* texts[] = {"null", "true", "-7", "1099511627776", "18446744073709551615", "\"a\\u0000b\"",
                         "2.5000000000000000E+000", "[]", "{}"};
  for (size_t i = 0; i < std::size(nodes); ++i) {
    EXPECT_EQ(Kind(nodes[i]), kinds[i]);
    EXPECT_EQ(Count(nodes[i]), 0);
    EXPECT_EQ(JsonText(nodes[i]), texts[i]);
  }
  // Item on a scalar returns null, while an index outside an array throws further down.
  EXPECT_EQ(Item(nodes[2], 0), nullptr);  // a scalar has no items
  EXPECT_EQ(StringValue(nodes[5]).size(), 3u);
  EXPECT_EQ(Int64Value(nodes[2]), -7);
  EXPECT_EQ(UInt64Value(nodes[4]), ~0ULL);
  EXPECT_TRUE(IsFloatNode(nodes[6]) && !IsFloatNode(nodes[2]));
  // Getters of the wrong kind throw EJsonError rather than returning a default.
  EXPECT_THROW(StringValue(nodes[0]), EJsonError);
  EXPECT_THROW(MemberName(nodes[7], 0), EJsonError);
  // Null is accepted: Kind reports jkNone, and FreeNode of null does nothing.
  EXPECT_EQ(Kind(nullptr), jkNone);
  for (TJsonNode* node : nodes) FreeNode(node);
  FreeNode(nullptr);
}

TEST(JsonNode, ArrayOwnershipThroughInsertExtractDelete) {
  TJsonNode* array = NewArray();
  AddElement(array, NewInteger(1));
  AddString(array, "s");
  AddFloat(array, 0.5);
  AddBoolean(array, false);
  TJsonNode* null = NewNull();
  InsertElement(array, 0, null);
  // An index equal to Count appends; Count plus one is refused further down.
  InsertElement(array, Count(array), NewInteger(9));  // count appends
  EXPECT_EQ(JsonText(array), "[null, 1, \"s\", 5.0000000000000000E-001, false, 9]");

  // Extracting hands the node back to the caller, who now owns it; DeleteElement frees its element
  // instead.
  TJsonNode* extracted = ExtractElement(array, 0);
  EXPECT_EQ(extracted, null);  // handed back, not freed
  DeleteElement(array, 0);
  EXPECT_EQ(JsonText(array), "[\"s\", 5.0000000000000000E-001, false, 9]");

  // Bad indexes fail and change nothing; the node stays the caller's.
  EXPECT_THROW(InsertElement(array, -1, extracted), EJsonError);
  // The array holds four elements here, so 5 lies past the append index 4 and fails.
  EXPECT_THROW(InsertElement(array, 5, extracted), EJsonError);
  EXPECT_THROW(DeleteElement(array, 4), EJsonError);
  EXPECT_THROW(ExtractElement(array, -1), EJsonError);
  EXPECT_THROW(Item(array, 4), EJsonError);
  // Adding an array to itself is refused, since it would then contain itself.
  EXPECT_THROW(AddElement(array, array), EJsonError);
  TJsonNode* refused = NewNull();
  EXPECT_THROW(AddElement(extracted, refused), EJsonError) << "a null node is no array";
  // None of the refused calls changed the array, and refused and extracted are still the test's to
  // free.
  EXPECT_EQ(Count(array), 4);
  FreeNode(refused);
  FreeNode(extracted);

  // Moving a subtree between containers.
  TJsonNode* object = NewObject();
  AddMember(object, "list", array);
  TJsonNode* moved = ExtractMember(object, 0);
  EXPECT_EQ(moved, array);
  EXPECT_EQ(Count(object), 0);
  AddMember(object, "again", moved);
  // AddMember took ownership of the array again, so freeing the object frees both.
  FreeNode(object);  // frees the array with it
}

TEST(JsonNode, ObjectMembersAndFailures) {
  TJsonNode* object = NewObject();
  AddMember(object, "a", NewInteger(1));
  AddMemberString(object, "b", "x");
  AddMemberFloat(object, "c", 1);
  // An empty name is a member like any other and is found at index 3.
  AddMemberBoolean(object, "", true);
  EXPECT_EQ(JsonText(object), "{ \"a\" : 1, \"b\" : \"x\", \"c\" : 1.0000000000000000E+000, \"\" : true }");
  EXPECT_EQ(IndexOfMember(object, "c"), 2);
  EXPECT_EQ(IndexOfMember(object, "C"), -1);  // case-sensitive
  EXPECT_EQ(IndexOfMember(object, ""), 3);

  // A duplicate fails: the caller keeps its node; a node made inside is freed.
  TJsonNode* node = NewNull();
  EXPECT_THROW(AddMember(object, "a", node), EJsonError);
  FreeNode(node);
  // These variants make their node from a value, so the test has nothing of its own to free after
  // each refusal.
  EXPECT_THROW(AddMemberString(object, "b", "y"), EJsonError);
  EXPECT_THROW(AddMemberFloat(object, "b", 2), EJsonError);
  EXPECT_THROW(AddMemberBoolean(object, "b", true), EJsonError);
  // Valid indexes run from 0 to 3 here; 4 and -1 are outside.
  EXPECT_THROW(MemberName(object, 4), EJsonError);
  EXPECT_THROW(DeleteMember(object, -1), EJsonError);
  EXPECT_EQ(Count(object), 4);
  EXPECT_EQ(StringValue(Item(object, 1)), "x");

  // Names are kept whole: long names that share their first bytes differ.
  std::string name300(300, 'q');
  AddMember(object, name300, NewInteger(2));
  EXPECT_EQ(MemberName(object, 4), name300);
  EXPECT_EQ(IndexOfMember(object, name300 + "tail"), -1);
  // Names compare whole: neither a 255-byte prefix nor the name with a tail matches the 300-byte
  // name.
  EXPECT_EQ(IndexOfMember(object, std::string(255, 'q')), -1);
  EXPECT_EQ(IndexOfMember(object, name300), 4);
  TJsonNode* other = NewNull();
  EXPECT_THROW(AddMember(object, name300, other), EJsonError);
  FreeNode(other);
  AddMember(object, name300 + "tail", NewNull());
  EXPECT_EQ(IndexOfMember(object, name300 + "tail"), 5);
  DeleteMember(object, 5);

  // Texts taken from the node or object itself.
  TJsonNode* text = Item(object, 1);
  // StringValue's view points into the node's own value, so SetFromText receives text that aliases
  // what it replaces.
  SetFromText(text, StringValue(text).substr(0));
  // The name is a view into the object's own name storage, taken while AddMember adds to that
  // storage; the new member still reads qqq.
  AddMember(object, MemberName(object, 4).substr(0, 3), NewNull());
  EXPECT_EQ(MemberName(object, 5), "qqq");
  DeleteMember(object, 5);

  DeleteMemberByName(object, "zzz");  // absent: nothing
  DeleteMemberByName(object, "b");
  DeleteMember(object, 0);
  EXPECT_EQ(MemberName(object, 0), "c");
  // After b and then a are deleted, the members are c, the empty name and name300, so name300 sits
  // at 2.
  EXPECT_EQ(IndexOfMember(object, name300), 2);
  FreeNode(object);
}

TEST(JsonNode, LargeObjectKeepsItsIndexThroughEdits) {
  TJsonNode* object = NewObject();
  // 4000 members, far past the 40 that the insert test below treats as large, so look-ups and
  // duplicates go through the index.
  for (int i = 0; i < 4000; ++i) AddMember(object, "member" + std::to_string(i), NewInteger(i));
  TJsonNode* dup = NewNull();
  EXPECT_THROW(AddMember(object, "member3999", dup), EJsonError);
  FreeNode(dup);
  // Deleting most members moves the names down and renumbers the index.
  for (int i = 0; i < 4000; i += 2) DeleteMemberByName(object, "member" + std::to_string(i));
  // Deleting the 2000 even names leaves member(2k+1) at index k; deleting index 0 a thousand times
  // then leaves index i holding member(2(i+1000)+1), member2001 first.
  for (int i = 0; i < 1000; ++i) DeleteMember(object, 0);
  ASSERT_EQ(Count(object), 1000);
  for (int32_t i = 0; i < Count(object); ++i) {
    std::string name = "member" + std::to_string(2 * (i + 1000) + 1);
    ASSERT_EQ(MemberName(object, i), name);
    ASSERT_EQ(IndexOfMember(object, name), i);
    ASSERT_EQ(Int32Value(Item(object, i)), 2 * (i + 1000) + 1);
  }
  EXPECT_EQ(IndexOfMember(object, "member1"), -1);
  EXPECT_EQ(IndexOfMember(object, "member2000"), -1);
  AddMember(object, "member1", NewNull());
  // A re-added deleted name goes to the end, index 1000, not back to its old place.
  EXPECT_EQ(IndexOfMember(object, "member1"), 1000);
  FreeNode(object);
}

TEST(JsonNode, InsertMemberAtEveryPlace) {
  // Small objects search their names, large ones their index; parsed ones
  // share their names with the parse until they are changed.
  std::string large = "{";
  for (int i = 0; i < 40; ++i) large += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  large += "}";
  for (const std::string& json : {std::string(R"({"a":1,"b":2,"c":3})"), large}) {
    for (bool parsed : {false, true}) {
      // Here -1 stands for the end and is turned into Count below; the call itself refuses -1.
      for (int32_t at : {0, 1, 2, 3, -1}) {
        // A fresh parse for each position; the clone branch gives an object whose names are its
        // own instead of shared with the parse.
        TJsonNode* object = ParseOrNull(json);
        ASSERT_NE(object, nullptr);
        if (!parsed) {
          TJsonNode* copy = CloneNode(object);
          FreeNode(object);
          object = copy;
        }
        std::vector<std::string> names;
        for (int32_t i = 0; i < Count(object); ++i) names.emplace_back(MemberName(object, i));
        if (at < 0) at = Count(object);
        TJsonNode* value = NewString("new");
        InsertMember(object, at, "k", value);
        // names mirrors the order InsertMember should produce, checked below both by name and by
        // index look-up.
        names.insert(names.begin() + at, "k");
        ASSERT_EQ(Count(object), static_cast<int32_t>(names.size())) << json << " at " << at;
        for (int32_t i = 0; i < Count(object); ++i) {
          EXPECT_EQ(MemberName(object, i), names[static_cast<size_t>(i)]) << json << " at " << at;
          EXPECT_EQ(IndexOfMember(object, names[static_cast<size_t>(i)]), i) << json << " at " << at;
        }
        EXPECT_EQ(Item(object, at), value);

        // A taken name or an index outside fails, changes nothing, and the
        // node stays the caller's.
        TJsonNode* refused = NewNull();
        // The same refused node serves every call because no failing call takes it over; the last
        // call passes the object as its own member.
        EXPECT_THROW(InsertMember(object, 0, "k", refused), EJsonError);
        EXPECT_THROW(InsertMember(object, 0, names.back(), refused), EJsonError);
        EXPECT_THROW(InsertMember(object, -1, "free", refused), EJsonError);
        EXPECT_THROW(InsertMember(object, Count(object) + 1, "free", refused), EJsonError);
        EXPECT_THROW(InsertMember(object, 0, "free", object), EJsonError);
        EXPECT_EQ(Count(object), static_cast<int32_t>(names.size()));
        EXPECT_EQ(IndexOfMember(object, "free"), -1);
        FreeNode(refused);
        FreeNode(object);
      }
    }
  }
}

TEST(JsonNode, InsertedMembersSurviveTheNamesMovingDown) {
  // Names inserted at the front, then most members deleted, which moves the
  // names that are left down in their block; and a name taken from the
  // object itself.
  TJsonNode* object = NewObject();
  for (int i = 0; i < 300; ++i) InsertMember(object, 0, "member" + std::to_string(i), NewInteger(i));
  // The name is a view into member 7's own name, member292, cut to memb and inserted at 150.
  InsertMember(object, 150, MemberName(object, 7).substr(0, 4), NewNull());
  EXPECT_EQ(MemberName(object, 150), "memb");
  for (int i = 0; i < 300; ++i)
    if (i % 3) DeleteMemberByName(object, "member" + std::to_string(i));
  // Of 300 members the 100 whose number divides by 3 remain, plus memb.
  ASSERT_EQ(Count(object), 101);
  int32_t at = 0;
  for (int i = 299; i >= 0; --i) {
    // memb sat at 150; the 50 kept members 150 to 297 (steps of 3) were before it, so it now sits
    // at index 50 and the walk skips that slot.
    if (at == IndexOfMember(object, "memb")) ++at;
    if (i % 3) continue;
    std::string name = "member" + std::to_string(i);
    ASSERT_EQ(MemberName(object, at), name);
    ASSERT_EQ(IndexOfMember(object, name), at);
    ASSERT_EQ(Int32Value(Item(object, at)), i);
    ++at;
  }
  FreeNode(object);
}

TEST(JsonNode, RebuildingALargeObjectStaysFast) {
  // Detaching every member from the last to the first and adding them back
  // in a new order.
  const int32_t count = 100000;
  TJsonNode* object = NewObject();
  for (int32_t i = 0; i < count; ++i) AddMember(object, "m" + std::to_string(i), NewInteger(i));
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  std::vector<TJsonNode*> values;
  // Extracting from the last index down; each name is copied into a std::string before its member
  // is extracted.
  for (int32_t i = count - 1; i >= 0; --i) {
    names.emplace_back(MemberName(object, i));
    values.push_back(ExtractMember(object, i));
  }
  EXPECT_EQ(Count(object), 0);
  EXPECT_EQ(IndexOfMember(object, "m0"), -1);
  AddMember(object, "first", NewNull());
  // Members are added back starting from the last name collected, m0, so m0 lands at 1 after first
  // and m99999 at count.
  for (size_t i = names.size(); i-- > 0;) AddMember(object, names[i], values[i]);
  // The whole extract and rebuild of 100000 members must finish within 5 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(Count(object), count + 1);
  EXPECT_EQ(IndexOfMember(object, "m0"), 1);
  EXPECT_EQ(IndexOfMember(object, "m99999"), count);
  EXPECT_EQ(Int32Value(Item(object, count)), count - 1);
  FreeNode(object);
}

TEST(JsonNode, MemberNamesStaySmallThroughInsertAndDelete) {
  // "Insert row below" on row 0 and "Delete row" on row 1, again and again:
  // each insert after a delete must find room in the block it has.
  enum { kDelete, kExtract, kByName };
  for (bool parsed : {true, false}) {
    for (int removal : {kDelete, kExtract, kByName}) {
      TJsonNode* object = ParseOrNull(R"({"a":1})");
      ASSERT_NE(object, nullptr);
      if (!parsed) {
        TJsonNode* copy = CloneNode(object);
        FreeNode(object);
        object = copy;
      }
      // Each cycle inserts a member after a and removes it in one of three ways; the name block
      // must stay within 256 bytes, so freed name space is reused rather than the block growing
      // each cycle.
      for (int cycle = 0; cycle < 64; ++cycle) {
        InsertMember(object, 1, "newKey", NewInteger(0));
        if (removal == kDelete) DeleteMember(object, 1);
        else if (removal == kExtract) FreeNode(ExtractMember(object, 1));
        else DeleteMemberByName(object, "newKey");
        ASSERT_LE(MemberNamesBytes(object), 256u) << "cycle " << cycle << (parsed ? " parsed" : " copied");
      }
      ASSERT_EQ(Count(object), 1);
      EXPECT_EQ(MemberName(object, 0), "a");
      EXPECT_EQ(IndexOfMember(object, "newKey"), -1);
      FreeNode(object);
    }
  }

  // A large object: the block follows its members, up and down again.
  TJsonNode* object = NewObject();
  for (int i = 0; i < 5000; ++i) AddMember(object, "member" + std::to_string(i), NewInteger(i));
  // full is the name block's size with 5000 members; repeated edits with names of 1 to 40 bytes
  // may at most double it.
  const size_t full = MemberNamesBytes(object);
  for (int cycle = 0; cycle < 2000; ++cycle) {
    InsertMember(object, 1, std::string(1 + cycle % 40, 'n'), NewNull());
    DeleteMember(object, 1);
    ASSERT_LE(MemberNamesBytes(object), full * 2) << "cycle " << cycle;
  }
  while (Count(object) > 10) DeleteMember(object, Count(object) / 2);
  // Deleting the middle member never touches index 0 or the last index while more than 10 remain,
  // so member0 and member4999 end at 0 and 9; the block shrinks with its members to at most 1024
  // bytes.
  EXPECT_LE(MemberNamesBytes(object), 1024u);
  EXPECT_EQ(IndexOfMember(object, "member0"), 0);
  EXPECT_EQ(IndexOfMember(object, "member4999"), 9);
  FreeNode(object);
}

TEST(JsonNode, SetFromTextByKind) {
  struct TCase {
    std::function<TJsonNode*()> make;
    const char* text;
    const char* expected;  // JsonText afterwards; nullptr: fails and keeps the old value
  };
  auto i32 = [] { return NewInteger(5); };
  auto i64 = [] { return NewInt64(5000000000LL); };
  auto u64 = [] { return NewUInt64(10000000000000000000ULL); };
  auto f = [] { return NewFloat(1); };
  auto s = [] { return NewString("old"); };
  auto b = [] { return NewBoolean(false); };
  // Integer kinds take leading zeros and -0 but no plus, fraction, exponent or trailing bytes, and
  // must fit their own range; float nodes keep the text as given, and booleans take only
  // lower-case words.
  const TCase cases[] = {
      {s, "new \"text\"", "\"new \\\"text\\\"\""},
      {s, "", "\"\""},
      {i32, "-2147483648", "-2147483648"},
      {i32, "2147483647", "2147483647"},
      {i32, "007", "7"},
      {i32, "-0", "0"},
      {i32, "2147483648", nullptr},
      {i32, "-2147483649", nullptr},
      {i32, "1.0", nullptr},
      {i32, "1e3", nullptr},
      {i32, "+1", nullptr},
      {i32, "", nullptr},
      {i32, "-", nullptr},
      {i32, "12a", nullptr},
      {i64, "-9223372036854775808", "-9223372036854775808"},
      {i64, "9223372036854775808", nullptr},
      {i64, "12", "12"},
      {u64, "18446744073709551615", "18446744073709551615"},
      {u64, "18446744073709551616", nullptr},
      {u64, "-1", nullptr},
      {u64, "0", "0"},
      {f, "42", "42"},
      {f, "1.50", "1.50"},
      {f, "-.5", "-.5"},
      {f, "1E400", "1E400"},
      {f, "abc", nullptr},
      {f, "1.", nullptr},
      {f, "", nullptr},
      {f, "1 ", nullptr},
      {b, "true", "true"},
      {b, "false", "false"},
      {b, "TRUE", nullptr},
      {b, "1", nullptr},
  };
  for (const TCase& c : cases) {
    TJsonNode* node = c.make();
    std::string before = JsonText(node);
    TJsonNumberKind kind = NumberKind(node);
    if (c.expected) {
      EXPECT_NO_THROW(SetFromText(node, c.text)) << c.text;
      EXPECT_EQ(JsonText(node), c.expected) << c.text;
    } else {
      EXPECT_THROW(SetFromText(node, c.text), EJsonError) << c.text;
      EXPECT_EQ(JsonText(node), before) << c.text;
    }
    // Whether the set succeeds or is refused, the number kind stays, so 42 set on a float node
    // keeps it a float node.
    EXPECT_EQ(NumberKind(node), kind);
    FreeNode(node);
  }
  // Null, array and object nodes have no text form to set.
  TJsonNode* refusing[] = {NewNull(), NewArray(), NewObject()};
  for (TJsonNode* node : refusing) {
    EXPECT_THROW(SetFromText(node, "1"), EJsonError);
    FreeNode(node);
  }
}

TEST(JsonNode, FloatSourceTextIsKeptOnlyFromText) {
  TJsonNode* node = NewFloat(42);
  EXPECT_EQ(JsonText(node), "4.2000000000000000E+001");
  SetFromText(node, "42");
  // Set from text, the float node writes that text instead of its exponent form.
  EXPECT_EQ(JsonText(node), "42");
  EXPECT_EQ(FloatValue(node), 42);
  SetFromText(node, "0.10000000000000000000000000000001");  // longer than the node's own room
  EXPECT_EQ(FloatSourceText(node), "0.10000000000000000000000000000001");
  EXPECT_EQ(FloatValue(node), 0.1);

  auto* source = static_cast<TSourceFloatNumber*>(node);
  // CloneWithText copies the kept source text along with the value.
  TJsonFloatNode* copy = source->CloneWithText();
  EXPECT_EQ(copy->SourceText(), "0.10000000000000000000000000000001");
  EXPECT_EQ(copy->Value(), 0.1);

  // Every other setter drops the text.
  const std::function<void(TJsonFloatNode*)> setters[] = {
      [](TJsonFloatNode* n) { n->SetInt64Value(-3); },  [](TJsonFloatNode* n) { n->SetUInt64Value(3); },
      [](TJsonFloatNode* n) { n->SetBoolValue(true); }, [](TJsonFloatNode* n) { n->SetFloatValue(2); },
      [](TJsonFloatNode* n) { n->SetIntValue(4); },     [](TJsonFloatNode* n) { n->SetVariantValue(std::string("8")); },
      [](TJsonFloatNode* n) { n->ClearValue(); },
  };
  // Expected values in setter order: true reads as 1, the string 8 as 8, and ClearValue leaves 0.
  const double values[] = {-3, 3, 1, 2, 4, 8, 0};
  for (size_t i = 0; i < std::size(setters); ++i) {
    // Each setter starts from a node that has source text, so the check shows that setter dropping
    // it.
    SetFromText(copy, "7.0");
    setters[i](copy);
    EXPECT_EQ(copy->SourceText(), "") << i;
    EXPECT_EQ(copy->Value(), values[i]) << i;
  }
  // With the text dropped after ClearValue, JsonText falls back to the exponent form of 0.
  EXPECT_EQ(JsonText(copy), "0.0000000000000000E+000");
  // A string that is no number is refused.
  EXPECT_THROW(copy->SetVariantValue(std::string("x")), EJsonError);
  FreeNode(copy);
  FreeNode(node);
}

TEST(JsonNode, CloneNodeCopiesTheWholeTree) {
  TJsonNode* root = ParseOrNull("{\"a\": [1, 2.50, \"s\", true, null, {}], \"b\": {\"c\": -9223372036854775808}}");
  ASSERT_NE(root, nullptr);
  TJsonNode* copy = CloneNode(root);
  // Freeing the source first shows the copy shares no nodes with it.
  FreeNode(root);  // the copy shares nothing
  EXPECT_EQ(JsonText(copy), "{ \"a\" : [1, 2.50, \"s\", true, null, {}], \"b\" : { \"c\" : -9223372036854775808 } }");
  // The copy keeps number kinds and float texts: -9223372036854775808 stays int64 and 2.50 keeps
  // both decimals.
  EXPECT_EQ(NumberKind(Item(Item(copy, 1), 0)), nkInt64);
  EXPECT_EQ(CloneNode(nullptr), nullptr);
  FreeNode(copy);
}

TEST(JsonNode, DeepTreesAreWrittenAndFreedWithoutRecursion) {
  // Deeper than the reader allows, as editing could make it.
  TJsonNode* root = NewArray();
  TJsonNode* inner = root;
  // 200000 nodes below the root alternate object and array, far past the reader's nesting limit.
  for (int i = 0; i < 200000; ++i) {
    TJsonNode* next = i % 2 ? NewArray() : NewObject();
    if (Kind(inner) == jkArray) AddElement(inner, next);
    else AddMember(inner, "k", next);
    inner = next;
  }
  std::string text = JsonText(root);
  // Each array and object pair writes [{ "k" : and later }] with its space, 12 characters; 100000
  // pairs plus the innermost empty [] give 1200002.
  EXPECT_EQ(text.size(), 100000u * 12 + 2);
  EXPECT_EQ(text.substr(0, 12), "[{ \"k\" : [{ ");
  FreeNode(root);

  root = NewArray();
  inner = root;
  for (int i = 0; i < 3000; ++i) {
    TJsonNode* next = NewArray();
    AddElement(inner, next);
    inner = next;
  }
  std::string formatted = FormattedJson(root);
  // 3000 nested arrays in the indented form: two spaces per level, the innermost empty array on
  // two lines.
  EXPECT_EQ(formatted.substr(0, 12), "[\r\n  [\r\n    ");
  EXPECT_EQ(formatted.substr(formatted.size() - 6), "  ]\r\n]");
  FreeNode(root);
}

} // namespace
} // namespace quorvel
