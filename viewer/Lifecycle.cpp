// How a viewer comes into being and goes away: the entries behind the
// exports, the window class, the creation and the destruction sequence.
#include "viewer/uViewer.h"

#include <iterator>
#include <stdexcept>

#include "host/IniSettings.h"
#include "model/JsonLoader.h"
#include "model/JsonNode.h"
#include "viewer/Guard.h"
#include "viewer/Win32Controls.h"

namespace quorvel {

namespace {

const wchar_t kViewerClass[] = L"QuorvelQebViewer";
const wchar_t kEndingViewer[] = L"QuorvelEndingViewer";

// The class's atom once registered: a window's class is told by it without
// reading and comparing names.
ATOM ViewerClassAtom = 0;

// The class points into this library; a later load of the library into the
// same process must be able to register it afresh. Unregistered whatever the
// atom says: two threads making their first viewers at once both register,
// and the one that loses clears it.
struct ViewerClassRelease {
  ~ViewerClassRelease() { UnregisterClassW(kViewerClass, LibraryModule()); }
} viewerClassRelease;

HMENU ControlId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

HWND MakeControl(const wchar_t* className, DWORD style, HWND parent, int id) {
  return CreateWindowExW(0, className, L"", style, 0, 0, 100, 100, parent, ControlId(id), LibraryModule(), nullptr);
}

void InsertTab(HWND tabs, int index, const wchar_t* text) {
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text);
  SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

} // namespace

// Looked up once: every message of every control asks for it.
HINSTANCE LibraryModule() {
  static const HINSTANCE module = [] {
    HMODULE found = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryModule), &found);
    return found;
  }();
  return module;
}

int32_t ChooseInt(bool condition, int32_t ifTrue, int32_t ifFalse) { return condition ? ifTrue : ifFalse; }

// Only a window of this library's viewer class carries a viewer in its user
// data; any other window the host passes in is left alone.
TJsonViewer* ViewerFromWindow(HWND window) {
  if (!window) return nullptr;
  // The class registered here is told by its atom; names are read only for a
  // class of that name that this library could not register.
  if (!ViewerClassAtom || static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM)) != ViewerClassAtom) {
    wchar_t name[32];
    int n = GetClassNameW(window, name, 32);
    if (n != static_cast<int>(std::size(kViewerClass)) - 1 || lstrcmpW(name, kViewerClass) != 0) return nullptr;
  }
  if (reinterpret_cast<HINSTANCE>(GetClassLongPtrW(window, GCLP_HMODULE)) != LibraryModule()) return nullptr;
  return reinterpret_cast<TJsonViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void RegisterViewerClass() {
  if (ViewerClassAtom) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = 0;
  wc.lpfnWndProc = ViewerWndProc;
  wc.hInstance = LibraryModule();
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kViewerClass;
  ViewerClassAtom = RegisterClassExW(&wc);
}

