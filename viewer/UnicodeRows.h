// The grid's cell texts, kept compactly: the texts of a table one after the
// other in large blocks, each followed by a NUL, and per cell only its place.
// A table of a million rows thus costs a few hundred allocations instead of
// one per row and per long text, frees as quickly, and never moves a text
// (no buffer is grown by copying, so none is left half empty). Columns whose
// texts are cheap to make may be given as sources instead: a cell's text is
// then made when it is first read and kept from then on, so that a table of a
// million numbers makes the few texts it shows rather than all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

// One cell's text; it stays valid until the table is changed. c_str() is
// NUL-terminated (a text may itself hold U+0000; size() is its full length).
class TCellText : public std::u16string_view {
 public:
  using std::u16string_view::u16string_view;
  constexpr TCellText(std::u16string_view text) : std::u16string_view(text) {}
  const char16_t* c_str() const { return data(); }
  std::u16string str() const { return std::u16string(*this); }
};

class TUnicodeRows;

// Appends the text of one row's cell to out.
using TTextSource = std::function<void(size_t row, std::u16string& out)>;
// Appends at least the first maxChars characters of it (all of a shorter one).
using TTextPrefixSource = std::function<void(size_t row, std::u16string& out, size_t maxChars)>;

// The texts of one row, one per column: a view into its table.
class TUnicodeRow {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  TCellText operator[](size_t col) const;

 private:
  friend class TUnicodeRows;
  TUnicodeRow(const TUnicodeRows& rows, size_t first, size_t count) : rows_(&rows), first_(first), count_(count) {}
  const TUnicodeRows* rows_;
  size_t first_;
  size_t count_;
};

// The cell texts of all rows. Rows are appended in order; a cell's text may
// be replaced later (the old text stays in the buffer until the table is
// cleared).
class TUnicodeRows {
 public:
  TUnicodeRows() = default;
  TUnicodeRows(std::initializer_list<std::initializer_list<std::u16string_view>> rows);
  TUnicodeRows(TUnicodeRows&& other) noexcept { *this = std::move(other); }
  TUnicodeRows& operator=(TUnicodeRows&& other) noexcept;
  ~TUnicodeRows();

  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  TUnicodeRow operator[](size_t row) const {
    if (rowStart_.empty()) return TUnicodeRow(*this, row * columns_, columns_);
    return TUnicodeRow(*this, rowStart_[row], rowStart_[row + 1] - rowStart_[row]);
  }
  TCellText Text(size_t row, size_t col) const { return TextAt(FirstCell(row) + col); }
  // At most the first maxChars characters of a cell's text. A text not made
  // yet whose column has a prefix source is not made for it: the beginning
  // is made alone and stays valid until the next Prefix.
  TCellText Prefix(size_t row, size_t col, size_t maxChars) const;

  // Empties the table and gives its memory back.
  void clear();
  void Reserve(size_t rows, size_t cells);  // rows: for the caller's symmetry; cells are what is kept
  void AddRow(std::initializer_list<std::u16string_view> texts);
  // A row of columns cells that all show fill; consecutive rows share one copy.
  void AddRow(size_t columns, std::u16string_view fill);
  void SetText(size_t row, size_t col, std::u16string_view text);
  // Fills an empty table with rows rows of one cell per source: source c
  // makes column c's text of a row when it is first read. A text set wins.
  void AddRowsFromSources(size_t rows, std::vector<TTextSource> sources);
  // The same, with a prefix source per column (or none) that makes only the
  // beginning of a text that Prefix asks for: a long value shown is then
  // made whole only once something reads all of it.
  void AddRowsFromSources(size_t rows, std::vector<TTextSource> sources, std::vector<TTextPrefixSource> prefixSources);
  // Bytes the table holds (capacities included).
  size_t MemoryBytes() const;

 private:
  friend class TUnicodeRow;
  // A cell's text: its offset names its block (the high bits) and its place
  // there. Offset 0 holds no text: {0, 0} is a cell whose text is not made yet.
  struct TCellRef {
    uint32_t offset;
    uint32_t length;
  };
  static constexpr uint32_t kBlockBits = 16;
  static constexpr uint32_t kBlockChars = uint32_t{1} << kBlockBits;
  // Tables made from sources of at least this many cells start sparse.
  static constexpr size_t kSparseFrom = 4096;

  // Const: a text made while the table is read is kept as well.
  TCellRef Store(std::u16string_view text) const;
  void EndRow(size_t cells);
  void GrowCells(size_t cells);
  void PushCell(TCellRef ref) {
    if (sparse_ || cellCount_ == cellCapacity_) GrowCells(cellCount_ + 1);
    cells_[cellCount_++] = ref;
  }
  size_t FirstCell(size_t row) const { return rowStart_.empty() ? row * columns_ : rowStart_[row]; }
  TCellText View(TCellRef ref) const {
    return TCellText(blocks_[ref.offset >> kBlockBits].get() + (ref.offset & (kBlockChars - 1)), ref.length);
  }
  TCellText TextAt(size_t cell) const {
    if (sparse_) return SparseText(cell);
    TCellRef& ref = cells_[cell];
    if (ref.offset == 0) ref = Make(cell);
    return View(ref);
  }
  TCellRef Make(size_t cell) const;
  TCellText SparseText(size_t cell) const;
  void Densify() const;

  // A text longer than a block gets a block of its own, which takes as many
  // block numbers as it spans (the later ones stay empty). Reading a text may
  // make it: the blocks and the cells change then.
  mutable std::vector<std::unique_ptr<char16_t[]>> blocks_;
  mutable size_t blockChars_ = 0;  // characters allocated in blocks
  mutable size_t next_ = 0;        // offset of the next free character; a multiple of kBlockChars starts a new block
  // Allocated zeroed. A large table made from sources starts without them:
  // the few cells made (those shown and sized) are kept by number in sparse_,
  // until so many are made that the array is smaller.
  mutable TCellRef* cells_ = nullptr;
  size_t cellCount_ = 0;
  mutable size_t cellCapacity_ = 0;
  mutable bool sparse_ = false;
  mutable std::unordered_map<size_t, TCellRef> madeCells_;
  mutable std::u16string made_;  // the text being made
  std::vector<TTextSource> sources_;
  std::vector<TTextPrefixSource> prefixSources_;
  mutable std::u16string prefix_;  // the last beginning made alone
  size_t rows_ = 0;
  size_t columns_ = 0;              // cells of every row while all rows have the same number
  std::vector<uint32_t> rowStart_;  // else: row r holds cells rowStart_[r] .. rowStart_[r + 1] - 1
  TCellRef fill_ = {0, 0};
  bool hasFill_ = false;
};

inline TCellText TUnicodeRow::operator[](size_t col) const { return rows_->TextAt(first_ + col); }

} // namespace quorvel
