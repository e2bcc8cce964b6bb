#include "viewer/UnicodeRows.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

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

TUnicodeRows& TUnicodeRows::operator=(TUnicodeRows&& other) noexcept {
  if (this == &other) return *this;
  std::free(cells_);
  blocks_ = std::move(other.blocks_);
  blockChars_ = std::exchange(other.blockChars_, 0);
  next_ = std::exchange(other.next_, 0);
  cells_ = std::exchange(other.cells_, nullptr);
  cellCount_ = std::exchange(other.cellCount_, 0);
  cellCapacity_ = std::exchange(other.cellCapacity_, 0);
  made_.clear();
  sources_ = std::move(other.sources_);
  prefixSources_ = std::move(other.prefixSources_);
  prefix_.clear();
  rows_ = std::exchange(other.rows_, 0);
  columns_ = std::exchange(other.columns_, 0);
  rowStart_ = std::move(other.rowStart_);
  fill_ = std::exchange(other.fill_, TCellRef{0, 0});
  hasFill_ = std::exchange(other.hasFill_, false);
  sparse_ = std::exchange(other.sparse_, false);
  madeCells_ = std::move(other.madeCells_);
  other.madeCells_.clear();
  other.blocks_.clear();
  other.sources_.clear();
  other.prefixSources_.clear();
  other.rowStart_.clear();
  return *this;
}

TUnicodeRows::~TUnicodeRows() { std::free(cells_); }

void TUnicodeRows::clear() { *this = TUnicodeRows(); }

void TUnicodeRows::GrowCells(size_t cells) {
  if (sparse_) Densify();
  if (cells <= cellCapacity_) return;
  // Rows are found by 32-bit cell numbers: a larger table is none, whatever
  // memory the system would promise for it.
  if (cells > kMaxIndex) throw std::length_error("table too large");
  size_t capacity = std::max(cells, cellCapacity_ * 2);
  if (capacity > std::numeric_limits<size_t>::max() / sizeof(TCellRef)) throw std::bad_alloc();
  void* grown = std::realloc(cells_, capacity * sizeof(TCellRef));
  if (!grown) throw std::bad_alloc();
  cells_ = static_cast<TCellRef*>(grown);
  cellCapacity_ = capacity;
}

void TUnicodeRows::Reserve(size_t, size_t cells) { GrowCells(cells); }

TUnicodeRows::TCellRef TUnicodeRows::Store(std::u16string_view text) const {
  if (text.size() >= kMaxIndex) throw std::length_error("text too long");
  size_t need = text.size() + 1;
  size_t place = next_ & (kBlockChars - 1);
  if (place == 0 || kBlockChars - place < need) {
    // A fresh block, numbered after the last one; the first keeps offset 0 free.
    size_t number = blocks_.size();
    size_t reserved = number == 0 ? 1 : 0;
    size_t spans = need + reserved > kBlockChars ? (need + reserved + kBlockChars - 1) / kBlockChars : 1;
    CheckedIndex((number + spans) * kBlockChars);
    size_t chars = spans == 1 ? kBlockChars : need + reserved;
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(chars));
    blockChars_ += chars;
    for (size_t k = 1; k < spans; ++k) blocks_.emplace_back();
    next_ = number * kBlockChars + reserved;
    place = reserved;
  }
  char16_t* at = blocks_[next_ >> kBlockBits].get() + place;
  std::copy(text.begin(), text.end(), at);
  at[text.size()] = u'\0';
  TCellRef ref = {CheckedIndex(next_), CheckedIndex(text.size())};
  // A text that filled its block (or blocks) leaves the next one to start afresh.
  next_ = place + need > kBlockChars ? blocks_.size() * kBlockChars : next_ + need;
  return ref;
}

// Row starts are kept only once a row's cell count differs from the rows before.
void TUnicodeRows::EndRow(size_t cells) {
  if (rows_ == 0) columns_ = cells;
  if (rowStart_.empty() && cells != columns_) {
    rowStart_.reserve(rows_ + 2);
    for (size_t r = 0; r <= rows_; ++r) rowStart_.push_back(CheckedIndex(r * columns_));
  }
  ++rows_;
  if (!rowStart_.empty()) rowStart_.push_back(CheckedIndex(cellCount_));
}

void TUnicodeRows::AddRow(std::initializer_list<std::u16string_view> texts) {
  for (std::u16string_view text : texts) PushCell(Store(text));
  EndRow(texts.size());
}

void TUnicodeRows::AddRow(size_t columns, std::u16string_view fill) {
  if (!hasFill_ || View(fill_) != fill) {
    fill_ = Store(fill);
    hasFill_ = true;
  }
  GrowCells(cellCount_ + columns);
  std::fill(cells_ + cellCount_, cells_ + cellCount_ + columns, fill_);
  cellCount_ += columns;
  EndRow(columns);
}

