#include "viewer/CopyCommandsLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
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

void PutAscii(TCopyTextOut& out, std::string_view text) {
  for (char c : text) out.Put(static_cast<char16_t>(c));
}

// The text escaped as the layer escapes its UTF-8 (a quote, a backslash and
// the characters below U+0020), a lone surrogate as the "?" that UTF-8 gives it.
void PutEscaped(TCopyTextOut& out, std::u16string_view text) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  size_t plain = 0;  // start of the run of characters kept as they are
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (c >= 0x20 && c != u'"' && c != u'\\' && !surrogate) continue;
    if (surrogate && IsSurrogatePairAt(text, i)) {
      ++i;
      continue;
    }
    out.Put(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case u'"': out.Put(u"\\\""); break;
      case u'\\': out.Put(u"\\\\"); break;
      case 0x08: out.Put(u"\\b"); break;
      case 0x09: out.Put(u"\\t"); break;
      case 0x0A: out.Put(u"\\n"); break;
      case 0x0C: out.Put(u"\\f"); break;
      case 0x0D: out.Put(u"\\r"); break;
      default:
        if (surrogate) {
          out.Put(u'?');
        } else {
          out.Put(u"\\u00");
          out.Put(kHex[c >> 4]);
          out.Put(kHex[c & 15]);
        }
    }
  }
  out.Put(text.substr(plain));
}

void PutQuoted(TCopyTextOut& out, std::u16string_view text) {
  out.Put(u'"');
  PutEscaped(out, text);
  out.Put(u'"');
}

