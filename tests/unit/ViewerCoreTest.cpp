// The viewer's own rules, tested in-process: scaling and colour helpers,
// the viewer lookup, and the grid's cell-text answer, which the list view
// asks for through the tab control.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/IniSettings.h"
#include "tests/model/TempFolder.h"
#include "viewer/Guard.h"
#include "viewer/uViewer.h"

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

// Each channel is multiplied by 0.85 and truncated: 0xF0 (240) gives 204 (0xCC), 0x0A (10) gives
// 8.5, kept as 8, and 0x01 gives 0. The top byte of 0xFFFFFFFF is dropped, so it ends as 0xD8D8D8.
TEST(DarkenColor, ScalesEachChannelTo85Percent) {
  struct Case {
    COLORREF in, out;
  };
  const Case cases[] = {
      {0xF0F0F0, 0xCCCCCC}, {0x3C3C3C, 0x333333}, {0xFFFFFFFF, 0xD8D8D8},
      {0x000000, 0x000000}, {0x0A1464, 0x081155}, {0x01FF02, 0x00D801},
  };
  for (const Case& c : cases) EXPECT_EQ(DarkenColor(c.in), c.out) << std::hex << c.in;
}

// The value is scaled by dpi/96: 3 at 144 dpi is 4.5, rounded to 5, and -3 gives -4.5, rounded to
// -5; 140 at 120 dpi is exactly 175.
TEST(ScaleByDpi, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(ScaleByDpi(1, 96), 1);
  EXPECT_EQ(ScaleByDpi(1, 144), 2);
  EXPECT_EQ(ScaleByDpi(3, 144), 5);
  EXPECT_EQ(ScaleByDpi(-3, 144), -5);
  EXPECT_EQ(ScaleByDpi(140, 120), 175);
}

// Default handling only, so the parent acts as a plain window and adds nothing of its own to the
// messages the viewer sends up.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A parent window, a settings file of our own and a small document.
class InProcessViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The boundary failure counter is process-wide, so TearDown checks only the change from this
    // starting value.
    guardStart_ = BoundaryFailureCount();
    IniSettingsDone();
    SetHostIniPath((dir_ / "host.ini").u16string());
    // An object whose first key holds a two-element array; the grid tests rely on the first table
    // showing "a" as one column of two rows.
    std::ofstream(dir_ / "doc.json", std::ios::binary) << R"({"a": [1, 2], "b": "text"})";

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelCoreTestParent";
    // After the first test the class already exists and registration fails; that failure is
    // ignored, since the window is created from the existing class.
    RegisterClassExW(&wc);
    // Created hidden, as WS_VISIBLE is not given.
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                              wc.hInstance, nullptr);
  }
  void TearDown() override {
    // The viewer is closed before its parent is destroyed, and only when a test left window_ set.
    if (window_) CloseViewer(window_);
    DestroyWindow(parent_);
    IniSettingsDone();
    // Any exception that the viewer caught and counted at its boundary during the test fails the
    // test here.
    EXPECT_EQ(BoundaryFailureCount(), guardStart_) << "an exception was caught at the boundary";
  }
  void WriteSettings(const std::string& lines) {
    // Rewrites the whole settings file on each call, so each case sees only its own lines.
    std::ofstream(dir_ / "host.ini", std::ios::binary) << "[quorvel]\r\n" << lines;
  }
  // Uses EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions that
  // return void.
  TJsonViewer& Open() {
    window_ = CreateViewer(parent_, (dir_ / "doc.json").u16string(), 0);
    EXPECT_NE(window_, nullptr);
    viewer_ = ViewerFromWindow(window_);
    EXPECT_NE(viewer_, nullptr);
    return *viewer_;
  }

  testing_support::TTempFolder folder_{"viewer-core"};
  const fs::path& dir_ = folder_.Path();
  int64_t guardStart_ = 0;
  HWND parent_ = nullptr;
  HWND window_ = nullptr;
  TJsonViewer* viewer_ = nullptr;
};

