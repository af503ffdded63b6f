// The host's "Forms" table over qpdf's form helpers. Every qpdf failure
// raises a host::HostError.
#pragma once

#include "host/FormsTable.h"

namespace tessarin::app {

class FormsTableImpl : public host::FormsTable {
 public:
  std::string FieldFullName(const host::CosObj& field) override;
  std::string FieldValueText(const host::CosObj& field) override;
  void FieldRename(host::PDDoc doc, const host::CosObj& field, const std::string& fullName) override;
  // Text values outside WinAnsi are drawn in an embedded Unicode font.
  void GenerateAppearances(host::PDDoc doc) override;
  // Each appearance is drawn into its widget's rectangle (its box and
  // matrix mapped as a viewer maps them); hidden widgets leave nothing. An
  // appearance lacking some of the form's default resources ("DR") gets
  // them, so its text still finds its font once the form is gone.
  void FlattenPageWidgets(host::PDDoc doc, int page) override;
};

}  // namespace tessarin::app
