// Editing cells as a user does: the editor over a cell, what each cell takes
// and refuses, the refused text that stays pending, saving in each encoding,
// saves that fail or must not happen, and the question when a viewer closes.
#include "tests/support/EditTestSupport.h"
#include "tests/support/KeyPlay.h"
#include "tests/model/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace viewer_test;
using quorvel::testing_support::Utf16Bytes;

namespace {

class CellEditTest : public ViewerTest {
 protected:
  ViewerControls OpenEditing(const std::string& name, const std::string& bytes) {
    file = host.WriteFile(name, bytes);
    ViewerControls c = OpenAtRoot(host, file);
    Command(c, cmdEditMode);
    return c;
  }
  // Closing a modified document that cannot be saved: one box, OK alone,
  // saying why; the viewer closes.
  void ExpectCannotSaveOnClose(const ViewerControls& c, const std::wstring& why) {
    MessageBoxAnswer answer(IDYES, 3000);
    host.Close(c.viewer);
    EXPECT_TRUE(answer.Wait());
    EXPECT_FALSE(answer.HadButton());  // no Yes
    EXPECT_EQ(answer.Text(), L"The changes to \"" + file.filename().wstring() + L"\" cannot be saved: " + why + L".");
    EXPECT_FALSE(IsWindow(c.viewer));
  }
  fs::path file;
};

std::wstring Lower(std::wstring text) {
  for (wchar_t& ch : text)
    if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch + 32);
  return text;
}

// A file's last write time to the system's own precision (the standard
// library's rounds it to seconds here).
FILETIME WriteTimeOf(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(file.wstring().c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

void SetWriteTime(const fs::path& file, const FILETIME& time) {
  HANDLE handle = CreateFileW(file.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  SetFileTime(handle, nullptr, nullptr, &time);
  CloseHandle(handle);
}

// Files in the test's folder other than the settings and the DLL.
std::vector<std::string> LeftoverFiles(const fs::path& dir, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != keep && name != "quorvel.dll" && name != "quorvel.ini") names.push_back(name);
  }
  return names;
}

TEST_F(CellEditTest, EditorOpensOverTheCellOnlyInEditMode) {
  file = host.WriteFile("doc.json", R"([{"a": 1, "b": "text"}, {"a": 2, "b": "more"}])");
  ViewerControls c = OpenAtRoot(host, file);
  DoubleClick(c, 1, 1);
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(ModeStatus(c), L"");
  // Outside edit mode the double click showed the row's element; back to the root.
  TreeSelect(c.tree, TreeRoot(c.tree));
  Pump();

  Command(c, cmdEditMode);
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  DoubleClick(c, 1, 1);
  HWND editor = Editor(c);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(SameClass(editor, L"Edit"));
  EXPECT_EQ(GetParent(editor), c.grid);
  // The edit control draws the border itself and takes WS_BORDER off.
  EXPECT_TRUE(HasStyle(editor, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL));
  EXPECT_EQ(TextOf(editor), L"more");
  DWORD start = 1, end = 0;
  SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(GetFocus(), editor);
  EXPECT_EQ(ModeStatus(c), L" EDITING");
  // Over the sub-item: the cell's own bounds.
  RECT cell = {};
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(c.grid, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  RECT at = RectInParent(editor);
  EXPECT_EQ(at.left, cell.left);
  EXPECT_EQ(at.top, cell.top);
  EXPECT_EQ(Width(at), Width(cell));

  Key(editor, VK_ESCAPE);
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GetFocus(), c.grid);
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  // Column 0 gets the column's width, not the whole row's.
  DoubleClick(c, 0, 0);
  ASSERT_NE(Editor(c), nullptr) << ModeStatus(c);
  EXPECT_EQ(Width(RectInParent(Editor(c))), static_cast<int>(SendMessageW(c.grid, LVM_GETCOLUMNWIDTH, 0, 0)));
  EXPECT_EQ(TextOf(Editor(c)), L"1");
  Key(Editor(c), VK_ESCAPE);
  host.Close(c.viewer);
}

TEST_F(CellEditTest, CellsThatStandForNoValueAreReadOnly) {
  struct Case {
    const char* name;
    std::string settings;
    std::string json;
    int row, col;
  } cases[] = {
      {"member name", "", R"({"a": 1})", 0, 0},
      {"array cell", "", R"({"a": [1]})", 0, 1},
      {"object cell", "", R"([{"a": {"b": 1}}])", 0, 0},
      {"missing member", "", R"([{"a": 1}, {"b": 2}])", 1, 0},
      {"below the rows", "", R"([1, 2])", -1, 0},
      {"past the rows", "", R"([1, 2])", 2, 0},
      {"second column of a scalar element", "", R"([{"a": 1}, 5])", 1, 1},
      {"flat row without the key", "FlatViewLevel=1\r\n", R"([{"a": {"x": 1}}, {"a": {"y": 2}}])", 0, 1},
      {"flat attribute column", "FlatViewLevel=1\r\n", R"({"r1": {"a": 1}, "r2": {"a": 2}})", 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    host.WriteSettings(t.settings);
    ViewerControls c = OpenEditing("doc.json", t.json);
    DoubleClick(c, t.row, t.col);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), L" READ ONLY");
    host.Close(c.viewer);
  }
}

