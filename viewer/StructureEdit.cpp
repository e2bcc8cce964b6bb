// Inserting and deleting rows and deleting columns of the shown node's
// table, with their questions, and the rebuild of the views afterwards.
#include <memory>
#include <string>
#include <vector>

#include "model/JsonNode.h"
#include "model/TextEncoding.h"
#include "viewer/CellEditLogic.h"
#include "viewer/GridTable.h"
#include "viewer/StructureEditLogic.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

constexpr char16_t kStatusNothingDeleted[] = u" NOTHING DELETED";

// The column's own name; none past the record.
const std::string* ColumnName(const TJsonViewer& viewer, int32_t col) {
  return col >= 0 && static_cast<size_t>(col) < viewer.FColumnNames.size() ? &viewer.FColumnNames[static_cast<size_t>(col)]
                                                                           : nullptr;
}

// A name as the question shows it: whole, control characters (U+0000
// included, where a box's text would end) as their JSON escapes.
std::u16string QuestionName(std::string_view name) {
  std::u16string shown;
  for (char16_t c : Utf8ToUtf16(name)) {
    if (c >= 0x20) {
      shown += c;
      continue;
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    shown += u"\\u00";
    shown += kHex[c >> 4];
    shown += kHex[c & 15];
  }
  return shown;
}

bool OnTextPage(const TJsonViewer& viewer) { return CurrentTab(viewer.FTabs) == 1; }

void Refuse(TJsonViewer& viewer, const char16_t* status) {
  MessageBeep(MB_ICONWARNING);
  viewer.SetModeStatus(status);
}

// Yes or No, No the default. A pending editor losing the focus to the box
// is no new commit. The host's messages run while the box is open: a close
// that comes meanwhile waits for the answer, and a closing viewer deletes nothing.
bool Confirm(TJsonViewer& viewer, const std::u16string& question) {
  int answer = 0;
  {
    TFlagScope ending(viewer.FEndingEdit, true);
    TFlagScope asking(viewer.FClose.Asking, true);
    answer = MessageBoxW(viewer.FWindow, reinterpret_cast<const wchar_t*>(question.c_str()), L"quorvel",
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  }
  return answer == IDYES && !viewer.FClose.Closing;
}

// Nodes taken out of the document are freed only once the tree, the grid
// and the text no longer show them: the tree's own clean-up may still
// report items of the old tree while it is rebuilt.
struct TDetachedNodes {
  std::vector<TJsonNode*> nodes;
  TDetachedNodes() = default;
  TDetachedNodes(const TDetachedNodes&) = delete;
  TDetachedNodes& operator=(const TDetachedNodes&) = delete;
  ~TDetachedNodes() {
    for (TJsonNode* node : nodes) FreeNode(node);
  }
  void Keep(TJsonNode* node) {
    std::unique_ptr<TJsonNode, void (*)(TJsonNode*)> held(node, &FreeNode);
    nodes.push_back(node);
    held.release();
  }
};

} // namespace

bool TJsonViewer::CanEditRows(int32_t row) {
  TJsonNodeKind kind = Kind(FCurrentNode);
  return FEditMode && FCurrentNode && row >= 0 && static_cast<size_t>(row) < FViewRowNodes.size() &&
         (kind == jkArray || kind == jkObject);
}

bool TJsonViewer::CanInsertRow(int32_t row) {
  if (!CanEditRows(row)) return false;
  return !(FIsFlatTable && Kind(FCurrentNode) == jkArray && Kind(FViewRowNodes[static_cast<size_t>(row)]) == jkArray);
}

bool TJsonViewer::CanDeleteColumn(int32_t col) {
  if (!FEditMode || !FCurrentNode || col < 0 || col >= ColumnCount(FGrid)) return false;
  if (FIsFlatTable)
    return !FRowNodes.empty() && Kind(FRowNodes[0]) == jkObject && static_cast<size_t>(col) < FColumnKeys.size() &&
           !FColumnKeys[static_cast<size_t>(col)].empty();
  const std::string* name = ColumnName(*this, col);
  return Kind(FCurrentNode) == jkArray && name && *name != "Element";
}

bool TJsonViewer::InsertRowBelow(int32_t row) {
  if (!CanInsertRow(row)) {
    Refuse(*this, kStatusReadOnly);
    return false;
  }
  TJsonNode* rowNode = FViewRowNodes[static_cast<size_t>(row)];
  TJsonNode* container = nullptr;
  int32_t index = -1;
  if (!FindParentOf(FCurrentNode, rowNode, container, index)) return false;

  std::unique_ptr<TJsonNode, void (*)(TJsonNode*)> blank(NewBlankValueLike(rowNode), &FreeNode);
  if (Kind(container) == jkArray) {
    InsertElement(container, index + 1, blank.get());
  } else if (!InsertMemberAt(container, index, MakeUniqueKey(container, "newKey"), blank.get())) {
    return false;
  }
  blank.release();
  FModified = true;
  FTextDirty = true;

  TJsonNode* shown = FCurrentNode;
  FillTree();
  FCurrentNode = shown;
  SelectTreeItemForNode(shown);
  BuildTable(shown);

  // The rebuilt table has no filter and no sort: its rows are the
  // container's items in order, so the new row is the one after the
  // command row's node, wherever that row was shown before.
  int32_t rows = static_cast<int32_t>(FViewRowNodes.size());
  int32_t r = index + 1 < rows ? index + 1 : rows - 1;
  if (r >= 0) {
    SelectOnlyRow(r);
    SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(r), FALSE);
    SetCurrentCell(r, 0, false);
    ScrollGridToLeft();
  }
  if (OnTextPage(*this)) ShowNodeText(shown);
  SetModeStatus(u"");
  return true;
}

