// Recording what the boundary guard caught.
#include "viewer/Guard.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace quorvel {

namespace {

// The count lives in the process environment: the library may be loaded
// more than once (a host's copies, the tests' copies) and each copy adds to
// the same number.
int64_t ReadCount() noexcept {
  wchar_t text[32] = {};
  DWORD n = GetEnvironmentVariableW(kGuardCountVariable, text, 32);
  if (n == 0 || n >= 32) return 0;
  return std::wcstoll(text, nullptr, 10);
}

} // namespace

void RecordBoundaryFailure(const char* where, const char* what) noexcept {
  try {
    std::string text = std::string(where ? where : "?") + ": " + (what ? what : "");
    // Byte for byte: the texts are ASCII names and exception messages.
    std::wstring wide;
    for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    SetEnvironmentVariableW(kGuardLastVariable, wide.c_str());
    OutputDebugStringW((L"quorvel: exception in " + wide + L"\n").c_str());
  } catch (...) {
    OutputDebugStringW(L"quorvel: exception at the boundary\n");
  }
  wchar_t text[32];
  std::swprintf(text, 32, L"%lld", static_cast<long long>(ReadCount() + 1));
  SetEnvironmentVariableW(kGuardCountVariable, text);
}

int64_t BoundaryFailureCount() noexcept { return ReadCount(); }

} // namespace quorvel
