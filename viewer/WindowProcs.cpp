// The seven window procedures through which every message enters a viewer,
// and the routing of the notifications that reach the viewer window.
#include "viewer/uViewer.h"

#include <windowsx.h>

#include "viewer/Guard.h"
#include "viewer/Win32Controls.h"

namespace quorvel {

namespace {

// Every message of a viewer's windows enters through one of the procedures below, each run inside
// Guarded; each finds its viewer in the window's user data and falls back to default handling when
// there is none. A control procedure acts on a few messages itself, mostly keys sent first to
// HandleKeyDown, and passes the rest to the control's previous procedure. The viewer window's
// WM_NOTIFY goes to RouteNotify, which picks the handler by the sender's id and the notification
// code; the tab control forwards its own notifications there. Procedures that call back into a
// control whose message may run long look the viewer up again afterwards. Text view messages,
// apart from those that may open a menu, run under the text page lock so that another thread's
// text page work does not overlap them. The constant here counts as a scrolling message for the
// text view, so visible text is highlighted again after it.
constexpr UINT kRichEditScrollCaret = WM_USER + 49;

// The viewer of one of its controls: every control the viewer subclasses
// carries it in its user data (cleared when the viewer lets go), so that each
// message finds it in constant time.
TJsonViewer* ControlViewer(HWND window) {
  // Null when no viewer is set or it has been cleared; every caller then falls back to
  // DefWindowProcW.
  return reinterpret_cast<TJsonViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A control without a previous procedure gets the default handling instead.
LRESULT CallPrevious(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!previous) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

// The band starts at FSplitterPos and is Scale(8) wide, end excluded: at a scale of 1 with
// FSplitterPos 300 it covers x 300 to 307.
bool InSplitterBand(const TJsonViewer& viewer, int x) {
  return x >= viewer.FSplitterPos && x < viewer.FSplitterPos + viewer.Scale(8);
}

// Only EN_CHANGE from an existing filter box counts: with 3 boxes the ids are 1000 to 1002, and id
// 1003 or any other code is not a filter change.
bool IsFilterChange(const TJsonViewer& viewer, WPARAM wParam) {
  int id = LOWORD(wParam);
  return id >= kFirstFilterId && id < kFirstFilterId + static_cast<int>(viewer.FFilterEdits.size()) &&
         HIWORD(wParam) == EN_CHANGE;
}

// Runs on TCN_SELCHANGE, with page 0 the grid and page 1 the text. The text is rebuilt only when
// marked dirty, and the selection moves to the page being shown before the pages' visibility is
// switched.
void SwitchTab(TJsonViewer& viewer) {
  // The next search starts over on the page now showing, also after a switch back.
  viewer.FSearchText.clear();
  if (CurrentTab(viewer.FTabs) == 1) {
    if (viewer.FTextDirty) viewer.ShowNodeText(viewer.FCurrentNode);
    viewer.SelectCellTextInTextView();
  } else {
    viewer.SelectGridCellForTextSelection();
  }
  // Each page is shown only while its tab is current; the layout is then redone for the page now
  // showing.
  ShowWindow(viewer.FGrid, ChooseInt(CurrentTab(viewer.FTabs) == 0, SW_SHOW, SW_HIDE));
  ShowWindow(viewer.FTextView, ChooseInt(CurrentTab(viewer.FTabs) == 1, SW_SHOW, SW_HIDE));
  viewer.LayoutControls();
  viewer.HighlightVisibleText();
}

// The grid owns no texts: each visible cell is asked for and copied from FCells.
void AnswerCellText(const TJsonViewer& viewer, NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  // Nothing is written unless text is asked for and the buffer has room for at least the NUL.
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax < 1) return;
  int row = item.iItem;
  int col = item.iSubItem;
  // The list row is a view row, mapped through FViewRows to a data row; a row, column or data row
  // out of range leaves the buffer as the grid gave it.
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= viewer.FViewRows.size()) return;
  int32_t dataRow = viewer.FViewRows[static_cast<size_t>(row)];
  if (dataRow < 0 || static_cast<size_t>(dataRow) >= viewer.FCells.size()) return;
  const TUnicodeRow& cells = viewer.FCells[static_cast<size_t>(dataRow)];
  if (static_cast<size_t>(col) >= cells.size()) return;
  // As much as the buffer takes: a long value is not made whole to be shown.
  TCellText text = viewer.FCells.Prefix(static_cast<size_t>(dataRow), static_cast<size_t>(col),
                                        static_cast<size_t>(item.cchTextMax - 1));
  // maxChars is cchTextMax - 1, so the NUL always fits: with cchTextMax 260 at most 259 characters
  // are copied and the NUL goes at index text.size(). Copying through char16_t relies on wchar_t
  // having the same size on Windows.
  std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(item.pszText));
  item.pszText[text.size()] = L'\0';
}