TEST_F(InProcessViewer, ScaleUIAndUnscaleUI) {
  TJsonViewer& v = Open();
  struct Case {
    int dpi, fontSize, value, scaled, unscaled;
  };
  // The table's numbers fit value × dpi/96 × size/14 for font sizes above 14, rounded. For
  // example, 110 at 96 dpi and size 16 is 125.7, giving 126, and unscaled it is 110 × 14/16 =
  // 96.25, giving 96. Sizes 14, 10 and 0 leave the value as it is, and -20 acts as 20, giving 157
  // and 77.
  const Case cases[] = {
      {96, 16, 110, 126, 96},  {96, 14, 110, 110, 110}, {96, 10, 110, 110, 110}, {96, 0, 110, 110, 110},
      {96, -20, 110, 157, 77}, {144, 16, 110, 189, 64}, {144, 0, 1, 2, 1},       {96, 15, 110, 118, 103},
  };
  for (const Case& c : cases) {
    v.FDpi = c.dpi;
    v.FFontSize = c.fontSize;
    EXPECT_EQ(v.ScaleUI(c.value), c.scaled) << c.dpi << " " << c.fontSize;
    EXPECT_EQ(v.UnscaleUI(c.value), c.unscaled) << c.dpi << " " << c.fontSize;
  }
  // Puts the viewer back at 96 dpi and size 16, so TearDown does not close it at the last case's
  // values.
  v.FDpi = 96;
  v.FFontSize = 16;
}

// Only a single digit from 1 to 9 is taken, times 100; 0, 10, -1 and non-numbers give 0. No viewer
// is opened, because the setting is read straight from the file.
TEST_F(InProcessViewer, FontWeightSetting) {
  struct Case {
    const char* value;
    int weight;
  };
  const Case cases[] = {{"0", 0}, {"4", 400}, {"9", 900}, {"10", 0}, {"-1", 0}, {"bold", 0}};
  for (const Case& c : cases) {
    WriteSettings(std::string("font-weight=") + c.value + "\r\n");
    EXPECT_EQ(GetFontWeightSetting(), c.weight) << c.value;
  }
}

TEST_F(InProcessViewer, ViewerFoundOnlyInItsOwnWindow) {
  TJsonViewer& v = Open();
  // Only the viewer's own window answers. Its tree child does not, and neither does the parent
  // even with the viewer's pointer in its user data, so the lookup checks more than GWLP_USERDATA.
  EXPECT_EQ(ViewerFromWindow(v.FWindow), &v);
  EXPECT_EQ(ViewerFromWindow(nullptr), nullptr);
  EXPECT_EQ(ViewerFromWindow(v.FTree), nullptr);
  SetWindowLongPtrW(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&v));
  EXPECT_EQ(ViewerFromWindow(parent_), nullptr);
  // Cleared again so that nothing later reads the pointer from the parent.
  SetWindowLongPtrW(parent_, GWLP_USERDATA, 0);
}

TEST_F(InProcessViewer, FailedLoadGivesNoWindow) {
  // A file that cannot be loaded gives no viewer and leaves no child window on the parent.
  EXPECT_EQ(CreateViewer(parent_, (dir_ / "missing.json").u16string(), 0), nullptr);
  EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
}

// The list view's request for one cell's text, sent the way it arrives: to the
// tab control, which hands it to the viewer window.
struct CellRequest {
  // Copied into item.mask; only LVIF_TEXT asks for text.
  UINT mask;
  // The list view's row and column, before the row is mapped through FViewRows.
  int row, col;
  // Goes to cchTextMax, which counts the terminator.
  int size;
  // Without a buffer, pszText is null.
  bool withBuffer;
};

// The buffer holds 63 '#' and a closing zero, so a buffer the viewer leaves alone reads back as 63
// '#', and a written text ends at its own terminator; wcsnlen stops at 63 either way.
std::wstring AskCellText(TJsonViewer& v, const CellRequest& r) {
  wchar_t buffer[64];
  wmemset(buffer, L'#', 63);
  buffer[63] = 0;
  NMLVDISPINFOW info = {};
  info.hdr.hwndFrom = v.FGrid;
  info.hdr.idFrom = kGridId;
  info.hdr.code = LVN_GETDISPINFOW;
  info.item.mask = r.mask;
  info.item.iItem = r.row;
  info.item.iSubItem = r.col;
  info.item.pszText = r.withBuffer ? buffer : nullptr;
  info.item.cchTextMax = r.size;
  // The viewer must answer the notification with 0.
  EXPECT_EQ(SendMessageW(v.FTabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&info)), 0);
  return std::wstring(buffer, wcsnlen(buffer, 63));
}

