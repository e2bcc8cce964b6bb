// The compact store of the grid's cell texts.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