TEST_F(CellEditTest, TypedTextsAreCheckedByTheKindOfTheValue) {
  struct Case {
    const char* json;  // the root; the cell is row 0, column 1 of the object's table
    std::wstring typed;
    std::wstring status;  // after Enter
    std::wstring cell;    // what the cell shows afterwards
    bool editorStays;
  } cases[] = {
      {R"({"v": 1.50})", L"1.5", L" EDIT MODE *", L"1.5", false},
      {R"({"v": 1.50})", L"1.50", L" EDIT MODE", L"1.50", false},
      {R"({"v": 1.5})", L"2e3", L" EDIT MODE *", L"2e3", false},
      {R"({"v": 1.5})", L"1e999", L" INVALID NUMBER", L"1.5", true},
      {R"({"v": 7})", L"-0", L" EDIT MODE *", L"0", false},
      {R"({"v": 7})", L"1.0", L" INVALID NUMBER", L"7", true},
      {R"({"v": 7})", L"2147483648", L" INVALID NUMBER", L"7", true},
      {R"({"v": 7})", L"+1", L" INVALID NUMBER", L"7", true},
      {R"({"v": 7})", L"", L" INVALID NUMBER", L"7", true},
      {R"({"v": 18446744073709551615})", L"-1", L" INVALID NUMBER", L"18446744073709551615", true},
      {R"({"v": "abc"})", L"", L" EDIT MODE *", L"", false},
      {R"({"v": "abc"})", L"123", L" EDIT MODE *", L"123", false},
      // A lone surrogate (pasted) is no character that any file can hold.
      {R"({"v": "abc"})", L"a\xD800" L"b", L" INVALID TEXT", L"abc", true},
      {R"({"v": "abc"})", L"\xDE00", L" INVALID TEXT", L"abc", true},
      {R"({"v": "abc"})", L"\xD83D\xDE00", L" EDIT MODE *", L"\xD83D\xDE00", false},
      {R"({"v": true})", L"false", L" EDIT MODE *", L"false", false},
      {R"({"v": true})", L"True", L" USE true OR false", L"true", true},
      {R"({"v": null})", L"0", L" USE null", L"null", true},
      {R"({"v": null})", L"null", L" EDIT MODE", L"null", false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.json) + " <- " + std::string(t.typed.begin(), t.typed.end()));
    ViewerControls c = OpenEditing("doc.json", t.json);
    DoubleClick(c, 0, 1);
    TypeAndEnter(c, t.typed);
    EXPECT_EQ(ModeStatus(c), t.status);
    EXPECT_EQ(GridCell(c.grid, 0, 1), t.cell);
    EXPECT_EQ(Editor(c) != nullptr, t.editorStays);
    if (t.editorStays) {
      EXPECT_EQ(TextOf(Editor(c)), t.typed);  // the refused text stays, selected, focused
      EXPECT_EQ(GetFocus(), Editor(c));
      Key(Editor(c), VK_ESCAPE);
      EXPECT_EQ(GridCell(c.grid, 0, 1), t.cell);
    }
    CloseAnswering(host, c.viewer, IDNO);
  }
}

TEST_F(CellEditTest, AnUntouchedCommitChangesNothingHoweverLongOrOddTheValue) {
  std::string longText(40000, 'x');
  const std::string values[] = {"\"" + longText + "\"", R"("tab\tline\r\nend")", "1.50"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 20));
    std::string json = "[" + value + "]";
    ViewerControls c = OpenEditing("doc.json", json);
    DoubleClick(c, 0, 0);
    ASSERT_NE(Editor(c), nullptr);
    Key(Editor(c), VK_RETURN);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" NO CHANGES");
    EXPECT_EQ(ReadFileBytes(file), json);
    EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));  // nothing to ask
  }
}

TEST_F(CellEditTest, ALongValueComesBackWholeWhenChanged) {
  ViewerControls c = OpenEditing("doc.json", R"(["x"])");
  std::wstring typed(40000, L'y');
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, typed);
  EXPECT_EQ(GridCell(c.grid, 0, 0).size(), 4095u);  // the grid's own reading limit
  CtrlS(c.grid);
  EXPECT_EQ(ReadFileBytes(file), "[\r\n  \"" + std::string(40000, 'y') + "\"\r\n]");
  host.Close(c.viewer);
}

TEST_F(CellEditTest, ARefusedTextStaysPendingUntilAcceptedOrCancelled) {
  const std::string json = R"([{"n": 1, "s": "a"}, {"n": 2, "s": "b"}])";
  ViewerControls c = OpenEditing("doc.json", json);
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"one");
  ASSERT_NE(Editor(c), nullptr);
  HWND pending = Editor(c);

  // Another cell: the refused text is tried again and no second editor opens.
  DoubleClick(c, 1, 1);
  EXPECT_EQ(Editor(c), pending);
  EXPECT_EQ(TextOf(pending), L"one");
  EXPECT_EQ(ModeStatus(c), L" INVALID NUMBER");

  // Ctrl+S in the editor writes nothing.
  CtrlS(pending);
  EXPECT_EQ(Editor(c), pending);
  EXPECT_EQ(ModeStatus(c), L" INVALID NUMBER");
  EXPECT_EQ(ReadFileBytes(file), json);

  // Edit mode off: the editor stays, and its later accepted commit still counts.
  Command(c, cmdEditMode);
  EXPECT_EQ(Editor(c), pending);
  EXPECT_EQ(ModeStatus(c), L"");
  TypeAndEnter(c, L"10");
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GridCell(c.grid, 0, 0), L"10");
  EXPECT_EQ(ModeStatus(c), L" MODIFIED *");
  // Saving works outside edit mode.
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  EXPECT_EQ(ReadFileBytes(file),
            "[\r\n  {\r\n    \"n\": 10,\r\n    \"s\": \"a\"\r\n  },\r\n  {\r\n    \"n\": 2,\r\n    \"s\": \"b\"\r\n  }\r\n]");
  EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));
}