TJsonViewer::TJsonViewer(HWND parent, const std::u16string& fileName, int32_t) {
  try {
    FDpi = GetWindowDpi(parent);
    FFontSize = ReadIniInteger(u"font-size", 16);
    FSplitterPos = ScaleUI(ReadIniInteger(u"splitter-position", 200));
    if (ScaleUI(110) > FSplitterPos) FSplitterPos = ScaleUI(110);

    FDragOffset = 0;
    FSortColumn = -1;
    FCurRow = 0;
    FCurCol = 0;
    FEditBrush.reset();
    FOldFilterProc = nullptr;
    FCellEditor = nullptr;
    FEditMode = false;
    FModified = false;

    FSavedFlatViewLevel = ReadIniInteger(u"FlatViewLevel", 0);
    FFlatViewLevel = FSavedFlatViewLevel < 0 ? 0 : FSavedFlatViewLevel;

    FLevelMenu.reset(CreatePopupMenu());
    if (FLevelMenu) {
      AppendMenuW(FLevelMenu.get(), MF_STRING, cmdFlatLevel0, L"0");
      AppendMenuW(FLevelMenu.get(), MF_STRING, cmdFlatLevel1, L"1");
      AppendMenuW(FLevelMenu.get(), MF_STRING, cmdFlatLevel2, L"2");
    }

    FEndingEdit = false;
    FHighlighting = false;
    FTextDirty = true;
    FFileName = fileName;
    FFilterRow = ReadIniInteger(u"filter-row", 1) != 0;
    FDarkTheme = ReadIniInteger(u"dark-theme", 0) != 0;

    int32_t tolerant = ReadIniInteger(u"parse-mode", 0);
    int32_t limit = ReadIniInteger(u"max-file-size", 1000000);
    TLoadFacts facts;
    if (!LoadJsonFile(fileName, limit, tolerant, FRoot, FEncodingName, facts))
      throw TLoadError("JSON could not be loaded");
    FMalformed = facts.Malformed;
    FTextAfterValue = facts.TextAfterValue;
    FReadReplaced = facts.Replaced;
    FReadUnreadBytes = facts.UnreadBytes;
    FFileStamp = facts.Stamp;

    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES |
                                                 ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    LoadLibraryW(L"msftedit.dll");
    RegisterViewerClass();

    FWindow = CreateWindowExW(WS_EX_CONTROLPARENT, kViewerClass, L"quorvel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              0, 0, 100, 100, parent, nullptr, LibraryModule(), nullptr);
    if (FWindow) SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    FTree = MakeControl(WC_TREEVIEWW,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS,
                        FWindow, kTreeId);
    FOldTreeProc = Subclass(FTree, TreeWndProc, this);

    FTabs = MakeControl(WC_TABCONTROLW, WS_CHILD | WS_VISIBLE | WS_TABSTOP, FWindow, kTabsId);
    FOldTabProc = Subclass(FTabs, TabsWndProc, this);
    InsertTab(FTabs, 0, L"Grid");
    InsertTab(FTabs, 1, L"Text");

    FGrid = MakeControl(WC_LISTVIEWW,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, FTabs,
                        kGridId);
    FOldGridProc = Subclass(FGrid, GridWndProc, this);
    int32_t noGridLines = ReadIniInteger(u"disable-grid-lines", 0);
    DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER |
                     static_cast<DWORD>(ChooseInt(noGridLines == 0, LVS_EX_GRIDLINES, 0));
    SendMessageW(FGrid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(extended));

    {
      TTextPageLock lock;  // it is made with a font of its own
      FTextView = MakeControl(L"RICHEDIT50W",
                              WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                                  ES_AUTOHSCROLL | ES_READONLY,
                              FTabs, kTextViewId);
      FOldTextProc = Subclass(FTextView, TextViewWndProc, this);
    }

    FStatusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", FWindow, kStatusBarId);

    CreateFonts();
    SetupStatusParts();

    SendMessageW(FTabs, TCM_SETCURSEL, static_cast<WPARAM>(ReadIniInteger(u"tab-no", 0)), 0);
    ShowWindow(FGrid, ChooseInt(CurrentTab(FTabs) == 0, SW_SHOW, SW_HIDE));
    ShowWindow(FTextView, ChooseInt(CurrentTab(FTabs) == 1, SW_SHOW, SW_HIDE));

    FSavedSplitterPos = FSplitterPos;
    FSavedDarkTheme = FDarkTheme;
    FSavedFilterRow = FFilterRow;
    FSavedFontSize = FFontSize;
    FSavedTabNo = CurrentTab(FTabs);

    // The controls take their places before the tree is filled: under Wine a
    // tree filled at its first small size pays several times over for its
    // items, once when they are added and again when it is resized.
    ApplyColors();
    LayoutControls();
    FillTree();
  } catch (...) {
    Destroy(false);
    throw;
  }
}

// A viewer whose window was never made was never shown: the host got 0 as for
// a failed load, so it writes nothing either.
TJsonViewer::~TJsonViewer() { Destroy(FWindow != nullptr); }

void TJsonViewer::Detach(bool writeBack) {
  Guarded("Destroy: cell edit", [&] { EndCellEdit(false); });
  if (FWindow) KillTimer(FWindow, kFilterTimerId);

  if (writeBack) {
    Guarded("Destroy: write-back", [&] {
      if (FSplitterPos != FSavedSplitterPos) WriteIniInteger(u"splitter-position", UnscaleUI(FSplitterPos));
      if (FDarkTheme != FSavedDarkTheme) WriteIniInteger(u"dark-theme", FDarkTheme ? 1 : 0);
      if (FFilterRow != FSavedFilterRow) WriteIniInteger(u"filter-row", FFilterRow ? 1 : 0);
      if (FFontSize != FSavedFontSize) WriteIniInteger(u"font-size", FFontSize);
      int32_t tab = CurrentTab(FTabs);
      if (tab != FSavedTabNo) WriteIniInteger(u"tab-no", tab);
      if (FFlatViewLevel != FSavedFlatViewLevel) WriteIniInteger(u"FlatViewLevel", FFlatViewLevel);
    });
    // Written once: the file holds these values now.
    FSavedSplitterPos = FSplitterPos;
    FSavedDarkTheme = FDarkTheme;
    FSavedFilterRow = FFilterRow;
    FSavedFontSize = FFontSize;
    FSavedTabNo = CurrentTab(FTabs);
    FSavedFlatViewLevel = FFlatViewLevel;
  }

  for (HWND edit : FFilterEdits)
    if (edit && IsWindow(edit)) DestroyWindow(edit);
  FFilterEdits.clear();

  Unsubclass(FCellEditor, CellEditorWndProc, FOldEditorProc);
  Unsubclass(FTree, TreeWndProc, FOldTreeProc);
  Unsubclass(FTabs, TabsWndProc, FOldTabProc);
  Unsubclass(FGrid, GridWndProc, FOldGridProc);
  Unsubclass(FTextView, TextViewWndProc, FOldTextProc);
  for (HWND control : {FTree, FTabs, FGrid, FTextView, FCellEditor})
    if (control && IsWindow(control)) SetWindowLongPtrW(control, GWLP_USERDATA, 0);
  if (FWindow && IsWindow(FWindow)) SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
}

void TJsonViewer::Destroy(bool writeBack) {
  // Each step copes with what was never made; a second run finds nothing left.
  Detach(writeBack);

  // Nothing may keep pointing into the document once it is gone.
  FCurrentNode = nullptr;
  FCells.clear();  // texts not made yet would be made from the nodes
  FRowNodes.clear();
  FViewRowNodes.clear();
  FCellNodes.clear();
  FreeNode(FRoot);
  FRoot = nullptr;

  if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
  FWindow = FTree = FTabs = FGrid = FTextView = FStatusBar = FCellEditor = nullptr;

  // A font or brush goes only after the windows that use it are gone.
  FNormalFont.reset();
  FBoldFont.reset();
  FFont.reset();
  FEditBrush.reset();
  FLevelMenu.reset();
}

// A document that cannot be loaded answers 0 as documented; any other
// failure also answers 0, through the export's guard, which records it.
HWND CreateViewer(HWND parent, const std::u16string& fileName, int showFlags) {
  try {
    TJsonViewer* viewer = new TJsonViewer(parent, fileName, showFlags);
    HWND window = viewer->FWindow;
    // Without a window the host can never close it; it changed nothing worth keeping.
    if (!window) delete viewer;
    return window;
  } catch (const TLoadError&) {
    return nullptr;
  }
}

// The host may destroy its own window, and the viewer's with it, without
// closing the viewer first. At the first message of that destruction the
// viewer lets go of its windows while they still answer (writing its settings
// back, asking nothing); at the last one it frees itself. The object waits in
// a window property meanwhile, where no window procedure looks for a viewer.
bool EndViewerWithItsWindow(HWND window, UINT message) {
  if (message != WM_DESTROY && message != WM_NCDESTROY) return false;
  if (TJsonViewer* viewer = ViewerFromWindow(window)) {
    // Seen first at the last message, its controls are gone: nothing to read back.
    viewer->Detach(message == WM_DESTROY);
    SetPropW(window, kEndingViewer, viewer);
  }
  if (message == WM_NCDESTROY) {
    auto* viewer = static_cast<TJsonViewer*>(RemovePropW(window, kEndingViewer));
    if (viewer) {
      viewer->FWindow = nullptr;  // going already: nothing left to destroy or write
      // A close whose question is open frees the viewer itself when it returns;
      // so does the command whose delete question is open.
      if (!viewer->FClose.Closing && viewer->FClose.Asking) {
        viewer->FClose.Closing = true;
        viewer->FClose.Deferred = true;
      } else if (!viewer->FClose.Closing) {
        delete viewer;
      }
    }
  }
  return true;
}

namespace {

// Closing cannot be refused: whatever the question or the save does, the
// viewer goes. A viewer whose window is gone already asks nothing.
void EndViewer(TJsonViewer* viewer) {
  if (viewer->FWindow) Guarded("CloseViewer: save question", [&] { viewer->PromptSaveOnClose(); });
  delete viewer;
}

} // namespace

void CloseViewer(HWND window) {
  TJsonViewer* viewer = ViewerFromWindow(window);
  if (!viewer || viewer->FClose.Closing) return;
  // The host's messages keep running while the close question is open; a
  // second close request then must not free the viewer under the first.
  viewer->FClose.Closing = true;
  // So they do while a delete question is open: the viewer must outlive it.
  if (viewer->FClose.Asking) {
    viewer->FClose.Deferred = true;
    return;
  }
  EndViewer(viewer);
}

void RunDeferredClose(TJsonViewer* viewer) {
  if (!viewer || !viewer->FClose.Deferred || viewer->FClose.Asking) return;
  viewer->FClose.Deferred = false;
  EndViewer(viewer);
}

int SearchViewerText(HWND window, const std::u16string& text, int flags) {
  TJsonViewer* viewer = ViewerFromWindow(window);
  if (!viewer) return 0;
  return viewer->SearchText(text, flags);
}

} // namespace quorvel
