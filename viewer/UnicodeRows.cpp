#include "viewer/UnicodeRows.h"

#include <limits>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr size_t kMaxIndex = std::numeric_limits<uint32_t>::max();

uint32_t CheckedIndex(size_t value) {
  if (value > kMaxIndex) throw std::length_error("table too large");
  return static_cast<uint32_t>(value);
}

} // namespace

TUnicodeRows::TUnicodeRows(std::initializer_list<std::initializer_list<std::u16string_view>> rows) {
  for (const auto& row : rows) AddRow(row);
}

void TUnicodeRows::clear() {
  std::vector<char16_t>().swap(text_);
  std::vector<TCellRef>().swap(cells_);
  std::vector<uint32_t>().swap(rowStart_);
  hasFill_ = false;
  expectedRows_ = 0;
}

void TUnicodeRows::Reserve(size_t rows, size_t cells) {
  rowStart_.reserve(rows + 1);
  cells_.reserve(cells);
  expectedRows_ = rows;
}

// Once the first row is complete its texts tell the size of the rest.
void TUnicodeRows::StartRow() {
  if (rowStart_.empty()) rowStart_.push_back(0);
  if (rowStart_.size() == 2 && expectedRows_ > 1) text_.reserve(text_.size() * expectedRows_ + 64);
}

TUnicodeRows::TCellRef TUnicodeRows::Store(std::u16string_view text) {
  // A text of this table itself would move while the buffer grows.
  if (!text.empty() && text.data() >= text_.data() && text.data() < text_.data() + text_.size()) {
    std::u16string copy(text);
    return Store(copy);
  }
  TCellRef ref = {CheckedIndex(text_.size()), CheckedIndex(text.size())};
  CheckedIndex(text_.size() + text.size() + 1);
  text_.insert(text_.end(), text.begin(), text.end());
  text_.push_back(u'\0');
  return ref;
}

void TUnicodeRows::AddRow(std::initializer_list<std::u16string_view> texts) {
  StartRow();
  for (std::u16string_view text : texts) cells_.push_back(Store(text));
  rowStart_.push_back(CheckedIndex(cells_.size()));
}

void TUnicodeRows::AddRow(size_t columns, std::u16string_view fill) {
  StartRow();
  if (!hasFill_ || std::u16string_view(text_.data() + fill_.offset, fill_.length) != fill) {
    fill_ = Store(fill);
    hasFill_ = true;
  }
  cells_.insert(cells_.end(), columns, fill_);
  rowStart_.push_back(CheckedIndex(cells_.size()));
}

void TUnicodeRows::SetText(size_t row, size_t col, std::u16string_view text) {
  cells_[rowStart_[row] + col] = Store(text);
}

} // namespace quorvel
