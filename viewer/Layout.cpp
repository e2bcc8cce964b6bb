// Geometry and look of a viewer: DPI and scaling, fonts, the status bar,
// the placement of the controls, and the light and dark colour sets.
#include "viewer/Win32Controls.h"
#include "viewer/uViewer.h"

#include <richedit.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "host/IniSettings.h"
#include "model/JsonWriters.h"

namespace quorvel {

namespace {

std::u16string Number(int64_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// A status part's text after its leading blank (appended rather than
// prefixed, which GCC 12 misreads as an overlapping copy).
std::u16string Spaced(const std::u16string& text) {
  std::u16string out(1, u' ');
  out += text;
  return out;
}

// Skips null handles: InvalidateRect with none would repaint every window.
void Invalidate(HWND window) {
  if (window) InvalidateRect(window, nullptr, TRUE);
}

void SetStatusText(HWND statusBar, int part, const std::u16string& text) {
  SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
}

// weight < 0: the "font-weight" setting, read after the face.
HFONT MakeFont(int32_t height, int32_t weight) {
  std::u16string face = ReadIniString(u"font", u"Arial");
  if (weight < 0) weight = GetFontWeightSetting();
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                     reinterpret_cast<const wchar_t*>(face.c_str()));
}

// |font size|, but at least 14: the factor of the layout sizes that follow the font.
int32_t FontFactor(int32_t fontSize) {
  // Negated in 64 bits so INT_MIN cannot overflow: -16 gives 16, and 10 is raised to 14.
  int64_t f = fontSize < 0 ? -static_cast<int64_t>(fontSize) : fontSize;
  return static_cast<int32_t>(std::clamp<int64_t>(f, 14, INT_MAX));
}

// A part's width is measured from text; minimum is a floor in unscaled pixels.
struct StatusSample {
  const char16_t* text;
  int32_t minimum;
};

// One per part before sbMode, which takes the rest.
const StatusSample kStatusSamples[sbMode] = {{u" UTF-16LE", 70},  {u" 999", 45},
                                        {u" Object", 60},    {u" Flat: 99*", 75},
                                        {u" Rows: 99999/99999", 200}, {u" 99999:999", 65}};

// Every name that the type part shows, each with its blank.
const char16_t* const kTypeNames[] = {u" NUMBER", u" STRING", u" BOOLEAN", u" NULL", u" ARRAY", u" OBJECT"};

constexpr COLORREF kButtonFace = 0xFFFFFFFF;  // stands for the system colour at the moment of reading

// field names the viewer member the colour is written to. ApplyColors reads key, with "-dark"
// appended in the dark theme, and falls back to light or dark.
struct ColorKey {
  COLORREF TJsonViewer::*field;
  const char16_t* key;
  COLORREF light;
  COLORREF dark;
};

const ColorKey kColorKeys[14] = {
    {&TJsonViewer::FTextColor, u"text-color", 0x000000, 0xDCDCDC},
    {&TJsonViewer::FBackColor, u"back-color", 0xFFFFFF, 0x202020},
    {&TJsonViewer::FBackColor2, u"back-color2", 0xF0F0F0, 0x343434},
    {&TJsonViewer::FFilterTextColor, u"filter-text-color", 0x000000, 0xFFFFFF},
    {&TJsonViewer::FFilterBackColor, u"filter-back-color", 0xF0F0F0, 0x3C3C3C},
    {&TJsonViewer::FCurrentCellBackColor, u"current-cell-back-color", 0xA66046, 0x3E3E20},
    {&TJsonViewer::FSelectionTextColor, u"selection-text-color", 0xFFFFFF, 0xDCDCDC},
    {&TJsonViewer::FSelectionBackColor, u"selection-back-color", 0x6A240A, 0x666648},
    {&TJsonViewer::FSplitterColor, u"splitter-color", kButtonFace, kButtonFace},
    {&TJsonViewer::FJsonTextColor, u"json-text-color", 0x000000, 0xDCDCDC},
    {&TJsonViewer::FJsonKeyColor, u"json-key-color", 0x800080, 0xC800C8},
    {&TJsonViewer::FJsonStringColor, u"json-string-color", 0x008000, 0x008000},
    {&TJsonViewer::FJsonBooleanColor, u"json-boolean-color", 0xFF0000, 0x800000},
    {&TJsonViewer::FJsonNullColor, u"json-null-color", 0x0000FF, 0x0000FF},
};

} // namespace

// GetDpiForWindow is looked up at run time. Where user32 lacks it, the window's device context
// gives LOGPIXELSX. No context, or a value below 1, gives 96.
int32_t GetWindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  int32_t dpi = 0;
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto getDpi = user32 ? reinterpret_cast<GetDpiForWindowFn>(GetProcAddress(user32, "GetDpiForWindow")) : nullptr;
  if (getDpi) {
    dpi = static_cast<int32_t>(getDpi(window));
  } else {
    TWindowDC dc(window);
    if (!dc) return 96;
    dpi = GetDeviceCaps(dc, LOGPIXELSX);
  }
  return dpi < 1 ? 96 : dpi;
}

