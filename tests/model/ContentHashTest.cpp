// The hash that tells a file's content from another's: every byte and the
// length count, wherever the bytes lie in memory; and a file's bytes hashed
// only when it still has the size it is expected to have.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/ContentHash.h"
#include "tests/model/TempFolder.h"

using namespace quorvel;
using quorvel::testing_support::Name;
using quorvel::testing_support::TTempFolder;

TEST(ContentHash, EveryBitAndTheLengthCount) {
  // Lengths around the 32-byte step and the 8-byte words.
  for (size_t n : {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100}) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::set<uint64_t> seen = {ContentHash(bytes)};
    for (size_t i = 0; i < n; ++i)
      for (int bit = 0; bit < 8; ++bit) {
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
        EXPECT_TRUE(seen.insert(ContentHash(flipped)).second) << n << " " << i << " " << bit;
      }
    // The high bits of two words of one lane, flipped together.
    if (n >= 64) {
      std::string both = bytes;
      both[7] = static_cast<char>(both[7] ^ 0x80);
      both[39] = static_cast<char>(both[39] ^ 0x80);
      EXPECT_TRUE(seen.insert(ContentHash(both)).second) << n;
    }
    EXPECT_TRUE(seen.insert(ContentHash(bytes + '\0')).second) << n;
    // The same bytes elsewhere in memory, not aligned as before.
    const std::string shifted = "x" + bytes;
    EXPECT_EQ(ContentHash(std::string_view(shifted).substr(1)), ContentHash(bytes)) << n;
  }
}

TEST(ContentHash, PiecesGiveTheHashOfTheWhole) {
  std::string bytes(200, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
  for (size_t n : {0, 5, 31, 32, 33, 64, 97, 200}) {
    const std::string_view whole = std::string_view(bytes).substr(0, n);
    // Every cut into two pieces, and pieces of each size from 1 to 40.
    for (size_t cut = 0; cut <= n; ++cut) {
      TContentHasher hasher;
      hasher.Add(whole.substr(0, cut));
      hasher.Add(whole.substr(cut));
      EXPECT_EQ(hasher.Value(), ContentHash(whole)) << n << " cut " << cut;
    }
    for (size_t piece = 1; piece <= 40; ++piece) {
      TContentHasher hasher;
      for (size_t i = 0; i < n; i += piece) hasher.Add(whole.substr(i, piece));
      EXPECT_EQ(hasher.Value(), ContentHash(whole)) << n << " pieces of " << piece;
      EXPECT_EQ(hasher.Size(), n);
    }
  }
}

TEST(ContentHash, AFileOfTheExpectedSizeOnly) {
  TTempFolder folder;
  const std::string bytes = "[1, 2, 3]";
  const std::u16string file = Name(folder.Write("data.json", bytes));
  uint64_t hash = 0;
  ASSERT_TRUE(FileContentHash(file, static_cast<int64_t>(bytes.size()), hash));
  EXPECT_EQ(hash, ContentHash(bytes));
  EXPECT_FALSE(FileContentHash(file, static_cast<int64_t>(bytes.size()) - 1, hash));
  EXPECT_FALSE(FileContentHash(file, static_cast<int64_t>(bytes.size()) + 1, hash));
  EXPECT_FALSE(FileContentHash(Name(folder.Path() / "absent.json"), 0, hash));
  ASSERT_TRUE(FileContentHash(Name(folder.Write("empty.json", "")), 0, hash));
  EXPECT_EQ(hash, ContentHash(""));
}
