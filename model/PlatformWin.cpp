#include "model/Platform.h"

#include <windows.h>

namespace quorvel::platform {

unsigned AnsiCodePage() { return GetACP(); }

} // namespace quorvel::platform