// A refused text in the editor does not hide why the document cannot be
// saved: closing says that reason, with OK alone, as it does without an editor.
TEST_F(CellEditTest, ClosingOverARefusedTextSaysWhyTheDocumentCannotBeSaved) {
  struct Case {
    const char* what;
    std::string bytes;  // row 0 "a" a string, row 1 "n" a number
    bool readOnly;
    const wchar_t* status;
  } cases[] = {
      {"the file turned read-only", R"({"a":"x","n":1})", true, L" NOT SAVED: THE FILE IS READ-ONLY"},
      {"a file holding two values", R"({"a":"x","n":1} {"b":2})", false, L" NOT SAVED: THE FILE HOLDS MORE THAN IS SHOWN"},
      {"replaced text", R"({"a":"x","n":1,"r":"\udc00"})", false, L" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ViewerControls c = OpenEditing("x.json", t.bytes);
    ClickCell(c, 0, 1);
    PressKey(c.grid, VK_RETURN);
    ASSERT_NE(Editor(c), nullptr);
    TypeKeys(Editor(c), L"y");
    Key(Editor(c), VK_RETURN);
    ASSERT_EQ(ModeStatus(c), L" EDIT MODE *");
    if (t.readOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), t.status);
    ClickCell(c, 1, 1);
    PressKey(c.grid, VK_RETURN);
    ASSERT_NE(Editor(c), nullptr);
    TypeKeys(Editor(c), L"bad");
    Key(Editor(c), VK_RETURN);
    ASSERT_NE(Editor(c), nullptr);
    ASSERT_EQ(ModeStatus(c), L" INVALID NUMBER");
    ExpectCannotSaveOnClose(c, Lower(t.status + std::wstring(L" NOT SAVED: ").size()));
    EXPECT_EQ(ReadFileBytes(file), t.bytes);
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(CellEditTest, TheCloseQuestionSavesOnYesOnly) {
  for (int button : {IDNO, IDYES}) {
    ViewerControls c = OpenEditing("data.json", R"({"a": true})");
    DoubleClick(c, 0, 1);
    TypeAndEnter(c, L"false");
    EXPECT_TRUE(CloseAnswering(host, c.viewer, button));
    EXPECT_EQ(ReadFileBytes(file), button == IDYES ? "{\r\n  \"a\": false\r\n}" : R"({"a": true})");
  }
}

TEST_F(CellEditTest, SavingKeepsTheEncodingOfTheFile) {
  struct Case {
    const char* name;
    std::string bytes;  // holds ["x", 1.50]
    std::string saved;  // after 1.50 became 2e3
  } cases[] = {
      {"utf8.json", "[\"\xC3\xA9\", 1.50]", "[\r\n  \"\xC3\xA9\",\r\n  2e3\r\n]"},
      {"bom.json", "\xEF\xBB\xBF[\"\xC3\xA9\", 1.50]", "[\r\n  \"\xC3\xA9\",\r\n  2e3\r\n]"},
      {"ansi.json", "[\"\xE9\", 1.50]", "[\r\n  \"\xE9\",\r\n  2e3\r\n]"},
      {"le.json", Utf16Bytes(u"[\"\u00E9\", 1.50]", false, true), Utf16Bytes(u"[\r\n  \"\u00E9\",\r\n  2e3\r\n]", false, true)},
      {"le-nomark.json", Utf16Bytes(u"[\"\u00E9\", 1.50]", false, false),
       Utf16Bytes(u"[\r\n  \"\u00E9\",\r\n  2e3\r\n]", false, true)},
      {"be.json", Utf16Bytes(u"[\"\u00E9\", 1.50]", true, false), Utf16Bytes(u"[\r\n  \"\u00E9\",\r\n  2e3\r\n]", true, true)},
      {"lines.jsonl", "\"\xC3\xA9\"\n1.50\n", "\"\xC3\xA9\"\r\n2e3"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = OpenEditing(t.name, t.bytes);
    DoubleClick(c, 1, 0);
    TypeAndEnter(c, L"2e3");
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    EXPECT_EQ(ReadFileBytes(file), t.saved);
    EXPECT_TRUE(LeftoverFiles(host.Dir(), t.name).size() == LeftoverFiles(host.Dir(), "").size() - 1);
    host.Close(c.viewer);
    // What was saved opens again and shows the same.
    ViewerControls again = OpenAtRoot(host, file);
    EXPECT_EQ(GridRows(again.grid), (std::vector<std::wstring>{L"\u00E9", L"2e3"}));
    host.Close(again.viewer);
    fs::remove(file);
  }
}

TEST_F(CellEditTest, AFailedSaveLeavesTheTargetAsItWas) {
  ViewerControls c = OpenEditing("doc.json", "[1]");
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"2");
  // The file became a folder with something in it.
  fs::remove(file);
  fs::create_directory(file);
  host.WriteFile("doc.json/inner.txt", "keep");
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVE FAILED");
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(ReadFileBytes(file / "inner.txt"), "keep");
  EXPECT_EQ(LeftoverFiles(host.Dir(), "doc.json"), std::vector<std::string>{});
  // Still modified: the question comes.
  EXPECT_TRUE(CloseAnswering(host, c.viewer, IDNO));
  EXPECT_FALSE(IsWindow(c.viewer));
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(CellEditTest, AFileDeletedSinceItWasLoadedIsWrittenAnew) {
  ViewerControls c = OpenEditing("doc.json", "[1]");
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"2");
  fs::remove(file);
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  EXPECT_EQ(ReadFileBytes(file), "[\r\n  2\r\n]");
  EXPECT_EQ(LeftoverFiles(host.Dir(), "doc.json"), std::vector<std::string>{});
  host.Close(c.viewer);
}

TEST_F(CellEditTest, ADocumentThatHoldsLessThanItsFileIsNeverSaved) {
  struct Case {
    const char* what;
    const char* name;
    std::string settings;
    std::string bytes;
    int col;  // of row 0 in the root's table, a number
  } cases[] = {
      {"JSON Lines in a .json file", "doc.json", "", "{\"a\": 1}\n{\"a\": 2}\n", 1},
      {"a value after the value", "doc.json", "", "[1] [2]", 0},
      {"text after the value", "doc.json", "", "[1] and more", 0},
      {"tolerant pieces", "doc.json", "parse-mode=1\r\n", "x [1] y [2,] z", 0},
      {"a value after a JSON Lines value", "doc.jsonl", "", "1 2\n3", 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    host.WriteSettings(t.settings);
    ViewerControls c = OpenEditing(t.name, t.bytes);
    DoubleClick(c, 0, t.col);
    TypeAndEnter(c, L"9");
    ASSERT_EQ(Editor(c), nullptr);
    ASSERT_EQ(ModeStatus(c), L" EDIT MODE *");
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" NOT SAVED: THE FILE HOLDS MORE THAN IS SHOWN");
    EXPECT_EQ(ReadFileBytes(file), t.bytes);
    // Still modified: closing says the changes cannot be saved, and offers no save.
    ExpectCannotSaveOnClose(c, L"the file holds more than is shown");
    EXPECT_EQ(ReadFileBytes(file), t.bytes);
  }
  // Blanks and comments after the value are no content.
  host.WriteSettings("");
  ViewerControls c = OpenEditing("doc.json", "[1] // one\r\n/* end */\r\n");
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"9");
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  host.Close(c.viewer);
}

// The host closes the viewer a second time while the close question is open.
struct SecondClose {
  HWND viewer;
  HWND host;
  int button;
  bool answered = false;
  static DWORD WINAPI Run(void* self) {
    auto* s = static_cast<SecondClose*>(self);
    for (int i = 0; i < 250; ++i) {
      HWND box = FindWindowW(L"#32770", L"quorvel");
      if (box && IsWindowVisible(box)) {
        // Posted to the test's thread, which runs the box's loop: the close
        // request arrives there as the host's would.
        PostMessageW(s->host, WM_APP + 7, 0, reinterpret_cast<LPARAM>(s->viewer));
        Sleep(300);
        if (!IsWindow(box)) return 0;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(s->button, BN_CLICKED), 0);
        s->answered = true;
        return 0;
      }
      Sleep(20);
    }
    return 0;
  }
};

