// Faults injected into saving, for tests: the platform's safe write
// (WriteFileSafely) of the native stand-in, and of the Windows build's test
// library (compiled with QUORVEL_FILE_FAULTS; the plug-in has no such hook),
// fails at the chosen step of the next save, as the system would. The Windows
// read runs a test's step once it has made a view of a file.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvel::platform::faults {

enum class TSaveStep {
  None,
  CreateTemporary,  // the temporary file cannot be created (no right to the folder)
  Write,            // the disk fills up once `afterBytes` bytes were written
  Flush,            // the data cannot be flushed to the disk
  Close,            // closing reports a late write error
  Replace,          // the target cannot be replaced (read-only, in use)
};

namespace detail {
inline TSaveStep armed = TSaveStep::None;
inline size_t writable = 0;
} // namespace detail

// Arms one fault for the next save; it is spent when it strikes.
inline void FailNextSave(TSaveStep step, size_t afterBytes = 0) {
  detail::armed = step;
  detail::writable = afterBytes;
}

// For the platform's write: whether this step fails now.
inline bool Fails(TSaveStep step) {
  if (step == TSaveStep::None || detail::armed != step) return false;
  detail::armed = TSaveStep::None;
  return true;
}

// How many of the wanted bytes a write may still put on the disk; fewer than
// wanted: the disk is full after them.
inline size_t WritableBytes(size_t wanted) {
  if (detail::armed != TSaveStep::Write) return wanted;
  if (wanted <= detail::writable) {
    detail::writable -= wanted;
    return wanted;
  }
  detail::armed = TSaveStep::None;
  return detail::writable;
}

// A step to run once the next read has made its view, before anything reads
// it (a test cuts the file short there); spent when it runs.
inline std::function<void()> onNextView;

inline void Viewed() {
  std::function<void()> step;
  step.swap(onNextView);
  if (step) step();
}

} // namespace quorvel::platform::faults
