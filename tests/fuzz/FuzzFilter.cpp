// libFuzzer target for the filter language: MatchFilter, the prepared
// matcher and the filter pass over a table, against the language's rules
// stated plainly here. The first field is the filter, the second a second
// column's filter, the rest are cells; the first byte's low bit asks for
// case-sensitive matching.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/NumberText.h"
#include "tests/fuzz/FuzzFields.h"
#include "viewer/FilterRowLogic.h"

using namespace quorvel;

namespace {

void Fold(std::u16string& text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
}

bool Reference(std::u16string cell, std::u16string filter, bool caseSensitive) {
  if (filter.empty()) return true;
  if (!caseSensitive) Fold(cell), Fold(filter);
  if (filter.size() >= 2) {
    const std::u16string rest = filter.substr(1);
    switch (filter[0]) {
      case u'=': return cell == rest;
      case u'!': return cell.find(rest) == std::u16string::npos;
      case u'<':
      case u'>': {
        double a = 0, b = 0;
        if (TryReadNumber(cell, a) && TryReadNumber(rest, b)) return filter[0] == u'<' ? a < b : a > b;
        return filter[0] == u'<' ? cell < rest : cell > rest;
      }
      default: break;
    }
  }
  return cell.find(filter) != std::u16string::npos;
}

struct TTable {
  const std::vector<std::u16string>& cells;
  size_t size() const { return cells.size(); }
  std::u16string_view Text(size_t row, size_t col) const {
    return col == 0 ? std::u16string_view(cells[row]) : std::u16string_view(cells[cells.size() - 1 - row]);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool caseSensitive = data[0] & 1;
  std::vector<std::u16string> fields = fuzz_fields::Split(data + 1, size - 1);
  const std::u16string filter = fields[0];
  const std::u16string second = fields.size() > 1 ? fields[1] : std::u16string();
  std::vector<std::u16string> cells(fields.begin() + (fields.size() > 1 ? 2 : 1), fields.end());
  cells.push_back(filter);  // a cell that is the filter's own text
  if (filter.size() > 1) cells.push_back(filter.substr(1));

  const TFilterMatcher matcher(filter, caseSensitive);
  if (matcher.MatchesAll() != filter.empty()) std::abort();
  for (const std::u16string& cell : cells) {
    const bool expected = Reference(cell, filter, caseSensitive);
    if (MatchFilter(cell, filter, caseSensitive) != expected) std::abort();
    if (matcher.Matches(cell) != expected) std::abort();
  }

  // The pass: column 0 holds the cells, column 1 the same in reverse.
  const TTable table{cells};
  const std::vector<int32_t> rows = FilterRows(table, {filter, second}, caseSensitive);
  std::vector<int32_t> expected;
  for (size_t r = 0; r < cells.size(); ++r)
    if (Reference(std::u16string(table.Text(r, 0)), filter, caseSensitive) &&
        Reference(std::u16string(table.Text(r, 1)), second, caseSensitive))
      expected.push_back(static_cast<int32_t>(r));
  if (rows != expected) std::abort();
  return 0;
}
