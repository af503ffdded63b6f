// "OCR Options": which pages get their text recognised, in which languages.
// Edits the record it is given, only on OK; refuses languages whose packs
// are not installed, so a job never starts without them.
//
// Dialogs that hold these two controls among their own (the duplicate
// finders') add, fill and read them with the functions below, so the
// controls behave the same everywhere.
#pragma once

#include "host/Dialog.h"
#include "plugin/frame/COcrOptions.h"

namespace tessarin {

// The choice of pages (option "ocr": off, empty, all) and the languages
// (option "ocr-lang"), under those ids.
void AddOcrControls(host::Dialog& dialog, int modeId, int languagesId);
void ShowOcrOptions(host::Dialog& dialog, int modeId, int languagesId, const COcrOptions& options);
// False, having told the user which package to install, when OCR is on and
// a language is not installed; options are then unchanged.
bool ReadOcrOptions(const host::Dialog& dialog, int modeId, int languagesId, COcrOptions& options);

class CDlgOcrOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2120;
  static constexpr int kIdMode = 2121;
  static constexpr int kIdLanguages = 2122;

  explicit CDlgOcrOptions(COcrOptions& options);

  void OnInitDialog() override;
  bool OnOK() override;

 private:
  COcrOptions& options_;
};

}  // namespace tessarin
