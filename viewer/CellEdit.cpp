// Editing a grid cell in place, the mode text of the last status part,
// saving the document and the question when a modified viewer closes.
#include <string>

#include "model/ContentHash.h"
#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "viewer/CellEditLogic.h"
#include "viewer/GridTable.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {



bool IsEditable(const TJsonNode* node) {
  TJsonNodeKind kind = Kind(node);
  return kind == jkNumber || kind == jkString || kind == jkBoolean || kind == jkNull;
}

// Validates and writes text into node, whose cell text sits in data row
// dataRow, column col; then the filters and the sort see the new text.
bool ApplyToNode(TJsonViewer& viewer, TJsonNode* node, int32_t dataRow, int32_t col, const std::u16string& text) {
  if (!node) return false;
  TCellEditDecision decision = ApplyCellText(node, text);
  if (decision.Action == ceUnchanged) return true;
  if (decision.Action == ceRefuse) {
    if (decision.Status[0]) viewer.SetModeStatus(decision.Status);
    return false;
  }
  if (dataRow >= 0 && static_cast<size_t>(dataRow) < viewer.FCells.size() && col >= 0 &&
      static_cast<size_t>(col) < viewer.FCells[static_cast<size_t>(dataRow)].size())
    viewer.FCells.SetText(static_cast<size_t>(dataRow), static_cast<size_t>(col), NodeDisplayText(node));
  viewer.FTextDirty = true;
  if (CurrentTab(viewer.FTabs) == 1) viewer.ShowNodeText(viewer.FCurrentNode);
  viewer.ApplyFilter(false);
  viewer.FModified = true;
  viewer.SetModeStatus(u"");
  return true;
}

int32_t DataRowOf(const TJsonViewer& viewer, int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= viewer.FViewRows.size()) return -1;
  return viewer.FViewRows[static_cast<size_t>(row)];
}

} // namespace

TJsonNode* TJsonViewer::GetCellNode(int32_t row, int32_t col) {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= FViewRowNodes.size()) return nullptr;
  TJsonNode* node = nullptr;
  if (FIsFlatTable) {
    int32_t dataRow = DataRowOf(*this, row);
    if (dataRow < 0 || static_cast<size_t>(dataRow) >= FCellNodes.size()) return nullptr;
    const TJsonDataArray& cells = FCellNodes[static_cast<size_t>(dataRow)];
    if (static_cast<size_t>(col) < cells.size()) node = cells[static_cast<size_t>(col)];
  } else if (Kind(FCurrentNode) == jkArray) {
    TJsonNode* element = FViewRowNodes[static_cast<size_t>(row)];
    if (Kind(element) == jkObject) {
      // By the column's own name: the header may show two names alike.
      int32_t member = static_cast<size_t>(col) < FColumnNames.size()
                           ? IndexOfMember(element, FColumnNames[static_cast<size_t>(col)])
                           : -1;
      if (member >= 0) node = Item(element, member);
    } else if (col == 0) {
      node = element;
    }
  } else if (Kind(FCurrentNode) == jkObject) {
    if (col == 1) node = FViewRowNodes[static_cast<size_t>(row)];
  } else if (col == 0) {
    node = FCurrentNode;
  }
  return IsEditable(node) ? node : nullptr;
}

void TJsonViewer::BeginCellEdit(int32_t row, int32_t col) {
  EndCellEdit(true);
  if (FCellEditor && IsWindow(FCellEditor)) return;  // a refused text stays pending
  if (!FEditMode) return;
  TJsonNode* node = GetCellNode(row, col);
  if (!node) {
    MessageBeep(MB_ICONWARNING);
    SetModeStatus(kStatusReadOnly);
    return;
  }
  if (SendMessageW(FGrid, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0) <= 0) {
    MessageBeep(MB_ICONWARNING);
    SetModeStatus(kStatusColumnHidden);
    return;
  }
  if (!EditorHoldsWhole(node)) {
    MessageBeep(MB_ICONERROR);
    SetModeStatus(kStatusNotEditable);
    return;
  }
  RECT bounds = {};
  bounds.top = col;
  bounds.left = LVIR_BOUNDS;
  if (!SendMessageW(FGrid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds))) return;
  // For column 0 the grid gives the whole row.
  if (col == 0) bounds.right = bounds.left + static_cast<LONG>(SendMessageW(FGrid, LVM_GETCOLUMNWIDTH, 0, 0));

  FEditRow = row;
  FEditCol = col;
  HWND editor = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, bounds.left,
                                bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, FGrid,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCellEditorId)), LibraryModule(), nullptr);
  if (!editor) return;
  // No length limit: a long value must come back whole when it is committed.
  SendMessageW(editor, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextW(editor, reinterpret_cast<const wchar_t*>(NodeDisplayText(node).c_str()));
  // The commit goes into this node, wherever a sort or a filter pass moves its row.
  // What the control holds may differ from the display text (it ends a text
  // at U+0000): committing it untouched must change nothing.
  FEdit.Open(node, DataRowOf(*this, row), WindowText(editor));
  FCellEditor = editor;
  SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), TRUE);
  FOldEditorProc = Subclass(editor, CellEditorWndProc, this);
  SendMessageW(editor, EM_SETSEL, 0, -1);
  SetFocus(editor);
  SetModeStatus(kStatusEditing);
}

