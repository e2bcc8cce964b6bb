// The text page: filling the text view lazily with the shown node's indented
// JSON, colouring the lines on screen, and carrying the selection between the
// grid and the text.
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/IniSettings.h"
#include "model/JsonWriters.h"
#include "viewer/CopyCommandsLogic.h"
#include "viewer/TextPageLogic.h"
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

namespace quorvel {

namespace {

// At most this many lines below the first visible one are coloured.
constexpr int32_t kMaxColoredLines = 1000;

struct TStreamSource {
  const char16_t* next;
  size_t left;  // characters
};

DWORD CALLBACK StreamText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written) {
  auto* source = reinterpret_cast<TStreamSource*>(cookie);
  size_t count = std::min(source->left, static_cast<size_t>(size) / sizeof(char16_t));
  // A CR LF pair cut between two pieces would read as two line breaks.
  if (count > 1 && count < source->left && source->next[count - 1] == u'\r') --count;
  std::memcpy(buffer, source->next, count * sizeof(char16_t));
  source->next += count;
  source->left -= count;
  *written = static_cast<LONG>(count * sizeof(char16_t));
  return 0;
}

// The text view's window text, at most its first kTextSyncCharLimit characters.
std::u16string PageText(HWND textView) {
  std::vector<wchar_t> buffer(static_cast<size_t>(kTextSyncCharLimit) + 1);
  auto count = static_cast<size_t>(SendMessageW(textView, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  count = std::min(count, static_cast<size_t>(kTextSyncCharLimit));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), count);
}

int32_t FirstSelectedRow(HWND grid) {
  return static_cast<int32_t>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Holds a colouring pass's effects on the control together: the user's
// selection and scroll position come back and the control repaints once,
// however the pass ends. The position is kept as the first visible line: the
// rich edit's pixel scroll position has 16 bits and wraps in a long text.
class TColoringPass {
 public:
  TColoringPass(HWND textView, bool& running) : view_(textView), running_(running) {
    running_ = true;
    SendMessageW(view_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection_));
    firstLine_ = FirstVisibleLine();
    SCROLLINFO horizontal = HorizontalPosition();
    if (GetScrollInfo(view_, SB_HORZ, &horizontal)) left_ = horizontal.nPos;
  }
  ~TColoringPass() {
    SendMessageW(view_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection_));
    LRESULT lines = firstLine_ - FirstVisibleLine();
    if (lines != 0) SendMessageW(view_, EM_LINESCROLL, 0, lines);
    SCROLLINFO horizontal = HorizontalPosition();
    if (GetScrollInfo(view_, SB_HORZ, &horizontal) && horizontal.nPos != left_ && left_ >= 0 && left_ <= 0xFFFF)
      SendMessageW(view_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, left_), 0);
    running_ = false;
  }
  TColoringPass(const TColoringPass&) = delete;
  TColoringPass& operator=(const TColoringPass&) = delete;

 private:
  LRESULT FirstVisibleLine() const { return SendMessageW(view_, EM_GETFIRSTVISIBLELINE, 0, 0); }
  static SCROLLINFO HorizontalPosition() {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    return info;
  }
  HWND view_;
  bool& running_;
  CHARRANGE selection_ = {};
  LRESULT firstLine_ = 0;
  int left_ = -1;
  TRedrawScope redraw_{view_, RDW_INVALIDATE};  // last: drawing resumes after the rest is back
};

// A rich edit may take seconds to delete a text of many lines (Wine's grows
// with the square of their number), while a new control costs next to
// nothing: above this many lines the text view is made anew instead.
constexpr LRESULT kMostLinesReplaced = 2000;

// The text view made anew, empty, in the old one's place, with its style,
// font, colours, procedure and focus; the old one is destroyed.
void RenewTextView(TJsonViewer& viewer) {
  HWND old = viewer.FTextView;
  HWND parent = GetParent(old);
  RECT place = {};
  GetWindowRect(old, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(old, GWL_STYLE));
  TTextPageLock lock;  // until the new page is subclassed, which then takes it
  HWND fresh = CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(old, GWL_EXSTYLE)), L"RICHEDIT50W", L"", style,
                               place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextViewId)), LibraryModule(), nullptr);
  if (!fresh) return;
  bool focused = GetFocus() == old;
  SetWindowPos(fresh, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(viewer.FFont.get()), FALSE);
  SendMessageW(fresh, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(viewer.FBackColor));
  // The old control leaves with its own procedure and no viewer.
  Unsubclass(old, TextViewWndProc, viewer.FOldTextProc);
  SetWindowLongPtrW(old, GWLP_USERDATA, 0);
  viewer.FOldTextProc = Subclass(fresh, TextViewWndProc, &viewer);
  viewer.FTextView = fresh;
  DestroyWindow(old);
  if (focused) SetFocus(fresh);
}

} // namespace

