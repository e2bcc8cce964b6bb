#include "viewer/StructureEditLogic.h"

#include <utility>
#include <vector>

namespace quorvel {

namespace {

bool IsContainer(const TJsonNode* node) { return Kind(node) == jkArray || Kind(node) == jkObject; }

// Frees the node on every path that does not hand it on.
class TOwnedNode {
 public:
  explicit TOwnedNode(TJsonNode* node) : FNode(node) {}
  ~TOwnedNode() { FreeNode(FNode); }
  TOwnedNode(const TOwnedNode&) = delete;
  TOwnedNode& operator=(const TOwnedNode&) = delete;
  TJsonNode* Get() const { return FNode; }
  TJsonNode* Release() { return std::exchange(FNode, nullptr); }

 private:
  TJsonNode* FNode;
};

} // namespace

bool FindParentOf(TJsonNode* root, const TJsonNode* target, TJsonNode*& parent, int32_t& index) {
  parent = nullptr;
  index = -1;
  if (!root || !target || !IsContainer(root)) return false;
  const int32_t count = Count(root);
  // A node has one container, so looking at the children before descending
  // finds the same one; the viewer's rows are direct children.
  for (int32_t i = 0; i < count; ++i) {
    if (Item(root, i) == target) {
      parent = root;
      index = i;
      return true;
    }
  }
  // The reader's nesting limit bounds this recursion.
  for (int32_t i = 0; i < count; ++i)
    if (FindParentOf(Item(root, i), target, parent, index)) return true;
  return false;
}

// The walk of ResolveKeyPath over names split beforehand; holder is set
// whenever the last name is looked up, member is its index there or -1.
static bool Resolve(TJsonNode* object, const std::vector<std::string>& names, TJsonNode*& holder, int32_t& member) {
  holder = nullptr;
  member = -1;
  if (Kind(object) != jkObject || names.empty()) return false;
  TJsonNode* current = object;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    int32_t at = IndexOfMember(current, names[i]);
    if (at < 0) return false;
    current = Item(current, at);
    if (Kind(current) != jkObject) return false;
  }
  if (names.back().empty()) return false;
  holder = current;
  member = IndexOfMember(holder, names.back());
  return member >= 0;
}

bool ResolveKeyPath(TJsonNode* object, std::string_view path, TJsonNode*& holder, std::string& lastKey) {
  holder = nullptr;
  lastKey.clear();
  if (path.empty() || Kind(object) != jkObject) return false;
  std::vector<std::string> names = SplitKeyPath(path);
  int32_t member = -1;
  const bool found = Resolve(object, names, holder, member);
  if (holder) lastKey = std::move(names.back());
  return found;
}

TKeyPathWalk::TKeyPathWalk(std::string_view path) {
  if (!path.empty()) FNames = SplitKeyPath(path);
}

bool TKeyPathWalk::Find(TJsonNode* object, TJsonNode*& holder, int32_t& member) const {
  return Resolve(object, FNames, holder, member);
}

bool DeleteKeyPath(TJsonNode* object, std::string_view path) {
  TJsonNode* holder = nullptr;
  int32_t member = -1;
  if (!TKeyPathWalk(path).Find(object, holder, member)) return false;
  DeleteMember(holder, member);
  return true;
}

TJsonNode* NewBlankValueLike(const TJsonNode* templateNode) {
  switch (Kind(templateNode)) {
    case jkNumber: return NewInteger(0);
    case jkString: return NewString("");
    case jkBoolean: return NewBoolean(false);
    case jkArray: return NewArray();
    case jkObject: {
      TOwnedNode copy(NewObject());
      // The template comes from a read document: its depth is within the nesting limit.
      for (int32_t i = 0, n = Count(templateNode); i < n; ++i) {
        TOwnedNode value(NewBlankValueLike(Item(templateNode, i)));
        AddMember(copy.Get(), MemberName(templateNode, i), value.Get());
        value.Release();
      }
      return copy.Release();
    }
    default: return NewNull();
  }
}

std::string MakeUniqueKey(const TJsonNode* object, std::string_view base) {
  std::string name(base);
  for (uint64_t n = 1; IndexOfMember(object, name) >= 0; ++n) {
    name.assign(base);
    name += std::to_string(n);
  }
  return name;
}

bool InsertMemberAt(TJsonNode* object, int32_t after, std::string_view key, TJsonNode* value) {
  if (Kind(object) != jkObject || !value) return false;
  if (IndexOfMember(object, key) >= 0) return false;
  const int32_t count = Count(object);
  if (after < -1) after = -1;
  if (after > count - 1) after = count - 1;

  // In place: the members behind move over by one, each node staying itself.
  InsertMember(object, after + 1, key, value);
  return true;
}

} // namespace quorvel
