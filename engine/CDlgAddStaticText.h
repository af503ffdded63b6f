// "Add Static Text": asks for a text to put into composed file names. Text()
// holds the answer after OK.
#pragma once

#include <string>

#include "host/Dialog.h"

namespace tessarin {

class CDlgAddStaticText : public host::Dialog {
 public:
  static constexpr int kResourceId = 2033;
  static constexpr int kIdGroup = 2034;
  static constexpr int kIdText = 2074;

  CDlgAddStaticText();

  const std::string& StaticText() const { return Text(kIdText); }

  // Refuses an empty text and one holding a character that cannot stand in
  // a file name (a backslash is accepted).
  bool OnOK() override;
};

}  // namespace tessarin
