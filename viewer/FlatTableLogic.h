// Flat tables: the nested content of an array's or an object's items spread
// into columns named by key paths. Collecting decides whether a node fits a
// level and gathers each row's values; the viewer applies the result
// (FlatTable.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/OrderedNames.h"
#include "viewer/TableTypes.h"
#include "viewer/ViewerIds.h"

namespace quorvel {

// Joins the segments of a key path (member names, element indexes). A name
// may hold the separator itself: inside a segment the separator and the
// escape are each preceded by the escape, so two different sequences of
// names are always two key paths.
constexpr char kKeyPathSeparator = '\x01';
constexpr char kKeyPathEscape = '\x02';

enum class TFlatShape { ArrayOfArrays, ArrayOfObjects, ObjectOfObjects };

// What one level of a node yields before anything of the viewer changes.
struct TFlatCollection {
  TFlatShape shape = TFlatShape::ArrayOfObjects;
  TOrderedNames keys;           // the key union, in first-appearance order
  TRowKeyList values;           // every row's key list, one after the other
  std::vector<size_t> rowEnds;  // row i's list ends before values[rowEnds[i]]
  uint8_t kind = flatNone;      // flatSameKeys when every row has exactly the union's key paths, else flatMixedKeys

  size_t RowCount() const { return rowEnds.size(); }
  size_t RowBegin(size_t row) const { return row == 0 ? 0 : rowEnds[row - 1]; }
};

// The key path of a segment below prefix; a null prefix is the row's own
// level (an empty prefix is a member with an empty name).
std::string JoinKeyPath(const std::string* prefix, std::string_view segment);
// The segments of a key path, as the document names them.
std::vector<std::string> SplitKeyPath(std::string_view keyPath);
// A flat column's name: the segments joined by "." (UTF-8).
std::string KeyPathName(std::string_view keyPath);
// The column header of a key path: its name, decoded.
std::u16string KeyPathHeader(std::string_view keyPath);

// The row collectors; each appends to list and adds new key paths to keys.
bool CollectArrayRow(TJsonNode* row, TOrderedNames& keys, TRowKeyList& list);
bool CollectObjectRow(TJsonNode* object, int32_t level, const std::string* prefix, TOrderedNames& keys,
                      TRowKeyList& list);
bool CollectMemberRow(TJsonNode* object, int32_t level, const std::string* prefix, TOrderedNames& keys,
                      TRowKeyList& list);

// Collects every row of node at one level; false when the node does not fit,
// also when its collection would not fit in memory.
bool CollectFlatTable(TJsonNode* node, int32_t level, TFlatCollection& out);

// The highest level worth trying: above the node's nesting depth every level
// gives the same answer, so a huge level from the settings costs no more.
int32_t EffectiveFlatLevel(const TJsonNode* node, int32_t highest);

} // namespace quorvel
