#include "viewer/TextPageLogic.h"

#include "model/JsonWriters.h"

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

std::u16string TextPageText(const TJsonNode* node, size_t limit) {
  bool complete = true;
  std::u16string text = PrettyJsonPrefix(node, limit, complete);
  if (complete) return text;
  // Every CR of the indented text ends a line: strings hold theirs escaped.
  size_t lineEnd = text.rfind(u'\r');
  if (lineEnd != std::u16string::npos && lineEnd > 0 && text.size() - lineEnd < kTextCutLinePart)
    text.resize(lineEnd);
  else if (!text.empty() && IsHighSurrogate(text.back()))
    text.pop_back();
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
