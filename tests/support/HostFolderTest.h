// A test on the real host with a fresh temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin::testing {

class HostFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseRealHost();
    root_ = MakeTempFolder();
  }

  // Writes content to name under the folder, making its folders; answers the path.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = root_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, content);
    return path;
  }

  std::string root_;
};

}  // namespace tessarin::testing
