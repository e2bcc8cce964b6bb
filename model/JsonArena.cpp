#include "model/JsonArena.h"

#include <limits>
#include <new>

namespace quorvel {

TNodeArena::~TNodeArena() {
  while (FChunks) {
    TChunk* next = FChunks->Next;
    ::operator delete(FChunks);
    FChunks = next;
  }
}

void* TNodeArena::AllocateInNewChunk(size_t bytes) {
  constexpr size_t kHeader = (sizeof(TChunk) + kAlign - 1) / kAlign * kAlign;
  // Chunks grow to 1 MB; a node larger than a quarter of one gets its own.
  if (FChunkSize < (1u << 20)) FChunkSize *= 2;
  size_t size = bytes > FChunkSize / 4 ? bytes : FChunkSize;
  if (size > std::numeric_limits<size_t>::max() - kHeader) throw std::bad_alloc();
  auto* chunk = static_cast<TChunk*>(::operator new(kHeader + size));
  char* start = reinterpret_cast<char*>(chunk) + kHeader;
  if (size == bytes && FChunks) {
    // Keep the open chunk's room: the big one goes behind it in the list.
    chunk->Next = FChunks->Next;
    FChunks->Next = chunk;
    return start;
  }
  chunk->Next = FChunks;
  FChunks = chunk;
  FNext = start;
  FEnd = start + size;
  void* memory = FNext;
  FNext += bytes;
  return memory;
}

} // namespace quorvel
