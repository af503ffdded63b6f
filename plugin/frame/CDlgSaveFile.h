// The file-save step of a command that writes one file: a file path the
// user types or picks. One file path control (label "File name") and a
// "Browse..." button that opens the file-save picker. A name typed without
// a folder lies in the given folder; one without extension gets the default
// extension. The dialog refuses a folder and any of the input files, and
// asks before replacing an existing file.
#pragma once

#include <string>
#include <vector>

#include "host/Dialog.h"

namespace tessarin {

class CDlgSaveFile : public host::Dialog {
 public:
  static constexpr int kResourceId = 1536;
  static constexpr int kIdFileName = 1152;
  static constexpr int kIdBrowse = 1153;
  static constexpr int kIdFolder = 1154;

  // filter as the pickers take it ("Text CSV File (*.csv)|*.csv||");
  // defaultExtension without the dot; folder ends in '/'.
  CDlgSaveFile(std::string filter, std::string defaultExtension, std::string folder, const std::string& proposed,
               std::vector<std::string> inputs);

  // Shows a folder field (hidden otherwise): a folder given there keeps the
  // file's name and moves it into that folder.
  void ShowFolderField() { Show(kIdFolder, true); }

  // The accepted path after OK.
  const std::string& Chosen() const { return chosen_; }

  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  std::string Completed(const std::string& typed) const;
  bool Refuse(const std::string& message);

  std::string filter_;
  std::string defaultExtension_;
  std::string folder_;
  std::vector<std::string> inputs_;
  std::string chosen_;
};

}  // namespace tessarin
