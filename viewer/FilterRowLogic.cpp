/*
 * Implements the filter language and the choices around a filter pass. A TFilterMatcher reads one
 * filter text once: its operator prefix, its ASCII folding and, for < and >, its numeric operand.
 * Matches then tests each cell against it while FilterRows walks the table. After the pass,
 * ChooseCurrentCellAfterFilter and FindViewRowOfDataRow place the current cell and an open editor
 * on the new view rows. StoreFilterText and FindFilterText keep filters by header text, compared
 * through the caller's equal function.
 */
#include "viewer/FilterRowLogic.h"

#include "model/NumberText.h"
#include "viewer/SortingLogic.h"

namespace quorvel {

namespace {

// Only ASCII A-Z fold ('A' + 32 is 'a'); any other unit, such as 'É', is returned as it is.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string FoldAll(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = Fold(c);
  return out;
}

// Code-unit order of the cell (folded when fold) against an operand that
// is already folded: <0, 0 or >0, a prefix ordering first.
int CompareUnits(std::u16string_view cell, std::u16string_view operand, bool fold) {
  size_t n = cell.size() < operand.size() ? cell.size() : operand.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t a = fold ? Fold(cell[i]) : cell[i];
    if (a != operand[i]) return a < operand[i] ? -1 : 1;
  }
  if (cell.size() == operand.size()) return 0;
  return cell.size() < operand.size() ? -1 : 1;
}

bool EqualsFolded(std::u16string_view cell, std::u16string_view operand) {
  if (cell.size() != operand.size()) return false;
  for (size_t i = 0; i < cell.size(); ++i)
    if (Fold(cell[i]) != operand[i]) return false;
  return true;
}

// Whether the folded cell holds the folded, non-empty operand.
bool ContainsFolded(std::u16string_view cell, std::u16string_view operand) {
  const size_t m = operand.size();
  if (m > cell.size()) return false;
  // The operand is never empty here: an empty filter stays kAll, and an operator strips only texts
  // of two or more units.
  const char16_t first = operand[0];
  // last = cell.size() - m cannot wrap, because m <= cell.size() was checked. For example, cell
  // "abcd" and operand "cd" give last 2, so starts 0 to 2 are tried.
  for (size_t i = 0, last = cell.size() - m; i <= last; ++i) {
    if (Fold(cell[i]) != first) continue;
    size_t k = 1;
    while (k < m && Fold(cell[i + k]) == operand[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

} // namespace

TFilterMatcher::TFilterMatcher(std::u16string_view filter, bool caseSensitive) : fold_(!caseSensitive) {
  // An empty filter keeps kAll, so FilterRows leaves it out of the active matchers entirely.
  if (filter.empty()) return;
  std::u16string_view operand = filter;
  kind_ = kContains;
  // A single character such as "=" or "<" is a substring test for that character, not an operator
  // with an empty operand.
  if (filter.size() >= 2) {
    switch (filter[0]) {
      case u'=': kind_ = kEquals; break;
      case u'!': kind_ = kExcludes; break;
      case u'<': kind_ = kLess; break;
      case u'>': kind_ = kGreater; break;
      default: break;
    }
    // "<10" becomes kLess with operand "10", while "a<b" stays kContains with its whole text.
    if (kind_ != kContains) operand.remove_prefix(1);
  }
  operand_ = fold_ ? FoldAll(operand) : std::u16string(operand);
  // The number is read from the folded operand; folding changes only A-Z, which would not read as
  // a number either way.
  if (kind_ == kLess || kind_ == kGreater) operandIsNumber_ = TryReadNumber(operand_, operandNumber_);
}

bool TFilterMatcher::Matches(std::u16string_view cell) const {
  switch (kind_) {
    case kAll:
      return true;
    case kEquals:
      return fold_ ? EqualsFolded(cell, operand_) : cell == operand_;
    case kExcludes:
      return !(fold_ ? ContainsFolded(cell, operand_) : cell.find(operand_) != std::u16string_view::npos);
    case kContains:
      return fold_ ? ContainsFolded(cell, operand_) : cell.find(operand_) != std::u16string_view::npos;
    case kLess:
    case kGreater: {
      // Folding touches only A-Z, which reads the same in a number either way.
      double value = 0;
      if (operandIsNumber_ && ReadCellNumber(cell, buffer_, value))
        return kind_ == kLess ? value < operandNumber_ : value > operandNumber_;
      // When either side is no number, code-unit order decides. For example, ">b" against cell
      // "abc": 'a' < 'b' gives -1, so the cell does not match.
      int order = CompareUnits(cell, operand_, fold_);
      return kind_ == kLess ? order < 0 : order > 0;
    }
  }
  return false;
}

bool MatchFilter(std::u16string_view cell, std::u16string_view filter, bool caseSensitive) {
  return TFilterMatcher(filter, caseSensitive).Matches(cell);
}

TCurrentCell ChooseCurrentCellAfterFilter(const std::vector<TJsonNode*>& viewRowNodes, const TJsonNode* rememberedNode,
                                          int32_t oldRow, int32_t rememberedCol, int32_t columnCount) {
  TCurrentCell cell;
  const int32_t rows = static_cast<int32_t>(viewRowNodes.size());
  // With no view rows, the column is returned unchecked, even when it lies outside the columns.
  if (rows == 0) {
    cell.row = -1;
    cell.col = rememberedCol;
    return cell;
  }
  // If the remembered node is not found, the old row is the fallback; only the first view row
  // showing that node is taken.
  cell.row = oldRow;
  bool found = false;
  if (rememberedNode)
    for (int32_t i = 0; i < rows && !found; ++i)
      if (viewRowNodes[static_cast<size_t>(i)] == rememberedNode) {
        cell.row = i;
        found = true;
      }
  // An old row of 7 with 5 view rows becomes 4.
  if (cell.row > rows - 1) cell.row = rows - 1;
  if (cell.row < -1) cell.row = -1;
  cell.col = rememberedCol < 0 || rememberedCol >= columnCount ? 0 : rememberedCol;
  return cell;
}

int32_t FindViewRowOfDataRow(const std::vector<int32_t>& viewRows, int32_t dataRow) {
  for (size_t i = 0; i < viewRows.size(); ++i)
    if (viewRows[i] == dataRow) return static_cast<int32_t>(i);
  return -1;
}

void StoreFilterText(TSavedFilterTexts& list, std::u16string_view header, std::u16string_view filter,
                     THeaderTextsEqual equal) {
  // An empty filter is not stored, so the matching box in the next table keeps its own text.
  if (filter.empty()) return;
  // Updating the first equal header in place keeps one entry per header, so of two alike columns
  // the later filter wins.
  for (auto& [storedHeader, storedFilter] : list)
    if (equal(storedHeader, header)) {
      storedFilter.assign(filter);
      return;
    }
  list.emplace_back(std::u16string(header), std::u16string(filter));
}

const std::u16string* FindFilterText(const TSavedFilterTexts& list, std::u16string_view header,
                                     THeaderTextsEqual equal) {
  for (const auto& [storedHeader, storedFilter] : list)
    if (equal(storedHeader, header)) return &storedFilter;
  return nullptr;
}

} // namespace quorvel
