// The JSON layer's texts of a tree: compact and indented, without recursion.
#include "model/JsonLayerText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/JsonNode.h"

namespace quorvel {

void AppendJsonEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;  // start of the run of bytes kept as they are
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default: {
        char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(escape, 6);
      }
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

void AppendLayerFloatText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  // to_chars gives "4.2000000000000000e+01" whatever the locale; the exponent
  // is then written with three digits.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
  char* e = static_cast<char*>(std::memchr(buffer, 'e', static_cast<size_t>(result.ptr - buffer)));
  out.append(buffer, static_cast<size_t>(e - buffer));
  out += 'E';
  out += e[1];
  size_t digits = static_cast<size_t>(result.ptr - (e + 2));
  for (size_t i = digits; i < 3; ++i) out += '0';
  out.append(e + 2, digits);
}

std::string LayerFloatText(double value) {
  std::string text;
  AppendLayerFloatText(text, value);
  return text;
}

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  AppendJsonEscaped(out, text);
  out += '"';
}

void AppendScalar(std::string& out, const TJsonNode* node) {
  switch (Kind(node)) {
    case jkString: AppendQuoted(out, StringValue(node)); break;
    case jkNumber: out += NumberText(node); break;
    case jkBoolean: out += BooleanValue(node) ? "true" : "false"; break;
    case jkNull: out += "null"; break;
    default: break;
  }
}

bool IsContainer(const TJsonNode* node) { return Kind(node) == jkArray || Kind(node) == jkObject; }

struct TFrame {
  const TJsonNode* Node;
  int32_t Next;  // the child to write next
};

// Writes the tree with an explicit stack, so that a tree of any depth is safe.
// indentStep < 0: compact text; else indented by that many blanks per level.
std::string WriteJson(const TJsonNode* root, int indentStep) {
  std::string out;
  if (!IsContainer(root)) {
    AppendScalar(out, root);
    return out;
  }
  bool indented = indentStep >= 0;
  auto lineBreak = [&](size_t level) {
    out += "\r\n";
    out.append(level * static_cast<size_t>(indentStep), ' ');
  };
  std::vector<TFrame> stack;
  const TJsonNode* node = root;
  while (true) {
    // Open a container: empty ones are written whole.
    bool object = Kind(node) == jkObject;
    int32_t count = Count(node);
    if (count == 0) {
      if (object) out += "{}";
      else if (indented) {
        out += '[';
        lineBreak(stack.size());
        out += ']';
      } else out += "[]";
    } else {
      out += object ? (indented ? "{" : "{ ") : "[";
      stack.push_back({node, 0});
    }
    // Write children until one is a container to open, or the tree is done.
    node = nullptr;
    while (!stack.empty()) {
      TFrame& top = stack.back();
      bool inObject = Kind(top.Node) == jkObject;
      int32_t n = Count(top.Node);
      if (top.Next == n) {
        size_t level = stack.size() - 1;
        if (indented) lineBreak(level);
        out += inObject ? (indented ? "}" : " }") : "]";
        stack.pop_back();
        continue;
      }
      int32_t index = top.Next++;
      if (index > 0) out += indented ? "," : ", ";
      if (indented) lineBreak(stack.size());
      if (inObject) {
        AppendQuoted(out, MemberName(top.Node, index));
        out += " : ";
      }
      const TJsonNode* child = Item(top.Node, index);
      if (IsContainer(child)) {
        node = child;
        break;
      }
      AppendScalar(out, child);
    }
    if (!node) return out;
  }
}

} // namespace

std::string JsonText(const TJsonNode* node) { return WriteJson(node, -1); }

std::string FormattedJson(const TJsonNode* node) { return WriteJson(node, 2); }

} // namespace quorvel
