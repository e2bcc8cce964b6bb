// Node classes and the node operations of the JSON layer.
#include "model/JsonNode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "model/JsonLayerText.h"
#include "model/JsonMemberIndex.h"
#include "model/JsonReader.h"

namespace quorvel {

namespace {

[[noreturn]] void Fail(const char* message) { throw EJsonError(message); }

// Arena nodes whose text is on the heap, in all arenas (a node does not know
// its arena): while there are any, no arena is freed without a visit.
std::atomic<size_t> ArenaHeapTexts{0};

// Nodes made with a TNodeTail: from an arena or the heap, items (if any)
// right behind the node in the same allocation.
template <typename TNode>
class TTailed {
public:
  static void* operator new(size_t size, TNodeTail tail) { return AllocateNode(size, tail); }
  static void operator delete(void* memory) { ::operator delete(memory); }
  static void operator delete(void* memory, TNodeTail tail) { ReleaseNodeMemory(memory, tail); }

protected:
  template <typename T>
  T* Tail(size_t offset = 0) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(static_cast<TNode*>(this)) + sizeof(TNode) + offset);
  }
};

class TJsonNull final : public TJsonNode, public TTailed<TJsonNull> {
public:
  TJsonNull() : TJsonNode(jkNull) {}
};

class TJsonBoolean final : public TJsonNode, public TTailed<TJsonBoolean> {
public:
  explicit TJsonBoolean(bool value) : TJsonNode(jkBoolean), FValue(value) {}
  bool FValue;
};

class TJsonInt32 final : public TJsonNode, public TTailed<TJsonInt32> {
public:
  explicit TJsonInt32(int32_t value) : TJsonNode(jkNumber, nkInt32), FValue(value) {}
  int32_t FValue;
};

class TJsonInt64 final : public TJsonNode, public TTailed<TJsonInt64> {
public:
  explicit TJsonInt64(int64_t value) : TJsonNode(jkNumber, nkInt64), FValue(value) {}
  int64_t FValue;
};

class TJsonUInt64 final : public TJsonNode, public TTailed<TJsonUInt64> {
public:
  explicit TJsonUInt64(uint64_t value) : TJsonNode(jkNumber, nkUInt64), FValue(value) {}
  uint64_t FValue;
};

// Makes a scalar node of the arena (marked) or of the heap.
template <typename TNode, typename... TArgs>
TNode* Make(TNodeArena* arena, TArgs... args) {
  TNode* node = new (TNodeTail{0, arena}) TNode(args...);
  node->FFromArena = arena != nullptr;
  return node;
}

class TJsonString final : public TJsonNode, public TTailed<TJsonString> {
public:
  static TJsonString* Create(std::string_view text, TNodeArena* arena) {
    if (text.size() > 0x7FFFFFFF) Fail("text too long");
    TJsonString* node = new (TNodeTail{room_text::RoomFor(text.size()), arena}) TJsonString();
    node->FFromArena = arena != nullptr;
    room_text::Place(node->Tail<char>(), node->FSize, text);
    return node;
  }
  using TTailed::operator new;
  using TTailed::operator delete;
  ~TJsonString() { room_text::Release(Tail<char>(), FOnHeap, FFromArena); }

  std::string_view View() const {
    return room_text::View(const_cast<TJsonString*>(this)->Tail<char>(), FSize, FOnHeap);
  }
  void Assign(std::string_view text) { room_text::Assign(Tail<char>(), FSize, FOnHeap, text, FFromArena); }

private:
  TJsonString() : TJsonNode(jkString) {}
  uint8_t FOnHeap = 0;  // these two fill the header's padding
  uint32_t FSize = 0;
};

// Freeing without recursion: children are moved onto a work list, each with
// the arena of the container it was in (none for a heap container), which
// tells whether an arena container there was one of its arena's tops.
struct TFreeWork {
  TJsonNode* Node;
  const TNodeArena* Owner;
};

TNodeArena* ContainerArena(const TJsonNode* node) noexcept;
void DestroyNode(TJsonNode* node, bool memory) noexcept;
void TakeChildren(TJsonNode* node, std::vector<TFreeWork>& work) noexcept;
void FreeTree(TJsonNode* node, const TNodeArena* owner) noexcept;

// Frees one node whose children were taken: a heap node with its memory, an
// arena node only what it holds on the heap. An arena container that was one
// of its arena's tops is noted, so that the arena goes once nothing of it is
// left to visit.
void Dispose(TJsonNode* node, const TNodeArena* owner, std::vector<TNodeArena*>& released) noexcept {
  if (!node->FFromArena) {
    DestroyNode(node, true);
    return;
  }
  TNodeArena* arena = ContainerArena(node);
  DestroyNode(node, false);
  if (arena && arena != owner) {
    try {
      released.push_back(arena);
    } catch (...) {
      // out of memory: this arena stays
    }
  }
}