// A cell's typed value as the layer writes the node AddTypedElement makes.
void PutTyped(TCopyTextOut& out, std::u16string_view text) {
  bool flag = false;
  double number = 0;
  switch (TypeOf(text, flag, number)) {
    case TTyped::Boolean: out.Put(flag ? u"true" : u"false"); break;
    case TTyped::Number: {
      std::string own = ExactNumberText(text, number);
      PutAscii(out, own.empty() ? LayerFloatText(number) : own);
      break;
    }
    case TTyped::String: PutQuoted(out, text); break;
  }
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

void TCopyTextOut::Put(std::u16string_view text) {
  if (FNext) {
    size_t room = static_cast<size_t>(FEnd - FNext);
    size_t n = std::min(room, text.size());
    std::copy_n(text.data(), n, FNext);
    FNext += n;
  }
  FSize += text.size();
}

bool WriteCopyText(const TCopyTextWriter& write, const TCopyTextAllocator& allocate) {
  try {
    TCopyTextOut counter;
    write(counter);
    size_t units = counter.Size() + 1;
    // A length whose bytes a size cannot hold (a 32-bit process) cannot be had either.
    if (units == 0 || units > SIZE_MAX / sizeof(char16_t)) return false;
    char16_t* target = allocate(units);
    if (!target) return false;
    TCopyTextOut out(target, units - 1);
    write(out);
    target[std::min(out.Size(), units - 1)] = u'\0';
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void WriteDelimitedRows(TCopyTextOut& out, size_t rows, size_t columns, char16_t delimiter,
                        const std::function<std::u16string_view(size_t row, size_t col)>& cell) {
  for (size_t row = 0; row < rows; ++row) {
    if (row > 0) out.Put(u"\r\n");
    for (size_t col = 0; col < columns; ++col) {
      if (col > 0) out.Put(delimiter);
      out.Put(cell(row, col));
    }
  }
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

TJsonCopyWriter::TJsonCopyWriter(const TJsonCopySource& source, bool compact)
    : FSource(source), FCompact(compact) {
  int32_t columns = static_cast<int32_t>(source.headers.size());
  FForm = ChooseJsonCopyForm(columns, columns > 0 ? source.headers[0] : u"");
  if (FForm == TJsonCopyForm::AttributeObject) {
    // A name met again keeps its first value, as the object takes only that.
    FKeptRows.assign(source.rowCount, false);
    std::unordered_set<std::u16string_view> seen;
    std::deque<std::u16string> changed;  // names whose UTF-8 reads back otherwise, for the views in seen
    for (size_t row = 0; row < source.rowCount; ++row) {
      std::u16string_view name = source.cell(row, 0);
      if (!IsWellFormedUtf16(name)) name = changed.emplace_back(Utf8ToUtf16(Utf16ToUtf8(name)));
      FKeptRows[row] = seen.insert(name).second;
    }
  } else if (FForm == TJsonCopyForm::ObjectArray) {
    std::vector<std::optional<std::string>> names = CopiedMemberNames(source);
    // The written columns, each once, in display order.
    std::vector<bool> taken(names.size(), false);
    for (int32_t col : source.order) {
      size_t c = static_cast<size_t>(col);
      if (col < 0 || c >= names.size() || !names[c] || taken[c]) continue;
      taken[c] = true;
      std::string member = "\"";
      AppendJsonEscaped(member, *names[c]);
      member += "\" : ";
      FColumns.push_back(c);
      FMembers.push_back(Utf8ToUtf16(member));
    }
  }
}

void TJsonCopyWriter::operator()(TCopyTextOut& out) const {
  switch (FForm) {
    case TJsonCopyForm::ElementArray: WriteElements(out); break;
    case TJsonCopyForm::AttributeObject: WriteAttributes(out); break;
    case TJsonCopyForm::ObjectArray: WriteObjects(out); break;
    case TJsonCopyForm::CellCopy: break;
  }
}

// The layer's forms: compact "[a, b]" and "{ "n" : v, "m" : w }"; indented
// one entry per line, two blanks a level, CR LF between lines; "[]" empty
// compact and "[", a line break, "]" empty indented; "{}" empty in both.
void TJsonCopyWriter::PutArrayEntryStart(TCopyTextOut& out, size_t row) const {
  if (FCompact) {
    if (row > 0) out.Put(u", ");
  } else {
    out.Put(row > 0 ? u",\r\n  " : u"\r\n  ");
  }
}

void TJsonCopyWriter::PutArrayEnd(TCopyTextOut& out) const {
  if (!FCompact) out.Put(u"\r\n");
  out.Put(u']');
}

void TJsonCopyWriter::WriteElements(TCopyTextOut& out) const {
  out.Put(u'[');
  for (size_t row = 0; row < FSource.rowCount; ++row) {
    PutArrayEntryStart(out, row);
    PutTyped(out, FSource.cell(row, 0));
  }
  PutArrayEnd(out);
}

void TJsonCopyWriter::WriteAttributes(TCopyTextOut& out) const {
  bool any = false;
  for (size_t row = 0; row < FSource.rowCount; ++row) {
    if (!FKeptRows[row]) continue;
    if (FCompact) out.Put(any ? u", " : u"{ ");
    else out.Put(any ? u",\r\n  " : u"{\r\n  ");
    any = true;
    PutQuoted(out, FSource.cell(row, 0));
    out.Put(u" : ");
    PutQuoted(out, FSource.cell(row, 1));
  }
  if (!any) out.Put(u"{}");
  else out.Put(FCompact ? u" }" : u"\r\n}");
}

void TJsonCopyWriter::WriteObjects(TCopyTextOut& out) const {
  out.Put(u'[');
  for (size_t row = 0; row < FSource.rowCount; ++row) {
    PutArrayEntryStart(out, row);
    bool any = false;
    for (size_t i = 0; i < FColumns.size(); ++i) {
      std::u16string_view text = FSource.cell(row, FColumns[i]);
      if (text == FSource.missing) continue;
      if (FCompact) out.Put(any ? u", " : u"{ ");
      else out.Put(any ? u",\r\n    " : u"{\r\n    ");
      any = true;
      out.Put(FMembers[i]);
      PutTyped(out, text);
    }
    if (!any) out.Put(u"{}");
    else out.Put(FCompact ? u" }" : u"\r\n  }");
  }
  PutArrayEnd(out);
}

std::u16string JsonCopyText(const TJsonCopySource& source, bool compact) {
  TJsonCopyWriter writer(source, compact);
  std::u16string text;
  bool written = WriteCopyText(writer, [&](size_t units) {
    text.resize(units - 1);
    return text.data();  // its NUL is the string's own
  });
  if (!written) throw std::bad_alloc();
  return text;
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
