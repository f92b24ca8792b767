// A fresh directory per test, removed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace qx::test {

// Owns one directory under the system's temporary path from construction to destruction; copying
// is deleted because a second owner would remove it under the first.
class TempDir {
public:
  TempDir() {
    // Null when no test is running, as in SetUpTestSuite; the stem is then just "qx".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = info ? std::string(info->test_suite_name()) + "." + info->name() : "qx";
    // Parameterised tests have slashes in their names, which would turn the one directory into
    // nested ones.
    for (char& c : stem)
      if (c == '/') c = '_';
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("qxtest-" + stem + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

}  // namespace qx::test
