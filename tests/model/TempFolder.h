// A folder of its own for a test, removed with everything in it afterwards:
// the one temporary folder every test and fixture uses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quorvel::testing_support {

class TTempFolder {
public:
  // label shows in the folder's name: "quorvel-<label>-<random>".
  explicit TTempFolder(const std::string& label = "test") {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
      FPath = std::filesystem::temp_directory_path() / ("quorvel-" + label + "-" + std::to_string(rd()));
      if (std::filesystem::create_directory(FPath)) return;
    }
    ADD_FAILURE() << "no temporary folder";
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::filesystem::path& Path() const { return FPath; }

  std::filesystem::path Write(const std::filesystem::path& name, const std::string& bytes) const {
    std::filesystem::path file = FPath / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << file;
    return file;
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names in the folder, sorted, to see that nothing was left behind.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const auto& n : names) all += n + ";";
    return all;
  }

private:
  std::filesystem::path FPath;
};

inline std::u16string Name(const std::filesystem::path& file) { return file.u16string(); }

} // namespace quorvel::testing_support
