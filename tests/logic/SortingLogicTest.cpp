// The cell comparator, the stable merge sort and the keyed sort that must
// give exactly the same order, with a stand-in for the locale comparison.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/NumberText.h"
#include "viewer/SortingLogic.h"

using namespace quorvel;

namespace {

// Adds 32 only to ASCII capitals, so u'B' (66) becomes u'b' (98). Every other code unit, such as é
// and É, stays as it is and keeps them distinct.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Stands in for CompareStringEx with NORM_IGNORECASE | SORT_DIGITSASNUMBERS:
// ASCII case ignored, runs of digits by their value.
int StandInLocale(std::u16string_view a, std::u16string_view b) {
  // Returns the CompareStringEx results: 1 for less, 2 for equal and 3 for greater.
  // FailingLocale's 0 is that API's failure value.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // When both sides stand at a digit, each side takes its whole run. Leading zeros are dropped
    // but one digit is kept, then a shorter run is smaller. For "item9" against "item10" the runs
    // are "9" and "10", so length 1 < 2 gives 1.
    if (Digit(a[i]) && Digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && Digit(a[ei])) ++ei;
      while (ej < b.size() && Digit(b[ej])) ++ej;
      std::u16string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
      while (x.size() > 1 && x[0] == u'0') x.remove_prefix(1);
      while (y.size() > 1 && y[0] == u'0') y.remove_prefix(1);
      if (x.size() != y.size()) return x.size() < y.size() ? 1 : 3;
      if (x != y) return x < y ? 1 : 3;
      // Equal runs move both sides past their digits, so "007" against "7" reads as equal and the
      // scan goes on after them.
      i = ei;
      j = ej;
      continue;
    }
    char16_t x = Fold(a[i]), y = Fold(b[j]);
    if (x != y) return x < y ? 1 : 3;
    ++i;
    ++j;
  }
  // The side with text left over is greater: "" against "a" gives 1. When both are used up the
  // result is 2, which is how "abc" and "ABC" come out equal.
  bool aLeft = i < a.size(), bLeft = j < b.size();
  return aLeft == bLeft ? 2 : aLeft ? 3 : 1;
}

// Always reports failure, so every text pair takes the comparator's fallback.
int FailingLocale(std::u16string_view, std::u16string_view) { return 0; }

// Fails only for texts holding '#', as a comparison might for some input.
int SometimesFailing(std::u16string_view a, std::u16string_view b) {
  // Fails when either side holds '#', such as "x#1" from the pool, so one sort can mix answered
  // and failed comparisons.
  if (a.find(u'#') != std::u16string_view::npos || b.find(u'#') != std::u16string_view::npos) return 0;
  return StandInLocale(a, b);
}

// Numbers compare by value ("1.50" = "1.5", "1e2" > "99") and NaN is equal to a number. The empty
// text is below everything, even "0". Text against a number, as with "b" and "10", goes to the
// locale.
TEST(CompareCellTextTest, NumbersLocaleAndCodeUnits) {
  struct Case {
    std::u16string a, b;
    int32_t expected;
  } cases[] = {
      {u"9", u"10", -1},        {u"10", u"9", 1},          {u"1.50", u"1.5", 0},    {u" 7 ", u"7", 0},
      {u"-3", u"2", -1},        {u"1e2", u"99", 1},        {u"NaN", u"5", 0},       {u"5", u"NaN", 0},
      {u"9 kg", u"10 kg", -1},  {u"item9", u"item10", -1}, {u"abc", u"ABC", 0},     {u"", u"a", -1},
      {u"", u"0", -1},          {u"", u"", 0},             {u"b", u"10", 1},        {u"true", u"[Array]", 1},
  };
  for (const Case& t : cases)
    EXPECT_EQ(CompareCellTextWith(t.a, t.b, StandInLocale), t.expected)
        << std::string(t.a.begin(), t.a.end()) << " / " << std::string(t.b.begin(), t.b.end());
  // A failed locale comparison falls back to code units.
  EXPECT_EQ(CompareCellTextWith(u"abc", u"ABC", FailingLocale), 1);
  // The code units decide this case: '9' (57) is above '1' (49), so "item9" sorts after "item10".
  // Likewise 'a' (97) is above 'A' (65).
  EXPECT_EQ(CompareCellTextWith(u"item9", u"item10", FailingLocale), 1);
  EXPECT_EQ(CompareCellTextWith(u"9", u"10", FailingLocale), -1) << "numbers need no locale";
}

// Each ASCII first character, with or without leading blanks and followed by each tail, must get
// the same yes or no from ReadCellNumber as from TryReadNumber. Any early refusal therefore drops
// only texts the rule also refuses.
TEST(ReadCellNumberTest, RefusesEarlyOnlyWhatTheRuleRefuses) {
  const std::u16string tails[] = {u"", u"5", u"1.5", u"e5", u"E", u"nf", u"NF", u"an", u"AN", u"inf", u"nan", u".5", u" "};
  std::u16string buffer, copy;
  for (char16_t c = 0x01; c < 0x80; ++c)
    for (const std::u16string& tail : tails)
      for (const std::u16string& lead : {std::u16string(), std::u16string(u" \t")}) {
        std::u16string text = lead + c + tail;
        double fast = 0, rule = 0;
        copy = text;
        bool expected = TryReadNumber(copy, rule);
        ASSERT_EQ(ReadCellNumber(text, buffer, fast), expected) << std::string(text.begin(), text.end());
        // rule == rule is false only for NaN, which never equals itself, so values are compared
        // only for non-NaN numbers.
        if (expected && rule == rule) {
          EXPECT_EQ(fast, rule);
        }
      }
  double value = 0;
  EXPECT_FALSE(ReadCellNumber(u"", buffer, value));
  EXPECT_FALSE(ReadCellNumber(u"   ", buffer, value));
}

