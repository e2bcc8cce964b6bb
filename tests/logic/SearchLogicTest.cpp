// The search's deciding routines: word characters, finding forward and
// backward with the whole-word test, how a request relates to the last one,
// and the walk over the grid's visible cells.
#include "viewer/SearchLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvel;

namespace {

// As the search does it: the pattern and the searched text folded alike.
int32_t Find(std::u16string text, const std::u16string& pattern, int32_t flags, int32_t start) {
  TSearchPattern p = MakeSearchPattern(pattern, flags);
  if (!p.matchCase) FoldSearchCase(text);
  return FindTextInDirection(text, start, p);
}

TEST(SearchLogicTest, WordCharacters) {
  for (char16_t c : {u'_', u'0', u'9', u'a', u'z', u'A', u'Z', char16_t(0x80), u'\u00e9', u'\u4e2d', char16_t(0xFFFF)})
    EXPECT_TRUE(IsWordChar(c)) << int(c);
  for (char16_t c : {u' ', u'-', u'.', u'/', u'@', u'[', u'`', u'{', u'\t', char16_t(0), char16_t(0x7F)})
    EXPECT_FALSE(IsWordChar(c)) << int(c);
}

TEST(SearchLogicTest, OnlyAsciiLettersFold) {
  std::u16string text = u"ABC xyz \u00c9\u00e9 [Z]";
  FoldSearchCase(text);
  EXPECT_EQ(text, u"abc xyz \u00c9\u00e9 [z]");
}

struct FindCase {
  const char16_t* text;
  const char16_t* pattern;
  int32_t flags;
  int32_t start;
  int32_t expected;
};

TEST(SearchLogicTest, FindsForwardAndBackward) {
  const int32_t W = srchWholeWords, C = srchMatchCase, B = srchBackwards;
  const FindCase cases[] = {
      // case
      {u"xabc", u"ABC", 0, 1, 2},
      {u"xabc", u"ABC", C, 1, 0},
      {u"xABC", u"ABC", C, 1, 2},
      {u"\u00e9", u"\u00c9", 0, 1, 0},
      {u"\u00c9", u"\u00c9", 0, 1, 1},
      // whole words: non-word neighbours, the text's ends, characters from 0x80 up
      {u"x abc-d", u"abc", W, 1, 3},
      {u"abc", u"abc", W, 1, 1},
      {u"abc_d", u"abc", W, 1, 0},
      {u"abcd", u"abc", W, 1, 0},
      {u"abc\u00e9", u"abc", W, 1, 0},
      {u"\u00e9abc", u"abc", W, 1, 0},
      {u"abcd abc", u"abc", W, 1, 6},
      {u"abcd", u"abc", W | B, 5, 0},
      {u"abc abcd", u"abc", W | B, 9, 1},
      // start and limit
      {u"abc abc", u"abc", 0, 2, 5},
      {u"abc abc", u"abc", 0, 5, 5},
      {u"abc abc", u"abc", 0, 6, 0},
      {u"abc abc", u"abc", 0, -7, 1},
      {u"abc abc", u"abc", 0, 99, 0},
      {u"abc abc", u"abc", B, 8, 5},
      {u"abc abc", u"abc", B, 7, 1},
      {u"abc abc", u"abc", B, 4, 1},
      {u"abc abc", u"abc", B, 3, 0},
      {u"abc abc", u"abc", B, kEndOfCellPos, 5},
      {u"abc abc", u"abc", B, 0, 0},
      // occurrences overlap
      {u"aaa", u"aa", 0, 2, 2},
      {u"aaa", u"aa", B, 4, 2},
      {u"xaa aa", u"aa", W, 1, 5},
      // nothing to find
      {u"", u"a", 0, 1, 0},
      {u"", u"a", B, 1, 0},
      {u"abc", u"", 0, 1, 0},
      {u"abc", u"", B, 4, 0},
      {u"ab", u"abc", B, 3, 0},
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(Find(c.text, c.pattern, c.flags, c.start), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " flags " << c.flags
        << " start " << c.start;
}

TEST(SearchLogicTest, WholeWordTestLooksAtBothNeighbours) {
  TSearchPattern words = MakeSearchPattern(u"ab", srchWholeWords);
  TSearchPattern any = MakeSearchPattern(u"ab", 0);
  std::u16string text = u"ab xab ab_";
  EXPECT_TRUE(IsWholeWordAt(text, 1, words));
  EXPECT_FALSE(IsWholeWordAt(text, 5, words));
  EXPECT_FALSE(IsWholeWordAt(text, 8, words));
  EXPECT_TRUE(IsWholeWordAt(text, 5, any));
}

struct RequestCase {
  const char16_t* lastText;
  int32_t lastFlags;
  int32_t lastTab;
  const char16_t* text;
  int32_t flags;
  int32_t tab;
  bool startsOver;
  bool reversesOnly;
};

TEST(SearchLogicTest, RequestStartsOverOrReverses) {
  const RequestCase cases[] = {
      {u"", 0, 0, u"a", 0, 0, true, false},                 // a first search
      {u"a", 0, 0, u"a", 0, 0, false, false},               // find next
      {u"a", 0, 0, u"a", srchFindFirst, 0, true, false},    // find first
      {u"a", 0, 0, u"b", 0, 0, true, false},                // another text
      {u"a", 0, 0, u"A", 0, 0, true, false},                // the text as given, not folded
      {u"a", 0, 0, u"a", srchMatchCase, 0, true, false},
      {u"a", srchWholeWords, 0, u"a", 0, 0, true, false},
      {u"a", 0, 0, u"a", 0, 1, true, false},                // another page
      {u"a", 0, 0, u"a", srchBackwards, 0, false, true},
      {u"a", srchBackwards, 0, u"a", 0, 0, false, true},
      {u"a", 0, 0, u"a", srchBackwards | srchFindFirst, 0, false, true},  // find first that only reverses
      {u"a", 0, 0, u"a", srchBackwards | srchMatchCase, 0, true, true},
      {u"a", 0, 0, u"a", srchBackwards, 1, true, false},
      {u"a", 0, 0, u"a", 16 | 32, 0, false, false},         // other bits are ignored
  };
  for (const RequestCase& c : cases) {
    TSearchRequest r = ClassifySearchRequest(c.lastText, c.lastFlags, c.lastTab, c.text, c.flags, c.tab);
    EXPECT_EQ(r.startsOver, c.startsOver) << c.flags << " tab " << c.tab;
    EXPECT_EQ(r.reversesOnly, c.reversesOnly) << c.flags << " tab " << c.tab;
  }
  EXPECT_EQ(ClassifySearchRequest(u"", 0, 0, u"a", 0xFF, 0).storedFlags, srchMatchCase | srchWholeWords | srchBackwards);
}

TEST(SearchLogicTest, TextPageStartsAtTheEndsOrBesideTheSelection) {
  EXPECT_EQ(TextSearchStart(true, false, 10, 4, 6), 1);
  EXPECT_EQ(TextSearchStart(true, true, 10, 4, 6), 11);
  EXPECT_EQ(TextSearchStart(false, false, 10, 4, 6), 7);
  EXPECT_EQ(TextSearchStart(false, true, 10, 4, 6), 5);
}

// Plays the search state across requests the way the viewer keeps it.
class GridSearch {
 public:
  GridSearch(TUnicodeRows cells, std::vector<int32_t> viewRows, int32_t columns)
      : cells_(std::move(cells)), viewRows_(std::move(viewRows)), columns_(columns) {}
  // "r:c" of the match, "beep", or "-" when the grid was skipped.
  std::string Request(const std::u16string& text, int32_t flags) {
    TSearchRequest request = ClassifySearchRequest(lastText_, lastFlags_, 0, text, flags, 0);
    TSearchPattern pattern = MakeSearchPattern(text, flags);
    lastText_ = text;
    lastFlags_ = request.storedFlags;
    TGridSearchResult result = SearchGridCells(cells_, viewRows_, columns_, resume_, request, pattern);
    if (result.outcome == TGridSearchResult::Skipped) return "-";
    resume_ = result.resume;
    if (result.outcome == TGridSearchResult::NotFound) return "beep";
    return std::to_string(result.row) + ":" + std::to_string(result.col);
  }
  TGridSearchPlace Resume() const { return resume_; }
  void Forget() { lastText_.clear(); }  // what a filter pass does

 private:
  TUnicodeRows cells_;
  std::vector<int32_t> viewRows_;
  int32_t columns_;
  std::u16string lastText_;
  int32_t lastFlags_ = 0;
  TGridSearchPlace resume_;
};

TEST(SearchLogicTest, GridWalksVisibleRowsCellByCell) {
  // Data rows 0..3; the view shows rows 2, 0, 3 in that order (1 is filtered out).
  GridSearch grid({{u"a1", u"x"}, {u"a hidden", u"a"}, {u"b", u"a a"}, {u"c", u"A"}}, {2, 0, 3}, 2);
  const int32_t B = srchBackwards;
  struct Step {
    int32_t flags;
    const char* expected;
  } steps[] = {
      {0, "0:1"},     // "a a": first match
      {0, "0:1"},     // its second match, same cell
      {0, "1:0"},     // "a1"
      {0, "2:1"},     // "A" folds
      {0, "beep"},    // passed the last row
      {0, "beep"},    // and again
      {B, "1:0"},     // reverses: the match before "A"
      {B, "0:1"},     // the second "a" of "a a"
      {B, "0:1"},     // then its first
      {B, "beep"},
      {0, "0:1"},     // reversed again from the first "a" of "a a": its second
      {srchFindFirst, "0:1"},  // starts over: the first match again
      {srchMatchCase, "0:1"},
      {srchMatchCase, "0:1"},
      {srchMatchCase, "1:0"},
      {srchMatchCase, "beep"},  // "A" is not "a" now
  };
  for (const Step& step : steps) EXPECT_EQ(grid.Request(u"a", step.flags), step.expected) << step.flags;
}

TEST(SearchLogicTest, GridResumePlaceAfterAMatchAndAMiss) {
  GridSearch grid({{u"xx ab ab"}}, {0}, 1);
  EXPECT_EQ(grid.Request(u"ab", 0), "0:0");
  EXPECT_EQ(grid.Resume().pos, 6) << "after the match";
  EXPECT_EQ(grid.Request(u"ab", srchBackwards), "beep") << "no match ends before the first one";
  EXPECT_EQ(grid.Resume().pos, 4) << "the scan began the match's length back";
  EXPECT_EQ(grid.Request(u"ab", 0), "0:0") << "the next match after the one still selected";
  EXPECT_EQ(grid.Resume().pos, 9);
  grid.Forget();
  EXPECT_EQ(grid.Request(u"ab", srchBackwards), "0:0");
  EXPECT_EQ(grid.Resume().pos, 7) << "the last match, from the end of the cell";
}

TEST(SearchLogicTest, GridWithoutRowsOrColumnsIsSkipped) {
  EXPECT_EQ(GridSearch({}, {}, 3).Request(u"a", 0), "-");
  EXPECT_EQ(GridSearch({{u"a"}}, {0}, 0).Request(u"a", 0), "-");
  // Rows shorter than the header count as empty cells.
  GridSearch ragged({{u"a"}, {}}, {1, 0}, 2);
  EXPECT_EQ(ragged.Request(u"a", srchBackwards), "1:0");
}

} // namespace
