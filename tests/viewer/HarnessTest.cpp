// The harness's own moving part: a message box answered from a second thread.
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

using namespace viewer_test;

namespace {

TEST(MessageBoxAnswer, AnswersTheBoxAndReadsItsText) {
  for (int button : {IDYES, IDNO}) {
    MessageBoxAnswer answer(button);
    int result = MessageBoxW(nullptr, L"Save the changes to doc.json?", L"quorvel", MB_YESNO | MB_ICONWARNING);
    EXPECT_TRUE(answer.Wait());
    EXPECT_EQ(result, button);
    EXPECT_EQ(answer.Text(), L"Save the changes to doc.json?");
  }
}

} // namespace
