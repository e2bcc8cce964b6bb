// The grid's table model: BuildTable with the plain array, object and scalar
// tables, the column and text helpers, and the flat-level menu.
#include "viewer/GridTable.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "host/IniSettings.h"
#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "viewer/Handles.h"
#include "viewer/OrderedNames.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

// Empties an array and gives its memory back: a large table's arrays should
// not outlive it.
template <typename T>
void Release(T& array) {
  array = T();
}

// A column of the rows' own nodes' texts, made when shown: the table's row
// nodes go with its texts.
TTextSource RowNodeText(const TJsonDataArray& rowNodes) {
  return [&rowNodes](size_t row, std::u16string& out) {
    if (row < rowNodes.size()) AppendNodeDisplayText(out, rowNodes[row]);
  };
}

// The beginnings of those texts, for what shows only a beginning.
TTextPrefixSource RowNodeTextPrefix(const TJsonDataArray& rowNodes) {
  return [&rowNodes](size_t row, std::u16string& out, size_t maxChars) {
    if (row < rowNodes.size()) AppendNodeDisplayTextPrefix(out, rowNodes[row], maxChars);
  };
}

// One row per element; columns are the member names of the object elements
// in first-appearance order, or the single column "Element" when there are none.
void BuildArrayTable(TJsonViewer& viewer, TJsonNode* array, const std::u16string& missing) {
  int32_t count = Count(array);
  TOrderedNames names;
  // Read once: the setting cannot change during one build.
  bool firstObjectOnly = ReadIniInteger(u"skip-attributes-scan", 0) != 0;
  for (int32_t i = 0; i < count; ++i) {
    const TJsonNode* element = Item(array, i);
    if (Kind(element) != jkObject) continue;
    for (int32_t k = 0, members = Count(element); k < members; ++k) names.Add(MemberName(element, k), k);
    if (firstObjectOnly) break;
  }

  size_t rows = static_cast<size_t>(count);
  TTextMaker maker;
  viewer.FRowNodes.resize(rows);
  viewer.FCells.Reserve(rows, rows * std::max<size_t>(names.size(), 1));
  if (names.empty()) {
    InsertGridColumn(viewer.FGrid, 0, u"Element");
    viewer.FColumnNames.assign(1, "Element");
    for (size_t i = 0; i < rows; ++i) viewer.FRowNodes[i] = Item(array, static_cast<int32_t>(i));
    viewer.FCells.AddRowsFromSources(rows, {RowNodeText(viewer.FRowNodes)}, {RowNodeTextPrefix(viewer.FRowNodes)});
    return;
  }
  viewer.FColumnNames.resize(names.size());
  for (size_t c = 0; c < names.size(); ++c) {
    InsertGridColumn(viewer.FGrid, static_cast<int32_t>(c), Utf8ToUtf16(names[c]));
    viewer.FColumnNames[c] = names[c];
  }
  for (size_t i = 0; i < rows; ++i) {
    TJsonNode* element = Item(array, static_cast<int32_t>(i));
    viewer.FRowNodes[i] = element;
    viewer.FCells.AddRow(names.size(), missing);
    if (Kind(element) != jkObject) continue;
    // Walking the members finds each column's value without a search of the
    // row; an object never holds a name twice.
    for (int32_t k = 0, members = Count(element); k < members; ++k) {
      int32_t c = names.IndexOf(MemberName(element, k), k);
      if (c >= 0) viewer.FCells.SetText(i, static_cast<size_t>(c), maker.Display(Item(element, k)));
    }
  }
}

// No rows, no columns, no flat table.
void EmptyTable(TJsonViewer& viewer) {
  Release(viewer.FCells);
  Release(viewer.FRowNodes);
  Release(viewer.FViewRowNodes);
  Release(viewer.FViewRows);
  Release(viewer.FCellNodes);
  Release(viewer.FColumnKeys);
  Release(viewer.FColumnNames);
  viewer.FIsFlatTable = false;
  viewer.FFlatKind = flatNone;
  // From the last: a column taken from the front moves every column after it.
  HWND header = GridHeader(viewer.FGrid);
  for (int32_t n = HeaderCount(header); n > 0; n = HeaderCount(header))
    if (!SendMessageW(viewer.FGrid, LVM_DELETECOLUMN, static_cast<WPARAM>(n - 1), 0)) break;
}

