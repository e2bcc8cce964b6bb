// The JSON layer's node tree: six kinds of node, four kinds of number, and the
// operations through which the model and the viewer read and change a tree.
//
// Ownership: a container owns its children, and freeing a node frees its whole
// subtree. Pointers handed out by Item are borrowed. Add*/Insert* hand the
// node to the container; Extract* hand it back to the caller; Delete* free it.
// A node must never be added to two containers, nor twice to one, nor below
// itself. Every failing operation throws EJsonError (std::bad_alloc or
// std::length_error when memory or a size runs out) and leaves the node, the
// container and the ownership of its arguments as they were.
//
// The nodes of one parse come from the chunks of one TNodeArena and carry its
// mark; they are freed together when the last of the parse's containers that
// is not held by a container of the same parse is freed. Nodes made otherwise
// (New*, CloneNode, edits) use the heap. The operations above hold for both:
// an arena container handed back by Extract* is that container, an arena
// scalar handed back is a heap copy of it (the original stays unused in the
// arena until the arena goes).
//
// Texts are UTF-8 byte strings. Views returned by StringValue, MemberName and
// FloatSourceText stay valid until the node (or its object) is changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "model/JsonArena.h"

namespace quorvel {

enum TJsonNodeKind : uint8_t { jkNone, jkNumber, jkString, jkBoolean, jkNull, jkArray, jkObject };

// The number kind of a jkNumber node; it never changes once the node is made.
enum TJsonNumberKind : uint8_t { nkNone, nkInt32, nkInt64, nkUInt64, nkFloat };

// The deepest nesting of arrays and objects that the reader accepts: "[1]" is
// one level. Recursive walks over a tree may rely on it; at a few hundred bytes
// per level a walk stays far inside a 1 MB thread stack, also in 32-bit code.
// A parsed document nested deeper fails like a syntax error.
constexpr int32_t JsonNestingLimit = 512;

class EJsonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A node's header: three bytes, no virtual table (a row of a large document
// is mostly small scalars). Only FreeNode and the node operations destroy
// nodes: they know each kind's class. Derived classes fill the padding behind.
class TJsonNode {
public:
  TJsonNode(const TJsonNode&) = delete;
  TJsonNode& operator=(const TJsonNode&) = delete;

  const TJsonNodeKind FKind;
  const TJsonNumberKind FNumberKind;
  uint8_t FFromArena : 1 = 0;  // set by the maker: the node's memory belongs to an arena
  // What reading replaced (kReadValueReplaced, kReadNameReplaced); see HoldsReadReplacements.
  uint8_t FReadMarks : 2 = 0;

protected:
  explicit TJsonNode(TJsonNodeKind kind, TJsonNumberKind numberKind = nkNone) : FKind(kind), FNumberKind(numberKind) {}
  ~TJsonNode() = default;
};

// Trivially copyable items kept in their node's own allocation when the node
// is made, so that a parsed node costs one allocation; when they outgrow that
// room later they move to the heap. The owner allocates the room right behind
// itself (operator new with a TNodeTail).
template <typename T>
class TTailArray {
public:
  TTailArray(T* inlineItems, size_t capacity) : FData(inlineItems), FCapacity(static_cast<uint32_t>(capacity)) {}
  TTailArray(const TTailArray&) = delete;
  TTailArray& operator=(const TTailArray&) = delete;
  ~TTailArray() {
    if (FOnHeap) ::operator delete(FData);
  }

  T* Data() { return FData; }
  const T* Data() const { return FData; }
  size_t Size() const { return FSize; }
  T& operator[](size_t index) { return FData[index]; }
  const T& operator[](size_t index) const { return FData[index]; }

