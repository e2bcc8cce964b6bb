#include "viewer/CellEditLogic.h"

#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"

namespace quorvel {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Moves past one or more digits; false when there is none.
bool SkipDigits(std::u16string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i > start;
}

} // namespace

bool IsJsonNumberText(std::u16string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == u'-') ++i;
  if (i >= text.size()) return false;
  if (text[i] == u'0') ++i;
  else if (text[i] >= u'1' && text[i] <= u'9') SkipDigits(text, i);
  else return false;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (!SkipDigits(text, i)) return false;
  }
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (!SkipDigits(text, i)) return false;
  }
  return i == text.size();
}

std::u16string ModeText(bool editMode, bool modified) {
  if (editMode) return modified ? u" EDIT MODE *" : u" EDIT MODE";
  return modified ? u" MODIFIED *" : u"";
}

TCellEditDecision DecideCellEdit(TJsonNodeKind kind, std::u16string_view displayText, std::u16string_view text) {
  if (kind != jkNumber && kind != jkString && kind != jkBoolean && kind != jkNull) return {ceRefuse, u""};
  if (text == displayText) return {ceUnchanged, u""};
  switch (kind) {
    case jkNumber: {
      double value = 0;
      // The grammar first: the number reading alone allows blanks, "+", "Inf".
      if (IsJsonNumberText(text) && TryReadNumber(std::u16string(text), value)) return {ceWrite, u""};
      return {ceRefuse, kStatusInvalidNumber};
    }
    case jkString:
      return {ceWrite, u""};
    case jkBoolean:
      if (text == u"true" || text == u"false") return {ceWrite, u""};
      return {ceRefuse, kStatusUseBoolean};
    default:
      return {ceRefuse, kStatusUseNull};
  }
}

TCellEditDecision ApplyCellText(TJsonNode* node, std::u16string_view text) {
  TJsonNodeKind kind = Kind(node);
  bool scalar = kind == jkNumber || kind == jkString || kind == jkBoolean || kind == jkNull;
  TCellEditDecision decision = DecideCellEdit(kind, scalar ? NodeDisplayText(node) : std::u16string(), text);
  if (decision.Action != ceWrite) return decision;
  try {
    SetFromText(node, Utf16ToUtf8(text));
  } catch (const EJsonError&) {
    // The node is as it was; only a number can refuse here (its own width).
    return {ceRefuse, kStatusInvalidNumber};
  }
  return decision;
}

TSaveAction DecideSave(bool editorOpen, bool modified, bool documentIncomplete) {
  if (editorOpen) return svEditorRefused;
  if (!modified) return svNoChanges;
  if (documentIncomplete) return svIncomplete;
  return svWrite;
}

std::u16string CloseQuestionText(std::u16string_view fileName) {
  size_t cut = fileName.find_last_of(u"\\/:");
  std::u16string_view name = cut == std::u16string_view::npos ? fileName : fileName.substr(cut + 1);
  std::u16string text = u"Save changes to \"";
  text += name;
  text += u"\" before closing?";
  return text;
}

} // namespace quorvel
