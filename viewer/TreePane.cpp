// The tree pane: lazy filling, expansion, the initial selection, showing the
// selected node, and selecting the item of a node or a grid row.
#include "viewer/TreePane.h"

#include <string>

#include "model/JsonNode.h"
#include "model/TextEncoding.h"
#include "viewer/GridTable.h"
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

// The node of an item; false when the item cannot be read.
bool ReadItemNode(HWND tree, HTREEITEM item, TJsonNode*& node) {
  TVITEMW data = {};
  data.mask = TVIF_PARAM;
  data.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return false;
  node = reinterpret_cast<TJsonNode*>(data.lParam);
  return true;
}

std::u16string IndexLabel(int32_t index) {
  std::string digits = std::to_string(index);
  std::u16string label;
  label.reserve(digits.size() + 2);
  label += u'[';
  label.append(digits.begin(), digits.end());
  label += u']';
  return label;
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

void TJsonViewer::ExpandTreeNode(HTREEITEM item) {
  TJsonNode* node = nullptr;
  if (!ReadItemNode(FTree, item, node) || !node) return;
  // An item that has children was expanded before.
  if (NextItem(FTree, TVGN_CHILD, item)) return;
  int32_t count = Count(node);
  if (!IsContainer(node) || count == 0) return;

  TreeUpdateLock lock(FTree, count > kLockedExpansion);
  if (Kind(node) == jkArray) {
    for (int32_t i = 0; i < count; ++i) AddTreeNode(item, Item(node, i), IndexLabel(i));
  } else {
    for (int32_t i = 0; i < count; ++i) AddTreeNode(item, Item(node, i), Utf8ToUtf16(MemberName(node, i)));
  }
}

void TJsonViewer::FillTree() {
  SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  AddTreeNode(TVI_ROOT, FRoot, FMalformed ? u"<<malformed>>" : u"<<root>>");
  HTREEITEM root = NextItem(FTree, TVGN_ROOT, nullptr);
  if (root) {
    bool flatPossible = FFlatViewLevel > 0 && TryFlatTable(FRoot, FFlatViewLevel, GetMissingValueText(), false);
    SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));

    HTREEITEM first = NextItem(FTree, TVGN_CHILD, root);
    int32_t count = FRoot ? Count(FRoot) : 0;
    if (first && count > 0 && !IsContainer(Item(FRoot, 0))) {
      // A record of scalars with a single container: that container is the content.
      int32_t containers = 0;
      HTREEITEM last = nullptr;
      HTREEITEM child = first;
      for (int32_t i = 0; i < count && child; ++i, child = NextItem(FTree, TVGN_NEXT, child)) {
        if (!IsContainer(Item(FRoot, i))) continue;
        ++containers;
        last = child;
      }
      if (containers == 1) SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(last));
    } else if (first && count > 0 && !flatPossible) {
      SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    }
  }
  ShowSelectedNode();
}

TJsonNode* TJsonViewer::GetSelectedNodeData() {
  HTREEITEM selected = NextItem(FTree, TVGN_CARET, nullptr);
  TJsonNode* node = nullptr;
  if (!selected || !ReadItemNode(FTree, selected, node)) return nullptr;
  return node;
}

void TJsonViewer::ShowSelectedNode() {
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
  if (SendMessageW(FTabs, TCM_GETCURSEL, 0, 0) == 1) ShowNodeText(FCurrentNode);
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
    SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    item = NextItem(FTree, TVGN_CHILD, item);
    for (int32_t step = 0; step < path.index[static_cast<size_t>(level)] && item; ++step)
      item = NextItem(FTree, TVGN_NEXT, item);
    if (!item) return;
  }
  SelectAndFocus(FTree, item);
}

void TJsonViewer::SelectTreeItemForRow(int32_t row) {
  if (row >= 0 && static_cast<size_t>(row) < FViewRowNodes.size())
    SelectTreeItemForNode(FViewRowNodes[static_cast<size_t>(row)]);
}

} // namespace quorvel