void Release(std::vector<TNodeArena*>& released) noexcept {
  for (TNodeArena* arena : released)
    if (--arena->FTops == 0) delete arena;
  released.clear();
}

void Push(std::vector<TFreeWork>& work, TJsonNode* node, const TNodeArena* owner) noexcept {
  try {
    work.push_back({node, owner});
  } catch (...) {
    FreeTree(node, owner);  // out of memory: free this one recursively instead
  }
}

// The last top of an unchanged arena, while no arena node's text is on the
// heap, holds nothing but its arena's nodes: the chunks go at once.
bool FreedWithArena(TJsonNode* node, const TNodeArena* owner) noexcept {
  if (!node->FFromArena) return false;
  TNodeArena* arena = ContainerArena(node);
  if (!arena || arena == owner || arena->FTops != 1 || arena->FChanged || ArenaHeapTexts.load() != 0) return false;
  delete arena;
  return true;
}

void FreeTree(TJsonNode* node, const TNodeArena* owner) noexcept {
  if (!node || FreedWithArena(node, owner)) return;
  std::vector<TFreeWork> work;
  std::vector<TNodeArena*> released;
  TakeChildren(node, work);
  Dispose(node, owner, released);
  while (!work.empty()) {
    TFreeWork next = work.back();
    work.pop_back();
    if (FreedWithArena(next.Node, next.Owner)) continue;
    TakeChildren(next.Node, work);
    Dispose(next.Node, next.Owner, released);
  }
  Release(released);
}

class TJsonArray final : public TJsonNode, public TTailed<TJsonArray> {
public:
  static TJsonArray* Create(size_t capacity, TNodeArena* arena = nullptr) {
    CheckCount(capacity);
    TJsonArray* array = new (TNodeTail{capacity * sizeof(TJsonNode*), arena}) TJsonArray(capacity);
    array->FFromArena = arena != nullptr;
    array->FArena = arena;
    return array;
  }
  using TTailed::operator new;
  using TTailed::operator delete;
  // The children go with it (TakeChildren has emptied it when FreeTree runs).
  ~TJsonArray() {
    for (size_t i = 0; i < FItems.Size(); ++i) FreeTree(FItems[i], FArena);
  }

