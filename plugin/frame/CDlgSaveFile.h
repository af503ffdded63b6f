// The file-save step of a batch command: a file path the user types or picks
// (or, with the folder field shown, a folder for the proposed name).
// A name typed without a folder lies in the proposed folder, one without an
// extension receives the default extension; an existing file is replaced
// only when the user says so, and an input file never is.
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

  // folder ends with '/'; proposed is the path shown at first; filter is the
  // picker's ("Text (*.txt)|*.txt||"); defaultExtension has no dot.
  CDlgSaveFile(std::string folder, const std::string& proposed, std::string filter, std::string defaultExtension,
               std::vector<std::string> inputs);

  // Shows a folder field: a folder given there keeps the file's name and
  // moves it into that folder.
  void ShowFolderField() { Show(kIdFolder, true); }

  // The path confirmed by OK.
  const std::string& Chosen() const { return chosen_; }

  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  std::string Completed(const std::string& typed) const;
  bool Refuse(const std::string& message);

  std::string folder_;
  std::string filter_;
  std::string defaultExtension_;
  std::vector<std::string> inputs_;
  std::string chosen_;
};

}  // namespace tessarin
