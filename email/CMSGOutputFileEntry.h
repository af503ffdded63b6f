// One file written from a message, with the files written from its
// attachments under it: the tree ConvertMSGToFiles fills.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

struct CMSGOutputFileEntry {
  // Empty until a file is recorded here.
  std::string path;
  std::vector<CMSGOutputFileEntry> children;
};

}  // namespace tessarin
