// Outlook messages: the bytes are read as a message file and written out as
// an expansion would write them, with the allowance the default expansion
// ratio gives a file of their size. Nothing may be written outside the
// folder, whatever the names say, and the writing stays within the
// allowance. The formatted body is decompressed whatever its header claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "email/CMSGFile.h"
#include "email/ConvertMSGToFiles.h"
#include "email/DecompressRTF.h"
#include "engine/CompoundFiles.h"
#include "fuzz/FuzzWorkspace.h"

using tessarin::fuzz::Fail;
using tessarin::fuzz::Workspace;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same bytes as a compressed RTF body: its claims are checked, not trusted.
  std::string rtf;
  if (tessarin::DecompressRTF(std::string_view(reinterpret_cast<const char*>(data), size), rtf) &&
      rtf.size() > 9 * size + 4096)
    Fail("decompressed more than the data can hold");

  const std::string path = Workspace().WriteInput("input.msg", data, size);
  tessarin::CMSGFile message;
  std::string error;
  if (!message.Open(path, error)) return 0;
  std::string text;
  message.GetMessageText(text);
  message.GetAttachmentSummary(text);
  tessarin::MSGWriteAllowance allowance;
  allowance.left = static_cast<std::uint64_t>(tessarin::ExpansionLimits{}.maxRatio) * size;
  const std::uint64_t granted = allowance.left;
  tessarin::CMSGOutputFileEntry entry;
  std::vector<std::string> errors;
  tessarin::ConvertMSGToFiles(message, Workspace().OutputFolder(), entry, errors, &allowance);
  Workspace().CheckContained();
  if (allowance.written > granted) Fail("wrote past the allowance");
  return 0;
}
