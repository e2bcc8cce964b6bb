// The document model's parse entry: the float node that keeps a number's text
// as written, the reader that hands that text over, and load/unload hooks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/JsonNode.h"
#include "model/JsonParser.h"

namespace quorvel {

// A float node that keeps the number's text as written in the file (or as last
// set from text). Only SetTextValue keeps a text; every other setter drops it.
class TSourceFloatNumber final : public TJsonFloatNode {
public:
  // A node with room for a text of textCapacity bytes right behind it, from
  // the arena when one is given.
  static TSourceFloatNumber* Create(double value, size_t textCapacity, TNodeArena* arena = nullptr);
  static void* operator new(size_t size, TNodeTail tail);
  static void operator delete(void* memory);
  static void operator delete(void* memory, TNodeTail tail);

  void AdoptPendingText(std::string_view text) override;
  void SetInt64Value(int64_t value) override;
  void SetUInt64Value(uint64_t value) override;
  void SetBoolValue(bool value) override;
  void SetFloatValue(double value) override;
  void SetIntValue(int32_t value) override;
  std::string TextOrFormatted() const override;
  void SetTextValue(std::string_view text) override;
  void SetVariantValue(const TJsonVariant& value) override;
  void ClearValue() override;
  TJsonFloatNode* CloneWithText() const override;
  std::string_view SourceText() const override {
    return room_text::View(Room(), FSourceTextSize, FSourceTextOnHeap);
  }
  ~TSourceFloatNumber() override { room_text::Release(Room(), FSourceTextOnHeap, FFromArena); }

private:
  explicit TSourceFloatNumber(double value) : TJsonFloatNode(value) {}
  char* Room() { return reinterpret_cast<char*>(this) + sizeof(TSourceFloatNumber); }
  const char* Room() const { return reinterpret_cast<const char*>(this) + sizeof(TSourceFloatNumber); }
  void SetText(std::string_view text) {
    room_text::Assign(Room(), FSourceTextSize, FSourceTextOnHeap, text, FFromArena);
  }
  // A fresh node's text, of the size its room was made for.
  void PlaceText(std::string_view text) noexcept { room_text::Place(Room(), FSourceTextSize, text); }
  void ClearText() noexcept;
};

// The layer's tree reader with the number-text hand-over to TSourceFloatNumber.
// The text being handed over belongs to the parser: parses on several threads
// at once never see each other's numbers.
class TSourceJSONParser final : public TJsonParser {
public:
  using TJsonParser::TJsonParser;

  // The text of the number token being read, between the number-text callback
  // and the end of its value callback (a view into the text being read);
  // empty at every other time.
  std::string_view PendingNumberText() const { return FPendingNumberText; }

protected:
  void OnFloat(double value) override;
  void OnNumberText(std::string_view text) override;
  void OnInteger(int32_t value) override;
  void OnInt64(int64_t value) override;
  void OnUInt64(uint64_t value) override;

private:
  std::string_view FPendingNumberText;
};

// Reads one JSON value from UTF-8 text. On success data is the root (the
// caller owns it) and the result is true; on any failure data is none and the
// result false. Running out of memory throws std::bad_alloc, so that a load
// fails instead of taking a part of the text for all. The second form takes
// the ANSI code page (65001 leaves string values unrepaired); the first asks
// the system for it.
bool ParseJsonText(std::string_view text, TJsonNode*& data);
bool ParseJsonText(std::string_view text, TJsonNode*& data, unsigned ansiCodePage);
// The same; textAfterValue tells whether anything but blanks and comments
// follows the value that was read (false when the parse failed).
bool ParseJsonText(std::string_view text, TJsonNode*& data, bool& textAfterValue);
// The same; replaced tells whether reading put "?" in place of text it could
// not keep (a malformed UTF-8 sequence of a value, a lone surrogate escape):
// the names and values that hold it carry their marks (HoldsReadReplacements).
bool ParseJsonText(std::string_view text, TJsonNode*& data, bool& textAfterValue, bool& replaced);

void JsonModelInit();  // once at library load, before any parse
void JsonModelDone();  // once at unload (nothing of a parse outlives it)

} // namespace quorvel
