/*
 * Builds the About dialog's controls and, when it opens, fills in the version line and the host
 * line.
 */
#include "plugin/frame/CDlgAbout.h"

#include "plugin/frame/HostProgram.h"

namespace tessarin {

CDlgAbout::CDlgAbout() : host::Dialog(kResourceId, "Tessarin Plug-in", 234, 125) {
  AddControl(kIdGroup, host::ControlKind::GroupBox);
  // The product label is fixed at construction; the group, version and status texts are set in
  // OnInitDialog.
  AddControl(kIdProduct, host::ControlKind::Label, "Tessarin Plug-in for Linux");
  AddControl(kIdVersion, host::ControlKind::Label);
  AddControl(kIdStatus, host::ControlKind::Label);
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
}

std::string CDlgAbout::VersionLine() {
  // __DATE__ is the date this file was compiled, so the date changes only when this file is
  // rebuilt.
  return "Version " + std::to_string(TESSARIN_VERSION_MAJOR) + "." + std::to_string(TESSARIN_VERSION_MINOR) +
         ", Build date: " + __DATE__ + " (64-bit)";
}

void CDlgAbout::OnInitDialog() {
  SetText(kIdGroup, "Tessarin Plug-in");
  SetText(kIdVersion, VersionLine());
  // HostProgramText supplies the host description after the "Host: " prefix.
  SetText(kIdStatus, "Host: " + HostProgramText());
}

}  // namespace tessarin
