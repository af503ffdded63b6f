/*
 * Supplies the steps shared by the stamping batch commands. Run checks for a document in the input
 * "PDDoc", refuses an encrypted document whose permissions deny changes, and only then calls the
 * subclass's Stamp. Subclasses read their settings through ParamsAt and choose pages with
 * PagesInRange.
 */
#include "app/script/StampCommand.h"

#include "app/pdf/PDDocData.h"

namespace tessarin::app {

const CabinetData& StampCommand::ParamsAt(const std::string& path) const {
  // A static empty cabinet lets the returned reference stay valid after the call when the path is
  // missing.
  static const CabinetData kNone;
  const CabinetData* cabinet = Nested(Params(), path);
  return cabinet ? *cabinet : kNone;
}

std::vector<int> StampCommand::PagesInRange(int pageCount, int first, int end, bool even, bool odd) {
  const int last = pageCount - 1;
  if (first < 0) first = 0;
  if (end < 0 || end > last) end = last;
  std::vector<int> pages;
  // An empty document gives last = -1, so end becomes -1, first 0 lies beyond it and the range
  // fails.
  if (first > end) {
    Fail("The page range lies outside the document's " + std::to_string(pageCount) + " pages.");
    return pages;
  }
  for (int index = first; index <= end; ++index) {
    // Index 0 is page number 1, so index 1 counts as even; e.g. first 0, end 3 with only even
    // allowed gives indices 1 and 3.
    const bool evenNumber = (index + 1) % 2 == 0;
    if (evenNumber ? even : odd) pages.push_back(index);
  }
  return pages;
}

int StampCommand::CheckInputs() {
  if (!Pointer(Inputs(), "PDDoc")) return Fail("Stamps need a document (input \"PDDoc\").");
  return host::ViewTable::kBatchReady;
}

int StampCommand::Run() {
  if (CheckInputs() == host::ViewTable::kBatchFailed) return host::ViewTable::kBatchFailed;
  const auto doc = static_cast<host::PDDoc>(Pointer(Inputs(), "PDDoc"));
  QPDF& qpdf = DocQpdf(doc);
  if (qpdf.isEncrypted() && !qpdf.allowModifyOther()) return Fail("The document's permissions do not allow changes.");
  return Stamp(doc, qpdf);
}

}  // namespace tessarin::app
