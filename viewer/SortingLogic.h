// What sorting decides without a window: the order of two cell texts, the
// stable top-down merge sort of the view rows, and a faster way to the very
// same order for large tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

// The locale comparison, behind a seam so that the comparator runs natively
// with a stand-in: 1 less, 2 equal, 3 greater (as CompareStringEx answers),
// 0 when the comparison failed.
using TLocaleCompare = int (*)(std::u16string_view a, std::u16string_view b);

// -1, 0 or 1: as numbers when both texts read as numbers (a NaN equal to every
// number), else by the locale comparison, else by UTF-16 code units.
int32_t CompareCellTextWith(std::u16string_view a, std::u16string_view b, TLocaleCompare locale);
// The same with the user's locale (Sorting.cpp): CompareStringEx with
// NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_DIGITSASNUMBERS.
int32_t CompareCellText(std::u16string_view a, std::u16string_view b);
int SystemLocaleCompare(std::u16string_view a, std::u16string_view b);

// Sorts rows[first..last] (inclusive) in place: top-down, the left entry
// winning every tie (compare(left, right) <= 0), so equal keys keep their
// order. buffer has at least last + 1 entries.
template <typename Compare>
void MergeSortRange(std::vector<int32_t>& rows, std::vector<int32_t>& buffer, int32_t first, int32_t last,
                    Compare& compare) {
  if (last <= first) return;
  int32_t middle = first + (last - first) / 2;
  MergeSortRange(rows, buffer, first, middle, compare);
  MergeSortRange(rows, buffer, middle + 1, last, compare);
  int32_t left = first, right = middle + 1, out = first;
  while (left <= middle && right <= last) {
    if (compare(rows[static_cast<size_t>(left)], rows[static_cast<size_t>(right)]) <= 0)
      buffer[static_cast<size_t>(out++)] = rows[static_cast<size_t>(left++)];
    else
      buffer[static_cast<size_t>(out++)] = rows[static_cast<size_t>(right++)];
  }
  while (left <= middle) buffer[static_cast<size_t>(out++)] = rows[static_cast<size_t>(left++)];
  while (right <= last) buffer[static_cast<size_t>(out++)] = rows[static_cast<size_t>(right++)];
  for (int32_t i = first; i <= last; ++i) rows[static_cast<size_t>(i)] = buffer[static_cast<size_t>(i)];
}

// Keys read once per sort: each text's number, and each distinct text's rank
// among the column's texts by the locale comparison. Comparing two keys gives
// what CompareCellTextWith gives for their texts. When the locale comparison
// fails for any pair, no ranks are made (usable() is false) and the plain
// comparator must be used, with its code-unit fallback per pair.
class TSortKeys {
 public:
  TSortKeys(const std::vector<std::u16string_view>& texts, TLocaleCompare locale);
  bool usable() const { return usable_; }
  int32_t Compare(size_t a, size_t b) const {
    if (isNumber_[a] && isNumber_[b])
      return number_[a] < number_[b] ? -1 : number_[a] > number_[b] ? 1 : 0;
    return rank_[a] < rank_[b] ? -1 : rank_[a] > rank_[b] ? 1 : 0;
  }

 private:
  bool usable_ = true;
  std::vector<bool> isNumber_;
  std::vector<double> number_;
  std::vector<int32_t> rank_;
};

// Sorts the view rows by the texts of one column as MergeSortRange does with
// CompareCellTextWith (negated when descending), with keys read once.
// Table gives Text(row, col).
template <typename Table>
void SortViewRows(std::vector<int32_t>& viewRows, const Table& cells, size_t col, bool descending,
                  TLocaleCompare locale) {
  const size_t n = viewRows.size();
  if (n < 2) return;
  std::vector<std::u16string_view> texts(n);
  for (size_t i = 0; i < n; ++i) texts[i] = cells.Text(static_cast<size_t>(viewRows[i]), col);
  // The sort runs on places in viewRows: the same comparisons, keys by place.
  std::vector<int32_t> places(n), buffer(n);
  for (size_t i = 0; i < n; ++i) places[i] = static_cast<int32_t>(i);
  TSortKeys keys(texts, locale);
  if (keys.usable()) {
    auto compare = [&](int32_t a, int32_t b) {
      int32_t r = keys.Compare(static_cast<size_t>(a), static_cast<size_t>(b));
      return descending ? -r : r;
    };
    MergeSortRange(places, buffer, 0, static_cast<int32_t>(n - 1), compare);
  } else {
    auto compare = [&](int32_t a, int32_t b) {
      int32_t r = CompareCellTextWith(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)], locale);
      return descending ? -r : r;
    };
    MergeSortRange(places, buffer, 0, static_cast<int32_t>(n - 1), compare);
  }
  for (size_t i = 0; i < n; ++i) buffer[i] = viewRows[static_cast<size_t>(places[i])];
  viewRows.swap(buffer);
}

} // namespace quorvel
