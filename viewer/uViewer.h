// The viewer: one TJsonViewer per viewer window. (Entries only, for now.)
#pragma once

#include <windows.h>

#include <string>

namespace quorvel {

HWND CreateViewer(HWND parent, const std::u16string& fileName, int showFlags);
void CloseViewer(HWND window);
int SearchViewerText(HWND window, const std::u16string& text, int flags);

} // namespace quorvel
