// Node classes and the node operations of the JSON layer.
#include "model/JsonNode.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "model/JsonLayerText.h"
#include "model/JsonReader.h"

namespace quorvel {

void TNodeText::Assign(std::string_view text) {
  if (text.size() > std::numeric_limits<uint32_t>::max() >> 1) throw EJsonError("text too long");
  if (text.size() > FCapacity) {
    char* data = new char[text.size()];
    if (FOnHeap) delete[] FData;
    FData = data;
    FCapacity = static_cast<uint32_t>(text.size());
    FOnHeap = 1;
  }
  if (!text.empty()) std::memmove(FData, text.data(), text.size());  // the text may be a part of this one
  FLength = static_cast<uint32_t>(text.size());
}

namespace {

[[noreturn]] void Fail(const char* message) { throw EJsonError(message); }

class TJsonNull final : public TJsonNode {
public:
  TJsonNull() : TJsonNode(jkNull) {}
};

class TJsonBoolean final : public TJsonNode {
public:
  explicit TJsonBoolean(bool value) : TJsonNode(jkBoolean), FValue(value) {}
  bool FValue;
};

class TJsonInt32 final : public TJsonNode {
public:
  explicit TJsonInt32(int32_t value) : TJsonNode(jkNumber, nkInt32), FValue(value) {}
  int32_t FValue;
};

class TJsonInt64 final : public TJsonNode {
public:
  explicit TJsonInt64(int64_t value) : TJsonNode(jkNumber, nkInt64), FValue(value) {}
  int64_t FValue;
};

class TJsonUInt64 final : public TJsonNode {
public:
  explicit TJsonUInt64(uint64_t value) : TJsonNode(jkNumber, nkUInt64), FValue(value) {}
  uint64_t FValue;
};

class TJsonString final : public TJsonNode {
public:
  static TJsonString* Create(std::string_view text) {
    TJsonString* node = new (TNodeTail{text.size()}) TJsonString(text.size());
    node->FText.Assign(text);  // fits the inline bytes: cannot throw
    return node;
  }
  static void* operator new(size_t size, TNodeTail tail) { return ::operator new(size + tail.Bytes); }
  static void operator delete(void* memory) { ::operator delete(memory); }
  static void operator delete(void* memory, TNodeTail) { ::operator delete(memory); }

