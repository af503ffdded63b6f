/*
 * Adds, fills and reads the two OCR controls on any host dialog, and wraps them in a stand-alone
 * OCR Options dialog. The combo's selection is passed and read as the COcrOptions mode value
 * itself. ReadOcrOptions checks the languages through the view table before writing anything back.
 */
#include "plugin/frame/CDlgOcrOptions.h"

#include <string>

#include "host/Tables.h"

namespace tessarin {

void AddOcrControls(host::Dialog& dialog, int modeId, int languagesId) {
  host::Control& mode = dialog.AddControl(modeId, host::ControlKind::ComboBox);
  mode.label = "Recognize text (OCR):";
  // The items are the option's values: --ocr=off|empty|all.
  mode.items = {"off", "empty", "all"};
  mode.option = "ocr";
  host::Control& languages = dialog.AddControl(languagesId, host::ControlKind::Edit);
  languages.label = "OCR languages:";
  languages.option = "ocr-lang";
}

void ShowOcrOptions(host::Dialog& dialog, int modeId, int languagesId, const COcrOptions& options) {
  // When OCR is not on, the combo shows off, whatever Mode holds.
  dialog.Select(modeId, options.On() ? options.Mode : COcrOptions::kOff);
  dialog.SetText(languagesId, options.Languages);
}

bool ReadOcrOptions(const host::Dialog& dialog, int modeId, int languagesId, COcrOptions& options) {
  const std::int32_t selected = dialog.Selection(modeId);
  // Any selection other than the two on-modes, including no selection, becomes off.
  const std::int32_t mode =
      selected == COcrOptions::kEmpty || selected == COcrOptions::kAll ? selected : COcrOptions::kOff;
  const std::string languages = dialog.Text(languagesId);
  // Languages are checked only while OCR is on, so a language that is not installed is stored
  // without complaint when the mode is off.
  if (mode != COcrOptions::kOff) {
    // An empty answer means every listed language is available; otherwise the answer is the text
    // shown to the user.
    const std::string missing = host::Tables().view->RecognitionUnavailable(languages);
    if (!missing.empty()) {
      if (host::DialogSite* site = dialog.Site()) site->Message(missing);
      return false;
    }
  }
  // Written only after the check passes, so a refused OK leaves the record as it was.
  options.Mode = mode;
  options.Languages = languages;
  return true;
}

CDlgOcrOptions::CDlgOcrOptions(COcrOptions& options)
    : host::Dialog(kResourceId, "OCR Options", 280, 120), options_(options) {
  AddOcrControls(*this, kIdMode, kIdLanguages);
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgOcrOptions::OnInitDialog() { ShowOcrOptions(*this, kIdMode, kIdLanguages, options_); }

// The dialog's OK answer is ReadOcrOptions' answer.
bool CDlgOcrOptions::OnOK() { return ReadOcrOptions(*this, kIdMode, kIdLanguages, options_); }

}  // namespace tessarin
