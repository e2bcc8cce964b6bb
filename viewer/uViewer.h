// The viewer: one TJsonViewer per viewer window. The class is declared here
// whole; its methods live in the viewer's rooms (Lifecycle, WindowProcs,
// Layout, TreePane, GridTable, ...), each in the file of its concern.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/Platform.h"
#include "viewer/Handles.h"
#include "viewer/TableTypes.h"
#include "viewer/TreePane.h"
#include "viewer/UnicodeRows.h"
#include "viewer/ViewerIds.h"
#include "viewer/Win32Controls.h"

namespace quorvel {

struct TFlatCollection;

static_assert(WM_REFRESH_TEXT_TAB == WM_USER + 2);
static_assert(sizeof(kFilterTimerId) == sizeof(UINT_PTR));

// A viewer's close against its delete questions: the host's messages run
// while a question is open, and a close that comes then must not free the
// viewer under it.
struct TCloseState {
  bool Closing = false;   // the close has begun; a second close request finds nothing to do
  bool Asking = false;    // a delete question is open: a close that comes meanwhile waits for its answer
  bool Deferred = false;  // a close came while a question was open; it runs once the command that asked returns
};

// What the open cell editor was made for: a commit goes into its node and
// the node's cell text in its data row, even when a sort or a filter pass
// moved the row.
struct TEditSession {
  TJsonNode* Node = nullptr;  // borrowed
  int32_t DataRow = -1;
  std::u16string StartText;  // the editor's text when it opened
  // A key-down that the editor's procedure acted on: the character that the
  // key makes is not typed into the editor.
  bool KeyHandled = false;

  void Open(TJsonNode* node, int32_t dataRow, std::u16string startText) {
    Node = node;
    DataRow = dataRow;
    StartText = std::move(startText);
    KeyHandled = false;
  }
  void Close() {
    Node = nullptr;
    DataRow = -1;
    StartText.clear();
  }
};

// The flat-table collection of FillTree's test whether the root makes a flat
// table, kept for the build of the root's table that follows at once.
class TKeptFlatTable {
 public:
  void Keep(std::shared_ptr<TFlatCollection> flat, TJsonNode* node, int32_t highest) {
    FFlat = std::move(flat);
    FNode = node;
    FHighest = highest;
  }
  // The kept collection when it is the one of node and highest (then no
  // longer kept); none otherwise.
  std::shared_ptr<TFlatCollection> Take(const TJsonNode* node, int32_t highest) {
    if (!FFlat || FNode != node || FHighest != highest) return nullptr;
    return std::move(FFlat);
  }
  void Drop() { FFlat.reset(); }

 private:
  std::shared_ptr<TFlatCollection> FFlat;
  const TJsonNode* FNode = nullptr;
  int32_t FHighest = 0;
};

// Everything of the class is open to the viewer's own rooms and window
// procedures; nothing outside viewer/ touches it.
class TJsonViewer {
 public:
  // Create: reads the settings of its state, loads the document and makes the
  // windows. Throws when the document cannot be loaded; what was made by then
  // is released (without writing any setting) before the exception leaves.
  TJsonViewer(HWND parent, const std::u16string& fileName, int32_t showFlags);
  // Destroy: writes back the settings that changed and frees everything.
  virtual ~TJsonViewer();
  TJsonViewer(const TJsonViewer&) = delete;
  TJsonViewer& operator=(const TJsonViewer&) = delete;

