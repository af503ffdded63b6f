/*
 * Keeps the plug-in's single log inside one function-local LogState, to which the public functions
 * forward. Lines collect in a memory buffer, each with a running number, and Flush writes them to
 * a descriptor held under an exclusive flock. Open first closes any earlier log, then moves an
 * oversized file aside without replacing anything, and then seeks or truncates and stamps a start
 * line. Close stamps a stop line and flushes before it lets the descriptor go. Times come from a
 * replaceable clock, so tests can fix both the stamps and the rotated names.
 */
#include "plugin/frame/Log.h"

#include "util/Unicode.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace tessarin {
namespace {

// 65536 bytes; a buffer that grows past this is written out on the WriteLine that crossed it.
constexpr std::size_t kBufferLimit = 64 * 1024;

// These defaults are what a failed clock prints.
struct TimeFields {
  int day = -1;
  int month = 0;
  int year = 0;
  int hour = -1;
  int minute = -1;
  int second = -1;
};

std::optional<std::tm> SystemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // time() signals failure with -1. Either failure gives nullopt.
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return std::nullopt;
  return local;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return {};
  // Results of up to 511 characters fit the stack buffer. Longer ones are formatted a second time
  // into a string of exactly that length.
  if (static_cast<std::size_t>(length) < sizeof buffer) return std::string(buffer, length);
  std::string text(length, '\0');
  // The first va_list was used up by the sizing call, so it is started again.
  va_start(args, format);
  // size + 1 lets vsnprintf put its terminator on the string's own final null position.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// A zero or negative indent gives no tabs.
std::string Tabs(int indent) { return std::string(indent > 0 ? indent : 0, '\t'); }

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { Reset(); }
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Opens (creating if needed) and locks path; empty when either fails.
UniqueFd OpenLocked(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of child processes started later.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd) return fd;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The descriptor is then
  // closed, so the caller sees an empty result.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) fd.Reset();
  return fd;
}

std::string PathWithoutExtension(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash: "/a.b/log" stays as it is, while "/x/Tessarin.txt"
  // gives "/x/Tessarin".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Never replaces an existing file: an earlier rotated log must survive.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // RENAME_NOREPLACE fails when the target exists. Only an unsupported call falls through to link,
  // which also refuses an existing target; any other error, such as an existing name, returns
  // false.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

class LogState {
 public:
  ~LogState() { Close(); }

  void SetClock(LogClock clock) { clock_ = std::move(clock); }
  bool IsOpen() const { return static_cast<bool>(file_); }

  TimeFields Now() const {
    std::optional<std::tm> local = clock_ ? clock_() : SystemLocalTime();
    if (!local) return {};
    return {local->tm_mday, local->tm_mon + 1, local->tm_year + 1900, local->tm_hour, local->tm_min, local->tm_sec};
  }

  bool Open(const std::string& path, bool append) {
    Close();
    UniqueFd file = OpenLocked(path);
    if (!file) return false;
    // If the move fails, the oversized file stays open and is appended to.
    if (append && ExceedsRotationSize(file) && MoveAside(path)) {
      // The path now names a new empty file. The assignment opens it before closing the descriptor
      // of the moved file.
      file = OpenLocked(path);
      if (!file) return false;
    }
    // Appending seeks to the end, and otherwise the file is truncated. On either failure `file`
    // closes the descriptor, and the log stays closed.
    if (append ? ::lseek(file.Get(), 0, SEEK_END) < 0 : ::ftruncate(file.Get(), 0) != 0) return false;
    file_ = std::move(file);
    // file_ has to be set first, because WriteLine drops everything while no file is held.
    WriteLine(StampLine("LOG STARTED"));
    Flush();
    return true;
  }

  void Close() {
    if (!file_) return;
    WriteLine(StampLine("LOG STOPPED"));
    Flush();
    file_.Reset();
  }

  void WriteLine(const std::string& text) {
    if (!file_) return;
    // nextLine_ is never reset, so a log reopened after Close continues the numbering.
    buffer_ += std::to_string(nextLine_) + ": " + text + "\r\n";
    ++nextLine_;
    if (buffer_.size() > kBufferLimit) Flush();
  }

  void Flush() {
    std::size_t done = 0;
    while (file_ && done < buffer_.size()) {
      ssize_t written = ::write(file_.Get(), buffer_.data() + done, buffer_.size() - done);
      // An interrupted write is retried. An error or a zero-byte write stops the loop.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    // The buffer is emptied whether or not every byte reached the file.
    buffer_.clear();
  }

 private:
  std::string StampLine(const char* what) const {
    TimeFields t = Now();
    // Fields print without padding: day 5, month 3 and a time of 09:07:03 give "5/3/…" and
    // "9:7:3".
    return Format("%s: %d/%d/%d , TIME: %d:%d:%d", what, t.day, t.month, t.year, t.hour, t.minute, t.second);
  }

  static bool ExceedsRotationSize(const UniqueFd& file) {
    struct stat info{};
    // The test is strictly greater: a file of exactly 2000000 bytes is kept, while 2000001 bytes
    // rotates.
    return ::fstat(file.Get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) > kLogRotationSize;
  }

  bool MoveAside(const std::string& path) const {
    TimeFields t = Now();
    // The name ends in second, minute, hour, and ".log" replaces any extension. Two rotations in
    // the same second give the same name, so the second move fails.
    std::string target = PathWithoutExtension(path) +
                         Format("-%d-%d-%d-%d-%d-%d.log", t.day, t.month, t.year, t.second, t.minute, t.hour);
    return MoveWithoutReplacing(path, target);
  }

  LogClock clock_;
  UniqueFd file_;
  std::string buffer_;
  std::uint32_t nextLine_ = 1;
};

LogState& State() {
  // Built on first use. Its destructor at program exit writes the stop line of a log still open.
  static LogState state;
  return state;
}

}  // namespace

void SetLogClock(LogClock clock) { State().SetClock(std::move(clock)); }

bool OpenLog(const std::string& path, bool append) { return State().Open(path, append); }

bool CloseLog() {
  State().Close();
  return true;
}

bool IsLogOpen() { return State().IsOpen(); }

void FlushLog() { State().Flush(); }

void LogLine(const std::string& text) { State().WriteLine(text); }

void LogValue(const std::string& name, const std::string& value, int indent) {
  if (!IsLogOpen()) return;
  // The open check spares building the string when nothing would be written.
  State().WriteLine(Tabs(indent) + name + " : " + value);
}

void LogNumber(const std::string& name, std::int32_t number, int indent) {
  if (!IsLogOpen()) return;
  State().WriteLine(Tabs(indent) + name + " : " + std::to_string(number));
}

void LogTime(const std::string& text, int indent) {
  if (!IsLogOpen()) return;
  TimeFields t = State().Now();
  // Unlike the start and stop stamps, these fields are zero-padded.
  State().WriteLine(Tabs(indent) + text +
                    Format(" : %02d/%02d/%d , %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second));
}

void LogSeparator() { State().WriteLine(std::string(76, '-')); }

void LogWideLine(const std::u16string& text) {
  if (!IsLogOpen()) return;
  State().WriteLine(Utf16ToUtf8(text));
}

}  // namespace tessarin
