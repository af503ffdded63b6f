/*
 * Close and Fail for the shared descriptor; Fail closes first, so a caught CTextFileException
 * finds the file closed.
 */
#include "util/CTextFileBase.h"

#include <unistd.h>

#include "util/CTextFileException.h"

namespace tessarin {

CTextFileBase::~CTextFileBase() { CTextFileBase::Close(); }

void CTextFileBase::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void CTextFileBase::Fail(int errorCode) {
  CTextFileBase::Close();
  throw CTextFileException(errorCode);
}

}  // namespace tessarin
