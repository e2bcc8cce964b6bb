// The floating-point state as a host's own code sets and reads it: MXCSR, the
// x87 control word and the x87 exception flags (x86 and x86-64 only).
#pragma once

#include <cstdint>

namespace float_test {

struct TFloatState {
  uint32_t mxcsr;
  uint16_t x87Control;
  uint16_t x87Flags;  // the exception flags of the status word
};

inline TFloatState ReadFloatState() {
  TFloatState state{};
  uint16_t status = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
  __asm__ __volatile__("fnstcw %0" : "=m"(state.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  state.x87Flags = status & 0x3F;
  return state;
}

// Clears the x87 flags, then loads both control words.
inline void SetFloatState(uint32_t mxcsr, uint16_t x87Control) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87Control));
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
}

} // namespace float_test
