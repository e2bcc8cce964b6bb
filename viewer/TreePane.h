// The tree pane's path search: where a node lies below the root, as child
// indexes, bounded so that no document can deepen the recursion; and the
// range groups in which the children of a large container are shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// A container of more than kTreeGroupThreshold children shows them in groups
// of kTreeGroupSize consecutive items, each group an item of its own labelled
// by its range and filled when it is first expanded. The tree control frees
// its items in time that grows with the square of their count (10,000 items:
// 16 ms under Wine, 100,000: 0.85 s), so no expansion adds more than this many.
constexpr int32_t kTreeGroupThreshold = 10000;
constexpr int32_t kTreeGroupSize = 1000;

// One group item: the container and the range of its children it stands for.
struct TTreeGroup {
  TJsonNode* container = nullptr;
  int32_t first = 0;
  int32_t count = 0;
};

// A tree item's data: a node item carries its node's address (always even), a
// group item its number in the viewer's list of groups, shifted and marked odd.
inline bool IsTreeGroupData(intptr_t itemData) { return (itemData & 1) != 0; }
inline intptr_t TreeGroupData(size_t group) { return static_cast<intptr_t>(group << 1) | 1; }
inline size_t TreeGroupNumber(intptr_t itemData) { return static_cast<size_t>(itemData) >> 1; }

// The label of the group of children first..last: "[0 … 999]".
std::u16string TreeGroupLabel(int32_t first, int32_t last);

} // namespace quorvel
