// The compact store of the grid's cell texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/UnicodeRows.h"

using namespace quorvel;

namespace {

TEST(UnicodeRowsTest, RowsOfTextsAndOfOneFill) {
  TUnicodeRows rows = {{u"a0", u"hello world"}, {u"b0", u""}, {u"c0"}};
  rows.AddRow(3, u"<N/A>");
  rows.AddRow(2, u"<N/A>");
  rows.AddRow(1, u"");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][1], u"hello world");
  EXPECT_EQ(rows[1][1], u"");
  EXPECT_EQ(rows[2].size(), 1u);
  EXPECT_EQ(rows[3].size(), 3u);
  EXPECT_EQ(rows[3][2], u"<N/A>");
  EXPECT_EQ(rows[4][0], u"<N/A>");
  EXPECT_EQ(rows[5][0], u"");
  EXPECT_EQ(rows.Text(0, 0), u"a0");
  EXPECT_EQ(std::u16string(rows[0][0].c_str()), u"a0") << "NUL-terminated";
}

TEST(UnicodeRowsTest, ReplacedTextsLeaveTheOthersAlone) {
  TUnicodeRows rows;
  rows.AddRow(3, u"-");
  rows.AddRow(3, u"-");
  rows.SetText(0, 1, u"x");
  rows.SetText(1, 2, std::u16string(5000, u'y'));
  rows.SetText(0, 1, u"xy");
  EXPECT_EQ(rows[0][0], u"-");
  EXPECT_EQ(rows[0][1], u"xy");
  EXPECT_EQ(rows[1][1], u"-") << "a fill shared with a replaced cell keeps its text";
  EXPECT_EQ(rows[1][2].size(), 5000u);
  // A text of the table itself, while the buffer grows.
  for (int i = 0; i < 200; ++i) rows.SetText(0, 2, rows[1][2]);
  EXPECT_EQ(rows[0][2], rows[1][2]);
}

TEST(UnicodeRowsTest, TextsKeepEmbeddedNulsAndAreStillTerminated) {
  const std::u16string text(u"a\0b", 3);
  TUnicodeRows rows;
  rows.AddRow({text, u"z"});
  EXPECT_EQ(rows[0][0].size(), 3u);
  EXPECT_EQ(rows[0][0].str(), text);
  EXPECT_EQ(rows[0][0].c_str()[3], u'\0');
  EXPECT_EQ(rows[0][1], u"z");
}

TEST(UnicodeRowsTest, ClearEmptiesAndTheTableFillsAgain) {
  TUnicodeRows rows;
  for (int i = 0; i < 100000; ++i) rows.AddRow({u"row", std::u16string(i % 13, u'q')});
  EXPECT_EQ(rows.size(), 100000u);
  EXPECT_EQ(rows[99999][1].size(), 99999u % 13);
  rows.clear();
  EXPECT_TRUE(rows.empty());
  rows.AddRow(1, u"fill");
  EXPECT_EQ(rows[0][0], u"fill");
}

// Texts larger than a block, texts that end a block exactly and a run of
// small ones: each reads back whole, and a view handed out earlier stays
// valid while the table grows (blocks never move).
TEST(UnicodeRowsTest, TextsOfEverySizeAcrossBlocksStayInPlace) {
  TUnicodeRows rows;
  std::vector<std::u16string> expected;
  for (size_t length : {0u, 1u, 65534u, 65535u, 65536u, 65537u, 3u, 200000u, 7u}) {
    expected.push_back(std::u16string(length, static_cast<char16_t>(u'a' + expected.size())));
    rows.AddRow({expected.back()});
  }
  std::u16string_view first = rows[2][0];
  for (int i = 0; i < 30000; ++i) rows.AddRow({u"abcdefgh"});
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(rows[r][0], expected[r]) << r;
    EXPECT_EQ(rows[r][0].c_str()[expected[r].size()], u'\0') << r;
  }
  EXPECT_EQ(first.data(), rows[2][0].data());
  EXPECT_EQ(rows[30000 + expected.size() - 1][0], u"abcdefgh");
}