bool TJsonViewer::DeleteRow(int32_t row) {
  if (!CanEditRows(row)) {
    Refuse(*this, kStatusReadOnly);
    return false;
  }
  TJsonNode* rowNode = FViewRowNodes[static_cast<size_t>(row)];
  TJsonNode* container = nullptr;
  int32_t index = -1;
  if (!FindParentOf(FCurrentNode, rowNode, container, index)) return false;
  if (!Confirm(*this, u"Delete this row?")) return false;

  EndCellEdit(false);
  TDetachedNodes removed;
  removed.Keep(Kind(container) == jkArray ? ExtractElement(container, index) : ExtractMember(container, index));
  RefreshAfterStructureEdit(FCurrentNode);
  return true;
}

bool TJsonViewer::DeleteColumn(int32_t col) {
  if (!CanDeleteColumn(col)) {
    Refuse(*this, kStatusReadOnly);
    return false;
  }
  // By the column's own name: the header may show two names alike.
  const std::string name = ColumnName(*this, col) ? *ColumnName(*this, col) : std::string();
  if (!Confirm(*this, u"Delete column \"" + QuestionName(name) + u"\"?")) return false;

  EndCellEdit(false);
  TDetachedNodes removed;
  if (FIsFlatTable) {
    // The column's path is split once; then every data row, the ones the
    // filters hide too.
    const TKeyPathWalk path(FColumnKeys[static_cast<size_t>(col)]);
    for (TJsonNode* rowNode : FRowNodes) {
      TJsonNode* holder = nullptr;
      int32_t member = -1;
      if (path.Find(rowNode, holder, member)) removed.Keep(ExtractMember(holder, member));
    }
  } else {
    for (int32_t i = 0, n = Count(FCurrentNode); i < n; ++i) {
      TJsonNode* element = Item(FCurrentNode, i);
      if (Kind(element) != jkObject) continue;
      int32_t member = IndexOfMember(element, name);
      if (member >= 0) removed.Keep(ExtractMember(element, member));
    }
  }
  if (removed.nodes.empty()) {
    Refuse(*this, kStatusNothingDeleted);
    return false;
  }
  RefreshAfterStructureEdit(FCurrentNode);
  return true;
}

void TJsonViewer::RefreshAfterStructureEdit(TJsonNode* node) {
  EndCellEdit(false);
  FModified = true;
  FTextDirty = true;
  if (node) FCurrentNode = node;
  FillTree();
  if (node) {
    FCurrentNode = node;
    SelectTreeItemForNode(node);
  }
  if (FCurrentNode) {
    BuildTable(FCurrentNode);
    if (OnTextPage(*this)) ShowNodeText(FCurrentNode);
  }
  SetModeStatus(u"");
  InvalidateRect(FTree, nullptr, TRUE);
}

} // namespace quorvel