// Answers 0 except where a notification's answer matters: the custom-draw results and the -1 for a
// find request.
LRESULT RouteNotify(TJsonViewer& viewer, NMHDR* header) {
  if (!header) return 0;
  HWND gridHeader = GridHeader(viewer.FGrid);
  UINT code = header->code;
  UINT_PTR id = header->idFrom;
  // A width change or the end of a drag on a divider moves the filter boxes at once, since the
  // header already knows the new widths then.
  if (gridHeader && header->hwndFrom == gridHeader && (code == HDN_ITEMCHANGEDW || code == HDN_ENDTRACKW)) {
    viewer.PositionFilterEdits();
  } else if (gridHeader && header->hwndFrom == gridHeader && code == static_cast<UINT>(HDN_ENDDRAG)) {
    // The header takes the new order only after this notification returns.
    PostMessageW(viewer.FWindow, WM_POSITION_FILTER_EDITS, 0, 0);
  } else if (id == kGridId && (code == static_cast<UINT>(LVN_ODFINDITEMW) || code == static_cast<UINT>(LVN_ODFINDITEMA))) {
    // Typing in the grid finds no row: an answer of 0 would select row 0.
    return -1;
  } else if (id == kTreeId && code == TVN_ITEMEXPANDINGW) {
    auto* tree = reinterpret_cast<NMTREEVIEWW*>(header);
    // Only expansions are passed on; a collapse leaves the tree to itself.
    if (tree->action == TVE_EXPAND) viewer.ExpandTreeNode(tree->itemNew.hItem);
  } else if (id == kTreeId && code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    return viewer.DrawTreeItem(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
  } else if (id == kTreeId && code == TVN_SELCHANGEDW) {
    viewer.ShowSelectedNode();
  } else if (id == kTabsId && code == static_cast<UINT>(TCN_SELCHANGE)) {
    SwitchTab(viewer);
  } else if (id == kGridId && code == static_cast<UINT>(LVN_COLUMNCLICK)) {
    // Any open edit ends as Enter would end it before the rows are sorted by the clicked column.
    viewer.EndCellEdit(true);
    viewer.SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
  } else if (id == kGridId && code == LVN_GETDISPINFOW) {
    AnswerCellText(viewer, *reinterpret_cast<NMLVDISPINFOW*>(header));
  } else if (id == kGridId && code == static_cast<UINT>(NM_CLICK)) {
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
    // A click makes the clicked cell current; with Alt held, a link in that cell is opened.
    viewer.SetCurrentCell(click->iItem, click->iSubItem, false);
    if (GetKeyState(VK_MENU) < 0) viewer.OpenLinkInCurrentCell();
  } else if (id == kGridId && code == static_cast<UINT>(NM_DBLCLK)) {
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
    viewer.SetCurrentCell(click->iItem, click->iSubItem, false);
    // In edit mode a double click starts editing the cell; otherwise it selects the tree item that
    // belongs to the row.
    if (viewer.FEditMode) viewer.BeginCellEdit(click->iItem, click->iSubItem);
    else viewer.SelectTreeItemForRow(click->iItem);
  } else if (id == kGridId && code == static_cast<UINT>(LVN_ITEMCHANGED)) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // Only a row becoming selected moves the current cell, and the current column stays as it was.
    if (change->uNewState & LVIS_SELECTED) viewer.SetCurrentCell(change->iItem, viewer.FCurCol, false);
  } else if (id == kGridId && code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    return viewer.DrawGridCell(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
  } else if (id == kStatusBarId && code == static_cast<UINT>(NM_CLICK)) {
    // Only a click on the flat-level part of the status bar opens the level menu.
    if (reinterpret_cast<NMMOUSE*>(header)->dwItemSpec == sbFlat) viewer.ShowLevelMenu();
  }
  return 0;
}

// A message answered here returns at once; one that breaks out of the switch gets the default
// handling at the end.
LRESULT ViewerMessage(TJsonViewer& viewer, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      viewer.LayoutControls();
      return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client = {};
      GetClientRect(window, &client);
      // The whole client area is filled with the splitter colour; answering 1 tells Windows the
      // background is erased.
      SetBkColor(dc, viewer.FSplitterColor);
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
      return 1;
    }
    case WM_SETCURSOR:
      // Only over the client area does the splitter band change the cursor; elsewhere the default
      // cursor stays.
      if (LOWORD(lParam) == HTCLIENT) {
        POINT point = {};
        GetCursorPos(&point);
        ScreenToClient(window, &point);
        if (InSplitterBand(viewer, point.x)) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
          return 1;
        }
      }
      break;
    case WM_NOTIFY:
      return RouteNotify(viewer, reinterpret_cast<NMHDR*>(lParam));
    case WM_SETFOCUS:
      // The host focuses the window it got from ListLoadW: the keys belong to its content.
      viewer.FocusContent();
      return 0;
    case WM_CONTEXTMENU:
      viewer.ShowContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_KEYDOWN:
      if (viewer.HandleKeyDown(static_cast<int32_t>(wParam))) return 0;
      break;
    case WM_COMMAND:
      if (IsFilterChange(viewer, wParam)) {
        // A change in a filter box only starts the filter timer; filtering runs when the timer
        // message comes.
        viewer.StartFilterTimer();
      } else {
        viewer.HandleCommand(LOWORD(wParam));
        // A close that came during a delete question; the viewer may be gone afterwards.
        RunDeferredClose(&viewer);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kFilterTimerId) {
        // Killed first so the timer fires once per run of changes; a new change starts it again.
        KillTimer(window, kFilterTimerId);
        viewer.ApplyFilter(false);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (viewer.FDragging) {
        // The offset from the grab keeps the band under the pointer: grabbed at x 305 with
        // FSplitterPos 300 the offset is 5, so moving to x 400 puts the splitter at 395.
        viewer.FSplitterPos = GET_X_LPARAM(lParam) - viewer.FDragOffset;
        viewer.LayoutControls();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (InSplitterBand(viewer, GET_X_LPARAM(lParam))) {
        viewer.FDragOffset = GET_X_LPARAM(lParam) - viewer.FSplitterPos;
        viewer.FDragging = true;
        // Capture keeps the moves coming while the pointer leaves the window; losing it ends the
        // drag.
        SetCapture(window);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (viewer.FDragging) {
        viewer.FDragging = false;
        ReleaseCapture();
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      // Each wheel message with Ctrl held changes the font size by one step, whatever the size of
      // the delta.
      if (GetKeyState(VK_CONTROL) < 0 || (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL)) {
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        viewer.SetFontSize(delta > 0 ? viewer.FFontSize + 1 : viewer.FFontSize - 1);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      viewer.FDragging = false;
      break;
    case WM_DPICHANGED:
      // The low word of wParam is the new horizontal DPI.
      viewer.ChangeDpi(LOWORD(wParam));
      return 0;
    case WM_REFRESH_TEXT_TAB:
      viewer.RefreshTextTab();
      return 0;
    case WM_POSITION_FILTER_EDITS:
      // A header may place its items anew only when it paints: let it paint first.
      if (viewer.FGrid) UpdateWindow(GridHeader(viewer.FGrid));
      viewer.PositionFilterEdits();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// No exception may reach the host from here: each procedure ends a failed
// message with 0, and the guard records it.

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("ViewerWndProc", LRESULT{0}, [&]() -> LRESULT {
    // When this returns true the message gets default handling and the viewer is not touched.
    if (EndViewerWithItsWindow(window, message)) return DefWindowProcW(window, message, wParam, lParam);
    // Only the viewer class has this procedure: its user data is the viewer.
    auto* viewer = reinterpret_cast<TJsonViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    return ViewerMessage(*viewer, window, message, wParam, lParam);
  });
}

LRESULT CALLBACK TreeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("TreeWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_KEYDOWN && viewer->HandleKeyDown(static_cast<int32_t>(wParam))) return 0;
    return CallPrevious(viewer->FOldTreeProc, window, message, wParam, lParam);
  });
}

LRESULT CALLBACK TabsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("TabsWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_NOTIFY:
        // Forwarded so that notifications from the tab control's children reach RouteNotify in the
        // viewer window.
        return SendMessageW(viewer->FWindow, WM_NOTIFY, wParam, lParam);
      case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Edit controls that are children of the tab control are drawn in the filter colours on
        // the viewer's edit brush.
        SetTextColor(dc, viewer->FFilterTextColor);
        SetBkColor(dc, viewer->FFilterBackColor);
        return reinterpret_cast<LRESULT>(viewer->FEditBrush.get());
      }
      case WM_KEYDOWN:
        if (viewer->HandleKeyDown(static_cast<int32_t>(wParam))) return 0;
        break;
      case WM_COMMAND:
        if (IsFilterChange(*viewer, wParam)) {
          viewer->StartFilterTimer();
          return 0;
        }
        break;
    }
    return CallPrevious(viewer->FOldTabProc, window, message, wParam, lParam);
  });
}

