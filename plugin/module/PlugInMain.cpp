// The module's entry point and its application object. Only this file is
// specific to the loadable module; everything else is shared with the tests.
#include <algorithm>

#include "host/Handshake.h"
#include "plugin/Handshake.h"
#include "plugin/frame/CTessarinApp.h"

namespace {

// Created when the module is loaded, destroyed when it is unloaded.
tessarin::CTessarinApp theApp;

bool HandshakeEntry(std::uint32_t handshakeVersion, host::HandshakeRecord* record) {
  return tessarin::Handshake(handshakeVersion, record);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool PlugInMain(std::uint32_t appHandshakeVersion,
                                                                  std::uint32_t* handshakeVersion,
                                                                  host::HandshakeProc* handshakeProc) {
  *handshakeVersion = std::min(appHandshakeVersion, host::kHandshakeVersion);
  *handshakeProc = &HandshakeEntry;
  return true;
}
