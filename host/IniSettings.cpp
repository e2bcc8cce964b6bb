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
  if (n >= 260) n = 259;
  std::u16string path(reinterpret_cast<const char16_t*>(buffer), n);
  size_t slash = path.find_last_of(u"\\/");
  size_t dot = path.find_last_of(u'.');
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

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 99;
}

} // namespace

std::u16string GetIniPath() {
  std::u16string own = OwnIniPath();
  if (HostIniPath.empty() || FileExists(own)) return own;
  return HostIniPath;
}

void SetHostIniPath(const std::u16string& path) {
  if (HostIniPath.empty()) HostIniPath = path;
}

std::u16string StripInlineComment(const std::u16string& text) {
  size_t end = text.size();
  char16_t quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      if (quote == 0) quote = c;
      else if (quote == c) quote = 0;
    } else if (c == u';' && quote == 0 && i >= 1) {
      bool blankBefore = text[i - 1] <= 32;
      bool blankAfter = i + 1 < text.size() && text[i + 1] <= 32;
      if (blankBefore || blankAfter) {
        end = i;
        break;
      }
    }
  }
  while (end > 0 && text[end - 1] <= 32) --end;
  return text.substr(0, end);
}

bool TryParseIniInteger(const std::u16string& text, int32_t& value) {
  if (text.size() > 255) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  unsigned base = 10;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == u'%') {
    base = 2;
    ++i;
  } else if (i < text.size() && text[i] == u'&') {
    base = 8;
    ++i;
  }
  if (i >= text.size()) return false;
  const uint64_t limit = base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 4294967295ull;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= static_cast<int>(base)) return false;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;  // wraps around as the 32-bit forms require
  value = static_cast<int32_t>(bits);
  return true;
}

std::u16string ReadIniString(const std::u16string& key, const std::u16string& def) {
  return StripInlineComment(ReadProfile(key, def));
}

char16_t ReadIniChar(const std::u16string& key, char16_t def) {
  std::u16string value = ReadProfile(key, u"");
  return value.empty() ? def : value[0];
}

int32_t ReadIniInteger(const std::u16string& key, int32_t def) {
  std::string digits = std::to_string(def);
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
