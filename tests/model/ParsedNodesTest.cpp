// Nodes of a parse live in one arena of that parse: edits mix them with heap
// nodes, hand them out and take them in, and every node operation keeps its
// ownership rules (the native build's leak and address checks watch the
// arena go exactly when its last container goes). Parses on two threads at
// once keep their own number texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/JsonLoader.h"
#include "model/JsonNode.h"
#include "model/uJsonModel.h"

namespace quorvel {
namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

TJsonNode* Parse(std::string_view text) {
  TJsonNode* root = nullptr;
  EXPECT_TRUE(ParseJsonText(text, root, 65001)) << text;
  return root;
}

// Reading marks each name and value whose text it replaced; a mark goes when
// the value is set anew or its member or element is deleted, and stays with
// a node that is handed out and taken in again.
TEST(ParsedNodes, ReplacedTextsAreMarkedUntilEditedOrGone) {
  using TChange = std::function<void(TJsonNode*)>;
  const TChange none = [](TJsonNode*) {};
  struct Case {
    const char* what;
    const char* text;
    TChange change;
    bool left;
  } cases[] = {
      {"clean", R"({"a":"x","b":["y"]})", none, false},
      {"a lone surrogate escape in a value", R"({"a":"\udc00","b":"y"})", none, true},
      {"that value set anew", R"({"a":"\udc00","b":"y"})", [](TJsonNode* r) { SetFromText(Item(r, 0), "fixed"); }, false},
      {"another value set", R"({"a":"\udc00","b":"y"})", [](TJsonNode* r) { SetFromText(Item(r, 1), "z"); }, true},
      {"its element deleted", R"(["\udc00","ok"])", [](TJsonNode* r) { DeleteElement(r, 0); }, false},
      {"a replaced name, its value set", R"({"\ud800":"v","b":1})", [](TJsonNode* r) { SetFromText(Item(r, 0), "w"); },
       true},
      {"a replaced name deleted", R"({"\ud800":"v","b":1})", [](TJsonNode* r) { DeleteMember(r, 0); }, false},
      {"a replaced name of a container deleted", R"({"\ud800":{"k":[1]},"b":1})", [](TJsonNode* r) { DeleteMember(r, 0); },
       false},
      {"a malformed sequence deep down", "[{\"x\":[\"a\xC0\x80\"]},1]", none, true},
      {"its row deleted", "[{\"x\":[\"a\xC0\x80\"]},1]", [](TJsonNode* r) { DeleteElement(r, 0); }, false},
      {"handed out and taken in", R"({"a":"\udc00","b":1})",
       [](TJsonNode* r) {
         TJsonNode* value = ExtractMember(r, 0);
         AddMember(r, "a", value);
       },
       true},
      {"a copy in its place", R"(["\udc00"])",
       [](TJsonNode* r) {
         TJsonNode* copy = CloneNode(Item(r, 0));
         DeleteElement(r, 0);
         AddElement(r, copy);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJsonNode* root = nullptr;
    ASSERT_TRUE(ParseJsonText(c.text, root, 1252));
    c.change(root);
    EXPECT_EQ(HoldsReadReplacements(root), c.left);
    FreeNode(root);
  }
}

TEST(ParsedNodes, EditsKeepOwnershipOfArenaAndHeapNodes) {
  TJsonNode* root = Parse(R"({"a": [1, 2.50, "s"], "b": {"c": null}, "d": "text", "e": [[7]]})");
  ASSERT_NE(root, nullptr);
  TJsonNode* a = Item(root, 0);

  // A scalar handed out is a heap copy with the same value and text.
  TJsonNode* s = ExtractElement(a, 2);
  EXPECT_EQ(StringValue(s), "s");
  TJsonNode* f = ExtractElement(a, 1);
  EXPECT_EQ(FloatSourceText(f), "2.50");
  InsertElement(a, 0, f);  // a heap node in an arena container
  AddElement(a, s);
  EXPECT_EQ(JsonText(a), "[2.50, 1, \"s\"]");

  // Texts and containers that outgrow their room in the arena move to the heap.
  SetFromText(Item(root, 2), std::string(100, 'x'));
  for (int i = 0; i < 40; ++i) AddMemberFloat(Item(root, 1), "m" + std::to_string(i), i);
  EXPECT_EQ(Count(Item(root, 1)), 41);
  EXPECT_EQ(IndexOfMember(Item(root, 1), "m39"), 40);

  // A container handed out outlives the root it came from.
  TJsonNode* b = ExtractMember(root, 1);
  TJsonNode* e = ExtractMember(root, 2);
  TJsonNode* inner = ExtractElement(e, 0);
  AddElement(e, inner);  // back into its own parse
  TJsonNode* copy = CloneNode(root);
  FreeNode(root);
  EXPECT_EQ(Count(b), 41);
  EXPECT_TRUE(Kind(Item(b, 0)) == jkNull);
  EXPECT_EQ(JsonText(e), "[[7]]");
  EXPECT_EQ(JsonText(copy), R"({ "a" : [2.50, 1, "s"], "d" : ")" + std::string(100, 'x') + "\" }");
  FreeNode(copy);

  // A container of one parse given to another: each frees what is its own.
  TJsonNode* other = Parse(R"([{"z": 1.25}])");
  AddElement(other, b);
  DeleteElement(e, 0);
  FreeNode(e);
  TJsonNode* z = ExtractElement(other, 0);
  DeleteMemberByName(z, "z");
  DeleteElement(other, 0);  // the container of the first parse
  EXPECT_EQ(JsonText(other), "[]");
  FreeNode(other);
  FreeNode(z);
}

TEST(ParsedNodes, JsonLinesShareOneParse) {
  TJsonNode* root = nullptr;
  ASSERT_TRUE(ParseJsonLines("1.50\n{\"a\": [true]}\n\n\"x\"\n", root));
  EXPECT_EQ(JsonText(root), "[1.50, { \"a\" : [true] }, \"x\"]");
  TJsonNode* object = ExtractElement(root, 1);
  FreeNode(root);
  EXPECT_EQ(JsonText(object), "{ \"a\" : [true] }");
  FreeNode(object);
  ASSERT_FALSE(ParseJsonLines("[1]\n[2\n", root));
  EXPECT_EQ(root, nullptr);
}

// Objects of one parse with the same names share them: an edit of one never
// shows in another, also where a member comes and goes or the object leaves.
TEST(ParsedNodes, ObjectsWithTheSameNamesStayIndependent) {
  std::string json = "[";
  for (int i = 0; i < 3; ++i) json += R"({"a": 1, "b": [2], "c": {"x": 3}},)";
  std::string wide = "{";
  for (int i = 0; i < 40; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
  json += wide + "}, " + wide + "}, {\"c\": 4, \"b\": 5, \"a\": 6}, {\"a\": 7, \"b\": 8}]";
  TJsonNode* root = Parse(json);
  ASSERT_NE(root, nullptr);

  AddMemberBoolean(Item(root, 0), "d", true);
  DeleteMemberByName(Item(root, 1), "a");
  TJsonNode* moved = ExtractMember(Item(root, 2), 2);
  AddMember(Item(root, 1), "a", moved);  // the name from another object's names
  DeleteMemberByName(Item(root, 3), "k7");
  AddMemberFloat(Item(root, 4), "k40", 40);
  EXPECT_EQ(JsonText(Item(root, 0)), R"({ "a" : 1, "b" : [2], "c" : { "x" : 3 }, "d" : true })");
  EXPECT_EQ(JsonText(Item(root, 1)), R"({ "b" : [2], "c" : { "x" : 3 }, "a" : { "x" : 3 } })");
  EXPECT_EQ(JsonText(Item(root, 2)), R"({ "a" : 1, "b" : [2] })");
  EXPECT_EQ(IndexOfMember(Item(root, 3), "k7"), -1);
  EXPECT_EQ(IndexOfMember(Item(root, 3), "k39"), 38);
  EXPECT_EQ(IndexOfMember(Item(root, 4), "k7"), 7);
  EXPECT_EQ(IndexOfMember(Item(root, 4), "k40"), 40);
  EXPECT_EQ(IndexOfMember(Item(root, 5), "a"), 2);  // the same names in another order
  EXPECT_EQ(MemberName(Item(root, 6), 1), "b");      // a shorter list of the same start

  TJsonNode* copy = CloneNode(Item(root, 4));
  TJsonNode* taken = ExtractElement(root, 4);
  FreeNode(root);
  DeleteMember(taken, 0);
  EXPECT_EQ(Count(copy), 41);
  EXPECT_EQ(MemberName(copy, 0), "k0");
  EXPECT_EQ(IndexOfMember(taken, "k40"), 39);
  FreeNode(taken);
  FreeNode(copy);

  // Equal names in a list that looks like a shared one still fail the parse.
  TJsonNode* failed = nullptr;
  EXPECT_FALSE(ParseJsonText(R"([{"a": 1, "b": 2}, {"a": 1, "a": 2}])", failed, 65001));
  EXPECT_FALSE(ParseJsonText("[" + wide + "}, " + wide + R"(, "k3": 0}])", failed, 65001));
  EXPECT_EQ(failed, nullptr);
}

// Texts live behind their node until an edit makes them longer, then on the
// heap, and back when they fit again.
TEST(ParsedNodes, TextsMoveBetweenTheirRoomAndTheHeap) {
  TJsonNode* root = Parse(R"(["", "abcdefghij", 1.50, 2.5e+300])");
  ASSERT_NE(root, nullptr);
  const std::string cases[] = {"abcdefghijklmnop", "", "abcdefghijklmnopq", std::string(300, 'y'), "12345678", "z"};
  for (int i : {0, 1})
    for (const std::string& text : cases) {
      SetFromText(Item(root, i), text);
      EXPECT_EQ(StringValue(Item(root, i)), text);
    }
  TJsonNode* s = Item(root, 1);
  SetFromText(s, std::string(40, 'q'));
  SetFromText(s, StringValue(s).substr(3, 20));  // from its own heap text
  EXPECT_EQ(StringValue(s), std::string(20, 'q'));
  SetFromText(s, StringValue(s).substr(1, 5));  // back into its room
  EXPECT_EQ(StringValue(s), "qqqqq");
  SetFromText(s, StringValue(s).substr(1));
  EXPECT_EQ(StringValue(s), "qqqq");

  const std::string numbers[] = {"1.123456789012345678", "-0.0", "7e-3", "123456789.123456789e-10", "1"};
  for (int i : {2, 3})
    for (const std::string& text : numbers) {
      SetFromText(Item(root, i), text);
      EXPECT_EQ(FloatSourceText(Item(root, i)), text);
    }
  TJsonNode* copy = CloneNode(root);
  FreeNode(root);
  EXPECT_EQ(JsonText(copy), R"(["z", "qqqq", 1, 1])");
  FreeNode(copy);
}

// A parsed text of any length lies in the room right behind its node, a
// copied float's too; none of them takes a heap block of its own.
TEST(ParsedNodes, ParsedTextsLieRightBehindTheirNodes) {
  TJsonNode* root = Parse(R"(["abcdefghi", "x", "a text of forty bytes, well past a room",)"
                          R"( -12345.678901, 1.5, 123456789012345678901234567890.5])");
  ASSERT_NE(root, nullptr);
  auto behind = [](const TJsonNode* node, std::string_view text) {
    const char* start = reinterpret_cast<const char*>(node);
    return text.data() > start && text.data() <= start + 32;  // past the node's header, not elsewhere
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(behind(Item(root, i), StringValue(Item(root, i)))) << i;
  for (int i = 3; i < 6; ++i) {
    EXPECT_TRUE(behind(Item(root, i), FloatSourceText(Item(root, i)))) << i;
    TJsonNode* copy = CloneNode(Item(root, i));
    EXPECT_EQ(FloatSourceText(copy), FloatSourceText(Item(root, i)));
    EXPECT_TRUE(behind(copy, FloatSourceText(copy))) << i;
    FreeNode(copy);
  }
  FreeNode(root);
}

// A parse freed in one step must still free what one edit put on the heap
// (the leak check of the native build watches each case).
TEST(ParsedNodes, OneEditOnTheHeapIsFreedWithTheDocument) {
  const std::string longText(64, 'w');
  const std::function<void(TJsonNode*)> edits[] = {
      [&](TJsonNode* root) { SetFromText(Item(Item(root, 0), 0), longText); },
      [&](TJsonNode* root) { SetFromText(Item(Item(root, 0), 1), "1.0000000000000000000000000001"); },
      [&](TJsonNode* root) { AddString(Item(Item(root, 0), 2), "new"); },
      [&](TJsonNode* root) { AddElement(Item(Item(root, 1), 1), NewObject()); },
      [&](TJsonNode* root) { AddMemberBoolean(Item(root, 1), "z", true); },
      [&](TJsonNode* root) { DeleteMember(Item(root, 1), 0); },
      [&](TJsonNode* root) { DeleteMemberByName(Item(root, 1), "k"); },
      [&](TJsonNode* root) { FreeNode(ExtractMember(Item(root, 1), 0)); },
      [&](TJsonNode* root) { AddElement(Item(Item(root, 1), 1), ExtractElement(Item(root, 0), 2)); },
      [&](TJsonNode* root) {  // another parse's container inside this one
        AddElement(Item(Item(root, 0), 2), Parse(R"([{"q": "tiny"}])"));
      },
  };
  for (const auto& edit : edits) {
    TJsonNode* root = Parse(R"([["short", 1.5, []], {"k": "v", "m": [1]}])");
    ASSERT_NE(root, nullptr);
    EXPECT_NO_THROW(edit(root));
    TJsonNode* other = Parse(R"([{"k": "v"}])");  // unchanged, freed while the edited one lives
    FreeNode(other);
    FreeNode(root);
  }
  // A text back in its room leaves nothing on the heap.
  TJsonNode* root = Parse(R"(["short"])");
  SetFromText(Item(root, 0), longText);
  SetFromText(Item(root, 0), "s");
  FreeNode(root);
}

// A document of floats whose texts differ from every other document's.
std::string Floats(int seed, std::vector<std::string>& texts) {
  std::string json = "[";
  for (int i = 0; i < 2000; ++i) {
    std::string text = std::to_string(seed) + "." + std::to_string(i) + "0e" + std::to_string(i % 7);
    texts.push_back(text);
    json += (i ? "," : "") + text;
  }
  return json + "]";
}

TEST(ParsedNodes, ParsesOnTwoThreadsKeepTheirOwnNumberTexts) {
  std::vector<std::string> texts[2];
  const std::string json[2] = {Floats(11, texts[0]), Floats(222, texts[1])};
  int mismatches[2] = {0, 0};
  int failures[2] = {0, 0};
  auto run = [&](int which) {
    for (int round = 0; round < 60; ++round) {
      TJsonNode* root = nullptr;
      if (!ParseJsonText(json[which], root, 65001)) {
        ++failures[which];
        continue;
      }
      for (int i = 0; i < Count(root); ++i)
        if (FloatSourceText(Item(root, i)) != texts[which][static_cast<size_t>(i)]) ++mismatches[which];
      FreeNode(root);
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  for (int which : {0, 1}) {
    EXPECT_EQ(failures[which], 0) << which;
    EXPECT_EQ(mismatches[which], 0) << which;
  }
}

} // namespace
} // namespace quorvel