void TJsonViewer::EndCellEdit(bool commit) {
  if (FEndingEdit) return;
  if (!FCellEditor) return;
  if (!IsWindow(FCellEditor)) {
    FCellEditor = nullptr;
    FEdit.Close();
    return;
  }
  TFlagScope ending(FEndingEdit, true);
  if (commit) {
    std::u16string text = WindowText(FCellEditor);
    if (text != FEdit.StartText && !ApplyToNode(*this, FEdit.Node, FEdit.DataRow, FEditCol, text)) {
      MessageBeep(MB_ICONWARNING);
      SetFocus(FCellEditor);
      SendMessageW(FCellEditor, EM_SETSEL, 0, -1);
      return;
    }
  }
  HWND editor = FCellEditor;
  FCellEditor = nullptr;
  FEdit.Close();
  DestroyWindow(editor);
  FEndingEdit = false;
  SetModeStatus(u"");
}

void TJsonViewer::SetModeStatus(const std::u16string& message) {
  if (!FStatusBar) return;
  std::u16string text = message.empty() ? ModeText(FEditMode, FModified) : message;
  SendMessageW(FStatusBar, SB_SETTEXTW, sbMode, reinterpret_cast<LPARAM>(text.c_str()));
}

namespace {

bool EditorOpen(const TJsonViewer& viewer) { return viewer.FCellEditor && IsWindow(viewer.FCellEditor); }

// editorOpen: a pending editor refused its text, which is then the answer;
// false asks what stands in the way of the document itself.
TSaveAction DecideSaveNow(const TJsonViewer& viewer, bool editorOpen) {
  TSaveFacts facts;
  if (!editorOpen && viewer.FModified) {
    facts.Incomplete = viewer.FMalformed || viewer.FTextAfterValue;
    facts.UnreadBytes = viewer.FReadUnreadBytes;
    // Only a load that replaced text asks the document whether any is left.
    facts.Replaced = viewer.FReadReplaced && HoldsReadReplacements(viewer.FRoot);
    facts.Unwritable = !JsonTextsWriteExactly(viewer.FRoot);
    const platform::TFileStamp now = platform::FileStampOf(viewer.FFileName);
    facts.ReadOnly = now.Known && now.ReadOnly;
    facts.ChangedOnDisk = ChangedSinceRead(viewer.FFileStamp, now, [&](uint64_t& hash) {
      return FileContentHash(viewer.FFileName, now.Size, hash);
    });
  }
  return DecideSave(editorOpen, viewer.FModified, facts);
}

// How a save ended: Action svWrite with Saved false is a write that failed,
// as Failure says.
struct TSaveOutcome {
  bool Saved;
  TSaveAction Action;
  platform::TWriteFailure Failure;
};

TSaveOutcome SaveNow(TJsonViewer& viewer) {
  viewer.EndCellEdit(true);
  const TSaveAction action = DecideSaveNow(viewer, EditorOpen(viewer));
  switch (action) {
    case svEditorRefused:
      return {false, action, {}};
    case svNoChanges:
      viewer.SetModeStatus(kStatusNoChanges);
      return {true, action, {}};
    case svWrite:
      break;
    default:
      MessageBeep(MB_ICONERROR);
      viewer.SetModeStatus(SaveRefusalText(action));
      return {false, action, {}};
  }
  platform::TFileStamp written;
  platform::TWriteFailure failure;
  if (!SaveJsonFile(viewer.FFileName, viewer.FEncodingName, viewer.FRoot, written, failure)) {
    viewer.SetModeStatus(kStatusSaveFailed);
    MessageBeep(MB_ICONERROR);
    return {false, action, failure};
  }
  viewer.FModified = false;
  // The file now is the one written: the next save compares with it.
  viewer.FFileStamp = written;
  viewer.SetModeStatus(kStatusSaved);
  return {true, action, {}};
}

} // namespace

bool TJsonViewer::SaveDocument() { return SaveNow(*this).Saved; }

void TJsonViewer::PromptSaveOnClose() {
  EndCellEdit(true);
  if (!FModified) return;
  // A save that would be refused is not offered: the box says why instead,
  // also over a refused text that the editor still holds.
  const TSaveAction action = DecideSaveNow(*this, false);
  const char16_t* refusal = SaveRefusalText(action);
  // A box takes the focus from a pending editor: that is no new commit.
  auto ask = [&](const std::u16string& text, UINT buttons) {
    TFlagScope asking(FEndingEdit, true);
    return MessageBoxW(FWindow, reinterpret_cast<const wchar_t*>(text.c_str()), L"quorvel", buttons);
  };
  if (refusal) {
    ask(CannotSaveOnCloseText(FFileName, refusal), MB_OK | MB_ICONWARNING);
    return;
  }
  if (ask(CloseQuestionText(FFileName), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  // The viewer closes whatever happens; until then a failed save says why
  // and may be tried again (the user may close the program that holds the file).
  for (TSaveOutcome outcome = SaveNow(*this); !outcome.Saved; outcome = SaveNow(*this)) {
    const TCloseSaveFailure box = CloseSaveFailure(FFileName, outcome.Action, outcome.Failure);
    if (!box.Retry) {
      ask(box.Text, MB_OK | MB_ICONWARNING);
      return;
    }
    if (ask(box.Text, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) return;
    // As the box said: the refused text is dropped, the other changes saved.
    if (outcome.Action == svEditorRefused) EndCellEdit(false);
  }
}

} // namespace quorvel