  static void CheckCount(size_t count) {
    if (count >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("array too large");
  }

  TTailArray<TJsonNode*> FItems;
  TNodeArena* FArena = nullptr;  // an arena container's arena

private:
  explicit TJsonArray(size_t capacity) : TJsonNode(jkArray), FItems(Tail<TJsonNode*>(), capacity) {}
};

// An object: its values behind it, its names in a block (see TMemberNames).
class TJsonObject final : public TJsonNode, public TTailed<TJsonObject> {
public:
  static TJsonObject* Create(size_t members, TNodeArena* arena = nullptr) {
    if (members >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("object too large");
    TJsonObject* object = new (TNodeTail{members * sizeof(TJsonNode*), arena}) TJsonObject(members);
    object->FFromArena = arena != nullptr;
    object->FArena = arena;
    return object;
  }
  using TTailed::operator new;
  using TTailed::operator delete;
  ~TJsonObject() {
    for (size_t i = 0; i < FValues.Size(); ++i) FreeTree(FValues[i], FArena);
    if (FOwnNames) FNames->Free();
  }

  size_t Count() const { return FValues.Size(); }
  std::string_view Name(size_t index) const { return FNames->Name(index); }
  int32_t Find(std::string_view name) const { return FNames ? FNames->Find(name) : -1; }

  void Append(std::string_view name, TJsonNode* value) { Insert(Count(), name, value); }

  // Inserts a member whose name is not there yet before the member at index
  // (count appends); strong guarantee. The name may be a part of one of this
  // object's names.
  void Insert(size_t index, std::string_view name, TJsonNode* value) {
    size_t count = Count();
    if (count + 1 >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("object too large");
    // The own block's bytes move when it is compacted or a name goes before
    // the end, so a name from it is copied first.
    std::string copy;
    if (FOwnNames && Within(name, FNames)) {
      copy.assign(name);
      name = copy;
    }
    TMemberNames* names = Writable(count + 1, name.size());
    try {
      FValues.Insert(index, value);
    } catch (...) {
      if (names != FNames) names->Free();
      throw;
    }
    names->Insert(index, name);
    if (FArena) FArena->FChanged = true;
    Install(names);
  }

  // Gives the object a names block of its own, so that Remove cannot fail.
  void OwnNames() {
    if (!FNames || FOwnNames) return;
    TMemberNames* names = Writable(Count(), 0);
    if (FArena) FArena->FChanged = true;
    Install(names);
  }

  // Removes the member and hands back its value; after OwnNames.
  TJsonNode* Remove(size_t index) noexcept {
    TJsonNode* value = FValues[index];
    FNames->Remove(index);
    FValues.Erase(index);
    Trim();
    return value;
  }

  // Takes the values of a fresh object made with room for them, and the names.
  void Fill(TJsonNode* const* values, size_t count, TMemberNames* names, bool own) noexcept {
    FValues.Assign(values, count);  // within the room: cannot throw
    FNames = names;
    FOwnNames = own;
  }

  // A heap copy of the names, for a copy of this object.
  TMemberNames* CopyNames() const { return FNames ? Copy(Count(), LiveBytes()) : nullptr; }

  uint8_t FOwnNames = 0;  // FNames is this object's heap block (fills the header's padding)
  TTailArray<TJsonNode*> FValues;
  TMemberNames* FNames = nullptr;  // none while the object is empty and never had a member
  TNodeArena* FArena = nullptr;    // an arena container's arena

private:
  explicit TJsonObject(size_t members) : TJsonNode(jkObject), FValues(Tail<TJsonNode*>(), members) {}

  size_t LiveBytes() const { return FNames ? FNames->Bytes - FNames->Garbage : 0; }

  // Room for twice the live names or bytes: a block is replaced or compacted
  // only after about as much again was written to it, whatever the edits.
  static size_t Doubled(size_t live, size_t least) {
    return std::max(least, std::min<size_t>(2 * live, std::numeric_limits<int32_t>::max() - 1));
  }

  // The names block to write count names to, extra bytes more than the live
  // ones: the own block when it has room, or has it once the removed names'
  // bytes are moved out; else a new heap block. An object's first block
  // holds just its names (most edited rows of a large file are edited once).
  TMemberNames* Writable(size_t count, size_t extra) {
    const size_t live = LiveBytes();
    if (extra >= static_cast<size_t>(std::numeric_limits<int32_t>::max()) - live) Fail("object too large");
    const size_t need = live + extra;
    if (!FOwnNames) return Copy(std::max<size_t>(count, 4), need);
    TMemberNames& own = *FNames;
    if (count <= own.RefCapacity && TMemberNames::IndexSizeFor(count) <= own.IndexSize) {
      if (extra <= own.ByteCapacity - own.Bytes) return FNames;
      // Compacting pays when it leaves at least the live bytes free.
      if (2 * need <= own.ByteCapacity) {
        own.Compact();
        return FNames;
      }
    }
    return Copy(Doubled(count, 4), Doubled(need, 16));
  }

  // After a removal: a block far larger than its names take is swapped for
  // one of twice their size, when memory allows (else it stays as it is).
  void Trim() noexcept {
    const size_t count = FNames->Count, live = LiveBytes();
    if (FNames->RefCapacity / 4 <= std::max<size_t>(count, 4) && FNames->ByteCapacity / 4 <= std::max<size_t>(live, 16))
      return;
    try {
      Install(Copy(Doubled(count, 4), Doubled(live, 16)));
    } catch (...) {
      // out of memory: the larger block serves as well
    }
  }

  // A heap block with room for refs names of bytes in all, indexed for the
  // room, holding the present names.
  TMemberNames* Copy(size_t refs, size_t bytes) const {
    TMemberNames* names = TMemberNames::Make(refs, bytes, TMemberNames::IndexSizeFor(refs), nullptr);
    for (size_t i = 0; i < Count(); ++i) names->Push(Name(i));
    names->IndexAll();
    return names;
  }

  static bool Within(std::string_view name, const TMemberNames* names) noexcept {
    std::less_equal<const char*> notAfter;
    const char* chars = names->Chars();
    return notAfter(chars, name.data()) && notAfter(name.data(), chars + names->ByteCapacity);
  }

  void Install(TMemberNames* names) noexcept {
    if (names == FNames) return;
    if (FOwnNames) FNames->Free();
    FNames = names;
    FOwnNames = 1;
  }
};

// GCC follows a fresh small scalar (AddBoolean) into the branches that its
// kind rules out and warns of reading past it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
TNodeArena* ContainerArena(const TJsonNode* node) noexcept {
  switch (Kind(node)) {
    case jkArray: return static_cast<const TJsonArray*>(node)->FArena;
    case jkObject: return static_cast<const TJsonObject*>(node)->FArena;
    default: return nullptr;
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A child of a container: an arena scalar is done with at once (only what it
// may hold on the heap), anything else waits on the work list.
inline void TakeChild(TJsonNode* child, const TNodeArena* arena, std::vector<TFreeWork>& work) noexcept {
  if (child->FFromArena && child->FKind != jkArray && child->FKind != jkObject) DestroyNode(child, false);
  else Push(work, child, arena);
}

void TakeChildren(TJsonNode* node, std::vector<TFreeWork>& work) noexcept {
  const TNodeArena* arena = ContainerArena(node);
  if (node->FKind == jkArray) {
    auto& items = static_cast<TJsonArray*>(node)->FItems;
    size_t count = items.Size();
    items.Shrink(0);
    for (size_t i = 0; i < count; ++i) TakeChild(items.Data()[i], arena, work);
  } else if (node->FKind == jkObject) {
    auto& values = static_cast<TJsonObject*>(node)->FValues;
    size_t count = values.Size();
    values.Shrink(0);
    for (size_t i = 0; i < count; ++i) TakeChild(values.Data()[i], arena, work);
  }
}

template <typename TNode>
void Destroy(TJsonNode* node, bool memory) noexcept {
  auto* typed = static_cast<TNode*>(node);
  if (memory) delete typed;
  else typed->~TNode();
}

// Runs the node's destructor, and frees its memory too for a heap node.
void DestroyNode(TJsonNode* node, bool memory) noexcept {
  switch (node->FKind) {
    case jkNull: return Destroy<TJsonNull>(node, memory);
    case jkBoolean: return Destroy<TJsonBoolean>(node, memory);
    case jkString: return Destroy<TJsonString>(node, memory);
    case jkArray: return Destroy<TJsonArray>(node, memory);
    case jkObject: return Destroy<TJsonObject>(node, memory);
    default: break;
  }
  switch (node->FNumberKind) {
    case nkInt32: return Destroy<TJsonInt32>(node, memory);
    case nkInt64: return Destroy<TJsonInt64>(node, memory);
    case nkUInt64: return Destroy<TJsonUInt64>(node, memory);
    default: return Destroy<TJsonFloatNode>(node, memory);  // virtual: its own class
  }
}

// The header's padding is filled (a 64-bit row of a large document is mostly these).
static_assert(sizeof(void*) != 8 || (sizeof(TJsonInt32) == 8 && sizeof(TJsonString) == 8 &&
                                     sizeof(TJsonArray) == 32 && sizeof(TJsonObject) == 40),
              "node layout");

// A node that a container of that arena (none: a heap container) hands back
// to the caller: an arena container becomes a top of its arena, an arena
// scalar is replaced by a heap copy (made before anything changes).
TJsonNode* Detached(TJsonNode* node, const TNodeArena* owner) {
  if (!node->FFromArena) return node;
  if (TNodeArena* arena = ContainerArena(node)) {
    if (arena == owner) ++arena->FTops;
    return node;
  }
  return CloneNode(node);
}

// A node handed to a container of that arena (none: a heap container): the
// arena holds a node it did not parse there, and an arena container of the
// same arena is a top no more.
void Attached(TJsonNode* node, TNodeArena* owner) noexcept {
  if (owner) owner->FChanged = true;
  if (!node->FFromArena) return;
  TNodeArena* arena = ContainerArena(node);
  if (arena && arena == owner) --arena->FTops;
}

TJsonArray* AsArray(TJsonNode* node) {
  if (Kind(node) != jkArray) Fail("not an array");
  return static_cast<TJsonArray*>(node);
}

TJsonObject* AsObject(TJsonNode* node) {
  if (Kind(node) != jkObject) Fail("not an object");
  return static_cast<TJsonObject*>(node);
}

const TJsonObject* AsObject(const TJsonNode* node) { return AsObject(const_cast<TJsonNode*>(node)); }

const TJsonFloatNode* AsFloat(const TJsonNode* node) {
  if (!IsFloatNode(node)) Fail("not a float node");
  return static_cast<const TJsonFloatNode*>(node);
}

void CheckIndex(int32_t index, size_t count) {
  if (index < 0 || static_cast<size_t>(index) >= count) Fail("index out of range");
}

void CheckChild(const TJsonNode* container, const TJsonNode* node) {
  if (!node) Fail("no node");
  if (node == container) Fail("a node cannot hold itself");
}

// An optional "-" and digits, nothing else; false when too large.
bool ReadDecimal(std::string_view text, bool& negative, uint64_t& magnitude) {
  negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

TFloatNodeFactory FloatFactory = nullptr;

// Frees a node that holds no children: its memory unless an arena owns it.
void Discard(TJsonNode* node) noexcept {
  DestroyNode(node, !node->FFromArena);
}

} // namespace

void room_text::Assign(char* room, uint32_t& size, uint8_t& onHeap, std::string_view text, bool inArena) {
  if (text.size() > 0x7FFFFFFF) Fail("text too long");
  size_t fits = onHeap ? RoomFor(0) : RoomFor(size);
  if (text.size() <= fits) {
    char* old = nullptr;
    if (onHeap) std::memcpy(&old, room, sizeof old);
    if (!text.empty()) std::memmove(room, text.data(), text.size());
    delete[] old;  // after the copy: the text may lie in it
    if (old && inArena) --ArenaHeapTexts;
    onHeap = 0;
  } else {
    char* heap = new char[text.size()];
    std::memcpy(heap, text.data(), text.size());
    if (onHeap) ReleaseHeap(room, false);  // the count stays: the text stays on the heap
    else if (inArena) ++ArenaHeapTexts;
    std::memcpy(room, &heap, sizeof heap);
    onHeap = 1;
  }
  size = static_cast<uint32_t>(text.size());
}

void room_text::ReleaseHeap(char* room, bool inArena) noexcept {
  char* heap;
  std::memcpy(&heap, room, sizeof heap);
  delete[] heap;
  if (inArena) --ArenaHeapTexts;
}

// --- The layer's float node ---

std::string TJsonFloatNode::TextOrFormatted() const { return LayerFloatText(FValue); }

void TJsonFloatNode::SetTextValue(std::string_view text) {
  if (!IsJsonNumberToken(text)) Fail("not a number");
  FValue = JsonTokenToDouble(text);
}

void TJsonFloatNode::SetVariantValue(const TJsonVariant& value) {
  switch (value.index()) {
    case 0: FValue = 0; break;
    case 1: FValue = std::get<bool>(value) ? 1.0 : 0.0; break;
    case 2: FValue = static_cast<double>(std::get<int64_t>(value)); break;
    case 3: FValue = static_cast<double>(std::get<uint64_t>(value)); break;
    case 4: FValue = std::get<double>(value); break;
    default: {
      const std::string& text = std::get<std::string>(value);
      if (!IsJsonNumberToken(text)) Fail("not a number");
      FValue = JsonTokenToDouble(text);
    }
  }
}

TJsonFloatNode* TJsonFloatNode::CloneWithText() const { return new TJsonFloatNode(FValue); }

void RegisterFloatNodeClass(TFloatNodeFactory factory) { FloatFactory = factory; }

TJsonFloatNode* MakeFloatNode(double value, TNodeArena* arena, std::string_view pendingText) {
  TJsonFloatNode* node = nullptr;
  if (FloatFactory) {
    node = FloatFactory(value, arena, pendingText.size());
    node->FFromArena = arena != nullptr;
  } else {
    node = new TJsonFloatNode(value);
  }
  node->AdoptPendingText(pendingText);
  return node;
}

// --- Making and freeing ---

TJsonNode* NewNull(TNodeArena* arena) { return Make<TJsonNull>(arena); }
TJsonNode* NewBoolean(bool value, TNodeArena* arena) { return Make<TJsonBoolean>(arena, value); }
TJsonNode* NewInteger(int32_t value, TNodeArena* arena) { return Make<TJsonInt32>(arena, value); }
TJsonNode* NewInt64(int64_t value, TNodeArena* arena) { return Make<TJsonInt64>(arena, value); }
TJsonNode* NewUInt64(uint64_t value, TNodeArena* arena) { return Make<TJsonUInt64>(arena, value); }
TJsonNode* NewString(std::string_view text, TNodeArena* arena) { return TJsonString::Create(text, arena); }
TJsonNode* NewFloat(double value) { return MakeFloatNode(value); }
TJsonNode* NewArray() { return TJsonArray::Create(0); }
TJsonNode* NewObject() { return TJsonObject::Create(0, 0); }

void FreeNode(TJsonNode* node) { FreeTree(node, nullptr); }

void FreePendingNode(TJsonNode* node, TNodeArena* arena) { FreeTree(node, arena); }

static TJsonNode* CloneWithoutMarks(const TJsonNode* node) {
  switch (Kind(node)) {
    case jkNone: return nullptr;
    case jkNull: return NewNull();
    case jkBoolean: return NewBoolean(BooleanValue(node));
    case jkString: return NewString(StringValue(node));
    case jkNumber:
      switch (NumberKind(node)) {
        case nkInt32: return NewInteger(static_cast<const TJsonInt32*>(node)->FValue);
        case nkInt64: return NewInt64(static_cast<const TJsonInt64*>(node)->FValue);
        case nkUInt64: return NewUInt64(static_cast<const TJsonUInt64*>(node)->FValue);
        default: return static_cast<const TJsonFloatNode*>(node)->CloneWithText();
      }
    case jkArray: {
      const auto& items = static_cast<const TJsonArray*>(node)->FItems;
      auto* copy = TJsonArray::Create(items.Size());
      try {
        for (size_t i = 0; i < items.Size(); ++i) {
          TJsonNode* child = CloneNode(items[i]);
          copy->FItems.Append(&child, 1);  // within the room: cannot throw
        }
      } catch (...) {
        delete copy;
        throw;
      }
      return copy;
    }
    case jkObject: {
      const auto* source = static_cast<const TJsonObject*>(node);
      auto* copy = TJsonObject::Create(source->Count());
      try {
        TMemberNames* names = source->CopyNames();
        copy->Fill(nullptr, 0, names, names != nullptr);
        for (size_t i = 0; i < source->Count(); ++i) {
          TJsonNode* child = CloneNode(source->FValues[i]);
          copy->FValues.Append(&child, 1);  // within the room: cannot throw
        }
      } catch (...) {
        delete copy;
        throw;
      }
      return copy;
    }
  }
  return nullptr;
}

TJsonNode* CloneNode(const TJsonNode* node) {
  TJsonNode* copy = CloneWithoutMarks(node);
  if (copy) copy->FReadMarks = node->FReadMarks;
  return copy;
}

bool HoldsReadReplacements(const TJsonNode* node) {
  if (!node) return false;
  std::vector<const TJsonNode*> pending{node};
  while (!pending.empty()) {
    const TJsonNode* next = pending.back();
    pending.pop_back();
    if (next->FReadMarks) return true;
    const TJsonNodeKind kind = Kind(next);
    if (kind != jkArray && kind != jkObject) continue;
    for (int32_t i = 0, n = Count(next); i < n; ++i) {
      const TJsonNode* item = Item(next, i);
      if (item->FReadMarks) return true;
      if (Kind(item) == jkArray || Kind(item) == jkObject) pending.push_back(item);
    }
  }
  return false;
}

namespace {

// Notes nodes given to a new container of the arena that are not its own.
void NoteForeign(TJsonNode* const* items, size_t count, TNodeArena* arena) noexcept {
  if (!arena || arena->FChanged) return;
  for (size_t i = 0; i < count; ++i) {
    TJsonNode* item = items[i];
    bool container = item->FKind == jkArray || item->FKind == jkObject;
    if (!item->FFromArena || (container && ContainerArena(item) != arena)) {
      arena->FChanged = true;
      return;
    }
  }
}

} // namespace

TJsonNode* NewArrayOf(TJsonNode* const* items, size_t count, TNodeArena* arena) {
  NoteForeign(items, count, arena);
  TJsonArray* array = TJsonArray::Create(count, arena);
  array->FItems.Assign(items, count);  // within the room: cannot throw
  return array;
}

TJsonNode* NewObjectOf(TJsonNode* const* values, const TJsonNameRef* names, const char* nameBytes, size_t count,
                       TNodeArena* arena) {
  TJsonObject* object = TJsonObject::Create(count, arena);
  TMemberNames* list = nullptr;
  if (count) {
    try {
      list = NamesFor(names, nameBytes, count, arena);
    } catch (...) {
      Discard(object);
      throw;
    }
    if (!list) {
      Discard(object);
      Fail("duplicate member");
    }
  }
  NoteForeign(values, count, arena);
  object->Fill(values, count, list, list && !arena);
  return object;
}

// --- Reading ---

int32_t Count(const TJsonNode* node) {
  switch (Kind(node)) {
    case jkArray: return static_cast<int32_t>(static_cast<const TJsonArray*>(node)->FItems.Size());
    case jkObject: return static_cast<int32_t>(static_cast<const TJsonObject*>(node)->Count());
    default: return 0;
  }
}

TJsonNode* Item(TJsonNode* node, int32_t index) {
  switch (Kind(node)) {
    case jkArray: {
      auto& items = static_cast<TJsonArray*>(node)->FItems;
      CheckIndex(index, items.Size());
      return items[static_cast<size_t>(index)];
    }
    case jkObject: {
      auto& values = static_cast<TJsonObject*>(node)->FValues;
      CheckIndex(index, values.Size());
      return values[static_cast<size_t>(index)];
    }
    default: return nullptr;
  }
}

const TJsonNode* Item(const TJsonNode* node, int32_t index) { return Item(const_cast<TJsonNode*>(node), index); }

std::string_view MemberName(const TJsonNode* object, int32_t index) {
  const TJsonObject* o = AsObject(object);
  CheckIndex(index, o->Count());
  return o->Name(static_cast<size_t>(index));
}

int32_t IndexOfMember(const TJsonNode* object, std::string_view name) {
  if (Kind(object) != jkObject) return -1;
  return static_cast<const TJsonObject*>(object)->Find(name);
}

size_t MemberNamesBytes(const TJsonNode* object) {
  if (Kind(object) != jkObject) return 0;
  const TMemberNames* names = static_cast<const TJsonObject*>(object)->FNames;
  return names ? names->BlockBytes() : 0;
}

std::string_view StringValue(const TJsonNode* node) {
  if (Kind(node) != jkString) Fail("not a string");
  return static_cast<const TJsonString*>(node)->View();
}

bool BooleanValue(const TJsonNode* node) {
  if (Kind(node) != jkBoolean) Fail("not a boolean");
  return static_cast<const TJsonBoolean*>(node)->FValue;
}

int32_t Int32Value(const TJsonNode* node) {
  if (NumberKind(node) != nkInt32) Fail("not a 32-bit integer");
  return static_cast<const TJsonInt32*>(node)->FValue;
}

int64_t Int64Value(const TJsonNode* node) {
  switch (NumberKind(node)) {
    case nkInt32: return static_cast<const TJsonInt32*>(node)->FValue;
    case nkInt64: return static_cast<const TJsonInt64*>(node)->FValue;
    default: Fail("not a signed integer");
  }
}

uint64_t UInt64Value(const TJsonNode* node) {
  if (NumberKind(node) != nkUInt64) Fail("not an unsigned 64-bit integer");
  return static_cast<const TJsonUInt64*>(node)->FValue;
}

double FloatValue(const TJsonNode* node) {
  switch (NumberKind(node)) {
    case nkInt32: return static_cast<const TJsonInt32*>(node)->FValue;
    case nkInt64: return static_cast<double>(static_cast<const TJsonInt64*>(node)->FValue);
    case nkUInt64: return static_cast<double>(static_cast<const TJsonUInt64*>(node)->FValue);
    case nkFloat: return static_cast<const TJsonFloatNode*>(node)->Value();
    default: Fail("not a number");
  }
}

std::string_view FloatSourceText(const TJsonNode* node) { return AsFloat(node)->SourceText(); }

std::string NumberText(const TJsonNode* node) {
  char buffer[24];
  std::to_chars_result end{};
  switch (NumberKind(node)) {
    case nkInt32: end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<const TJsonInt32*>(node)->FValue); break;
    case nkInt64: end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<const TJsonInt64*>(node)->FValue); break;
    case nkUInt64: end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<const TJsonUInt64*>(node)->FValue); break;
    case nkFloat: return static_cast<const TJsonFloatNode*>(node)->TextOrFormatted();
    default: Fail("not a number");
  }
  return std::string(buffer, end.ptr);
}

// --- Changing ---

void SetFromText(TJsonNode* node, std::string_view text) {
  bool negative = false;
  uint64_t magnitude = 0;
  switch (Kind(node)) {
    case jkString:
      static_cast<TJsonString*>(node)->Assign(text);
      node->FReadMarks &= ~kReadValueReplaced;  // the text is the one set now
      return;
    case jkBoolean:
      if (text == "true") static_cast<TJsonBoolean*>(node)->FValue = true;
      else if (text == "false") static_cast<TJsonBoolean*>(node)->FValue = false;
      else Fail("not a boolean");
      return;
    case jkNumber: break;
    default: Fail("the node takes no text");
  }
  switch (NumberKind(node)) {
    case nkFloat: static_cast<TJsonFloatNode*>(node)->SetTextValue(text); return;
    case nkInt32:
      if (!ReadDecimal(text, negative, magnitude) || magnitude > (negative ? 2147483648u : 2147483647u))
        Fail("not a 32-bit integer");
      static_cast<TJsonInt32*>(node)->FValue =
          negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
      return;
    case nkInt64:
      if (!ReadDecimal(text, negative, magnitude) || magnitude > (negative ? 9223372036854775808u : 9223372036854775807u))
        Fail("not a 64-bit integer");
      static_cast<TJsonInt64*>(node)->FValue =
          negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
      return;
    default:
      if (!ReadDecimal(text, negative, magnitude) || (negative && magnitude != 0))
        Fail("not an unsigned 64-bit integer");
      static_cast<TJsonUInt64*>(node)->FValue = magnitude;
      return;
  }
}

void AddElement(TJsonNode* array, TJsonNode* node) {
  TJsonArray* a = AsArray(array);
  CheckChild(array, node);
  TJsonArray::CheckCount(a->FItems.Size() + 1);
  a->FItems.Append(&node, 1);
  Attached(node, a->FArena);
}

namespace {

// Adds a node made here; frees it when the container refuses it.
template <typename TAdd>
void AddNew(TJsonNode* node, TAdd add) {
  try {
    add(node);
  } catch (...) {
    DestroyNode(node, true);
    throw;
  }
}

} // namespace

void AddString(TJsonNode* array, std::string_view text) {
  AsArray(array);
  AddNew(NewString(text), [&](TJsonNode* node) { AddElement(array, node); });
}

void AddFloat(TJsonNode* array, double value) {
  AsArray(array);
  AddNew(NewFloat(value), [&](TJsonNode* node) { AddElement(array, node); });
}

void AddBoolean(TJsonNode* array, bool value) {
  AsArray(array);
  AddNew(NewBoolean(value), [&](TJsonNode* node) { AddElement(array, node); });
}

void InsertElement(TJsonNode* array, int32_t index, TJsonNode* node) {
  TJsonArray* a = AsArray(array);
  CheckChild(array, node);
  CheckIndex(index, a->FItems.Size() + 1);
  TJsonArray::CheckCount(a->FItems.Size() + 1);
  a->FItems.Insert(static_cast<size_t>(index), node);
  Attached(node, a->FArena);
}

void DeleteElement(TJsonNode* array, int32_t index) {
  TJsonArray* a = AsArray(array);
  CheckIndex(index, a->FItems.Size());
  TJsonNode* node = a->FItems[static_cast<size_t>(index)];
  a->FItems.Erase(static_cast<size_t>(index));
  FreeTree(node, a->FArena);
}

TJsonNode* ExtractElement(TJsonNode* array, int32_t index) {
  TJsonArray* a = AsArray(array);
  CheckIndex(index, a->FItems.Size());
  TJsonNode* node = a->FItems[static_cast<size_t>(index)];
  TJsonNode* handed = Detached(node, a->FArena);
  a->FItems.Erase(static_cast<size_t>(index));
  if (handed != node) Discard(node);
  return handed;
}

void AddMember(TJsonNode* object, std::string_view name, TJsonNode* node) {
  TJsonObject* o = AsObject(object);
  CheckChild(object, node);
  if (o->Find(name) >= 0) Fail("duplicate member");
  o->Append(name, node);  // the name may be a part of one of this object's names
  Attached(node, o->FArena);
}

void InsertMember(TJsonNode* object, int32_t index, std::string_view name, TJsonNode* node) {
  TJsonObject* o = AsObject(object);
  CheckChild(object, node);
  CheckIndex(index, o->Count() + 1);
  if (o->Find(name) >= 0) Fail("duplicate member");
  o->Insert(static_cast<size_t>(index), name, node);
  Attached(node, o->FArena);
}

void AddMemberString(TJsonNode* object, std::string_view name, std::string_view text) {
  AsObject(object);
  AddNew(NewString(text), [&](TJsonNode* node) { AddMember(object, name, node); });
}

void AddMemberFloat(TJsonNode* object, std::string_view name, double value) {
  AsObject(object);
  AddNew(NewFloat(value), [&](TJsonNode* node) { AddMember(object, name, node); });
}

void AddMemberBoolean(TJsonNode* object, std::string_view name, bool value) {
  AsObject(object);
  AddNew(NewBoolean(value), [&](TJsonNode* node) { AddMember(object, name, node); });
}

void DeleteMember(TJsonNode* object, int32_t index) {
  TJsonObject* o = AsObject(object);
  CheckIndex(index, o->Count());
  o->OwnNames();
  FreeTree(o->Remove(static_cast<size_t>(index)), o->FArena);
}

void DeleteMemberByName(TJsonNode* object, std::string_view name) {
  TJsonObject* o = AsObject(object);
  int32_t index = o->Find(name);
  if (index < 0) return;
  o->OwnNames();
  FreeTree(o->Remove(static_cast<size_t>(index)), o->FArena);
}

TJsonNode* ExtractMember(TJsonNode* object, int32_t index) {
  TJsonObject* o = AsObject(object);
  CheckIndex(index, o->Count());
  o->OwnNames();
  TJsonNode* node = o->FValues[static_cast<size_t>(index)];
  TJsonNode* handed = Detached(node, o->FArena);
  o->Remove(static_cast<size_t>(index));
  if (handed != node) Discard(node);
  return handed;
}

} // namespace quorvel
