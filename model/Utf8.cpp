#include "model/Utf8.h"

#include <cstring>

namespace quorvel {

namespace {

// The first byte at or after i that is not ASCII (n when none before n).
// Runs of ASCII are by far the most common; they are skipped eight bytes at
// a time.
size_t SkipAscii(std::string_view s, size_t i, size_t n) {
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  return i;
}
size_t SkipAscii(std::string_view s, size_t i) { return SkipAscii(s, i, s.size()); }

} // namespace

size_t ValidUtf8Until(std::string_view bytes, size_t from, size_t until) {
  const size_t n = bytes.size();
  size_t i = from;
  while ((i = SkipAscii(bytes, i, until)) < until) {
    const int trail = utf8::TrailCount(static_cast<unsigned char>(bytes[i]));
    if (trail < 0) return std::string_view::npos;
    if (static_cast<size_t>(trail) >= n - i) return std::string_view::npos;  // cut at the end
    for (int k = 1; k <= trail; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return std::string_view::npos;
    i += 1 + trail;
  }
  return i;
}

bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Until(bytes, 0, bytes.size()) != std::string_view::npos; }

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  for (size_t i = SkipAscii(bytes, 0); i < bytes.size(); i = SkipAscii(bytes, i)) {
    const utf8::TSequence sequence = utf8::Decode(begin + i, end);
    if (!sequence.Valid) return false;
    i += sequence.Length;
  }
  return true;
}

} // namespace quorvel
