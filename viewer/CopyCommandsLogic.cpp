#include "viewer/CopyCommandsLogic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "model/JsonLayerText.h"
#include "model/JsonNode.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"

namespace quorvel {

namespace {

constexpr size_t kShownTextMax = 4095;

struct TNodeFree {
  void operator()(TJsonNode* node) const { FreeNode(node); }
};
using TTree = std::unique_ptr<TJsonNode, TNodeFree>;

enum class TTyped : uint8_t { Boolean, Number, String };

// A decimal text (digits, an optional point, an optional exponent) as its
// significant digits and the power of ten before the first of them.
struct TDecimalValue {
  std::string digits;
  int64_t exponent = 0;
  bool operator==(const TDecimalValue&) const = default;
};

TDecimalValue DecimalValueOf(std::string_view text) {
  TDecimalValue value;
  size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    bool negative = !power.empty() && power[0] == '-';
    if (!power.empty() && (power[0] == '-' || power[0] == '+')) power.remove_prefix(1);
    for (char c : power) exponent = exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  value.exponent = static_cast<int64_t>(point) + exponent;
  for (char c : mantissa)
    if (c != '.') value.digits += c;
  size_t first = value.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  value.digits.erase(0, first);
  value.exponent -= static_cast<int64_t>(first);
  value.digits.erase(value.digits.find_last_not_of('0') + 1);
  return value;
}

// A plain decimal as a JSON number: no leading zeros, a digit on each side of
// the point.
std::string JsonNumberOfPlainDecimal(std::u16string_view text) {
  std::string out(text.begin(), text.end());
  size_t point = out.find('.');
  if (point == out.size() - 1) out.pop_back();
  if (point == 0) out.insert(0, "0");
  size_t digits = std::min(out.find('.'), out.size());
  size_t zeros = 0;
  while (zeros + 1 < digits && out[zeros] == '0') ++zeros;
  return out.erase(0, zeros);
}

// The cell's own digits when the layer's float form of number would stand for
// another value than the cell (a 64-bit id, a long fraction, 0.1); empty when
// the float form is exact.
std::string ExactNumberText(std::u16string_view text, double number) {
  std::string own = JsonNumberOfPlainDecimal(text);
  if (std::isfinite(number) && DecimalValueOf(LayerFloatText(number)) == DecimalValueOf(own)) return {};
  return own;
}

TJsonNode* NewTypedNumber(std::u16string_view text, double number) {
  std::string own = ExactNumberText(text, number);
  if (own.empty()) return NewFloat(number);
  return MakeFloatNode(number, nullptr, own);
}

TTyped TypeOf(std::u16string_view text, bool& flag, double& number) {
  if (text == u"true" || text == u"false") {
    flag = text == u"true";
    return TTyped::Boolean;
  }
  if (IsPlainDecimal(text) && TryReadNumber(std::u16string(text), number)) return TTyped::Number;
  return TTyped::String;
}

std::u16string Decimal(int64_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Letters, digits, '_' and '$', not starting with a digit; every character
// from U+0080 up counts as a letter, so names in other scripts stay plain.
bool IsPathIdentifier(std::u16string_view name) {
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  for (char16_t c : name) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
    if (!letter && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$') return false;
  }
  return true;
}

// ".name", or "['name']" in which a dot, a bracket or a blank stands for
// itself and a quote, a backslash or a control character is escaped.
std::u16string PathNameStep(std::u16string_view name) {
  if (IsPathIdentifier(name)) return u"." + std::u16string(name);
  std::u16string step = u"['";
  for (char16_t c : name) {
    switch (c) {
      case u'\'': step += u"\\'"; break;
      case u'\\': step += u"\\\\"; break;
      case u'\b': step += u"\\b"; break;
      case u'\f': step += u"\\f"; break;
      case u'\n': step += u"\\n"; break;
      case u'\r': step += u"\\r"; break;
      case u'\t': step += u"\\t"; break;
      default:
        if (c < 0x20) {
          const char* hex = "0123456789abcdef";
          step += u"\\u00";
          step += static_cast<char16_t>(hex[c >> 4]);
          step += static_cast<char16_t>(hex[c & 15]);
        } else {
          step += c;
        }
    }
  }
  return step + u"']";
}

} // namespace

std::u16string_view CopiedCellText(std::u16string_view cell) {
  size_t nul = cell.find(u'\0');
  return nul == std::u16string_view::npos ? cell : cell.substr(0, nul);
}

std::u16string_view GridShownText(std::u16string_view cell) {
  size_t nul = cell.find(u'\0');
  if (nul != std::u16string_view::npos) cell = cell.substr(0, nul);
  return cell.substr(0, std::min(cell.size(), kShownTextMax));
}

bool IsPlainDecimal(std::u16string_view s) {
  int dots = 0;
  for (char16_t c : s) {
    if (c == u'.') ++dots;
    else if (c < u'0' || c > u'9') return false;
  }
  return dots <= 1;
}

void AddTypedElement(TJsonNode* array, std::u16string_view text) {
  bool flag = false;
  double number = 0;
  switch (TypeOf(text, flag, number)) {
    case TTyped::Boolean: AddBoolean(array, flag); break;
    case TTyped::Number: {
      TTree node(NewTypedNumber(text, number));
      AddElement(array, node.get());
      node.release();
      break;
    }
    case TTyped::String: AddString(array, Utf16ToUtf8(text)); break;
  }
}

void AddTypedMember(TJsonNode* object, std::u16string_view name, std::u16string_view text) {
  AddTypedMemberUtf8(object, Utf16ToUtf8(name), text);
}

void AddTypedMemberUtf8(TJsonNode* object, std::string_view key, std::u16string_view text) {
  if (IndexOfMember(object, key) >= 0) return;
  bool flag = false;
  double number = 0;
  switch (TypeOf(text, flag, number)) {
    case TTyped::Boolean: AddMemberBoolean(object, key, flag); break;
    case TTyped::Number: {
      TTree node(NewTypedNumber(text, number));
      AddMember(object, key, node.get());
      node.release();
      break;
    }
    case TTyped::String: AddMemberString(object, key, Utf16ToUtf8(text)); break;
  }
}

std::u16string JoinCells(const std::vector<std::u16string>& cells, char16_t delimiter) {
  std::u16string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += delimiter;
    out += cells[i];
  }
  return out;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += u"\r\n";
    out += lines[i];
  }
  return out;
}

