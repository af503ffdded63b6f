// ZIP expansion: the bytes are unpacked as an attachment archive would be.
// Nothing may be written outside the folder, whatever the entry names say.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/CompoundFiles.h"
#include "fuzz/FuzzWorkspace.h"

using tessarin::fuzz::Workspace;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = Workspace().WriteInput("input.zip", data, size);
  std::string error;
  tessarin::UnzipInto(archive, Workspace().OutputFolder(), error);
  Workspace().CheckContained();
  return 0;
}
