// Nodes of a parse live in one arena of that parse: edits mix them with heap
// nodes, hand them out and take them in, and every node operation keeps its
// ownership rules (the native build's leak and address checks watch the
// arena go exactly when its last container goes). Parses on two threads at
// once keep their own number texts.
#include <gtest/gtest.h>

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
