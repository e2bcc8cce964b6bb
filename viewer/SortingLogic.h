// What sorting decides without a window: the order of two cell texts, the
// stable top-down merge sort of the view rows, and a faster way to the very
// same order for large tables.
#pragma once

#include <algorithm>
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

// TryReadNumber of a cell text through a reused buffer; texts whose first
// character (after blanks) can begin no number are refused without the call.
bool ReadCellNumber(std::u16string_view text, std::u16string& buffer, double& value);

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
template <typename T, typename Compare>
void MergeSortRange(std::vector<T>& rows, std::vector<T>& buffer, int32_t first, int32_t last, Compare& compare) {
  if (last <= first) return;
  int32_t middle = first + (last - first) / 2;
  MergeSortRange(rows, buffer, first, middle, compare);
  MergeSortRange(rows, buffer, middle + 1, last, compare);
  T* in = rows.data();
  T* out = buffer.data() + first;
  int32_t left = first, right = middle + 1;
  while (left <= middle && right <= last) {
    if (compare(in[left], in[right]) <= 0) *out++ = in[left++];
    else *out++ = in[right++];
  }
  while (left <= middle) *out++ = in[left++];
  while (right <= last) *out++ = in[right++];
  std::copy(buffer.data() + first, buffer.data() + last + 1, in + first);
}

// Keys read once per sort: each text's number, and each distinct text's rank
// among the column's texts by the locale comparison. Comparing two keys gives
// what CompareCellTextWith gives for their texts. When the locale comparison
// fails for any pair, no ranks are made (usable() is false) and the plain
// comparator must be used, with its code-unit fallback per pair.
// One view row during a keyed sort: its keys and its place in viewRows.
struct TSortItem {
  double number;
  int32_t rank;
  uint32_t place : 31;
  uint32_t isNumber : 1;
};

class TSortKeys {
 public:
  TSortKeys(const std::vector<std::u16string_view>& texts, TLocaleCompare locale);
  bool usable() const { return usable_; }
  bool IsNumber(size_t i) const { return isNumber_[i] != 0; }
  double Number(size_t i) const { return number_[i]; }
  int32_t Rank(size_t i) const { return rank_[i]; }
  int32_t Compare(size_t a, size_t b) const {
    if (isNumber_[a] && isNumber_[b])
      return number_[a] < number_[b] ? -1 : number_[a] > number_[b] ? 1 : 0;
    return rank_[a] < rank_[b] ? -1 : rank_[a] > rank_[b] ? 1 : 0;
  }

 private:
  bool usable_ = true;
  std::vector<uint8_t> isNumber_;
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
  TSortKeys keys(texts, locale);
  std::vector<int32_t> sorted(n);
  if (keys.usable()) {
    // Each entry carries its keys, so a merge reads its two runs in order.
    std::vector<TSortItem> items(n), work(n);
    for (size_t i = 0; i < n; ++i)
      items[i] = {keys.Number(i), keys.Rank(i), static_cast<uint32_t>(i), keys.IsNumber(i) ? 1u : 0u};
    auto compare = [descending](const TSortItem& a, const TSortItem& b) {
      int32_t r = a.isNumber && b.isNumber ? (a.number < b.number ? -1 : a.number > b.number ? 1 : 0)
                                           : (a.rank < b.rank ? -1 : a.rank > b.rank ? 1 : 0);
      return descending ? -r : r;
    };
    MergeSortRange(items, work, 0, static_cast<int32_t>(n - 1), compare);
    for (size_t i = 0; i < n; ++i) sorted[i] = static_cast<int32_t>(items[i].place);
  } else {
    // The sort runs on places in viewRows: the same comparisons, texts by place.
    std::vector<int32_t> buffer(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = static_cast<int32_t>(i);
    auto compare = [&](int32_t a, int32_t b) {
      int32_t r = CompareCellTextWith(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)], locale);
      return descending ? -r : r;
    };
    MergeSortRange(sorted, buffer, 0, static_cast<int32_t>(n - 1), compare);
  }
  std::vector<int32_t> result(n);
  for (size_t i = 0; i < n; ++i) result[i] = viewRows[static_cast<size_t>(sorted[i])];
  viewRows.swap(result);
}

} // namespace quorvel