// A table made from sources makes a cell's text when it is first read, once;
// a text set on a cell wins over its source; the texts read are the ones an
// eager table would hold.
TEST(UnicodeRowsTest, RowsFromSourcesAreMadeWhenReadAndOnce) {
  std::vector<int> made(2, 0);
  TUnicodeRows rows;
  rows.AddRowsFromSources(100000, {[&](size_t row, std::u16string& out) {
                                     ++made[0];
                                     std::string digits = std::to_string(row);
                                     out.append(digits.begin(), digits.end());
                                   },
                                   [&](size_t row, std::u16string& out) {
                                     ++made[1];
                                     if (row % 2) out += u"odd";
                                   }});
  ASSERT_EQ(rows.size(), 100000u);
  EXPECT_EQ(rows[7].size(), 2u);
  EXPECT_EQ(made[0] + made[1], 0) << "nothing made before it is read";
  EXPECT_EQ(rows[99999][0], u"99999");
  EXPECT_EQ(rows.Text(99999, 0), u"99999");
  EXPECT_EQ(made[0], 1);
  EXPECT_EQ(rows[3][1], u"odd");
  EXPECT_EQ(rows[4][1], u"");
  EXPECT_EQ(std::u16string(rows[4][1].c_str()), u"");
  rows.SetText(5, 0, u"five");
  EXPECT_EQ(rows[5][0], u"five");
  std::u16string_view kept = rows[10][0];
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r][0].size(), r == 5 ? 4u : std::to_string(r).size());
  EXPECT_EQ(kept, u"10") << "a view stays valid while others are made";
  EXPECT_EQ(made[0], 99999) << "each text made once (one was set instead)";
  EXPECT_THROW(rows.AddRowsFromSources(1, {nullptr}), std::logic_error) << "sources fill an empty table only";

  TUnicodeRows later;
  later.AddRowsFromSources(5000, {[](size_t row, std::u16string& out) { out += row == 4999 ? u"last" : u"x"; }});
  EXPECT_EQ(later[4999][0], u"last");
  later.SetText(3, 0, u"three");
  later.AddRow({u"a", u"b"});  // a row of another width after the rows from sources
  ASSERT_EQ(later.size(), 5001u);
  EXPECT_EQ(later[3][0], u"three");
  EXPECT_EQ(later[4999][0], u"last");
  EXPECT_EQ(later[4998][0], u"x");
  EXPECT_EQ(later[5000][1], u"b");

  TUnicodeRows moved = std::move(rows);
  EXPECT_EQ(moved[99998][0], u"99998");
  EXPECT_TRUE(rows.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.AddRow({u"again"});
  EXPECT_EQ(moved[0][0], u"again");
}

// A long value made from its source is held once, as the cell's text.
TEST(UnicodeRowsTest, ALongTextMadeFromASourceIsHeldOnce) {
  const size_t length = 1 << 20;
  TUnicodeRows rows;
  rows.AddRowsFromSources(2, {[&](size_t row, std::u16string& out) { out.append(row == 0 ? length : 3, u'v'); }});
  EXPECT_EQ(rows[0][0].size(), length);
  EXPECT_EQ(rows[1][0], u"vvv");
  EXPECT_LT(rows.MemoryBytes(), length * sizeof(char16_t) * 3 / 2);
  EXPECT_EQ(rows[0][0], std::u16string(length, u'v'));
}

// More cells than 32-bit cell numbers reach is no table, whatever memory the
// system would promise for it.
TEST(UnicodeRowsTest, ATableBeyondItsCellNumbersIsRefused) {
  if (sizeof(size_t) <= 4) GTEST_SKIP() << "no such count here";
  TUnicodeRows rows;
  const size_t cells = (size_t{1} << 32) + 1;
  EXPECT_THROW(rows.Reserve(cells / 50000, cells), std::length_error);
  rows.AddRow({u"still", u"usable"});
  EXPECT_EQ(rows[0][1], u"usable");
}

// What shows only a beginning reads it without making the whole text, until
// something reads the whole; a column without a prefix source is made whole.
TEST(UnicodeRowsTest, PrefixesOfTextsNotMadeAreMadeAlone) {
  int whole = 0, beginnings = 0;
  TUnicodeRows rows;
  rows.AddRowsFromSources(
      3,
      {[&](size_t row, std::u16string& out) {
         ++whole;
         out.append(1000 + row, u'a');
       },
       [&](size_t, std::u16string& out) { out += u"name"; }},
      {[&](size_t row, std::u16string& out, size_t maxChars) {
         ++beginnings;
         out.append(std::min<size_t>(1000 + row, maxChars + 2), u'a');  // a source may give more
       },
       nullptr});
  EXPECT_EQ(rows.Prefix(1, 0, 10), std::u16string(10, u'a'));
  EXPECT_EQ(rows.Prefix(2, 0, 5000).size(), 1002u);
  EXPECT_EQ(whole, 0);
  EXPECT_EQ(beginnings, 2);
  EXPECT_EQ(rows.Prefix(0, 1, 2), u"na") << "no prefix source: the whole text is made and kept";
  EXPECT_EQ(rows[1][0].size(), 1001u);
  EXPECT_EQ(whole, 1);
  EXPECT_EQ(rows.Prefix(1, 0, 3), u"aaa");
  EXPECT_EQ(beginnings, 2) << "a text made is read, not made again";
  rows.SetText(2, 0, u"set");
  EXPECT_EQ(rows.Prefix(2, 0, 10), u"set");
}

} // namespace
