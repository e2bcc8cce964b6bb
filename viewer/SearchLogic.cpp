/*
 * Finds text without a window. When case is ignored, the pattern and each searched text are folded
 * the same way. Occurrences come from find or rfind and must then pass the whole-word test.
 * ClassifySearchRequest compares a request with the stored previous one. TextSearchStart and
 * SearchGridCells turn that into a start or a limit. SearchGridCells returns where the next
 * request resumes, and the caller must store that and pass it back as resume.
 */
#include "viewer/SearchLogic.h"

#include <algorithm>

namespace quorvel {

namespace {

int32_t TextLength(std::u16string_view text) {
  // Capped one below kEndOfCellPos, so length + 1 in FindTextBackward never reaches past the end
  // marker.
  return static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(kEndOfCellPos) - 1));
}

// The end of a cell stays the end; other positions move and stay in range.
int32_t MovePosition(int32_t pos, int64_t by) {
  if (pos == kEndOfCellPos) return pos;
  int64_t moved = static_cast<int64_t>(pos) + by;
  // The clamp keeps moved positions below kEndOfCellPos: 2147483640 + 20 gives 2147483646, never
  // the end marker.
  return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, kEndOfCellPos - 1));
}

// The text of a cell, folded into buffer when the search ignores case.
std::u16string_view SearchedText(std::u16string_view cell, const TSearchPattern& pattern, std::u16string& buffer) {
  // When folding, the view points into buffer and stays valid only until the next call with the
  // same buffer; each grid cell is searched before the next is read.
  if (pattern.matchCase) return cell;
  buffer.assign(cell);
  FoldSearchCase(buffer);
  return buffer;
}

std::u16string_view CellOf(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows, int32_t row,
                           int32_t col) {
  int32_t data = viewRows[static_cast<size_t>(row)];
  // A view row naming no data row, or a column past the row's texts, reads as an empty cell, which
  // never matches.
  if (data < 0 || static_cast<size_t>(data) >= cells.size()) return {};
  TUnicodeRow texts = cells[static_cast<size_t>(data)];
  if (static_cast<size_t>(col) >= texts.size()) return {};
  return texts[static_cast<size_t>(col)];
}

} // namespace

