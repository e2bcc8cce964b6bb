// The arena of one parse's nodes (see JsonNode.h for the nodes that use it).
#pragma once

#include <cstddef>

namespace quorvel {

// Memory of one parse's nodes: chunks handed out in order, freed at once.
// FTops counts the parse's containers that no container of the same parse
// holds (the root, extracted containers); the arena goes when it drops to 0.
class TNodeArena {
public:
  TNodeArena() = default;
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;
  ~TNodeArena();

  // Aligned for any node; throws std::bad_alloc. Inline: every parsed node
  // comes from here, and most fit the open chunk.
  void* Allocate(size_t bytes) {
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    if (bytes > static_cast<size_t>(FEnd - FNext)) return AllocateInNewChunk(bytes);
    void* memory = FNext;
    FNext += bytes;
    return memory;
  }
  size_t FTops = 0;
  // The member names of this arena's objects by a hash of them, so that
  // objects with the same names share one list (made on first use).
  void** FNameLists = nullptr;
  // Set once a container of it was changed or given a node from elsewhere:
  // then its nodes may hold heap memory, and freeing visits each of them.
  // Until then the last top goes with the chunks at once.
  bool FChanged = false;

private:
  static constexpr size_t kAlign = 8;  // nodes hold pointers and 64-bit numbers at most
  void* AllocateInNewChunk(size_t bytes);

  struct TChunk {
    TChunk* Next;
  };
  TChunk* FChunks = nullptr;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  size_t FChunkSize = 64 * 1024;
};

} // namespace quorvel
