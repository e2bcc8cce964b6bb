/*
 * Checks and applies in-place cell edits and decides whether a save may go ahead. An edited text
 * is checked against its node's kind, with numbers held to the JSON number grammar, and accepted
 * text is written into the node. DecideSave picks the first obstacle to a save in a fixed
 * priority. CellEdit.cpp calls ApplyCellText on commit and DecideSave before writing. Its close
 * prompt builds its boxes from CloseQuestionText, CannotSaveOnCloseText and CloseSaveFailure, and
 * uses a null from SaveRefusalText to tell a refusal from a failed write.
 */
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
  // True only when at least one digit was passed, which a fraction or an exponent requires.
  return i > start;
}

} // namespace

// JSON number grammar: an optional minus, then a lone 0 or a nonzero digit with more digits, an
// optional fraction with digits, an optional exponent with optional sign and digits, and nothing
// after; "-0.5e+3" passes, while "", "-", "+1", "1." and "1e" fail.
bool IsJsonNumberText(std::u16string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == u'-') ++i;
  if (i >= text.size()) return false;
  // A leading 0 takes no further digits: in "01" the 1 is left over and the final length check
  // fails.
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
  // Any leftover character, such as a trailing blank, makes the text no number.
  return i == text.size();
}

// The star marks unsaved changes; outside edit mode with no changes the part is empty, and
// SetModeStatus shows this text whenever it is given an empty message.
std::u16string ModeText(bool editMode, bool modified) {
  if (editMode) return modified ? u" EDIT MODE *" : u" EDIT MODE";
  return modified ? u" MODIFIED *" : u"";
}

TCellEditDecision DecideCellEdit(TJsonNodeKind kind, std::u16string_view displayText, std::u16string_view text) {
  if (kind != jkNumber && kind != jkString && kind != jkBoolean && kind != jkNull) return {ceRefuse, u""};
  // Only a changed text is validated, so committing the display text as it stands is never refused
  // for a scalar.
  if (text == displayText) return {ceUnchanged, u""};
  switch (kind) {
    case jkNumber: {
      double value = 0;
      // The grammar first: the number reading alone allows blanks, "+", "Inf".
      if (IsJsonNumberText(text) && TryReadNumber(std::u16string(text), value)) return {ceWrite, u""};
      return {ceRefuse, kStatusInvalidNumber};
    }
    case jkString:
      if (!IsWellFormedUtf16(text)) return {ceRefuse, kStatusInvalidText};
      return {ceWrite, u""};
    case jkBoolean:
      // Exact and case-sensitive: "True" or " true" is refused.
      if (text == u"true" || text == u"false") return {ceWrite, u""};
      return {ceRefuse, kStatusUseBoolean};
    // Only jkNull reaches here after the check at the top, so a null cell accepts no text other
    // than its own.
    default:
      return {ceRefuse, kStatusUseNull};
  }
}

TCellEditDecision ApplyCellText(TJsonNode* node, std::u16string_view text) {
  TJsonNodeKind kind = Kind(node);
  bool scalar = kind == jkNumber || kind == jkString || kind == jkBoolean || kind == jkNull;
  // A container gets an empty display text, but the kind check in DecideCellEdit refuses it before
  // that text matters.
  TCellEditDecision decision = DecideCellEdit(kind, scalar ? NodeDisplayText(node) : std::u16string(), text);
  if (decision.Action != ceWrite) return decision;
  try {
    // Strings were checked as well-formed UTF-16 first, so the conversion gets whole code points.
    SetFromText(node, Utf16ToUtf8(text));
  } catch (const EJsonError&) {
    // The node is as it was; only a number can refuse here (its own width).
    return {ceRefuse, kStatusInvalidNumber};
  }
  return decision;
}

// Only Incomplete is set; every other fact keeps the value a fresh TSaveFacts gives it.
TSaveAction DecideSave(bool editorOpen, bool modified, bool documentIncomplete) {
  TSaveFacts facts;
  facts.Incomplete = documentIncomplete;
  return DecideSave(editorOpen, modified, facts);
}

// The first matching fact wins: a pending editor beats everything, even an unmodified document,
// and a modified file that is both read-only and changed on disk gives svReadOnly.
TSaveAction DecideSave(bool editorOpen, bool modified, const TSaveFacts& facts) {
  if (editorOpen) return svEditorRefused;
  if (!modified) return svNoChanges;
  if (facts.Incomplete) return svIncomplete;
  if (facts.UnreadBytes) return svUnreadBytes;
  if (facts.Replaced) return svReplaced;
  if (facts.Unwritable) return svUnwritable;
  if (facts.ReadOnly) return svReadOnly;
  if (facts.ChangedOnDisk) return svChangedOnDisk;
  return svWrite;
}

