// The seven functions the file manager calls, and what runs at load and unload.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "host/HostParams.h"
#include "host/IniSettings.h"
#include "host/RunTimeSupport.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "viewer/Guard.h"
#include "viewer/uViewer.h"

namespace {

const char16_t kDefaultDetectString[] = u"MULTIMEDIA & (ext=\"JSON\" | ext=\"JSONL\")";

std::u16string FromWide(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// 8-bit texts from the host are in the ANSI code page; null and empty give "".
std::u16string FromAnsi(const char* text) {
  return text ? quorvel::platform::AnsiToUtf16(text) : std::u16string();
}

} // namespace

extern "C" {

int __stdcall ListSearchTextW(HWND window, const wchar_t* searchString, int searchParameter) {
  return quorvel::Guarded("ListSearchTextW", 0, [&] {
    return quorvel::SearchViewerText(window, FromWide(searchString), searchParameter);
  });
}

int __stdcall ListSearchText(HWND window, const char* searchString, int searchParameter) {
  return quorvel::Guarded("ListSearchText", 0, [&] {
    std::u16string text = FromAnsi(searchString);
    return ListSearchTextW(window, reinterpret_cast<const wchar_t*>(text.c_str()), searchParameter);
  });
}

void __stdcall ListSetDefaultParams(void* params) {
  if (!params) return;
  quorvel::Guarded("ListSetDefaultParams", [&] {
    // Only the settings path is read, and no further than its field: hosts
    // differ in what follows it. A field without a NUL holds no path.
    const char* path = static_cast<const char*>(params) + offsetof(quorvel::TListDefaultParams, iniName);
    const size_t length = strnlen(path, quorvel::kHostIniNameSize);
    if (length == quorvel::kHostIniNameSize) return;
    quorvel::SetHostIniPath(quorvel::platform::AnsiToUtf16(std::string_view(path, length)));
  });
}

void __stdcall ListGetDetectString(char* detectString, int maxLen) {
  if (!detectString || maxLen < 1) return;  // not even the NUL fits
  bool done = quorvel::Guarded("ListGetDetectString", [&] {
    std::string bytes = quorvel::Utf16ToUtf8(quorvel::ReadIniString(u"detect-string", kDefaultDetectString));
    size_t limit = static_cast<size_t>(maxLen - 1);
    size_t n = 0;
    // A cut may fall inside a multi-byte sequence; it is delivered as it is.
    while (n < limit && n < bytes.size() && bytes[n] != '\0') {
      detectString[n] = bytes[n];
      ++n;
    }
    detectString[n] = '\0';
  });
  if (!done) detectString[0] = '\0';
}

void __stdcall ListCloseWindow(HWND listWin) {
  quorvel::Guarded("ListCloseWindow", [&] { quorvel::CloseViewer(listWin); });
}

HWND __stdcall ListLoadW(HWND parentWin, const wchar_t* fileToLoad, int showFlags) {
  return quorvel::Guarded("ListLoadW", HWND{nullptr}, [&] {
    return quorvel::CreateViewer(parentWin, FromWide(fileToLoad), showFlags);
  });
}

HWND __stdcall ListLoad(HWND parentWin, const char* fileToLoad, int showFlags) {
  return quorvel::Guarded("ListLoad", HWND{nullptr}, [&] {
    std::u16string name = FromAnsi(fileToLoad);
    return ListLoadW(parentWin, reinterpret_cast<const wchar_t*>(name.c_str()), showFlags);
  });
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Settings first, the document model last; unloaded in the reverse order.
  if (reason == DLL_PROCESS_ATTACH) {
    quorvel::IniSettingsInit();
    quorvel::JsonModelInit();
  } else if (reason == DLL_PROCESS_DETACH) {
    quorvel::JsonModelDone();
    quorvel::IniSettingsDone();
    quorvel::RunTimeProcessDetach();
  } else if (reason == DLL_THREAD_DETACH) {
    quorvel::RunTimeThreadDetach();
  }
  return TRUE;
}

} // extern "C"
