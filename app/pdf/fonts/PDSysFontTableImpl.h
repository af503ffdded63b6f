// The host's "PDSysFont" table: standard fonts and embedded Unicode
// TrueType fonts of the system (app/pdf/fonts/FontModel.h).
#pragma once

#include "host/PDSysFontTable.h"

namespace tessarin::app {

class PDSysFontTableImpl : public host::PDSysFontTable {
 public:
  host::PDFont StandardFont(host::PDDoc doc, const std::string& baseName) override;
  host::PDFont FontForText(host::PDDoc doc, const std::string& standardName, const std::string& text) override;
  double TextWidth(const host::PDFont& font, const std::string& text, double size) override;
  bool IsUnicodeFont(const host::PDFont& font) override;
};

}  // namespace tessarin::app