  // These may take items from this array itself; all give the strong guarantee.
  void Assign(const T* items, size_t count) {
    if (count > FCapacity) Move(count, 0, items, count);
    else if (count) std::memmove(FData, items, count * sizeof(T));
    FSize = static_cast<uint32_t>(count);
  }
  void Append(const T* items, size_t count) {
    if (FSize + count > FCapacity) Move(Grown(FSize + count), FSize, items, count);
    else if (count) std::memmove(FData + FSize, items, count * sizeof(T));
    FSize += static_cast<uint32_t>(count);
  }
  void Insert(size_t at, const T& item) {
    T copy = item;
    if (FSize == FCapacity) Move(Grown(FSize + 1), FSize, nullptr, 0);
    std::memmove(FData + at + 1, FData + at, (FSize - at) * sizeof(T));
    FData[at] = copy;
    ++FSize;
  }
  void Erase(size_t at) {
    std::memmove(FData + at, FData + at + 1, (FSize - at - 1) * sizeof(T));
    --FSize;
  }
  void Shrink(size_t count) { FSize = static_cast<uint32_t>(count); }

private:
  static constexpr size_t kMaxCount = std::min<size_t>(0x7FFFFFFF, PTRDIFF_MAX / sizeof(T));
  size_t Grown(size_t needed) const {
    if (needed > kMaxCount) throw std::length_error("too many items");
    return std::min(kMaxCount, std::max<size_t>({needed, 4, size_t{FCapacity} * 2}));
  }
  // A heap block of the capacity holding the first keep items, then count new ones.
  void Move(size_t capacity, size_t keep, const T* items, size_t count) {
    if (capacity > kMaxCount) throw std::length_error("too many items");
    T* data = static_cast<T*>(::operator new(capacity * sizeof(T)));
    if (keep) std::memcpy(data, FData, keep * sizeof(T));
    if (count) std::memcpy(data + keep, items, count * sizeof(T));
    if (FOnHeap) ::operator delete(FData);
    FData = data;
    FCapacity = static_cast<uint32_t>(capacity);
    FOnHeap = 1;
  }

  T* FData;
  uint32_t FSize = 0;
  uint32_t FCapacity : 31;
  uint32_t FOnHeap : 1 = 0;
};

// Placement tag for nodes that carry their items behind them.
struct TNodeTail {
  size_t Bytes;
  TNodeArena* Arena = nullptr;  // none: the heap
};

// The memory of a node with its tail, from the arena or the heap.
inline void* AllocateNode(size_t size, const TNodeTail& tail) {
  return tail.Arena ? tail.Arena->Allocate(size + tail.Bytes) : ::operator new(size + tail.Bytes);
}
inline void ReleaseNodeMemory(void* memory, const TNodeTail& tail) {
  if (!tail.Arena) ::operator delete(memory);
}

// A node's UTF-8 text in the room right behind the node, or on the heap once
// it outgrows that room. The node keeps the size and the heap mark in its own
// header padding; the room holds the heap pointer while the text is there.
// A room is at least RoomFor(size) bytes for the size the node was made with.
namespace room_text {
inline size_t RoomFor(size_t size) { return std::max<size_t>(8, (size + 7) / 8 * 8); }
inline std::string_view View(const char* room, uint32_t size, uint8_t onHeap) {
  if (!onHeap) return {room, size};
  const char* heap;
  std::memcpy(&heap, room, sizeof heap);
  return {heap, size};
}
// Puts a text into the fresh room made for it (RoomFor(text.size()) bytes).
inline void Place(char* room, uint32_t& size, std::string_view text) noexcept {
  if (!text.empty()) std::memcpy(room, text.data(), text.size());
  size = static_cast<uint32_t>(text.size());
}
// Strong guarantee; the text may be a part of the node's own text. An arena
// node's text on the heap is counted: while any is, FreeNode visits nodes.
void Assign(char* room, uint32_t& size, uint8_t& onHeap, std::string_view text, bool inArena);
void ReleaseHeap(char* room, bool inArena) noexcept;
inline void Release(char* room, uint8_t& onHeap, bool inArena) noexcept {
  if (onHeap) ReleaseHeap(room, inArena);
  onHeap = 0;
}
} // namespace room_text

// A dynamically typed value, for TJsonFloatNode::SetVariantValue.
using TJsonVariant = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

// The layer's float node. The document model derives TSourceFloatNumber from it
// and registers that class (RegisterFloatNodeClass) for every float node made.
// The one node class with virtual functions (its table lies before the header).
class TJsonFloatNode : public TJsonNode {
public:
  explicit TJsonFloatNode(double value) : TJsonNode(jkNumber, nkFloat), FValue(value) {}
  virtual ~TJsonFloatNode() = default;
  double Value() const { return FValue; }

