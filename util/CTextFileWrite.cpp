/*
 * Buffers text as bytes in one of four encodings and writes it to a file that Open creates or
 * appends to under an exclusive lock. Every Write ends in PutByte. UTF-16 files store each unit
 * through PutUnit. UTF-8 and 8-bit files go through PutCodePoint, and a high surrogate waits in
 * pendingHighSurrogate_ until the next unit shows whether it pairs. Flush empties the buffer with
 * write(2) and, once KeepReserve has set a reserve, renews room preallocated past the data. Close
 * resolves a held surrogate, flushes, frees that room and closes the descriptor.
 */
#include "util/CTextFileWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/CTextFileException.h"
#include "util/Unicode.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

// A high unit (D800–DBFF) followed by a low unit (DC00–DFFF) forms one character outside the
// 16-bit range.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The encodings are numbered 0 to 3; any other value, such as a cast integer, is refused before
// the file is touched.
bool IsKnownEncoding(int encoding) { return encoding >= 0 && encoding <= 3; }

// Locked before emptying, so that a refused second writer leaves the file alone.
int OpenLocked(const std::string& path, bool append, bool& empty) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  // The chain stops at the first failing step; without append the file is truncated to zero, so
  // empty always comes out true and the mark is always written.
  const bool ready = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     (append ? ::lseek(fd, 0, SEEK_END) >= 0 : ::ftruncate(fd, 0) == 0) &&
                     ::fstat(fd, &info) == 0;
  if (!ready) {
    ::close(fd);
    return -1;
  }
  empty = info.st_size == 0;
  return fd;
}

}  // namespace

CTextFileWrite::CTextFileWrite(const std::string& path, Encoding encoding, bool append) {
  Open(path, encoding, append);
}

CTextFileWrite::~CTextFileWrite() {
  try {
    Close();
  } catch (const CTextFileException&) {
  }
}

bool CTextFileWrite::Open(const std::string& path, Encoding encoding, bool append) {
  // Closing first writes out a previous file's buffer, so reusing a writer never loses those
  // bytes.
  Close();
  if (!IsKnownEncoding(encoding)) return false;
  bool empty = false;
  fd_ = OpenLocked(path, append, empty);
  path_ = path;
  if (fd_ < 0) return false;
  encoding_ = encoding;
  // Per-file state is reset, so a reserve or held surrogate from an earlier file does not carry
  // over.
  used_ = 0;
  pendingHighSurrogate_ = 0;
  reserve_ = 0;
  reservedEnd_ = 0;
  if (empty) WriteByteOrderMark();
  return true;
}

void CTextFileWrite::WriteByteOrderMark() {
  if (encoding_ == kUtf8) {
    PutByte(0xEF);
    PutByte(0xBB);
    PutByte(0xBF);
  } else if (encoding_ != kCodePage) {
    // 0xFEFF through PutUnit gives FE FF in big-endian files and FF FE in little-endian ones;
    // 8-bit files get no mark.
    PutUnit(0xFEFF);
  }
}

void CTextFileWrite::Write(std::string_view text) {
  if (!IsOpen()) return;
  if (encoding_ != kCodePage) {
    // The text is converted to UTF-16 so both overloads share the surrogate handling; UTF-8 files
    // get it encoded back through PutCodePoint.
    Write(Utf8ToUtf16(text));
    return;
  }
  // A high surrogate left by an earlier UTF-16 call cannot pair with bytes, so it becomes the
  // replacement character first.
  ResolvePendingHighSurrogate();
  for (const char byte : text) PutByte(static_cast<unsigned char>(byte));
}

void CTextFileWrite::Write(std::u16string_view text) {
  if (!IsOpen()) return;
  if (encoding_ == kUtf16BigEndian || encoding_ == kUtf16LittleEndian) {
    for (const char16_t unit : text) PutUnit(unit);
    return;
  }
  for (const char16_t unit : text) {
    if (pendingHighSurrogate_ && IsLowSurrogate(unit)) {
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four
      // UTF-8 bytes.
      PutCodePoint(0x10000 + ((char32_t(pendingHighSurrogate_) - 0xD800) << 10) +
                   (char32_t(unit) - 0xDC00));
      pendingHighSurrogate_ = 0;
      continue;
    }
    ResolvePendingHighSurrogate();
    if (IsHighSurrogate(unit)) {
      // Held rather than written, because its low half may arrive in the next call.
      pendingHighSurrogate_ = unit;
    } else if (IsLowSurrogate(unit)) {
      PutReplacement();
    } else {
      PutCodePoint(unit);
    }
  }
}

