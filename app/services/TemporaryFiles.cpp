/*
 * Creates, recognises and clears away the hidden temporary files a save writes beside its target.
 * CreateTemporaryBeside names each file from the target's folder and name plus the marker, random
 * hex digits and suffix, creates it exclusively and locks it. RemoveStaleTemporaryFiles scans a
 * folder once per process and unlinks matching regular files that were modified before this
 * process started and that no one holds locked, so a save still running elsewhere keeps its file
 * through its lock.
 */
#include "app/services/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace tessarin::app {
namespace {

constexpr std::string_view kMarker = ".~tessarin-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kHexDigits = 16;
// Room left for the marker in a file name of at most 255 bytes.
constexpr std::size_t kMaxNameBytes = 200;
// The system gives the boot time in whole seconds.
constexpr double kStartTimeMargin = 2.0;

// "/a/b.pdf" gives "/a", "/b.pdf" gives "/", and a bare "b.pdf" gives ".".
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Cut at a character boundary, so the name stays UTF-8.
std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() <= kMaxNameBytes) return name;
  std::size_t cut = kMaxNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

std::string RandomHex() {
  std::uint64_t value = 0;
  // When getrandom fails, the pid, the time and a counter are mixed instead; the O_EXCL retry in
  // CreateTemporaryBeside absorbs any collision this causes.
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    static std::uint64_t counter = 0;
    value = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(time(nullptr)) ^ ++counter;
  }
  char text[kHexDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Seconds since 1970 at which this process started; 0 when unknown.
double ProcessStartTime() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may itself contain spaces or ')', so fields are counted from
  // the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // After the command name come the state (field 3) ... the start time (22).
  for (int number = 3; number <= 22 && fields >> field; ++number) {
  }
  // The start time is in clock ticks since boot and btime is boot in seconds since 1970: btime
  // 1000, 500 ticks at 100 a second gives 1005.
  const double ticks = std::strtod(field.c_str(), nullptr);
  std::ifstream system("/proc/stat");
  for (std::string key; system >> key;) {
    if (key != "btime") continue;
    double boot = 0;
    system >> boot;
    const long perSecond = sysconf(_SC_CLK_TCK);
    return boot > 0 && perSecond > 0 && ticks > 0 ? boot + ticks / static_cast<double>(perSecond) : 0;
  }
  return 0;
}

// A file left by a process that has gone: unlocked and older than this one.
void RemoveIfStale(int folder, const char* name, double before) {
  // O_NOFOLLOW leaves symlinks alone, and O_NONBLOCK keeps a FIFO from blocking the open.
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9 < before &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ::unlinkat(folder, name, 0);
  ::close(fd);
}

}  // namespace

int CreateTemporaryBeside(const std::string& target, unsigned mode, std::string& path, bool readable) {
  const std::string folder = FolderPart(target);
  // For "/a/b.pdf" the base is "/a/.b.pdf.~tessarin-".
  const std::string base = folder + (folder == "/" ? "" : "/") + "." + NamePart(target) + std::string(kMarker);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = base + RandomHex() + std::string(kSuffix);
    const int fd =
        ::open(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      path.clear();
      return -1;
    }
    ::flock(fd, LOCK_EX);
    return fd;
  }
  path.clear();
  errno = EEXIST;
  return -1;
}

bool IsTemporaryFileName(std::string_view name) {
  const std::size_t tail = kMarker.size() + kHexDigits + kSuffix.size();
  // The tail is 11 + 16 + 4 = 31 bytes; the length check demands at least one byte of name between
  // the leading '.' and the marker.
  if (name.size() <= tail + 1 || name.front() != '.' || !name.ends_with(kSuffix)) return false;
  const std::string_view end = name.substr(name.size() - tail);
  if (!end.starts_with(kMarker)) return false;
  for (char c : end.substr(kMarker.size(), kHexDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  // Read once per process; 0 turns removal off entirely.
  static const double started = ProcessStartTime();
  if (started <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The folder is recorded before it is scanned, so a folder that fails to open is not tried
    // again.
    if (!seen.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir))
    if (IsTemporaryFileName(entry->d_name)) RemoveIfStale(fd, entry->d_name, started - kStartTimeMargin);
  ::closedir(dir);
}

}  // namespace tessarin::app
