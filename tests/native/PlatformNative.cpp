// Native stand-in for the platform interface of the model, for sanitizer and
// fuzz builds: behaves like a Western Windows system (code page 1252).
#include "model/Platform.h"

namespace quorvel::platform {

unsigned AnsiCodePage() { return 1252; }

} // namespace quorvel::platform
