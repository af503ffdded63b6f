// The records exchanged when the host loads a plug-in module.
#pragma once

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class CoreTable;

constexpr std::uint32_t kHandshakeVersion = 0x20000;

struct HandshakeRecord {
  std::uint32_t handshakeVersion = 0;
  ExtensionID extensionID = nullptr;
  CoreTable* coreTable = nullptr;
  // Filled by the plug-in: called by the host with a HandshakeCallbacksRecord
  // as client data.
  HostCallback handshakeCallbacks;
};

struct HandshakeCallbacksRecord {
  std::uint32_t handshakeVersion = 0;
  ASAtom extensionName = kNullAtom;
  HostCallback exportTables;
  HostCallback importReplaceAndRegister;
  HostCallback init;
  HostCallback unload;
  // Set by the plug-in's callback: whether it accepted the record.
  bool accepted = false;
};

using HandshakeProc = bool (*)(std::uint32_t handshakeVersion, HandshakeRecord* record);

// The module's only export. Sets the accepted handshake version and hands back
// the handshake function.
using PlugInMainProc = bool (*)(std::uint32_t appHandshakeVersion, std::uint32_t* handshakeVersion,
                                HandshakeProc* handshakeProc);

}  // namespace host
#pragma GCC visibility pop
