// The settings values' own rules, without a window or a file: the inline
// comment of a text value and the integer syntax.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// Cuts a trailing "; note" from a value, keeping quoted runs whole.
std::u16string StripInlineComment(const std::u16string& text);
// The settings integer syntax (decimal, or "$"/"x"/"0x"/"%"/"&" prefixed
// forms of up to 32 bits); false when the whole text does not match.
bool TryParseIniInteger(const std::u16string& text, int32_t& value);

} // namespace quorvel
