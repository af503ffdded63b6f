// What the batch commands that stamp pages share: the document of the
// input "PDDoc" (a pointer to a host document), refused when its
// permissions forbid changes, and the pages of a range.
#pragma once

#include <qpdf/QPDF.hh>
#include <vector>

#include "app/script/BatchCommand.h"

namespace tessarin::app {

class StampCommand : public BatchCommand {
 protected:
  // The cabinet at path of the parameters; an empty one when missing.
  const CabinetData& ParamsAt(const std::string& path) const;
  // The pages first..end (from 0) whose numbers (from 1) are even or odd
  // as allowed; end outside the document means its last page. Empty, with
  // the failure recorded, when first lies beyond end.
  std::vector<int> PagesInRange(int pageCount, int first, int end, bool even, bool odd);

 private:
  // Fails without a document.
  int CheckInputs() override;
  // Fails, changing nothing, when the document's permissions forbid
  // changes; otherwise Stamp.
  int Run() override;
  // kBatchDone, or Fail(...); nothing may have changed on failure.
  virtual int Stamp(host::PDDoc doc, QPDF& qpdf) = 0;
};

}  // namespace tessarin::app