TEST_F(InProcessViewer, CellTextAnswersFromTheViewRows) {
  TJsonViewer& v = Open();
  // Three data rows of two, two and one cells. View row i shows data row FViewRows[i], so view row
  // 0 is data row 2, which has only one cell.
  v.FCells = {{u"a0", u"hello world"}, {u"b0", u""}, {u"c0"}};
  v.FViewRows = {2, 0, 1};
  const std::wstring untouched(63, L'#');
  struct Case {
    CellRequest request;
    std::wstring expected;
    const char* why;
  };
  // A size of 6 holds five characters and the terminator, so "hello world" is cut to "hello". Size
  // 0, no buffer, no LVIF_TEXT, or any row or column out of range leaves the buffer as it was.
  const Case cases[] = {
      {{LVIF_TEXT, 1, 1, 64, true}, L"hello world", "view row 1 is data row 0"},
      {{LVIF_TEXT, 0, 0, 64, true}, L"c0", "view row 0 is data row 2"},
      {{LVIF_TEXT, 1, 1, 6, true}, L"hello", "cut to the buffer size minus one"},
      {{LVIF_TEXT, 1, 1, 1, true}, L"", "a buffer of one gives an empty text"},
      {{LVIF_TEXT, 2, 1, 64, true}, L"", "an empty cell"},
      {{LVIF_TEXT, 1, 1, 0, true}, untouched, "buffer size 0"},
      {{LVIF_TEXT, 1, 1, 64, false}, untouched, "no buffer"},
      {{LVIF_IMAGE, 1, 1, 64, true}, untouched, "no text asked for"},
      {{LVIF_TEXT, 3, 0, 64, true}, untouched, "row at the number of view rows"},
      {{LVIF_TEXT, -1, 0, 64, true}, untouched, "negative row"},
      {{LVIF_TEXT, 0, 1, 64, true}, untouched, "column beyond the row's cells"},
      {{LVIF_TEXT, 0, -1, 64, true}, untouched, "negative column"},
  };
  for (const Case& c : cases) EXPECT_EQ(AskCellText(v, c.request), c.expected) << c.why;
}

// Records the keys that the settings reader asks for, by pointing this
// program's import of GetPrivateProfileStringW at a recorder while it lives.
class SettingsReads {
 public:
  // Finds the slot in this program's import table that holds GetPrivateProfileStringW; when there
  // is none, nothing is patched and Hooked() is false.
  SettingsReads() {
    slot_ = FindImport("GetPrivateProfileStringW");
    if (!slot_) return;
    real_ = reinterpret_cast<Reader>(*slot_);
    // Record is a plain function with no object, so it reaches the recorder through this static;
    // only one recorder can be live at a time.
    active_ = this;
    Patch(reinterpret_cast<void*>(&Record));
  }
  // Puts the saved address back, so reads made after the recorder is gone reach the real function
  // again.
  ~SettingsReads() {
    if (slot_) Patch(reinterpret_cast<void*>(real_));
    active_ = nullptr;
  }
  // Not copyable: a copy would restore the slot and clear active_ a second time.
  SettingsReads(const SettingsReads&) = delete;
  SettingsReads& operator=(const SettingsReads&) = delete;

  bool Hooked() const { return slot_ != nullptr; }
  // The recorded keys that are among the given ones, in the order read.
  std::vector<std::wstring> Only(const std::vector<std::wstring>& wanted) const {
    std::vector<std::wstring> out;
    for (const std::wstring& key : keys_)
      if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) out.push_back(key);
    return out;
  }
  // Where a key was first read; -1 when it was not.
  int IndexOf(const std::wstring& key) const {
    auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
  }
  void Clear() { keys_.clear(); }

 private:
  using Reader = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, DWORD, LPCWSTR);

  // A null key, which asks for every key of the section, is not recorded; each call is passed on
  // unchanged to the saved real function.
  static DWORD WINAPI Record(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size, LPCWSTR file) {
    if (active_ && key) active_->keys_.push_back(key);
    return active_->real_(section, key, def, out, size, file);
  }

  // Walks the executable's import descriptors, reading each module's name table and slot table
  // side by side; ordinal imports have no name and are skipped. Only calls made through this
  // executable's own import table are seen.
  static void** FindImport(const char* name) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name; ++entry) {
      // Without a separate name table, the names cannot be read beside the slots, so the module is
      // skipped.
      if (!entry->OriginalFirstThunk) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
          return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
    // nullptr when the executable does not import the name.
    return nullptr;
  }

  // The slot's page is made writable only for the one write, then given its old protection back.
  void Patch(void* target) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = target;
    VirtualProtect(slot_, sizeof(void*), old, &old);
  }

  // Inline, so the static needs no definition outside the class.
  static inline SettingsReads* active_ = nullptr;
  void** slot_ = nullptr;
  Reader real_ = nullptr;
  std::vector<std::wstring> keys_;
};

