// Flat tables in the viewer: the level search over the collection, and the
// grid's arrays and columns built from a collection.
#include <memory>
#include <string>

#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "viewer/FlatTableLogic.h"
#include "viewer/GridTable.h"
#include "viewer/uViewer.h"

namespace quorvel {

// A collection kept by an earlier call with apply false is used when FKeptFlat gives one back for
// this node and highest. Otherwise each level is collected afresh, and false means no level from 1
// up fits.
bool TJsonViewer::TryFlatTable(TJsonNode* node, int32_t highest, const std::u16string& missingText, bool apply) {
  std::shared_ptr<TFlatCollection> flat = FKeptFlat.Take(node, highest);
  if (!flat) {
    // Deeper levels are tried first. For example, highest 5 on a node nested 3 deep tries levels
    // 3, 2 and 1, and stops at the first one that fits.
    for (int32_t level = EffectiveFlatLevel(node, highest); level >= 1 && !flat; --level) {
      auto collected = std::make_shared<TFlatCollection>();
      if (CollectFlatTable(node, level, *collected)) flat = std::move(collected);
    }
    if (!flat) return false;
  }
  if (apply) {
    ApplyFlatTable(node, *flat, missingText);
  } else {
    // Only checking here: the collection is kept, so a later applying call can use it without
    // collecting again.
    FKeptFlat.Keep(std::move(flat), node, highest);
  }
  return true;
}

void TJsonViewer::ApplyFlatTable(TJsonNode* node, const TFlatCollection& flat, const std::u16string& missingText) {
  // An object of objects gets a leading "Attribute" column for each member's name, which moves
  // every key column right by one.
  size_t firstKey = flat.shape == TFlatShape::ObjectOfObjects ? 1 : 0;
  size_t columns = firstKey + flat.keys.size();
  FColumnKeys.assign(columns, std::string());
  FColumnNames.assign(columns, std::string());
  if (firstKey == 1) {
    InsertGridColumn(FGrid, 0, u"Attribute");
    FColumnNames[0] = "Attribute";
  }
  for (size_t j = 0; j < flat.keys.size(); ++j) {
    InsertGridColumn(FGrid, static_cast<int32_t>(firstKey + j), KeyPathHeader(flat.keys[j]));
    FColumnKeys[firstKey + j] = flat.keys[j];
    FColumnNames[firstKey + j] = KeyPathName(flat.keys[j]);
  }

  size_t rows = flat.RowCount();
  FRowNodes.resize(rows);
  FCells.Reserve(rows, rows * columns);
  FCellNodes.resize(rows);
  TTextMaker maker;
  for (size_t i = 0; i < rows; ++i) {
    FRowNodes[i] = Item(node, static_cast<int32_t>(i));
    TJsonDataArray& cellNodes = FCellNodes[i];
    FCells.AddRow(columns, missingText);
    // A cell that no value of its row reaches keeps missingText and a null node.
    cellNodes.assign(columns, nullptr);
    if (firstKey == 1) FCells.SetText(i, 0, maker.Name(MemberName(node, static_cast<int32_t>(i))));
    // The first pair of a key path gives the cell; its display text is made once.
    for (size_t v = flat.RowBegin(i); v < flat.rowEnds[i]; ++v) {
      // Key index plus firstKey gives the column. For example, key 2 of an object of objects lands
      // in column 3.
      size_t c = firstKey + static_cast<size_t>(flat.values[v].first);
      if (cellNodes[c]) continue;
      cellNodes[c] = flat.values[v].second;
      FCells.SetText(i, c, maker.Display(flat.values[v].second));
    }
  }
  FIsFlatTable = true;
  FFlatKind = flat.kind;
}

} // namespace quorvel