  TNodeText FText;

private:
  explicit TJsonString(size_t capacity)
      : TJsonNode(jkString), FText(reinterpret_cast<char*>(this) + sizeof(TJsonString), capacity) {}
};

// Frees containers without recursion: children are moved onto a work list.
void Push(std::vector<TJsonNode*>& work, TJsonNode* node) noexcept {
  try {
    work.push_back(node);
  } catch (...) {
    delete node;  // out of memory: free this one recursively instead
  }
}

void TakeChildren(TJsonNode* node, std::vector<TJsonNode*>& work) noexcept;

void FreeWork(std::vector<TJsonNode*>& work) noexcept {
  while (!work.empty()) {
    TJsonNode* node = work.back();
    work.pop_back();
    TakeChildren(node, work);
    delete node;
  }
}

class TJsonArray final : public TJsonNode {
public:
  TJsonArray() : TJsonNode(jkArray) {}
  ~TJsonArray() override {
    std::vector<TJsonNode*> work;
    work.swap(FItems);
    FreeWork(work);
  }
  std::vector<TJsonNode*> FItems;
};

struct TJsonMember {
  TJsonNode* Value;
  uint32_t NameOffset;
  uint32_t NameLength;
};

uint32_t HashName(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string_view CutName(std::string_view name) { return name.substr(0, std::min(name.size(), JsonMaxNameLength)); }

// Objects keep their names in one byte buffer in member order; large objects
// also keep a hash index so that look-up and the duplicate test stay linear.
class TJsonObject final : public TJsonNode {
public:
  static constexpr size_t kIndexFrom = 16;  // members before an index pays

  TJsonObject() : TJsonNode(jkObject) {}
  ~TJsonObject() override {
    std::vector<TJsonNode*> work;
    try {
      work.reserve(FMembers.size());
    } catch (...) {
    }
    for (const TJsonMember& member : FMembers) Push(work, member.Value);
    FMembers.clear();
    FreeWork(work);
  }

  std::string_view Name(size_t index) const {
    const TJsonMember& member = FMembers[index];
    return {FNames.data() + member.NameOffset, member.NameLength};
  }

  int32_t Find(std::string_view name) const {
    if (FIndex.empty()) {
      for (size_t i = 0; i < FMembers.size(); ++i)
        if (FMembers[i].NameLength == name.size() && Name(i) == name) return static_cast<int32_t>(i);
      return -1;
    }
    size_t mask = FIndex.size() - 1;
    for (size_t slot = HashName(name) & mask;; slot = (slot + 1) & mask) {
      int32_t i = FIndex[slot];
      if (i < 0) return -1;
      if (Name(static_cast<size_t>(i)) == name) return i;
    }
  }

  // Appends a member whose (cut) name is not there yet; strong guarantee.
  void Append(std::string_view name, TJsonNode* value) {
    size_t count = FMembers.size();
    if (count >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("object too large");
    if (FNames.size() + name.size() > std::numeric_limits<uint32_t>::max()) Fail("object too large");
    if (FMembers.size() == FMembers.capacity()) FMembers.reserve(std::max<size_t>(4, count * 2));
    if (FNames.size() + name.size() > FNames.capacity())
      FNames.reserve(std::max(FNames.size() + name.size(), FNames.capacity() * 2));
    std::vector<int32_t> grown;
    if (count + 1 > kIndexFrom && (count + 1) * 2 > FIndex.size()) grown.assign(IndexSizeFor(count + 1), -1);
    // Nothing below allocates.
    uint32_t offset = static_cast<uint32_t>(FNames.size());
    FNames.append(name);
    FMembers.push_back({value, offset, static_cast<uint32_t>(name.size())});
    if (!grown.empty()) {
      FIndex.swap(grown);
      Reindex();
    } else if (!FIndex.empty()) {
      IndexInsert(count);
    }
  }

  // Removes the member and hands back its value; never allocates.
  TJsonNode* Remove(size_t index) noexcept {
    if (!FIndex.empty()) IndexRemove(index);
    TJsonNode* value = FMembers[index].Value;
    FGarbage += FMembers[index].NameLength;
    FMembers.erase(FMembers.begin() + static_cast<std::ptrdiff_t>(index));
    if (FMembers.empty()) {
      FNames.clear();
      FGarbage = 0;
    } else if (FGarbage > 1024 && FGarbage * 2 > FNames.size()) {
      // Offsets grow in member order, so the names can move down in place.
      size_t write = 0;
      for (TJsonMember& member : FMembers) {
        std::memmove(FNames.data() + write, FNames.data() + member.NameOffset, member.NameLength);
        member.NameOffset = static_cast<uint32_t>(write);
        write += member.NameLength;
      }
      FNames.resize(write);
      FGarbage = 0;
    }
    return value;
  }

  // Builds the index of a freshly filled object; false at the first name
  // that is there twice.
  bool IndexAllUnique() {
    size_t count = FMembers.size();
    if (count <= kIndexFrom) {
      for (size_t i = 1; i < count; ++i)
        for (size_t k = 0; k < i; ++k)
          if (FMembers[i].NameLength == FMembers[k].NameLength && Name(i) == Name(k)) return false;
      return true;
    }
    FIndex.assign(IndexSizeFor(count), -1);
    size_t mask = FIndex.size() - 1;
    for (size_t i = 0; i < count; ++i) {
      std::string_view name = Name(i);
      size_t slot = HashName(name) & mask;
      for (; FIndex[slot] >= 0; slot = (slot + 1) & mask)
        if (Name(static_cast<size_t>(FIndex[slot])) == name) return false;
      FIndex[slot] = static_cast<int32_t>(i);
    }
    return true;
  }

  std::vector<TJsonMember> FMembers;
  std::string FNames;
  size_t FGarbage = 0;
  std::vector<int32_t> FIndex;  // member indexes by hash, -1 free; empty for small objects

private:
  static size_t IndexSizeFor(size_t count) {
    size_t size = 64;
    while (size < count * 2) size *= 2;
    return size;
  }
  void IndexInsert(size_t index) noexcept {
    size_t mask = FIndex.size() - 1;
    size_t slot = HashName(Name(index)) & mask;
    while (FIndex[slot] >= 0) slot = (slot + 1) & mask;
    FIndex[slot] = static_cast<int32_t>(index);
  }
  // Takes the member out of the index (its name still in place) and renumbers
  // the members behind it; backward-shift deletion keeps the probe runs whole.
  void IndexRemove(size_t index) noexcept {
    size_t mask = FIndex.size() - 1;
    size_t hole = HashName(Name(index)) & mask;
    while (FIndex[hole] != static_cast<int32_t>(index)) hole = (hole + 1) & mask;
    for (size_t next = (hole + 1) & mask; FIndex[next] >= 0; next = (next + 1) & mask) {
      size_t home = HashName(Name(static_cast<size_t>(FIndex[next]))) & mask;
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        FIndex[hole] = FIndex[next];
        hole = next;
      }
    }
    FIndex[hole] = -1;
    for (int32_t& entry : FIndex)
      if (entry > static_cast<int32_t>(index)) --entry;
  }
  void Reindex() noexcept {
    std::fill(FIndex.begin(), FIndex.end(), -1);
    for (size_t i = 0; i < FMembers.size(); ++i) IndexInsert(i);
  }
};

void TakeChildren(TJsonNode* node, std::vector<TJsonNode*>& work) noexcept {
  if (node->FKind == jkArray) {
    auto* array = static_cast<TJsonArray*>(node);
    for (TJsonNode* item : array->FItems) Push(work, item);
    array->FItems.clear();
  } else if (node->FKind == jkObject) {
    auto* object = static_cast<TJsonObject*>(node);
    for (const TJsonMember& member : object->FMembers) Push(work, member.Value);
    object->FMembers.clear();
  }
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

} // namespace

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

TJsonFloatNode* MakeFloatNode(double value) {
  TJsonFloatNode* node = FloatFactory ? FloatFactory(value) : new TJsonFloatNode(value);
  node->AdoptPendingText();
  return node;
}

// --- Making and freeing ---

TJsonNode* NewNull() { return new TJsonNull(); }
TJsonNode* NewBoolean(bool value) { return new TJsonBoolean(value); }
TJsonNode* NewInteger(int32_t value) { return new TJsonInt32(value); }
TJsonNode* NewInt64(int64_t value) { return new TJsonInt64(value); }
TJsonNode* NewUInt64(uint64_t value) { return new TJsonUInt64(value); }
TJsonNode* NewString(std::string_view text) { return TJsonString::Create(text); }
TJsonNode* NewFloat(double value) { return MakeFloatNode(value); }
TJsonNode* NewArray() { return new TJsonArray(); }
TJsonNode* NewObject() { return new TJsonObject(); }

void FreeNode(TJsonNode* node) { delete node; }

TJsonNode* CloneNode(const TJsonNode* node) {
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
      auto* copy = new TJsonArray();
      try {
        const auto& items = static_cast<const TJsonArray*>(node)->FItems;
        copy->FItems.reserve(items.size());
        for (const TJsonNode* item : items) {
          TJsonNode* child = CloneNode(item);
          copy->FItems.push_back(child);  // reserved: cannot throw
        }
      } catch (...) {
        delete copy;
        throw;
      }
      return copy;
    }
    case jkObject: {
      const auto* source = static_cast<const TJsonObject*>(node);
      auto* copy = new TJsonObject();
      try {
        copy->FNames.reserve(source->FNames.size());
        copy->FMembers.reserve(source->FMembers.size());
        for (size_t i = 0; i < source->FMembers.size(); ++i) {
          TJsonNode* child = CloneNode(source->FMembers[i].Value);
          try {
            copy->Append(source->Name(i), child);
          } catch (...) {
            delete child;
            throw;
          }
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

TJsonNode* NewArrayOf(TJsonNode* const* items, size_t count) {
  auto* array = new TJsonArray();
  try {
    array->FItems.assign(items, items + count);
  } catch (...) {
    delete array;
    throw;
  }
  return array;
}

TJsonNode* NewObjectOf(TJsonNode* const* values, const TJsonNameRef* names, const char* nameBytes, size_t count) {
  auto* object = new TJsonObject();
  try {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("object too large");
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += std::min<size_t>(names[i].Length, JsonMaxNameLength);
    if (bytes > std::numeric_limits<uint32_t>::max()) Fail("object too large");
    object->FNames.reserve(bytes);
    object->FMembers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      std::string_view name = CutName({nameBytes + names[i].Offset, names[i].Length});
      object->FMembers.push_back({values[i], static_cast<uint32_t>(object->FNames.size()), static_cast<uint32_t>(name.size())});
      object->FNames.append(name);
    }
    if (!object->IndexAllUnique()) Fail("duplicate member");
  } catch (...) {
    object->FMembers.clear();  // the values stay the caller's
    delete object;
    throw;
  }
  return object;
}

// --- Reading ---

int32_t Count(const TJsonNode* node) {
  switch (Kind(node)) {
    case jkArray: return static_cast<int32_t>(static_cast<const TJsonArray*>(node)->FItems.size());
    case jkObject: return static_cast<int32_t>(static_cast<const TJsonObject*>(node)->FMembers.size());
    default: return 0;
  }
}

TJsonNode* Item(TJsonNode* node, int32_t index) {
  switch (Kind(node)) {
    case jkArray: {
      auto& items = static_cast<TJsonArray*>(node)->FItems;
      CheckIndex(index, items.size());
      return items[static_cast<size_t>(index)];
    }
    case jkObject: {
      auto& members = static_cast<TJsonObject*>(node)->FMembers;
      CheckIndex(index, members.size());
      return members[static_cast<size_t>(index)].Value;
    }
    default: return nullptr;
  }
}

const TJsonNode* Item(const TJsonNode* node, int32_t index) { return Item(const_cast<TJsonNode*>(node), index); }

std::string_view MemberName(const TJsonNode* object, int32_t index) {
  const TJsonObject* o = AsObject(object);
  CheckIndex(index, o->FMembers.size());
  return o->Name(static_cast<size_t>(index));
}

int32_t IndexOfMember(const TJsonNode* object, std::string_view name) {
  if (Kind(object) != jkObject) return -1;
  return static_cast<const TJsonObject*>(object)->Find(CutName(name));
}

std::string_view StringValue(const TJsonNode* node) {
  if (Kind(node) != jkString) Fail("not a string");
  return static_cast<const TJsonString*>(node)->FText.View();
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
    case jkString: static_cast<TJsonString*>(node)->FText.Assign(text); return;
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
  if (a->FItems.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("array too large");
  a->FItems.push_back(node);
}

namespace {

// Adds a node made here; frees it when the container refuses it.
template <typename TAdd>
void AddNew(TJsonNode* node, TAdd add) {
  try {
    add(node);
  } catch (...) {
    delete node;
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
  CheckIndex(index, a->FItems.size() + 1);
  if (a->FItems.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail("array too large");
  a->FItems.insert(a->FItems.begin() + index, node);
}

void DeleteElement(TJsonNode* array, int32_t index) { delete ExtractElement(array, index); }

TJsonNode* ExtractElement(TJsonNode* array, int32_t index) {
  TJsonArray* a = AsArray(array);
  CheckIndex(index, a->FItems.size());
  TJsonNode* node = a->FItems[static_cast<size_t>(index)];
  a->FItems.erase(a->FItems.begin() + index);
  return node;
}

void AddMember(TJsonNode* object, std::string_view name, TJsonNode* node) {
  TJsonObject* o = AsObject(object);
  CheckChild(object, node);
  name = CutName(name);
  if (o->Find(name) >= 0) Fail("duplicate member");
  const char* names = o->FNames.data();
  if (std::less_equal<const char*>()(names, name.data()) && std::less<const char*>()(name.data(), names + o->FNames.size())) {
    o->Append(std::string(name), node);  // a part of a name of this object: the buffer may move
    return;
  }
  o->Append(name, node);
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

void DeleteMember(TJsonNode* object, int32_t index) { delete ExtractMember(object, index); }

void DeleteMemberByName(TJsonNode* object, std::string_view name) {
  TJsonObject* o = AsObject(object);
  int32_t index = o->Find(CutName(name));
  if (index >= 0) delete o->Remove(static_cast<size_t>(index));
}

TJsonNode* ExtractMember(TJsonNode* object, int32_t index) {
  TJsonObject* o = AsObject(object);
  CheckIndex(index, o->FMembers.size());
  return o->Remove(static_cast<size_t>(index));
}

} // namespace quorvel