// The fourteen colour keys of the light theme, in the order they are read.
const std::vector<std::wstring> kLightColorKeys = {
    L"text-color",           L"back-color",          L"back-color2",         L"filter-text-color",
    L"filter-back-color",    L"current-cell-back-color", L"selection-text-color", L"selection-back-color",
    L"splitter-color",       L"json-text-color",     L"json-key-color",      L"json-string-color",
    L"json-boolean-color",   L"json-null-color"};

// The dark theme's keys are the light ones with "-dark" appended.
std::vector<std::wstring> DarkKeys(const std::vector<std::wstring>& keys) {
  std::vector<std::wstring> out;
  for (const std::wstring& key : keys) out.push_back(key + L"-dark");
  return out;
}

TEST_F(InProcessViewer, CreationReadsItsSettingsInOrder) {
  // The recorder is installed before the viewer opens, so every read made during creation is seen.
  SettingsReads reads;
  ASSERT_TRUE(reads.Hooked());
  TJsonViewer& v = Open();
  const std::vector<std::wstring> state = {L"font-size",     L"splitter-position", L"FlatViewLevel",
                                           L"filter-row",    L"dark-theme",        L"parse-mode",
                                           L"max-file-size", L"disable-grid-lines", L"tab-no"};
  // Only keeps the wanted keys in read order, so equality means each was read exactly once, in
  // this order.
  EXPECT_EQ(reads.Only(state), state);
  // The fonts are made between the grid and the page, each with "font" read just before it.
  int fontsFrom = reads.IndexOf(L"font");
  EXPECT_GT(fontsFrom, reads.IndexOf(L"disable-grid-lines"));
  EXPECT_LT(fontsFrom, reads.IndexOf(L"tab-no"));
  // Only the first font reads font-weight; the other two read just "font".
  EXPECT_EQ(reads.Only({L"font", L"font-weight"}),
            (std::vector<std::wstring>{L"font", L"font-weight", L"font", L"font"}));
  // The colours come last, in their order, from the light keys only.
  EXPECT_GT(reads.IndexOf(L"text-color"), reads.IndexOf(L"tab-no"));
  EXPECT_EQ(reads.Only(kLightColorKeys), kLightColorKeys);
  // With the light theme, no dark key is read.
  EXPECT_TRUE(reads.Only(DarkKeys(kLightColorKeys)).empty());

  // A theme switch reads all fourteen again, from the other set.
  reads.Clear();
  v.FDarkTheme = true;
  // ApplyColors picks its key set from FDarkTheme.
  v.ApplyColors();
  EXPECT_EQ(reads.Only(DarkKeys(kLightColorKeys)), DarkKeys(kLightColorKeys));
  EXPECT_TRUE(reads.Only(kLightColorKeys).empty());
}

TEST_F(InProcessViewer, ColoursDefaultToTheirLightAndDarkValues) {
  TJsonViewer& v = Open();
  // The splitter takes the system button-face colour in both themes.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    COLORREF TJsonViewer::*field;
    COLORREF light, dark;
  };
  const Case cases[] = {
      {&TJsonViewer::FTextColor, 0x000000, 0xDCDCDC},
      {&TJsonViewer::FBackColor, 0xFFFFFF, 0x202020},
      {&TJsonViewer::FBackColor2, 0xF0F0F0, 0x343434},
      {&TJsonViewer::FFilterTextColor, 0x000000, 0xFFFFFF},
      {&TJsonViewer::FFilterBackColor, 0xF0F0F0, 0x3C3C3C},
      {&TJsonViewer::FCurrentCellBackColor, 0xA66046, 0x3E3E20},
      {&TJsonViewer::FSelectionTextColor, 0xFFFFFF, 0xDCDCDC},
      {&TJsonViewer::FSelectionBackColor, 0x6A240A, 0x666648},
      {&TJsonViewer::FSplitterColor, face, face},
      {&TJsonViewer::FJsonTextColor, 0x000000, 0xDCDCDC},
      {&TJsonViewer::FJsonKeyColor, 0x800080, 0xC800C8},
      {&TJsonViewer::FJsonStringColor, 0x008000, 0x008000},
      {&TJsonViewer::FJsonBooleanColor, 0xFF0000, 0x800000},
      {&TJsonViewer::FJsonNullColor, 0x0000FF, 0x0000FF},
  };
  for (bool dark : {false, true}) {
    v.FDarkTheme = dark;
    v.ApplyColors();
    // Each field is read through its member pointer and compared with the value for the current
    // theme.
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(v.*cases[i].field, dark ? cases[i].dark : cases[i].light) << "colour " << i << " dark " << dark;
    LOGBRUSH brush = {};
    // ApplyColors remakes the edit brush in the filter background colour.
    ASSERT_TRUE(GetObjectW(v.FEditBrush.get(), sizeof(brush), &brush));
    EXPECT_EQ(brush.lbColor, v.FFilterBackColor);
  }
}

