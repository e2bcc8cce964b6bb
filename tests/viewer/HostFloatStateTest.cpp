// A host that runs with floating-point exceptions unmasked, as hosts built
// with some toolchains do: the viewer opens, sorts, filters, edits and shows
// the text page of numbers that raise every flag, nothing traps, and the
// host finds its own state again after each call and message.
#include "tests/support/EditTestSupport.h"
#include "tests/support/GridProbe.h"
#include "tests/model/HostFloatState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace viewer_test;

namespace {

constexpr uint32_t kHostMxcsr = 0x1900;     // invalid, division by zero and overflow raise
constexpr uint16_t kHostX87Control = 0x1332;  // the same exceptions, extended precision

using float_test::ReadFloatState;
using float_test::SetFloatState;
using FloatState = float_test::TFloatState;

std::vector<DWORD> gTraps;  // floating-point exceptions that trapped, in order

// A trap is recorded and masked in the trapping context, so that the test
// goes on and reports it instead of ending the process.
LONG CALLBACK CatchFloatTrap(EXCEPTION_POINTERS* info) {
  DWORD code = info->ExceptionRecord->ExceptionCode;
  switch (code) {
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_STACK_CHECK:
    case STATUS_FLOAT_UNDERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: {
      gTraps.push_back(code);
      CONTEXT* context = info->ContextRecord;
      context->MxCsr = (context->MxCsr | 0x1F80) & ~0x3Fu;
      context->FltSave.MxCsr = context->MxCsr;
      context->FltSave.ControlWord |= 0x3F;
      context->FltSave.StatusWord &= ~0xBF;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    default: return EXCEPTION_CONTINUE_SEARCH;
  }
}

class HostFloatStateTest : public ViewerTest {
 protected:
  HostFloatStateTest() : own_(ReadFloatState()), handler_(AddVectoredExceptionHandler(1, CatchFloatTrap)) {
    gTraps.clear();
    SetFloatState(kHostMxcsr, kHostX87Control);
    host_ = ReadFloatState();  // reserved bits read as the processor has them
  }
  ~HostFloatStateTest() override {
    SetFloatState(own_.mxcsr, own_.x87Control);
    RemoveVectoredExceptionHandler(handler_);
  }

  // After a step of the host: no trap, and the host's state as it set it.
  // Right after an export the state is exact. The system's own controls,
  // run by the host's message loop, raise the inexact flag in the host's
  // state (a plain list view does so); after such steps it is not counted.
  void ExpectHostState(const char* step, bool exact = false) {
    FloatState now = ReadFloatState();
    EXPECT_TRUE(gTraps.empty()) << step << ": trapped with 0x" << std::hex << gTraps.front();
    const uint32_t ignored = exact ? 0 : 0x20;
    EXPECT_EQ(now.mxcsr & ~ignored, host_.mxcsr) << step << ": MXCSR 0x" << std::hex << now.mxcsr;
    EXPECT_EQ(now.x87Control, host_.x87Control) << step << ": x87 control 0x" << std::hex << now.x87Control;
    EXPECT_EQ(now.x87Flags, 0) << step << ": x87 flags 0x" << std::hex << now.x87Flags;
    gTraps.clear();
    SetFloatState(kHostMxcsr, kHostX87Control);
  }

 private:
  FloatState own_;
  FloatState host_{};
  void* handler_;
};

TEST_F(HostFloatStateTest, OpenSortFilterEditAndTextPageTrapNothingAndGiveTheStateBack) {
  ASSERT_EQ(ReadFloatState().mxcsr, kHostMxcsr);
  ASSERT_EQ(ReadFloatState().x87Control & 0x1F3F, kHostX87Control);
  fs::path file = host.WriteFile(
      "numbers.json",
      R"([{"v":"NaN","w":1e999},{"v":1,"w":-1e999},{"v":"1e999","w":1e-999},{"v":0,"w":4.9e-324},)"
      R"({"v":"-0","w":1.7976931348623157e308},{"v":"inf","w":0},{"v":4258907787628304e11,"w":6.49472923962189E36}])");
  using CloseFn = void(__stdcall*)(HWND);
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(host.Module(), "ListCloseWindow"));
  HWND loaded = host.Load(host.Window(), file);
  ASSERT_NE(loaded, nullptr);
  ExpectHostState("ListLoadW", true);
  EXPECT_EQ(host.Search(loaded, L"4.9e-324", 1), 0);
  ExpectHostState("ListSearchTextW", true);
  close(loaded);
  ExpectHostState("ListCloseWindow", true);

  ViewerControls c = OpenAtRoot(host, file);
  ExpectHostState("open");
  ASSERT_EQ(Join(GridHeaders(c.grid)), L"v|w");

  for (int col : {0, 1}) {
    ClickHeader(c.grid, col);
    ClickHeader(c.grid, col);
    ExpectHostState(col ? "sorting w" : "sorting v");
  }
  EXPECT_EQ(SortFlags(c.grid), (std::vector<int>{0, HDF_SORTDOWN}));

  TypeFilter(c.tabs, 0, L"<NaN");
  TypeFilter(c.tabs, 1, L">1e-400");
  ExpectHostState("filtering");
  TypeFilter(c.tabs, 0, L"");
  TypeFilter(c.tabs, 1, L"");
  EXPECT_EQ(GridRowCount(c.grid), 7);

  Command(c, cmdEditMode);
  ClickHeader(c.grid, 1);  // unsorted again: rows in document order
  DoubleClick(c, 3, 1);
  TypeAndEnter(c, L"2402960022249425e18");
  EXPECT_EQ(GridCell(c.grid, 3, 1), L"2402960022249425e18");
  DoubleClick(c, 0, 1);
  TypeAndEnter(c, L"-1e999");
  EXPECT_EQ(ModeStatus(c), L" INVALID NUMBER");
  Key(Editor(c), VK_ESCAPE);
  ExpectHostState("editing");

  SendMessageW(c.tabs, TCM_SETCURSEL, 1, 0);
  Notify(c.tabs, c.tabs, kTabsId, static_cast<UINT>(TCN_SELCHANGE));
  Pump();
  EXPECT_NE(TextOf(c.textView).find(L"1.7976931348623157e308"), std::wstring::npos);
  ExpectHostState("the text page");

  CloseAnswering(host, c.viewer, IDNO);
  ExpectHostState("close");
}

} // namespace
