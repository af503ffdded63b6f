/*
 * Starts the tessarin binary or a shell script as a child process for end-to-end tests and
 * collects its exit code and output. Spawn is the common path: it merges the test's environment
 * with the caller's variables, connects standard input to /dev/null and standard output and error
 * to two files in a fresh temporary folder, waits for the child, then reads and removes those
 * files. The small-file-system helpers prefix a script with a tmpfs mount inside a private mount
 * namespace made by unshare, and report a failed mount as exit code 97.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// POSIX declares environ in no header, so it is declared here to copy the test's own variables
// into the child's environment.
extern char** environ;

namespace tessarin::testing {

std::string MakeTempFolder() {
  std::string pattern = ::testing::TempDir() + "tessarin-XXXXXX";
  char* made = mkdtemp(pattern.data());
  // An empty string means mkdtemp could not make the folder; mkdtemp writes the made name into the
  // pattern's own buffer.
  return made ? std::string(made) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string, as nothing is inserted from the unopened
  // buffer.
  content << in.rdbuf();
  return content.str();
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads in 4096-byte blocks until fread returns 0 at end of output or on error; the exit status
  // returned by pclose is not used.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

void WriteFile(const std::string& path, const std::string& content) {
  // Missing parent folders are made first, so a test can write into a nested path that does not
  // exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

namespace {

// Runs argv (argv[0] looked up in PATH) with the test's environment plus the
// given variables, standard input from /dev/null; whileRunning as
// RunTessarin takes it.
ProgramResult Spawn(std::vector<std::string> argText, const std::map<std::string, std::string>& environment,
                    const std::function<void(pid_t)>& whileRunning = {}) {
  // Files rather than pipes let the parent simply wait for the child without having to drain its
  // output meanwhile.
  const std::string folder = MakeTempFolder();
  const std::string outPath = folder + "/stdout";
  const std::string errPath = folder + "/stderr";

  // The environment goes through a map so that a caller's variable replaces one of the same name
  // instead of appearing twice.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) variables[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers point into envText and argText, which must stay alive until posix_spawnp has
  // run.
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<char*> argv;
  for (std::string& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 are opened in the child before exec: input reads nothing, and output
  // and errors truncate and fill the temporary files.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramResult result;
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0]; when it fails, exitCode stays -1 and out and err read
  // as empty because the files were never made.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    // Called before waitpid, so the callback can still signal the running child.
    if (whileRunning) whileRunning(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, the same as a spawn that failed.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::filesystem::remove_all(folder);
  return result;
}

// Mounts the tmpfs, then runs the caller's script; 97 when the mount fails.
std::string WithSmallFileSystem(const std::string& script) {
  // The shell expands SMALL_SIZE and SMALL_FOLDER from the environment, so their values are never
  // pasted into the script text.
  return "mount -t tmpfs -o \"size=$SMALL_SIZE\" tmpfs \"$SMALL_FOLDER\" || exit 97\n" + script;
}

}  // namespace

ProgramResult RunTessarin(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const std::function<void(pid_t)>& whileRunning) {
  std::vector<std::string> argText{TESSARIN_BINARY};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  return Spawn(argText, environment, whileRunning);
}

bool SmallFileSystemAvailable() {
  const std::string folder = MakeTempFolder();
  // unshare -r maps the user to root in a new user namespace and -m gives a new mount namespace,
  // so a 16k tmpfs on a fresh folder can be tried without real privileges.
  const ProgramResult result = Spawn({"unshare", "-rm", "sh", "-c", WithSmallFileSystem("exit 0")},
                                     {{"SMALL_SIZE", "16k"}, {"SMALL_FOLDER", folder}});
  std::filesystem::remove_all(folder);
  // Any nonzero code, whether unshare is missing or the mount gave 97, reads as unavailable.
  return result.exitCode == 0;
}

ProgramResult RunInSmallFileSystem(const std::string& size, const std::string& folder, const std::string& script,
                                   const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables = environment;
  variables["SMALL_SIZE"] = size;
  variables["SMALL_FOLDER"] = folder;
  // These three variables override any of the same names the caller passed.
  variables["TESSARIN"] = TESSARIN_BINARY;
  return Spawn({"unshare", "-rm", "sh", "-c", WithSmallFileSystem(script)}, variables);
}

}  // namespace tessarin::testing
