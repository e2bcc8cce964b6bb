// The tree pane's path search: where a node lies below the root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "tests/logic/TestDocument.h"
#include "viewer/TreePane.h"

using namespace quorvel;

namespace {

using Doc = testing_support::TTestDocument;

// The search matches nodes by pointer, not by value: the 1 at index 1 equals the one at index 0
// but is found at 1.
TEST(TreePathTest, FindsNodesByIdentityInDocumentOrder) {
  Doc doc(R"([1, 1, {"a": [2, 3]}])");
  TJsonNode* root = doc.root();
  TChildIndexPath path;
  ASSERT_TRUE(FindChildIndexPath(root, Item(root, 1), 0, path));
  EXPECT_EQ(path.length, 1);
  EXPECT_EQ(path.index[0], 1) << "the equal value at index 0 is another node";

  TJsonNode* three = Item(Item(Item(root, 2), 0), 1);
  ASSERT_TRUE(FindChildIndexPath(root, three, 0, path));
  ASSERT_EQ(path.length, 3);
  EXPECT_EQ(path.index[0], 2);
  EXPECT_EQ(path.index[1], 0);
  EXPECT_EQ(path.index[2], 1);

  // The root itself is found, with an empty path.
  ASSERT_TRUE(FindChildIndexPath(root, root, 0, path));
  EXPECT_EQ(path.length, 0);

  Doc other("[1]");
  // A node of another document, and nullptr, are not found.
  EXPECT_FALSE(FindChildIndexPath(root, other.root(), 0, path));
  EXPECT_FALSE(FindChildIndexPath(root, nullptr, 0, path));
}

TEST(TreePathTest, SearchStopsBelow128Levels) {
  // 130 nested arrays around a number: the arrays lie 0 to 129 levels down.
  Doc doc(std::string(130, '[') + "1" + std::string(130, ']'));
  ASSERT_NE(doc.root(), nullptr);
  // Walks first children down to the number: 130 arrays plus the number make 131 nodes.
  std::vector<TJsonNode*> chain = {doc.root()};
  while (Count(chain.back()) > 0) chain.push_back(Item(chain.back(), 0));
  ASSERT_EQ(chain.size(), 131u);

  TChildIndexPath path;
  // The node 128 levels down fills all 128 entries of the path; anything deeper is not found.
  ASSERT_TRUE(FindChildIndexPath(doc.root(), chain[128], 0, path));
  EXPECT_EQ(path.length, 128);
  EXPECT_EQ(path.index[127], 0);
  EXPECT_FALSE(FindChildIndexPath(doc.root(), chain[129], 0, path));
  EXPECT_FALSE(FindChildIndexPath(doc.root(), chain[130], 0, path));
}

} // namespace
