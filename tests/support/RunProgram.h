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

// Whether RunInSmallFileSystem works here: a mount namespace of one's own
// (as root, or through an unprivileged user namespace) with a tmpfs in it.
bool SmallFileSystemAvailable();
// Runs the shell script in a mount namespace of its own where a tmpfs of
// size (as mount takes it, "64k") is mounted on folder (which must exist),
// to see what a full disk does. The script finds the program in $TESSARIN
// and the folder in $SMALL_FOLDER. The file system goes when the script
// ends: the script copies out what the test must see. Exit code 97 when the
// tmpfs could not be mounted.
ProgramResult RunInSmallFileSystem(const std::string& size, const std::string& folder, const std::string& script,
                                   const std::map<std::string, std::string>& environment = {});

// A fresh folder under the test's temporary folder.
std::string MakeTempFolder();

std::string ReadFile(const std::string& path);
// What a shell command line of the test's own writes on standard output.
std::string CommandOutput(const std::string& command);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace tessarin::testing
