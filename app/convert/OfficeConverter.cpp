#include "app/convert/OfficeConverter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include "util/Unicode.h"

extern char** environ;

namespace tessarin::app {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace {

// Macros never run: the highest security level, and execution switched off.
// Linked content stays outside: Writer loads nothing a document links to
// (no location is trusted), and the content providers of http, https, WebDAV
// and FTP are removed, so no image, template or other link reaches a server.
// The provider names are those of LibreOffice 7.4's own configuration: 3, 4,
// 4a, 12, 12a and 12b are WebDAV (http, https and the webdav schemes), 6 FTP.
std::string ProfileSettings() {
  const std::string common = "/org.openoffice.Office.Common/Security/Scripting";
  const std::string providers =
      "/org.openoffice.ucb.Configuration/ContentProviders/Local/SecondaryKeys/Office/ProviderData";
  auto property = [](const std::string& path, const std::string& name, const std::string& value) {
    return "<item oor:path=\"" + path + "\"><prop oor:name=\"" + name + "\" oor:op=\"fuse\"><value>" + value +
           "</value></prop></item>\n";
  };
  std::string settings =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  settings += property(common, "MacroSecurityLevel", "3");
  settings += property(common, "DisableMacrosExecution", "true");
  settings += property(common, "BlockUntrustedRefererLinks", "true");
  for (const char* provider :
       {"Provider3", "Provider4", "Provider4a", "Provider6", "Provider12", "Provider12a", "Provider12b"})
    settings += "<item oor:path=\"" + providers + "\"><node oor:name=\"" + provider + "\" oor:op=\"remove\"/></item>\n";
  return settings + "</oor:items>\n";
}

std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string FileUrl(const fs::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// The import filter a file needs; files of one run share it.
std::string InputFilter(const std::string& file) {
  if (LowerExtension(file) != "csv") return {};
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IsValidUtf8(text) ? "CSV:44,34,76,1" : "CSV:44,34,1,1";
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string folders = path;
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    fs::path candidate =
        fs::path(folders.substr(start, end - start).empty() ? "." : folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return fs::absolute(candidate);
    start = end + 1;
  }
  return {};
}

// A child in its own process group, its output read through a pipe.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& arguments, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      error = "Cannot create a pipe.";
      return;
    }
    read_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int status = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (status != 0) {
      pid_ = -1;
      error = "Cannot start " + arguments[0] + ": " + std::strerror(status);
    }
  }

  ~ChildProcess() {
    if (pid_ > 0) KillGroupAndReap();
    if (read_ >= 0) ::close(read_);
  }

  bool Started() const { return pid_ > 0; }
  // After Run: whether the child exited by itself with status 0.
  bool Succeeded() const { return WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

  // Reads lines until the child exits; false when it printed nothing for
  // `quiet` and was killed.
  bool Run(std::chrono::seconds quiet, const std::function<void(const std::string&)>& onLine) {
    Clock::time_point deadline = Clock::now() + quiet;
    std::string pending;
    while (read_ >= 0) {
      if (!WaitReadable(deadline)) {
        KillGroupAndReap();
        return false;
      }
      char chunk[4096];
      ssize_t got = ::read(read_, chunk, sizeof chunk);
      if (got <= 0) break;
      pending.append(chunk, static_cast<std::size_t>(got));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        onLine(pending.substr(0, end));
        deadline = Clock::now() + quiet;
      }
    }
    bool exited = WaitExited(deadline);
    KillGroupAndReap();
    return exited;
  }

