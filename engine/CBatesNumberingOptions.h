// File numbering of a conversion job: the document labels written into load
// files. Stored as the nested cabinet "BatesNumbering" of a job section.
#pragma once

#include <cstdint>
#include <string>

#include "host/HostTypes.h"

namespace tessarin {

class CBatesNumberingOptions {
 public:
  static constexpr const char* kKey = "BatesNumbering";

  std::int32_t NumDigits = 6;  // 1 to 10, checked by the numbering dialog
  std::int32_t StartingNumber = 1;
  std::string Prefix = "A";
  std::string Suffix;

  // Absent keys, and a null cabinet, take the read defaults: 6, 1, "", "".
  void LoadFrom(host::Cabinet cabinet);
  void SaveTo(host::Cabinet cabinet) const;

  bool operator==(const CBatesNumberingOptions&) const = default;
};

}  // namespace tessarin
