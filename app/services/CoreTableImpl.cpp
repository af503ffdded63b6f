/*
 * Keeps the host's core registries in maps: tables offered by name and version, atoms as indices
 * into a text list that starts with the empty text, the known extensions, and error texts. Error
 * texts are either numbered as they are registered or pinned to fixed codes. GetTable finds a
 * table by the text of its atom.
 */
#include "app/services/CoreTableImpl.h"

#include <utility>

namespace tessarin::app {

void CoreTableImpl::OfferTable(const std::string& name, host::HostTable* table, std::uint32_t version) {
  // A second offer under the same name replaces the first.
  offers_[name] = Offer{table, version};
}

void CoreTableImpl::AddExtension(host::ExtensionID extension) { extensions_.insert(extension); }

host::HostTable* CoreTableImpl::GetTable(host::ASAtom name, std::uint32_t version) {
  auto it = offers_.find(AtomGetString(name));
  if (it == offers_.end() || it->second.version < version) return nullptr;
  return it->second.table;
}

host::ASAtom CoreTableImpl::AtomFromString(const std::string& text) {
  auto it = atoms_.find(text);
  if (it != atoms_.end()) return it->second;
  // New atoms are handed out in order from 1, since atomTexts_ starts with one entry; the same
  // text always gives the same atom.
  auto atom = static_cast<host::ASAtom>(atomTexts_.size());
  atomTexts_.push_back(text);
  atoms_.emplace(text, atom);
  return atom;
}

std::string CoreTableImpl::AtomGetString(host::ASAtom atom) {
  return atom < atomTexts_.size() ? atomTexts_[atom] : std::string();
}

host::HostCallback CoreTableImpl::MakeCallback(host::ExtensionID extension, std::function<bool(void*)> proc) {
  if (!extensions_.count(extension)) Raise("Unknown extension.");
  return host::HostCallback{extension, std::move(proc)};
}

int CoreTableImpl::RegisterErrorString(int /*severity*/, const std::string& text) {
  // The search starts at 1 because index 0 is the empty placeholder; a repeated text gets its
  // earlier code back, so Raise reuses one code per message.
  for (std::size_t i = 1; i < errorTexts_.size(); ++i)
    if (errorTexts_[i] == text) return static_cast<int>(i);
  errorTexts_.push_back(text);
  return static_cast<int>(errorTexts_.size() - 1);
}

void CoreTableImpl::RegisterErrorStringAt(int code, const std::string& text) { fixedErrorTexts_[code] = text; }

std::string CoreTableImpl::GetErrorString(int code) {
  // Fixed codes take precedence over registered ones with the same number.
  if (auto it = fixedErrorTexts_.find(code); it != fixedErrorTexts_.end()) return it->second;
  if (code > 0 && static_cast<std::size_t>(code) < errorTexts_.size()) return errorTexts_[code];
  return "Unknown error.";
}

void CoreTableImpl::RaiseError(int code) { throw host::HostError(code, GetErrorString(code)); }

void CoreTableImpl::Raise(const std::string& text) {
  const int code = RegisterErrorString(1, text);
  throw host::HostError(code, text);
}

}  // namespace tessarin::app
