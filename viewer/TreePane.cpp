// The tree pane: lazy filling, expansion, the initial selection, showing the
// selected node, and selecting the item of a node or a grid row.
#include "viewer/TreePane.h"

#include <algorithm>
#include <string>

#include "model/JsonNode.h"
#include "model/TextEncoding.h"
#include "viewer/GridTable.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

// Above this many children an expansion is added with the tree's painting locked.
constexpr int32_t kLockedExpansion = 64;

bool IsContainer(const TJsonNode* node) {
  TJsonNodeKind kind = Kind(node);
  return kind == jkArray || kind == jkObject;
}

HTREEITEM NextItem(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The data of an item (a node's address or a group's mark); false when the
// item cannot be read.
bool ReadItemData(HWND tree, HTREEITEM item, intptr_t& data) {
  TVITEMW item_data = {};
  item_data.mask = TVIF_PARAM;
  item_data.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item_data))) return false;
  data = static_cast<intptr_t>(item_data.lParam);
  return true;
}

void AppendDigits(std::u16string& text, int32_t value) {
  std::string digits = std::to_string(value);
  text.append(digits.begin(), digits.end());
}

std::u16string IndexLabel(int32_t index) {
  std::u16string label(1, u'[');
  AppendDigits(label, index);
  label += u']';
  return label;
}

// The index of a child in its container, searched from a hint outwards; -1
// when it is not there.
int32_t IndexOfChild(const TJsonNode* container, const TJsonNode* child, int32_t hint) {
  int32_t count = Count(container);
  if (hint < 0 || hint >= count) hint = 0;
  for (int32_t i = hint; i < count; ++i)
    if (Item(container, i) == child) return i;
  for (int32_t i = 0; i < hint; ++i)
    if (Item(container, i) == child) return i;
  return -1;
}

void SelectAndFocus(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  SetFocus(tree);
}

// Releases the tree's update lock however the expansion ends. A lock that
// another window holds is left alone.
class TreeUpdateLock {
 public:
  TreeUpdateLock(HWND tree, bool active) : tree_(tree), active_(active) {
    if (active_) locked_ = LockWindowUpdate(tree_) != FALSE;
  }
  ~TreeUpdateLock() {
    if (!active_) return;
    if (locked_) LockWindowUpdate(nullptr);
    InvalidateRect(tree_, nullptr, TRUE);
  }
  TreeUpdateLock(const TreeUpdateLock&) = delete;
  TreeUpdateLock& operator=(const TreeUpdateLock&) = delete;

 private:
  HWND tree_;
  bool active_;
  bool locked_ = false;
};

} // namespace

std::u16string TreeGroupLabel(int32_t first, int32_t last) {
  std::u16string label(1, u'[');
  AppendDigits(label, first);
  label.append(u" \u2026 ");
  AppendDigits(label, last);
  label += u']';
  return label;
}

bool FindChildIndexPath(const TJsonNode* node, const TJsonNode* target, int32_t depth, TChildIndexPath& path) {
  if (node == target) {
    path.length = depth;
    return true;
  }
  if (IsContainer(node) && depth < kMaxTreePathDepth) {
    for (int32_t i = 0, n = Count(node); i < n; ++i) {
      path.index[static_cast<size_t>(depth)] = i;
      if (FindChildIndexPath(Item(node, i), target, depth + 1, path)) return true;
    }
  }
  return false;
}

// An item of a non-empty container shows its expand button through its
// children count; the children themselves come with the first expansion.
HTREEITEM TJsonViewer::AddTreeNode(HTREEITEM parent, TJsonNode* node, const std::u16string& label) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(label.c_str()));
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  insert.item.cChildren = node && IsContainer(node) && Count(node) > 0 ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM TJsonViewer::AddTreeGroup(HTREEITEM parent, TJsonNode* container, int32_t first, int32_t count) {
  FTreeGroups.push_back({container, first, count});
  std::u16string label = TreeGroupLabel(first, first + count - 1);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(label.c_str()));
  insert.item.lParam = static_cast<LPARAM>(TreeGroupData(FTreeGroups.size() - 1));
  insert.item.cChildren = 1;
  return reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TJsonViewer::ExpandTreeNode(HTREEITEM item) {
  intptr_t data = 0;
  if (!ReadItemData(FTree, item, data) || !data) return;
  // An item that has children was expanded before.
  if (NextItem(FTree, TVGN_CHILD, item)) return;
  TJsonNode* node = nullptr;
  int32_t first = 0, count = 0;
  if (IsTreeGroupData(data)) {
    size_t number = TreeGroupNumber(data);
    if (number >= FTreeGroups.size()) return;
    const TTreeGroup& group = FTreeGroups[number];
    node = group.container;
    first = group.first;
    count = std::min(group.count, Count(node) - first);  // the container may have shrunk since
  } else {
    node = reinterpret_cast<TJsonNode*>(data);
    count = Count(node);
  }
  if (!IsContainer(node) || count <= 0) return;

  TreeUpdateLock lock(FTree, count > kLockedExpansion);
  if (!IsTreeGroupData(data) && count > kTreeGroupThreshold) {
    for (int32_t start = 0; start < count; start += kTreeGroupSize)
      AddTreeGroup(item, node, start, std::min(kTreeGroupSize, count - start));
  } else if (Kind(node) == jkArray) {
    for (int32_t i = first; i < first + count; ++i) AddTreeNode(item, Item(node, i), IndexLabel(i));
  } else {
    for (int32_t i = first; i < first + count; ++i) AddTreeNode(item, Item(node, i), Utf8ToUtf16(MemberName(node, i)));
  }
}

