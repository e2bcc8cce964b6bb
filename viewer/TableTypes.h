// The grid's table arrays, in plain types: the window-free routines that
// read or fill them and the viewer share these.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

class TJsonNode;

// Table arrays of the grid. Nodes are borrowed from the document. The cell
// texts (TUnicodeRow, TUnicodeRows) are kept in one buffer: viewer/UnicodeRows.h.
using TJsonDataArray = std::vector<TJsonNode*>;
using TJsonDataRows = std::vector<TJsonDataArray>;
using TIntegerArray = std::vector<int32_t>;
// The values collected while a flat table is built, row after row in
// collection order: the index of each value's key path in the build's key
// union, and the node. One buffer serves all rows (see viewer/FlatTableLogic.h).
using TRowKeyList = std::vector<std::pair<int32_t, TJsonNode*>>;
// Filter texts kept across a tree selection: (header text, filter text).
using TFilterTextList = std::vector<std::pair<std::u16string, std::u16string>>;

} // namespace quorvel
