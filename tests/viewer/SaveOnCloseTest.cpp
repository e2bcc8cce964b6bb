// Yes in the close question, and the save fails: a box says so and why, and
// offers Retry and Cancel; Retry saves again, Cancel closes without the
// changes; the viewer closes either way. The boxes are answered from a second
// thread, as a user would answer them, while the test holds the file or
// takes its folder away.
#include "tests/support/EditTestSupport.h"
#include "tests/support/KeyPlay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// One box to answer: the button, and what the user does before pressing it.
struct BoxStep {
  int button;
  std::function<void()> before;
};

// What a box showed.
struct SeenBox {
  std::wstring text;
  std::vector<int> buttons;  // of IDOK, IDCANCEL, IDYES, IDNO, IDRETRY that it had
  HWND owner = nullptr;
};

BOOL CALLBACK AddStaticText(HWND window, LPARAM data) {
  if (ClassOf(window) == L"Static") *reinterpret_cast<std::wstring*>(data) += TextOf(window);
  return TRUE;
}

// Answers boxes with the caption "quorvel" in the order of the steps, each
// one only after the one before has gone; after the last, a box that still
// comes is seen too (and cancelled), so that a test can tell there was none.
class BoxAnswers {
 public:
  explicit BoxAnswers(std::vector<BoxStep> steps) : steps_(std::move(steps)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~BoxAnswers() { Wait(); }
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;

  const std::vector<SeenBox>& Wait() {
    if (thread_) {
      while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return seen_;
  }

 private:
  static HWND NextBox(HWND previous, int timeoutMs) {
    for (DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMs); static_cast<LONG>(GetTickCount() - end) < 0;
         Sleep(20)) {
      if (previous && IsWindow(previous)) continue;
      HWND box = FindWindowW(L"#32770", L"quorvel");
      if (box && IsWindowVisible(box)) return box;
    }
    return nullptr;
  }
  static DWORD WINAPI Run(void* self) {
    auto* answers = static_cast<BoxAnswers*>(self);
    HWND previous = nullptr;
    for (size_t i = 0; i <= answers->steps_.size(); ++i) {
      const bool extra = i == answers->steps_.size();
      HWND box = NextBox(previous, extra ? 1000 : 5000);
      if (!box) return 0;
      SeenBox seen;
      EnumChildWindows(box, AddStaticText, reinterpret_cast<LPARAM>(&seen.text));
      for (int id : {IDOK, IDCANCEL, IDYES, IDNO, IDRETRY})
        if (GetDlgItem(box, id)) seen.buttons.push_back(id);
      seen.owner = GetWindow(box, GW_OWNER);
      answers->seen_.push_back(seen);
      if (!extra && answers->steps_[i].before) answers->steps_[i].before();
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(extra ? IDCANCEL : answers->steps_[i].button, BN_CLICKED), 0);
      previous = box;
    }
    return 0;
  }
  std::vector<BoxStep> steps_;
  std::vector<SeenBox> seen_;
  HANDLE thread_ = nullptr;
};

class SaveOnCloseTest : public ViewerTest {
 protected:
  // {"a":"x"} opened in edit mode with "x" changed to "y".
  ViewerControls OpenEdited() {
    file = host.WriteFile("doc.json", kJson);
    ViewerControls c = OpenAtRoot(host, file);
    Command(c, cmdEditMode);
    DoubleClick(c, 0, 1);
    TypeAndEnter(c, L"y");
    EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
    return c;
  }
  // Closes the viewer, answering the boxes; the close question comes first.
  std::vector<SeenBox> CloseAnswering(const ViewerControls& c, std::vector<BoxStep> steps) {
    BoxAnswers answers(std::move(steps));
    host.Close(c.viewer);
    std::vector<SeenBox> seen = answers.Wait();
    EXPECT_FALSE(IsWindow(c.viewer));
    EXPECT_FALSE(seen.empty());
    if (!seen.empty()) {
      EXPECT_EQ(seen[0].text, L"Save changes to \"doc.json\" before closing?");
    }
    return seen;
  }
  std::wstring Failed(const std::wstring& reason) const {
    return L"The changes could not be saved to \"" + file.wstring() + L"\": " + reason +
           L".\n\nRetry to save again, or Cancel to close without the changes.";
  }
  static constexpr const char* kJson = R"({"a":"x"})";
  static constexpr const char* kSaved = "{\r\n  \"a\": \"y\"\r\n}";
  fs::path file;
};

const std::vector<int> kRetryCancel = {IDCANCEL, IDRETRY};

