// The host's "Core" table: table registry, atoms, callbacks and error texts.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/CoreTable.h"

namespace tessarin::app {

class CoreTableImpl : public host::CoreTable {
 public:
  // Offers table under name at version: GetTable answers it for any request
  // of that version or lower.
  void OfferTable(const std::string& name, host::HostTable* table, std::uint32_t version);
  // The extensions the host knows; MakeCallback refuses others.
  void AddExtension(host::ExtensionID extension);

  host::HostTable* GetTable(host::ASAtom name, std::uint32_t version) override;
  host::ASAtom AtomFromString(const std::string& text) override;
  std::string AtomGetString(host::ASAtom atom) override;
  host::HostCallback MakeCallback(host::ExtensionID extension, std::function<bool(void*)> proc) override;
  int RegisterErrorString(int severity, const std::string& text) override;
  std::string GetErrorString(int code) override;
  [[noreturn]] void RaiseError(int code) override;

  // Gives a fixed code its text, for errors callers tell apart by code.
  void RegisterErrorStringAt(int code, const std::string& text);
  // Raises a host error with a text of its own.
  [[noreturn]] void Raise(const std::string& text);

 private:
  struct Offer {
    host::HostTable* table;
    std::uint32_t version;
  };
  std::map<std::string, Offer> offers_;
  std::unordered_map<std::string, host::ASAtom> atoms_;
  std::vector<std::string> atomTexts_{""};
  std::set<host::ExtensionID> extensions_;
  std::vector<std::string> errorTexts_{""};
  std::map<int, std::string> fixedErrorTexts_;
};

}  // namespace tessarin::app
