// The grid's cell texts, kept compactly: every text of a table in one buffer,
// each followed by a NUL, and per cell only its place in that buffer. A table
// of a million rows thus costs a few allocations instead of one per row and
// per long text, and frees as quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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

  size_t size() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }
  bool empty() const { return size() == 0; }
  TUnicodeRow operator[](size_t row) const {
    return TUnicodeRow(*this, rowStart_[row], rowStart_[row + 1] - rowStart_[row]);
  }
  TCellText Text(size_t row, size_t col) const { return TextAt(rowStart_[row] + col); }

  // Empties the table and gives its memory back.
  void clear();
  void Reserve(size_t rows, size_t cells);
  void AddRow(std::initializer_list<std::u16string_view> texts);
  // A row of columns cells that all show fill; consecutive rows share one copy.
  void AddRow(size_t columns, std::u16string_view fill);
  void SetText(size_t row, size_t col, std::u16string_view text);

 private:
  friend class TUnicodeRow;
  struct TCellRef {
    uint32_t offset;
    uint32_t length;
  };
  TCellRef Store(std::u16string_view text);
  void StartRow();
  TCellText TextAt(size_t cell) const {
    const TCellRef& ref = cells_[cell];
    return TCellText(text_.data() + ref.offset, ref.length);
  }

  std::vector<char16_t> text_;
  std::vector<TCellRef> cells_;
  std::vector<uint32_t> rowStart_;  // row r holds cells rowStart_[r] .. rowStart_[r + 1] - 1
  TCellRef fill_ = {0, 0};
  bool hasFill_ = false;
  size_t expectedRows_ = 0;
};

inline TCellText TUnicodeRow::operator[](size_t col) const { return rows_->TextAt(first_ + col); }

} // namespace quorvel
