// The boundary guard and the handle owners, in process.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/Guard.h"
#include "viewer/Handles.h"

namespace quorvel {
namespace {

// Returns the variable's value and, through exists, whether the read returned nonzero. A value
// that does not fit in 1024 characters comes back empty.
std::wstring Variable(const wchar_t* name, bool* exists = nullptr) {
  std::wstring text(1024, L'\0');
  DWORD n = GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size()));
  if (exists) *exists = n != 0;
  text.resize(n < text.size() ? n : 0);
  return text;
}

// Puts the process variables back, so a test here leaves nothing for another
// to see. The count variable is set, as the tests set it before they load the
// library.
class GuardTest : public ::testing::Test {
 protected:
  // Both variables are saved before the test changes them. The count is set to "0" only when it
  // was missing, so the library counts in the environment.
  void SetUp() override {
    for (Saved& s : saved_) s.text = Variable(s.name, &s.exists);
    if (!saved_[0].exists) SetEnvironmentVariableW(kGuardCountVariable, L"0");
  }
  // A variable that did not exist before is deleted by passing null; the others are written back.
  void TearDown() override {
    for (const Saved& s : saved_) SetEnvironmentVariableW(s.name, s.exists ? s.text.c_str() : nullptr);
  }

 private:
  struct Saved {
    const wchar_t* name;
    bool exists = false;
    std::wstring text;
  };
  // saved_[0] must stay the count variable, because SetUp checks it by index.
  Saved saved_[2] = {{kGuardCountVariable, false, {}}, {kGuardLastVariable, false, {}}};
};

TEST_F(GuardTest, AnExceptionGivesTheFallbackAndIsCounted) {
  int64_t start = BoundaryFailureCount();
  EXPECT_EQ(Guarded("body", 7, [] { return 3; }), 3);
  EXPECT_TRUE(Guarded("body", [] {}));
  EXPECT_EQ(BoundaryFailureCount(), start) << "a body that returns is not counted";

  struct Case {
    const char* name;
    void (*thrower)();
    const wchar_t* last;  // what the last-failure variable then says
  };
  const Case cases[] = {
      {"standard", [] { throw std::runtime_error("boom"); }, L"standard: boom"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, L"bad_alloc: std::bad_alloc"},
      {"not an exception class", [] { throw 42; }, L"not an exception class: unknown exception"},
  };
  // Each case runs two guarded calls, so the expected count rises by 2 per case; for example, it
  // reaches start+6 after the third case.
  int64_t expected = start;
  for (const Case& c : cases) {
    EXPECT_EQ(Guarded(c.name, LRESULT{-5}, [&]() -> LRESULT {
                c.thrower();
                return 1;
              }),
              -5)
        << c.name;
    EXPECT_FALSE(Guarded(c.name, [&] { c.thrower(); })) << c.name;
    expected += 2;
    EXPECT_EQ(BoundaryFailureCount(), expected) << c.name;
    // The last-failure variable holds "<name>: <what>"; a thrown int has no message, so the value
    // shows "unknown exception".
    EXPECT_EQ(Variable(kGuardLastVariable), c.last);
  }
}

TEST_F(GuardTest, NestedGuardsCountAnExceptionOnce) {
  int64_t start = BoundaryFailureCount();
  // The inner guard catches the logic_error and returns 0, so nothing reaches the outer guard and
  // the count rises by only 1.
  int outer = Guarded("outer", -1, [] { return Guarded("inner", 0, []() -> int { throw std::logic_error("x"); }); });
  EXPECT_EQ(outer, 0) << "the inner guard answered";
  EXPECT_EQ(BoundaryFailureCount(), start + 1);
}

TEST_F(GuardTest, TheEnvironmentIsWrittenOnlyWhereItHoldsTheCount) {
  // A host's environment: what the library writes there, every program the
  // host starts inherits.
  SetEnvironmentVariableW(kGuardCountVariable, nullptr);
  SetEnvironmentVariableW(kGuardLastVariable, nullptr);
  // With the count variable removed, BoundaryFailureCount still reports a count, and it rises by 1
  // after the failure below.
  int64_t start = BoundaryFailureCount();
  EXPECT_FALSE(Guarded("host", [] { throw std::runtime_error("boom"); }));
  bool count = true, last = true;
  Variable(kGuardCountVariable, &count);
  Variable(kGuardLastVariable, &last);
  EXPECT_FALSE(count) << "the count was put into the host's environment";
  EXPECT_FALSE(last) << "the last failure was put into the host's environment";
  EXPECT_EQ(BoundaryFailureCount(), start + 1) << "the library still counts it";

  // Where the count is held already, each failure adds to it there.
  SetEnvironmentVariableW(kGuardCountVariable, L"41");
  // Once the variable exists, the count is read from it: 41, then 42 after one more failure.
  EXPECT_EQ(BoundaryFailureCount(), 41);
  EXPECT_FALSE(Guarded("test", [] { throw std::runtime_error("bang"); }));
  EXPECT_EQ(Variable(kGuardCountVariable), L"42");
  EXPECT_EQ(Variable(kGuardLastVariable), L"test: bang");
}

// Records every handle passed to the free function, so each test can check which handles were
// freed and in what order.
std::vector<int*> freed;
void RecordFree(int* handle) { freed.push_back(handle); }
using TUniqueTest = TUniqueHandle<int*, &RecordFree>;

TEST(Handles, AnOwnerFreesItsHandleOnceOnEveryWayOut) {
  int a = 0, b = 0, c = 0;
  freed.clear();
  {
    TUniqueTest first(&a);
    TUniqueTest second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), &a);
    TUniqueTest third;
    // third was empty, so the assignment has nothing to free; freed stays empty until the reset
    // below frees &a.
    third = std::move(second);  // the empty one frees nothing
    EXPECT_TRUE(freed.empty());
    third.reset(&b);
    EXPECT_EQ(freed, std::vector<int*>{&a});
    // Resetting to the handle already held does not free it, so freed still holds only &a.
    third.reset(&b);  // the same handle again stays held
    EXPECT_EQ(freed.size(), 1u);
    TUniqueTest fourth(&c);
    // fourth frees its own &c before taking &b from third.
    fourth = std::move(third);
    EXPECT_EQ(freed, (std::vector<int*>{&a, &c}));
    // release hands &b back without freeing it, so leaving the scope frees nothing more.
    EXPECT_EQ(fourth.release(), &b);
  }
  EXPECT_EQ(freed, (std::vector<int*>{&a, &c})) << "a released handle is not freed";
}

TEST(Handles, SelectionPutsTheOldObjectBack) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  TUniqueFont font(CreateFontW(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
  ASSERT_TRUE(font);
  HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  {
    TSelect selected(dc, font.get());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.get());
    // With a null DC, nothing is selected and nothing is restored when it is destroyed; the font
    // stays selected into dc until the outer TSelect ends.
    TSelect none(nullptr, font.get());  // a failed GetDC selects nothing and restores nothing
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
  DeleteDC(dc);

  // The raw handle is kept so the test can check that reset deleted the font; GetObjectType
  // returns 0 for a deleted object.
  HFONT raw = font.get();
  font.reset();
  EXPECT_EQ(GetObjectType(raw), 0u) << "the font was deleted";
}

} // namespace
} // namespace quorvel
