// Raised by the text file classes when the system fails a read or a write
// (end of file is not a failure). The file is closed by then.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace tessarin {

class CTextFileException : public std::runtime_error {
 public:
  explicit CTextFileException(int errorCode)
      : std::runtime_error(std::string("text file error: ") + std::strerror(errorCode)),
        errorCode_(errorCode) {}
  // The system's error code (errno) of the failed call.
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

}  // namespace tessarin
