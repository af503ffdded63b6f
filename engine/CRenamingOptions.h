// File naming of a conversion job: numbering and composing the names of
// extracted files. Stored as the nested cabinet "RenamingOptions" of a job
// section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostTypes.h"

namespace tessarin {

class CRenamingOptions {
 public:
  static constexpr const char* kKey = "RenamingOptions";
  static constexpr std::int32_t kFirstDateFormat = 1;
  static constexpr std::int32_t kLastDateFormat = 11;

  bool AutoNumberEmails = false;
  bool AutoNumberAttachments = false;
  std::int32_t StartingNumber = 1;
  std::string FieldSeparator = "_";
  std::string PrefixForEmails;
  std::string PrefixForAttachments;
  bool RenameFiles = false;
  bool RenameAttachments = false;
  // "<Field>" names a metadata field; anything else is static text.
  std::vector<std::string> NameParts;
  std::int32_t DateFormat = kFirstDateFormat;

  // The pattern a date format value stands for ("YYYYMMDD HHMMSS" for 1);
  // nullptr outside 1 to 11.
  static const char* DateFormatLabel(std::int32_t dateFormat);

  // Absent keys, and a null cabinet, take the initial values. A stored date
  // format outside 1 to 11 reads as 1.
  void LoadFrom(host::Cabinet cabinet);
  void SaveTo(host::Cabinet cabinet) const;

  bool operator==(const CRenamingOptions&) const = default;
};

}  // namespace tessarin