// The array, object or scalar table of node.
void BuildPlainTable(TJsonViewer& viewer, TJsonNode* node, const std::u16string& missing) {
  int32_t count = Count(node);
  if (Kind(node) == jkArray) {
    BuildArrayTable(viewer, node, missing);
  } else if (Kind(node) == jkObject) {
    InsertGridColumn(viewer.FGrid, 0, u"Attribute");
    InsertGridColumn(viewer.FGrid, 1, u"Value");
    viewer.FColumnNames = {"Attribute", "Value"};
    viewer.FRowNodes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) viewer.FRowNodes[static_cast<size_t>(i)] = Item(node, i);
    // A member's name is read from the object when shown: the table goes
    // before the object's members change.
    TTextSource names = [node](size_t row, std::u16string& out) {
      if (row < static_cast<size_t>(Count(node))) AppendUtf8AsUtf16(out, MemberName(node, static_cast<int32_t>(row)));
    };
    viewer.FCells.AddRowsFromSources(static_cast<size_t>(count), {std::move(names), RowNodeText(viewer.FRowNodes)},
                                     {nullptr, RowNodeTextPrefix(viewer.FRowNodes)});
  } else {
    InsertGridColumn(viewer.FGrid, 0, u"Value");
    viewer.FColumnNames.assign(1, "Value");
    viewer.FRowNodes.assign(1, node);
    viewer.FCells.AddRowsFromSources(1, {RowNodeText(viewer.FRowNodes)}, {RowNodeTextPrefix(viewer.FRowNodes)});
  }
}

} // namespace

std::u16string GetMissingValueText() { return ReadIniString(u"missing-attribute-value", u"<N/A>"); }

void InsertGridColumn(HWND grid, int32_t index, const std::u16string& text) {
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.cx = MulDiv(140, GetWindowDpi(grid), 96);
  column.pszText = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(text.c_str()));
  column.iSubItem = index;
  SendMessageW(grid, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

LRESULT GetGridItemText(HWND grid, int32_t item, int32_t subItem, wchar_t* buffer, int32_t size) {
  LVITEMW request = {};
  request.iSubItem = subItem;
  request.pszText = buffer;
  request.cchTextMax = size;
  return SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
}

LRESULT GetHeaderItemText(HWND header, int32_t index, wchar_t* buffer, int32_t size) {
  HDITEMW request = {};
  request.mask = HDI_TEXT;
  request.pszText = buffer;
  request.cchTextMax = size;
  return SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&request));
}

void CheckMenuItemIf(HMENU menu, UINT id, bool check) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void TJsonViewer::BuildTable(TJsonNode* node) {
  // A refused edit still open belongs to the rows that go now.
  EndCellEdit(false);
  FCurRow = 0;
  FCurCol = 0;
  FSortColumn = -1;
  TRedrawScope redraw(FGrid);
  // New boxes, arrows and widths: the boxes are placed once, at the end.
  TDeferScope placing = DeferFilterPlacement();
  SendMessageW(FGrid, LVM_SETITEMCOUNT, 0, 0);
  EmptyTable(*this);

  std::u16string missing = GetMissingValueText();

  // A table too large for memory is no table: the flat one gives way to the
  // plain one, and a plain one that cannot be built leaves the grid empty,
  // the viewer usable and the status bar describing the node.
  bool flat = false;
  if (FFlatViewLevel > 0) {
    try {
      flat = TryFlatTable(node, FFlatViewLevel, missing, true);
    } catch (const std::bad_alloc&) {
      EmptyTable(*this);
    } catch (const std::length_error&) {
      EmptyTable(*this);
    }
  }
  if (!flat) {
    try {
      BuildPlainTable(*this, node, missing);
    } catch (const std::bad_alloc&) {
      EmptyTable(*this);
    } catch (const std::length_error&) {
      EmptyTable(*this);
    }
  }

  CreateFilterEdits();
  UpdateSortArrows();
  ApplyFilter(false);
}

void TJsonViewer::ShowLevelMenu() {
  if (!FLevelMenu) return;
  for (int32_t level = 0; level <= kHighestMenuFlatLevel; ++level)
    CheckMenuItemIf(FLevelMenu.get(), static_cast<UINT>(cmdFlatLevel0 + level), FFlatViewLevel == level);

  RECT part = {};
  SendMessageW(FStatusBar, SB_GETRECT, sbFlat, reinterpret_cast<LPARAM>(&part));
  POINT corner = {part.left, part.top};
  ClientToScreen(FStatusBar, &corner);
  int chosen = TrackPopupMenu(FLevelMenu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN, corner.x, corner.y, 0,
                              FWindow, nullptr);
  if (chosen >= cmdFlatLevel0 && chosen <= cmdFlatLevel2) SetFlatViewLevel(chosen - cmdFlatLevel0);
}

void TJsonViewer::SetFlatViewLevel(int32_t level) {
  level = std::clamp(level, 0, kHighestMenuFlatLevel);
  if (level == FFlatViewLevel) return;
  EndCellEdit(true);
  FFlatViewLevel = level;
  if (FCurrentNode) BuildTable(FCurrentNode);
}

} // namespace quorvel
