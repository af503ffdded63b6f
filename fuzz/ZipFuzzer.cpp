// ZIP expansion: the bytes are unpacked as an attachment archive would be,
// with the allowance the default expansion ratio gives an archive of their
// size. Nothing may be written outside the folder, whatever the entry names
// say, and the writing stays within the allowance.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/CompoundFiles.h"
#include "fuzz/FuzzWorkspace.h"

using tessarin::fuzz::Fail;
using tessarin::fuzz::Workspace;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = Workspace().WriteInput("input.zip", data, size);
  const std::uint64_t allowance = static_cast<std::uint64_t>(tessarin::ExpansionLimits{}.maxRatio) * size;
  const tessarin::UnzipResult result = tessarin::UnzipInto(archive, Workspace().OutputFolder(), allowance);
  Workspace().CheckContained();
  if (result.bytesWritten > allowance) Fail("wrote past the allowance");
  std::uint64_t kept = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Workspace().OutputFolder()))
    if (entry.is_regular_file()) kept += entry.file_size();
  if (kept > result.bytesWritten) Fail("more bytes on disk than were written");
  return 0;
}
