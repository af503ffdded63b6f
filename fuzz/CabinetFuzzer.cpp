// The settings file reader. Whatever it accepts must write back to a file it
// reads again to the same cabinet: the round trip the settings store makes
// on every run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/CabinetJson.h"
#include "fuzz/FuzzWorkspace.h"
#include "host/HostTypes.h"

using tessarin::app::CabinetData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kErrorCode = 1;
  // Atoms of this run only: the host's table would grow with every input.
  std::vector<std::string> atoms;
  const auto atomFromText = [&atoms](const std::string& text) {
    atoms.push_back(text);
    return static_cast<host::ASAtom>(atoms.size());
  };
  const auto atomText = [&atoms](host::ASAtom atom) { return atoms.at(atom - 1); };

  std::unique_ptr<CabinetData> cabinet;
  try {
    cabinet = tessarin::app::ReadCabinetJson(std::string_view(reinterpret_cast<const char*>(data), size), atomFromText,
                                             kErrorCode);
  } catch (const host::HostError& error) {
    if (error.Code() != kErrorCode) tessarin::fuzz::Fail("unexpected error code");
    return 0;
  }
  const std::string written = tessarin::app::WriteCabinetJson(*cabinet, atomText);
  std::unique_ptr<CabinetData> reread;
  try {
    reread = tessarin::app::ReadCabinetJson(written, atomFromText, kErrorCode);
  } catch (const host::HostError& error) {
    tessarin::fuzz::Fail(std::string("a written cabinet does not read back: ") + error.what());
  }
  if (tessarin::app::WriteCabinetJson(*reread, atomText) != written)
    tessarin::fuzz::Fail("a cabinet changed on its way through the file:\n" + written);
  return 0;
}
