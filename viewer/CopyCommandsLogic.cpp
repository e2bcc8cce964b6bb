#include "viewer/CopyCommandsLogic.h"

#include <memory>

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

} // namespace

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
    case TTyped::Number: AddFloat(array, number); break;
    case TTyped::String: AddString(array, Utf16ToUtf8(text)); break;
  }
}

void AddTypedMember(TJsonNode* object, std::u16string_view name, std::u16string_view text) {
  AddTypedMemberUtf8(object, Utf16ToUtf8(name), text);
}

void AddTypedMemberUtf8(TJsonNode* object, std::string_view key, std::u16string_view text) {
  // Two columns may show one header (flat key paths "a.b" of {"a.b"} and of
  // {"a": {"b"}}), two rows one attribute: the first stays, so the copy still happens.
  if (IndexOfMember(object, key) >= 0) return;
  bool flag = false;
  double number = 0;
  switch (TypeOf(text, flag, number)) {
    case TTyped::Boolean: AddMemberBoolean(object, key, flag); break;
    case TTyped::Number: AddMemberFloat(object, key, number); break;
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
    for (const auto& row : source.rows) {
      TTree object(NewObject());
      for (int32_t col : source.order) {
        size_t c = static_cast<size_t>(col);
        if (col < 0 || c >= source.headers.size() || (c < source.shown.size() && !source.shown[c])) continue;
        std::u16string_view text = cell(row, c);
        if (text == source.missing) continue;
        if (c < source.names.size()) AddTypedMemberUtf8(object.get(), source.names[c], text);
        else AddTypedMember(object.get(), source.headers[c], text);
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
    step.assign(kind == jkArray ? u"[" : u".");
    if (kind == jkArray) {
      step += Decimal(i);
      step += u']';
    } else {
      AppendUtf8AsUtf16(step, MemberName(parent, i));
    }
    return true;
  }
  return false;
}

} // namespace quorvel
