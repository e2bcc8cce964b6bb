// The node work behind inserting and deleting rows and columns: finding a
// node's container, following a flat column's key path, blank copies of a
// row, unique member names and inserting a member at a place. Window-free;
// the viewer's StructureEdit.cpp asks the questions and refreshes the views.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonNode.h"
#include "viewer/FlatTableLogic.h"  // key paths

namespace quorvel {

// The container under root (root included) that holds target directly, and
// target's index there. False (parent none, index -1) when there is none.
bool FindParentOf(TJsonNode* root, const TJsonNode* target, TJsonNode*& parent, int32_t& index);

// The object that holds the path's last key, and that key. True only when
// every segment before the last names an object member and the last names a
// member of that object; a path that passes through an array never resolves.
bool ResolveKeyPath(TJsonNode* object, std::string_view path, TJsonNode*& holder, std::string& lastKey);

// A key path split once, to be followed in many objects (every row of a
// flat column) as ResolveKeyPath follows it: Find gives the holder and the
// index of the last key's member there.
class TKeyPathWalk {
 public:
  explicit TKeyPathWalk(std::string_view path);
  bool Find(TJsonNode* object, TJsonNode*& holder, int32_t& member) const;

 private:
  std::vector<std::string> FNames;  // none for the empty path
};

// Deletes (and frees) the member that the path names; false changes nothing.
bool DeleteKeyPath(TJsonNode* object, std::string_view path);

// A new node of the template's shape with every scalar blanked: a number
// becomes the 32-bit 0, a string "", a boolean false, null stays null, an
// array is empty, an object keeps its names with blanked values. None gives
// null. The caller owns the result.
TJsonNode* NewBlankValueLike(const TJsonNode* templateNode);

// base when the object has no member of that name, else base followed by
// the first of 1, 2, 3, ... that gives a free name (names match case-sensitively).
std::string MakeUniqueKey(const TJsonNode* object, std::string_view base);

// Adds key with value as the member right after position after (clamped to
// -1 .. count - 1), the other members keeping their order. False (the caller
// keeps value) when object or value is missing, object is no object or key is
// taken. On success the object owns value. Only running out of memory throws,
// and then nothing has changed and the caller keeps value.
bool InsertMemberAt(TJsonNode* object, int32_t after, std::string_view key, TJsonNode* value);

} // namespace quorvel