bool IsWordChar(char16_t c) {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

void FoldSearchCase(std::u16string& text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
}

TSearchPattern MakeSearchPattern(std::u16string_view text, int32_t flags) {
  TSearchPattern pattern;
  pattern.text.assign(text);
  pattern.matchCase = (flags & srchMatchCase) != 0;
  pattern.wholeWords = (flags & srchWholeWords) != 0;
  pattern.backward = (flags & srchBackwards) != 0;
  if (!pattern.matchCase) FoldSearchCase(pattern.text);
  return pattern;
}

bool IsWholeWordAt(std::u16string_view text, int32_t pos, const TSearchPattern& pattern) {
  if (!pattern.wholeWords) return true;
  // Positions are 1-based, so 0 or less names no occurrence.
  if (pos < 1) return false;
  size_t first = static_cast<size_t>(pos) - 1;  // 0-based index of the occurrence
  size_t after = first + pattern.text.size();
  // Example: "xfoo foo" with "foo" at pos 2 fails on 'x'; at pos 6 the space before and the text
  // end after let it pass.
  if (first > 0 && first - 1 < text.size() && IsWordChar(text[first - 1])) return false;
  if (after < text.size() && IsWordChar(text[after])) return false;
  return true;
}

int32_t FindTextForward(std::u16string_view text, int32_t start, const TSearchPattern& pattern) {
  if (pattern.text.empty()) return 0;
  if (start < 1) start = 1;
  size_t from = static_cast<size_t>(start) - 1;
  while (from < text.size()) {
    size_t found = text.find(pattern.text, from);
    if (found == std::u16string_view::npos) return 0;
    int32_t pos = static_cast<int32_t>(found) + 1;
    if (IsWholeWordAt(text, pos, pattern)) return pos;
    // Steps one past the failed occurrence, not past its end: in "aaa" a rejected match at index 0
    // still lets index 1 be tried.
    from = found + 1;  // occurrences may overlap
  }
  return 0;
}

int32_t FindTextBackward(std::u16string_view text, int32_t limit, const TSearchPattern& pattern) {
  if (pattern.text.empty()) return 0;
  int64_t length = TextLength(text);
  int64_t end = std::min<int64_t>(limit, length + 1);
  // An occurrence at 0-based index i ends before the limit when i + m <= end - 1.
  int64_t last = end - 1 - static_cast<int64_t>(pattern.text.size());
  if (last < 0) return 0;
  size_t from = static_cast<size_t>(last);
  for (;;) {
    size_t found = text.rfind(pattern.text, from);
    if (found == std::u16string_view::npos) return 0;
    int32_t pos = static_cast<int32_t>(found) + 1;
    if (IsWholeWordAt(text, pos, pattern)) return pos;
    // Stops at index 0, since found - 1 would wrap around as a size_t.
    if (found == 0) return 0;
    from = found - 1;
  }
}

int32_t FindTextInDirection(std::u16string_view text, int32_t start, const TSearchPattern& pattern) {
  return pattern.backward ? FindTextBackward(text, start, pattern) : FindTextForward(text, start, pattern);
}

TSearchRequest ClassifySearchRequest(std::u16string_view lastText, int32_t lastFlags, int32_t lastTab,
                                     std::u16string_view text, int32_t flags, int32_t tab) {
  const int32_t options = srchMatchCase | srchWholeWords;
  TSearchRequest request;
  bool sameText = text == lastText;
  // Only the direction bit changed, so the search continues from the last match, even when
  // srchFindFirst is set.
  request.reversesOnly =
      sameText && tab == lastTab && (flags & srchBackwards) != (lastFlags & srchBackwards);
  request.startsOver = !sameText || (flags & options) != (lastFlags & options) || tab != lastTab ||
                       ((flags & srchFindFirst) != 0 && !request.reversesOnly);
  // srchFindFirst is dropped; only the options and the direction are compared next time.
  request.storedFlags = (flags & options) | (flags & srchBackwards);
  return request;
}

int32_t TextSearchStart(bool startsOver, bool backward, int32_t textLength, int32_t selStart, int32_t selEnd) {
  if (startsOver) return backward ? MovePosition(textLength, 1) : 1;
  // The selection is 0-based. For a match selected at cpMin 4 and cpMax 7, forward starts at 8,
  // just past it; backward gets limit 5, so the match must end before it.
  return backward ? MovePosition(selStart, 1) : MovePosition(selEnd, 1);
}

TGridSearchResult SearchGridCells(const TUnicodeRows& cells, const std::vector<int32_t>& viewRows, int32_t columns,
                                  TGridSearchPlace resume, const TSearchRequest& request,
                                  const TSearchPattern& pattern) {
  TGridSearchResult result;
  int32_t rows = static_cast<int32_t>(std::min<size_t>(viewRows.size(), INT32_MAX));
  if (rows <= 0 || columns <= 0) return result;

  if (request.startsOver) {
    // Starting over scans the whole grid: forward from the first cell's start, backward from the
    // last cell's end.
    resume = pattern.backward ? TGridSearchPlace{rows - 1, columns - 1, kEndOfCellPos} : TGridSearchPlace{0, 0, 1};
  } else if (request.reversesOnly) {
    int64_t length = static_cast<int64_t>(pattern.text.size());
    // The resume point after a forward match lies past its end, and after a backward match at its
    // start. Moving by the pattern length makes the reversed search skip that match: forward at 5
    // with length 3 leaves 8, and reversing gives limit 5.
    resume.pos = MovePosition(resume.pos, pattern.backward ? -length : length);
  }
  result.outcome = TGridSearchResult::NotFound;
  // If nothing is found, the next request resumes where this scan began.
  result.resume = resume;

  std::u16string buffer;
  int32_t length = static_cast<int32_t>(pattern.text.size());
  if (!pattern.backward) {
    for (int32_t row = std::max(resume.row, 0); row < rows; ++row) {
      bool first = row == resume.row;
      // Only the resume row starts at the resume column, and only its resume cell starts at
      // resume.pos. When the row is clamped to 0 or rows - 1, that row is scanned whole.
      for (int32_t col = first ? std::max(resume.col, 0) : 0; col < columns; ++col) {
        int32_t start = first && col == resume.col ? resume.pos : 1;
        int32_t found = FindTextForward(SearchedText(CellOf(cells, viewRows, row, col), pattern, buffer), start,
                                        pattern);
        if (found > 0) {
          // Forward resumes past the match's end; backward resumes at the match's start, which is
          // then used as the limit.
          result = {TGridSearchResult::Found, row, col, {row, col, MovePosition(found, length)}};
          return result;
        }
      }
    }
  } else {
    for (int32_t row = std::min(resume.row, rows - 1); row >= 0; --row) {
      bool first = row == resume.row;
      for (int32_t col = first ? std::min(resume.col, columns - 1) : columns - 1; col >= 0; --col) {
        int32_t limit = first && col == resume.col ? resume.pos : kEndOfCellPos;
        int32_t found = FindTextBackward(SearchedText(CellOf(cells, viewRows, row, col), pattern, buffer), limit,
                                         pattern);
        if (found > 0) {
          result = {TGridSearchResult::Found, row, col, {row, col, found}};
          return result;
        }
      }
    }
  }
  return result;
}

} // namespace quorvel
