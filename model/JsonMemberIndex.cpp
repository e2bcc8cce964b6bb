#include "model/JsonMemberIndex.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <random>

namespace quorvel {

namespace {

// The member index hashes names with SipHash-1-3 under a key drawn once per
// process: with a fixed, plain hash a file could pick names that all land in
// one probe run and make every look-up and the duplicate test linear.
struct TNameHashKey {
  uint64_t K0, K1;
};

TNameHashKey DrawNameHashKey() noexcept {
  uint64_t key[2] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  try {
    std::random_device device;
    for (uint64_t& part : key) part ^= (uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // no device: the address and the clock below still vary per process
  }
  uint64_t local = reinterpret_cast<uintptr_t>(&key);
  uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  key[0] ^= local * 0x9E3779B97F4A7C15ull;
  key[1] ^= clock * 0xC2B2AE3D27D4EB4Full;
  return {key[0], key[1]};
}

inline uint64_t Rotl(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

size_t HashName(std::string_view name) {
  static const TNameHashKey key = DrawNameHashKey();
  uint64_t v0 = 0x736F6D6570736575ull ^ key.K0, v1 = 0x646F72616E646F6Dull ^ key.K1;
  uint64_t v2 = 0x6C7967656E657261ull ^ key.K0, v3 = 0x7465646279746573ull ^ key.K1;
  auto round = [&] {
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  size_t words = name.size() / 8;
  for (size_t i = 0; i < words; ++i, p += 8) {
    uint64_t m;
    std::memcpy(&m, p, 8);
    v3 ^= m;
    round();
    v0 ^= m;
  }
  uint64_t last = uint64_t{name.size() & 0xFF} << 56;
  for (size_t i = 0; i < name.size() % 8; ++i) last |= uint64_t{p[i]} << (8 * i);
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xFF;
  round();
  round();
  round();
  return static_cast<size_t>(v0 ^ v1 ^ v2 ^ v3);
}

// The bytes of an object's names when they lie in one run in member order,
// as the parser hands them; SIZE_MAX when they do not, or a name is too long.
size_t RunBytes(const TJsonNameRef* names, size_t count) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (names[i].Offset != names[0].Offset + total) return SIZE_MAX;
    total += names[i].Length;
  }
  return total;
}

// A hash of a list of names (not of the member-index kind: a file that makes
// lists collide only makes its objects keep lists of their own): the lengths,
// then the run of their bytes a word at a time.
uint64_t HashNameList(const TJsonNameRef* names, const char* run, size_t count, size_t total) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  uint64_t hash = (count * kMix) ^ total;
  for (size_t i = 0; i < count; ++i) hash = (hash + names[i].Length) * kMix;
  size_t at = 0;
  uint64_t word = 0;
  for (; at + 8 <= total; at += 8) {
    std::memcpy(&word, run + at, 8);
    hash = Rotl(hash ^ word, 27) * kMix;
  }
  if (at < total) {
    // The last word overlaps the one before rather than being read byte by byte.
    if (total >= 8) {
      std::memcpy(&word, run + total - 8, 8);
    } else {
      word = 0;
      for (size_t i = 0; i < total; ++i) word = (word << 8) | static_cast<unsigned char>(run[i]);
    }
    hash = Rotl(hash ^ word, 27) * kMix;
  }
  return hash ^ (hash >> 29);
}

// Whether a shared list (made from one run, never edited) holds these names.
bool SameNames(const TMemberNames& list, const TJsonNameRef* names, const char* run, size_t count, size_t total) {
  if (list.Count != count || list.Bytes != total) return false;
  for (size_t i = 0; i < count; ++i)
    if (list.Refs()[i].Length != names[i].Length) return false;
  return total == 0 || std::memcmp(list.Chars(), run, total) == 0;
}

} // namespace

TMemberNames* TMemberNames::Make(size_t refs, size_t bytes, size_t indexSize, TNodeArena* arena) {
  // In 64 bits: a 32-bit build's size_t would wrap long before the counts do,
  // and an index of 2^32 slots would not fit its field.
  const uint64_t wide = uint64_t{sizeof(TMemberNames)} + uint64_t{refs} * sizeof(TNameRef) +
                        uint64_t{indexSize} * sizeof(int32_t) + bytes;
  if (wide > static_cast<uint64_t>(PTRDIFF_MAX) || uint64_t{indexSize} >> 32) throw std::bad_alloc();
  const auto size = static_cast<size_t>(wide);
  void* memory = arena ? arena->Allocate(size) : ::operator new(size);
  auto* names = new (memory) TMemberNames{0, static_cast<uint32_t>(refs), 0, static_cast<uint32_t>(bytes),
                                          static_cast<uint32_t>(indexSize), 0, 0};
  std::fill_n(names->Index(), indexSize, -1);
  return names;
}

int32_t TMemberNames::Find(std::string_view name) const {
  if (!IndexSize) {
    for (size_t i = 0; i < Count; ++i)
      if (Refs()[i].Length == name.size() && Name(i) == name) return static_cast<int32_t>(i);
    return -1;
  }
  size_t mask = IndexSize - 1;
  for (size_t slot = HashName(name) & mask;; slot = (slot + 1) & mask) {
    int32_t i = Index()[slot];
    if (i < 0) return -1;
    if (Name(static_cast<size_t>(i)) == name) return i;
  }
}

bool TMemberNames::IndexInsert(size_t index) noexcept {
  size_t mask = IndexSize - 1;
  std::string_view name = Name(index);
  size_t slot = HashName(name) & mask;
  for (; Index()[slot] >= 0; slot = (slot + 1) & mask)
    if (Name(static_cast<size_t>(Index()[slot])) == name) return false;
  Index()[slot] = static_cast<int32_t>(index);
  return true;
}

void TMemberNames::Insert(size_t index, std::string_view name) noexcept {
  if (index == Count) {
    Push(name);
  } else {
    // The name's bytes go where its place is: compacting in Remove relies
    // on offsets that grow in member order.
    const uint32_t at = Refs()[index].Offset;
    const auto size = static_cast<uint32_t>(name.size());
    std::memmove(Chars() + at + size, Chars() + at, Bytes - at);
    if (size) std::memcpy(Chars() + at, name.data(), size);
    std::memmove(Refs() + index + 1, Refs() + index, (Count - index) * sizeof(TNameRef));
    Refs()[index] = {at, size};
    for (size_t i = index + 1; i <= Count; ++i) Refs()[i].Offset += size;
    Bytes += size;
    ++Count;
    for (size_t i = 0; i < IndexSize; ++i)
      if (Index()[i] >= static_cast<int32_t>(index)) ++Index()[i];
  }
  if (IndexSize) IndexInsert(index);
}

bool TMemberNames::IndexAll() noexcept {
  if (IndexSize) {
    for (size_t i = 0; i < Count; ++i)
      if (!IndexInsert(i)) return false;
    return true;
  }
  for (size_t i = 1; i < Count; ++i)
    for (size_t k = 0; k < i; ++k)
      if (Refs()[i].Length == Refs()[k].Length && Name(i) == Name(k)) return false;
  return true;
}

// Takes the member out of the index (its name still in place) and renumbers
// the members behind it; backward-shift deletion keeps the probe runs whole.
void TMemberNames::IndexRemove(size_t index) noexcept {
  int32_t* slots = Index();
  size_t mask = IndexSize - 1;
  size_t hole = HashName(Name(index)) & mask;
  while (slots[hole] != static_cast<int32_t>(index)) hole = (hole + 1) & mask;
  for (size_t next = (hole + 1) & mask; slots[next] >= 0; next = (next + 1) & mask) {
    size_t home = HashName(Name(static_cast<size_t>(slots[next]))) & mask;
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots[hole] = slots[next];
      hole = next;
    }
  }
  slots[hole] = -1;
  // The last member has none behind it: taking members off the end (as a
  // rebuild of the order does) stays linear.
  if (index + 1 < Count)
    for (size_t i = 0; i < IndexSize; ++i)
      if (slots[i] > static_cast<int32_t>(index)) --slots[i];
}

