// Runs the tessarin program as a user would, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessarin::testing {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally (a crash)
  std::string out;
  std::string err;
};

// Runs TESSARIN_BINARY with the arguments, the environment of the test plus
// the given variables, standard input from /dev/null. whileRunning, when
// given, is called with the program's process id before it is waited for
// (to signal it mid-way, say).
ProgramResult RunTessarin(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {},
                          const std::function<void(pid_t)>& whileRunning = {});

// A fresh folder under the test's temporary folder.
std::string MakeTempFolder();

std::string ReadFile(const std::string& path);
// What a shell command line of the test's own writes on standard output.
std::string CommandOutput(const std::string& command);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace tessarin::testing