using CloseFn = void(__stdcall*)(HWND);
CloseFn CloseExport = nullptr;
int SecondCloses = 0;
bool DestroyInstead = false;  // the host destroys the viewer's window instead of closing again

LRESULT CALLBACK CloseAgainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) {
    ++SecondCloses;
    if (DestroyInstead) DestroyWindow(reinterpret_cast<HWND>(lParam));
    else CloseExport(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(CellEditTest, ASecondCloseDuringTheQuestionClosesOnce) {
  for (int button : {IDYES, IDNO}) {
    ViewerControls c = OpenEditing("doc.json", "[1]");
    DoubleClick(c, 0, 0);
    TypeAndEnter(c, L"2");
    CloseExport = reinterpret_cast<CloseFn>(GetProcAddress(host.Module(), "ListCloseWindow"));
    HWND relay = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(relay, nullptr);
    SetWindowLongPtrW(relay, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CloseAgainProc));
    SecondCloses = 0;
    SecondClose second{c.viewer, relay, button};
    HANDLE thread = CreateThread(nullptr, 0, SecondClose::Run, &second, 0, nullptr);
    CloseExport(c.viewer);
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
    CloseHandle(thread);
    Pump();
    EXPECT_EQ(SecondCloses, 1);
    EXPECT_TRUE(second.answered);  // one question only, still open after the second request
    EXPECT_FALSE(IsWindow(c.viewer));
    EXPECT_EQ(ReadFileBytes(file), button == IDYES ? "[\r\n  2\r\n]" : "[1]");
    // A close of the gone window is left alone.
    CloseExport(c.viewer);
    DestroyWindow(relay);
  }
}

// The host destroys the viewer's window while the close question is open: the
// viewer goes once, when the close returns, and its file is left as it was.
TEST_F(CellEditTest, TheWindowDestroyedDuringTheQuestionFreesTheViewerOnce) {
  ViewerControls c = OpenEditing("doc.json", "[1]");
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"2");
  CloseExport = reinterpret_cast<CloseFn>(GetProcAddress(host.Module(), "ListCloseWindow"));
  HWND relay = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(relay, nullptr);
  SetWindowLongPtrW(relay, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CloseAgainProc));
  SecondCloses = 0;
  DestroyInstead = true;
  SecondClose second{c.viewer, relay, IDNO};
  HANDLE thread = CreateThread(nullptr, 0, SecondClose::Run, &second, 0, nullptr);
  CloseExport(c.viewer);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
  CloseHandle(thread);
  Pump();
  DestroyInstead = false;
  EXPECT_EQ(SecondCloses, 1);
  EXPECT_FALSE(IsWindow(c.viewer));
  EXPECT_EQ(ReadFileBytes(file), "[1]");
  CloseExport(c.viewer);
  DestroyWindow(relay);
}

} // namespace

