// The DLL as the file manager sees it: exports, the detect expression and
// the settings path rule. Each test loads its own copy of the DLL from a
// folder of its own, so the settings file beside it belongs to that test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/HostParams.h"
#include "tests/model/TempFolder.h"
#include "tests/support/ViewerHarness.h"

namespace fs = std::filesystem;

namespace {

const char* const kExports[] = {"ListSearchTextW", "ListSearchText",  "ListSetDefaultParams", "ListGetDetectString",
                                "ListCloseWindow", "ListLoadW",       "ListLoad"};
const char kDefault[] = "MULTIMEDIA & (ext=\"JSON\" | ext=\"JSONL\")";

using GetDetect = void(__stdcall*)(char*, int);
using SetParams = void(__stdcall*)(void*);
using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using LoadA = HWND(__stdcall*)(HWND, const char*, int);
using SearchW = int(__stdcall*)(HWND, const wchar_t*, int);
using SearchA = int(__stdcall*)(HWND, const char*, int);
using CloseFn = void(__stdcall*)(HWND);

fs::path BuiltDll() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / "quorvel.dll";
}

class PluginCopy : public ::testing::Test {
 protected:
  viewer_test::GuardWatch guard_;
  void SetUp() override {
    fs::copy_file(BuiltDll(), dir_ / "quorvel.dll");
    module_ = LoadLibraryW((dir_ / "quorvel.dll").c_str());
    ASSERT_NE(module_, nullptr);
    getDetect_ = reinterpret_cast<GetDetect>(GetProcAddress(module_, "ListGetDetectString"));
    setParams_ = reinterpret_cast<SetParams>(GetProcAddress(module_, "ListSetDefaultParams"));
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  static void WriteIni(const fs::path& path, const std::string& value) {
    std::ofstream(path, std::ios::binary) << "[quorvel]\r\ndetect-string=" << value << "\r\n";
  }
  std::string Detect(int size = 1024) {
    std::string buffer(static_cast<size_t>(size > 0 ? size : 0) + 8, '#');
    getDetect_(buffer.data(), size);
    return buffer;
  }
  std::string DetectText() { return Detect().c_str(); }
  void SetHostPath(const std::string& path) {
    quorvel::TListDefaultParams params = quorvel::MakeListDefaultParams(path);
    setParams_(&params);
  }
  quorvel::testing_support::TTempFolder folder_{"exports"};
  const fs::path& dir_ = folder_.Path();
  HMODULE module_ = nullptr;
  GetDetect getDetect_ = nullptr;
  SetParams setParams_ = nullptr;
};

} // namespace

TEST_F(PluginCopy, ExportsByNameAndOrdinal) {
  for (int i = 0; i < 7; ++i) {
    FARPROC byName = GetProcAddress(module_, kExports[i]);
    FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(i + 1));
    EXPECT_NE(byName, nullptr) << kExports[i];
    EXPECT_EQ(byName, byOrdinal) << kExports[i];
  }
  EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(8)), nullptr);
}

TEST_F(PluginCopy, DetectStringBufferSizes) {
  EXPECT_EQ(Detect(1).substr(0, 2), std::string("\0#", 2));
  EXPECT_EQ(Detect(10).substr(0, 11), std::string("MULTIMEDI\0#", 11));
  EXPECT_EQ(Detect(39).substr(0, 40), std::string(kDefault, 38) + std::string("\0#", 2));
  EXPECT_EQ(Detect(40).substr(0, 41), std::string(kDefault, 39) + std::string("\0#", 2));
  EXPECT_EQ(Detect(200).substr(0, 41), std::string(kDefault, 39) + std::string("\0#", 2));
  // Below 1 not even the NUL fits: nothing at all is written.
  EXPECT_EQ(Detect(0).substr(0, 4), "####");
  EXPECT_EQ(Detect(-5).substr(0, 4), "####");
}

TEST_F(PluginCopy, DetectStringFromTheSettingsFile) {
  WriteIni(dir_ / "quorvel.ini", "ext=\"JSON\" ; only json");
  EXPECT_EQ(DetectText(), "ext=\"JSON\"");
  // The profile file is read in the ANSI code page: E9 is "é", delivered as UTF-8.
  WriteIni(dir_ / "quorvel.ini", "ext=\"\xE9\"");
  EXPECT_EQ(DetectText(), "ext=\"\xC3\xA9\"");
  // A cut inside a multi-byte sequence is delivered as it is.
  EXPECT_EQ(Detect(7).substr(0, 7), std::string("ext=\"\xC3\0", 7));
}

TEST_F(PluginCopy, SettingsPathRule) {
  fs::path host = dir_ / "host.ini";
  // No file beside the library and no host path: the default.
  EXPECT_EQ(DetectText(), kDefault);
  // A null pointer is ignored; an empty path leaves room for a later one.
  setParams_(nullptr);
  SetHostPath("");
  WriteIni(host, "host");
  SetHostPath(host.string());
  EXPECT_EQ(DetectText(), "host");
  // A later path does not replace the first.
  WriteIni(dir_ / "other.ini", "other");
  SetHostPath((dir_ / "other.ini").string());
  EXPECT_EQ(DetectText(), "host");
  // The file beside the library wins while it exists.
  WriteIni(dir_ / "quorvel.ini", "own");
  EXPECT_EQ(DetectText(), "own");
  fs::remove(dir_ / "quorvel.ini");
  EXPECT_EQ(DetectText(), "host");
}

// The path field has a fixed size: a field without a NUL, right before a page
// that cannot be read, is read no further than its end. It holds no path
// then, so a later call may still bring one.
TEST_F(PluginCopy, SettingsPathIsReadWithinItsField) {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
  auto* params = reinterpret_cast<quorvel::TListDefaultParams*>(pages + page - sizeof(quorvel::TListDefaultParams));
  *params = quorvel::MakeListDefaultParams("");
  std::memset(params->iniName, 'a', sizeof(params->iniName));
  setParams_(params);
  VirtualFree(pages, 0, MEM_RELEASE);

  fs::path host = dir_ / "host.ini";
  WriteIni(host, "host");
  SetHostPath(host.string());
  EXPECT_EQ(DetectText(), "host");
}

TEST_F(PluginCopy, OpeningWithoutAFileGivesNoWindow) {
  auto loadW = reinterpret_cast<LoadW>(GetProcAddress(module_, "ListLoadW"));
  auto loadA = reinterpret_cast<LoadA>(GetProcAddress(module_, "ListLoad"));
  auto searchW = reinterpret_cast<SearchW>(GetProcAddress(module_, "ListSearchTextW"));
  auto searchA = reinterpret_cast<SearchA>(GetProcAddress(module_, "ListSearchText"));
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(module_, "ListCloseWindow"));
  HWND desktop = GetDesktopWindow();
  EXPECT_EQ(loadW(desktop, nullptr, 0), nullptr);
  EXPECT_EQ(loadW(desktop, L"", 0), nullptr);
  EXPECT_EQ(loadA(desktop, nullptr, 0), nullptr);
  EXPECT_EQ(loadA(desktop, (dir_ / "missing.json").string().c_str(), 0), nullptr);
  // A window without a viewer is left alone.
  EXPECT_EQ(searchW(desktop, L"x", 1), 0);
  EXPECT_EQ(searchA(desktop, nullptr, 1), 0);
  close(desktop);
  EXPECT_TRUE(IsWindow(desktop));
  // Nothing above wrote a settings file.
  EXPECT_FALSE(fs::exists(dir_ / "quorvel.ini"));
}
