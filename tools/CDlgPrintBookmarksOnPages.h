// The watermark settings dialog ("Add Filenames and Metadata Properties to
// PDF Pages"): text template, font, size, colour, opacity, rotation,
// position, layering and where the stamped files go. It works on a
// settings cabinet the caller owns (a copy of the stored settings): the
// controls are filled from it when the dialog opens or is reset, and
// written back to it only on OK. Raises host errors from the cabinet calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Dialog.h"
#include "host/HostTypes.h"

namespace tessarin {

class CDlgPrintBookmarksOnPages : public host::Dialog {
 public:
  static constexpr int kResourceId = 2056;
  static constexpr int kIdTextSize = 1019;
  static constexpr int kIdFontName = 1362;
  static constexpr int kIdHorizontalOffset = 1363;
  static constexpr int kIdColour = 1364;
  static constexpr int kIdVerticalOffset = 1366;
  static constexpr int kIdHelpHint = 2002;
  static constexpr int kIdInPlace = 2037;
  static constexpr int kIdLocation = 2078;
  static constexpr int kIdPick = 2080;
  static constexpr int kIdText = 2098;
  static constexpr int kIdReplace = 2099;
  static constexpr int kIdHorizontalFrom = 2110;
  static constexpr int kIdVerticalFrom = 2111;
  static constexpr int kIdOutputFolder = 2112;
  static constexpr int kIdBrowse = 2113;
  static constexpr int kIdOpacity = 2114;
  static constexpr int kIdRotation = 2115;
  static constexpr int kIdUnits = 2116;
  static constexpr int kIdReset = 2117;
  static constexpr int kIdHelp = 2118;
  static constexpr int kIdAnnotations = 2119;

  // The colour list: names and their 0xRRGGBB values, "Custom..." last.
  static const std::vector<std::pair<std::string, std::uint32_t>>& Colours();

  explicit CDlgPrintBookmarksOnPages(host::Cabinet settings);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  void Fill();
  void SelectColour(std::uint32_t rgb);
  void UpdateOutputState();
  void PickPlaceholder();
  void ChooseOutputFolder();
  void PickCustomColour();

  host::Cabinet settings_;
  // The value of each colour item, in the list's order.
  std::vector<std::uint32_t> colourValues_;
  // The item of the colour last chosen, selected again when the custom
  // colour chooser is cancelled.
  int chosenColour_ = 0;
};

}  // namespace tessarin