// Null for svWrite, svNoChanges, svEditorRefused and any other action without a refusal text;
// callers read null as "not refused by the document".
const char16_t* SaveRefusalText(TSaveAction action) {
  switch (action) {
    case svIncomplete: return kStatusSaveIncomplete;
    case svUnreadBytes: return kStatusSaveUnreadBytes;
    case svReplaced: return kStatusSaveReplaced;
    case svUnwritable: return kStatusSaveUnwritable;
    case svReadOnly: return kStatusSaveReadOnly;
    case svChangedOnDisk: return kStatusSaveChangedOnDisk;
    default: return nullptr;
  }
}

bool ChangedSinceRead(const platform::TFileStamp& read, const platform::TFileStamp& now,
                      const std::function<bool(uint64_t& hash)>& hashNow) {
  // An unknown stamp on either side counts as unchanged rather than blocking the save.
  if (!read.Known || !now.Known) return false;
  if (read.Size != now.Size) return true;
  uint64_t hash = 0;
  // Same size: the content hash decides when the read was hashed and hashing now succeeds;
  // otherwise the stamps' own version comparison decides.
  if (!read.Hashed || !hashNow(hash)) return !read.SameVersion(now);
  return hash != read.Hash;
}

std::u16string CannotSaveOnCloseText(std::u16string_view fileName, std::u16string_view refusal) {
  // Keeps what follows the last backslash, slash or colon: "C:\d\a.json" and "C:a.json" both give
  // "a.json".
  size_t cut = fileName.find_last_of(u"\\/:");
  std::u16string_view name = cut == std::u16string_view::npos ? fileName : fileName.substr(cut + 1);
  constexpr std::u16string_view kLead = u" NOT SAVED: ";
  if (refusal.substr(0, kLead.size()) == kLead) refusal.remove_prefix(kLead.size());
  std::u16string text = u"The changes to \"";
  text += name;
  text += u"\" cannot be saved: ";
  // Only ASCII capitals are lowered, by adding 32; for instance a refusal "READ-ONLY FILE" reads
  // "read-only file" in the box.
  for (char16_t c : refusal) text += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  text += u'.';
  return text;
}

namespace {

// Why a write failed, as the box says it; empty when nothing is known.
std::u16string WriteProblemText(const platform::TWriteFailure& failure) {
  using platform::TWriteProblem;
  switch (failure.Problem) {
    case TWriteProblem::InUse: return u"the file is in use by another program";
    case TWriteProblem::AccessDenied: return u"access is denied";
    case TWriteProblem::DiskFull: return u"the disk is full";
    case TWriteProblem::NoFolder: return u"its folder cannot be found";
    case TWriteProblem::NoMemory: return u"there is not enough memory";
    case TWriteProblem::ReadOnly: return u"the file is read-only";
    case TWriteProblem::Unknown: break;
  }
  // With no known problem and a zero system error the box gives no reason at all.
  if (!failure.SystemError) return u"";
  std::u16string text = u"the system reported error ";
  for (char c : std::to_string(failure.SystemError)) text += static_cast<char16_t>(c);
  return text;
}

} // namespace

TCloseSaveFailure CloseSaveFailure(std::u16string_view fileName, TSaveAction action,
                                   const platform::TWriteFailure& failure) {
  // A document refusal offers no retry and names the bare file; a failed write or a refused editor
  // text offers Retry and names the full path.
  if (const char16_t* refusal = SaveRefusalText(action)) return {false, CannotSaveOnCloseText(fileName, refusal)};
  const bool editorRefused = action == svEditorRefused;
  const std::u16string reason = editorRefused ? u"the value being edited is not valid" : WriteProblemText(failure);
  std::u16string text = u"The changes could not be saved to \"";
  text += fileName;
  text += u'"';
  // With an empty reason the sentence ends right after the quoted file name.
  if (!reason.empty()) text += u": " + reason;
  text += editorRefused ? u".\n\nRetry to save the other changes without it, or Cancel to close without the changes."
                        : u".\n\nRetry to save again, or Cancel to close without the changes.";
  return {true, text};
}

// A string holding U+0000 cannot be edited whole, since the edit control ends its text there;
// every other kind passes.
bool EditorHoldsWhole(const TJsonNode* node) {
  return Kind(node) != jkString || StringValue(node).find('\0') == std::string_view::npos;
}

// Strips the path the same way as CannotSaveOnCloseText.
std::u16string CloseQuestionText(std::u16string_view fileName) {
  size_t cut = fileName.find_last_of(u"\\/:");
  std::u16string_view name = cut == std::u16string_view::npos ? fileName : fileName.substr(cut + 1);
  std::u16string text = u"Save changes to \"";
  text += name;
  text += u"\" before closing?";
  return text;
}

} // namespace quorvel
