/*
 * Lets qpdf read a file through pread at a position the source tracks itself; tell, seek and
 * unreadCh only move that position. Data pass through one buffer per thread that all sources on
 * the thread share, and ownership is checked by source number before it is reused. read and
 * SkipUntil fill the buffer through Buffered, which places it around the position using
 * openedSize_. Running past the end moves the position to the file's current size, and failed
 * reads raise a QPDFExc naming last_offset.
 */
#include "app/pdf/FileReadSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <qpdf/QPDFExc.hh>
#include <stdexcept>
#include <vector>

namespace tessarin::app {
namespace {

// Refills start on a boundary of this many bytes below the position, so
// that a step back (qpdf backs up over tokens) still finds the buffer.
constexpr qpdf_offset_t kFillAlignment = 4096;

[[noreturn]] void ThrowSystemError(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

bool IsEndOfLine(char ch) { return ch == '\r' || ch == '\n'; }
bool IsNotEndOfLine(char ch) { return !IsEndOfLine(ch); }

// One buffer per thread, lent to the source that read last: qpdf reads one
// document at a time, and a merge keeps thousands of sources open whose
// own buffers would stay allocated until the result is written. Sources are
// told apart by a number never reused, not by address.
struct SharedBuffer {
  // The id of the source whose bytes the buffer holds; a refill clears it until start and length
  // describe the new bytes.
  std::uint64_t owner = 0;
  qpdf_offset_t start = 0;
  std::size_t length = 0;
  std::vector<char> bytes;
};
thread_local SharedBuffer tBuffer;
// The pre-increment in the constructor starts ids at 1, so 0 always means that no source owns the
// buffer.
std::atomic<std::uint64_t> gLastSourceId{0};

}  // namespace

FileReadSource::FileReadSource(const std::string& path) : name_(path), id_(++gLastSourceId) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) ThrowSystemError("open " + path, errno);
  struct stat info {};
  // If fstat fails, openedSize_ keeps its initial value.
  if (::fstat(fd_, &info) == 0) openedSize_ = info.st_size;
}

FileReadSource::~FileReadSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::string const& FileReadSource::getName() const { return name_; }

qpdf_offset_t FileReadSource::tell() { return position_; }

// SEEK_END measures the file again with fstat; seeking past the end is allowed, and a read from
// there returns 0.
void FileReadSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t base = 0;
  if (whence == SEEK_CUR)
    base = position_;
  else if (whence == SEEK_END)
    base = FileSize();
  // A target before the start raises EINVAL: at position 100, seek(-200, SEEK_CUR) fails.
  if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0)
    ThrowSystemError("seek to " + name_ + ", offset " + std::to_string(offset) + " (" + std::to_string(whence) + ")",
                     EINVAL);
  position_ = base + offset;
}

void FileReadSource::rewind() { position_ = 0; }

// The character is ignored and the position steps back one byte, because the bytes can be read
// again from the file.
void FileReadSource::unreadCh(char) {
  if (position_ > 0) --position_;
}

size_t FileReadSource::read(char* out, size_t length) {
  // Holds where this read began, for qpdf's error reports.
  last_offset = position_;
  std::size_t done = 0;
  int error = 0;
  while (done < length && !error) {
    const std::size_t wanted = length - done;
    std::size_t got = 0;
    // Large reads that the buffer does not hold go straight to the file, so they do not push out
    // the buffered bytes.
    if (wanted >= kBufferSize && !Holds(position_)) {
      got = ReadAt(position_, out + done, wanted, error);
    } else {
      const std::size_t available = Buffered(error);
      got = std::min(available, wanted);
      std::memcpy(out + done, tBuffer.bytes.data() + (position_ - tBuffer.start), got);
    }
    if (got == 0) break;
    done += got;
    position_ += static_cast<qpdf_offset_t>(got);
  }
  // A short read returns what it got; an error is raised only when nothing at all was read.
  if (done > 0 || length == 0) return done;
  if (error) ReadFailed(length);
  // However far past the end the read began.
  AtEnd(0);
  return 0;
}

