// Turns a fuzz input into UTF-16 texts for the window-free routines: each
// byte is the code unit of its value, except 0xFF, which ends a field, and
// 0xFE, whose next two bytes give any unit (a surrogate, a CJK character).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_fields {

inline std::vector<std::u16string> Split(const uint8_t* data, size_t size, size_t most = 64) {
  std::vector<std::u16string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      if (fields.size() == most) break;
      fields.emplace_back();
    } else if (data[i] == 0xFE && i + 2 < size) {
      fields.back() += static_cast<char16_t>(data[i + 1] << 8 | data[i + 2]);
      i += 2;
    } else {
      fields.back() += static_cast<char16_t>(data[i]);
    }
  }
  return fields;
}

} // namespace fuzz_fields