int32_t ScaleByDpi(int32_t value, int32_t dpi) { return MulDiv(value, dpi, 96); }

// Each channel drops to 85% with integer division: a channel of 200 becomes 170.
COLORREF DarkenColor(COLORREF color) {
  DWORD r = (color & 0xFF) * 85 / 100;
  DWORD g = ((color >> 8) & 0xFF) * 85 / 100;
  DWORD b = ((color >> 16) & 0xFF) * 85 / 100;
  return RGB(r, g, b);
}

// A setting of 0 to 9 gives that weight times 100, so 7 gives 700. Anything else gives 0, which
// CreateFontW treats as the default weight.
int32_t GetFontWeightSetting() {
  int32_t weight = ReadIniInteger(u"font-weight", 0);
  return weight >= 0 && weight <= 9 ? weight * 100 : 0;
}

int32_t TJsonViewer::Scale(int32_t x) const { return ScaleByDpi(x, FDpi); }

// Scales by font size first, then by DPI: with font size 16 at 144 DPI, 28 becomes 32 and then 48.
int32_t TJsonViewer::ScaleUI(int32_t x) const { return Scale(MulDiv(x, FontFactor(FFontSize), 14)); }

// Undoes ScaleUI in the reverse order, so 48 returns to 28 in that case. Detach writes the
// splitter position back through it.
int32_t TJsonViewer::UnscaleUI(int32_t x) const {
  return MulDiv(MulDiv(x, 96, FDpi), 14, FontFactor(FFontSize));
}

// TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the display area, so top lies just
// below the tab row.
int32_t TJsonViewer::TabContentTop() {
  RECT rect = {};
  GetClientRect(FTabs, &rect);
  SendMessageW(FTabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  return rect.top;
}

// Measured with the main font. Without a device context, or when the metrics fail, the scaled font
// size stands in.
int32_t TJsonViewer::FontHeight(HWND window) {
  TWindowDC dc(window);
  if (!dc) return Scale(FFontSize);
  TSelect font(dc, FFont.get());
  TEXTMETRICW metrics = {};
  BOOL ok = GetTextMetricsW(dc, &metrics);
  if (!ok || metrics.tmHeight <= 0) return Scale(FFontSize);
  return metrics.tmHeight;
}

int32_t TJsonViewer::TextWidth(HWND window, const std::u16string& text) {
  TWindowDC dc(window);
  if (!dc) return 0;
  TSelect font(dc, FFont.get());
  SIZE size = {};
  if (!GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()), &size))
    size.cx = 0;
  return size.cx;
}

// Text width plus Scale(18) of padding, never below the scaled minimum.
int32_t TJsonViewer::StatusPartWidth(const std::u16string& text, int32_t minimum) {
  return std::max(TextWidth(FStatusBar, text) + Scale(18), Scale(minimum));
}

int32_t TJsonViewer::FilterRowHeight() { return std::max(FontHeight(FTabs) + Scale(8), Scale(23)); }

int32_t TJsonViewer::FilterRowGap() const { return std::max(Scale(3), 1); }

int32_t TJsonViewer::StatusBarHeight() { return std::max(FontHeight(FStatusBar) + Scale(6), Scale(22)); }