  // --- Fields, in declaration order ---
  HWND FWindow = nullptr;
  HWND FTree = nullptr;
  HWND FTabs = nullptr;
  HWND FGrid = nullptr;
  HWND FTextView = nullptr;
  HWND FStatusBar = nullptr;
  HWND FCellEditor = nullptr;
  WNDPROC FOldTabProc = nullptr;
  WNDPROC FOldGridProc = nullptr;
  WNDPROC FOldTreeProc = nullptr;
  WNDPROC FOldTextProc = nullptr;
  WNDPROC FOldEditorProc = nullptr;
  WNDPROC FOldFilterProc = nullptr;
  TJsonNode* FRoot = nullptr;  // owned
  std::u16string FFileName;
  std::u16string FEncodingName;
  bool FModified = false;
  bool FMalformed = false;
  int32_t FFlatViewLevel = 0;
  int32_t FSavedFlatViewLevel = 0;
  TUniqueMenu FLevelMenu;
  int32_t FSplitterPos = 0;
  int32_t FDragOffset = 0;
  bool FDragging = false;
  bool FDarkTheme = false;
  TUniqueFont FFont;
  TUniqueFont FBoldFont;
  TUniqueFont FNormalFont;
  int32_t FFontSize = 0;
  int32_t FDpi = 0;
  int32_t FSavedSplitterPos = 0;
  bool FSavedDarkTheme = false;
  bool FSavedFilterRow = false;
  int32_t FSavedFontSize = 0;
  int32_t FSavedTabNo = 0;
  TJsonNode* FCurrentNode = nullptr;  // borrowed
  int32_t FSortColumn = 0;
  bool FSortDescending = false;
  TUnicodeRows FCells;
  TJsonDataArray FRowNodes;
  TJsonDataArray FViewRowNodes;
  TJsonDataRows FCellNodes;
  std::vector<std::string> FColumnKeys;
  bool FIsFlatTable = false;
  uint8_t FFlatKind = flatNone;
  TIntegerArray FViewRows;
  std::vector<HWND> FFilterEdits;
  TDeferredWork FFilterPlacement;  // the boxes placed once when a run of column changes ends
  std::vector<int32_t> FDecimalOffsets;
  bool FFilterRow = false;
  bool FEditMode = false;
  bool FEndingEdit = false;
  bool FHighlighting = false;
  bool FTextDirty = false;
  // What the last colouring pass gave the text view: a pass that would give
  // the same range the same colours again changes nothing and is left out (a
  // long line costs the rich edit dearly for every run formatted). Plain: no
  // pass has coloured the text since it was filled in the base colour.
  struct TColoring {
    int32_t start = -1, end = -1;
    COLORREF colors[5] = {};
    bool bold = false;
    bool operator==(const TColoring&) const = default;
  };
  TColoring FLastColoring;
  bool FTextPlain = false;
  int32_t FEditRow = 0;
  int32_t FEditCol = 0;
  TEditSession FEdit;
  // The file held more than blanks and comments after the value that was
  // read; saving the document would drop that.
  bool FTextAfterValue = false;
  // Reading put "?" in place of text of a name or value (a malformed
  // sequence, a lone surrogate): while one of them is left, saving over the
  // file would lose that text. They carry their marks (HoldsReadReplacements).
  bool FReadReplaced = false;
  // Bytes of the file gave no character as they are (an odd last byte of
  // UTF-16, bytes the code page does not map back): saving would drop them.
  bool FReadUnreadBytes = false;
  // The file as it was read: another program's later change is not replaced.
  platform::TFileStamp FFileStamp;
  // Each column's name, whole, in UTF-8: the member name of an array's
  // column, a flat column's key path with "." between its segments, else
  // "Element", "Attribute" or "Value". The header control may cut or change
  // what it shows; cells find their members through this.
  std::vector<std::string> FColumnNames;
  TCloseState FClose;
  int32_t FCurRow = 0;
  int32_t FCurCol = 0;
  std::u16string FSearchText;
  int32_t FSearchFlags = 0;
  int32_t FSearchTab = 0;
  int32_t FSearchRow = 0;
  int32_t FSearchCol = 0;
  int32_t FSearchPos = 0;
  COLORREF FTextColor = 0;
  COLORREF FBackColor = 0;
  COLORREF FBackColor2 = 0;
  COLORREF FFilterTextColor = 0;
  COLORREF FFilterBackColor = 0;
  COLORREF FCurrentCellBackColor = 0;
  COLORREF FSelectionTextColor = 0;
  COLORREF FSelectionBackColor = 0;
  COLORREF FSplitterColor = 0;
  COLORREF FJsonTextColor = 0;
  COLORREF FJsonKeyColor = 0;
  COLORREF FJsonStringColor = 0;
  COLORREF FJsonBooleanColor = 0;
  COLORREF FJsonNullColor = 0;
  TUniqueBrush FEditBrush;
  std::vector<TTreeGroup> FTreeGroups;  // the range groups of the tree, by the number in their item data
  bool FFillingTree = false;            // the tree is being filled: selections there build no table
  TKeptFlatTable FKeptFlat;