void TUnicodeRows::AddRowsFromSources(size_t rows, std::vector<TTextSource> sources) {
  if (rows_ != 0 || cellCount_ != 0) throw std::logic_error("sources fill an empty table");
  size_t columns = sources.size();
  if (columns != 0 && rows > std::numeric_limits<size_t>::max() / columns) throw std::length_error("table too large");
  size_t cells = rows * columns;
  if (cells > std::numeric_limits<size_t>::max() / sizeof(TCellRef)) throw std::bad_alloc();
  std::free(cells_);
  cells_ = nullptr;
  cellCapacity_ = 0;
  cellCount_ = cells;
  sparse_ = cells >= kSparseFrom;
  if (!sparse_ && cells > 0) {
    cells_ = static_cast<TCellRef*>(std::calloc(cells, sizeof(TCellRef)));
    if (!cells_) throw std::bad_alloc();
    cellCapacity_ = cells;
  }
  sources_ = std::move(sources);
  rows_ = rows;
  columns_ = columns;
}

void TUnicodeRows::AddRowsFromSources(size_t rows, std::vector<TTextSource> sources,
                                      std::vector<TTextPrefixSource> prefixSources) {
  prefixSources.resize(sources.size());
  AddRowsFromSources(rows, std::move(sources));
  prefixSources_ = std::move(prefixSources);
}

TCellText TUnicodeRows::Prefix(size_t row, size_t col, size_t maxChars) const {
  size_t cell = FirstCell(row) + col;
  // Only cells of the first rows, made from sources, can be unmade.
  const size_t width = sources_.size();
  bool unmade = width != 0 && cell < rows_ * width && col < prefixSources_.size() && prefixSources_[col] &&
                (sparse_ ? madeCells_.find(cell) == madeCells_.end() : cells_[cell].offset == 0);
  if (!unmade) return TCellText(std::u16string_view(TextAt(cell)).substr(0, maxChars));
  prefix_.clear();
  prefixSources_[col](cell / width, prefix_, maxChars);
  if (prefix_.size() > maxChars) prefix_.resize(maxChars);
  return TCellText(std::u16string_view(prefix_));
}

TUnicodeRows::TCellRef TUnicodeRows::Make(size_t cell) const {
  made_.clear();
  // Only rows made from sources hold cells that are not made yet; they are
  // the table's first rows, all of one width.
  if (!sources_.empty()) {
    size_t width = sources_.size();
    const TTextSource& source = sources_[cell % width];
    if (source) source(cell / width, made_);
  }
  TCellRef ref = Store(made_);
  // A long value is held once, as the cell's text, not again as the last one made.
  if (made_.capacity() > kBlockChars) std::u16string().swap(made_);
  return ref;
}

TCellText TUnicodeRows::SparseText(size_t cell) const {
  auto found = madeCells_.find(cell);
  if (found != madeCells_.end()) return View(found->second);
  TCellRef ref = Make(cell);
  madeCells_.emplace(cell, ref);
  // An entry of the map costs several cells of the array.
  if (madeCells_.size() > cellCount_ / 8) Densify();
  return View(ref);
}

// The cells as an array, zeroed by the allocator (a large block comes
// untouched from the system), with the ones made so far.
void TUnicodeRows::Densify() const {
  if (!sparse_) return;
  auto* cells = static_cast<TCellRef*>(std::calloc(std::max<size_t>(cellCount_, 1), sizeof(TCellRef)));
  if (!cells) throw std::bad_alloc();
  for (const auto& [cell, ref] : madeCells_) cells[cell] = ref;
  cells_ = cells;
  cellCapacity_ = std::max<size_t>(cellCount_, 1);
  sparse_ = false;
  std::unordered_map<size_t, TCellRef>().swap(madeCells_);
}

void TUnicodeRows::SetText(size_t row, size_t col, std::u16string_view text) {
  size_t cell = FirstCell(row) + col;
  TCellRef ref = Store(text);
  if (sparse_) madeCells_[cell] = ref;
  else cells_[cell] = ref;
}

size_t TUnicodeRows::MemoryBytes() const {
  // A map entry: its node (key, value, link, cached hash) and its bucket.
  size_t sparse = madeCells_.size() * (sizeof(size_t) * 3 + sizeof(TCellRef)) +
                  madeCells_.bucket_count() * sizeof(void*);
  return (blockChars_ + made_.capacity()) * sizeof(char16_t) + blocks_.capacity() * sizeof(blocks_[0]) +
         cellCapacity_ * sizeof(TCellRef) + sparse + rowStart_.capacity() * sizeof(uint32_t);
}

} // namespace quorvel
