/*
 * Reads and writes values of section "quorvel" of one INI file through the Windows profile
 * functions. GetIniPath picks the file again on every read and write: the module's own path with
 * its extension replaced by ".ini" wins when that file exists or no host path is set. Otherwise
 * the path given first to SetHostIniPath is used. Text values lose their inline comment, and
 * integers go through TryParseIniInteger with the default as fallback. IniSettingsDone releases
 * the stored host path.
 */
#include "host/IniSettings.h"

#include <windows.h>

namespace quorvel {

namespace {

const wchar_t kSection[] = L"quorvel";

std::u16string HostIniPath;

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&OwnModule), &module);
  return module;
}

std::u16string OwnIniPath() {
  wchar_t buffer[260];
  DWORD n = GetModuleFileNameW(OwnModule(), buffer, 260);
  // A return of 260 means the name was cut, so only the 259 characters before the buffer's last
  // slot are kept.
  if (n >= 260) n = 259;
  std::u16string path(reinterpret_cast<const char16_t*>(buffer), n);
  size_t slash = path.find_last_of(u"\\/");
  size_t dot = path.find_last_of(u'.');
  // A dot counts only after the last separator: "C:\x\p.wlx" gives "C:\x\p.ini", while "C:\a.b\p"
  // gives "C:\a.b\p.ini".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.erase(dot);
  return path + u".ini";
}

bool FileExists(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The raw value as the profile reader gives it, cut to 1023 characters.
std::u16string ReadProfile(const std::u16string& key, const std::u16string& def) {
  wchar_t buffer[1024];
  buffer[0] = 0;
  std::u16string path = GetIniPath();
  GetPrivateProfileStringW(kSection, W(key), W(def), buffer, 1024, W(path));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

} // namespace

std::u16string GetIniPath() {
  std::u16string own = OwnIniPath();
  // A file beside the module overrides the host's settings whenever it exists.
  if (HostIniPath.empty() || FileExists(own)) return own;
  return HostIniPath;
}

void SetHostIniPath(const std::u16string& path) {
  // An empty path leaves the slot open for a later call.
  if (HostIniPath.empty()) HostIniPath = path;
}

std::u16string ReadIniString(const std::u16string& key, const std::u16string& def) {
  return StripInlineComment(ReadProfile(key, def));
}

char16_t ReadIniChar(const std::u16string& key, char16_t def) {
  // The raw value, with no comment stripped, so a value of "; x" yields ';'.
  std::u16string value = ReadProfile(key, u"");
  return value.empty() ? def : value[0];
}

int32_t ReadIniInteger(const std::u16string& key, int32_t def) {
  std::string digits = std::to_string(def);
  // The default goes in as decimal text, so a missing key parses back to def.
  std::u16string text = ReadIniString(key, std::u16string(digits.begin(), digits.end()));
  int32_t value;
  return TryParseIniInteger(text, value) ? value : def;
}

void WriteIniInteger(const std::u16string& key, int32_t value) {
  std::string digits = std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  std::u16string path = GetIniPath();
  WritePrivateProfileStringW(kSection, W(key), W(text), W(path));
}

void IniSettingsInit() {}

void IniSettingsDone() {
  HostIniPath.clear();
  HostIniPath.shrink_to_fit();
}

} // namespace quorvel
