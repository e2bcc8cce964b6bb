// What the filter row decides without a window: the filter language, which
// data rows a pass keeps, the current cell after a pass, and the filter
// texts carried over to the next table.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

class TJsonNode;

// True when the cell matches the filter text. An empty filter matches every
// cell; unless caseSensitive, only A-Z fold to a-z. "=rest" equality, "!rest"
// exclusion, "<rest" and ">rest" numeric when both read as numbers, else by
// code units; anything else (one-character texts too) a substring test.
bool MatchFilter(std::u16string_view cell, std::u16string_view filter, bool caseSensitive);

// One filter text prepared for a pass: the same answers as MatchFilter,
// with the filter's operator, folding and number read once. Not shared
// between threads (it keeps a work buffer).
class TFilterMatcher {
 public:
  TFilterMatcher(std::u16string_view filter, bool caseSensitive);
  bool MatchesAll() const { return kind_ == kAll; }
  bool Matches(std::u16string_view cell) const;

 private:
  enum TKind { kAll, kEquals, kExcludes, kLess, kGreater, kContains };
  TKind kind_ = kAll;
  bool fold_ = true;
  std::u16string operand_;  // folded when fold_
  bool operandIsNumber_ = false;
  double operandNumber_ = 0;
  mutable std::u16string buffer_;
};

// The data rows, in ascending order, whose cells match the filter of every
// column. filters has one text per column; Table gives size() (rows) and
// Text(row, col).
template <typename Table>
std::vector<int32_t> FilterRows(const Table& cells, const std::vector<std::u16string>& filters, bool caseSensitive) {
  std::vector<std::pair<size_t, TFilterMatcher>> active;
  for (size_t c = 0; c < filters.size(); ++c) {
    TFilterMatcher matcher(filters[c], caseSensitive);
    if (!matcher.MatchesAll()) active.emplace_back(c, std::move(matcher));
  }
  std::vector<int32_t> rows;
  const size_t count = cells.size();
  if (active.empty()) {
    rows.resize(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
  }
  rows.reserve(count / 4);
  for (size_t r = 0; r < count; ++r) {
    bool keep = true;
    for (const auto& [col, matcher] : active)
      if (!matcher.Matches(cells.Text(r, col))) {
        keep = false;
        break;
      }
    if (keep) rows.push_back(static_cast<int32_t>(r));
  }
  return rows;
}

struct TCurrentCell {
  int32_t row = -1;
  int32_t col = 0;
};
// The current cell after a pass: the remembered node's first view row when it
// is still shown, else the old row clamped to the last view row (-1 stays
// -1, and with no view rows the row is -1 and the column stays as it was);
// the remembered column, or 0 when it is outside the columns.
TCurrentCell ChooseCurrentCellAfterFilter(const std::vector<TJsonNode*>& viewRowNodes, const TJsonNode* rememberedNode,
                                          int32_t oldRow, int32_t rememberedCol, int32_t columnCount);

// Where an open cell editor's row stands after a pass: the view row that
// now shows its data row, or -1 when the row is filtered out.
int32_t FindViewRowOfDataRow(const std::vector<int32_t>& viewRows, int32_t dataRow);

// Header texts of the carried-over filters compare through this seam
// (without regard to letter case).
using THeaderTextsEqual = bool (*)(std::u16string_view a, std::u16string_view b);
using TSavedFilterTexts = std::vector<std::pair<std::u16string, std::u16string>>;

// Stores a non-empty filter under its header; a header already stored (as
// equal judges) gets the new filter, so of two such columns the later wins.
void StoreFilterText(TSavedFilterTexts& list, std::u16string_view header, std::u16string_view filter,
                     THeaderTextsEqual equal);
// The filter stored under the header, or null.
const std::u16string* FindFilterText(const TSavedFilterTexts& list, std::u16string_view header,
                                     THeaderTextsEqual equal);

} // namespace quorvel
