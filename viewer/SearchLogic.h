// The host's text search without a window: the option bits, how a request
// relates to the one before it, finding a pattern forward and backward with
// the whole-word test, and the walk over the grid's visible cells. Positions
// are 1-based UTF-16 positions; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/UnicodeRows.h"

namespace quorvel {

// The host's option bits; other bits are ignored.
enum : int32_t {
  srchFindFirst = 1,
  srchMatchCase = 2,
  srchWholeWords = 4,
  srchBackwards = 8,
};

// The resume position that stands for the end of a cell; adding to it or
// taking from it leaves it the end.
constexpr int32_t kEndOfCellPos = 2147483647;

// '_', '0'-'9', the ASCII letters and every character from 0x80 up.
bool IsWordChar(char16_t c);
// Turns A-Z into a-z and changes no other character.
void FoldSearchCase(std::u16string& text);

// What one request looks for: the pattern (folded when the search ignores
// case) and its options.
struct TSearchPattern {
  std::u16string text;
  bool matchCase = false;
  bool wholeWords = false;
  bool backward = false;
};
TSearchPattern MakeSearchPattern(std::u16string_view text, int32_t flags);

// True when the search is not for whole words, or neither the character just
// before the occurrence at pos nor the one just after it is a word character.
bool IsWholeWordAt(std::u16string_view text, int32_t pos, const TSearchPattern& pattern);
// The first occurrence that begins at or after start (below 1 counts as 1)
// and passes the whole-word test.
int32_t FindTextForward(std::u16string_view text, int32_t start, const TSearchPattern& pattern);
// The last occurrence that ends before limit (beyond the end counts as the
// end) and passes the whole-word test.
int32_t FindTextBackward(std::u16string_view text, int32_t limit, const TSearchPattern& pattern);
int32_t FindTextInDirection(std::u16string_view text, int32_t start, const TSearchPattern& pattern);

// How a request relates to the last one, decided from the state before it.
struct TSearchRequest {
  bool startsOver = false;
  bool reversesOnly = false;
  // The flags to keep: match case and whole words, plus 8 when backwards.
  int32_t storedFlags = 0;
};
TSearchRequest ClassifySearchRequest(std::u16string_view lastText, int32_t lastFlags, int32_t lastTab,
                                     std::u16string_view text, int32_t flags, int32_t tab);

// Where a text-page search starts, from the rich edit's 0-based selection.
int32_t TextSearchStart(bool startsOver, bool backward, int32_t textLength, int32_t selStart, int32_t selEnd);

// A place in the grid: view row, column index and character position.
struct TGridSearchPlace {
  int32_t row = 0;
  int32_t col = 0;
  int32_t pos = 0;
};

struct TGridSearchResult {
  enum TOutcome { Skipped, Found, NotFound } outcome = Skipped;
  int32_t row = -1;  // the cell of the match
  int32_t col = -1;
  // Where the next request resumes: after the match, or (not found) where
  // the scan began.
  TGridSearchPlace resume;
};

// Searches the cells of the visible rows (cells of viewRows) cell by cell,
// columns by index, from the resume place in the pattern's direction. A grid
// without rows or columns is skipped.
TGridSearchResult SearchGridCells(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows, int32_t columns,
                                  TGridSearchPlace resume, const TSearchRequest& request,
                                  const TSearchPattern& pattern);

} // namespace quorvel
