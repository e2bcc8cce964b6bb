// Knobs of the native stand-in of the platform, for tests of the native build
// only: the stand-in otherwise behaves like a Western Windows system.
#pragma once

#include <string>

namespace quorvel::platform::native {

// 1252 (the default) or 65001; other values behave like 1252.
void SetAnsiCodePage(unsigned codePage);
// "," by default.
void SetThousandSeparator(const std::u16string& separator);

} // namespace quorvel::platform::native
