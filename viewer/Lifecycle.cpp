#include "viewer/uViewer.h"

namespace quorvel {

// Until the viewer window exists, a request to open a file gets no window.
HWND CreateViewer(HWND, const std::u16string&, int) { return nullptr; }

void CloseViewer(HWND) {}

int SearchViewerText(HWND, const std::u16string&, int) { return 0; }

} // namespace quorvel
