#include "viewer/SortingLogic.h"

#include "model/NumberText.h"

namespace quorvel {

namespace {

int32_t CodeUnitOrder(std::u16string_view a, std::u16string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace

bool ReadCellNumber(std::u16string_view text, std::u16string& buffer, double& value) {
  size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  if (i == text.size()) return false;
  // Only ASCII is judged here: other characters may turn into digits on
  // their way to the code page, so the rule itself decides them.
  char16_t c = text[i];
  bool mayBegin = c >= 0x80 || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' ||
                  c == u'E' || c == u'i' || c == u'I' || c == u'n' || c == u'N';
  if (!mayBegin) return false;
  buffer.assign(text);
  return TryReadNumber(buffer, value);
}

int32_t CompareCellTextWith(std::u16string_view a, std::u16string_view b, TLocaleCompare locale) {
  // One buffer per thread: TryReadNumber takes a string, and a sort asks this
  // millions of times.
  thread_local std::u16string buffer;
  double x = 0, y = 0;
  if (ReadCellNumber(a, buffer, x) && ReadCellNumber(b, buffer, y)) return x < y ? -1 : x > y ? 1 : 0;
  switch (locale(a, b)) {
    case 1: return -1;
    case 2: return 0;
    case 3: return 1;
    default: return CodeUnitOrder(a, b);
  }
}

TSortKeys::TSortKeys(const std::vector<std::u16string_view>& texts, TLocaleCompare locale)
    : isNumber_(texts.size()), number_(texts.size()), rank_(texts.size()) {
  std::u16string buffer;
  bool allNumbers = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    double value = 0;
    bool isNumber = ReadCellNumber(texts[i], buffer, value);
    isNumber_[i] = isNumber;
    number_[i] = value;
    allNumbers = allNumbers && isNumber;
  }
  if (allNumbers) return;

  // Ranks of the distinct texts: equal texts compare equal, so each distinct
  // text is compared with the locale only while the distinct ones are sorted.
  std::unordered_map<std::u16string_view, int32_t> index;
  std::vector<std::u16string_view> distinct;
  std::vector<int32_t> distinctOf(texts.size());
  index.reserve(64);
  for (size_t i = 0; i < texts.size(); ++i) {
    auto [it, added] = index.try_emplace(texts[i], static_cast<int32_t>(distinct.size()));
    if (added) distinct.push_back(texts[i]);
    distinctOf[i] = it->second;
  }
  const size_t d = distinct.size();
  std::vector<int32_t> order(d), buffer2(d);
  for (size_t i = 0; i < d; ++i) order[i] = static_cast<int32_t>(i);
  auto compare = [&](int32_t a, int32_t b) {
    int r = locale(distinct[static_cast<size_t>(a)], distinct[static_cast<size_t>(b)]);
    if (r < 1 || r > 3) usable_ = false;
    return r == 1 ? -1 : r == 3 ? 1 : 0;
  };
  MergeSortRange(order, buffer2, 0, static_cast<int32_t>(d) - 1, compare);
  if (!usable_) return;
  // Neighbours are compared once more: each step must be "equal" or "less",
  // else the comparison is not an order that ranks can stand for.
  std::vector<int32_t> rankOf(d);
  int32_t rank = 0;
  for (size_t i = 1; i < d; ++i) {
    int r = locale(distinct[static_cast<size_t>(order[i - 1])], distinct[static_cast<size_t>(order[i])]);
    if (r == 1) ++rank;
    else if (r != 2) {
      usable_ = false;
      return;
    }
    rankOf[static_cast<size_t>(order[i])] = rank;
  }
  for (size_t i = 0; i < texts.size(); ++i) rank_[i] = rankOf[static_cast<size_t>(distinctOf[i])];
}

} // namespace quorvel
