// The tree reader: values of open containers wait on one scratch stack, so
// each container is made once, at its end, with its exact size.
#include "model/JsonParser.h"

#include <limits>

namespace quorvel {

// Frees anything not handed out, including an element session left open after BeginElements.
TJsonParser::~TJsonParser() { Clear(); }

// Frees a node of this parse (of its arena, or a heap scalar root).
static void FreeOwn(TJsonNode* node, TNodeArena* arena) {
  if (node && node->FFromArena) FreePendingNode(node, arena);
  else FreeNode(node);
}

void TJsonParser::Clear() {
  // Nodes are freed before the arena is deleted, since FreeOwn hands FFromArena nodes to
  // FreePendingNode together with FArena.
  for (TJsonNode* node : FValues) FreeOwn(node, FArena);
  FValues.clear();
  FOpen.clear();
  FNames.clear();
  FNameBytes.clear();
  FReplacedNames.clear();
  FreeOwn(FRoot, FArena);
  FRoot = nullptr;
  delete FArena;  // nothing of it was handed out
  FArena = nullptr;
}

TJsonNode* TJsonParser::HandOut(TJsonNode* root) {
  if (root && root->FFromArena) {
    FArena->FTops = 1;
    // Dropping the pointer keeps the Clear that follows from deleting the chunks the root now
    // holds.
    FArena = nullptr;
  }
  return root;
}

TJsonNode* TJsonParser::Parse(std::string_view text) {
  Clear();
  bool ok = Read(text);
  TJsonNode* root = nullptr;
  // The root is taken only from a read that succeeded with no container left open; otherwise Clear
  // frees it.
  if (ok && FOpen.empty()) std::swap(root, FRoot);
  HandOut(root);
  Clear();
  return root;
}

void TJsonParser::BeginElements() {
  Clear();
  // The outer container sits under every element, so each value read goes to FValues, not FRoot.
  OpenContainer();
}

bool TJsonParser::ReadElement(std::string_view text) {
  // The reader stops after one value at its own depth zero, so FOpen back at one means the element
  // closed each container it opened.
  if (FOpen.size() == 1 && Read(text) && FOpen.size() == 1) return true;
  Clear();
  return false;
}

bool TJsonParser::ReadPiece(std::string_view text) {
  if (FOpen.size() != 1) return false;
  const TOpen mark{FValues.size(), FNames.size(), FNameBytes.size()};
  if (Read(text) && FOpen.size() == 1) return true;
  for (size_t i = mark.FirstValue; i < FValues.size(); ++i) FreeOwn(FValues[i], FArena);
  FValues.resize(mark.FirstValue);
  FNames.resize(mark.FirstName);
  FNameBytes.resize(mark.FirstNameByte);
  while (!FReplacedNames.empty() && FReplacedNames.back() >= mark.FirstName) FReplacedNames.pop_back();
  // Drops the containers the failed piece left open, keeping the outer one.
  FOpen.resize(1);
  return false;
}

TJsonNode* TJsonParser::EndElements() {
  TJsonNode* root = nullptr;
  if (FOpen.size() == 1) {
    try {
      // Closing the outer container empties FOpen, so AddValue stores the array as FRoot; if
      // building it throws, root stays null and Clear frees the elements.
      OnEndArray();
      std::swap(root, FRoot);
    } catch (...) {
    }
  }
  HandOut(root);
  Clear();
  return root;
}

void TJsonParser::AddValue(TJsonNode* node) {
  if (FOpen.empty()) {
    FreeOwn(FRoot, FArena);  // the reader stops after one value; never more than one
    FRoot = node;
    return;
  }
  try {
    // A failed push frees the node before rethrowing, so the node is not left without an owner.
    FValues.push_back(node);
  } catch (...) {
    FreeOwn(node, FArena);
    throw;
  }
}

void TJsonParser::OnFloat(double value) { AddValue(MakeFloatNode(value, ArenaNow())); }
void TJsonParser::OnNumberText(std::string_view) {}
void TJsonParser::OnInteger(int32_t value) { AddValue(NewInteger(value, ArenaNow())); }
void TJsonParser::OnInt64(int64_t value) { AddValue(NewInt64(value, ArenaNow())); }
void TJsonParser::OnUInt64(uint64_t value) { AddValue(NewUInt64(value, ArenaNow())); }
void TJsonParser::OnString(std::string_view value) { AddValue(NewString(value, ArenaNow())); }
void TJsonParser::OnReplacedString(std::string_view value) {
  TJsonNode* node = NewString(value, ArenaNow());
  node->FReadMarks = kReadValueReplaced;
  AddValue(node);
}
void TJsonParser::OnBoolean(bool value) { AddValue(NewBoolean(value, ArenaNow())); }
void TJsonParser::OnNull() { AddValue(NewNull(ArenaNow())); }

void TJsonParser::OpenContainer() {
  // Made only when a container opens, so a parse whose root is a scalar never creates an arena.
  if (!FArena) FArena = new TNodeArena;
  FOpen.push_back({FValues.size(), FNames.size(), FNameBytes.size()});
}

void TJsonParser::OnBeginArray() { OpenContainer(); }

void TJsonParser::OnEndArray() {
  TOpen open = FOpen.back();
  // The array takes the open container's slice of FValues: FirstValue 2 with five values held
  // gives three elements. The slice is cut only after NewArrayOf returns, so a throw leaves it for
  // Clear.
  TJsonNode* array = NewArrayOf(FValues.data() + open.FirstValue, FValues.size() - open.FirstValue, FArena);
  FValues.resize(open.FirstValue);
  FOpen.pop_back();
  AddValue(array);
}

void TJsonParser::OnBeginObject() { OpenContainer(); }

void TJsonParser::OnMemberName(std::string_view name) {
  // Offsets and sizes are stored as uint32_t, so all name bytes together must fit that range.
  if (FNameBytes.size() + name.size() > std::numeric_limits<uint32_t>::max()) throw EJsonError("names too long");
  FNames.push_back({static_cast<uint32_t>(FNameBytes.size()), static_cast<uint32_t>(name.size())});
  FNameBytes.append(name);
}

void TJsonParser::OnReplacedMemberName(std::string_view name) {
  OnMemberName(name);
  FReplacedNames.push_back(FNames.size() - 1);
}

void TJsonParser::OnEndObject() {
  TOpen open = FOpen.back();
  // A replaced name is marked on its member's value, which stays with it.
  while (!FReplacedNames.empty() && FReplacedNames.back() >= open.FirstName) {
    // Names and values pair by position: FirstName 4, FirstValue 10 and replaced index 6 mark
    // FValues[12]. Indexes ascend, so popping stops at the outer objects' names.
    FValues[open.FirstValue + (FReplacedNames.back() - open.FirstName)]->FReadMarks |= kReadNameReplaced;
    FReplacedNames.pop_back();
  }
  TJsonNode* object = NewObjectOf(FValues.data() + open.FirstValue, FNames.data() + open.FirstName,
                                  FNameBytes.data(), FValues.size() - open.FirstValue, FArena);
  FValues.resize(open.FirstValue);
  FNames.resize(open.FirstName);
  FNameBytes.resize(open.FirstNameByte);
  FOpen.pop_back();
  AddValue(object);
}

} // namespace quorvel
