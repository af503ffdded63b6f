/*
 * Maps document error codes to user text and raises them, along with failed qpdf operations, as
 * host::HostError.
 */
#include "app/pdf/QpdfErrors.h"

#include "host/PDModelTable.h"

namespace tessarin::app {

std::string DocErrorText(int code) {
  switch (code) {
    case host::kErrFileNotFound:
      return "The file does not exist.";
    case host::kErrDamaged:
      return "The file is damaged and could not be repaired.";
    case host::kErrNeedsPassword:
      return "The document is password protected.";
    case host::kErrCannotWrite:
      return "The file could not be written.";
    case host::kErrCancelled:
      return "The operation was cancelled.";
    default:
      return "The document operation failed.";
  }
}

void RaiseDocError(int code, const std::string& detail) {
  std::string text = DocErrorText(code);
  if (!detail.empty()) text += " " + detail;
  throw host::HostError(code, text);
}

void RaiseQpdfFailure(const std::exception& error) {
  // A QPDFExc becomes a damaged-file error with qpdf's message as detail. RaiseDocError never
  // returns, so the second throw handles only other exceptions.
  if (dynamic_cast<const QPDFExc*>(&error)) RaiseDocError(host::kErrDamaged, error.what());
  throw host::HostError(kErrQpdfOperation, DocErrorText(kErrQpdfOperation) + " " + error.what());
}

}  // namespace tessarin::app