void CTextFileWrite::WriteEndl() {
  if (encoding_ == kCodePage) {
    Write(std::string_view("\r\n"));
  } else {
    Write(std::u16string_view(u"\r\n"));
  }
}

void CTextFileWrite::WriteLine(std::string_view text) {
  Write(text);
  WriteEndl();
}

void CTextFileWrite::WriteLine(std::u16string_view text) {
  Write(text);
  WriteEndl();
}

void CTextFileWrite::Close() {
  if (!IsOpen()) return;
  ResolvePendingHighSurrogate();
  Flush();
  // The room kept for closing lines is given back.
  const off_t end = reserve_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  if (end >= 0 && reservedEnd_ > end)
    ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, end, reservedEnd_ - end);
  // fd_ is cleared before close can throw, so a later Close or the destructor finds the writer
  // closed and never closes the descriptor twice.
  const int fd = fd_;
  NoteWrittenFile(path_);
  fd_ = -1;
  if (::close(fd) != 0) throw CTextFileException(errno);
}

void CTextFileWrite::ResolvePendingHighSurrogate() {
  if (!pendingHighSurrogate_) return;
  pendingHighSurrogate_ = 0;
  PutReplacement();
}

void CTextFileWrite::PutReplacement() {
  dataLost_ = true;
  PutCodePoint(ReplacementCharacter());
}

void CTextFileWrite::PutCodePoint(char32_t cp) {
  std::string bytes;
  AppendUtf8(bytes, cp);
  for (const char byte : bytes) PutByte(static_cast<unsigned char>(byte));
}

void CTextFileWrite::PutUnit(char16_t unit) {
  const auto high = static_cast<unsigned char>(unit >> 8);
  const auto low = static_cast<unsigned char>(unit & 0xFF);
  if (encoding_ == kUtf16BigEndian) {
    PutByte(high);
    PutByte(low);
  } else {
    PutByte(low);
    PutByte(high);
  }
}

void CTextFileWrite::PutByte(unsigned char byte) {
  // A full buffer is written out before the byte goes in, so used_ never passes buffer_.size().
  if (used_ == buffer_.size()) Flush();
  buffer_[used_++] = byte;
}

void CTextFileWrite::Flush() {
  std::size_t written = 0;
  while (written < used_) {
    const ssize_t count = ::write(fd_, buffer_.data() + written, used_ - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // The buffered bytes are dropped before failing, so the Flush inside a later Close does not
      // try them again.
      used_ = 0;
      Fail(errno);
    }
    written += static_cast<std::size_t>(count);
  }
  used_ = 0;
  // Each write-out moves the end of data, so the reserve is checked again.
  if (reserve_) RenewReserve();
}

void CTextFileWrite::KeepReserve(std::size_t bytes) {
  if (!IsOpen()) return;
  reserve_ = bytes;
  // Zeroing reservedEnd_ makes RenewReserve allocate at once; 0 bytes turns the reserve off.
  reservedEnd_ = 0;
  if (reserve_) RenewReserve();
}

// Twice the reserve is allocated at a time, so that it is renewed about
// every reserve bytes rather than at each write-out.
void CTextFileWrite::RenewReserve() {
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) return;
  // Bytes still in the buffer are counted because they will land past the current position.
  const off_t end = position + static_cast<off_t>(used_);
  // Example: with reserve 4096 and end 10000, the room covers 10000 to 18192, and nothing is
  // renewed until end passes 14096.
  if (end + static_cast<off_t>(reserve_) <= reservedEnd_) return;
  const off_t length = static_cast<off_t>(2 * reserve_);
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, end, length) == 0) {
    reservedEnd_ = end + length;
  } else if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
    reserve_ = 0;  // a file system without allocation ahead: no room kept
  } else {
    // Any other error, such as ENOSPC, drops the buffer and fails as a failed write does.
    used_ = 0;
    Fail(errno);
  }
}

}  // namespace tessarin
