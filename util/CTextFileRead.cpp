/*
 * Reads lines through a byte buffer. NextByte refills the buffer, ReadByte and ReadUnit build
 * 8-bit bytes or 16-bit units on it, and ReadLineWith splits the stream at CR and LF. The
 * character that ended a line is kept in pushedBack_ for the next call. Rewind resets all of this
 * state and must run after any seek.
 */
#include "util/CTextFileRead.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/CTextFileException.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr int kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Continuation bytes that follow a lead byte of this value.
int ContinuationCount(unsigned char lead) {
  // Bytes 0x80 to 0xBF are stray continuations and give -1 like 0xF8 and up; 0xE2, for example,
  // gives 2.
  if (lead >= 0xF8) return -1;
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  if (lead >= 0xC0) return 1;
  return -1;
}

}  // namespace

CTextFileRead::CTextFileRead(const std::string& path) { Open(path); }

bool CTextFileRead::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // A shared non-blocking lock fails at once while another holder keeps an exclusive lock, and the
  // file is then not opened.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  DetectEncoding();
  return IsOpen();
}

void CTextFileRead::DetectEncoding() {
  textStart_ = 0;
  encoding_ = kCodePage;
  Rewind();
  const int first = ReadByte();
  const int second = ReadByte();
  if (first == 0xFF && second == 0xFE) {
    encoding_ = kUtf16LittleEndian;
    textStart_ = 2;
  } else if (first == 0xFE && second == 0xFF) {
    encoding_ = kUtf16BigEndian;
    textStart_ = 2;
  } else if (first == 0xEF && second == 0xBB && ReadByte() == 0xBF) {
    encoding_ = kUtf8;
    textStart_ = 3;
  }
  Rewind();
}

void CTextFileRead::Rewind() {
  if (!IsOpen()) return;
  if (::lseek(fd_, textStart_, SEEK_SET) < 0) Fail(errno);
  bufferPos_ = bufferCount_ = 0;
  eof_ = false;
  hasPushedBack_ = false;
  pendingLowSurrogate_ = 0;
  // atStart_ makes the next ReadLine treat its first character as text, not as the end left over
  // from a previous line.
  atStart_ = true;
}

bool CTextFileRead::NextByte(unsigned char& byte) {
  if (bufferPos_ >= bufferCount_) {
    ssize_t count = 0;
    do {
      count = ::read(fd_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) Fail(errno);
    bufferPos_ = 0;
    bufferCount_ = static_cast<std::size_t>(count);
    if (count == 0) return false;
  }
  byte = buffer_[bufferPos_++];
  return true;
}

// Only right after a successful NextByte, whose byte is still in the buffer.
void CTextFileRead::UnreadByte() { --bufferPos_; }

int CTextFileRead::ReadByte() {
  unsigned char byte = 0;
  if (NextByte(byte)) return byte;
  eof_ = true;
  return 0;
}

int CTextFileRead::ReadUnit() {
  if (encoding_ == kUtf8) return ReadUtf8Unit();
  const int first = ReadByte();
  const int second = ReadByte();
  // Little-endian bytes 41 00 give 0x0041; big-endian 00 41 give the same.
  return encoding_ == kUtf16BigEndian ? (first << 8) | second : (second << 8) | first;
}

// A four-byte sequence gives a surrogate pair. A three-byte one gives its
// 16-bit value as it is, so surrogates that older writers encoded one by one
// pair up again. An ill-formed sequence gives U+FFFD and leaves the byte that
// broke it (a line end, say) to be read next.
int CTextFileRead::ReadUtf8Unit() {
  if (pendingLowSurrogate_) {
    const int low = pendingLowSurrogate_;
    pendingLowSurrogate_ = 0;
    return low;
  }
  const int lead = ReadByte();
  if (lead < 0x80) return lead;
  const int continuations = ContinuationCount(static_cast<unsigned char>(lead));
  if (continuations < 0) return kReplacement;
  // The mask keeps the lead's payload bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
  char32_t value = static_cast<char32_t>(lead) & (0x3F >> continuations);
  for (int i = 0; i < continuations; ++i) {
    unsigned char byte = 0;
    if (!NextByte(byte)) return kReplacement;
    if (!IsContinuation(byte)) {
      UnreadByte();
      return kReplacement;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  if (continuations < 3) return static_cast<int>(value);
  if (value < 0x10000 || value > 0x10FFFF) return kReplacement;
  value -= 0x10000;
  // F0 9F 98 80 is U+1F600: 0xF600 after subtracting 0x10000, giving high unit 0xD83D now and low
  // unit 0xDE00 on the next call.
  pendingLowSurrogate_ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
  return static_cast<int>(0xD800 + (value >> 10));
}

template <class Line, class Reader>
bool CTextFileRead::ReadLineWith(Line& line, Reader read) {
  line.clear();
  if (!IsOpen() || eof_) return false;
  int c = hasPushedBack_ ? pushedBack_ : read();
  hasPushedBack_ = false;
  // After the first line, c is the pushed-back end; one CR and then one LF are skipped, so CR LF
  // ends one line and CR CR gives an empty line.
  if (atStart_) {
    atStart_ = false;
  } else {
    if (c == kCarriageReturn) c = read();
    if (c == kLineFeed) c = read();
  }
  while (!eof_ && c != kCarriageReturn && c != kLineFeed) {
    line.push_back(static_cast<typename Line::value_type>(c));
    c = read();
  }
  pushedBack_ = c;
  hasPushedBack_ = true;
  return true;
}

bool CTextFileRead::ReadLine(std::string& line) {
  if (encoding_ == kCodePage) return ReadLineWith(line, [this] { return ReadByte(); });
  std::u16string units;
  // No endless recursion: each ReadLine overload calls the other only for the encodings it does
  // not read itself.
  if (!ReadLine(units)) {
    line.clear();
    return false;
  }
  line.clear();
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < units.size();) {
    if (!NextUtf16CodePoint(units, pos, cp)) {
      cp = ReplacementCharacter();
      dataLost_ = true;
    }
    AppendUtf8(line, cp);
  }
  return true;
}

bool CTextFileRead::ReadLine(std::u16string& line) {
  if (encoding_ != kCodePage) return ReadLineWith(line, [this] { return ReadUnit(); });
  std::string bytes;
  const bool read = ReadLine(bytes);
  line = Utf8ToUtf16(bytes);
  return read;
}

}  // namespace tessarin
