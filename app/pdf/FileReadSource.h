// A file qpdf reads documents from: qpdf's own file source goes through
// stdio, whose every seek is a system call and drops the buffer, and qpdf
// seeks before nearly every object it reads. This one reads blocks with
// pread into a buffer and seeks without a system call, so that a small
// document costs a few reads however qpdf jumps about in it.
//
// It answers every call as qpdf's file source does (position, last offset,
// end of file, errors), so qpdf reads, repairs and reports a document the
// same either way: a read error raises QPDFExc (qpdf_e_system), a failed
// open or a seek before the start std::runtime_error.
//
// The file stays open as long as the source: qpdf reads stream data
// lazily, up to the write of a document that copied its pages. The buffer
// (kBufferSize bytes) is one per thread, shared by all sources: a source
// read after another reads its bytes again. A source is used by one thread
// at a time.
#pragma once

#include <cstdint>
#include <qpdf/InputSource.hh>
#include <string>

namespace tessarin::app {

class FileReadSource : public InputSource {
 public:
  static constexpr std::size_t kBufferSize = 16 * 1024;

  explicit FileReadSource(const std::string& path);
  ~FileReadSource() override;
  FileReadSource(const FileReadSource&) = delete;
  FileReadSource& operator=(const FileReadSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override;
  qpdf_offset_t tell() override;
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override;
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char ch) override;

 private:
  // How many bytes from the position on the buffer holds, reading them
  // first when it holds none; 0 at the end of the file or when the read
  // failed (error set).
  std::size_t Buffered(int& error);
  // Moves the position to the first byte from there on that stop accepts;
  // false when none is left before the end of the file (or a read failed).
  bool SkipUntil(bool (*stop)(char), int& error);
  // What qpdf's source does when a read finds the end: the position and the
  // last offset go to the end of the file. Raises when error is set.
  qpdf_offset_t AtEnd(int error);
  // The thread's buffer holds this source's byte at position.
  bool Holds(qpdf_offset_t position) const;
  // Reads up to length bytes at offset into out, fewer at the end of the
  // file or when a read fails (error set).
  std::size_t ReadAt(qpdf_offset_t offset, char* out, std::size_t length, int& error);
  qpdf_offset_t FileSize();
  [[noreturn]] void ReadFailed(std::size_t length);

  std::string name_;
  int fd_ = -1;
  // As it was when opened; only places the buffer.
  qpdf_offset_t openedSize_ = 0;
  // Tells this source's bytes in the thread's buffer from another's.
  std::uint64_t id_;
  qpdf_offset_t position_ = 0;
};

}  // namespace tessarin::app