void TMemberNames::Remove(size_t index) noexcept {
  if (IndexSize) IndexRemove(index);
  Garbage += Refs()[index].Length;
  std::memmove(Refs() + index, Refs() + index + 1, (Count - index - 1) * sizeof(TNameRef));
  --Count;
  if (Count == 0) Bytes = Garbage = 0;
}

void TMemberNames::Compact() noexcept {
  // Offsets grow in member order, so the names can move down in place.
  uint32_t write = 0;
  for (size_t i = 0; i < Count; ++i) {
    TNameRef& ref = Refs()[i];
    if (ref.Offset != write) std::memmove(Chars() + write, Chars() + ref.Offset, ref.Length);
    ref.Offset = write;
    write += ref.Length;
  }
  Bytes = write;
  Garbage = 0;
}

constexpr size_t kNameListSlots = 1024;  // a power of two

TMemberNames* NamesFor(const TJsonNameRef* names, const char* nameBytes, size_t count, TNodeArena* arena) {
  uint64_t hash = 0;
  TMemberNames** slot = nullptr;
  const size_t total = arena ? RunBytes(names, count) : SIZE_MAX;
  if (total != SIZE_MAX) {
    const char* run = nameBytes + names[0].Offset;
    hash = HashNameList(names, run, count, total);
    if (!arena->FNameLists) {
      void* memory = arena->Allocate(kNameListSlots * sizeof(void*));
      arena->FNameLists = static_cast<void**>(memory);
      std::fill_n(arena->FNameLists, kNameListSlots, nullptr);
    }
    slot = reinterpret_cast<TMemberNames**>(arena->FNameLists + (hash & (kNameListSlots - 1)));
    if (*slot && (*slot)->ListHash == hash && SameNames(**slot, names, run, count, total)) return *slot;
  }
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += names[i].Length;
  if (bytes >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EJsonError("object too large");
  TMemberNames* list = TMemberNames::Make(count, bytes, TMemberNames::IndexSizeFor(count), arena);
  for (size_t i = 0; i < count; ++i) list->Push({nameBytes + names[i].Offset, names[i].Length});
  if (!list->IndexAll()) {
    if (!arena) list->Free();  // an arena's block stays with the arena
    return nullptr;
  }
  list->ListHash = hash;
  if (slot) *slot = list;
  return list;
}

} // namespace quorvel