// Another program holds the file open (reading, and sharing only reading):
// Ctrl+S has said " SAVE FAILED" already. Closing asks, Yes fails and says
// why; Retry while it still holds the file fails again; once it lets go,
// Retry writes the edit. Cancel instead leaves the file as it was.
TEST_F(SaveOnCloseTest, AFileHeldByAnotherProgramIsSavedOnRetryOnceItIsFree) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "cancel");
    ViewerControls c = OpenEdited();
    HANDLE held = CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVE FAILED");
    auto release = [&] {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    };
    std::vector<BoxStep> steps = {{IDYES, nullptr}, {IDRETRY, nullptr}};
    steps.push_back(retry ? BoxStep{IDRETRY, release} : BoxStep{IDCANCEL, nullptr});
    const std::vector<SeenBox> seen = CloseAnswering(c, steps);
    ASSERT_EQ(seen.size(), 3u);  // and no fourth
    for (size_t i = 1; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].text, Failed(L"the file is in use by another program"));
      EXPECT_EQ(seen[i].buttons, kRetryCancel);
      EXPECT_EQ(seen[i].owner, GetAncestor(host.Window(), GA_ROOT));  // the viewer's window, as its root
    }
    if (held != INVALID_HANDLE_VALUE) release();
    EXPECT_EQ(ReadFileBytes(file), retry ? kSaved : kJson);
    for (const auto& entry : fs::directory_iterator(host.Dir()))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

// No file can be made where the file was read: its folder is gone, or a
// folder took the file's name. The box says why; Retry, once the user has put
// things right, writes the edit; Cancel leaves everything as it was.
TEST_F(SaveOnCloseTest, AFileThatCannotBeMadeWhereItWasIsSaidAndRetried) {
  const fs::path folder = host.Dir() / "sub";
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
    const wchar_t* reason;
  } cases[] = {
      {"its folder gone", [&] { fs::remove_all(folder); }, [&] { fs::create_directory(folder); },
       L"its folder cannot be found"},
      {"a folder in its place",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       [&] { fs::remove(file); }, L"access is denied"},
  };
  for (const Case& t : cases) {
    for (bool retry : {true, false}) {
      SCOPED_TRACE(std::string(t.what) + (retry ? ", retry" : ", cancel"));
      fs::create_directory(folder);
      file = host.WriteFile("sub/doc.json", kJson);
      ViewerControls c = OpenAtRoot(host, file);
      Command(c, cmdEditMode);
      DoubleClick(c, 0, 1);
      TypeAndEnter(c, L"y");
      t.spoil();
      const std::vector<SeenBox> seen =
          CloseAnswering(c, {{IDYES, nullptr}, retry ? BoxStep{IDRETRY, t.mend} : BoxStep{IDCANCEL, nullptr}});
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].text, Failed(t.reason));
      EXPECT_EQ(seen[1].buttons, kRetryCancel);
      EXPECT_EQ(fs::is_regular_file(file), retry);
      if (retry) {
        EXPECT_EQ(ReadFileBytes(file), kSaved);
      }
      fs::remove_all(folder);
    }
  }
}

// A refused text is still in the editor when the viewer closes: the question
// comes, and Yes cannot save it. The box says so; Retry saves the changes
// that were accepted, without the refused text; Cancel saves nothing.
TEST_F(SaveOnCloseTest, ARefusedTextInTheEditorIsSaidAndRetryDropsIt) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "cancel");
    const std::string json = "[1, 2]";
    file = host.WriteFile("doc.json", json);
    ViewerControls c = OpenAtRoot(host, file);
    Command(c, cmdEditMode);
    DoubleClick(c, 0, 0);
    TypeAndEnter(c, L"5");
    DoubleClick(c, 1, 0);
    TypeAndEnter(c, L"x");
    ASSERT_NE(Editor(c), nullptr);
    ASSERT_EQ(ModeStatus(c), L" INVALID NUMBER");
    const std::vector<SeenBox> seen =
        CloseAnswering(c, {{IDYES, nullptr}, {retry ? IDRETRY : IDCANCEL, nullptr}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, L"The changes could not be saved to \"" + file.wstring() +
                                L"\": the value being edited is not valid.\n\nRetry to save the other changes "
                                L"without it, or Cancel to close without the changes.");
    EXPECT_EQ(seen[1].buttons, kRetryCancel);
    EXPECT_EQ(ReadFileBytes(file), retry ? "[\r\n  5,\r\n  2\r\n]" : json);
  }
}

// A save that works asks nothing more; No saves nothing and asks nothing more.
TEST_F(SaveOnCloseTest, ASaveThatWorksOrNoAsksNothingMore) {
  for (int button : {IDYES, IDNO}) {
    ViewerControls c = OpenEdited();
    const std::vector<SeenBox> seen = CloseAnswering(c, {{button, nullptr}});
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(ReadFileBytes(file), button == IDYES ? kSaved : kJson);
  }
}

} // namespace
