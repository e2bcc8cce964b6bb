// The boundary between the viewer and the host: nothing thrown may cross a
// window procedure or an export. Guarded runs a body, turns an exception
// into the documented answer and records it: a debug-output line and a count.
// The count is this copy's own; where the process environment already holds
// the count variable (tests set it before they load the library), every copy
// adds to it there, so the tests read one number. A host's environment, which
// every program it starts inherits, is never given the variables.
#pragma once

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "model/FloatEnvironment.h"

namespace quorvel {

// Process environment variables: the count of recorded exceptions, and
// "<where>: <what>" of the last one; written only while the count is there.
inline constexpr wchar_t kGuardCountVariable[] = L"QUORVEL_GUARD_FAILURES";
inline constexpr wchar_t kGuardLastVariable[] = L"QUORVEL_GUARD_LAST";

// Writes "quorvel: <where>: <what>" to the debugger and counts it. Never throws.
void RecordBoundaryFailure(const char* where, const char* what) noexcept;
// The count so far: the environment's when it holds one, else this copy's.
int64_t BoundaryFailureCount() noexcept;

namespace guard_detail {
inline void RecordCurrent(const char* where) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    RecordBoundaryFailure(where, e.what());
  } catch (...) {
    RecordBoundaryFailure(where, "unknown exception");
  }
}
} // namespace guard_detail

// Both forms run the body in the plug-in's floating-point environment and
// give the caller's back on the way out.

// The body's result, or fallback when it throws.
template <typename R, typename Body>
R Guarded(const char* where, R fallback, Body&& body) noexcept {
  TPluginFloatEnvironment floatEnvironment;
  try {
    return static_cast<R>(std::forward<Body>(body)());
  } catch (...) {
    guard_detail::RecordCurrent(where);
    return fallback;
  }
}

// For a body without a result: false when it threw.
template <typename Body>
bool Guarded(const char* where, Body&& body) noexcept {
  static_assert(std::is_void_v<std::invoke_result_t<Body>>, "a body with a result needs a fallback");
  TPluginFloatEnvironment floatEnvironment;
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    guard_detail::RecordCurrent(where);
    return false;
  }
}

} // namespace quorvel
