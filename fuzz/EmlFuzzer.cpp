// EML messages: CEMLFile reads the message, renders its text and, for the
// inputs that load, saves it as a PDF with its attachments into the output
// folder. Checked: every value is valid UTF-8, the property map has its nine
// keys in order with the attachment count, and nothing is written outside
// the output folder or left in it but the PDF.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "email/CEMLFile.h"
#include "fuzz/FuzzWorkspace.h"
#include "tests/support/TestHost.h"
#include "util/Unicode.h"

namespace {

using tessarin::CEMLFile;
using tessarin::fuzz::Fail;
using tessarin::fuzz::Workspace;

void CheckText(const std::string& text, const char* what) {
  if (!tessarin::IsValidUtf8(text)) Fail(std::string(what) + " is not valid UTF-8");
}

void CheckValues(const CEMLFile& message) {
  for (const std::string* value :
       {&message.FromName(), &message.FromAddress(), &message.SenderAddress(), &message.Subject(), &message.PlainBody(),
        &message.HtmlBody(), &message.LocalDate(), &message.GmtDate(), &message.LocalTimestamp()})
    CheckText(*value, "a header value or body");
  for (const auto* list : {&message.To(), &message.CC(), &message.BCC(), &message.AttachmentNames()})
    for (const std::string& entry : *list) CheckText(entry, "a recipient or attachment name");
  std::string text;
  if (!message.GetMessageText(text)) Fail("the message text is empty; it always has its header block");
  CheckText(text, "the message text");
  CEMLFile::PropertyMap map;
  message.GetPropertyMap(map);
  const char* const keys[] = {"To", "From", "Subject", "CC", "BCC", "Date", "Date (GMT)", "Sender", "Attachments"};
  if (map.size() != std::size(keys)) Fail("the property map does not have nine entries");
  for (std::size_t i = 0; i < map.size(); ++i)
    if (map[i].first != keys[i]) Fail("property map key out of order: " + map[i].first);
  if (map.back().second != std::to_string(message.AttachmentNames().size())) Fail("wrong attachment count");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  tessarin::testing::UseRealHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = Workspace().WriteInput("input.eml", data, size);
  CEMLFile message;
  if (!message.Load(input)) return 0;
  CheckValues(message);
  const std::string output = Workspace().OutputFolder() + "message.pdf";
  const bool saved = message.SaveAsPDF(output);
  Workspace().CheckContained();
  for (const auto& entry : std::filesystem::directory_iterator(Workspace().OutputFolder()))
    if (!saved || entry.path().string() != output) Fail("left behind: " + entry.path().string());
  return 0;
}
