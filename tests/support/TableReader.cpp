/*
 * Reads and drives a tree-view and a list-view by sending the controls' own messages, and returns
 * plain handles, strings and numbers that tests can compare. Tree walks all go through Next, which
 * follows one relation from an item: root, caret, first child, next sibling or parent. Grid reads
 * go through the list-view and its header control. Join builds the one-line form of each grid row.
 */
#include "tests/support/TableReader.h"

namespace viewer_test {

namespace {

// TVM_GETNEXTITEM returns null when there is no item in that relation, which ends every loop
// below.
HTREEITEM Next(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

} // namespace

HTREEITEM TreeRoot(HWND tree) { return Next(tree, TVGN_ROOT, nullptr); }
HTREEITEM TreeSelection(HWND tree) { return Next(tree, TVGN_CARET, nullptr); }

// Takes the first child, then follows next-sibling links until one is null, so a leaf gives an
// empty vector.
std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM item) {
  std::vector<HTREEITEM> children;
  for (HTREEITEM child = Next(tree, TVGN_CHILD, item); child; child = Next(tree, TVGN_NEXT, child))
    children.push_back(child);
  return children;
}

std::wstring TreeLabel(HWND tree, HTREEITEM item) {
  if (!item) return L"<none>";
  wchar_t text[1024] = {};
  TVITEMW data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = 1024;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return L"<unreadable>";
  return text;
}

std::vector<std::wstring> TreeChildLabels(HWND tree, HTREEITEM item) {
  std::vector<std::wstring> labels;
  for (HTREEITEM child : TreeChildren(tree, item)) labels.push_back(TreeLabel(tree, child));
  return labels;
}

// Prepends each parent's label in turn while walking upward; for example, a root "doc" with a
// child "items" and a grandchild "0" gives "doc/items/0".
std::wstring TreePath(HWND tree, HTREEITEM item) {
  if (!item) return L"<none>";
  std::wstring path = TreeLabel(tree, item);
  for (HTREEITEM parent = Next(tree, TVGN_PARENT, item); parent; parent = Next(tree, TVGN_PARENT, parent))
    path = TreeLabel(tree, parent) + L"/" + path;
  return path;
}

// The return value of TVM_GETITEMW is not checked, so if the message fails, cChildren keeps its
// zeroed value and the result is false.
bool TreeHasButton(HWND tree, HTREEITEM item) {
  TVITEMW data = {};
  data.mask = TVIF_CHILDREN;
  data.hItem = item;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return data.cChildren != 0;
}

int TreeItemCount(HWND tree) { return static_cast<int>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

void TreeExpand(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void TreeCollapse(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
}

void TreeSelect(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Compares every child's label exactly, case included, and returns the first match.
HTREEITEM TreeChild(HWND tree, HTREEITEM item, const std::wstring& label) {
  for (HTREEITEM child : TreeChildren(tree, item))
    if (TreeLabel(tree, child) == label) return child;
  return nullptr;
}

int GridRowCount(HWND grid) { return static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0)); }

// The column texts come from the list-view's header control; each column is read into a buffer of
// 4096 characters.
std::vector<std::wstring> GridHeaders(HWND grid) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  std::vector<std::wstring> headers;
  for (int i = 0; i < count; ++i) {
    wchar_t text[4096] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 4096;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    headers.push_back(text);
  }
  return headers;
}

// HDM_GETITEMRECT gives the item's rectangle in the header's client coordinates, so the midpoint
// is mapped to the screen through the header.
POINT GridHeaderItemCentre(HWND grid, int col) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  RECT item = {};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&item));
  POINT point = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(header, &point);
  return point;
}

// LVM_GETITEMTEXTW returns the number of characters it copied, so resizing to that drops the
// unused tail of the buffer.
std::wstring GridCell(HWND grid, int row, int col) {
  std::wstring text(4096, L'\0');
  LVITEMW item = {};
  item.iSubItem = col;
  item.pszText = text.data();
  item.cchTextMax = 4096;
  LRESULT length =
      SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The number of columns is the number of header items. Each row's cells are joined with the
// default "|", so cells "a" and "1" give "a|1".
std::vector<std::wstring> GridRows(HWND grid) {
  int columns = static_cast<int>(GridHeaders(grid).size());
  std::vector<std::wstring> rows;
  for (int r = 0, n = GridRowCount(grid); r < n; ++r) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < columns; ++c) cells.push_back(GridCell(grid, r, c));
    rows.push_back(Join(cells));
  }
  return rows;
}

// A start index of -1 searches from the first row; the result is -1 when no row is selected.
int GridSelectedRow(HWND grid) {
  return static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The separator goes before every part except the first, so an empty vector gives "" and one part
// gives that part unchanged.
std::wstring Join(const std::vector<std::wstring>& parts, const std::wstring& separator) {
  std::wstring joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i ? separator : L"") + parts[i];
  return joined;
}

} // namespace viewer_test
