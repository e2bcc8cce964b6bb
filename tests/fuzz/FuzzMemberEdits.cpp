// libFuzzer target for an object's members under edits: inserts at any place,
// appends, deletions by index and by name, detaching, moving a member to
// another place, copies, and names taken from the object's own names, run
// against a plain list of name and value pairs. After every step the object
// holds the list's names in its order, each found by its name, a name it does
// not hold is not found, and the block of its names stays within a small
// multiple of what they take. The first byte picks the start: bit 0 an object
// of a parse whose twin (same names) must stay as it was, else a new one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "model/JsonNode.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr size_t kMostMembers = 600;

// The input as a stream of choices; past its end every choice is 0.
class TChoices {
 public:
  TChoices(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool More() const { return FAt < FSize; }
  uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  size_t Below(size_t bound) { return bound ? (size_t{Byte()} << 8 | Byte()) % bound : 0; }

  // Mostly short names of two letters, so that many are taken already; now
  // and then a long one.
  std::string Name() {
    const uint8_t length = Byte();
    if (length >= 250) return std::string(100 + (length - 250) * 40, static_cast<char>('a' + Byte() % 2));
    std::string name;
    uint8_t bits = 0;
    for (size_t i = 0; i < length % 9; ++i) {
      if (i % 8 == 0) bits = Byte();
      name += (bits >> (i % 8)) & 1 ? 'b' : 'a';
    }
    return name;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FAt = 0;
};

using TMembers = std::vector<std::pair<std::string, int32_t>>;  // name, the value's number

bool Holds(const TMembers& members, std::string_view name) {
  for (const auto& member : members)
    if (member.first == name) return true;
  return false;
}

// The object is the list, looked up by name too, and its names block is
// bounded by what the names take.
void CheckSame(const TJsonNode* object, const TMembers& members, std::string_view absent) {
  Check(Count(object) == static_cast<int32_t>(members.size()));
  size_t live = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    Check(MemberName(object, index) == members[i].first);
    Check(Int32Value(Item(object, index)) == members[i].second);
    Check(IndexOfMember(object, members[i].first) == index);
    live += members[i].first.size();
  }
  if (!Holds(members, absent)) Check(IndexOfMember(object, absent) == -1);
  Check(MemberNamesBytes(object) <= 512 + 12 * (8 * members.size() + live));
}

std::string ParsedText(const TMembers& members) {
  std::string text = "{";
  for (const auto& [name, value] : members)
    text += (text.size() > 1 ? ",\"" : "\"") + name + "\":" + std::to_string(value);
  return text + "}";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JsonModelInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TChoices choices(data, size);
  const bool parsed = choices.Byte() & 1;
  TMembers members;
  int32_t next = 0;
  TJsonNode* root = nullptr;
  TJsonNode* object = nullptr;
  std::string twin;
  if (parsed) {
    // A few names to start with; two objects of a parse with the same names
    // share one block, which the edits of one must leave alone.
    for (size_t i = 0, n = choices.Byte() % 24; i < n; ++i) {
      std::string name = choices.Name();
      if (!Holds(members, name)) members.emplace_back(std::move(name), next++);
    }
    twin = ParsedText(members);
    Check(ParseJsonText("[" + twin + "," + twin + "]", root, 1252));
    object = Item(root, 0);
  } else {
    root = object = NewObject();
  }

  while (choices.More()) {
    const uint8_t step = choices.Byte() % 9;
    const size_t count = members.size();
    std::string name = choices.Name();
    switch (step) {
      case 0:    // insert at a place
      case 1: {  // append
        const size_t at = step == 0 ? choices.Below(count + 1) : count;
        TJsonNode* value = NewInteger(next);
        if (Holds(members, name)) {
          // A taken name is refused; the object stays as it was and the
          // value the caller's.
          bool refused = false;
          try {
            if (step == 0) InsertMember(object, static_cast<int32_t>(at), name, value);
            else AddMember(object, name, value);
          } catch (const EJsonError&) {
            refused = true;
          }
          Check(refused);
          FreeNode(value);
        } else if (count < kMostMembers) {
          if (step == 0) InsertMember(object, static_cast<int32_t>(at), name, value);
          else AddMember(object, name, value);
          members.emplace(members.begin() + static_cast<ptrdiff_t>(at), name, next++);
        } else {
          FreeNode(value);
        }
        break;
      }
      case 2:  // delete by index
        if (!count) break;
        {
          const size_t at = choices.Below(count);
          DeleteMember(object, static_cast<int32_t>(at));
          members.erase(members.begin() + static_cast<ptrdiff_t>(at));
        }
        break;
      case 3:  // delete by name, absent or not
        DeleteMemberByName(object, name);
        for (size_t i = 0; i < members.size(); ++i)
          if (members[i].first == name) members.erase(members.begin() + static_cast<ptrdiff_t>(i));
        break;
      case 4:  // detach
        if (!count) break;
        {
          const size_t at = choices.Below(count);
          TJsonNode* value = ExtractMember(object, static_cast<int32_t>(at));
          Check(Int32Value(value) == members[at].second);
          FreeNode(value);
          members.erase(members.begin() + static_cast<ptrdiff_t>(at));
        }
        break;
      case 5:  // move a member to another place, as a re-order does
        if (!count) break;
        {
          const size_t from = choices.Below(count);
          const std::string moved(MemberName(object, static_cast<int32_t>(from)));
          TJsonNode* value = ExtractMember(object, static_cast<int32_t>(from));
          auto member = members[from];
          members.erase(members.begin() + static_cast<ptrdiff_t>(from));
          const size_t to = choices.Below(count);
          InsertMember(object, static_cast<int32_t>(to), moved, value);
          members.insert(members.begin() + static_cast<ptrdiff_t>(to), member);
        }
        break;
      case 6:  // a name that is a part of one the object holds, read in place
        if (!count) break;
        {
          const std::string_view whole = MemberName(object, static_cast<int32_t>(choices.Below(count)));
          const size_t start = choices.Below(whole.size() + 1);
          const std::string_view part = whole.substr(start, choices.Below(whole.size() - start + 1));
          if (Holds(members, part) || count >= kMostMembers) break;
          const size_t at = choices.Below(count + 1);
          const std::string copy(part);
          InsertMember(object, static_cast<int32_t>(at), part, NewInteger(next));
          members.emplace(members.begin() + static_cast<ptrdiff_t>(at), copy, next++);
        }
        break;
      case 7: {  // many at once: appended at the end, or deleted from the front
        const size_t many = 1 + choices.Byte() % 64 * 2;
        if (choices.Byte() & 1) {
          for (size_t i = 0; i < many && members.size() < kMostMembers; ++i) {
            std::string bulk = name + "#" + std::to_string(next);
            AddMember(object, bulk, NewInteger(next));
            members.emplace_back(std::move(bulk), next++);
          }
        } else {
          for (size_t i = 0; i < many && !members.empty(); ++i) {
            DeleteMember(object, 0);
            members.erase(members.begin());
          }
        }
        break;
      }
      default: {  // a copy holds the same and shares nothing
        TJsonNode* copy = CloneNode(object);
        CheckSame(copy, members, name);
        if (!members.empty()) DeleteMember(copy, 0);
        FreeNode(copy);
        break;
      }
    }
    CheckSame(object, members, name);
  }

  if (parsed) {
    // The twin kept its names and values.
    TJsonNode* again = nullptr;
    Check(ParseJsonText(twin, again, 1252));
    Check(JsonText(Item(root, 1)) == JsonText(again));
    FreeNode(again);
  }
  FreeNode(root);
  return 0;
}
