// The document model's float node, number-text hand-over and parse entry.
#include "model/uJsonModel.h"

#include "model/JsonReader.h"
#include "model/Platform.h"

namespace quorvel {

std::string PendingNumberText;

namespace {

// The registered float class: room for the pending text in the node itself.
TJsonFloatNode* MakeSourceFloat(double value) { return TSourceFloatNumber::Create(value, PendingNumberText.size()); }

// Empties PendingNumberText however the value callback ends.
struct TPendingDone {
  ~TPendingDone() { PendingNumberText.clear(); }
};

} // namespace

TSourceFloatNumber::TSourceFloatNumber(double value, size_t textCapacity)
    : TJsonFloatNode(value), FSourceText(reinterpret_cast<char*>(this) + sizeof(TSourceFloatNumber), textCapacity) {}

TSourceFloatNumber* TSourceFloatNumber::Create(double value, size_t textCapacity) {
  if (textCapacity > 0x7FFFFFFF) throw EJsonError("text too long");
  return new (TNodeTail{textCapacity}) TSourceFloatNumber(value, textCapacity);
}

void* TSourceFloatNumber::operator new(size_t size, TNodeTail tail) { return ::operator new(size + tail.Bytes); }
void TSourceFloatNumber::operator delete(void* memory) { ::operator delete(memory); }
void TSourceFloatNumber::operator delete(void* memory, TNodeTail) { ::operator delete(memory); }

void TSourceFloatNumber::AdoptPendingText() {
  FSourceText.Assign(PendingNumberText);
  PendingNumberText.clear();
}

void TSourceFloatNumber::SetInt64Value(int64_t value) {
  TJsonFloatNode::SetInt64Value(value);
  FSourceText.Clear();
}

void TSourceFloatNumber::SetUInt64Value(uint64_t value) {
  TJsonFloatNode::SetUInt64Value(value);
  FSourceText.Clear();
}

void TSourceFloatNumber::SetBoolValue(bool value) {
  TJsonFloatNode::SetBoolValue(value);
  FSourceText.Clear();
}

void TSourceFloatNumber::SetFloatValue(double value) {
  TJsonFloatNode::SetFloatValue(value);
  FSourceText.Clear();
}

void TSourceFloatNumber::SetIntValue(int32_t value) {
  TJsonFloatNode::SetIntValue(value);
  FSourceText.Clear();
}

std::string TSourceFloatNumber::TextOrFormatted() const {
  if (FSourceText.View().empty()) return TJsonFloatNode::TextOrFormatted();
  return std::string(FSourceText.View());
}

void TSourceFloatNumber::SetTextValue(std::string_view text) {
  if (!IsJsonNumberToken(text)) throw EJsonError("not a number");
  double value = JsonTokenToDouble(text);
  FSourceText.Assign(text);
  FValue = value;
}

void TSourceFloatNumber::SetVariantValue(const TJsonVariant& value) {
  TJsonFloatNode::SetVariantValue(value);
  FSourceText.Clear();
}

void TSourceFloatNumber::ClearValue() {
  FValue = 0;
  FSourceText.Clear();
}

TJsonFloatNode* TSourceFloatNumber::CloneWithText() const {
  std::string_view text = FSourceText.View();
  TSourceFloatNumber* copy = Create(FValue, text.size());
  copy->FSourceText.Assign(text);
  return copy;
}

void TSourceJSONParser::OnFloat(double value) {
  TPendingDone done;
  TJsonParser::OnFloat(value);
}

void TSourceJSONParser::OnNumberText(std::string_view text) { PendingNumberText.assign(text); }

void TSourceJSONParser::OnInteger(int32_t value) {
  TPendingDone done;
  TJsonParser::OnInteger(value);
}

void TSourceJSONParser::OnInt64(int64_t value) {
  TPendingDone done;
  TJsonParser::OnInt64(value);
}

void TSourceJSONParser::OnUInt64(uint64_t value) {
  TPendingDone done;
  TJsonParser::OnUInt64(value);
}

bool ParseJsonText(std::string_view text, TJsonNode*& data) {
  return ParseJsonText(text, data, platform::AnsiCodePage());
}

bool ParseJsonText(std::string_view text, TJsonNode*& data, unsigned ansiCodePage) {
  data = nullptr;
  TSourceJSONParser parser(ansiCodePage);
  data = parser.Parse(text);
  PendingNumberText.clear();  // also when the parse failed at a number
  return data != nullptr;
}

void JsonModelInit() { RegisterFloatNodeClass(&MakeSourceFloat); }

void JsonModelDone() { std::string().swap(PendingNumberText); }

} // namespace quorvel
