// Turns every exception qpdf raises into a host::HostError, so that none
// crosses into the plug-in.
#pragma once

#include <exception>
#include <qpdf/QPDFExc.hh>
#include <string>

#include "host/HostTypes.h"

namespace tessarin::app {

// The user text of a document error code of host/PDModelTable.h.
std::string DocErrorText(int code);
[[noreturn]] void RaiseDocError(int code, const std::string& detail = {});
// Host error for a failed qpdf operation: its message as the text.
[[noreturn]] void RaiseQpdfFailure(const std::exception& error);

// The error code used for failures that match no document error code.
constexpr int kErrQpdfOperation = 0x40010;

template <typename Operation>
auto CallQpdf(Operation&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const host::HostError&) {
    throw;
  } catch (const std::exception& error) {
    RaiseQpdfFailure(error);
  }
}

}  // namespace tessarin::app
