// "TSOutputs": durability of the files a job writes. Written files are not
// flushed one by one: a job makes its outputs durable in one pass at its
// end, before its report's last line and its result. A file the host saves
// or closes over an existing file is durable before it replaces it; every
// other file the host writes is noted for the pass, and the plug-in notes
// the files it writes itself.
#pragma once

#include <string>
#include <vector>

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

inline constexpr const char* kOutputsTable = "TSOutputs";

class OutputsTable : public HostTable {
 public:
  // The file at path was written and closed.
  virtual void NoteWrittenFile(const std::string& path) = 0;
  // Makes every file written since the last call durable. Answers one text
  // for each file that could not be made durable, "path: reason".
  virtual std::vector<std::string> SyncWrittenFiles() = 0;
};

}  // namespace host
#pragma GCC visibility pop
