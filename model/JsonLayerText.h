// The JSON layer's texts: the string escaping, the float text of a float node
// without source text, and the compact and indented JSON texts of a tree
// (JsonText and FormattedJson, declared with the node operations).
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Appends the UTF-8 text escaped byte for byte, without the quotes: '"', '\'
// and the bytes below 0x20 are escaped; every other byte is kept.
void AppendJsonEscaped(std::string& out, std::string_view text);

// Scientific notation with 17 significant digits and a three-digit exponent:
// 42 gives 4.2000000000000000E+001. Infinities and NaN give INF, -INF, NAN.
std::string LayerFloatText(double value);
void AppendLayerFloatText(std::string& out, double value);

} // namespace quorvel
