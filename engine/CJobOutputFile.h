// A text file that a job writes as it goes (a report, a load file), UTF-8
// with byte-order mark, flushed by its owner so that an interrupted job
// leaves a readable file. A write that fails (a full disk) does not stop the
// job: what follows is dropped, and the file never passes for complete.
// With a failure note, the note ends the file (room for it is kept
// allocated past the end as the file grows); without one, or when even the
// note cannot be written, the file is removed. Failure() then says which
// file and why. Not copyable; one thread.
#pragma once

#include <string>
#include <string_view>

#include "util/CTextFileWrite.h"

namespace tessarin {

class CJobOutputFile {
 public:
  // The text that ends a file whose writing failed, given the system's
  // reason ("No space left on device").
  using FailureNote = std::string (*)(const std::string& reason);

  CJobOutputFile() = default;
  // Closes as Close does.
  ~CJobOutputFile();
  CJobOutputFile(const CJobOutputFile&) = delete;
  CJobOutputFile& operator=(const CJobOutputFile&) = delete;

  // Creates the file at path (a free name). False when it cannot be
  // created; Failure() says why.
  bool Open(const std::string& path, FailureNote note = nullptr);
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return path_; }

  // Does nothing once the file has failed or when it is not open.
  void Write(std::string_view text);
  void Flush();
  // Writes out the rest and closes. False when the file failed at any
  // point since Open.
  bool Close();

  bool Failed() const { return !failure_.empty(); }
  // "Cannot write <path>: <reason>." and what became of the file; empty
  // while nothing has failed.
  const std::string& Failure() const { return failure_; }

 private:
  void Failing(int errorCode);

  CTextFileWrite file_;
  std::string path_;
  FailureNote note_ = nullptr;
  std::string failure_;
};

}  // namespace tessarin
