// libFuzzer target for the host's text search: finding forward and
// backward with the whole-word test, and the walk over the grid's cells,
// against the rules stated plainly here. The first byte gives the option
// bits, the second and third a start position and the resume cell; the
// first field is the pattern, the others are cells of a three-column grid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzFields.h"
#include "viewer/SearchLogic.h"
#include "viewer/UnicodeRows.h"

using namespace quorvel;

namespace {

// Word characters for the whole-word test are ASCII letters, digits and underscore, plus every
// code unit at or above 0x80, so any non-ASCII unit (a surrogate too) joins a word.
bool WordChar(char16_t c) {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

// Positions are 1-based. A match needs the pattern inside the text there and, with wholeWords, no
// word character just before or just after it. Example: "a cat", pattern "cat", pos 3: text[1] is
// a blank and 3-1+3 equals the size, so nothing follows, and it occurs.
bool OccursAt(const std::u16string& text, size_t pos, const TSearchPattern& p) {
  const size_t n = p.text.size();
  if (pos < 1 || pos - 1 + n > text.size() || text.compare(pos - 1, n, p.text) != 0) return false;
  if (!p.wholeWords) return true;
  const bool before = pos >= 2 && WordChar(text[pos - 2]);
  const bool after = pos - 1 + n < text.size() && WordChar(text[pos - 1 + n]);
  return !before && !after;
}

// The first position at or after start (raised to 1) where the pattern occurs, or 0; a start past
// the text, such as kEndOfCellPos, finds nothing.
int32_t Forward(const std::u16string& text, int64_t start, const TSearchPattern& p) {
  for (int64_t pos = std::max<int64_t>(start, 1); pos + static_cast<int64_t>(p.text.size()) - 1 <= static_cast<int64_t>(text.size()); ++pos)
    if (OccursAt(text, static_cast<size_t>(pos), p)) return static_cast<int32_t>(pos);
  return 0;
}

// The last occurrence that ends before limit, that is pos + n <= limit, or 0. Capping limit at
// size + 1 lets kEndOfCellPos search the whole text. Example: "abab", pattern "ab", limit 4 tries
// pos 1 and 2 only and returns 1.
int32_t Backward(const std::u16string& text, int64_t limit, const TSearchPattern& p) {
  limit = std::min<int64_t>(limit, static_cast<int64_t>(text.size()) + 1);
  int32_t found = 0;
  for (int64_t pos = 1; pos + static_cast<int64_t>(p.text.size()) <= limit; ++pos)
    if (OccursAt(text, static_cast<size_t>(pos), p)) found = static_cast<int32_t>(pos);
  return found;
}

// Cells and pattern are folded the same way unless the case must match, so the reference compares
// what the searcher compares.
std::u16string Folded(std::u16string text, const TSearchPattern& p) {
  if (!p.matchCase) FoldSearchCase(text);
  return text;
}

// The grid walk from a resume place, cell by cell, columns by index.
TGridSearchResult Walk(const std::vector<std::vector<std::u16string>>& grid, const std::vector<int32_t>& viewRows,
                       TGridSearchPlace resume, const TSearchPattern& p) {
  const int32_t columns = 3;
  const int32_t n = static_cast<int32_t>(p.text.size());
  TGridSearchResult result;
  result.outcome = TGridSearchResult::NotFound;
  result.resume = resume;
  const int32_t rows = static_cast<int32_t>(viewRows.size());
  bool first = true;
  // Rows follow the view order from resume.row; only the first cell visited starts at resume.col
  // and resume.pos, later ones at position 1 forward or kEndOfCellPos backward.
  for (int32_t r = resume.row; p.backward ? r >= 0 : r < rows; r += p.backward ? -1 : 1) {
    for (int32_t c = first ? resume.col : (p.backward ? columns - 1 : 0); p.backward ? c >= 0 : c < columns;
         c += p.backward ? -1 : 1) {
      const std::u16string cell = Folded(grid[static_cast<size_t>(viewRows[static_cast<size_t>(r)])][static_cast<size_t>(c)], p);
      const int64_t from = first ? resume.pos : (p.backward ? kEndOfCellPos : 1);
      first = false;
      const int32_t k = p.backward ? Backward(cell, from, p) : Forward(cell, from, p);
      if (k > 0) {
        result.outcome = TGridSearchResult::Found;
        result.row = r;
        result.col = c;
        // Backward resumes at k, so the next search ends before this match; forward resumes at k +
        // n, past it, so neither finds the same match again.
        result.resume = {r, c, p.backward ? k : k + n};
        return result;
      }
    }
  }
  // Not found: resume stays as given.
  return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t flags = data[0];
  // A byte of 0xFF means the end of the cell; others map to -8 through 246, so starts below 1 and
  // past the text are tried too.
  const int32_t start = data[1] == 0xFF ? kEndOfCellPos : static_cast<int32_t>(data[1]) - 8;
  const uint8_t place = data[2];
  std::vector<std::u16string> fields = fuzz_fields::Split(data + 3, size - 3);
  if (fields[0].empty()) return 0;  // an empty search does nothing
  const TSearchPattern pattern = MakeSearchPattern(fields[0], flags);
  // The pattern must carry each flag bit and hold its text folded like a cell.
  if (pattern.matchCase != ((flags & srchMatchCase) != 0) || pattern.wholeWords != ((flags & srchWholeWords) != 0) ||
      pattern.backward != ((flags & srchBackwards) != 0) || pattern.text != Folded(fields[0], pattern))
    std::abort();

  for (size_t i = 1; i < fields.size(); ++i) {
    const std::u16string text = Folded(fields[i], pattern);
    if (FindTextForward(text, start, pattern) != Forward(text, start, pattern)) std::abort();
    if (FindTextBackward(text, start, pattern) != Backward(text, start, pattern)) std::abort();
    const int32_t either = FindTextInDirection(text, start, pattern);
    if (either != (pattern.backward ? Backward(text, start, pattern) : Forward(text, start, pattern))) std::abort();
  }

  // The grid: the cells three to a row; every other row shown, in order.
  std::vector<std::vector<std::u16string>> grid;
  TUnicodeRows cells;
  // The loop runs while i < fields.size(); the last row is padded with empty cells. Example: five
  // fields give rows (1,2,3) and (4,"","").
  for (size_t i = 1; i + 2 < fields.size() + 2; i += 3) {
    std::vector<std::u16string> row;
    for (size_t c = 0; c < 3; ++c) row.push_back(i + c < fields.size() ? fields[i + c] : std::u16string());
    cells.AddRow({row[0], row[1], row[2]});
    grid.push_back(std::move(row));
  }
  std::vector<int32_t> viewRows;
  // Bit 0 picks the first grid row, bit 7 a step of 2; place 0x81 shows rows 1, 3, 5.
  for (size_t r = place & 1; r < grid.size(); r += 1 + (place >> 7)) viewRows.push_back(static_cast<int32_t>(r));
  if (viewRows.empty()) return 0;
  // resume.row indexes viewRows, not the grid.
  TGridSearchPlace resume{static_cast<int32_t>((place >> 1) % viewRows.size()), (place >> 4) % 3, start};
  TSearchRequest request;
  request.storedFlags = (flags & 6) | (pattern.backward ? 8 : 0);
  const TGridSearchResult got = SearchGridCells(cells, viewRows, 3, resume, request, pattern);
  const TGridSearchResult want = Walk(grid, viewRows, resume, pattern);
  // Rows, columns and resume places are compared only when both found a match.
  if (got.outcome != want.outcome) std::abort();
  if (want.outcome == TGridSearchResult::Found &&
      (got.row != want.row || got.col != want.col || got.resume.row != want.resume.row ||
       got.resume.col != want.resume.col || got.resume.pos != want.resume.pos))
    std::abort();
  return 0;
}
