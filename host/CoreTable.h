// "Core": the first table, handed over in the handshake.
#pragma once

#include <string>

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class CoreTable : public HostTable {
 public:
  // The table of that name at the given version or a later compatible one;
  // nullptr when the host offers none.
  virtual HostTable* GetTable(ASAtom name, std::uint32_t version) = 0;

  // Atoms are stable for the life of the host: the same text gives the same
  // atom.
  virtual ASAtom AtomFromString(const std::string& text) = 0;
  virtual std::string AtomGetString(ASAtom atom) = 0;

  // Registers proc under the extension; the host refuses an unknown extension
  // by raising an error.
  virtual HostCallback MakeCallback(ExtensionID extension, std::function<bool(void*)> proc) = 0;

  // Error texts: register one (severity 1) and get its code; the text of a code.
  virtual int RegisterErrorString(int severity, const std::string& text) = 0;
  virtual std::string GetErrorString(int code) = 0;
  // Raises the error with that code as a HostError. Does not return.
  [[noreturn]] virtual void RaiseError(int code) = 0;
};

}  // namespace host
#pragma GCC visibility pop
