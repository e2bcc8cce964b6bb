// The text page's deciding routines, free of windows: the page text of a
// node (with its cut for very large nodes), line-break counting, the colouring
// scan, and the matching between grid cells and text positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TJsonNode;

// The most characters the page shows of one node's text (some 4,000 lines of
// indented JSON). Wine's rich edit, for one, holds about 320 bytes and spends
// about 4 microseconds per character: this much fills in about half a second
// and 40 MB, while the whole text of a 100 MB document would stall the host
// for minutes and exhaust a 32-bit host's address space.
constexpr size_t kTextPageCharLimit = 128 * 1024;

// Only so many characters of the text view's text take part in the grid and
// text synchronisation.
constexpr int32_t kTextSyncCharLimit = 65535;

// The line that follows a cut text.
extern const char16_t kTextCutMark[];

// The most characters the page shows of one line. Wine's rich edit lays out
// a long line in time that grows faster than its length when the line mixes
// letters with punctuation (base64, escapes) or holds characters beyond the
// BMP: one line of 140,000 base64 characters takes some 10 s to show and as
// long again to reach its end. A line of this length costs about what its
// characters cost on short lines.
constexpr size_t kTextLineCharLimit = 1000;

// The most layout cost the page takes: each character counts one, and each
// change between letters, digits, characters beyond the BMP and one
// punctuation character and another eight more, which the control lays out far slower than plain letters. A
// page of records holds about as many characters as ever, one of base64 or
// escapes fewer, so that no content takes much longer than plain letters.
constexpr size_t kTextPageCostLimit = 3 * kTextPageCharLimit;

// What ends a line cut at kTextLineCharLimit, in its place.
extern const char16_t kTextLineCutMark[];

// Where the limit falls less than this many characters after a line break,
// the text is cut at that break instead: a short line cut in part (a number,
// say) would read as a whole value, while a long line shows what fits.
constexpr size_t kTextCutLinePart = 256;

// PrettyJson of the node, each line longer than lineLimit cut after
// lineLimit characters (never inside a surrogate pair) and ended with
// kTextLineCutMark, and the lines after it shown as ever. When that text has
// more than limit characters, or more layout cost than kTextPageCostLimit,
// it is cut there, or at its last line break
// when that lies less than kTextCutLinePart characters before limit, never
// inside a surrogate pair, a CR LF or a line mark, and followed by CR LF and
// kTextCutMark. A long value is written only as far as its line shows it.
std::u16string TextPageText(const TJsonNode* node, size_t limit = kTextPageCharLimit,
                            size_t lineLimit = kTextLineCharLimit);

// Every CR LF pair reduced to a single CR; a CR or LF outside such a pair stays.
std::u16string NormalizeLineBreaks(std::u16string_view s);

enum class TTextRunKind : uint8_t { Name, String, Boolean, Null };

struct TTextRun {
  int32_t start;  // index into the scanned text
  int32_t length;
  TTextRunKind kind;
  bool operator==(const TTextRun&) const = default;
};

// The coloured runs of a piece of indented JSON, in text order: strings with
// their quotes (a member name when a colon follows after characters up to
// U+0020), and the literals true, false and null wherever they stand outside
// a string. A string without its closing quote ends with its line, before
// the line's mark when the line is cut.
std::vector<TTextRun> ScanJsonColorRuns(std::u16string_view text);

// The first occurrence of search in page (a window text with CR LF line
// breaks), as text-view positions, in which a CR LF pair is one character.
// False when search is empty or not found.
bool FindTextViewRange(std::u16string_view page, std::u16string_view search, int32_t& start, int32_t& length);

// Where a grid cell's text shows in page (a window text with CR LF line
// breaks), as text-view positions: its first occurrence, or else the first
// line cut inside it, from where at least kTextCutLinePart characters of its
// beginning show up to that line's mark. False when neither.
bool FindCellTextViewRange(std::u16string_view page, std::u16string_view cell, int32_t& start, int32_t& length);

// The text that the text-view positions start..end cover in page (a window
// text with CR LF line breaks); empty when nothing of it lies in page.
std::u16string TextViewRangeText(std::u16string_view page, int32_t start, int32_t end);

// A grid cell matches a text selection when its text is not empty and either
// holds the selected text or lies inside it. An empty selection matches nothing.
bool CellMatchesSelection(std::u16string_view cell, std::u16string_view selected);

} // namespace quorvel
