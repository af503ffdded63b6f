// The command-line front end on dialogs of its own making.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CliFrontEnd.h"

namespace tessarin {
namespace {

// A command's input dialog that opens no list of records for its input, as
// when the input is no portfolio; it counts how it was closed.
class InputDialog : public host::Dialog {
 public:
  static constexpr int kIdInputs = 10;
  static constexpr int kIdAddFiles = 11;

  InputDialog() : host::Dialog(100, "Input", 300, 200) {
    host::Control& inputs = AddControl(kIdInputs, host::ControlKind::FileList);
    inputs.label = "Input files";
    inputs.addFilesButton = kIdAddFiles;
    AddControl(kIdAddFiles, host::ControlKind::Button, "Add Files...");
    AddControl(host::kIdOK, host::ControlKind::Button, "OK");
    AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
  }

  void OnCommand(int id) override {
    if (id == kIdAddFiles && Site())
      for (const std::string& path : Site()->PickFiles("", true)) Item(kIdInputs).items.push_back(path);
  }
  bool OnOK() override {
    ++confirmed;
    return true;
  }
  void OnCancel() override { ++cancelled; }

  int confirmed = 0;
  int cancelled = 0;
};

TEST(CliFrontEndTest, AListingNeverConfirmsTheCommandsDialog) {
  for (const bool listing : {true, false}) {
    std::ostringstream out;
    std::ostringstream err;
    app::CliFrontEnd frontEnd(out, err, app::Answer::Yes, false, false);
    app::CliRequest request;
    request.inputs = {"/cases/plain.pdf"};
    request.listRecords = listing;
    frontEnd.SetRequest(request);
    InputDialog dialog;

    const int result = frontEnd.RunModal(dialog);

    EXPECT_EQ(dialog.Item(InputDialog::kIdInputs).items, std::vector<std::string>{"/cases/plain.pdf"}) << listing;
    if (listing) {
      EXPECT_EQ(result, host::kIdCancel);
      EXPECT_EQ(dialog.confirmed, 0);
      EXPECT_EQ(dialog.cancelled, 1);
      EXPECT_FALSE(frontEnd.Listed());
      EXPECT_EQ(out.str(), "");
    } else {
      // The same dialog is confirmed by any other command.
      EXPECT_EQ(result, host::kIdOK) << err.str();
      EXPECT_EQ(dialog.confirmed, 1);
    }
  }
}

}  // namespace
}  // namespace tessarin
