// The floating-point state the plug-in's code runs in. A host may run with
// exceptions unmasked (MXCSR 0x1900, x87 control word 0x1332 are defaults of
// some toolchains) and, on x86, with x87 at 64-bit precision; the plug-in
// expects every exception masked and doubles rounded once.
#pragma once

#include <cstdint>
#if !defined(__i386__) && !defined(__x86_64__)
#include <cfenv>
#endif

namespace quorvel {

// For its life: all exceptions masked, round to nearest, no flush to zero,
// and on x86 x87 at 53-bit precision. The destructor drops the flags raised
// meanwhile and puts back the state it found, exactly. One at every entry
// from the host; nesting is harmless.
class TPluginFloatEnvironment {
 public:
  TPluginFloatEnvironment() noexcept;
  ~TPluginFloatEnvironment();
  TPluginFloatEnvironment(const TPluginFloatEnvironment&) = delete;
  TPluginFloatEnvironment& operator=(const TPluginFloatEnvironment&) = delete;

 private:
#if defined(__i386__) || defined(__x86_64__)
  uint32_t FMxcsr = 0;
  alignas(4) unsigned char FX87[28] = {};  // FNSTENV's image: control, status, tags, last instruction
#else
  std::fenv_t FEnvironment;
#endif
};

// For its life, where doubles are computed in x87 registers (x86): 53-bit
// precision, so that a conversion computing in doubles rounds once and not
// first to 64 bits. Nothing elsewhere.
class TDoublePrecision {
 public:
#ifdef __i386__
  TDoublePrecision() noexcept;
  ~TDoublePrecision();
#else
  TDoublePrecision() noexcept {}
#endif
  TDoublePrecision(const TDoublePrecision&) = delete;
  TDoublePrecision& operator=(const TDoublePrecision&) = delete;

#ifdef __i386__
 private:
  uint16_t FControl = 0;
#endif
};

} // namespace quorvel
