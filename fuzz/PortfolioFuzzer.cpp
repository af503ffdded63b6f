// Portfolio listing and attachment extraction on the real host: the bytes are
// opened as a PDF, listed and every attachment (and those of extracted PDFs)
// extracted. Every file written and every path reported stays inside the
// output folder.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "fuzz/FuzzWorkspace.h"
#include "tests/support/TestHost.h"

namespace {

using tessarin::CEmbeddedFileInfo;
using tessarin::fuzz::Workspace;

void CheckRecords(const std::vector<CEmbeddedFileInfo>& records) {
  for (const CEmbeddedFileInfo& record : records) {
    if (!record.path.empty()) Workspace().CheckInside(record.path);
    CheckRecords(record.children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  tessarin::testing::UseRealHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = Workspace().WriteInput("input.pdf", data, size);
  {
    tessarin::CAcrobatDoc doc;
    if (doc.Open(input)) {
      std::map<std::string, tessarin::CSchemaField> schema;
      doc.ReadSchema(schema);
      std::vector<CEmbeddedFileInfo> listed;
      doc.ListAllAttachments(listed, true);
      std::vector<CEmbeddedFileInfo> extracted;
      // Both naming modes: numbered names and names that replace.
      doc.ExtractAllAttachments(Workspace().OutputFolder(), size % 2 == 0, extracted);
      CheckRecords(extracted);
    }
  }
  Workspace().CheckContained();
  // The quiet front end keeps what it would have shown.
  tessarin::testing::HostOutput().str("");
  tessarin::testing::HostAlerts().str("");
  return 0;
}