LRESULT CALLBACK GridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("GridWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NOTIFY) {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      HWND gridHeader = GridHeader(window);
      // The viewer draws the header items itself whenever DrawHeaderItem takes the message;
      // otherwise the grid's own handling goes on.
      if (header && gridHeader && header->hwndFrom == gridHeader && header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        LRESULT answer = 0;
        if (viewer->DrawHeaderItem(reinterpret_cast<NMCUSTOMDRAW*>(lParam), answer)) return answer;
      }
    }
    // Scrolling ends any cell edit first, as Enter would end it.
    if (message == WM_HSCROLL || message == WM_VSCROLL || message == WM_MOUSEWHEEL) viewer->EndCellEdit(true);
    if (message == WM_KEYDOWN && viewer->HandleKeyDown(static_cast<int32_t>(wParam))) return 0;
    LRESULT result = CallPrevious(viewer->FOldGridProc, window, message, wParam, lParam);
    // After a scroll or a width change the filter boxes are moved to follow the columns.
    if (message == WM_HSCROLL || message == LVM_SCROLL || message == LVM_SETCOLUMNWIDTH) {
      // Found again: the message may have run long enough for the host to close the viewer.
      viewer = ControlViewer(window);
      if (viewer) viewer->PositionFilterEdits();
    }
    return result;
  });
}

