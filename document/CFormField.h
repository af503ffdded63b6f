// One terminal form field as CAcrobatDoc::ListFormFields reads it.
#pragma once

#include <cstdint>
#include <string>

#include "host/CosTable.h"

namespace tessarin {

class CFormField {
 public:
  // Field flags ("Ff").
  static constexpr std::uint32_t kReadOnly = 1;

  // Reads the field object (its "FT" and "Ff" inherited through "Parent").
  // valid stays false on a host error.
  void Read(const host::CosObj& field, bool terminal);
  // Changes partial names so that the full name becomes fullName (UTF-8);
  // false on a host error.
  bool Rename(host::PDDoc doc, const std::string& fullName);

  bool terminal = false;
  bool valid = false;
  bool hasOptions = false;
  std::string fullName;
  std::string fieldType;
  std::string alternateName;
  std::string mappingName;
  std::string defaultValue;
  // Terminal fields only.
  std::string value;
  std::uint32_t flags = 0;
  // The "Opt" entries, when the field has options.
  int optionCount = 0;
  int maxLength = 0;
  host::CosObj field;
};

}  // namespace tessarin
