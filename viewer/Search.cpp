// The host's text search on the page that shows: the indented text of the
// text page, or the cells of the grid's visible rows. The finding is
// SearchLogic's; this file reads the controls and shows the match.
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

#include <richedit.h>

#include <string>

#include "viewer/SearchLogic.h"
#include "viewer/TextPageLogic.h"

namespace quorvel {

namespace {

constexpr UINT kRichEditScrollCaret = WM_USER + 49;

// The text view's whole text, each CR LF as one CR: its indexes are then the
// rich edit's character positions.
std::u16string TextViewText(HWND textView) { return NormalizeLineBreaks(WindowText(textView)); }

void SearchTextPage(TJsonViewer& viewer, const TSearchRequest& request, const TSearchPattern& pattern) {
  std::u16string text = TextViewText(viewer.FTextView);
  if (!pattern.matchCase) FoldSearchCase(text);
  CHARRANGE selection = {};
  SendMessageW(viewer.FTextView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  int32_t start = TextSearchStart(request.startsOver, pattern.backward, static_cast<int32_t>(text.size()),
                                  selection.cpMin, selection.cpMax);
  int32_t found = FindTextInDirection(text, start, pattern);
  if (found <= 0) {
    MessageBeep(MB_OK);
    return;
  }
  int32_t first = found - 1;
  SendMessageW(viewer.FTextView, EM_SETSEL, static_cast<WPARAM>(first),
               static_cast<LPARAM>(first + static_cast<int32_t>(pattern.text.size())));
  SendMessageW(viewer.FTextView, kRichEditScrollCaret, 0, 0);
  SetFocus(viewer.FTextView);
}

void SearchGrid(TJsonViewer& viewer, const TSearchRequest& request, const TSearchPattern& pattern) {
  TGridSearchPlace resume{viewer.FSearchRow, viewer.FSearchCol, viewer.FSearchPos};
  TGridSearchResult result =
      SearchGridCells(viewer.FCells, viewer.FViewRows, ColumnCount(viewer.FGrid), resume, request, pattern);
  if (result.outcome == TGridSearchResult::Skipped) return;
  viewer.FSearchRow = result.resume.row;
  viewer.FSearchCol = result.resume.col;
  viewer.FSearchPos = result.resume.pos;
  if (result.outcome == TGridSearchResult::NotFound) MessageBeep(MB_OK);
  else viewer.SelectFoundCell(result.row, result.col);
}

} // namespace

int32_t TJsonViewer::SearchText(const std::u16string& text, int32_t flags) {
  if (text.empty()) return 0;
  // A pending edit lands (and re-sorts) first: the match is then placed on the rows it finds.
  EndCellEdit(true);
  int32_t tab = CurrentTab(FTabs);
  TSearchRequest request = ClassifySearchRequest(FSearchText, FSearchFlags, FSearchTab, text, flags, tab);
  TSearchPattern pattern = MakeSearchPattern(text, flags);
  FSearchText = text;
  FSearchFlags = request.storedFlags;
  FSearchTab = tab;
  if (tab == 1) SearchTextPage(*this, request, pattern);
  else SearchGrid(*this, request, pattern);
  return 0;
}

void TJsonViewer::SelectFoundCell(int32_t row, int32_t col) {
  SelectOnlyRow(row);
  SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  SetCurrentCell(row, col, true);
  SetFocus(FGrid);
}

} // namespace quorvel
