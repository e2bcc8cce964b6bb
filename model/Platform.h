// What the portable document model needs of the operating system, behind a
// small interface so the model builds natively too. Windows: PlatformWin.cpp;
// native builds: tests/native/PlatformNative.cpp.
#pragma once

namespace quorvel::platform {

// The system's ANSI code page (1252 on a Western system, 65001 when it is UTF-8).
unsigned AnsiCodePage();

} // namespace quorvel::platform
