#include "viewer/TextPageLogic.h"

#include "model/JsonNode.h"
#include "model/JsonWriters.h"

#include <algorithm>
#include <iterator>

namespace quorvel {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

bool StartsWith(std::u16string_view text, size_t at, std::u16string_view word) {
  return text.size() - at >= word.size() && text.compare(at, word.size(), word) == 0;
}

// Text-view positions of the page up to index end: each CR LF pair is one.
int32_t ViewPosition(std::u16string_view page, size_t end) {
  int32_t position = 0;
  for (size_t i = 0; i < end; ++i)
    if (!(page[i] == u'\r' && i + 1 < page.size() && page[i + 1] == u'\n' && i + 1 < end)) ++position;
  return position;
}

} // namespace

const char16_t kTextCutMark[] =
    u"\u2026 The text is cut here: the page shows only the beginning of this node's indented text.";
const char16_t kTextLineCutMark[] = u"\u2026 The line is cut here.";

namespace {

constexpr size_t kLineCutMarkLength = std::size(kTextLineCutMark) - 1;

// Wine's rich edit spends far more on a change between letters, digits,
// characters beyond the BMP and one punctuation character and another than
// on a character (some 15 against 2 microseconds); blanks and line breaks
// take part in none.
using TCharClass = uint32_t;
constexpr TCharClass kBlank = 0, kLetter = 1, kDigit = 2, kSupplementary = 3;
constexpr size_t kLayoutCostPerChange = 8;

TCharClass ClassOf(char16_t c) {
  if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') return kBlank;
  if (c >= 0xD800 && c <= 0xDFFF) return kSupplementary;
  if (c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return kLetter;
  if (c >= u'0' && c <= u'9') return kDigit;
  return 0x100 + c;  // each punctuation character a class of its own
}

// The indented text of PrettyJson, written line by line: a line longer than
// lineLimit keeps its first lineLimit characters and the line mark, and the
// walk goes on with the next line. Each piece is made only as far as its line
// has room, so a long value costs the room, not its length. The walk stops
// once out holds more than pageLimit characters; false then.
class TPageWriter {
 public:
  TPageWriter(std::u16string& out, size_t lineLimit) : out_(out), lineLimit_(lineLimit) {}

  bool Write(const TJsonNode* root, size_t pageLimit, size_t costLimit) {
    costLimit_ = costLimit;
    struct TFrame {
      const TJsonNode* node;
      int32_t next;
      int32_t count;
    };
    std::vector<TFrame> stack;
    auto open = [&](const TJsonNode* node) {
      const TJsonNodeKind kind = Kind(node);
      if (kind != jkArray && kind != jkObject) return Value(node);
      const int32_t count = Count(node);
      if (count == 0) return Append(kind == jkObject ? u"{}" : u"[]");
      Append(kind == jkObject ? u"{" : u"[");
      stack.push_back({node, 0, count});
      NewLine();
    };
    open(root);
    while (!stack.empty() && out_.size() <= pageLimit && costCut_ == std::u16string::npos) {
      TFrame& frame = stack.back();
      const auto level = stack.size();
      if (frame.next == frame.count) {
        const bool object = Kind(frame.node) == jkObject;
        stack.pop_back();
        NewLine();
        Indent(level - 1);
        Append(object ? u"}" : u"]");
        continue;
      }
      const int32_t i = frame.next++;
      const TJsonNode* parent = frame.node;
      if (i > 0) {
        Append(u",");
        NewLine();
      }
      Indent(level);
      if (Kind(parent) == jkObject) {
        Append(QuoteJsonString(MemberName(parent, i)));
        Append(u": ");
      }
      open(Item(parent, i));  // may grow the stack: frame is not used after this
    }
    EndLine();
    return stack.empty() && out_.size() <= pageLimit && costCut_ == std::u16string::npos;
  }

  // Where the last line mark begins; npos before any.
  size_t LastMark() const { return lastMark_; }
  // Where the text's layout cost passed the cost limit; npos when it did not.
  size_t CostCut() const { return costCut_; }

 private:
  // Characters the current line may still take before it is cut (one more
  // than the limit allows, so that a cut shows).
  size_t Room() const {
    const size_t used = out_.size() - lineStart_;
    return used > lineLimit_ ? 0 : lineLimit_ + 1 - used;
  }
  void Append(std::u16string_view piece) { out_.append(piece.substr(0, std::min(piece.size(), Room()))); }
  void Indent(size_t level) { out_.append(std::min(2 * level, Room()), u' '); }
  void Value(const TJsonNode* node) {
    if (Room() == 0) return;
    bool complete = true;
    Append(PrettyJsonPrefix(node, Room(), complete));
  }
  // A line over the limit keeps its first lineLimit characters, never half a
  // surrogate pair, and ends with the line mark.
  void EndLine() {
    if (out_.size() - lineStart_ > lineLimit_) {
      size_t keep = lineStart_ + lineLimit_;
      if (keep > lineStart_ && IsHighSurrogate(out_[keep - 1])) --keep;
      out_.resize(keep);
      lastMark_ = keep;
      out_ += kTextLineCutMark;
    }
    CountCost();
  }
  // The layout cost of the line as it stands, added up.
  void CountCost() {
    for (size_t i = lineStart_; i < out_.size() && costCut_ == std::u16string::npos; ++i) {
      const TCharClass next = ClassOf(out_[i]);
      cost_ += 1;
      if (next != kBlank) {
        if (next != last_ && last_ != kBlank) cost_ += kLayoutCostPerChange;
        last_ = next;
      }
      if (cost_ > costLimit_) costCut_ = i;
    }
  }
  void NewLine() {
    EndLine();
    out_ += u"\r\n";
    lineStart_ = out_.size();
  }

  std::u16string& out_;
  size_t lineLimit_;
  size_t lineStart_ = 0;
  size_t lastMark_ = std::u16string::npos;
  size_t costLimit_ = SIZE_MAX;
  size_t cost_ = 0;
  size_t costCut_ = std::u16string::npos;
  TCharClass last_ = kBlank;
};

} // namespace

std::u16string TextPageText(const TJsonNode* node, size_t limit, size_t lineLimit) {
  std::u16string text;
  TPageWriter writer(text, std::max<size_t>(lineLimit, 1));
  if (writer.Write(node, limit, kTextPageCostLimit)) return text;
  text.resize(std::min({text.size(), limit, writer.CostCut()}));
  // Every CR of the indented text ends a line: strings hold theirs escaped.
  size_t lineEnd = text.rfind(u'\r');
  const size_t mark = writer.LastMark();
  if (lineEnd != std::u16string::npos && lineEnd > 0 && text.size() - lineEnd < kTextCutLinePart) {
    text.resize(lineEnd);
  } else if (mark != std::u16string::npos && mark < text.size() && text.size() < mark + kLineCutMarkLength) {
    text.resize(mark);  // not half a line mark: the line ends where it was cut
  } else if (!text.empty() && IsHighSurrogate(text.back())) {
    text.pop_back();
  }
  text += u"\r\n";
  text += kTextCutMark;
  return text;
}

std::u16string NormalizeLineBreaks(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
  }
  return out;
}

