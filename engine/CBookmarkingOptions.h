// Bookmarks of a job's merged PDF. Stored as the nested cabinet
// "BookmarkingOptions" of a job section.
#pragma once

#include <cstdint>
#include <string>

#include "host/HostTypes.h"

namespace tessarin {

class CBookmarkingOptions {
 public:
  static constexpr const char* kKey = "BookmarkingOptions";
  static constexpr std::int32_t kNameFromDescription = 0;
  static constexpr std::int32_t kNameFromFileName = 1;

  bool AddDocCounter = true;
  std::string DocPrefix = "DOC";
  bool AddAttachmentCounter = true;
  std::string AttachmentPrefix = "Attachment:";
  std::int32_t Naming = kNameFromDescription;
  std::int32_t Offset = 0;  // first counter value minus one

  // Puts back the initial values ("Reset to Defaults").
  void ResetToDefaults() { *this = CBookmarkingOptions(); }

  // Absent keys take the initial values; a null cabinet resets all six.
  void LoadFrom(host::Cabinet cabinet);
  void SaveTo(host::Cabinet cabinet) const;

  bool operator==(const CBookmarkingOptions&) const = default;
};

}  // namespace tessarin