void TJsonViewer::CreateFonts() {
  // The old fonts stay alive until every control has been given the new ones.
  int32_t height = Scale(FFontSize);
  TUniqueFont oldFont = std::exchange(FFont, TUniqueFont(MakeFont(height, -1)));
  TUniqueFont oldBold = std::exchange(FBoldFont, TUniqueFont(MakeFont(height, FW_BOLD)));
  TUniqueFont oldNormal = std::exchange(FNormalFont, TUniqueFont(MakeFont(height, FW_NORMAL)));

  // The tabs get FNormalFont, so their labels ignore the font-weight setting; the other controls
  // get FFont.
  WPARAM font = reinterpret_cast<WPARAM>(FFont.get());
  SendMessageW(FTree, WM_SETFONT, font, TRUE);
  SendMessageW(FTabs, WM_SETFONT, reinterpret_cast<WPARAM>(FNormalFont.get()), TRUE);
  SendMessageW(FGrid, WM_SETFONT, font, TRUE);
  SendMessageW(FTextView, WM_SETFONT, font, TRUE);
  SendMessageW(FStatusBar, WM_SETFONT, font, TRUE);
  // StatusBarHeight measures with the new FFont, so it is taken only after the exchange above.
  SendMessageW(FStatusBar, SB_SETMINHEIGHT, static_cast<WPARAM>(StatusBarHeight()), 0);
  if (FCellEditor && IsWindow(FCellEditor)) SendMessageW(FCellEditor, WM_SETFONT, font, TRUE);
  for (HWND edit : FFilterEdits)
    if (edit) SendMessageW(edit, WM_SETFONT, font, TRUE);
}

void TJsonViewer::SetupStatusParts() {
  int edges[sbPartCount];
  int32_t right = 0;
  // Edges are cumulative right edges: part widths of 70 and 45 give edges 70 and 115.
  for (int i = 0; i < sbMode; ++i) {
    int32_t width = StatusPartWidth(kStatusSamples[i].text, kStatusSamples[i].minimum);
    // The type part shows upper-case names: the widest of them is its sample.
    if (i == sbType)
      for (const char16_t* name : kTypeNames) width = std::max(width, StatusPartWidth(name, kStatusSamples[i].minimum));
    right += width;
    edges[i] = right;
  }
  // -1 makes the mode part run to the bar's right edge.
  edges[sbMode] = -1;
  SendMessageW(FStatusBar, SB_SETMINHEIGHT, static_cast<WPARAM>(StatusBarHeight()), 0);
  SendMessageW(FStatusBar, SB_SETPARTS, sbPartCount, reinterpret_cast<LPARAM>(edges));
  // WM_SIZE makes the bar lay itself out again with the new height and parts.
  SendMessageW(FStatusBar, WM_SIZE, 0, 0);
}

void TJsonViewer::UpdateStatusBar(TJsonNode* node, int32_t rowCount) {
  SetStatusText(FStatusBar, sbEncoding, u" " + FEncodingName);

  auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  SetStatusText(FStatusBar, sbPlace, Spaced(Number(TreeItemPlace(selected))));

  SetStatusText(FStatusBar, sbType, Spaced(node ? JsonTypeName(node) : std::u16string()));

  std::u16string flat = u" Flat: " + Number(FFlatViewLevel);
  // * marks a flat table with mixed keys and + one with the same keys; outside a flat table
  // neither is added.
  if (FIsFlatTable && FFlatKind == flatMixedKeys) flat += u"*";
  if (FIsFlatTable && FFlatKind == flatSameKeys) flat += u"+";
  SetStatusText(FStatusBar, sbFlat, flat);

  SetStatusText(FStatusBar, sbRows,
                u" Rows: " + Number(rowCount) + u"/" + Number(static_cast<int64_t>(FCells.size())));

  std::u16string cell;
  // One-based, and widened to 64 bits before the +1: row 0, column 2 shows " 1:3". With no current
  // cell the part is cleared.
  if (FCurRow >= 0 && FCurCol >= 0) cell = Spaced(Number(int64_t{FCurRow} + 1) + u":" + Number(int64_t{FCurCol} + 1));
  SetStatusText(FStatusBar, sbCell, cell);

  // The parts are measured again on every update, and the mode part is emptied.
  SetupStatusParts();
  SetModeStatus(u"");
}