void SetRichEditCharFormat(HWND wnd, int32_t start, int32_t len, COLORREF color, bool bold) {
  CHARRANGE range = {start, start + len};
  SendMessageW(wnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR | CFM_BOLD;
  format.crTextColor = color;
  format.dwEffects = bold ? CFE_BOLD : 0;
  SendMessageW(wnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void TJsonViewer::ShowNodeText(TJsonNode* node) {
  if (!node) return;
  std::u16string text = TextPageText(node);
  if (SendMessageW(FTextView, EM_GETLINECOUNT, 0, 0) > kMostLinesReplaced) RenewTextView(*this);

  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR | CFM_BOLD;
  format.crTextColor = FJsonTextColor;
  SendMessageW(FTextView, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  // Read-only: an undo record of the whole text would only cost time and memory.
  SendMessageW(FTextView, EM_SETUNDOLIMIT, 0, 0);
  SendMessageW(FTextView, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(std::max<size_t>(text.size() + 1, 32767)));
  TStreamSource source = {text.c_str(), text.size()};
  EDITSTREAM stream = {};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  stream.pfnCallback = StreamText;
  // Painted once, when the whole text is in.
  {
    TRedrawScope redraw(FTextView);
    SendMessageW(FTextView, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
  }

  FTextDirty = false;
  FTextPlain = true;
  FLastColoring = TColoring();
  HighlightVisibleText();
}

void TJsonViewer::RefreshTextTab() {
  if (CurrentTab(FTabs) != 1) return;
  if (FTextDirty) ShowNodeText(FCurrentNode);
  else HighlightVisibleText();
}

void TJsonViewer::HighlightVisibleText() {
  if (FHighlighting || !FTextView || !IsWindowVisible(FTextView)) return;
  auto first = static_cast<int32_t>(SendMessageW(FTextView, EM_GETFIRSTVISIBLELINE, 0, 0));
  auto start = static_cast<int32_t>(SendMessageW(FTextView, EM_LINEINDEX, static_cast<WPARAM>(first), 0));
  if (start < 0) return;
  // The last line whose top lies above the client area's bottom edge is the
  // one at the edge's last pixel row (or the text's last line).
  RECT client = {};
  GetClientRect(FTextView, &client);
  POINTL edge = {0, std::max<LONG>(client.bottom - 1, 0)};
  auto atEdge = static_cast<int32_t>(SendMessageW(FTextView, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&edge)));
  auto last = static_cast<int32_t>(SendMessageW(FTextView, EM_EXLINEFROMCHAR, 0, std::max(atEdge, start)));
  last = std::clamp(last, first, first + kMaxColoredLines);
  auto lastStart = static_cast<int32_t>(SendMessageW(FTextView, EM_LINEINDEX, static_cast<WPARAM>(last), 0));
  if (lastStart < 0) return;
  int32_t end = lastStart + static_cast<int32_t>(SendMessageW(FTextView, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0));
  if (end <= start) return;
  bool bold = ReadIniInteger(u"font-use-bold", 0) != 0;
  const TColoring coloring = {
      start, end, {FJsonTextColor, FJsonKeyColor, FJsonStringColor, FJsonBooleanColor, FJsonNullColor}, bold};
  if (coloring == FLastColoring) return;

  std::vector<wchar_t> buffer(static_cast<size_t>(end - start) + 1);
  TEXTRANGEW range = {{start, end}, buffer.data()};
  auto count = static_cast<size_t>(SendMessageW(FTextView, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
  std::u16string text =
      NormalizeLineBreaks(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), std::min(count, buffer.size() - 1)));

  TColoringPass pass(FTextView, FHighlighting);
  // A text as filled is in the base colour throughout already.
  if (!FTextPlain) SetRichEditCharFormat(FTextView, start, static_cast<int32_t>(text.size()), FJsonTextColor, false);
  FTextPlain = false;
  FLastColoring = TColoring();
  for (const TTextRun& run : ScanJsonColorRuns(text)) {
    COLORREF color = FJsonTextColor;
    bool runBold = false;
    switch (run.kind) {
      case TTextRunKind::Name: color = FJsonKeyColor; runBold = bold; break;
      case TTextRunKind::String: color = FJsonStringColor; break;
      case TTextRunKind::Boolean: color = FJsonBooleanColor; break;
      case TTextRunKind::Null: color = FJsonNullColor; runBold = bold; break;
    }
    SetRichEditCharFormat(FTextView, start + run.start, run.length, color, runBold);
  }
  FLastColoring = coloring;
}

void TJsonViewer::SelectCellTextInTextView() {
  int32_t row = FirstSelectedRow(FGrid);
  if (row < 0 || static_cast<size_t>(row) >= FViewRowNodes.size()) return;
  std::u16string search(ViewCellText(FCells, FViewRows, row, FCurCol));
  if (search.empty() || search == u"[Object]" || search == u"[Array]") {
    // A row's text longer than the part of the page searched is never found.
    bool complete = true;
    search = PrettyJsonPrefix(FViewRowNodes[static_cast<size_t>(row)], kTextSyncCharLimit + 1, complete);
    if (!complete) return;
  }
  int32_t start = 0, length = 0;
  if (!FindCellTextViewRange(PageText(FTextView), search, start, length)) return;
  CHARRANGE range = {start, start + length};
  SendMessageW(FTextView, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  SendMessageW(FTextView, EM_SCROLLCARET, 0, 0);
}

void TJsonViewer::SelectGridCellForTextSelection() {
  CHARRANGE selection = {};
  SendMessageW(FTextView, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMax <= selection.cpMin) return;
  std::u16string selected = TextViewRangeText(PageText(FTextView), selection.cpMin, selection.cpMax);
  if (selected.empty()) return;
  int32_t columns = ColumnCount(FGrid);
  auto rows = static_cast<int32_t>(FViewRows.size());
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < columns; ++col) {
      if (!CellMatchesSelection(ViewCellText(FCells, FViewRows, row, col), selected)) continue;
      LVITEMW state = {};
      state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      // Only the selected rows are walked: clearing all rows at once is slow on large tables.
      for (int32_t other = FirstSelectedRow(FGrid); other >= 0;
           other = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(other), LVNI_SELECTED)))
        SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(other), reinterpret_cast<LPARAM>(&state));
      auto focused = static_cast<int32_t>(SendMessageW(FGrid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      if (focused >= 0) SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&state));
      state.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(FGrid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
      SendMessageW(FGrid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
      SetCurrentCell(row, col, false);
      return;
    }
  }
}

} // namespace quorvel
