/*
 * Wraps a CTextFileWrite so that no error it raises escapes: Open's reserve step, Write, Flush and
 * Close each catch CTextFileException and pass its code to Failing. Failing either ends the file
 * with the owner's note or deletes it, and stores the text Failure() returns. Until Open succeeds,
 * the other calls do nothing.
 */
#include "engine/CJobOutputFile.h"

#include <cerrno>
#include <cstring>

#include "util/CTextFileException.h"
#include "util/FileOps.h"

namespace tessarin {
namespace {

// Room kept past the end for the note: write-outs are at most 1024 bytes,
// so at least half of it is left when the disk fills.
constexpr std::size_t kNoteRoom = 2048;

}  // namespace

CJobOutputFile::~CJobOutputFile() { Close(); }

bool CJobOutputFile::Open(const std::string& path, FailureNote note) {
  // Closing first finishes any earlier file. path_ and note_ are set before the reserve below
  // because Failing reads them.
  Close();
  path_ = path;
  note_ = note;
  failure_.clear();
  // errno is cleared so that a nonzero value after a failed open comes from this attempt; when it
  // stays zero, the message gives no reason.
  errno = 0;
  if (!file_.Open(path, CTextFileBase::kUtf8)) {
    const int error = errno;
    failure_ = "Cannot create " + path + (error ? std::string(": ") + std::strerror(error) : std::string()) + ".";
    return false;
  }
  if (note_) {
    try {
      file_.KeepReserve(kNoteRoom);
    } catch (const CTextFileException& error) {
      Failing(error.ErrorCode());
    }
  }
  return !Failed();
}

void CJobOutputFile::Write(std::string_view text) {
  if (!file_.IsOpen()) return;
  try {
    file_.Write(text);
  } catch (const CTextFileException& error) {
    Failing(error.ErrorCode());
  }
}

void CJobOutputFile::Flush() {
  if (!file_.IsOpen()) return;
  try {
    file_.Flush();
  } catch (const CTextFileException& error) {
    Failing(error.ErrorCode());
  }
}

bool CJobOutputFile::Close() {
  if (file_.IsOpen()) {
    try {
      file_.Close();
    } catch (const CTextFileException& error) {
      Failing(error.ErrorCode());
    }
  }
  return !Failed();
}

// The writer has closed the file by now.
void CJobOutputFile::Failing(int errorCode) {
  const std::string reason = std::strerror(errorCode);
  bool noted = false;
  if (note_) {
    try {
      CTextFileWrite tail;
      if (tail.Open(path_, CTextFileBase::kUtf8, true)) {
        tail.Write(note_(reason));
        tail.Close();
        noted = true;
      }
    } catch (const CTextFileException&) {
      noted = false;
    }
  }
  // With no note, or when the note's writer cannot open or throws, the incomplete file is deleted
  // instead.
  if (!noted) DeleteFileLong(path_);
  failure_ = "Cannot write " + path_ + ": " + reason +
             (noted ? "; the file ends with a note that it is incomplete." : "; the incomplete file was removed.");
}

}  // namespace tessarin
