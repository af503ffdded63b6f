/*
 * Plays the user for dialogs under test. Each message, question, file filter, folder title and
 * child title is appended to its public vector, and every picker returns the answer prepared in
 * the matching field. RunChild attaches a child dialog to this site only while it runs,
 * initialises it, lets childScript act on it and then presses OK or Cancel.
 */
#include "tests/support/FakeDialogSite.h"

#include <gtest/gtest.h>

namespace tessarin::testing {

void FakeDialogSite::Message(const std::string& text) { messages.push_back(text); }

bool FakeDialogSite::AskYesNo(const std::string& text) {
  questions.push_back(text);
  return yes;
}

std::vector<std::string> FakeDialogSite::PickFiles(const std::string& filter, bool multiple) {
  filters.push_back(filter);
  // Any call that asks for a single file fails the running test, but the prepared list is still
  // returned.
  EXPECT_TRUE(multiple);
  return files;
}

std::string FakeDialogSite::PickFolder(const std::string& title) {
  folderTitles.push_back(title);
  return folder;
}

std::string FakeDialogSite::PickSaveFile(const std::string&, const std::string&) { return savePath; }

bool FakeDialogSite::PickColour(std::uint32_t&) { return false; }

int FakeDialogSite::RunChild(host::Dialog& child) {
  children.push_back(child.Title());
  child.SetSite(this);
  child.OnInitDialog();
  const bool pressOK = childScript && childScript(child);
  // OnOK runs only when the script asked for OK. If it returns false, the result becomes Cancel
  // and OnCancel runs as well.
  const int result = pressOK && child.OnOK() ? host::kIdOK : host::kIdCancel;
  if (result == host::kIdCancel) child.OnCancel();
  child.SetSite(nullptr);
  return result;
}

void OpenOn(host::Dialog& dialog, host::DialogSite& site) {
  dialog.SetSite(&site);
  dialog.OnInitDialog();
}

}  // namespace tessarin::testing