namespace {

void ClickHeader(const ViewerControls& c, int col) {
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = c.grid;
  click.hdr.idFrom = kGridId;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = col;
  SendMessageW(c.viewer, WM_NOTIFY, kGridId, reinterpret_cast<LPARAM>(&click));
  Pump();
}

void TypeFilter(const ViewerControls& c, int col, const wchar_t* text) {
  HWND box = FindChild(c.tabs, kFirstFilterId + col);
  if (box) SetWindowTextW(box, text);
  Pump(500);  // the filter timer
}

} // namespace

// While a refused text is pending, a sort or a filter pass moves the rows
// under the editor; its later commit still goes into the value it was opened for.
TEST_F(CellEditTest, APendingCommitFollowsItsValueThroughSortAndFilter) {
  const std::string json = R"([{"n": 1, "s": "b"}, {"n": 2, "s": "a"}, {"n": 3, "s": "b"}])";
  struct Case {
    bool sort;
    int row;           // edited: its value moves to another view row
    const char* which;  // the element whose "n" becomes 10
  } cases[] = {{true, 0, "first"}, {false, 2, "third"}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.sort ? "sort" : "filter");
    ViewerControls c = OpenEditing("doc.json", json);
    DoubleClick(c, t.row, 0);
    TypeAndEnter(c, L"x");
    ASSERT_NE(Editor(c), nullptr);
    if (t.sort) ClickHeader(c, 1);  // a, b, b: the first element goes to row 1
    else TypeFilter(c, 1, L"b");    // the second element drops out: the third goes to row 1
    ASSERT_NE(Editor(c), nullptr);
    TypeAndEnter(c, L"10");
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
    CtrlS(c.grid);
    std::string first = t.which == std::string("first") ? "10" : "1";
    std::string third = t.which == std::string("third") ? "10" : "3";
    EXPECT_EQ(ReadFileBytes(file), "[\r\n  {\r\n    \"n\": " + first + ",\r\n    \"s\": \"b\"\r\n  },\r\n  {\r\n    \"n\": 2,\r\n"
                                   "    \"s\": \"a\"\r\n  },\r\n  {\r\n    \"n\": " + third +
                                   ",\r\n    \"s\": \"b\"\r\n  }\r\n]");
    host.Close(c.viewer);
  }
}

TEST_F(CellEditTest, ShowingAnotherNodeDropsARefusedText) {
  ViewerControls c = OpenEditing("doc.json", R"({"a": [1, 2], "b": [3]})");
  TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"a"));
  Pump();
  DoubleClick(c, 0, 0);
  TypeAndEnter(c, L"x");
  ASSERT_NE(Editor(c), nullptr);
  TreeSelect(c.tree, TreeChild(c.tree, TreeRoot(c.tree), L"b"));
  Pump();
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GridRows(c.grid), std::vector<std::wstring>{L"3"});
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));
}

