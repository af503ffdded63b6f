// "Forms": interactive form fields.
#pragma once

#include <string>

#include "host/CosTable.h"
#include "host/HostTypes.h"

#pragma GCC visibility push(default)
namespace host {

class FormsTable : public HostTable {
 public:
  // The field's full name ("parent.child"), UTF-8.
  virtual std::string FieldFullName(const CosObj& field) = 0;
  // The field's value ("V", inherited) as text, UTF-8; names without slash.
  virtual std::string FieldValueText(const CosObj& field) = 0;
  // Changes partial names so that the field's full name becomes fullName:
  // its own when its parent's name is a prefix of fullName, else the
  // nearest ancestor's whose change gives fullName.
  // Raises when no partial name can give it.
  virtual void FieldRename(PDDoc doc, const CosObj& field, const std::string& fullName) = 0;
  // Draws appearance streams for fields when the form asks for them
  // ("NeedAppearances"); then clears that entry.
  virtual void GenerateAppearances(PDDoc doc) = 0;
  // Draws the normal appearance of every visible widget of a field ("FT",
  // own or inherited) on page into its content and removes those widgets,
  // also the ones without appearance. Other annotations stay.
  virtual void FlattenPageWidgets(PDDoc doc, int page) = 0;
};

}  // namespace host
#pragma GCC visibility pop
