// Writes a text file in one of the four encodings through a 1024-byte
// buffer, starting it with the encoding's byte-order mark. A write error
// closes the file and raises CTextFileException. Every write on a writer that
// is not open does nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "util/CTextFileBase.h"

namespace tessarin {

class CTextFileWrite : public CTextFileBase {
 public:
  CTextFileWrite() = default;
  // Opens as Open does; check IsOpen.
  CTextFileWrite(const std::string& path, Encoding encoding, bool append = false);
  // Closes; an error while writing out the buffer is lost here, so callers
  // that must know call Close first.
  ~CTextFileWrite() override;

  // Without append the file is created or emptied; with append it is created
  // when missing and written at its end. The byte-order mark is written
  // unless appending to a non-empty file. The file is not shared: false when
  // another writer or a reader has it, when it cannot be opened, or for an
  // unknown encoding. Never overwrites on its own behalf: callers make the
  // name unique first.
  bool Open(const std::string& path, Encoding encoding, bool append = false);

  // UTF-8 text: its bytes as they are in an 8-bit file, otherwise converted
  // (ill-formed bytes becoming U+FFFD).
  void Write(std::string_view text);
  // UTF-16 text. A surrogate pair, even one split between two calls, is one
  // character; in 8-bit and UTF-8 files a lone surrogate becomes the
  // replacement character and sets DataLost.
  void Write(std::u16string_view text);
  // CR LF in the file's encoding.
  void WriteEndl();
  void WriteLine(std::string_view text);
  void WriteLine(std::u16string_view text);

  // Writes out the buffer and closes; raises CTextFileException when the
  // system fails the write or the close.
  void Close() override;
  // Writes out the buffer so that what was written so far is on disk;
  // raises CTextFileException as Close does.
  void Flush();

  // For a file written as work goes on: keeps at least bytes allocated past
  // the end of the file (where the file system can), so that a few closing
  // lines still fit after the disk has filled up; a later Open in append
  // mode writes into that room. A write-out that cannot renew the reserve
  // fails (CTextFileException, ENOSPC) as a full disk would, the text
  // written up to then complete. Close gives the room back; Open ends it.
  void KeepReserve(std::size_t bytes);

 private:
  void WriteByteOrderMark();
  void PutByte(unsigned char byte);
  void PutUnit(char16_t unit);
  void PutCodePoint(char32_t cp);
  void PutReplacement();
  void ResolvePendingHighSurrogate();
  void RenewReserve();

  std::string path_;  // noted for the job's durability pass once closed
  std::size_t used_ = 0;
  std::size_t reserve_ = 0;
  off_t reservedEnd_ = 0;
  char16_t pendingHighSurrogate_ = 0;
};

}  // namespace tessarin
