// The filter row: the boxes above the grid, the timer, the filter pass that
// makes the grid's view rows, and the filters carried over to a new table.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/IniSettings.h"
#include "viewer/FilterRowLogic.h"
#include "viewer/GridTable.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

constexpr UINT kFilterDelayMs = 250;

// At most 4095 characters; a box that cannot be read counts as empty.
std::u16string BoxText(HWND box) {
  wchar_t buffer[kGridTextBufferSize] = {};
  int length = box ? GetWindowTextW(box, buffer, kGridTextBufferSize) : 0;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length > 0 ? static_cast<size_t>(length) : 0);
}

// Header texts match without regard to case for every letter the system
// maps one to one (É and é too), independent of the user's locale.
bool HeaderTextsEqual(std::u16string_view a, std::u16string_view b) {
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

void SetRowState(HWND grid, int32_t row, UINT state) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = state;
  SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Walks only the selected rows: clearing every row of a large owner-data
// grid at once is slow.
void DeselectAll(HWND grid) {
  // Looking for a selected row in a grid without one reads every row.
  if (SendMessageW(grid, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return;
  for (int32_t row = static_cast<int32_t>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0;) {
    SetRowState(grid, row, 0);
    int32_t next = static_cast<int32_t>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
    if (next <= row) break;
    row = next;
  }
}

struct TCellTable {
  const TUnicodeRows& rows;
  size_t size() const { return rows.size(); }
  std::u16string_view Text(size_t row, size_t col) const {
    return col < rows[row].size() ? std::u16string_view(rows.Text(row, col)) : std::u16string_view();
  }
};

bool EditorOpen(const TJsonViewer& viewer) { return viewer.FCellEditor && IsWindow(viewer.FCellEditor); }

// An editor whose value was refused stays open on its data row: it moves to
// where that row now stands, or is cancelled when the pass filtered it out
// (a refused value is no value to keep).
void FollowEditedRow(TJsonViewer& viewer, int32_t editedDataRow) {
  if (!EditorOpen(viewer) || viewer.FEndingEdit) return;
  int32_t row = FindViewRowOfDataRow(viewer.FViewRows, editedDataRow);
  if (row < 0) {
    viewer.EndCellEdit(false);
    return;
  }
  viewer.FEditRow = row;
  RECT bounds = {};
  bounds.top = viewer.FEditCol;
  bounds.left = LVIR_BOUNDS;
  if (!SendMessageW(viewer.FGrid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
    return;
  // Column 0's bounds span the whole row.
  if (viewer.FEditCol == 0)
    bounds.right = bounds.left + static_cast<LONG>(SendMessageW(viewer.FGrid, LVM_GETCOLUMNWIDTH, 0, 0));
  MoveWindow(viewer.FCellEditor, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
             TRUE);
}

constexpr int32_t kEagerFilterBoxes = 64;

// Makes the filter boxes of a table, hidden (the placement shows the ones in
// view), with the alignment setting read once.
class TFilterBoxMaker {
 public:
  explicit TFilterBoxMaker(TJsonViewer& viewer) : FViewer(viewer) {
    int32_t align = ReadIniInteger(u"filter-align", 0);
    FAlignment = align < 0 ? ES_LEFT : align == 0 ? ES_CENTER : ES_RIGHT;
    FHeight = viewer.FilterRowHeight();
  }
  // The box of column i, made when it is not there yet.
  HWND operator()(int32_t i) {
    HWND& box = FViewer.FFilterEdits[static_cast<size_t>(i)];
    if (box) return box;
    box = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | FAlignment, 0, 0,
                          FViewer.Scale(10), FHeight, FViewer.FTabs,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstFilterId + i)), LibraryModule(), nullptr);
    if (!box) return nullptr;
    WNDPROC previous = Subclass(box, FilterEditWndProc, &FViewer);
    if (!FViewer.FOldFilterProc) FViewer.FOldFilterProc = previous;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(FViewer.FFont.get()), FALSE);
    return box;
  }

 private:
  TJsonViewer& FViewer;
  DWORD FAlignment = ES_CENTER;
  int32_t FHeight = 0;
};

} // namespace

void TJsonViewer::CreateFilterEdits() {
  for (HWND box : FFilterEdits)
    if (box && IsWindow(box)) DestroyWindow(box);
  FFilterEdits.clear();
  int32_t n = HeaderCount(GridHeader(FGrid));
  FFilterEdits.assign(static_cast<size_t>(n > 0 ? n : 0), nullptr);
  // Each box is a window, and making one costs a few milliseconds under
  // Wine: a wide table gets the boxes of its first columns now and each
  // other one when its column first comes into view.
  TFilterBoxMaker make(*this);
  for (int32_t i = 0; i < std::min(n, kEagerFilterBoxes); ++i) make(i);
  PositionFilterEdits();
}

TDeferScope TJsonViewer::DeferFilterPlacement() {
  return TDeferScope(FFilterPlacement, [this] { PositionFilterEdits(); });
}

