// File-system operations that go through the host (host::Tables().support),
// for the places where the host must see the file: folder checks, output
// folders, temporary names, path objects for opening and saving documents.
// Each call costs one or two host calls. Before the handshake (no support
// table) every function fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/HostTypes.h"

namespace tessarin {

struct HostPathRelease {
  void operator()(host::HostPath path) const noexcept;
};
// A host path object, released through the host when it goes.
using HostPathPtr = std::unique_ptr<host::HostPathTag, HostPathRelease>;

// A host path ("ASTextPath" kind) for opening or saving a document, checking a
// folder or reading the settings file. Raises host::HostError when the host
// refuses the text; empty before the handshake.
HostPathPtr HostPathFromFileName(const std::string& path);

// True when the host finds the item and it is a folder; host errors give false.
bool FolderExists(const std::string& path);
// Has the host create the folder that holds path, with all missing parents.
// False when the host raises.
bool EnsureParentFolder(const std::string& path);
// Writes content to path through the host's file service: the file appears
// whole, replacing what was at path, or not at all. False when it cannot be
// written, with the host's reason in failure (it names the file and, for a
// failed write such as a full disk, the system's reason).
bool WriteFileThroughHost(const std::string& path, std::string_view content, std::string& failure);
// A fresh temporary file path from the host (nothing is created); false and
// empty when the host gives none.
bool HostTempFileName(std::string& name);
// Compares the modification times (local time, to the second) of two files:
// order is 1 when a is newer, -1 when older, 0 when equal. False, with order
// -2, when either file has no properties or no date.
bool CompareModificationTimes(const std::string& a, const std::string& b, int& order);

}  // namespace tessarin
