// A viewer of a data file inside a plain top-level window, in this process,
// with settings that set no size limit; the open is timed. Windows only.
#pragma once

#include "tests/bench/BenchCommon.h"

#include <string>

#include "host/IniSettings.h"
#include "viewer/uViewer.h"

namespace bench {

class BenchViewer {
 public:
  explicit BenchViewer(const fs::path& file) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    ini_ = fs::path(temp) / ("quorvel-bench-" + std::to_string(GetCurrentProcessId()) + ".ini");
    std::ofstream(ini_, std::ios::binary) << "[quorvel]\r\nmax-file-size=0\r\n";
    quorvel::IniSettingsDone();
    quorvel::SetHostIniPath(ini_.u16string());
    parent_ = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 800, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    open_ = Seconds([&] { window_ = quorvel::CreateViewer(parent_, file.u16string(), 0); });
    viewer_ = quorvel::ViewerFromWindow(window_);
    if (window_) MoveWindow(window_, 0, 0, 1180, 760, TRUE);
  }
  ~BenchViewer() {
    if (window_) quorvel::CloseViewer(window_);
    DestroyWindow(parent_);
    quorvel::IniSettingsDone();
    std::error_code ec;
    fs::remove(ini_, ec);
  }
  BenchViewer(const BenchViewer&) = delete;
  BenchViewer& operator=(const BenchViewer&) = delete;
  quorvel::TJsonViewer* operator->() const { return viewer_; }
  quorvel::TJsonViewer& get() const { return *viewer_; }
  explicit operator bool() const { return viewer_ != nullptr; }
  // Seconds the open took (load, tree, first table).
  double open() const { return open_; }

 private:
  fs::path ini_;
  HWND parent_ = nullptr;
  HWND window_ = nullptr;
  quorvel::TJsonViewer* viewer_ = nullptr;
  double open_ = 0;
};

} // namespace bench
