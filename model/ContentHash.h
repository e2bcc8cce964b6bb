// A file's content told from another's by a 64-bit hash of its bytes, taken
// when the file is read: a file whose time changed can then be compared with
// what was read without keeping those bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Platform.h"

namespace quorvel {

// A hash at memory speed, not for security: four lanes of 8-byte words,
// each multiplied and rotated, then mixed with the length.
uint64_t ContentHash(std::string_view bytes);

// The same hash taken piece by piece, for bytes that pass by in blocks (a
// save's stream, a read in chunks): any split of the bytes into Add calls
// gives ContentHash of them all.
class TContentHasher {
public:
  void Add(std::string_view bytes);
  uint64_t Value() const;
  uint64_t Size() const { return FSize; }

private:
  uint64_t FLanes[4] = {0x9E3779B185EBCA87u + 0xC2B2AE3D27D4EB4Fu, 0xC2B2AE3D27D4EB4Fu, 0, 0 - 0x9E3779B185EBCA87u};
  char FTail[32] = {};
  size_t FTailSize = 0;
  uint64_t FSize = 0;
};

// Gives the stamp the hash of the bytes that passed the hasher when they are
// the whole file it stands for (of its size); otherwise the stamp stays unhashed.
void HashIntoStamp(platform::TFileStamp& stamp, const TContentHasher& hasher);

// Reads the file whole and hashes its bytes; false when it cannot be read or
// is not of the given size (it changed meanwhile), which then tells nothing.
bool FileContentHash(const std::u16string& fileName, int64_t size, uint64_t& hash);

} // namespace quorvel