TJsonCopyForm ChooseJsonCopyForm(int32_t columns, std::u16string_view header0) {
  if (columns == 1 && header0 == u"Element") return TJsonCopyForm::ElementArray;
  if (columns == 2 && header0 == u"Attribute") return TJsonCopyForm::AttributeObject;
  if (columns == 1 && header0 == u"Value") return TJsonCopyForm::CellCopy;
  return TJsonCopyForm::ObjectArray;
}

std::vector<std::optional<std::string>> CopiedMemberNames(const TJsonCopySource& source) {
  size_t columns = source.headers.size();
  std::vector<std::optional<std::string>> names(columns);
  std::vector<size_t> written;
  std::unordered_set<std::string> own;
  for (int32_t col : source.order) {
    size_t c = static_cast<size_t>(col);
    if (col < 0 || c >= columns || (c < source.shown.size() && !source.shown[c]) || names[c]) continue;
    written.push_back(c);
    // Member names from the table's record: a header may show a name cut or changed.
    names[c] = c < source.names.size() ? source.names[c] : Utf16ToUtf8(source.headers[c]);
    own.insert(*names[c]);
  }
  std::unordered_set<std::string> given;
  for (size_t c : written) {
    if (given.insert(*names[c]).second) continue;
    std::string name;
    int n = 2;
    do name = *names[c] + " (" + std::to_string(n++) + ")";
    while (own.count(name) || given.count(name));
    given.insert(name);
    names[c] = std::move(name);
  }
  return names;
}

std::u16string JsonCopyText(const TJsonCopySource& source, bool compact) {
  auto cell = [](const std::vector<std::u16string>& row, size_t col) -> std::u16string_view {
    return col < row.size() ? std::u16string_view(row[col]) : std::u16string_view();
  };
  int32_t columns = static_cast<int32_t>(source.headers.size());
  TJsonCopyForm form = ChooseJsonCopyForm(columns, columns > 0 ? source.headers[0] : u"");
  TTree tree;
  if (form == TJsonCopyForm::ElementArray) {
    tree.reset(NewArray());
    for (const auto& row : source.rows) AddTypedElement(tree.get(), cell(row, 0));
  } else if (form == TJsonCopyForm::AttributeObject) {
    tree.reset(NewObject());
    for (const auto& row : source.rows) {
      std::string name = Utf16ToUtf8(cell(row, 0));
      if (IndexOfMember(tree.get(), name) < 0) AddMemberString(tree.get(), name, Utf16ToUtf8(cell(row, 1)));
    }
  } else {
    tree.reset(NewArray());
    std::vector<std::optional<std::string>> names = CopiedMemberNames(source);
    for (const auto& row : source.rows) {
      TTree object(NewObject());
      for (int32_t col : source.order) {
        size_t c = static_cast<size_t>(col);
        if (col < 0 || c >= names.size() || !names[c]) continue;
        std::u16string_view text = cell(row, c);
        if (text == source.missing) continue;
        AddTypedMemberUtf8(object.get(), *names[c], text);
      }
      AddElement(tree.get(), object.get());
      object.release();
    }
  }
  return Utf8ToUtf16(compact ? JsonText(tree.get()) : FormattedJson(tree.get()));
}

bool JsonPathStep(const TJsonNode* parent, const TJsonNode* child, std::u16string& step) {
  TJsonNodeKind kind = Kind(parent);
  if ((kind != jkArray && kind != jkObject) || !child) return false;
  for (int32_t i = 0, n = Count(parent); i < n; ++i) {
    if (Item(parent, i) != child) continue;
    if (kind == jkArray) {
      step = u"[" + Decimal(i) + u"]";
      return true;
    }
    std::u16string name;
    AppendUtf8AsUtf16(name, MemberName(parent, i));
    step = PathNameStep(name);
    return true;
  }
  return false;
}

} // namespace quorvel
