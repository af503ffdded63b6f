// One file written from a message, with the files written from its
// attachments under it: the tree ConvertMSGToFiles fills.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

class CMSGFile;

struct CMSGOutputFileEntry {
  // Empty until a file is recorded here.
  std::string path;
  std::vector<CMSGOutputFileEntry> children;
  // The message this file is the body of (null for any other file); valid
  // while the message that was written lives.
  const CMSGFile* message = nullptr;
};

}  // namespace tessarin
