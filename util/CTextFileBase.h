// What the text file reader and writer share: the open file, its encoding,
// the 1024-byte buffer and the conversion settings for 8-bit text. The 8-bit
// code page of this platform is UTF-8, so only a lone UTF-16 surrogate has no
// 8-bit form. Not copyable; one thread at a time.
#pragma once

#include <array>
#include <cstddef>

namespace tessarin {

class CTextFileBase {
 public:
  // The values are what callers pass, store and compare.
  enum Encoding : int {
    kCodePage = 0,           // 8-bit text, no byte-order mark
    kUtf16BigEndian = 1,     // FE FF
    kUtf16LittleEndian = 2,  // FF FE
    kUtf8 = 3,               // EF BB BF
  };

  CTextFileBase(const CTextFileBase&) = delete;
  CTextFileBase& operator=(const CTextFileBase&) = delete;
  virtual ~CTextFileBase();

  // Closes the file; harmless when it is not open.
  virtual void Close();

  bool IsOpen() const { return fd_ >= 0; }
  Encoding GetEncoding() const { return encoding_; }

  // What stands for a character with no 8-bit form; 0 means U+FFFD.
  void SetReplacementCharacter(char32_t replacement) { replacement_ = replacement; }
  char32_t ReplacementCharacter() const { return replacement_ ? replacement_ : 0xFFFD; }
  // Set once any character had to be replaced; cleared only by ClearDataLost.
  bool DataLost() const { return dataLost_; }
  void ClearDataLost() { dataLost_ = false; }

 protected:
  static constexpr std::size_t kBufferSize = 1024;

  CTextFileBase() = default;

  // Closes the file and raises CTextFileException with errorCode.
  [[noreturn]] void Fail(int errorCode);

  int fd_ = -1;
  Encoding encoding_ = kCodePage;
  std::array<unsigned char, kBufferSize> buffer_{};
  char32_t replacement_ = 0;
  bool dataLost_ = false;
};

}  // namespace tessarin
