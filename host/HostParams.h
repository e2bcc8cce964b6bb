// The host's settings structure as ListSetDefaultParams receives it. The
// library reads one field, the settings path; the test host and the tests
// fill the same layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel {

constexpr size_t kHostIniNameSize = 260;  // MAX_PATH

struct TListDefaultParams {
  int32_t size;
  uint32_t versionLow;
  uint32_t versionHigh;
  char iniName[kHostIniNameSize];  // NUL-terminated, in the ANSI code page
};

static_assert(offsetof(TListDefaultParams, iniName) == 12, "the path lies at byte offset 12");

// The structure as a host of interface version 1.12 fills it; a longer path
// is cut to fit with its NUL.
inline TListDefaultParams MakeListDefaultParams(std::string_view ansiIniName) {
  TListDefaultParams params = {};
  params.size = static_cast<int32_t>(sizeof(params));
  params.versionLow = 12;
  params.versionHigh = 1;
  std::memcpy(params.iniName, ansiIniName.data(), std::min(ansiIniName.size(), kHostIniNameSize - 1));
  return params;
}

} // namespace quorvel