// Answers the offset of the first end-of-line byte and leaves the position after the whole run of
// them; in "ab\r\nc" read from 0, the answer is 2 and the position becomes 4.
qpdf_offset_t FileReadSource::findAndSkipNextEOL() {
  int error = 0;
  if (!SkipUntil(IsEndOfLine, error)) return AtEnd(error);
  const qpdf_offset_t found = position_++;
  if (!SkipUntil(IsNotEndOfLine, error)) {
    AtEnd(error);
    return found;
  }
  last_offset = position_;
  return found;
}

// Refills through Buffered until stop matches; it returns false at the end or on an error, with
// error set in that case.
bool FileReadSource::SkipUntil(bool (*stop)(char), int& error) {
  for (;;) {
    const std::size_t available = Buffered(error);
    if (available == 0) return false;
    const char* from = tBuffer.bytes.data() + (position_ - tBuffer.start);
    const char* found = std::find_if(from, from + available, stop);
    position_ += found - from;
    if (found != from + available) return true;
  }
}

// Raises if error is set; otherwise moves the position to the current file size.
qpdf_offset_t FileReadSource::AtEnd(int error) {
  if (error) ReadFailed(1);
  position_ = FileSize();
  last_offset = position_;
  return position_;
}

bool FileReadSource::Holds(qpdf_offset_t position) const {
  return tBuffer.owner == id_ && position >= tBuffer.start &&
         position < tBuffer.start + static_cast<qpdf_offset_t>(tBuffer.length);
}

// Fills start on an aligned offset below the position when the file is large enough. In a
// 3000-byte file with kBufferSize above 3000, the start reaches back below 0 and the clamp then
// sets it to 0, so the whole file is read.
std::size_t FileReadSource::Buffered(int& error) {
  if (Holds(position_)) return static_cast<std::size_t>(tBuffer.start + tBuffer.length - position_);
  if (tBuffer.bytes.empty()) tBuffer.bytes.resize(kBufferSize);
  const qpdf_offset_t size = static_cast<qpdf_offset_t>(kBufferSize);
  qpdf_offset_t start = position_ - position_ % kFillAlignment;
  // Near the end the buffer reaches back instead: a small file is read whole.
  if (openedSize_ - start < size) start = openedSize_ - size;
  // Keeps start within the range that still holds position_, so the refill always covers the byte
  // being read.
  start = std::clamp(start, std::max<qpdf_offset_t>(0, position_ - size + 1), position_);
  tBuffer.owner = 0;
  tBuffer.length = ReadAt(start, tBuffer.bytes.data(), kBufferSize, error);
  tBuffer.start = start;
  tBuffer.owner = id_;
  const qpdf_offset_t filled = start + static_cast<qpdf_offset_t>(tBuffer.length);
  // A short fill near the end or on an error can stop before position_, which gives 0.
  return position_ < filled ? static_cast<std::size_t>(filled - position_) : 0;
}

// Retries calls cut short by a signal (EINTR), stops at the end of the file, and on any other
// failure records errno and returns the bytes read so far.
std::size_t FileReadSource::ReadAt(qpdf_offset_t offset, char* out, std::size_t length, int& error) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, out + done, length - done, offset + static_cast<qpdf_offset_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

qpdf_offset_t FileReadSource::FileSize() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0)
    ThrowSystemError("seek to " + name_ + ", offset 0 (" + std::to_string(SEEK_END) + ")", errno);
  return info.st_size;
}

// qpdf_e_system marks this as a system error, and the reported offset is where the failing read
// began.
void FileReadSource::ReadFailed(std::size_t length) {
  throw QPDFExc(qpdf_e_system, name_, "", last_offset, "read " + std::to_string(length) + " bytes");
}

}  // namespace tessarin::app