std::vector<TTextRun> ScanJsonColorRuns(std::u16string_view text) {
  std::vector<TTextRun> runs;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] == u'"') {
      // A string left open (by the page's cut) ends with its line, so the
      // lines after it keep their colours.
      size_t j = i + 1;
      while (j < n && text[j] != u'"' && !IsLineBreak(text[j]))
        j += text[j] == u'\\' && j + 1 < n && !IsLineBreak(text[j + 1]) ? 2 : 1;
      const bool closed = j < n && text[j] == u'"';
      size_t end = closed ? j + 1 : j;  // past the closing quote
      // A line cut inside the string: its mark is no part of it.
      if (!closed && text.substr(i + 1, j - i - 1).ends_with(kTextLineCutMark)) end -= kLineCutMarkLength;
      size_t k = end;
      while (k < n && text[k] <= 32) ++k;
      bool name = closed && k < n && text[k] == u':';
      runs.push_back({static_cast<int32_t>(i), static_cast<int32_t>(end - i),
                      name ? TTextRunKind::Name : TTextRunKind::String});
      i = end;
    } else if (StartsWith(text, i, u"true")) {
      runs.push_back({static_cast<int32_t>(i), 4, TTextRunKind::Boolean});
      i += 4;
    } else if (StartsWith(text, i, u"false")) {
      runs.push_back({static_cast<int32_t>(i), 5, TTextRunKind::Boolean});
      i += 5;
    } else if (StartsWith(text, i, u"null")) {
      runs.push_back({static_cast<int32_t>(i), 4, TTextRunKind::Null});
      i += 4;
    } else {
      ++i;
    }
  }
  return runs;
}

bool FindTextViewRange(std::u16string_view page, std::u16string_view search, int32_t& start, int32_t& length) {
  if (search.empty()) return false;
  size_t at = page.find(search);
  if (at == std::u16string_view::npos) return false;
  start = ViewPosition(page, at);
  length = ViewPosition(page, at + search.size()) - start;
  return true;
}

namespace {

// The length of the longest beginning of cell that text ends with.
size_t LongestEndingPrefix(std::u16string_view text, std::u16string_view cell, const std::vector<size_t>& border) {
  size_t matched = 0;
  for (char16_t c : text) {
    while (matched > 0 && (matched == cell.size() || cell[matched] != c)) matched = border[matched - 1];
    if (cell[matched] == c) ++matched;
  }
  return matched;
}

} // namespace

bool FindCellTextViewRange(std::u16string_view page, std::u16string_view cell, int32_t& start, int32_t& length) {
  if (FindTextViewRange(page, cell, start, length)) return true;
  if (cell.size() < kTextCutLinePart) return false;
  // For each beginning of cell, the longest of its proper beginnings that it ends with.
  std::vector<size_t> border(cell.size(), 0);
  for (size_t i = 1, k = 0; i < cell.size(); ++i) {
    while (k > 0 && cell[i] != cell[k]) k = border[k - 1];
    if (cell[i] == cell[k]) ++k;
    border[i] = k;
  }
  const std::u16string_view mark(kTextLineCutMark);
  for (size_t at = page.find(mark); at != std::u16string_view::npos; at = page.find(mark, at + 1)) {
    const size_t end = at + mark.size();
    if (end < page.size() && page[end] != u'\r') continue;  // not where a line ends
    const size_t lineBreak = page.rfind(u'\n', at);
    const size_t lineStart = lineBreak == std::u16string_view::npos ? 0 : lineBreak + 1;
    const size_t shown = LongestEndingPrefix(page.substr(lineStart, at - lineStart), cell, border);
    if (shown < kTextCutLinePart) continue;
    start = ViewPosition(page, at - shown);
    length = static_cast<int32_t>(shown);
    return true;
  }
  return false;
}

std::u16string TextViewRangeText(std::u16string_view page, int32_t start, int32_t end) {
  std::u16string text = NormalizeLineBreaks(page);
  if (start < 0 || end <= start || static_cast<size_t>(start) >= text.size()) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

bool CellMatchesSelection(std::u16string_view cell, std::u16string_view selected) {
  if (cell.empty() || selected.empty()) return false;
  return cell.find(selected) != std::u16string_view::npos || selected.find(cell) != std::u16string_view::npos;
}

} // namespace quorvel