HTREEITEM TJsonViewer::ChildTreeItem(HTREEITEM parent, int32_t index) {
  SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  HTREEITEM item = NextItem(FTree, TVGN_CHILD, parent);
  intptr_t data = 0;
  if (item && ReadItemData(FTree, item, data) && IsTreeGroupData(data)) {
    // Children in groups: to the group first, then within it.
    for (int32_t step = 0; step < index / kTreeGroupSize && item; ++step) item = NextItem(FTree, TVGN_NEXT, item);
    if (!item) return nullptr;
    SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    item = NextItem(FTree, TVGN_CHILD, item);
    index %= kTreeGroupSize;
  }
  for (int32_t step = 0; step < index && item; ++step) item = NextItem(FTree, TVGN_NEXT, item);
  return item;
}

int32_t TJsonViewer::TreeItemPlace(HTREEITEM item) {
  intptr_t data = 0;
  if (!item || !ReadItemData(FTree, item, data)) return 1;
  if (IsTreeGroupData(data)) {
    size_t number = TreeGroupNumber(data);
    return number < FTreeGroups.size() ? FTreeGroups[number].first / kTreeGroupSize + 1 : 1;
  }
  // A node item's place among its siblings is its node's index in its container.
  HTREEITEM parent = NextItem(FTree, TVGN_PARENT, item);
  intptr_t parentData = 0;
  if (!parent || !ReadItemData(FTree, parent, parentData)) return 1;
  const TJsonNode* container = reinterpret_cast<const TJsonNode*>(parentData);
  int32_t hint = 0;
  if (IsTreeGroupData(parentData)) {
    size_t number = TreeGroupNumber(parentData);
    if (number >= FTreeGroups.size()) return 1;
    container = FTreeGroups[number].container;
    hint = FTreeGroups[number].first;
  }
  int32_t index = IndexOfChild(container, reinterpret_cast<const TJsonNode*>(data), hint);
  return index < 0 ? 1 : index + 1;
}

void TJsonViewer::FillTree() {
  // The selections made here show nothing: only the one that stays builds its table.
  FFillingTree = true;
  try {
    SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    FTreeGroups.clear();
    AddTreeNode(TVI_ROOT, FRoot, FMalformed ? u"<<malformed>>" : u"<<root>>");
    HTREEITEM root = NextItem(FTree, TVGN_ROOT, nullptr);
    if (root) {
      SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
      SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
      int32_t count = FRoot ? Count(FRoot) : 0;
      HTREEITEM chosen = nullptr;
      if (count > 0 && !IsContainer(Item(FRoot, 0))) {
        // A record of scalars with a single container: that container is the content.
        int32_t containers = 0, last = -1;
        for (int32_t i = 0; i < count; ++i) {
          if (!IsContainer(Item(FRoot, i))) continue;
          ++containers;
          last = i;
        }
        if (containers == 1) chosen = ChildTreeItem(root, last);
      } else if (count > 0 && !(FFlatViewLevel > 0 && TryFlatTable(FRoot, FFlatViewLevel, GetMissingValueText(), false))) {
        chosen = ChildTreeItem(root, 0);
      }
      if (chosen) SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
    }
  } catch (...) {
    FFillingTree = false;
    FKeptFlat.Drop();
    throw;
  }
  FFillingTree = false;
  // The root's flat table, collected above to decide, is built from that collection.
  try {
    ShowSelectedNode();
  } catch (...) {
    FKeptFlat.Drop();
    throw;
  }
  FKeptFlat.Drop();
}

// A group item shows the content of its container.
TJsonNode* TJsonViewer::GetSelectedNodeData() {
  HTREEITEM selected = NextItem(FTree, TVGN_CARET, nullptr);
  intptr_t data = 0;
  if (!selected || !ReadItemData(FTree, selected, data)) return nullptr;
  if (!IsTreeGroupData(data)) return reinterpret_cast<TJsonNode*>(data);
  size_t number = TreeGroupNumber(data);
  return number < FTreeGroups.size() ? FTreeGroups[number].container : nullptr;
}

void TJsonViewer::ShowSelectedNode() {
  if (FFillingTree) return;
  EndCellEdit(true);
  // Ctrl+Shift while the selection changes carries the filter texts over.
  bool keepFilters = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0;
  TFilterTextList kept;
  if (keepFilters) SaveFilterTexts(kept);

  FCurrentNode = GetSelectedNodeData();
  if (!FCurrentNode) return;
  BuildTable(FCurrentNode);
  if (keepFilters) RestoreFilterTexts(kept);

  FTextDirty = true;
  if (CurrentTab(FTabs) == 1) ShowNodeText(FCurrentNode);
  // The visible rows: the node's item count (1 for a scalar) unless kept
  // filters hide some of them.
  UpdateStatusBar(FCurrentNode, static_cast<int32_t>(FViewRows.size()));
}

void TJsonViewer::SelectTreeItemForNode(TJsonNode* node) {
  HTREEITEM item = NextItem(FTree, TVGN_ROOT, nullptr);
  if (!node || !item) return;
  if (node == FRoot) {
    SelectAndFocus(FTree, item);
    return;
  }
  TChildIndexPath path;
  if (!FindChildIndexPath(FRoot, node, 0, path)) return;
  for (int32_t level = 0; level < path.length; ++level) {
    item = ChildTreeItem(item, path.index[static_cast<size_t>(level)]);
    if (!item) return;
  }
  SelectAndFocus(FTree, item);
}

void TJsonViewer::SelectTreeItemForRow(int32_t row) {
  if (row >= 0 && static_cast<size_t>(row) < FViewRowNodes.size())
    SelectTreeItemForNode(FViewRowNodes[static_cast<size_t>(row)]);
}

} // namespace quorvel
