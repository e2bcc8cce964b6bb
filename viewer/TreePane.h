// The tree pane's path search: where a node lies below the root, as child
// indexes, bounded so that no document can deepen the recursion.
#pragma once

#include <array>
#include <cstdint>

namespace quorvel {

class TJsonNode;

constexpr int32_t kMaxTreePathDepth = 128;

struct TChildIndexPath {
  std::array<int32_t, kMaxTreePathDepth> index{};
  int32_t length = 0;  // the node's depth below the root
};

// Depth-first in document order, comparing nodes by identity: true when
// target lies in node's subtree (node itself at depth). Targets deeper than
// kMaxTreePathDepth levels are not found.
bool FindChildIndexPath(const TJsonNode* node, const TJsonNode* target, int32_t depth, TChildIndexPath& path);

} // namespace quorvel
