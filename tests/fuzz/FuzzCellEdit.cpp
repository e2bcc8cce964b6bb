// libFuzzer target for the number and cell-edit rules: a text typed over a
// cell of each kind, and the number reading on the same text. A refused or
// unchanged edit leaves the document as it was; a written one reads back
// from its saved text, shows as what was typed where the kind keeps a text,
// and typing the shown text again changes nothing. The first byte picks the
// cell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/JsonReader.h"
#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "tests/fuzz/FuzzFields.h"
#include "viewer/CellEditLogic.h"

using namespace quorvel;

namespace {

const char kCells[] = "[\"s\", 5, -1099511627776, 9223372036854775809, 1.50, 1e400, true, null, [], {}]";

// Whether the UTF-16 text has no lone surrogate (its UTF-8 form is exact).
bool WellFormed(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JsonModelInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::u16string text = fuzz_fields::Split(data + 1, size - 1, 1)[0];

  // The number rules: the JSON form is a number of the reader's grammar too,
  // and reads as a number unless it is longer than 255 characters or too
  // large for a double.
  double value = 0;
  const bool number = TryReadNumber(text, value);
  if (IsJsonNumberText(text) && !IsJsonNumberToken(Utf16ToUtf8(text))) std::abort();
  if (IsJsonNumberText(text) && !number && text.size() <= 255 && std::isfinite(JsonTokenToDouble(Utf16ToUtf8(text))))
    std::abort();
  // A float's text has at most 15 significant digits: it reads back as the
  // value or as one within that precision.
  if (number && std::isfinite(value)) {
    double back = 0;
    if (!TryReadNumber(FormatJsonFloat(value), back) || std::fabs(back - value) > 1e-14 * std::fabs(value))
      std::abort();
  }

  TJsonNode* root = nullptr;
  if (!ParseJsonText(kCells, root, 1252)) std::abort();
  TJsonNode* cell = Item(root, data[0] % Count(root));
  const std::u16string before = CompactJson(root);
  const TJsonNodeKind kind = Kind(cell);
  const bool scalar = kind != jkArray && kind != jkObject;
  const TCellEditDecision decided = DecideCellEdit(kind, scalar ? NodeDisplayText(cell) : u"", text);
  const TCellEditDecision applied = ApplyCellText(cell, text);
  if (decided.Action != ceWrite && (applied.Action != decided.Action || applied.Status != decided.Status)) std::abort();
  if (applied.Action != ceWrite) {
    if (CompactJson(root) != before) std::abort();
  } else {
    const std::u16string after = CompactJson(root);
    TJsonNode* again = nullptr;
    if (!ParseJsonText(Utf16ToUtf8(after), again, 1252)) std::abort();
    // "-0" is an integer's text when it is read: it comes back as 0.
    const bool same = CompactJson(again) == after || text == u"-0";
    FreeNode(again);
    if (!same) std::abort();
    if (IsFloatNode(cell) && FormatJsonNumber(cell) != text) std::abort();
    if (kind == jkString && WellFormed(text) && StringValue(cell) != Utf16ToUtf8(text)) std::abort();
    if (kind == jkBoolean && NodeDisplayText(cell) != text) std::abort();
    if (ApplyCellText(cell, NodeDisplayText(cell)).Action != ceUnchanged) std::abort();
  }
  FreeNode(root);
  return 0;
}
