// Plays the user for dialogs under test: answers pickers and questions with
// prepared choices, runs child dialogs through a script and remembers what
// it was told and asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/Dialog.h"

namespace tessarin::testing {

class FakeDialogSite : public host::DialogSite {
 public:
  void Message(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  // Expects a multiple choice, as every file list asks for.
  std::vector<std::string> PickFiles(const std::string& filter, bool multiple) override;
  std::string PickFolder(const std::string& title) override;
  std::string PickSaveFile(const std::string& defaultName, const std::string& filter) override;
  bool PickColour(std::uint32_t& colour) override;
  // The child opens; childScript edits it and answers whether to press OK
  // (no script: Cancel). A refused OK cancels.
  int RunChild(host::Dialog& child) override;

  // Answers.
  bool yes = false;
  std::vector<std::string> files;
  std::string folder;
  std::string savePath;
  std::function<bool(host::Dialog&)> childScript;
  // What happened.
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> filters;
  std::vector<std::string> folderTitles;
  std::vector<std::string> children;  // child dialog titles
};

// Opens dialog on site the way a renderer does.
void OpenOn(host::Dialog& dialog, host::DialogSite& site);

}  // namespace tessarin::testing
