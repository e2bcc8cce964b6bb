// The tree reader: values of open containers wait on one scratch stack, so
// each container is made once, at its end, with its exact size.
#include "model/JsonParser.h"

#include <limits>

namespace quorvel {

TJsonParser::~TJsonParser() { Clear(); }

void TJsonParser::Clear() {
  for (TJsonNode* node : FValues) FreeNode(node);
  FValues.clear();
  FOpen.clear();
  FNames.clear();
  FNameBytes.clear();
  FreeNode(FRoot);
  FRoot = nullptr;
}

TJsonNode* TJsonParser::Parse(std::string_view text) {
  Clear();
  bool ok = Read(text);
  TJsonNode* root = nullptr;
  if (ok && FOpen.empty()) std::swap(root, FRoot);
  Clear();
  return root;
}

void TJsonParser::AddValue(TJsonNode* node) {
  if (FOpen.empty()) {
    FreeNode(FRoot);  // the reader stops after one value; never more than one
    FRoot = node;
    return;
  }
  try {
    FValues.push_back(node);
  } catch (...) {
    FreeNode(node);
    throw;
  }
}

void TJsonParser::OnFloat(double value) { AddValue(MakeFloatNode(value)); }
void TJsonParser::OnNumberText(std::string_view) {}
void TJsonParser::OnInteger(int32_t value) { AddValue(NewInteger(value)); }
void TJsonParser::OnInt64(int64_t value) { AddValue(NewInt64(value)); }
void TJsonParser::OnUInt64(uint64_t value) { AddValue(NewUInt64(value)); }
void TJsonParser::OnString(std::string_view value) { AddValue(NewString(value)); }
void TJsonParser::OnBoolean(bool value) { AddValue(NewBoolean(value)); }
void TJsonParser::OnNull() { AddValue(NewNull()); }

void TJsonParser::OnBeginArray() { FOpen.push_back({FValues.size(), FNames.size(), FNameBytes.size()}); }

void TJsonParser::OnEndArray() {
  TOpen open = FOpen.back();
  TJsonNode* array = NewArrayOf(FValues.data() + open.FirstValue, FValues.size() - open.FirstValue);
  FValues.resize(open.FirstValue);
  FOpen.pop_back();
  AddValue(array);
}

void TJsonParser::OnBeginObject() { OnBeginArray(); }

void TJsonParser::OnMemberName(std::string_view name) {
  name = name.substr(0, std::min(name.size(), JsonMaxNameLength));
  if (FNameBytes.size() + name.size() > std::numeric_limits<uint32_t>::max()) throw EJsonError("names too long");
  FNames.push_back({static_cast<uint32_t>(FNameBytes.size()), static_cast<uint32_t>(name.size())});
  FNameBytes.append(name);
}

void TJsonParser::OnEndObject() {
  TOpen open = FOpen.back();
  TJsonNode* object = NewObjectOf(FValues.data() + open.FirstValue, FNames.data() + open.FirstName,
                                  FNameBytes.data(), FValues.size() - open.FirstValue);
  FValues.resize(open.FirstValue);
  FNames.resize(open.FirstName);
  FNameBytes.resize(open.FirstNameByte);
  FOpen.pop_back();
  AddValue(object);
}

} // namespace quorvel