// A save writes what was not edited exactly as the document holds it, or it
// does not happen: the reason in the status part with the error beep, the
// file untouched, the document still modified; closing then says why in one
// box with OK alone.
TEST_F(CellEditTest, SavesThatWouldChangeOrLoseWhatTheFileHoldsAreRefused) {
  enum Then { kNothing, kOtherProgramWrites, kOtherProgramTouches, kOtherProgramPutsTheTimeBack, kTurnsReadOnly };
  const std::string halves = "{\"k\xED\xA0\xBD\xED\xB8\x80\":1,\"k\xED\xA0\xBD\xED\xB8\x81\":2,\"n\":\"x\"}";
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    Then then;
    int row;  // of the root object's table, whose value is a string
    const wchar_t* status;
  } cases[] = {
      {"surrogate halves written as UTF-8 in names", "doc.json", halves, kNothing, 2,
       L" NOT SAVED: A NAME OR VALUE CANNOT BE WRITTEN AS IT IS"},
      {"an overlong form in a name", "doc.json", "{\"a\xC0\x80\":\"one\",\"n\":\"x\"}", kNothing, 1,
       L" NOT SAVED: A NAME OR VALUE CANNOT BE WRITTEN AS IT IS"},
      {"a lone surrogate escape", "doc.json", "{\"a\":\"\\ud800\",\"b\":\"x\"}", kNothing, 1,
       L" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
      {"a malformed sequence in a value", "doc.json", "{\"a\":\"\xED\xA0\x80\",\"b\":\"x\"}", kNothing, 1,
       L" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
      {"an unpaired UTF-16 unit", "doc.json", Utf16Bytes(u"{\"a\":\"\xDC00\",\"b\":\"x\"}", false, true), kNothing, 1,
       L" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
      {"an odd last byte of a UTF-16 file", "doc.json", Utf16Bytes(u"{\"a\":\"x\",\"b\":\"x\"}", false, true) + " ",
       kNothing, 1, L" NOT SAVED: BYTES OF THE FILE COULD NOT BE READ AS TEXT"},
      {"a replaced name, its value edited", "doc.json", "{\"\\udc00\":\"v\",\"b\":\"x\"}", kNothing, 0,
       L" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
      {"another program added a member", "doc.json", "{\"a\":\"x\"}", kOtherProgramWrites, 0,
       L" NOT SAVED: THE FILE WAS CHANGED BY ANOTHER PROGRAM"},
      {"another program wrote the same size later", "doc.json", "{\"a\":\"x\"}", kOtherProgramTouches, 0,
       L" NOT SAVED: THE FILE WAS CHANGED BY ANOTHER PROGRAM"},
      {"another program wrote the same size under the old time", "doc.json", R"({"a":"x","b":"y"})",
       kOtherProgramPutsTheTimeBack, 0, L" NOT SAVED: THE FILE WAS CHANGED BY ANOTHER PROGRAM"},
      {"the file turned read-only", "doc.json", "{\"a\":\"x\"}", kTurnsReadOnly, 0, L" NOT SAVED: THE FILE IS READ-ONLY"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ViewerControls c = OpenEditing(t.name, t.bytes);
    std::string onDisk = t.bytes;
    if (t.then == kOtherProgramWrites) {
      onDisk = "{\"a\":\"x\",\"theirs\":1}";
      host.WriteFile(t.name, onDisk);
    } else if (t.then == kOtherProgramTouches) {
      onDisk = "{\"a\":\"z\"}";
      host.WriteFile(t.name, onDisk);
      fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
    } else if (t.then == kOtherProgramPutsTheTimeBack) {
      const FILETIME read = WriteTimeOf(file);
      onDisk = R"({"a":"x","b":"Q"})";
      host.WriteFile(t.name, onDisk);
      SetWriteTime(file, read);
      const FILETIME now = WriteTimeOf(file);
      ASSERT_EQ(CompareFileTime(&read, &now), 0);
    } else if (t.then == kTurnsReadOnly) {
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    DoubleClick(c, t.row, 1);
    TypeAndEnter(c, L"y");
    ASSERT_EQ(ModeStatus(c), L" EDIT MODE *");
    {
      Beeps beeps(host.Module());
      CtrlS(c.grid);
      EXPECT_EQ(ModeStatus(c), t.status);
      EXPECT_EQ(beeps.Calls(), std::vector<UINT>{MB_ICONERROR});
    }
    EXPECT_EQ(ReadFileBytes(file), onDisk);
    ExpectCannotSaveOnClose(c, Lower(t.status + std::wstring(L" NOT SAVED: ").size()));
    EXPECT_EQ(ReadFileBytes(file), onDisk);
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
  }
}

// A file whose time changed but whose bytes did not (touched, or written
// again with the same bytes) is no other program's change: the save goes
// ahead. After a save, what counts as read is the file written.
TEST_F(CellEditTest, AFileWithANewTimeButTheSameBytesIsSaved) {
  const std::string json = R"({"a":"x"})";
  for (bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "written again" : "touched");
    ViewerControls c = OpenEditing("doc.json", json);
    auto later = [&](int hours) {
      if (rewrite) host.WriteFile("doc.json", ReadFileBytes(file));
      fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(hours));
    };
    later(1);
    ClickCell(c, 0, 1);
    PressKey(c.grid, VK_RETURN);
    TypeKeys(Editor(c), L"y");
    Key(Editor(c), VK_RETURN);
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    EXPECT_EQ(ReadFileBytes(file), "{\r\n  \"a\": \"y\"\r\n}");
    later(2);
    PressKey(c.grid, VK_RETURN);
    TypeKeys(Editor(c), L"z");
    Key(Editor(c), VK_RETURN);
    std::wstring question;
    EXPECT_TRUE(CloseAnswering(host, c.viewer, IDYES, &question));
    EXPECT_EQ(question, L"Save changes to \"doc.json\" before closing?");
    EXPECT_EQ(ReadFileBytes(file), "{\r\n  \"a\": \"z\"\r\n}");
  }
}

// What reading replaced stops a save only while it is in the document: once
// each name and value that held it is edited, or deleted with its row or
// column, Ctrl+S writes the document.
TEST_F(CellEditTest, ReplacedTextGoneFromTheDocumentNoLongerStopsASave) {
  enum Step { kEdit, kDeleteRow, kDeleteColumn };
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    Step step;
    int row, col;
    std::string saved;
  } cases[] = {
      {"a lone surrogate escape edited", "doc.json", R"({"a":"\udc00","b":"y"})", kEdit, 0, 1,
       "{\r\n  \"a\": \"fixed\",\r\n  \"b\": \"y\"\r\n}"},
      {"a lone surrogate escape deleted with its row", "doc.json", R"(["\udc00","ok"])", kDeleteRow, 0, 0,
       "[\r\n  \"ok\"\r\n]"},
      {"a replaced name deleted with its row", "doc.json", R"({"\udc00":"v","b":"x"})", kDeleteRow, 0, 0,
       "{\r\n  \"b\": \"x\"\r\n}"},
      {"replaced values deleted with their column", "doc.json", R"([{"a":"\ud800","b":1},{"a":"x\udfff","b":2}])",
       kDeleteColumn, 0, 0, "[\r\n  {\r\n    \"b\": 1\r\n  },\r\n  {\r\n    \"b\": 2\r\n  }\r\n]"},
      {"a malformed sequence on a JSON Lines line edited", "doc.jsonl", "\"a\xC0\x80\"\n1\n", kEdit, 0, 0,
       "\"fixed\"\r\n1"},
      {"an unpaired UTF-16 unit edited", "doc.json", Utf16Bytes(u"{\"a\":\"\xDC00\",\"b\":\"x\"}", false, true), kEdit,
       0, 1, Utf16Bytes(u"{\r\n  \"a\": \"fixed\",\r\n  \"b\": \"x\"\r\n}", false, true)},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ViewerControls c = OpenEditing(t.name, t.bytes);
    if (t.step == kEdit) {
      DoubleClick(c, t.row, t.col);
      TypeAndEnter(c, L"fixed");
    } else {
      ClickCell(c, t.row, t.col);
      MessageBoxAnswer answer(IDYES);
      Command(c, t.step == kDeleteRow ? cmdDeleteRow : cmdDeleteColumn);
      ASSERT_TRUE(answer.Wait());
    }
    ASSERT_EQ(ModeStatus(c), L" EDIT MODE *");
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    EXPECT_EQ(ReadFileBytes(file), t.saved);
    CloseAnswering(host, c.viewer, IDNO, nullptr, 300);
  }
}

// Read as ANSI (0xE9 is no UTF-8), a character that the code page lacks,
// typed or escaped in the file, is written as its \u escape: the save keeps
// every character, and the file reads back as the viewer showed it.
TEST_F(CellEditTest, ACharacterTheCodePageLacksIsSavedAsItsEscape) {
  struct Case {
    const char* what;
    std::string bytes;
    int row;  // of the root object's table
    std::wstring typed;
    std::string saved;
  } cases[] = {
      {"typed CJK", "{\"a\":\"caf\xE9\"}", 0, L"\x4E2D\x6587", "{\r\n  \"a\": \"\\u4E2D\\u6587\"\r\n}"},
      {"typed beside what the code page holds", "{\"a\":\"caf\xE9\"}", 0, L"\xE9\x4E2D\x20AC",
       "{\r\n  \"a\": \"\xE9\\u4E2D\x80\"\r\n}"},
      {"a typed surrogate pair", "{\"a\":\"caf\xE9\"}", 0, L"\xD83D\xDE00",
       "{\r\n  \"a\": \"\\uD83D\\uDE00\"\r\n}"},
      {"the file's own escape, another value edited", "{\"a\":\"\\u4e2d\",\"b\":\"x\xE9\"}", 1, L"y",
       "{\r\n  \"a\": \"\\u4E2D\",\r\n  \"b\": \"y\"\r\n}"},
      {"a name escaping what best fit would write as a digit", "{\"n\\uff11\":\"\xE9\",\"b\":\"x\"}", 1, L"y",
       "{\r\n  \"n\\uFF11\": \"\xE9\",\r\n  \"b\": \"y\"\r\n}"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ViewerControls c = OpenEditing("ansi.json", t.bytes);
    ASSERT_EQ(StatusText(c.statusBar, sbEncoding), L" ANSI");
    const std::wstring shown = GridCell(c.grid, 0, 1);
    DoubleClick(c, t.row, 1);
    TypeAndEnter(c, t.typed);
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    EXPECT_EQ(ReadFileBytes(file), t.saved);
    CloseAnswering(host, c.viewer, IDNO, nullptr, 300);
    ViewerControls again = OpenAtRoot(host, file);
    EXPECT_EQ(GridCell(again.grid, t.row, 1), t.typed);
    if (t.row != 0) {
      EXPECT_EQ(GridCell(again.grid, 0, 1), shown);
    }
    host.Close(again.viewer);
  }
}

// Member names are whole in the document: long names that share their first
// 255 bytes open, and a save keeps every name as it was.
TEST_F(CellEditTest, LongNamesOpenAndSaveWhole) {
  const std::string long1 = "config." + std::string(290, 'x') + "end1";
  const std::string long2 = "config." + std::string(290, 'x') + "end2";
  ViewerControls c = OpenEditing("doc.json", "{\"edit\":2,\"" + long1 + "\":1,\"" + long2 + "\":3}");
  DoubleClick(c, 0, 1);
  TypeAndEnter(c, L"3");
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  EXPECT_EQ(ReadFileBytes(file), "{\r\n  \"edit\": 3,\r\n  \"" + long1 + "\": 1,\r\n  \"" + long2 + "\": 3\r\n}");
  host.Close(c.viewer);
}

// A cell, "Delete column" and its question, and "Copy as JSON" find a
// column's member by the table's own record of its name, not by the header,
// which shows "a" for "a\u0000b" and "a?" for a malformed name.
TEST_F(CellEditTest, ColumnsFindTheirMembersByTheirOwnNames) {
  {
    ViewerControls c = OpenEditing("doc.json", R"([{"a\u0000b":1,"a":2}])");
    DoubleClick(c, 0, 0);
    TypeAndEnter(c, L"9");
    EXPECT_EQ(GridRows(c.grid), std::vector<std::wstring>{L"9|2"});
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    EXPECT_EQ(ReadFileBytes(file), "[\r\n  {\r\n    \"a\\u0000b\": 9,\r\n    \"a\": 2\r\n  }\r\n]");
    // Copy as JSON names the member whole.
    SelectRows(c.grid, {0});
    SetClipboard(L"<before>");
    SetModifiers(true, false, false);
    SendMessageW(c.viewer, WM_COMMAND, cmdCopyAsJson, 0);
    SetModifiers(false, false, false);
    EXPECT_NE(Clipboard().find(L"\"a\\u0000b\""), std::wstring::npos) << Clipboard();
    ClickCell(c, 0, 0);
    {
      MessageBoxAnswer answer(IDYES);
      Command(c, cmdDeleteColumn);
      ASSERT_TRUE(answer.Wait());
      EXPECT_EQ(answer.Text(), L"Delete column \"a\\u0000b\"?");
    }
    EXPECT_EQ(GridRows(c.grid), std::vector<std::wstring>{L"2"});
    CtrlS(c.grid);
    EXPECT_EQ(ReadFileBytes(file), "[\r\n  {\r\n    \"a\": 2\r\n  }\r\n]");
    host.Close(c.viewer);
  }
  {
    // Both headers read "a?": each editor opens on its own member's value.
    ViewerControls c = OpenEditing("doc.json", "[{\"a\xC0\x80\":\"one\",\"a?\":\"two\"}]");
    for (int col : {0, 1}) {
      DoubleClick(c, 0, col);
      ASSERT_NE(Editor(c), nullptr);
      EXPECT_EQ(TextOf(Editor(c)), col == 0 ? L"one" : L"two");
      Key(Editor(c), VK_ESCAPE);
    }
    host.Close(c.viewer);
  }
}

// The editor is not opened where the user could not see or hold the value:
// a hidden column, a string holding U+0000 (the control ends its text there).
TEST_F(CellEditTest, NoEditorOnAHiddenColumnOrOnAValueItCannotHold) {
  ViewerControls c = OpenEditing("doc.json", R"([{"t":"a\u0000b","u":"x"}])");
  {
    Beeps beeps(host.Module());
    DoubleClick(c, 0, 0);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), L" NOT EDITABLE: THE VALUE HOLDS U+0000");
    EXPECT_EQ(beeps.Calls(), std::vector<UINT>{MB_ICONERROR});
  }
  ClickCell(c, 0, 1);
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  {
    Beeps beeps(host.Module());
    PressKey(c.grid, VK_RETURN);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(ModeStatus(c), L" COLUMN HIDDEN");
    EXPECT_EQ(beeps.Calls(), std::vector<UINT>{MB_ICONWARNING});
  }
  EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));  // nothing changed
  EXPECT_EQ(ReadFileBytes(file), R"([{"t":"a\u0000b","u":"x"}])");
}

