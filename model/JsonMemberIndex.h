// An object's member names: one block of names in member order, with a hash
// index once there are many, shared by the objects of one parse that have
// the same names. Used by the object node (JsonNode.cpp) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/JsonNode.h"

namespace quorvel {

struct TNameRef {
  uint32_t Offset;
  uint32_t Length;
};

// Objects of one parse with the same names share one block of the parse's
// arena, which no edit changes; an object that is changed or copied gets a
// block of its own on the heap.
struct TMemberNames {
  static constexpr size_t kIndexFrom = 16;  // members before an index pays

  uint32_t Count;
  uint32_t RefCapacity;
  uint32_t Bytes;  // the bytes of removed members' names included, until compacted
  uint32_t ByteCapacity;
  uint32_t IndexSize;  // 0 or a power of two; slots hold member indexes, -1 free
  uint32_t Garbage;    // name bytes of removed members
  uint64_t ListHash;   // of all names, for sharing within a parse

  TNameRef* Refs() { return reinterpret_cast<TNameRef*>(this + 1); }
  const TNameRef* Refs() const { return reinterpret_cast<const TNameRef*>(this + 1); }
  int32_t* Index() { return reinterpret_cast<int32_t*>(Refs() + RefCapacity); }
  const int32_t* Index() const { return reinterpret_cast<const int32_t*>(Refs() + RefCapacity); }
  char* Chars() { return reinterpret_cast<char*>(Index() + IndexSize); }
  const char* Chars() const { return reinterpret_cast<const char*>(Index() + IndexSize); }
  std::string_view Name(size_t index) const {
    const TNameRef& ref = Refs()[index];
    return {Chars() + ref.Offset, ref.Length};
  }

  size_t BlockBytes() const {
    return sizeof(TMemberNames) + size_t{RefCapacity} * sizeof(TNameRef) + size_t{IndexSize} * sizeof(int32_t) +
           ByteCapacity;
  }

  static size_t IndexSizeFor(size_t count) {
    if (count <= kIndexFrom) return 0;
    size_t size = 64;
    while (size < count * 2) size *= 2;
    return size;
  }

  // Counts below 2^31 (the callers check them).
  static TMemberNames* Make(size_t refs, size_t bytes, size_t indexSize, TNodeArena* arena);
  void Free() noexcept { ::operator delete(this); }  // a heap block

  // Appends a name; the room is there. The name may lie in another block.
  void Push(std::string_view name) noexcept {
    Refs()[Count] = {Bytes, static_cast<uint32_t>(name.size())};
    if (!name.empty()) std::memcpy(Chars() + Bytes, name.data(), name.size());
    Bytes += static_cast<uint32_t>(name.size());
    ++Count;
  }

  // Puts a name before the member at index (count: at the end); the room is
  // there and the name lies in another block. One pass renumbers the index.
  void Insert(size_t index, std::string_view name) noexcept;

  int32_t Find(std::string_view name) const;
  // Puts the member into the index; false when its name is there already.
  bool IndexInsert(size_t index) noexcept;
  // Whether all names differ; fills the index where there is one.
  bool IndexAll() noexcept;
  // Removes the member's name; never allocates. Its bytes stay until Compact.
  void Remove(size_t index) noexcept;
  // Moves the live names down over the bytes of removed ones.
  void Compact() noexcept;

 private:
  void IndexRemove(size_t index) noexcept;
};

// The names block for an object of these names: with an arena one it shares
// (or the one it makes and then shares), else a heap block of its own. None
// when two names are equal.
TMemberNames* NamesFor(const TJsonNameRef* names, const char* nameBytes, size_t count, TNodeArena* arena);

} // namespace quorvel
