// Recording what the boundary guard caught.
#include "viewer/Guard.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace quorvel {

namespace {

std::atomic<int64_t> ownCount{0};

// The environment's count, when it holds one: the library may be loaded more
// than once (the tests' copies) and each copy adds to the same number there.
bool ReadEnvironmentCount(int64_t& count) noexcept {
  wchar_t text[32] = {};
  DWORD n = GetEnvironmentVariableW(kGuardCountVariable, text, 32);
  if (n == 0 || n >= 32) return false;
  count = std::wcstoll(text, nullptr, 10);
  return true;
}

} // namespace

void RecordBoundaryFailure(const char* where, const char* what) noexcept {
  ++ownCount;
  int64_t count = 0;
  const bool shared = ReadEnvironmentCount(count);
  try {
    std::string text = std::string(where ? where : "?") + ": " + (what ? what : "");
    // Byte for byte: the texts are ASCII names and exception messages.
    std::wstring wide;
    for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    if (shared) SetEnvironmentVariableW(kGuardLastVariable, wide.c_str());
    OutputDebugStringW((L"quorvel: exception in " + wide + L"\n").c_str());
  } catch (...) {
    OutputDebugStringW(L"quorvel: exception at the boundary\n");
  }
  if (!shared) return;
  wchar_t text[32];
  std::swprintf(text, 32, L"%lld", static_cast<long long>(count + 1));
  SetEnvironmentVariableW(kGuardCountVariable, text);
}

int64_t BoundaryFailureCount() noexcept {
  int64_t count = 0;
  return ReadEnvironmentCount(count) ? count : ownCount.load();
}

} // namespace quorvel
