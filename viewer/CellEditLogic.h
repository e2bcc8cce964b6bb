// What a cell edit does to a node, the texts of the edit state in the last
// status part, and what a save may do: window-free, so the rules are tested
// on their own. The viewer's CellEdit.cpp moves the results into controls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/JsonNode.h"
#include "model/Platform.h"

namespace quorvel {

// The status texts of editing and saving.
inline constexpr char16_t kStatusEditing[] = u" EDITING";
inline constexpr char16_t kStatusReadOnly[] = u" READ ONLY";
inline constexpr char16_t kStatusInvalidNumber[] = u" INVALID NUMBER";
inline constexpr char16_t kStatusUseBoolean[] = u" USE true OR false";
inline constexpr char16_t kStatusUseNull[] = u" USE null";
// A string given a lone surrogate (pasted): no encoding of a file can hold it.
inline constexpr char16_t kStatusInvalidText[] = u" INVALID TEXT";
inline constexpr char16_t kStatusNoChanges[] = u" NO CHANGES";
inline constexpr char16_t kStatusSaved[] = u" SAVED";
inline constexpr char16_t kStatusSaveFailed[] = u" SAVE FAILED";
// The document does not hold all that its file holds (the file went on after
// the value that was read, or only its parsable pieces were kept): writing it
// would lose the rest.
inline constexpr char16_t kStatusSaveIncomplete[] = u" NOT SAVED: THE FILE HOLDS MORE THAN IS SHOWN";
// Bytes of the file gave no character (an odd last byte of UTF-16, bytes the
// code page does not map back): saving would drop them, whatever is edited.
inline constexpr char16_t kStatusSaveUnreadBytes[] = u" NOT SAVED: BYTES OF THE FILE COULD NOT BE READ AS TEXT";
// A name or value still holds text that reading replaced (a malformed
// sequence, a lone surrogate): saving would replace it in the file too.
inline constexpr char16_t kStatusSaveReplaced[] = u" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ";
// A member name or a value is not well-formed UTF-8: the writers would change it.
inline constexpr char16_t kStatusSaveUnwritable[] = u" NOT SAVED: A NAME OR VALUE CANNOT BE WRITTEN AS IT IS";
inline constexpr char16_t kStatusSaveReadOnly[] = u" NOT SAVED: THE FILE IS READ-ONLY";
inline constexpr char16_t kStatusSaveChangedOnDisk[] = u" NOT SAVED: THE FILE WAS CHANGED BY ANOTHER PROGRAM";
// The editor cannot hold the whole value (it ends a text at U+0000).
inline constexpr char16_t kStatusNotEditable[] = u" NOT EDITABLE: THE VALUE HOLDS U+0000";
// The current column is hidden: an editor there could not be seen.
inline constexpr char16_t kStatusColumnHidden[] = u" COLUMN HIDDEN";

// One JSON number and nothing else: optional "-", "0" or a digit 1-9 and
// more digits, optional "." with digits, optional e/E, sign, digits. ASCII only.
bool IsJsonNumberText(std::u16string_view text);

// " EDIT MODE *", " EDIT MODE", " MODIFIED *" or empty.
std::u16string ModeText(bool editMode, bool modified);

enum TCellEditAction : uint8_t {
  ceUnchanged,  // the text is the node's display text: nothing to do
  ceWrite,      // the text may be written into the node
  ceRefuse,     // refused with the status text
};

struct TCellEditDecision {
  TCellEditAction Action;
  const char16_t* Status;  // the refusal text; empty otherwise
};

// The validation table: what a text typed over a cell of that kind does,
// given the node's display text. A number text passes the grammar and the
// number reading here; an integer node may still refuse it when it is set
// (see ApplyCellText). Containers and none are refused without a text.
TCellEditDecision DecideCellEdit(TJsonNodeKind kind, std::u16string_view displayText, std::u16string_view text);

// Decides for the node and, on ceWrite, writes the text into it. An integer
// node that cannot take the text (a fraction, an exponent, out of its range)
// is left as it was and the result is the " INVALID NUMBER" refusal.
TCellEditDecision ApplyCellText(TJsonNode* node, std::u16string_view text);

enum TSaveAction : uint8_t {
  svEditorRefused,    // the pending edit was refused: nothing written, its text stays
  svNoChanges,        // nothing to write
  svIncomplete,       // writing would lose what the file holds beyond the document
  svUnreadBytes,      // bytes of the file gave no character
  svReplaced,         // a name or value holds text that reading replaced
  svUnwritable,       // a name or value would not be written as the document holds it
  svReadOnly,         // the file is read-only
  svChangedOnDisk,    // another program changed the file since it was read
  svWrite,
};

// What stands in the way of writing the document over its file.
struct TSaveFacts {
  bool Incomplete = false;       // the file holds more than the document
  bool UnreadBytes = false;      // bytes of the file gave no character
  bool Replaced = false;         // a name or value still holds text that reading replaced
  bool Unwritable = false;       // the writers would change a name or value
  bool ReadOnly = false;         // the file now is read-only
  bool ChangedOnDisk = false;    // size or last write time differ from the file as read
};

TSaveAction DecideSave(bool editorOpen, bool modified, bool documentIncomplete);
// The first that applies: editor refused, no changes, then the facts in the
// order of their fields.
TSaveAction DecideSave(bool editorOpen, bool modified, const TSaveFacts& facts);
// The status text of a refusal (svIncomplete .. svChangedOnDisk); none for the others.
const char16_t* SaveRefusalText(TSaveAction action);
// Whether the file found now is another version than the one read: a file
// gone since is written anew, a folder in its place fails as a write does.
// Of the size read it is another version when its bytes hash otherwise,
// whatever its time (another program may put the time back): hashNow is asked
// for the hash of the file now (false: they cannot be read) in that case only,
// so a file of another size is never read. Bytes that cannot be read leave it
// to the time: the same time, and the write itself says what stands in its way.
bool ChangedSinceRead(const platform::TFileStamp& read, const platform::TFileStamp& now,
                      const std::function<bool(uint64_t& hash)>& hashNow);

// The box on closing a modified document that cannot be saved: "The changes
// to "<name>" cannot be saved: " and the refusal's reason in lower case.
std::u16string CannotSaveOnCloseText(std::u16string_view fileName, std::u16string_view refusal);

// The box when the save that Yes in the close question started did not
// write the file. action is how it ended: svEditorRefused (a refused text is
// still in the editor), a refusal (svIncomplete .. svChangedOnDisk), or
// svWrite for a write that failed as failure says.
struct TCloseSaveFailure {
  bool Retry;  // Retry and Cancel; false: OK alone, another try would meet the same refusal
  std::u16string Text;
};
TCloseSaveFailure CloseSaveFailure(std::u16string_view fileName, TSaveAction action,
                                   const platform::TWriteFailure& failure);

// A string the editor would cut (U+0000 inside) is not opened for editing.
bool EditorHoldsWhole(const TJsonNode* node);

// The close question: "Save changes to "<name>" before closing?", the name
// without its folder (after the last backslash, slash or colon).
std::u16string CloseQuestionText(std::u16string_view fileName);

} // namespace quorvel
