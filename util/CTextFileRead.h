// Reads a text file line by line. The encoding comes from the byte-order mark
// (FF FE, FE FF, EF BB BF); without one the file is 8-bit text. Reads go
// through a 1024-byte buffer. A read error closes the file and raises
// CTextFileException.
#pragma once

#include <sys/types.h>

#include <string>

#include "util/CTextFileBase.h"

namespace tessarin {

class CTextFileRead : public CTextFileBase {
 public:
  CTextFileRead() = default;
  // Opens as Open does; check IsOpen.
  explicit CTextFileRead(const std::string& path);
  ~CTextFileRead() override = default;

  // Opens an existing file for reading (shared with other readers, refused
  // while a CTextFileWrite has it) and detects its encoding. False when it
  // cannot be opened or is a folder; raises when the first read fails.
  bool Open(const std::string& path);
  bool Eof() const { return eof_; }

  // The next line without its end (CR LF, CR or LF). False once the end was
  // reached; a file that ends in a line break yields one more, empty, line
  // first, and an empty file yields one empty line. UTF-16 and UTF-8 files
  // give UTF-8 here; a lone surrogate becomes the replacement character and
  // sets DataLost. 8-bit files give their bytes as they are.
  bool ReadLine(std::string& line);
  // As above in UTF-16; 8-bit files are read as UTF-8, ill-formed bytes
  // becoming U+FFFD.
  bool ReadLine(std::u16string& line);

  // Back to the first line (after the byte-order mark).
  void Rewind();

 private:
  bool NextByte(unsigned char& byte);
  void UnreadByte();
  int ReadByte();
  int ReadUnit();
  int ReadUtf8Unit();
  void DetectEncoding();
  template <class Line, class Reader>
  bool ReadLineWith(Line& line, Reader read);

  std::size_t bufferPos_ = 0;
  std::size_t bufferCount_ = 0;
  bool eof_ = false;
  bool atStart_ = false;
  bool hasPushedBack_ = false;
  int pushedBack_ = 0;
  char16_t pendingLowSurrogate_ = 0;
  off_t textStart_ = 0;
};

}  // namespace tessarin