// Keys that the viewer acts on while the editor has the focus type nothing
// into it: their characters (a blank of Ctrl+Space, a control character of
// Ctrl+S or Ctrl+E) do not reach the value.
TEST_F(CellEditTest, KeysActedOnInTheEditorTypeNothing) {
  ViewerControls c = OpenEditing("doc.json", R"([{"a":"abc","b":"x"}])");
  SendMessageW(c.grid, LVM_SETCOLUMNWIDTH, 1, 0);
  // Ctrl+Space leaves the editor open: its text is as it was.
  DoubleClick(c, 0, 0);
  ASSERT_NE(Editor(c), nullptr);
  SendMessageW(Editor(c), EM_SETSEL, 3, 3);  // the caret after the text
  PressKey(Editor(c), VK_SPACE, true);
  ASSERT_NE(Editor(c), nullptr);
  EXPECT_EQ(TextOf(Editor(c)), L"abc");
  Key(Editor(c), VK_RETURN);
  EXPECT_EQ(GridCell(c.grid, 0, 0), L"abc");
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  // Ctrl+S and Ctrl+E commit the editor first; what they type goes nowhere.
  for (int key : {'S', 'E'}) {
    SCOPED_TRACE(key);
    DoubleClick(c, 0, 0);
    ASSERT_NE(Editor(c), nullptr);
    SendMessageW(Editor(c), EM_SETSEL, 3, 3);
    PressKey(Editor(c), key, true);
    EXPECT_EQ(Editor(c), nullptr);
    EXPECT_EQ(GridCell(c.grid, 0, 0), L"abc");
    if (key == 'E') Command(c, cmdEditMode);
    EXPECT_EQ(ModeStatus(c), key == 'S' ? L" NO CHANGES" : L" EDIT MODE");
  }
  EXPECT_GT(SendMessageW(c.grid, LVM_GETCOLUMNWIDTH, 1, 0), 0);  // Ctrl+Space acted
  // A key the viewer does not act on types as ever.
  DoubleClick(c, 0, 0);
  SendMessageW(Editor(c), EM_SETSEL, 3, 3);
  PressKey(Editor(c), 'D');
  EXPECT_EQ(TextOf(Editor(c)), L"abcd");
  Key(Editor(c), VK_ESCAPE);
  EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));
}
