// The JSON layer's tree reader: builds nodes from the reader's callbacks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/JsonNode.h"
#include "model/JsonReader.h"

namespace quorvel {

class TJsonParser : public TJsonReader {
public:
  using TJsonReader::TJsonReader;
  ~TJsonParser() override;

  // The root of the text (the caller owns it), or none on any failure; no
  // node of a failed parse survives. A container root and all below it come
  // from one arena of this parse.
  TJsonNode* Parse(std::string_view text);

  // Values read one text at a time into one array (JSON Lines), all from one
  // arena: BeginElements, ReadElement for each text (false: that text failed,
  // and the parser then holds nothing), EndElements for the array (none when
  // a text failed or memory ran out).
  void BeginElements();
  bool ReadElement(std::string_view text);
  TJsonNode* EndElements();
  // The same for pieces of one text that may fail alone: a piece that does
  // not read leaves the values before it as they were (its nodes' room in the
  // arena is not reused).
  bool ReadPiece(std::string_view text);

protected:
  void OnFloat(double value) override;
  void OnNumberText(std::string_view text) override;
  void OnInteger(int32_t value) override;
  void OnInt64(int64_t value) override;
  void OnUInt64(uint64_t value) override;
  void OnString(std::string_view value) override;
  void OnReplacedString(std::string_view value) override;
  void OnBoolean(bool value) override;
  void OnNull() override;
  void OnBeginArray() override;
  void OnEndArray() override;
  void OnBeginObject() override;
  void OnMemberName(std::string_view name) override;
  void OnReplacedMemberName(std::string_view name) override;
  void OnEndObject() override;

  // Hands a new node to the open container (or makes it the root); frees it
  // when that fails.
  void AddValue(TJsonNode* node);
  // Where the next node comes from: the parse's arena inside a container, the
  // heap for a scalar root (which then owns nothing else).
  TNodeArena* ArenaNow() const { return FOpen.empty() ? nullptr : FArena; }

private:
  void Clear();
  void OpenContainer();
  // The root becomes the arena's one top: the arena is the root's from now on.
  TJsonNode* HandOut(TJsonNode* root);

  struct TOpen {
    size_t FirstValue;
    size_t FirstName;
    size_t FirstNameByte;
  };
  std::vector<TOpen> FOpen;
  std::vector<TJsonNode*> FValues;  // owned: the values of the open containers
  std::vector<TJsonNameRef> FNames;
  std::string FNameBytes;
  std::vector<size_t> FReplacedNames;  // indexes into FNames, in order
  TJsonNode* FRoot = nullptr;
  TNodeArena* FArena = nullptr;  // the parse's chunks until the root takes them
};

} // namespace quorvel
