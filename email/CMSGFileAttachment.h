// One attachment of an Outlook message: its names, its data, and the
// message it holds when it is itself a message.
#pragma once

#include <memory>
#include <string>

#include "email/CMSGStream.h"

namespace tessarin {

class CMSGFile;

struct CMSGFileAttachment {
  // The storage's name ("__attach_version1.0_#00000000").
  std::string storageName;
  // UTF-8 texts: the short (8.3) name, the long name and the name shown.
  std::string fileName;
  std::string longFileName;
  std::string displayName;
  // The attached file's bytes; empty for an attached message.
  CMSGStream data;
  // The attached message, read with its own recipients and attachments.
  std::shared_ptr<CMSGFile> embedded;
  // An attached message that was not read because it lies deeper in
  // messages inside messages than CMSGFile::kMaxNesting.
  bool embeddedTooDeep = false;
  // Data stored as an embedded object (a storage that is no message, such
  // as an OLE document): neither read nor written out.
  bool embeddedObject = false;
};

}  // namespace tessarin