  // --- Lifecycle (Lifecycle.cpp) ---
  // The destruction steps; a failed creation runs them without the write-back.
  void Destroy(bool writeBack);
  // Its first steps: no message reaches the viewer afterwards and the settings
  // are written back (once); the windows and the document stay.
  void Detach(bool writeBack);

  // --- Tree (TreePane.cpp) ---
  HTREEITEM AddTreeNode(HTREEITEM parent, TJsonNode* node, const std::u16string& label);
  HTREEITEM AddTreeGroup(HTREEITEM parent, TJsonNode* container, int32_t first, int32_t count);
  void ExpandTreeNode(HTREEITEM item);
  // The item of the child at index of the parent item's node, expanding the
  // parent (and the child's range group) on the way; none when missing.
  HTREEITEM ChildTreeItem(HTREEITEM parent, int32_t index);
  // The item's place among its siblings, from 1, as the document counts it.
  int32_t TreeItemPlace(HTREEITEM item);
  void FillTree();
  TJsonNode* GetSelectedNodeData();
  void ShowSelectedNode();
  void SelectTreeItemForNode(TJsonNode* node);
  void SelectTreeItemForRow(int32_t row);

  // --- Grid table (GridTable.cpp) ---
  void BuildTable(TJsonNode* node);
  void ShowLevelMenu();
  void SetFlatViewLevel(int32_t level);

  // --- Layout, DPI, fonts, colours, status bar (Layout.cpp) ---
  int32_t Scale(int32_t x) const;
  int32_t ScaleUI(int32_t x) const;
  int32_t UnscaleUI(int32_t x) const;
  int32_t TabContentTop();
  int32_t FontHeight(HWND window);
  int32_t TextWidth(HWND window, const std::u16string& text);
  int32_t StatusPartWidth(const std::u16string& text, int32_t minimum);
  int32_t FilterRowHeight();
  int32_t FilterRowGap() const;
  int32_t StatusBarHeight();
  void CreateFonts();
  void SetupStatusParts();
  void UpdateStatusBar(TJsonNode* node, int32_t rowCount);
  void LayoutControls();
  void ApplyColors();
  void ChangeDpi(int32_t newDpi);
  void SetFontSize(int32_t newSize);

  // --- Column widths and painting (GridPaint.cpp) ---
  void AutoSizeColumns();
  void HideColumn(int32_t col);
  void ShowAllColumns();
  LRESULT DrawGridCell(NMLVCUSTOMDRAW* draw);
  // True when the stage was answered (result set); false lets it go on.
  bool DrawHeaderItem(NMCUSTOMDRAW* draw, LRESULT& result);
  LRESULT DrawTreeItem(NMTVCUSTOMDRAW* draw);

  // --- Filter row (FilterRow.cpp) ---
  void CreateFilterEdits();
  void PositionFilterEdits();
  // Placement of the filter boxes held back until the scope ends, then done once.
  TDeferScope DeferFilterPlacement();
  void StartFilterTimer();
  void ApplyFilter(bool keepSelection);
  void UpdateGridItemCount();
  void SaveFilterTexts(TFilterTextList& list);
  void RestoreFilterTexts(const TFilterTextList& list);

  // --- Sorting (Sorting.cpp) ---
  void MergeSortViewRows(int32_t first, int32_t last);
  void SortByColumn(int32_t col);
  void UpdateSortArrows();

  // --- Copy commands (CopyCommands.cpp) ---
  void CopyCell();
  void CopySelectedRows();
  void CopyColumn();
  void CopyAsJson();
  void CopyJsonPath();

  // --- Text page (TextPage.cpp) ---
  void ShowNodeText(TJsonNode* node);
  void RefreshTextTab();
  void HighlightVisibleText();
  void SelectCellTextInTextView();
  void SelectGridCellForTextSelection();

  // --- Cell editing and saving (CellEdit.cpp) ---
  TJsonNode* GetCellNode(int32_t row, int32_t col);
  void BeginCellEdit(int32_t row, int32_t col);
  void EndCellEdit(bool commit);
  void SetModeStatus(const std::u16string& message);
  bool SaveDocument();
  void PromptSaveOnClose();

