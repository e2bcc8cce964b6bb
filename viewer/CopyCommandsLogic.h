// The copy commands' deciding routines, free of windows: cell texts as the
// grid shows them, the delimited texts, the typed JSON of "Copy as JSON" and
// the steps of a JSONPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/UnicodeRows.h"

namespace quorvel {

class TJsonNode;

// A cell's text as the grid shows and reads it back: up to its first U+0000,
// at most 4095 characters.
std::u16string_view GridShownText(std::u16string_view cell);

// A view row's cell as the grid shows it (viewRows: view row to data row);
// empty outside the table.
inline std::u16string_view ViewCellText(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows, int32_t row,
                                        int32_t col) {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= viewRows.size()) return {};
  int32_t dataRow = viewRows[static_cast<size_t>(row)];
  if (dataRow < 0 || static_cast<size_t>(dataRow) >= cells.size()) return {};
  if (static_cast<size_t>(col) >= cells[static_cast<size_t>(dataRow)].size()) return {};
  // The part shown is all that is read: a long value is not made whole for it.
  return GridShownText(cells.Prefix(static_cast<size_t>(dataRow), static_cast<size_t>(col), 4095));
}

// A cell's text as the copy commands put it on the clipboard: whole, up to
// its first U+0000 (the clipboard text ends there anyway).
std::u16string_view CopiedCellText(std::u16string_view cell);

// A view row's cell, all of it, U+0000 included: what "Copy as JSON" writes
// escaped. Empty outside the table.
inline std::u16string_view ViewCellWholeText(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows,
                                             int32_t row, int32_t col) {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= viewRows.size()) return {};
  int32_t dataRow = viewRows[static_cast<size_t>(row)];
  if (dataRow < 0 || static_cast<size_t>(dataRow) >= cells.size()) return {};
  TUnicodeRow texts = cells[static_cast<size_t>(dataRow)];
  if (static_cast<size_t>(col) >= texts.size()) return {};
  return texts[static_cast<size_t>(col)];
}

// A view row's cell for the clipboard, up to its first U+0000; empty outside the table.
inline std::u16string_view ViewCellCopyText(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows,
                                            int32_t row, int32_t col) {
  return CopiedCellText(ViewCellWholeText(cells, viewRows, row, col));
}

// Digits 0 to 9 and at most one dot; the empty text passes. (No character
// outside ASCII becomes a digit or a dot in an ANSI code page.)
bool IsPlainDecimal(std::u16string_view s);

// The cell text as a typed value: "true"/"false" a Boolean, a plain decimal
// that reads as a number a float (written in the layer's float form, or with
// the cell's own digits where that form would give another value), anything
// else a string. A name the object already holds is left alone. The copy
// writes the text these nodes give without making them; they are what its
// text is checked against.
void AddTypedElement(TJsonNode* array, std::u16string_view text);
void AddTypedMemberUtf8(TJsonNode* object, std::string_view name, std::u16string_view text);

// Shown when a copy could not put its text on the clipboard (no memory for it,
// or the clipboard held by another program): the error beep sounds with it.
inline constexpr char16_t kStatusCopyFailed[] = u" COPY FAILED";

// Where a copy writes its text. A copy writes twice: first into an output
// without a target, which only counts, then into a buffer of exactly that
// size, so that the text is never held twice or grown by copying.
class TCopyTextOut {
 public:
  TCopyTextOut() = default;  // counts
  TCopyTextOut(char16_t* target, size_t capacity) : FNext(target), FEnd(target + capacity) {}
  void Put(char16_t c) {
    if (FNext && FNext != FEnd) *FNext++ = c;
    ++FSize;
  }
  void Put(std::u16string_view text);
  size_t Size() const { return FSize; }

 private:
  char16_t* FNext = nullptr;
  char16_t* FEnd = nullptr;
  size_t FSize = 0;
};

// Writes a copy's text; it must write the same each time it runs.
using TCopyTextWriter = std::function<void(TCopyTextOut&)>;
// A buffer of that many UTF-16 units, or null when there is no memory for it.
using TCopyTextAllocator = std::function<char16_t*(size_t units)>;

// Counts the text, asks once for a buffer of its length and its NUL, writes
// the text and the NUL into it. False when memory ran out on the way (the
// allocator gave none, or the writer could not get what it needs).
bool WriteCopyText(const TCopyTextWriter& write, const TCopyTextAllocator& allocate);

// The cells of the given rows, a row's cells joined by the delimiter and the
// rows by CR LF, nothing after the last: "Copy row(s)", and with one column
// "Copy column".
void WriteDelimitedRows(TCopyTextOut& out, size_t rows, size_t columns, char16_t delimiter,
                        const std::function<std::u16string_view(size_t row, size_t col)>& cell);

enum class TJsonCopyForm : uint8_t { ElementArray, AttributeObject, CellCopy, ObjectArray };

// The form by the column count and the header text of column 0.
TJsonCopyForm ChooseJsonCopyForm(int32_t columns, std::u16string_view header0);

// What "Copy as JSON" reads from the grid: every column's header and whether
// it shows (width other than 0), the display order (column indexes left to
// right), and the selected rows' texts by column index, read where they lie.
struct TJsonCopySource {
  std::vector<std::u16string> headers;
  // Each column's name, whole, in UTF-8 (the table's own record); a column
  // past it is named by its header.
  std::vector<std::string> names;
  std::vector<bool> shown;
  std::vector<int32_t> order;
  size_t rowCount = 0;
  // The whole text of a selected row's cell (empty outside the table); it
  // stays valid while the copy runs.
  std::function<std::u16string_view(size_t row, size_t col)> cell;
  std::u16string missing;
};

// The member name that "Copy as JSON" gives each column of the array of
// objects (none for a column not written): its own name; where a column
// further left in display order already carries that name, the name with
// " (2)", " (3)", ... added, the first that no written column carries. One
// name per column for all rows, and no value lost to a name alike.
std::vector<std::optional<std::string>> CopiedMemberNames(const TJsonCopySource& source);

// The clipboard text of "Copy as JSON" in forms other than CellCopy, as the
// layer's compact writer or its indented one writes that tree, written
// straight from the cells: no tree, no UTF-8 text between. The names are
// settled when it is made; the source must outlive it.
class TJsonCopyWriter {
 public:
  TJsonCopyWriter(const TJsonCopySource& source, bool compact);
  void operator()(TCopyTextOut& out) const;

 private:
  void WriteElements(TCopyTextOut& out) const;
  void WriteAttributes(TCopyTextOut& out) const;
  void WriteObjects(TCopyTextOut& out) const;
  // An array's ", " or line break before an entry, and its end.
  void PutArrayEntryStart(TCopyTextOut& out, size_t row) const;
  void PutArrayEnd(TCopyTextOut& out) const;
  const TJsonCopySource& FSource;
  bool FCompact;
  TJsonCopyForm FForm;
  std::vector<bool> FKeptRows;           // attribute form: the first row of each name
  std::vector<size_t> FColumns;          // array of objects: the columns written, left to right
  std::vector<std::u16string> FMembers;  // their names, quoted and escaped, with " : "
};

// The same text as one string.
std::u16string JsonCopyText(const TJsonCopySource& source, bool compact);

// One JSONPath step for the child node below its parent node: "[i]" in an
// array, "." and the member name in an object, or "['name']" (quote and
// backslash escaped) for a name that is no identifier. False (the climb ends) when the
// parent is no container or does not hold the child.
bool JsonPathStep(const TJsonNode* parent, const TJsonNode* child, std::u16string& step);

} // namespace quorvel
