// The settings file: section "quorvel" of one INI file, found anew on every
// access, never cached, so each read sees the file as it is now.
#pragma once

#include <cstdint>
#include <string>

#include "host/IniSettingsLogic.h"

namespace quorvel {

// The library's own path with ".ini" when that file exists or no host path
// is set; otherwise the host's settings file.
std::u16string GetIniPath();
// Keeps the first non-empty path it is given.
void SetHostIniPath(const std::u16string& path);

std::u16string ReadIniString(const std::u16string& key, const std::u16string& def);
char16_t ReadIniChar(const std::u16string& key, char16_t def);
int32_t ReadIniInteger(const std::u16string& key, int32_t def);
void WriteIniInteger(const std::u16string& key, int32_t value);

void IniSettingsInit();
void IniSettingsDone();

} // namespace quorvel
