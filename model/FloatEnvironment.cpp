#include "model/FloatEnvironment.h"

#ifdef __i386__
#include <cpuid.h>
#endif

namespace quorvel {

#if defined(__i386__) || defined(__x86_64__)

namespace {

constexpr uint32_t kPluginMxcsr = 0x1F80;  // all masked, round to nearest, denormals kept
// All masked, round to nearest. On x64 only long double code of the run time
// uses x87; it keeps its extended precision there.
#ifdef __i386__
constexpr uint16_t kPluginX87Control = 0x027F;
#else
constexpr uint16_t kPluginX87Control = 0x037F;
#endif

// x64 always has SSE; an x86 processor without it has no MXCSR to touch.
bool HasSse() {
#ifdef __i386__
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE) != 0;
  }();
  return has;
#else
  return true;
#endif
}

} // namespace

TPluginFloatEnvironment::TPluginFloatEnvironment() noexcept {
  if (HasSse()) {
    __asm__ __volatile__("stmxcsr %0" : "=m"(FMxcsr));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(kPluginMxcsr));
  }
  // FNSTENV neither waits nor raises: a pending exception of the host stays
  // pending, in the image, until it is loaded back.
  __asm__ __volatile__("fnstenv %0" : "=m"(FX87));
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(kPluginX87Control));
}

TPluginFloatEnvironment::~TPluginFloatEnvironment() {
  __asm__ __volatile__("fldenv %0" : : "m"(FX87));
  if (HasSse()) __asm__ __volatile__("ldmxcsr %0" : : "m"(FMxcsr));
}

#else

TPluginFloatEnvironment::TPluginFloatEnvironment() noexcept { std::feholdexcept(&FEnvironment); }
TPluginFloatEnvironment::~TPluginFloatEnvironment() { std::fesetenv(&FEnvironment); }

#endif

#ifdef __i386__

TDoublePrecision::TDoublePrecision() noexcept {
  __asm__ __volatile__("fnstcw %0" : "=m"(FControl));
  const uint16_t control = static_cast<uint16_t>((FControl & ~0x0300) | 0x0200);
  __asm__ __volatile__("fldcw %0" : : "m"(control));
}

TDoublePrecision::~TDoublePrecision() { __asm__ __volatile__("fldcw %0" : : "m"(FControl)); }

#endif

} // namespace quorvel
