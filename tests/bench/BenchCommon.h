// Shared pieces of the benchmarks: a clock, the RapidJSON yardstick (a DOM
// parse of the same bytes in the same process), sampled peak memory, and the data
// files that tools/bench.sh generates. Benchmarks report figures as ratios to
// that parse; none of them is a timed test, and CI only builds them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline double Seconds(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of runs repetitions: the steadiest figure on a busy machine.
inline double BestSeconds(int runs, const std::function<void()>& step) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(step));
  return best;
}

// A data file made by tools/bench.sh (folder QUORVEL_BENCH_DATA), or an empty
// path when it is not there; a benchmark then skips.
inline fs::path DataFile(const std::string& name) {
  const char* dir = std::getenv("QUORVEL_BENCH_DATA");
  if (!dir || !*dir) return {};
  fs::path path = fs::path(dir) / name;
  std::error_code ec;
  return fs::exists(path, ec) ? path : fs::path();
}

#define BENCH_DATA_FILE(var, name)                                              \
  ::bench::fs::path var = ::bench::DataFile(name);                                       \
  if (var.empty()) GTEST_SKIP() << name << " not in QUORVEL_BENCH_DATA (tools/bench.sh makes it)"

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// RapidJSON's DOM parse of the bytes (UTF-8, as gen-json writes them), best
// of runs; the document is freed outside the timing.
inline double RapidJsonParseSeconds(const std::string& bytes, int runs = 3) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto* doc = new rapidjson::Document;
    double s = Seconds([&] { doc->Parse(bytes.data(), bytes.size()); });
    if (doc->HasParseError()) {
      delete doc;
      ADD_FAILURE() << "RapidJSON could not parse the benchmark file";
      return 0;
    }
    best = std::min(best, s);
    delete doc;
  }
  return best;
}

// The RapidJSON parse of a file, read in the same process beforehand.
inline double RapidJsonParseSeconds(const fs::path& file, int runs = 3) {
  return RapidJsonParseSeconds(ReadBytes(file), runs);
}

// Current committed memory of the process: PagefileUsage on Windows (under
// Wine PrivateUsage reads 0), the resident size natively.
inline uint64_t CurrentMemoryBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters)))
    return 0;
  return counters.PagefileUsage;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
#endif
}

// The highest memory use of the process while it runs, sampled by a thread
// every millisecond: under this Wine PeakPagefileUsage is no peak (it reads
// the current value), and a sampled peak can be taken for one step at a
// time. Start() begins a step's peak at the current use.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] { Run(); }) {}
  ~PeakSampler() {
    stop_ = true;
    thread_.join();
  }
  PeakSampler(const PeakSampler&) = delete;
  PeakSampler& operator=(const PeakSampler&) = delete;

  // The use now, from which the step's peak is counted.
  uint64_t Start() {
    uint64_t now = CurrentMemoryBytes();
    peak_ = now;
    return now;
  }
  // The highest use since Start(), the use now included.
  uint64_t Peak() {
    uint64_t now = CurrentMemoryBytes();
    uint64_t seen = peak_;
    return std::max(now, seen);
  }

 private:
  void Run() {
    while (!stop_) {
      uint64_t now = CurrentMemoryBytes();
      uint64_t seen = peak_;
      while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::atomic<uint64_t> peak_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The one sampler of a benchmark process.
inline PeakSampler& Sampler() {
  static PeakSampler sampler;
  return sampler;
}

inline double MB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One line of figures: what, seconds, and the ratio to the parse.
inline void Report(const std::string& what, double seconds, double parseSeconds) {
  std::printf("%-48s %9.3f s  %6.2f x parse\n", what.c_str(), seconds, parseSeconds > 0 ? seconds / parseSeconds : 0.0);
  std::fflush(stdout);
}

inline void ReportMemory(const std::string& what, uint64_t bytes, uint64_t fileBytes) {
  std::printf("%-48s %9.1f MB %6.2f x file\n", what.c_str(), MB(bytes),
              fileBytes ? static_cast<double>(bytes) / static_cast<double>(fileBytes) : 0.0);
  std::fflush(stdout);
}

#ifdef _WIN32
// Runs every message waiting on this thread.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The host's window that the viewers of a benchmark open in: one per process.
inline HWND HostWindow() {
  static HWND window = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelBenchHost";
    RegisterClassExW(&wc);
    HWND made = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000,
                                700, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(made, SW_SHOWNORMAL);
    Pump();
    return made;
  }();
  return window;
}
#endif

} // namespace bench
