/*
 * Describes the host program, preferring the text the host names. Otherwise it falls back to the
 * numeric version, where a host error becomes "0.0".
 */
#include "plugin/frame/HostProgram.h"

#include "host/Tables.h"

namespace tessarin {
namespace {

std::string HostVersion(host::ViewTable& view) {
  int major = 0;
  int minor = 0;
  try {
    view.GetVersion(major, minor);
  } catch (const host::HostError&) {
    // Any value a failing call may have set halfway is discarded.
    major = minor = 0;
  }
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

std::string HostProgramText() {
  host::ViewTable* view = host::Tables().view;
  if (!view) return "0.0";
  std::string program = view->GetHostProgram();
  return program.empty() ? HostVersion(*view) : program;
}

}  // namespace tessarin