TEST_F(InProcessViewer, CreationSetsItsStartingState) {
  TJsonViewer& v = Open();
  // -1: no column is sorted.
  EXPECT_EQ(v.FSortColumn, -1);
  EXPECT_EQ(v.FDragOffset, 0);
  EXPECT_FALSE(v.FDragging);
  EXPECT_FALSE(v.FEditMode);
  EXPECT_FALSE(v.FModified);
  EXPECT_EQ(v.FCellEditor, nullptr);
  EXPECT_NE(v.FOldFilterProc, nullptr) << "the first table's filter boxes are subclassed";
  EXPECT_EQ(v.FFileName, (dir_ / "doc.json").u16string());
  EXPECT_EQ(v.FEncodingName, u"UTF-8");
  EXPECT_FALSE(v.FMalformed);
  // The flat-level menu: "0", "1" and "2" as commands 5010 to 5012.
  ASSERT_EQ(GetMenuItemCount(v.FLevelMenu.get()), 3);
  for (int i = 0; i < 3; ++i) {
    wchar_t text[8] = {};
    GetMenuStringW(v.FLevelMenu.get(), static_cast<UINT>(i), text, 8, MF_BYPOSITION);
    // Items are in position order, so item i carries command cmdFlatLevel0 + i and the text of i.
    EXPECT_EQ(GetMenuItemID(v.FLevelMenu.get(), i), static_cast<UINT>(cmdFlatLevel0 + i));
    EXPECT_EQ(std::wstring(text), std::to_wstring(i));
  }
  // The references for the write-back are the values the viewer opened with.
  EXPECT_EQ(v.FSavedSplitterPos, v.FSplitterPos);
  EXPECT_EQ(v.FSavedFontSize, v.FFontSize);
  EXPECT_EQ(v.FSavedFilterRow, v.FFilterRow);
  EXPECT_EQ(v.FSavedDarkTheme, v.FDarkTheme);
  // The saved tab number starts at 0.
  EXPECT_EQ(v.FSavedTabNo, 0);
}

// A click, a double click or a selection change of the grid, as the list view
// sends it: to the tab control, which hands it to the viewer window.
void SendActivate(HWND to, HWND from, int id, UINT code, int row, int col) {
  NMITEMACTIVATE info = {};
  info.hdr.hwndFrom = from;
  info.hdr.idFrom = static_cast<UINT_PTR>(id);
  info.hdr.code = code;
  info.iItem = row;
  info.iSubItem = col;
  // The viewer must answer the notification with 0.
  EXPECT_EQ(SendMessageW(to, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)), 0);
}

// Grid notifications reach the tab control with the grid as sender and kGridId as id.
void SendGridActivate(TJsonViewer& v, UINT code, int row, int col) { SendActivate(v.FTabs, v.FGrid, kGridId, code, row, col); }

void SendGridSelection(TJsonViewer& v, int row, UINT newState) {
  NMLISTVIEW info = {};
  info.hdr.hwndFrom = v.FGrid;
  info.hdr.idFrom = kGridId;
  info.hdr.code = LVN_ITEMCHANGED;
  info.iItem = row;
  info.iSubItem = 0;
  info.uNewState = newState;
  // uChanged marks a state change; uNewState decides whether the row counts as selected.
  info.uChanged = LVIF_STATE;
  EXPECT_EQ(SendMessageW(v.FTabs, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&info)), 0);
}