 private:
  bool WaitReadable(Clock::time_point deadline) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{read_, POLLIN, 0};
      int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  // Waits without reaping, so the group id stays ours until the group is killed.
  bool WaitExited(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Also ends helpers the program left behind in its group.
  void KillGroupAndReap() {
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int read_ = -1;
  int status_ = -1;
};

// What runs a program in a user and network namespace of its own, with no
// interface but a loopback that is down, so whatever a document tricks it
// into cannot reach any server. Empty, with one line on standard error, when
// this system does not allow it; tried once per process.
const std::vector<std::string>& NoNetworkPrefix() {
  static const std::vector<std::string> prefix = [] {
    const std::string unshare = FindOnPath("unshare");
    std::string error;
    if (!unshare.empty()) {
      std::vector<std::string> candidate{unshare, "--user", "--map-root-user", "--net", "--"};
      std::vector<std::string> probe = candidate;
      probe.insert(probe.end(), {unshare, "--version"});
      ChildProcess child(probe, error);
      if (child.Started() && child.Run(std::chrono::seconds(10), [](const std::string&) {}) && child.Succeeded())
        return candidate;
    }
    std::cerr << "LibreOffice runs without a network namespace of its own (unshare --user --net is not available "
                 "here); its settings still keep it from loading linked content.\n";
    return std::vector<std::string>{};
  }();
  return prefix;
}

std::string Key(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return (error ? fs::path(path) : absolute).lexically_normal().string();
}

}  // namespace

OfficeConverter::Stamp OfficeConverter::StampOf(const std::string& file) {
  std::error_code error;
  return {fs::file_size(file, error), fs::last_write_time(file, error)};
}

OfficeConverter::OfficeConverter() : OfficeConverter(Options{}) {}
OfficeConverter::OfficeConverter(Options options) : options_(std::move(options)) {
  options_.batchSize = std::max<std::size_t>(options_.batchSize, 1);
}

OfficeConverter::~OfficeConverter() {
  std::error_code ignored;
  if (!work_.empty()) fs::remove_all(work_, ignored);
}

const std::vector<std::string>& OfficeConverter::Extensions() {
  static const std::vector<std::string> extensions{
      "doc", "docx", "docm", "dot", "dotx", "dotm", "odt",  "ott",  "rtf", "wpd",  "xls", "xlsx", "xlsm", "xlsb",
      "xlt", "xltx", "ods",  "ots", "csv",  "ppt",  "pptx", "pptm", "pps", "ppsx", "pot", "potx", "odp",  "otp"};
  return extensions;
}

bool OfficeConverter::Takes(const std::string& path) {
  const std::vector<std::string>& extensions = Extensions();
  return std::find(extensions.begin(), extensions.end(), LowerExtension(path)) != extensions.end();
}

std::string OfficeConverter::Program() const {
  if (!options_.program.empty()) return ::access(options_.program.c_str(), X_OK) == 0 ? options_.program : "";
  return FindOnPath("soffice");
}

void OfficeConverter::PrepareBatch(const std::vector<std::string>& paths) {
  pending_.clear();
  std::set<std::string> announced;
  for (const std::string& path : paths)
    if (Takes(path) && announced.insert(Key(path)).second) pending_.push_back(Key(path));
  for (auto it = results_.begin(); it != results_.end();) {
    if (announced.count(it->first)) {
      ++it;
      continue;
    }
    std::string pdf = it->second.pdf;
    it = results_.erase(it);
    std::error_code ignored;
    if (!pdf.empty()) fs::remove(pdf, ignored);
  }
}

std::string OfficeConverter::Convert(const std::string& path, std::string& error) {
  std::string key = Key(path);
  auto found = results_.find(key);
  if (found != results_.end() && !(found->second.stamp == StampOf(key))) {
    DropResult(key);
    found = results_.end();
  }
  if (found == results_.end()) {
    std::string program = Program();
    if (program.empty()) {
      error = "LibreOffice (soffice) is not installed.";
      return {};
    }
    if (!fs::is_regular_file(key)) {
      error = "The file does not exist.";
      return {};
    }
    RunBatch(NextBatch(key), program);
    found = results_.find(key);
    if (found == results_.end()) {
      error = "LibreOffice did not convert the file.";
      return {};
    }
  }
  Result result = std::move(found->second);
  results_.erase(found);
  error = result.error;
  return result.pdf;
}

void OfficeConverter::DropResult(const std::string& file) {
  auto found = results_.find(file);
  if (found == results_.end()) return;
  std::error_code ignored;
  if (!found->second.pdf.empty()) fs::remove(found->second.pdf, ignored);
  results_.erase(found);
}

// The system's limit covers the environment and every argument; soffice's
// launcher adds a few of its own when it starts the office proper.
std::size_t OfficeConverter::CommandLineRoom() const {
  if (options_.commandLineLimit > 0) return options_.commandLineLimit;
  constexpr std::size_t kOtherArguments = 64 * 1024;
  const long system = ::sysconf(_SC_ARG_MAX);
  std::size_t used = kOtherArguments;
  for (char** variable = environ; variable && *variable; ++variable) used += std::strlen(*variable) + 1 + sizeof(char*);
  const std::size_t room = system > 0 ? static_cast<std::size_t>(system) : 128 * 1024;
  return room > used ? room - used : 0;
}

// The file asked for, then announced files that share its import filter and
// whose output names do not clash, in announcement order, while their links'
// paths fit on the command line.
std::vector<std::string> OfficeConverter::NextBatch(const std::string& first) {
  // A link's path: the private folder, "/runN/in/" and the file's name.
  const std::size_t pathBase = WorkFolder().string().size() + 32;
  auto cost = [pathBase](const std::string& file) {
    return pathBase + fs::path(file).filename().string().size() + 1 + sizeof(char*);
  };
  const std::size_t room = CommandLineRoom();
  std::vector<std::string> batch{first};
  std::size_t used = cost(first);
  std::set<std::string> stems{fs::path(first).stem().string()};
  const std::string filter = InputFilter(first);
  std::vector<std::string> waiting;
  for (std::string& file : pending_) {
    if (file == first) continue;
    const bool fits = batch.size() < options_.batchSize && used + cost(file) <= room && !results_.count(file) &&
                      fs::is_regular_file(file) && InputFilter(file) == filter &&
                      !stems.count(fs::path(file).stem().string());
    if (!fits) {
      waiting.push_back(std::move(file));
      continue;
    }
    stems.insert(fs::path(file).stem().string());
    used += cost(file);
    batch.push_back(std::move(file));
  }
  pending_ = std::move(waiting);
  return batch;
}

// After a kill, the file soffice was working on runs alone, so that only it
// can hit the limit again; the files after it go on together, as do files a
// run ended without naming.
void OfficeConverter::RunBatch(const std::vector<std::string>& files, const std::string& program) {
  std::vector<std::string> unfinished;
  bool killed = false;
  if (RunOnce(files, program, unfinished, killed) || unfinished.empty()) return;
  if (killed) {
    std::vector<std::string> ignored;
    bool again = false;
    RunOnce({unfinished.front()}, program, ignored, again);
    unfinished.erase(unfinished.begin());
  }
  if (!unfinished.empty()) RunBatch(unfinished, program);
}

// One soffice run. False when it was killed (killed set) or ended by itself
// before it named every file; unfinished then holds the files whose output
// cannot be trusted or that it never started on (none of them is recorded).
bool OfficeConverter::RunOnce(const std::vector<std::string>& files, const std::string& program,
                              std::vector<std::string>& unfinished, bool& killed) {
  fs::path profile;
  std::string failure;
  if (!Profile(profile, failure)) {
    for (const std::string& file : files) Record(file, {}, failure);
    return true;
  }
  fs::path run = WorkFolder() / ("run" + std::to_string(++runs_));
  fs::path in = run / "in";
  fs::path out = run / "out";
  std::error_code error;
  fs::create_directories(in, error);
  fs::create_directories(out, error);
  std::vector<std::string> arguments = NoNetworkPrefix();
  arguments.insert(arguments.end(), {program, "-env:UserInstallation=" + FileUrl(profile), "--headless",
                                     "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck"});
  if (std::string filter = InputFilter(files.front()); !filter.empty()) arguments.push_back("--infilter=" + filter);
  for (const char* argument : {"--convert-to", "pdf", "--outdir"}) arguments.emplace_back(argument);
  arguments.push_back(out.string());
  std::vector<fs::path> staged;
  for (const std::string& file : files) {
    staged.push_back(in / fs::path(file).filename());
    fs::create_symlink(file, staged.back(), error);
    arguments.push_back(staged.back().string());
  }

  // soffice names each file as it starts on it: every earlier file is done.
  std::size_t started = 0;
  std::string spawnError;
  ChildProcess child(arguments, spawnError);
  const bool launched = child.Started();
  bool finished = launched && child.Run(options_.timeLimit, [&](const std::string& line) {
    if (line.rfind("convert ", 0) != 0) return;
    for (std::size_t i = started; i < staged.size(); ++i)
      if (line.find(staged[i].string() + " ") != std::string::npos) started = i + 1;
  });
  if (!finished && launched) profileSpoiled_ = true;
  killed = !finished && launched;
  // LibreOffice 7.4 ends without a word after about 240 inputs of one run;
  // a run that named none of its files converted none, and is not retried.
  const bool stoppedEarly = finished && started > 0 && started < files.size();

  for (std::size_t i = 0; i < files.size(); ++i) {
    fs::path pdf = out / (staged[i].stem().string() + ".pdf");
    const bool skipped = stoppedEarly && i >= started;
    bool settled = (finished && !skipped) || i + 1 < started;
    if (settled && fs::is_regular_file(pdf, error) && fs::file_size(pdf, error) > 0) {
      fs::path kept = WorkFolder() / ("result" + std::to_string(runs_) + "-" + std::to_string(i) + ".pdf");
      fs::rename(pdf, kept, error);
      Record(files[i], error ? std::string() : kept.string(), error ? "Cannot keep the converted file." : "");
    } else if (settled || !launched) {
      Record(files[i], {}, spawnError.empty() ? "LibreOffice did not convert the file." : spawnError);
    } else if (skipped) {
      unfinished.push_back(files[i]);
    } else if (files.size() == 1) {
      Record(files[i], {},
             "LibreOffice did not finish within " + std::to_string(options_.timeLimit.count()) + " seconds.");
    } else {
      unfinished.push_back(files[i]);
    }
  }
  fs::remove_all(run, error);
  return finished && !stoppedEarly;
}

void OfficeConverter::Record(const std::string& file, const std::string& pdf, const std::string& error) {
  DropResult(file);
  results_[file] = Result{StampOf(file), pdf, error};
}

const fs::path& OfficeConverter::WorkFolder() {
  if (!work_.empty()) return work_;
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  std::string pattern = ((error ? fs::path("/tmp") : base) / "tessarin-office-XXXXXX").string();
  if (::mkdtemp(pattern.data())) work_ = pattern;
  return work_;
}

// A killed run may leave the profile locked or half written: start afresh.
// Without its settings LibreOffice would run with links and macros on, so a
// profile that cannot be written stops the run (false, with the reason).
bool OfficeConverter::Profile(fs::path& profile, std::string& failure) {
  if (WorkFolder().empty()) {
    failure = "LibreOffice cannot run: no private folder could be made in the temporary folder.";
    return false;
  }
  profile = WorkFolder() / "profile";
  std::error_code error;
  if (profileSpoiled_) fs::remove_all(profile, error);
  profileSpoiled_ = false;
  const fs::path settings = profile / "user" / "registrymodifications.xcu";
  if (fs::exists(settings, error)) return true;
  fs::create_directories(settings.parent_path(), error);
  const fs::path partial = settings.string() + ".part";
  errno = 0;
  std::ofstream out(partial, std::ios::binary);
  out << ProfileSettings();
  out.close();
  if (out.fail() || (fs::rename(partial, settings, error), error)) {
    const int reason = errno;
    failure = "LibreOffice cannot run: its settings could not be written to " + settings.string() + " (" +
              (error ? error.message() : std::string(std::strerror(reason ? reason : EIO))) + ").";
    fs::remove(partial, error);
    return false;
  }
  return true;
}

}  // namespace tessarin::app