namespace {

// One critical section, shared by every viewer, made at start-up and deleted at shutdown;
// TTextPageLock enters and leaves it.
struct TTextPageSection {
  CRITICAL_SECTION FSection;
  TTextPageSection() { InitializeCriticalSection(&FSection); }
  ~TTextPageSection() { DeleteCriticalSection(&FSection); }
} TextPageSection;

// Messages that may open a menu or a modal loop: another thread's text page
// must not wait for it to end.
bool MayRunModalLoop(UINT message) {
  return message == WM_CONTEXTMENU || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ||
         message == WM_NCRBUTTONDOWN || message == WM_NCRBUTTONUP;
}

} // namespace

TTextPageLock::TTextPageLock() { EnterCriticalSection(&TextPageSection.FSection); }
TTextPageLock::~TTextPageLock() { LeaveCriticalSection(&TextPageSection.FSection); }

LRESULT CALLBACK TextViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("TextViewWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_KEYDOWN && viewer->HandleKeyDown(static_cast<int32_t>(wParam))) return 0;
    bool movingKey = message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR ||
                                               wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END);
    LRESULT result = 0;
    // Menu and right-button messages run without the lock, so another thread waiting on the text
    // page is not held for as long as a menu stays open.
    if (MayRunModalLoop(message)) {
      result = CallPrevious(viewer->FOldTextProc, window, message, wParam, lParam);
    } else {
      TTextPageLock lock;
      result = CallPrevious(viewer->FOldTextProc, window, message, wParam, lParam);
    }
    // After the view may have scrolled or resized, the highlighting is redone for the text now
    // visible.
    if (message == WM_VSCROLL || message == WM_MOUSEWHEEL || movingKey || message == kRichEditScrollCaret ||
        message == WM_SIZE) {
      viewer = ControlViewer(window);
      if (viewer) viewer->HighlightVisibleText();
    }
    return result;
  });
}

LRESULT CALLBACK FilterEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("FilterEditWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_KEYDOWN) {
      // Ctrl+Tab goes to the viewer's keys; Escape leaves the filter box for the grid without
      // changing it.
      if (GetKeyState(VK_CONTROL) < 0 && wParam == VK_TAB) {
        if (viewer->HandleKeyDown(VK_TAB)) return 0;
      } else if (wParam == VK_ESCAPE) {
        SetFocus(viewer->FGrid);
        return 0;
      }
    }
    return CallPrevious(viewer->FOldFilterProc, window, message, wParam, lParam);
  });
}

LRESULT CALLBACK CellEditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded("CellEditorWndProc", LRESULT{0}, [&]() -> LRESULT {
    TJsonViewer* viewer = ControlViewer(window);
    if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_KEYDOWN) {
      // The character a key makes follows its key-down: a key acted on here
      // types nothing (Ctrl+Space would add a blank, Enter on a refused text a CR).
      viewer->FEdit.KeyHandled = false;
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        viewer->FEdit.KeyHandled = true;
        viewer->EndCellEdit(wParam == VK_RETURN);
        // The keyboard goes on in the grid once the editor is gone.
        if (!viewer->FCellEditor) SetFocus(viewer->FGrid);
        return 0;
      }
      if (viewer->HandleKeyDown(static_cast<int32_t>(wParam))) {
        viewer->FEdit.KeyHandled = true;
        return 0;
      }
    } else if (message == WM_CHAR && viewer->FEdit.KeyHandled) {
      viewer->FEdit.KeyHandled = false;
      return 0;
    } else if (message == WM_KEYUP) {
      viewer->FEdit.KeyHandled = false;
    } else if (message == WM_KILLFOCUS) {
      // Losing the focus ends the edit as Enter would end it; the previous procedure does not see
      // this message.
      viewer->EndCellEdit(true);
      return 0;
    }
    return CallPrevious(viewer->FOldEditorProc, window, message, wParam, lParam);
  });
}

} // namespace quorvel