TEST_F(InProcessViewer, GridClicksAndSelectionMakeTheCellCurrent) {
  TJsonViewer& v = Open();  // shows "a": one column, two rows
  // A click and a double click both move the current cell.
  SendGridActivate(v, static_cast<UINT>(NM_CLICK), 1, 0);
  EXPECT_EQ(v.FCurRow, 1);
  EXPECT_EQ(v.FCurCol, 0);
  SendGridActivate(v, static_cast<UINT>(NM_DBLCLK), 0, 0);
  EXPECT_EQ(v.FCurRow, 0);
  // A selection change keeps the current column; a change without selection is ignored.
  SendGridActivate(v, static_cast<UINT>(NM_CLICK), 1, 0);
  SendGridSelection(v, 0, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(v.FCurRow, 0);
  EXPECT_EQ(v.FCurCol, 0);
  SendGridSelection(v, 1, LVIS_FOCUSED);
  EXPECT_EQ(v.FCurRow, 0);
  // The same codes from another sender are not the grid's.
  SendActivate(v.FWindow, v.FTree, kTreeId, static_cast<UINT>(NM_CLICK), 1, 0);
  // The row stays at 0.
  EXPECT_EQ(v.FCurRow, 0);
}

TEST_F(InProcessViewer, LayoutRaisesTheSplitterToItsMinimum) {
  TJsonViewer& v = Open();
  // Sets the viewer window to 700 wide, so the upper bound below is known.
  MoveWindow(v.FWindow, 0, 0, 700, 400, TRUE);
  v.FSplitterPos = 3;
  v.LayoutControls();
  // A position below ScaleUI(110) is raised to it.
  EXPECT_EQ(v.FSplitterPos, v.ScaleUI(110));
  v.FSplitterPos = 100000;
  v.LayoutControls();
  // A position past the width is lowered so that ScaleUI(80) is left on the right.
  EXPECT_EQ(v.FSplitterPos, 700 - v.ScaleUI(80));
}

// Watches a control's WM_SETFONT and WM_DESTROY: whether the font it held
// was still alive then.
WNDPROC spiedProc = nullptr;
// One entry for each WM_SETFONT or WM_DESTROY seen while a font was held: the GDI type of that
// font, which is 0 once the font has been deleted.
std::vector<DWORD> heldFontTypes;

LRESULT CALLBACK FontSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT || message == WM_DESTROY) {
    // Asks the original procedure for the held font before the message is handled, so the font
    // seen is the one the control had until now.
    auto held = reinterpret_cast<HGDIOBJ>(CallWindowProcW(spiedProc, window, WM_GETFONT, 0, 0));
    if (held) heldFontTypes.push_back(GetObjectType(held));
  }
  return CallWindowProcW(spiedProc, window, message, wParam, lParam);
}

// The controls never hold a deleted font: each is given the new fonts before
// the old ones go, and the fonts go after the windows.
TEST_F(InProcessViewer, FontsOutliveTheControlsThatHoldThem) {
  TJsonViewer& v = Open();
  // The font a control holds, as WM_GETFONT reports it.
  auto fontOf = [](HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); };
  for (HWND control : {v.FTree, v.FStatusBar}) {
    heldFontTypes.clear();
    // SetWindowLongPtrW returns the previous procedure, which the spy forwards to.
    spiedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FontSpy)));
    // Copied before SetFontSize replaces the fonts.
    std::vector<HFONT> old = {v.FFont.get(), v.FBoldFont.get(), v.FNormalFont.get()};
    v.SetFontSize(v.FFontSize + 2);
    // The previous procedure is put back right after the resize.
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spiedProc));
    ASSERT_FALSE(heldFontTypes.empty());
    for (DWORD type : heldFontTypes) EXPECT_EQ(type, static_cast<DWORD>(OBJ_FONT)) << "a deleted font was held";
    // GetObjectType returns 0 for a handle that no longer exists.
    for (HFONT font : old) EXPECT_EQ(GetObjectType(font), 0u) << "the old font is deleted afterwards";
    for (HWND c : {v.FTree, v.FGrid, v.FStatusBar}) EXPECT_EQ(fontOf(c), v.FFont.get());
    // The tabs use the normal font; the other controls use the main one.
    EXPECT_EQ(fontOf(v.FTabs), v.FNormalFont.get());
  }

  // The status bar is no control the viewer subclasses: the spy may stay to the end.
  heldFontTypes.clear();
  spiedProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(v.FStatusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FontSpy)));
  // std::exchange clears window_, so TearDown does not close the viewer a second time.
  CloseViewer(std::exchange(window_, nullptr));
  // Closing sends no WM_SETFONT with a font held, so the single record is the WM_DESTROY.
  ASSERT_EQ(heldFontTypes.size(), 1u) << "the status bar was destroyed";
  EXPECT_EQ(heldFontTypes[0], static_cast<DWORD>(OBJ_FONT)) << "its font was deleted before it";
}

} // namespace
