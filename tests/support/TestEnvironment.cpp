// Keeps every test away from the user's own settings, log and documents.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"

namespace {

class UserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string home = tessarin::testing::MakeTempFolder();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("TESSARIN_OPENER", "true", 1);
  }
};

[[maybe_unused]] ::testing::Environment* const kUserFolders =
    ::testing::AddGlobalTestEnvironment(new UserFolders);

}  // namespace
