// The plug-in's floating-point environment against a host's: what the code
// inside runs with, and what the host finds on the way out.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/FloatEnvironment.h"
#include "tests/model/HostFloatState.h"

#if defined(__i386__) || defined(__x86_64__)

using namespace quorvel;

namespace {

using float_test::ReadFloatState;
using float_test::SetFloatState;
using TState = float_test::TFloatState;

// Raises every flag it can in both units while masked: invalid, division by
// zero, overflow, underflow, inexact.
void RaiseEverything() {
  volatile double zero = 0, big = 1e308, tiny = 1e-308, three = 3;
  volatile double d = zero / zero;
  d = 1 / zero;
  d = big * big;
  d = tiny * tiny;
  d = 1 / three;
  volatile long double lz = 0, lbig = 1e4000L, ltiny = 1e-4000L, lthree = 3;
  volatile long double l = lz / lz;
  l = 1 / lz;
  l = lbig * lbig;
  l = ltiny * ltiny;
  l = 1 / lthree;
  (void)d, (void)l;
}

TEST(FloatEnvironment, TheHostGetsItsStateBackWithoutTheFlagsRaisedInside) {
  const struct {
    const char* name;
    uint32_t mxcsr;
    uint16_t x87Control;
    bool hostRaisedInexact;  // a flag the host had raised before the entry stays
  } cases[] = {
      {"unmasked defaults of some toolchains", 0x1900, 0x1332, false},
      {"the same after an inexact result of the host", 0x1920, 0x1332, true},
      {"rounding up, flush to zero, all masked", 0xDF80, 0x0B7F, false},
  };
  const TState own = ReadFloatState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TState inside{}, after{}, host{};
    SetFloatState(c.mxcsr, c.x87Control);
    if (c.hostRaisedInexact) {  // in MXCSR by its value; in x87 by a result (inexact is masked)
      volatile long double three = 3;
      volatile long double third = 1 / three;
      (void)third;
    }
    host = ReadFloatState();
    {
      TPluginFloatEnvironment plugin;
      inside = ReadFloatState();
      RaiseEverything();
    }
    after = ReadFloatState();
    SetFloatState(own.mxcsr, own.x87Control);

    EXPECT_EQ(inside.mxcsr, 0x1F80u) << "all masked, round to nearest, no flush to zero, no flags";
    EXPECT_EQ(inside.x87Control & 0x0C3F, 0x003F) << "all masked, round to nearest";
#ifdef __i386__
    EXPECT_EQ(inside.x87Control & 0x0300, 0x0200) << "53-bit precision";
#endif
    EXPECT_EQ(inside.x87Flags, 0);
    EXPECT_EQ(after.mxcsr, host.mxcsr);
    EXPECT_EQ(after.x87Control, host.x87Control);
    EXPECT_EQ(host.x87Control & 0x0F3F, c.x87Control & 0x0F3F);
    EXPECT_EQ(after.x87Flags, host.x87Flags);
    EXPECT_EQ(host.x87Flags & 0x20, c.hostRaisedInexact ? 0x20 : 0);
  }
}

TEST(FloatEnvironment, NestedEntriesReturnToThePluginsOwn) {
  const TState own = ReadFloatState();
  SetFloatState(0x1900, 0x1332);
  TState afterInner{}, afterOuter{};
  {
    TPluginFloatEnvironment outer;
    {
      TPluginFloatEnvironment inner;
      RaiseEverything();
    }
    afterInner = ReadFloatState();
  }
  afterOuter = ReadFloatState();
  SetFloatState(own.mxcsr, own.x87Control);
  EXPECT_EQ(afterInner.mxcsr, 0x1F80u);
  EXPECT_EQ(afterInner.x87Flags, 0);
  EXPECT_EQ(afterOuter.mxcsr, 0x1900u);
  EXPECT_EQ(afterOuter.x87Control & 0x1F3F, 0x1332);
  EXPECT_EQ(afterOuter.x87Flags, 0);
}

#ifdef __i386__
TEST(FloatEnvironment, DoublePrecisionHoldsForItsLifeOnly) {
  const TState own = ReadFloatState();
  SetFloatState(own.mxcsr, 0x037F);  // extended precision, the default of a 32-bit Linux program
  uint16_t inside = 0;
  {
    TDoublePrecision precision;
    inside = ReadFloatState().x87Control;
  }
  const TState after = ReadFloatState();
  SetFloatState(own.mxcsr, own.x87Control);
  EXPECT_EQ(inside, 0x027F);
  EXPECT_EQ(after.x87Control, 0x037F);
}
#endif

} // namespace

#endif