struct Table {
  std::vector<std::u16string> cells;  // one column
  // Ignores the column index and serves only the one column.
  std::u16string_view Text(size_t r, size_t) const { return cells[r]; }
};

// The order of the plain comparator through the viewer's stable merge sort.
std::vector<int32_t> PlainOrder(const Table& t, std::vector<int32_t> rows, bool descending, TLocaleCompare locale) {
  std::vector<int32_t> buffer(rows.size());
  auto compare = [&](int32_t a, int32_t b) {
    int32_t r = CompareCellTextWith(t.cells[static_cast<size_t>(a)], t.cells[static_cast<size_t>(b)], locale);
    // Descending negates the comparison instead of reversing the sorted rows, so equal cells keep
    // document order both ways.
    return descending ? -r : r;
  };
  // The range is inclusive at both ends, from row position 0 to size - 1.
  MergeSortRange(rows, buffer, 0, static_cast<int32_t>(rows.size()) - 1, compare);
  return rows;
}

std::vector<int32_t> AllRows(size_t n) {
  std::vector<int32_t> rows(n);
  for (size_t i = 0; i < n; ++i) rows[i] = static_cast<int32_t>(i);
  return rows;
}

TEST(SortViewRowsTest, StableInBothDirections) {
  Table t{{u"1", u"1", u"0"}};  // rows A, B, C
  std::vector<int32_t> rows = AllRows(3);
  SortViewRows(rows, t, 0, false, StandInLocale);
  // Ascending puts C ("0") first, then A and B in document order.
  EXPECT_EQ(rows, (std::vector<int32_t>{2, 0, 1}));
  rows = AllRows(3);
  SortViewRows(rows, t, 0, true, StandInLocale);
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2})) << "equal keys are not reversed";

  Table texts{{u"abc", u"b", u"ABC", u"", u"a10", u"a9"}};
  rows = AllRows(6);
  SortViewRows(rows, texts, 0, false, StandInLocale);
  // The expected order is "" (3), "a9" (5), "a10" (4), "abc" (0), "ABC" (2), "b" (1).
  EXPECT_EQ(rows, (std::vector<int32_t>{3, 5, 4, 0, 2, 1})) << "empty first, a9 < a10, abc = ABC in document order";
  rows = AllRows(6);
  SortViewRows(rows, texts, 0, true, StandInLocale);
  EXPECT_EQ(rows, (std::vector<int32_t>{1, 0, 2, 4, 5, 3})) << "empty last";
}

TEST(SortViewRowsTest, KeyedOrderIsThePlainComparatorsOrderOnMixedCells) {
  const std::u16string pool[] = {u"",      u"10",     u"9",     u"NaN",     u"nan",   u"abc",   u"ABC",
                                 u"a9",    u"a10",    u"9 kg",  u"10 kg",   u"-3",    u" 7 ",   u"1e2",
                                 u"1.50",  u"1.5",    u"<N/A>", u"[Array]", u"true",  u"null",  u"x#1",
                                 u"\u00e9", u"\u00c9", u"Inf",   u"-inf",    u"0x1F",  u"+5",    u"b"};
  // A fixed seed makes every run build the same tables.
  std::mt19937 random(7);
  for (TLocaleCompare locale : {StandInLocale, FailingLocale, SometimesFailing}) {
    for (int round = 0; round < 40; ++round) {
      Table t;
      size_t n = 1 + random() % 300;
      for (size_t i = 0; i < n; ++i) {
        std::u16string cell = pool[random() % std::size(pool)];
        // One cell in four gets a trailing digit, giving texts such as "109" or "a91".
        if (random() % 4 == 0) cell += static_cast<char16_t>(u'0' + random() % 10);
        t.cells.push_back(cell);
      }
      // Only some rows visible, as after a filter.
      std::vector<int32_t> rows;
      for (size_t i = 0; i < n; ++i)
        if (random() % 3) rows.push_back(static_cast<int32_t>(i));
      for (bool descending : {false, true}) {
        std::vector<int32_t> fast = rows;
        SortViewRows(fast, t, 0, descending, locale);
        // The keyed sort must give exactly the plain merge sort's order for each locale, including
        // one that always fails and one that fails on '#'.
        ASSERT_EQ(fast, PlainOrder(t, rows, descending, locale)) << "round " << round << " descending " << descending;
      }
    }
  }
}

TEST(SortKeysTest, RanksStandForTheLocaleOrder) {
  std::vector<std::u16string_view> texts = {u"b", u"A", u"a", u"10", u"c"};
  TSortKeys keys(texts, StandInLocale);
  ASSERT_TRUE(keys.usable());
  EXPECT_EQ(keys.Compare(1, 2), 0);
  EXPECT_EQ(keys.Compare(0, 1), 1);
  // "10" against "A": '1' (49) is below the folded 'a' (97), so -1.
  EXPECT_EQ(keys.Compare(3, 1), -1) << "a number against a text orders by the locale";
  EXPECT_EQ(keys.Compare(4, 0), 1);
  std::vector<std::u16string_view> withHash = {u"a", u"#"};
  // A single failed comparison makes the keys unusable.
  EXPECT_FALSE(TSortKeys(withHash, SometimesFailing).usable());
}

} // namespace
