// The watermark settings dialog and the Bates control file dialog: what
// they show, what they refuse, and what OK writes.
#include <gtest/gtest.h>

#include <string>

#include "host/Tables.h"
#include "tests/support/FakeDialogSite.h"
#include "tests/support/TestHost.h"
#include "tools/CDlgAddBatesNumbers.h"
#include "tools/CDlgPrintBookmarksOnPages.h"
#include "tools/CWatermarkSettings.h"

namespace tessarin {
namespace {

using Dialog = CDlgPrintBookmarksOnPages;

// Each test starts from a cabinet filled with the default watermark settings. The site records
// messages and runs childScript for any child dialog that is opened.
class WatermarkDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    settings_ = host::Tables().support->CabNew();
    MakeDefaultWatermarkSettings(settings_);
  }
  void TearDown() override { host::Tables().support->CabDestroy(settings_); }

  host::Cabinet settings_ = nullptr;
  testing::FakeDialogSite site_;
};

TEST_F(WatermarkDialogTest, SizesAreClampedAndUnlistedColoursShowAsCurrent) {
  host::SupportTable& support = *host::Tables().support;
  // A colour of 0.2 is not in the dialog's list, so it shows as a "Current" entry added at the end
  // and selected.
  support.CabPutReal(settings_, "COLOR1", 0.2);
  Dialog dialog(settings_);
  dialog.SetSite(&site_);
  dialog.OnInitDialog();
  const host::Control& colours = dialog.Item(Dialog::kIdColour);
  ASSERT_EQ(colours.items.back(), "Current");
  EXPECT_EQ(dialog.Selection(Dialog::kIdColour), static_cast<int>(colours.items.size()) - 1);
  EXPECT_EQ(dialog.Text(Dialog::kIdTextSize), "10");
  EXPECT_EQ(dialog.Text(Dialog::kIdText), "{filename} <<filecounter>>");

  // Typed sizes are clamped when OK is pressed: 2 becomes 4, 500 becomes 140, and 12 is stored as
  // typed.
  const std::pair<const char*, double> sizes[] = {{"2", 4}, {"500", 140}, {"12", 12}};
  for (const auto& [typed, stored] : sizes) {
    dialog.SetText(Dialog::kIdTextSize, typed);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(support.CabGetReal(settings_, "FONT_SIZE", 0), stored) << typed;
  }
  // The unlisted colour goes back as it came.
  EXPECT_NEAR(support.CabGetReal(settings_, "COLOR1", 0), 51 / 255.0, 1e-9);
  // Choosing colour 3, location 0 and opacity 5 stores COLOR1 1, COLOR2 0, BACKGROUND true and
  // OPACITY 0.5.
  dialog.Select(Dialog::kIdColour, 3);
  dialog.Select(Dialog::kIdLocation, 0);
  dialog.Select(Dialog::kIdOpacity, 5);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(support.CabGetReal(settings_, "COLOR1", 0), 1);
  EXPECT_EQ(support.CabGetReal(settings_, "COLOR2", 1), 0);
  EXPECT_TRUE(support.CabGetBool(settings_, "BACKGROUND", false));
  EXPECT_DOUBLE_EQ(support.CabGetReal(settings_, "OPACITY", 0), 0.5);
}

// The site cancels the colour chooser: the colour chosen before stays,
// never the white that "Custom..." holds until a colour is chosen.
TEST_F(WatermarkDialogTest, CancelledCustomColourKeepsTheColourChosenBefore) {
  Dialog dialog(settings_);
  dialog.SetSite(&site_);
  dialog.OnInitDialog();
  dialog.Select(Dialog::kIdColour, 3);
  // Handling the command after selecting colour 3 makes it the colour to return to.
  dialog.OnCommand(Dialog::kIdColour);
  // "Custom..." is the last entry in the colour list.
  const int custom = static_cast<int>(Dialog::Colours().size()) - 1;
  dialog.Select(Dialog::kIdColour, custom);
  dialog.OnCommand(Dialog::kIdColour);
  EXPECT_EQ(dialog.Selection(Dialog::kIdColour), 3);
  ASSERT_TRUE(dialog.OnOK());
  host::SupportTable& support = *host::Tables().support;
  EXPECT_EQ(support.CabGetReal(settings_, "COLOR1", 0), 1);
  EXPECT_EQ(support.CabGetReal(settings_, "COLOR2", 1), 0);
}

TEST_F(WatermarkDialogTest, PickAppendsAndInPlaceLocksTheFolder) {
  Dialog dialog(settings_);
  dialog.SetSite(&site_);
  dialog.OnInitDialog();
  // The child script selects the "{Author}" entry in the picker and presses OK; Pick then appends
  // the choice to the text after a space.
  site_.childScript = [](host::Dialog& picker) {
    for (std::size_t i = 0; i < picker.Controls().size(); ++i) {
      host::Control& control = picker.Controls()[i];
      for (std::size_t item = 0; item < control.items.size(); ++item)
        if (control.items[item] == "{Author}") picker.Select(control.id, static_cast<int>(item));
    }
    return picker.OnOK();
  };
  dialog.OnCommand(Dialog::kIdPick);
  EXPECT_EQ(dialog.Text(Dialog::kIdText), "{filename} <<filecounter>> {Author}");
  // Checking In place disables both the output folder box and the Browse button.
  dialog.Check(Dialog::kIdInPlace, true);
  dialog.OnCommand(Dialog::kIdInPlace);
  EXPECT_FALSE(dialog.Item(Dialog::kIdOutputFolder).enabled);
  EXPECT_FALSE(dialog.Item(Dialog::kIdBrowse).enabled);
  dialog.SetText(Dialog::kIdTextSize, "30");
  // Reset puts the default size and text back.
  dialog.OnCommand(Dialog::kIdReset);
  EXPECT_EQ(dialog.Text(Dialog::kIdTextSize), "10");
  EXPECT_EQ(dialog.Text(Dialog::kIdText), "{filename} <<filecounter>>");
}

TEST(AddBatesDialogTest, RefusesAnEmptyControlFileAndRemembersOnOK) {
  testing::UseRealHost();
  testing::FakeDialogSite site;
  CAddBatesOptions options;
  CDlgAddBatesNumbers dialog(options);
  dialog.SetSite(&site);
  dialog.OnInitDialog();
  // Write report and keep existing numbers both start checked.
  EXPECT_TRUE(dialog.IsChecked(CDlgAddBatesNumbers::kIdWriteReport));
  EXPECT_TRUE(dialog.IsChecked(CDlgAddBatesNumbers::kIdKeepExisting));
  // A control file made only of spaces counts as empty: OK is refused and View shows the same
  // message.
  dialog.SetText(CDlgAddBatesNumbers::kIdControlFile, "   ");
  EXPECT_FALSE(dialog.OnOK());
  dialog.OnCommand(CDlgAddBatesNumbers::kIdViewControlFile);
  ASSERT_EQ(site.messages.size(), 2u);
  EXPECT_EQ(site.messages[0], "Please select a control file.");
  EXPECT_EQ(site.messages[1], "Please select a control file.");
  dialog.SetText(CDlgAddBatesNumbers::kIdControlFile, "/cases/control.csv");
  dialog.Check(CDlgAddBatesNumbers::kIdKeepExisting, false);
  // OK stores the control file and check boxes into the options returned by Options().
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.Options().controlFile, "/cases/control.csv");
  EXPECT_FALSE(dialog.Options().keepExisting);
  EXPECT_TRUE(dialog.Options().writeReport);
}

}  // namespace
}  // namespace tessarin
