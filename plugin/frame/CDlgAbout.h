// The About box: the plug-in's name, version and build date.
#pragma once

#include <string>

#include "host/Dialog.h"

namespace tessarin {

class CDlgAbout : public host::Dialog {
 public:
  static constexpr int kResourceId = 2000;
  static constexpr int kIdGroup = 1107;
  static constexpr int kIdProduct = 1096;
  static constexpr int kIdVersion = 1097;
  static constexpr int kIdStatus = 1098;

  CDlgAbout();

  // "Version 2.9, Build date: <date> (64-bit)".
  static std::string VersionLine();

  void OnInitDialog() override;
};

}  // namespace tessarin
