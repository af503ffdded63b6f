// The notice shown when the host runs in its sandboxed Protected Mode, with
// the steps to turn it off.
#pragma once

#include <string>

#include "host/Dialog.h"

namespace tessarin {

class CDlgProtectedMode : public host::Dialog {
 public:
  static constexpr int kResourceId = 2052;
  static constexpr int kIdNotice = 2098;

  CDlgProtectedMode();

  static std::string NoticeText();

  void OnInitDialog() override;
};

}  // namespace tessarin
