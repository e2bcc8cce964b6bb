// A document parsed from a JSON text for a test, freed with it.
#pragma once

#include <string>

#include "model/JsonNode.h"
#include "model/uJsonModel.h"

namespace quorvel::testing_support {

class TTestDocument {
 public:
  // A text that does not parse leaves root() null.
  explicit TTestDocument(const std::string& json) {
    if (!ParseJsonText(json, FRoot)) FRoot = nullptr;
  }
  ~TTestDocument() { FreeNode(FRoot); }
  TTestDocument(const TTestDocument&) = delete;
  TTestDocument& operator=(const TTestDocument&) = delete;
  TJsonNode* root() const { return FRoot; }

 private:
  TJsonNode* FRoot = nullptr;
};

} // namespace quorvel::testing_support