  // The layer's virtual operations, in this order.
  // Runs right after every construction with the number text being read (empty when none).
  virtual void AdoptPendingText(std::string_view) {}
  virtual void SetInt64Value(int64_t value) { FValue = static_cast<double>(value); }
  virtual void SetUInt64Value(uint64_t value) { FValue = static_cast<double>(value); }
  virtual void SetBoolValue(bool value) { FValue = value ? 1.0 : 0.0; }
  virtual void SetFloatValue(double value) { FValue = value; }
  virtual void SetIntValue(int32_t value) { FValue = value; }
  virtual std::string TextOrFormatted() const;        // the layer's float text
  virtual void SetTextValue(std::string_view text);   // nearest double; throws when not a number
  virtual void SetVariantValue(const TJsonVariant& value);
  virtual void ClearValue() { FValue = 0; }
  virtual TJsonFloatNode* CloneWithText() const;

  // The text as written in the file or as last set from text; empty when none.
  virtual std::string_view SourceText() const { return {}; }

protected:
  // The source text of the model's class (room_text), here to fill the
  // header's padding; its bytes lie in the room behind that class.
  uint8_t FSourceTextOnHeap = 0;
  uint32_t FSourceTextSize = 0;
  double FValue;
};

// Makes a float node of the registered class from a double, in the arena when
// one is given (the class's AdoptPendingText has then run with the text).
// Null restores the layer's own class, whose nodes always use the heap.
using TFloatNodeFactory = TJsonFloatNode* (*)(double value, TNodeArena* arena, size_t textCapacity);
void RegisterFloatNodeClass(TFloatNodeFactory factory);
TJsonFloatNode* MakeFloatNode(double value, TNodeArena* arena = nullptr, std::string_view pendingText = {});

// --- Making nodes (the caller owns the result; the reader's tree builder
// passes its arena, every other caller none) ---
TJsonNode* NewNull(TNodeArena* arena = nullptr);
TJsonNode* NewBoolean(bool value, TNodeArena* arena = nullptr);
TJsonNode* NewInteger(int32_t value, TNodeArena* arena = nullptr);
TJsonNode* NewInt64(int64_t value, TNodeArena* arena = nullptr);    // 64-bit integer node
TJsonNode* NewUInt64(uint64_t value, TNodeArena* arena = nullptr);  // unsigned 64-bit integer node
TJsonNode* NewString(std::string_view text, TNodeArena* arena = nullptr);
TJsonNode* NewFloat(double value);     // registered float class, no source text
TJsonNode* NewArray();
TJsonNode* NewObject();
// A deep copy; none gives none. Recursive: for trees within JsonNestingLimit.
TJsonNode* CloneNode(const TJsonNode* node);

// Marks of FReadMarks: reading put "?" in place of what the file held in
// this string's text, or in the name of the member whose value this node is.
// Setting the string's text clears the first; a copy keeps both.
enum : uint8_t { kReadValueReplaced = 1, kReadNameReplaced = 2 };
// Whether any node of the tree still carries such a mark. Any depth.
bool HoldsReadReplacements(const TJsonNode* node);

// Frees the node and its subtree; none is allowed. No recursion, any depth.
void FreeNode(TJsonNode* node);

// --- Reading (none is allowed where a node is read: kind jkNone, count 0) ---
inline TJsonNodeKind Kind(const TJsonNode* node) { return node ? node->FKind : jkNone; }
inline TJsonNumberKind NumberKind(const TJsonNode* node) { return node ? node->FNumberKind : nkNone; }
inline bool IsFloatNode(const TJsonNode* node) { return NumberKind(node) == nkFloat; }
int32_t Count(const TJsonNode* node);  // elements or members; 0 for scalars

// The element of an array or the value of an object's member; a scalar gives
// none; an index outside 0..count-1 throws.
TJsonNode* Item(TJsonNode* node, int32_t index);
const TJsonNode* Item(const TJsonNode* node, int32_t index);

std::string_view MemberName(const TJsonNode* object, int32_t index);      // index outside throws
int32_t IndexOfMember(const TJsonNode* object, std::string_view name);   // -1 when absent
// The bytes of the block that holds an object's names and their index (a
// block shared within a parse counts whole); 0 for none. For memory checks.
size_t MemberNamesBytes(const TJsonNode* object);

std::string_view StringValue(const TJsonNode* node);  // string node, unescaped
bool BooleanValue(const TJsonNode* node);
int32_t Int32Value(const TJsonNode* node);            // 32-bit integer node
int64_t Int64Value(const TJsonNode* node);            // 32- or 64-bit integer node
uint64_t UInt64Value(const TJsonNode* node);          // unsigned 64-bit integer node
double FloatValue(const TJsonNode* node);             // any number node, as a double
std::string_view FloatSourceText(const TJsonNode* node);  // a float node's source text

// The number's text: integers in plain decimal, a float node its source text
// or else the layer's float text.
std::string NumberText(const TJsonNode* node);

// The layer's compact and indented (step 2, CR LF) JSON texts (JsonLayerText.cpp).
std::string JsonText(const TJsonNode* node);
std::string FormattedJson(const TJsonNode* node);

// --- Changing ---
// String: takes the text. Integer nodes: a decimal integer of their own width
// and signedness. Float: the nearest double, the text kept as source text.
// Boolean: "true" or "false". Null, array, object: throws.
void SetFromText(TJsonNode* node, std::string_view text);

void AddElement(TJsonNode* array, TJsonNode* node);
void AddString(TJsonNode* array, std::string_view text);
void AddFloat(TJsonNode* array, double value);
void AddBoolean(TJsonNode* array, bool value);
void InsertElement(TJsonNode* array, int32_t index, TJsonNode* node);  // index 0..count
void DeleteElement(TJsonNode* array, int32_t index);
TJsonNode* ExtractElement(TJsonNode* array, int32_t index);

// A member of that name already there throws. Names are kept whole, byte for byte.
void AddMember(TJsonNode* object, std::string_view name, TJsonNode* node);
void AddMemberString(TJsonNode* object, std::string_view name, std::string_view text);
void AddMemberFloat(TJsonNode* object, std::string_view name, double value);
void AddMemberBoolean(TJsonNode* object, std::string_view name, bool value);
// Inserted before the member at index (0..count; count appends), the others
// keeping their order.
void InsertMember(TJsonNode* object, int32_t index, std::string_view name, TJsonNode* node);
void DeleteMember(TJsonNode* object, int32_t index);
void DeleteMemberByName(TJsonNode* object, std::string_view name);  // absent: nothing happens
TJsonNode* ExtractMember(TJsonNode* object, int32_t index);

// --- Bulk construction for the tree builder of the reader ---
// On success the new container owns the given nodes; on a throw they stay the
// caller's. NewObjectOf throws EJsonError when two names are equal.
// With an arena the container comes from it, and the nodes must be nodes of
// that arena that no container holds, or heap nodes.
struct TJsonNameRef {
  uint32_t Offset;  // into the caller's name bytes
  uint32_t Length;
};
TJsonNode* NewArrayOf(TJsonNode* const* items, size_t count, TNodeArena* arena = nullptr);
TJsonNode* NewObjectOf(TJsonNode* const* values, const TJsonNameRef* names, const char* nameBytes, size_t count,
                       TNodeArena* arena = nullptr);
// Frees a node of the arena that no container holds and that is not counted
// in its FTops (a tree builder's pending value); the arena itself stays.
void FreePendingNode(TJsonNode* node, TNodeArena* arena);

} // namespace quorvel