void TJsonViewer::PositionFilterEdits() {
  // Sizing every column asks for this after each one: done once at the end.
  if (!FFilterPlacement.DueNow()) return;
  if (!FGrid || !IsWindow(FGrid)) return;
  HWND header = GridHeader(FGrid);
  RECT headerRect = {};
  if (header) GetWindowRect(header, &headerRect);
  MapWindowPoints(nullptr, FTabs, reinterpret_cast<POINT*>(&headerRect), 2);
  bool visible = FFilterRow && CurrentTab(FTabs) == 0;
  // The same for every box: asked once.
  RECT view = {};
  GetClientRect(FTabs, &view);
  HWND focus = GetFocus();
  int32_t top = FFilterEdits.empty() ? 0 : TabContentTop();
  int32_t height = FFilterEdits.empty() ? 0 : FilterRowHeight();
  std::optional<TFilterBoxMaker> make;
  for (size_t i = 0; i < FFilterEdits.size(); ++i) {
    HWND box = FFilterEdits[i];
    int32_t width = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETCOLUMNWIDTH, i, 0));
    RECT item = {};
    int32_t x = header && SendMessageW(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item))
                    ? headerRect.left + item.left
                    : Scale(3);
    // Only the boxes in view are shown (a scroll places them again), and a
    // box already where it belongs is not moved: each change is a round trip
    // to the window system, and a table may have a thousand boxes.
    // The box being typed in stays.
    bool show = visible && width > 0 && ((x < view.right && x + width > view.left) || box == focus);
    if (!box && show) {
      if (!make) make.emplace(*this);
      box = (*make)(static_cast<int32_t>(i));
    }
    if (!box) continue;
    bool shown = (GetWindowLongPtrW(box, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!show && !shown) continue;
    RECT now = {};
    GetWindowRect(box, &now);
    MapWindowPoints(nullptr, FTabs, reinterpret_cast<POINT*>(&now), 2);
    bool placed = now.left == x && now.top == top && now.right - now.left == width && now.bottom - now.top == height;
    if (!placed || show != shown)
      SetWindowPos(box, nullptr, x, top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (show) InvalidateRect(box, nullptr, TRUE);
  }
}

void TJsonViewer::StartFilterTimer() { SetTimer(FWindow, kFilterTimerId, kFilterDelayMs, nullptr); }

void TJsonViewer::ApplyFilter(bool keepSelection) {
  int32_t editedDataRow = EditorOpen(*this) && FEditRow >= 0 && static_cast<size_t>(FEditRow) < FViewRows.size()
                              ? FViewRows[static_cast<size_t>(FEditRow)]
                              : -1;
  EndCellEdit(true);
  FSearchText.clear();

  const int32_t rememberedCol = FCurCol;
  TJsonNode* rememberedNode = nullptr;
  if (keepSelection && FCurRow >= 0 && static_cast<size_t>(FCurRow) < FViewRowNodes.size())
    rememberedNode = FViewRowNodes[static_cast<size_t>(FCurRow)];

  std::vector<std::u16string> filters;
  filters.reserve(FFilterEdits.size());
  for (HWND box : FFilterEdits) filters.push_back(BoxText(box));
  bool caseSensitive = ReadIniInteger(u"filter-case-sensitive", 0) != 0;

  FViewRows = FilterRows(TCellTable{FCells}, filters, caseSensitive);
  if (FSortColumn >= 0 && static_cast<size_t>(FSortColumn) < FFilterEdits.size() && !FViewRows.empty())
    MergeSortViewRows(0, static_cast<int32_t>(FViewRows.size()) - 1);

  if (FSortColumn < 0 && FViewRows.size() == FRowNodes.size() &&
      (FViewRows.empty() || static_cast<size_t>(FViewRows.back()) + 1 == FViewRows.size())) {
    // Every data row in its order (the pass gives them ascending): copied in one go.
    FViewRowNodes = FRowNodes;
  } else {
    FViewRowNodes.resize(FViewRows.size());
    for (size_t i = 0; i < FViewRows.size(); ++i) {
      size_t dataRow = static_cast<size_t>(FViewRows[i]);
      FViewRowNodes[i] = dataRow < FRowNodes.size() ? FRowNodes[dataRow] : nullptr;
    }
  }

  UpdateGridItemCount();
  AutoSizeColumns();

  TCurrentCell current = ChooseCurrentCellAfterFilter(FViewRowNodes, rememberedNode, FCurRow, rememberedCol,
                                                      HeaderCount(GridHeader(FGrid)));
  FCurRow = current.row;
  FCurCol = current.col;
  DeselectAll(FGrid);
  if (FCurRow != -1) {
    SetRowState(FGrid, FCurRow, LVIS_SELECTED | LVIS_FOCUSED);
    if (keepSelection) SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(FCurRow), FALSE);
  }
  if (editedDataRow >= 0) FollowEditedRow(*this, editedDataRow);

  InvalidateRect(FGrid, nullptr, FALSE);
  if (FCurrentNode) UpdateStatusBar(FCurrentNode, static_cast<int32_t>(FViewRows.size()));
}

void TJsonViewer::UpdateGridItemCount() {
  SendMessageW(FGrid, LVM_SETITEMCOUNT, FViewRows.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  InvalidateRect(FGrid, nullptr, TRUE);
}

void TJsonViewer::SaveFilterTexts(TFilterTextList& list) {
  list.clear();
  HWND header = GridHeader(FGrid);
  for (size_t i = 0; i < FFilterEdits.size(); ++i)
    StoreFilterText(list, HeaderText(header, static_cast<int32_t>(i)), BoxText(FFilterEdits[i]), HeaderTextsEqual);
}

void TJsonViewer::RestoreFilterTexts(const TFilterTextList& list) {
  HWND header = GridHeader(FGrid);
  std::optional<TFilterBoxMaker> make;
  for (size_t i = 0; i < FFilterEdits.size(); ++i) {
    const std::u16string* filter = FindFilterText(list, HeaderText(header, static_cast<int32_t>(i)), HeaderTextsEqual);
    if (!filter) continue;
    // A filter goes into its box, made for it if its column was never in view.
    if (!make) make.emplace(*this);
    if (HWND box = (*make)(static_cast<int32_t>(i)))
      SetWindowTextW(box, reinterpret_cast<const wchar_t*>(filter->c_str()));
  }
  ApplyFilter(false);
}

} // namespace quorvel
