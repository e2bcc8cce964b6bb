// The one rule by which a text reads as a number, and the text of a number node.
#pragma once

#include <string>

#include "model/JsonNode.h"

namespace quorvel {

// True when the text reads as a number ("." as the decimal point whatever the
// locale; blanks around it, a leading "+", "Inf" and "Nan" allowed), with value
// set; false otherwise. Never throws.
bool TryReadNumber(const std::u16string& text, double& value);

// A number node's text: a float's source text when it has one, an integer in
// plain decimal, else the shortest general form that reads back as the value.
// Not a number: the empty text.
std::u16string FormatJsonNumber(const TJsonNode* node);
void AppendJsonNumber(std::u16string& out, const TJsonNode* node);  // the same, appended

// The text of a float value without source text ("5.0", "1E2", "0.1").
std::u16string FormatJsonFloat(double value);

} // namespace quorvel
