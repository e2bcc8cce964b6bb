// The document model's float node, number-text hand-over and parse entry.
#include "model/uJsonModel.h"

#include "model/JsonReader.h"
#include "model/Platform.h"

namespace quorvel {

namespace {

// The registered float class: room for the pending text in the node itself.
TJsonFloatNode* MakeSourceFloat(double value, TNodeArena* arena, size_t textCapacity) {
  return TSourceFloatNumber::Create(value, textCapacity, arena);
}

} // namespace

// Room() begins at this plus sizeof(TSourceFloatNumber), so the text sits directly behind the
// node; on 64-bit builds any added field breaks this assert.
static_assert(sizeof(void*) != 8 || sizeof(TSourceFloatNumber) == 24, "the text's size fills the header's padding");

TSourceFloatNumber* TSourceFloatNumber::Create(double value, size_t textCapacity, TNodeArena* arena) {
  // A too-long capacity is refused before any memory is taken, so there is no node to release.
  if (textCapacity > 0x7FFFFFFF) throw EJsonError("text too long");
  // The TNodeTail argument selects the operator new below, which sizes the block for node plus
  // room. If the constructor throws, the language calls the matching delete(void*, TNodeTail),
  // which hands the block to ReleaseNodeMemory.
  return new (TNodeTail{room_text::RoomFor(textCapacity), arena}) TSourceFloatNumber(value);
}

// A text on the heap goes; the room takes no text then, so nothing can throw.
void TSourceFloatNumber::ClearText() noexcept {
  room_text::Release(Room(), FSourceTextOnHeap, FFromArena);
  FSourceTextSize = 0;
}

void* TSourceFloatNumber::operator new(size_t size, TNodeTail tail) { return AllocateNode(size, tail); }
void TSourceFloatNumber::operator delete(void* memory) { ::operator delete(memory); }
void TSourceFloatNumber::operator delete(void* memory, TNodeTail tail) { ReleaseNodeMemory(memory, tail); }

// The one copy of a number's text: from the text being read into the node.
// MakeFloatNode hands over the text the node was just made with room for.
void TSourceFloatNumber::AdoptPendingText(std::string_view text) { PlaceText(text); }

// Each value setter first lets the base store the value, then drops the kept text. TextOrFormatted
// then formats the new value instead of returning the old spelling.
void TSourceFloatNumber::SetInt64Value(int64_t value) {
  TJsonFloatNode::SetInt64Value(value);
  ClearText();
}

void TSourceFloatNumber::SetUInt64Value(uint64_t value) {
  TJsonFloatNode::SetUInt64Value(value);
  ClearText();
}

void TSourceFloatNumber::SetBoolValue(bool value) {
  TJsonFloatNode::SetBoolValue(value);
  ClearText();
}

void TSourceFloatNumber::SetFloatValue(double value) {
  TJsonFloatNode::SetFloatValue(value);
  ClearText();
}

void TSourceFloatNumber::SetIntValue(int32_t value) {
  TJsonFloatNode::SetIntValue(value);
  ClearText();
}

// A size of 0 means no text is kept. A number read as "1.50" comes back as "1.50", not in the
// base's formatting.
std::string TSourceFloatNumber::TextOrFormatted() const {
  if (FSourceTextSize == 0) return TJsonFloatNode::TextOrFormatted();
  return std::string(SourceText());
}

// The token is checked and converted before the node changes. FValue is written only after SetText
// returns, so a throw from either step leaves the old value.
void TSourceFloatNumber::SetTextValue(std::string_view text) {
  if (!IsJsonNumberToken(text)) throw EJsonError("not a number");
  double value = JsonTokenToDouble(text);
  SetText(text);
  FValue = value;
}

void TSourceFloatNumber::SetVariantValue(const TJsonVariant& value) {
  TJsonFloatNode::SetVariantValue(value);
  ClearText();
}

void TSourceFloatNumber::ClearValue() {
  FValue = 0;
  ClearText();
}

// The copy gets room of exactly the text's size and no arena, which is what PlaceText needs. An
// empty text gives a copy with zero room.
TJsonFloatNode* TSourceFloatNumber::CloneWithText() const {
  std::string_view text = SourceText();
  TSourceFloatNumber* copy = Create(FValue, text.size());
  copy->PlaceText(text);
  return copy;
}

namespace {

// Empties the pending text however the value callback ends.
struct TPendingDone {
  std::string_view& Text;
  ~TPendingDone() { Text = {}; }
};

} // namespace

// done clears the pending text even when AddValue throws, so no later value can pick it up.
void TSourceJSONParser::OnFloat(double value) {
  TPendingDone done{FPendingNumberText};
  AddValue(MakeFloatNode(value, ArenaNow(), FPendingNumberText));
}

// The view points into the text being parsed and is used by the next value callback.
void TSourceJSONParser::OnNumberText(std::string_view text) { FPendingNumberText = text; }

// The integer callbacks keep no text but still clear it, so a float read later never gets this
// token's spelling.
void TSourceJSONParser::OnInteger(int32_t value) {
  TPendingDone done{FPendingNumberText};
  TJsonParser::OnInteger(value);
}

void TSourceJSONParser::OnInt64(int64_t value) {
  TPendingDone done{FPendingNumberText};
  TJsonParser::OnInt64(value);
}

void TSourceJSONParser::OnUInt64(uint64_t value) {
  TPendingDone done{FPendingNumberText};
  TJsonParser::OnUInt64(value);
}

bool ParseJsonText(std::string_view text, TJsonNode*& data) {
  return ParseJsonText(text, data, platform::AnsiCodePage());
}

// Outputs are reset before parsing. The flags are set only when a root was produced, so a failed
// parse leaves them false.
static bool ParseWith(std::string_view text, TJsonNode*& data, unsigned ansiCodePage, bool* textAfterValue,
                      bool* replaced = nullptr) {
  data = nullptr;
  if (textAfterValue) *textAfterValue = false;
  if (replaced) *replaced = false;
  TSourceJSONParser parser(ansiCodePage);
  data = parser.Parse(text);
  if (data && textAfterValue) *textAfterValue = !parser.OnlyBlanksFollow();
  if (data && replaced) *replaced = parser.Replaced();
  return data != nullptr;
}

bool ParseJsonText(std::string_view text, TJsonNode*& data, unsigned ansiCodePage) {
  return ParseWith(text, data, ansiCodePage, nullptr);
}

bool ParseJsonText(std::string_view text, TJsonNode*& data, bool& textAfterValue) {
  return ParseWith(text, data, platform::AnsiCodePage(), &textAfterValue);
}

bool ParseJsonText(std::string_view text, TJsonNode*& data, bool& textAfterValue, bool& replaced) {
  return ParseWith(text, data, platform::AnsiCodePage(), &textAfterValue, &replaced);
}

// From here on, float values are made by MakeSourceFloat.
void JsonModelInit() { RegisterFloatNodeClass(&MakeSourceFloat); }

void JsonModelDone() {}

} // namespace quorvel
