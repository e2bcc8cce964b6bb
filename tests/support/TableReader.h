// Reading the tree and the grid as a user sees them, through the controls'
// own messages: tree labels, buttons and selection, column headers, cells.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace viewer_test {

// --- Tree ---
HTREEITEM TreeRoot(HWND tree);
HTREEITEM TreeSelection(HWND tree);
std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM item);
std::wstring TreeLabel(HWND tree, HTREEITEM item);
std::vector<std::wstring> TreeChildLabels(HWND tree, HTREEITEM item);
// The labels from the root down to the item, joined by "/".
std::wstring TreePath(HWND tree, HTREEITEM item);
// Whether the item shows an expand button.
bool TreeHasButton(HWND tree, HTREEITEM item);
int TreeItemCount(HWND tree);
void TreeExpand(HWND tree, HTREEITEM item);
void TreeCollapse(HWND tree, HTREEITEM item);
void TreeSelect(HWND tree, HTREEITEM item);
// The child with that label, or null.
HTREEITEM TreeChild(HWND tree, HTREEITEM item, const std::wstring& label);

// --- Grid ---
int GridRowCount(HWND grid);
std::vector<std::wstring> GridHeaders(HWND grid);
// The centre of header item col, in screen coordinates (where a user right-clicks it).
POINT GridHeaderItemCentre(HWND grid, int col);
std::wstring GridCell(HWND grid, int row, int col);
// Every row's texts, each row's cells joined by "|".
std::vector<std::wstring> GridRows(HWND grid);
int GridSelectedRow(HWND grid);

std::wstring Join(const std::vector<std::wstring>& parts, const std::wstring& separator = L"|");

} // namespace viewer_test