  // --- Structure editing (StructureEdit.cpp) ---
  bool CanEditRows(int32_t row);
  bool CanInsertRow(int32_t row);
  bool CanDeleteColumn(int32_t col);
  bool InsertRowBelow(int32_t row);
  bool DeleteRow(int32_t row);
  bool DeleteColumn(int32_t col);
  void RefreshAfterStructureEdit(TJsonNode* node);

  // --- Keyboard, focus and cell cursor (Keyboard.cpp) ---
  bool HandleKeyDown(int32_t key);
  bool ForwardKeyToHost(int32_t key);
  void SetCurrentCell(int32_t row, int32_t col, bool scrollIntoView);
  void ScrollCurrentCellIntoView();
  bool MoveCellCursor(int32_t key, bool ctrl);
  // Row alone selected and focused; -1 clears the selection.
  void SelectOnlyRow(int32_t row);
  void ScrollGridToLeft();
  bool IsFilterEdit(HWND wnd);
  void FocusContent();
  void CycleFocus();
  void OpenLinkInCurrentCell();

  // --- Host text search (Search.cpp) ---
  int32_t SearchText(const std::u16string& text, int32_t flags);
  void SelectFoundCell(int32_t row, int32_t col);

  // --- Context menu and commands (ContextMenu.cpp) ---
  // x, y in screen coordinates; both -1 when asked for from the keyboard.
  void ShowContextMenu(int32_t x, int32_t y);
  void HandleCommand(int32_t id);

  // --- Flat tables (FlatTable.cpp) ---
  bool TryFlatTable(TJsonNode* node, int32_t highest, const std::u16string& missingText, bool apply);
  void ApplyFlatTable(TJsonNode* node, const TFlatCollection& flat, const std::u16string& missingText);
};

// Raised when a document cannot be loaded: the one failure of a creation
// that is an answer (0 to the host), not a fault.
class TLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Entries behind the exports.
HWND CreateViewer(HWND parent, const std::u16string& fileName, int showFlags);
void CloseViewer(HWND window);
// Runs the close that came while a delete question was open, once no
// question is open any more. Called when a command has returned, with no
// viewer code left on the stack; the viewer is gone afterwards when it ran.
void RunDeferredClose(TJsonViewer* viewer);
// Called by the viewer window's procedure for every message; true for the two
// messages of its destruction, which then end a viewer the host never closed.
bool EndViewerWithItsWindow(HWND window, UINT message);
int SearchViewerText(HWND window, const std::u16string& text, int flags);

TJsonViewer* ViewerFromWindow(HWND window);
void RegisterViewerClass();
int32_t ChooseInt(bool condition, int32_t ifTrue, int32_t ifFalse);
// The library's own module: the instance of every window the viewer makes.
HINSTANCE LibraryModule();

// Window procedures (WindowProcs.cpp).
LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TextViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Held while a text page is made and while it handles a message: Wine's text
// shaping corrupts its font caches when two threads shape with one font at
// once (viewers of a host that opens them on two threads). Held again by the
// same thread, it does not wait.
class TTextPageLock {
public:
  TTextPageLock();
  ~TTextPageLock();
  TTextPageLock(const TTextPageLock&) = delete;
  TTextPageLock& operator=(const TTextPageLock&) = delete;
};
LRESULT CALLBACK FilterEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CellEditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Copy commands (CopyCommands.cpp): the text as the clipboard's Unicode text;
// false when there was no memory for it or the clipboard could not be opened.
bool CopyTextToClipboard(const std::u16string& text);

// Text page (TextPage.cpp): colour and bold of the characters start .. start + len - 1.
void SetRichEditCharFormat(HWND wnd, int32_t start, int32_t len, COLORREF color, bool bold);

// Layout helpers (Layout.cpp).
int32_t GetWindowDpi(HWND window);
int32_t ScaleByDpi(int32_t value, int32_t dpi);
COLORREF DarkenColor(COLORREF color);
int32_t GetFontWeightSetting();

} // namespace quorvel
