/*
 * Edits a CDuplicatePagesOptions through the "Find Duplicate Pages" dialog. OnInitDialog shows the
 * options, and OnCommand keeps the two mode checkboxes opposite. EnableTextOptions greys the
 * text-only controls while appearance is chosen. OnOK checks the difference, reads the OCR options
 * only in text mode, then stores the rest.
 */
#include "dedup/CDlgFindDuplicatePages.h"

#include <string>

#include "engine/JobDialogHelpers.h"
#include "plugin/frame/CDlgOcrOptions.h"
#include "records/HelpTopic.h"

namespace tessarin {

CDlgFindDuplicatePages::CDlgFindDuplicatePages(CDuplicatePagesOptions& options)
    : host::Dialog(kResourceId, "Find Duplicate Pages", 300, 190), options_(options) {
  AddControl(kIdCompareAppearance, host::ControlKind::CheckBox,
             "Compare visual appearance for exact match (can be used to compare images)")
      .option = "mode-visual";
  // Both mode boxes share radioGroup 1.
  Item(kIdCompareAppearance).radioGroup = 1;
  AddControl(kIdCompareText, host::ControlKind::CheckBox,
             "Compare only page text (ignore visual appearance of the pages)")
      .option = "mode-text";
  Item(kIdCompareText).radioGroup = 1;
  host::Control& maxDiff = AddControl(kIdMaxDiff, host::ControlKind::Edit);
  maxDiff.label = "Max. allowed difference in characters: ";
  maxDiff.option = "max-diff";
  maxDiff.numberWidth = 2;
  AddControl(kIdIgnoreCase, host::ControlKind::CheckBox, "Ignore text case").option = "ignore-case";
  AddControl(kIdIgnoreLines, host::ControlKind::CheckBox, "Ignore text lines separation").option = "ignore-lines";
  AddControl(kIdIgnorePunctuation, host::ControlKind::CheckBox, "Ignore punctuation (,.!?-)").option =
      "ignore-punctuation";
  AddOcrControls(*this, kIdOcr, kIdOcrLanguages);
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgFindDuplicatePages::OnInitDialog() {
  // Any mode other than kModeText is shown as appearance.
  const bool text = options_.Mode == CDuplicatePagesOptions::kModeText;
  Check(kIdCompareText, text);
  Check(kIdCompareAppearance, !text);
  SetText(kIdMaxDiff, std::to_string(options_.MaxDiff));
  Check(kIdIgnoreCase, options_.IgnoreCase);
  Check(kIdIgnoreLines, options_.IgnoreLines);
  Check(kIdIgnorePunctuation, options_.IgnorePunt);
  ShowOcrOptions(*this, kIdOcr, kIdOcrLanguages, options_.Ocr);
  // Runs after the mode boxes are set, so the enabled state follows the shown mode.
  EnableTextOptions();
}

void CDlgFindDuplicatePages::OnCommand(int id) {
  switch (id) {
    case kIdCompareText:
      // Each click sets the other box to the opposite of this one. Unchecking the checked box
      // therefore checks the other, and exactly one stays checked.
      Check(kIdCompareAppearance, !IsChecked(kIdCompareText));
      EnableTextOptions();
      break;
    case kIdCompareAppearance:
      Check(kIdCompareText, !IsChecked(kIdCompareAppearance));
      EnableTextOptions();
      break;
    case kIdHelp:
      ShowHelpTopic("FindDuplicatePages.htm");
      break;
    default:
      break;
  }
}

void CDlgFindDuplicatePages::EnableTextOptions() {
  const bool text = IsChecked(kIdCompareText);
  // The OCR controls count as text options too.
  for (int id : {kIdMaxDiff, kIdIgnoreCase, kIdIgnoreLines, kIdIgnorePunctuation, kIdOcr, kIdOcrLanguages})
    Enable(id, text);
}

bool CDlgFindDuplicatePages::OnOK() {
  std::int32_t maxDiff = 0;
  if (!ReadIntegerEdit(*this, kIdMaxDiff, maxDiff)) return false;
  // The accepted range is 0 to kMaxDiffLimit inclusive. The messages spell the limit as 20.
  if (maxDiff < 0) {
    TellUser(*this, "Character difference cannot be less than 0. Please enter a valid number between 0 and 20.");
    return false;
  }
  if (maxDiff > CDuplicatePagesOptions::kMaxDiffLimit) {
    TellUser(*this,
             "Character difference cannot be greater than 20. Please enter a valid number between 0 and 20.");
    return false;
  }
  // In appearance mode the OCR controls are not read, so the stored OCR options keep their values
  // whatever the disabled controls hold.
  if (IsChecked(kIdCompareText) && !ReadOcrOptions(*this, kIdOcr, kIdOcrLanguages, options_.Ocr)) return false;
  options_.Mode = IsChecked(kIdCompareText) ? CDuplicatePagesOptions::kModeText
                                            : CDuplicatePagesOptions::kModeAppearance;
  options_.MaxDiff = maxDiff;
  // The ignore options are stored in both modes; appearance mode only disables them and does not
  // clear them.
  options_.IgnoreCase = IsChecked(kIdIgnoreCase);
  options_.IgnoreLines = IsChecked(kIdIgnoreLines);
  options_.IgnorePunt = IsChecked(kIdIgnorePunctuation);
  return true;
}

}  // namespace tessarin
