// Helpers of the grid table that the other rooms share: the missing text,
// column insertion, and reading cell and header texts back from the controls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "model/JsonWriters.h"
#include "model/TextEncoding.h"

namespace quorvel {

// Size every caller passes to GetGridItemText and GetHeaderItemText: a text
// reads back as at most 4095 characters.
constexpr int32_t kGridTextBufferSize = 4096;

// "missing-attribute-value", read anew at every call.
std::u16string GetMissingValueText();
// One left-aligned column, 140 pixels at 96 DPI scaled to the grid's DPI.
void InsertGridColumn(HWND grid, int32_t index, const std::u16string& text);
// Characters copied, as LVM_GETITEMTEXTW answers.
LRESULT GetGridItemText(HWND grid, int32_t item, int32_t subItem, wchar_t* buffer, int32_t size);
// Non-zero on success, as HDM_GETITEMW answers.
LRESULT GetHeaderItemText(HWND header, int32_t index, wchar_t* buffer, int32_t size);
void CheckMenuItemIf(HMENU menu, UINT id, bool check);

// A cell's text made in a buffer kept across the cells, so that a large
// table's texts cost no allocation each: valid until the next call.
class TTextMaker {
 public:
  std::u16string_view Display(const TJsonNode* node) {
    text_.clear();
    AppendNodeDisplayText(text_, node);
    return text_;
  }
  std::u16string_view Name(std::string_view utf8) {
    text_.clear();
    AppendUtf8AsUtf16(text_, utf8);
    return text_;
  }

 private:
  std::u16string text_;
};

} // namespace quorvel
