// Basic types shared by the host and the plug-in: atoms, errors, callbacks,
// opaque handles. Texts are UTF-8 throughout (the platform's 8-bit code page).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

using ASAtom = std::uint32_t;
constexpr ASAtom kNullAtom = 0;

// Table versions: major version in the high 16 bits, minor in the low 16.
constexpr std::uint32_t MakeVersion(std::uint16_t major, std::uint16_t minor) {
  return (std::uint32_t(major) << 16) | minor;
}

// Identifies one loaded plug-in; handed over in the handshake.
struct ExtensionTag;
using ExtensionID = ExtensionTag*;

// A host error. Every host call may raise one; the caller's try/catch is its
// exception frame.
class HostError : public std::runtime_error {
 public:
  HostError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A function registered with the host under an extension. The host calls it
// with its client data; life-cycle callbacks answer true to go on, command
// handlers' answers are ignored.
struct HostCallback {
  ExtensionID extension = nullptr;
  std::function<bool(void* clientData)> proc;
  explicit operator bool() const { return static_cast<bool>(proc); }
};

// Every function table derives from this so that the host can hand them out
// by name.
class HostTable {
 public:
  virtual ~HostTable() = default;
};

// Opaque host objects. The host owns what they point at; the plug-in releases
// them through the operation named in each table.
struct HostCabinetTag;
using Cabinet = HostCabinetTag*;
struct HostPathTag;
using HostPath = HostPathTag*;
struct HostFileTag;
using HostFile = HostFileTag*;
struct HostStreamTag;
using HostStream = HostStreamTag*;
struct HostMenuTag;
using Menu = HostMenuTag*;
struct HostMenuItemTag;
using MenuItem = HostMenuItemTag*;
struct HostMenuBarTag;
using MenuBar = HostMenuBarTag*;
struct HostBatchCommandTag;
using BatchCommand = HostBatchCommandTag*;
struct HostFromPDFConversionTag;
using FromPDFConversion = HostFromPDFConversionTag*;

}  // namespace host
#pragma GCC visibility pop