void TJsonViewer::LayoutControls() {
  EndCellEdit(true);
  TDeferScope placing = DeferFilterPlacement();

  RECT client = {};
  GetClientRect(FWindow, &client);
  int32_t w = client.right - client.left;
  int32_t h = client.bottom - client.top;
  // The status bar sizes itself first, so b is its current height.
  SendMessageW(FStatusBar, WM_SIZE, 0, 0);
  RECT status = {};
  GetClientRect(FStatusBar, &status);
  int32_t b = status.bottom - status.top;

  // The tree keeps at least ScaleUI(110). When the window is wider than ScaleUI(190), at least
  // ScaleUI(80) stays to the splitter's right. Example at 96 DPI and font size 14: w of 500 and a
  // splitter at 450 give 420.
  if (FSplitterPos < ScaleUI(110)) FSplitterPos = ScaleUI(110);
  if (ScaleUI(190) < w && w - ScaleUI(80) < FSplitterPos) FSplitterPos = w - ScaleUI(80);

  int32_t gap = Scale(8);
  // The tree sits left of the splitter and the tabs after a scaled gap of 8; both end above the
  // status bar.
  MoveWindow(FTree, 0, 0, FSplitterPos, h - b, TRUE);
  MoveWindow(FTabs, FSplitterPos + gap, 0, w - FSplitterPos - gap, h - b, TRUE);

  RECT tabs = {};
  GetClientRect(FTabs, &tabs);
  int32_t tw = tabs.right - tabs.left;
  int32_t th = tabs.bottom - tabs.top;
  int32_t top = TabContentTop();
  // Only the grid moves below the filter row when it is shown; the text view always starts at the
  // tab content top.
  int32_t gridTop = top + (FFilterRow ? FilterRowHeight() + FilterRowGap() : 0);
  MoveWindow(FGrid, Scale(3), gridTop, tw - Scale(6), th - gridTop - Scale(3), TRUE);
  MoveWindow(FTextView, Scale(3), top, tw - Scale(6), th - top - Scale(3), TRUE);

  PositionFilterEdits();

  // Tab 1 is the Text tab. It is refreshed now, and again once WM_REFRESH_TEXT_TAB is handled.
  if (CurrentTab(FTabs) == 1) {
    RefreshTextTab();
    PostMessageW(FWindow, WM_REFRESH_TEXT_TAB, 0, 0);
  }
}

void TJsonViewer::ApplyColors() {
  for (const ColorKey& entry : kColorKeys) {
    std::u16string key = entry.key;
    // Example in the dark theme: back-color-dark is read, with 0x202020 as its default.
    COLORREF def = FDarkTheme ? entry.dark : entry.light;
    if (FDarkTheme) key += u"-dark";
    // kButtonFace is replaced by COLOR_BTNFACE as read at this moment, each time the colours are
    // applied.
    if (def == kButtonFace) def = GetSysColor(COLOR_BTNFACE);
    this->*entry.field = static_cast<COLORREF>(ReadIniInteger(key, static_cast<int32_t>(def)));
  }

  // The filter boxes ask for the brush when they paint next; the old one is
  // no longer handed out.
  FEditBrush.reset(CreateSolidBrush(FFilterBackColor));

  SendMessageW(FTree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(FBackColor));
  SendMessageW(FTree, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(FTextColor));
  Invalidate(FTree);

  SendMessageW(FGrid, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(FBackColor));
  SendMessageW(FGrid, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(FBackColor));
  SendMessageW(FGrid, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(FTextColor));

  SendMessageW(FTextView, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(FBackColor));

  // Highlighting runs only while a node is shown.
  if (FCurrentNode) HighlightVisibleText();
  PositionFilterEdits();

  Invalidate(GridHeader(FGrid));
  Invalidate(FTabs);
  Invalidate(FWindow);
}

void TJsonViewer::ChangeDpi(int32_t newDpi) {
  if (newDpi <= 0 || newDpi == FDpi) return;
  // Scaled by the ratio before FDpi changes: 200 at 96 DPI becomes 300 at 144. The saved position
  // moves too, so Detach does not write back a change caused only by the DPI.
  FSplitterPos = MulDiv(FSplitterPos, newDpi, FDpi);
  FSavedSplitterPos = MulDiv(FSavedSplitterPos, newDpi, FDpi);
  FDpi = newDpi;
  TDeferScope placing = DeferFilterPlacement();
  // Fonts come before the status parts, whose widths are measured with FFont.
  CreateFonts();
  SetupStatusParts();
  LayoutControls();
  AutoSizeColumns();
  Invalidate(FWindow);
}

void TJsonViewer::SetFontSize(int32_t newSize) {
  // Sizes outside 10 to 48, or equal to the current size, are ignored. The splitter follows the
  // size ratio, so 200 at size 16 becomes 250 at size 20.
  if (newSize < 10 || newSize > 48 || newSize == FFontSize) return;
  FSplitterPos = MulDiv(FSplitterPos, newSize, FFontSize);
  FSavedSplitterPos = MulDiv(FSavedSplitterPos, newSize, FFontSize);
  FFontSize = newSize;
  TDeferScope placing = DeferFilterPlacement();
  CreateFonts();
  SetupStatusParts();
  AutoSizeColumns();
  LayoutControls();
  Invalidate(GridHeader(FGrid));
}

} // namespace quorvel
