/*
 * Computes a 64-bit content hash that can be fed in pieces. Add runs whole 32-byte stripes through
 * four lanes and carries up to 31 leftover bytes in FTail. Value mixes the lanes, folds in the
 * tail and the total byte count, and scrambles the result. ContentHash is the one-call form.
 * HashIntoStamp and FileContentHash attach the hash to a file stamp or take it from a file read
 * whole.
 */
#include "model/ContentHash.h"

#include <algorithm>
#include <cstring>

#include "model/Platform.h"

namespace quorvel {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5u;

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

uint64_t Round(uint64_t lane, uint64_t word) { return Rotate(lane + word * kPrime2, 31) * kPrime1; }

} // namespace

void TContentHasher::Add(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  FSize += n;
  // A partial stripe from the previous Add is completed first, so any split gives the same result.
  // For example, Add of 20 bytes then 20 more: the second call takes 12, runs one stripe and keeps
  // 8.
  if (FTailSize > 0) {
    const size_t take = std::min(n, sizeof FTail - FTailSize);
    std::memcpy(FTail + FTailSize, p, take);
    FTailSize += take;
    p += take;
    n -= take;
    if (FTailSize < sizeof FTail) return;
    FLanes[0] = Round(FLanes[0], Word(FTail));
    FLanes[1] = Round(FLanes[1], Word(FTail + 8));
    FLanes[2] = Round(FLanes[2], Word(FTail + 16));
    FLanes[3] = Round(FLanes[3], Word(FTail + 24));
    FTailSize = 0;
  }
  // Four lanes keep four multiplications in flight: the loop runs at the
  // speed of the memory, not of one multiplication after another.
  uint64_t a = FLanes[0], b = FLanes[1], c = FLanes[2], d = FLanes[3];
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = Round(a, Word(p + i));
    b = Round(b, Word(p + i + 8));
    c = Round(c, Word(p + i + 16));
    d = Round(d, Word(p + i + 24));
  }
  FLanes[0] = a, FLanes[1] = b, FLanes[2] = c, FLanes[3] = d;
  // Between 0 and 31 bytes remain for the next Add or for Value.
  std::memcpy(FTail, p + i, n - i);
  FTailSize = n - i;
}

uint64_t TContentHasher::Value() const {
  const char* p = FTail;
  const size_t n = FTailSize;
  size_t i = 0;
  // Value reads state without changing it, so Add may continue afterwards.
  uint64_t h = Rotate(FLanes[0], 1) + Rotate(FLanes[1], 7) + Rotate(FLanes[2], 12) + Rotate(FLanes[3], 18);
  for (; i + 8 <= n; i += 8) h = Rotate(h ^ Round(0, Word(p + i)), 27) * kPrime1 + kPrime4;
  for (; i < n; ++i) h = Rotate(h ^ (static_cast<unsigned char>(p[i]) * kPrime5), 11) * kPrime1;
  h ^= FSize;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

uint64_t ContentHash(std::string_view bytes) {
  TContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Value();
}

void HashIntoStamp(platform::TFileStamp& stamp, const TContentHasher& hasher) {
  // The stamp is hashed only when it is Known and the hasher saw exactly its Size bytes; otherwise
  // Hash is 0.
  stamp.Hashed = stamp.Known && static_cast<uint64_t>(stamp.Size) == hasher.Size();
  stamp.Hash = stamp.Hashed ? hasher.Value() : 0;
}

bool FileContentHash(const std::u16string& fileName, int64_t size, uint64_t& hash) {
  try {
    platform::TFileBytes bytes;
    // A file grown meanwhile is refused before it is read.
    if (size < 0 || !platform::ReadWholeFile(fileName, size > 0 ? size : 1, bytes)) return false;
    // Any other byte count also gives false, so the hash only stands for a file of exactly that
    // size.
    if (bytes.View().size() != static_cast<uint64_t>(size)) return false;
    hash = ContentHash(bytes.View());
    // hash is already assigned even when a failed read then returns false.
    return !bytes.Failed();
  } catch (...) {
    return false;
  }
}

} // namespace quorvel
