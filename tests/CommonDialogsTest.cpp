/*
 * Drives the plug-in's dialogs the way the host would and checks what they show. Each test builds
 * a dialog and, where the dialog asks anything, attaches a FakeDialogSite to it. The test then
 * calls OnInitDialog, OnCommand or OnOK and reads control text, enabled state and selection back
 * through Text, Item and Selection. The site's fields script the answers the dialog receives
 * (files, folder, yes) and record what the dialog asked (filters, folderTitles, questions).
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/frame/CDlgAbout.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/CDlgProtectedMode.h"
#include "plugin/frame/CDlgSaveFile.h"
#include "plugin/frame/CDlgShowErrors.h"
#include "tests/support/FakeDialogSite.h"

namespace tessarin {
namespace {

using FakeSite = testing::FakeDialogSite;

namespace fs = std::filesystem;

// Gives every add-files test a fresh temporary folder holding a.pdf, sub/b.PDF and notes.txt. The
// upper-case extension in a subfolder checks that a folder scan recurses and matches the extension
// regardless of case. notes.txt is left out until the scan extension is set to txt.
class AddFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "addfiles-XXXXXX";
    // mkdtemp rewrites the XXXXXX in the buffer itself, so pattern then holds the created path;
    // ASSERT in SetUp ends the test before any dialog call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(fs::path(dir_) / "sub");
    // Each temporary stream writes one byte and is closed at the end of the statement, so the
    // files are complete before any scan.
    for (const char* name : {"a.pdf", "sub/b.PDF", "notes.txt"}) std::ofstream(fs::path(dir_) / name) << "x";
    // site_ is declared before dialog_, so it is destroyed after the dialog that holds its
    // address.
    dialog_.SetSite(&site_);
    dialog_.OnInitDialog();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Count() const { return dialog_.Text(CDlgAddFiles::kIdCount); }
  bool Enabled(int id) const { return dialog_.Item(id).enabled; }

  std::string dir_;
  FakeSite site_;
  CDlgAddFiles dialog_;
};

// A fresh dialog counts zero files, so neither OK nor Remove has anything to act on.
TEST_F(AddFilesTest, OpensEmptyWithNothingToConfirmOrRemove) {
  EXPECT_EQ(Count(), "0 file(s) have been selected for processing.");
  EXPECT_FALSE(Enabled(host::kIdOK));
  EXPECT_FALSE(Enabled(CDlgAddFiles::kIdRemove));
  EXPECT_EQ(dialog_.Text(CDlgAddFiles::kIdInfo),
            "Use \xE2\x80\x9C" "Add Files\xE2\x80\xA6\xE2\x80\x9D button to select PDF files that need to be processed.");
}

TEST_F(AddFilesTest, SameFileThroughPickerAndFolderIsListedOnce) {
  std::string a = dir_ + "/a.pdf";
  // The picker answers with the same path twice; the list keeps it once.
  site_.files = {a, a};
  dialog_.SetFilter("EML Message Files (*.eml)|*.eml||");
  dialog_.OnCommand(CDlgAddFiles::kIdAddFiles);
  EXPECT_EQ(dialog_.Files(), std::vector<std::string>{a});
  // The filter string reaches the picker verbatim, including its trailing separators.
  EXPECT_EQ(site_.filters, std::vector<std::string>{"EML Message Files (*.eml)|*.eml||"});

  site_.folder = dir_;
  dialog_.OnCommand(CDlgAddFiles::kIdAddFolder);
  EXPECT_EQ(site_.folderTitles, std::vector<std::string>{"Select input folder"});
  // The folder scan finds a.pdf again and sub/b.PDF; only b.PDF is appended, after the files
  // already listed.
  EXPECT_EQ(dialog_.Files(), (std::vector<std::string>{a, dir_ + "/sub/b.PDF"}));
  EXPECT_EQ(Count(), "2 file(s) have been selected for processing.");
  EXPECT_TRUE(Enabled(host::kIdOK));

  dialog_.SetScanExtension("txt");
  dialog_.OnCommand(CDlgAddFiles::kIdAddFolder);
  // With the scan extension set to txt, notes.txt is appended last.
  EXPECT_EQ(dialog_.Files().back(), dir_ + "/notes.txt");
}

// A default site supplies no files and no folder, which the dialog treats as cancelled pickers.
TEST_F(AddFilesTest, CancelledPickersChangeNothing) {
  dialog_.OnCommand(CDlgAddFiles::kIdAddFiles);
  dialog_.OnCommand(CDlgAddFiles::kIdAddFolder);
  EXPECT_TRUE(dialog_.Files().empty());
  EXPECT_FALSE(Enabled(host::kIdOK));
}

TEST_F(AddFilesTest, RemovesSelectedEntriesAndKeepsThePosition) {
  dialog_.SetFiles({"/p/1.pdf", "/p/2.pdf", "/p/3.pdf", "/p/4.pdf"});
  // The selection is given out of order (3, 1); removing indices 1 and 3 of four leaves 1.pdf and
  // 3.pdf.
  dialog_.Item(CDlgAddFiles::kIdList).selected = {3, 1};
  dialog_.OnCommand(CDlgAddFiles::kIdList);
  EXPECT_TRUE(Enabled(CDlgAddFiles::kIdRemove));

  dialog_.OnCommand(CDlgAddFiles::kIdRemove);
  EXPECT_EQ(dialog_.Files(), (std::vector<std::string>{"/p/1.pdf", "/p/3.pdf"}));
  // The selection stays at index 1, the first removed position, which now holds 3.pdf, so Remove
  // stays enabled.
  EXPECT_EQ(dialog_.Selection(CDlgAddFiles::kIdList), 1);
  EXPECT_TRUE(Enabled(CDlgAddFiles::kIdRemove));
  EXPECT_EQ(Count(), "2 file(s) have been selected for processing.");
}

TEST_F(AddFilesTest, RemovingEverythingDisablesOK) {
  dialog_.SetFiles({"/p/1.pdf", "/p/2.pdf"});
  dialog_.Item(CDlgAddFiles::kIdList).selected = {0, 1};
  dialog_.OnCommand(CDlgAddFiles::kIdRemove);
  EXPECT_TRUE(dialog_.Files().empty());
  EXPECT_EQ(Count(), "0 file(s) have been selected for processing.");
  EXPECT_FALSE(Enabled(host::kIdOK));
  EXPECT_FALSE(Enabled(CDlgAddFiles::kIdRemove));
}

// Items written straight into the list control bypass SetFiles; OnOK reads them back, drops the
// later 1.pdf, keeps first-seen order and still accepts.
TEST_F(AddFilesTest, ListFilledByTheRendererLosesItsDuplicatesOnOK) {
  dialog_.Item(CDlgAddFiles::kIdList).items = {"/p/1.pdf", "/p/1.pdf", "/p/2.pdf"};
  EXPECT_TRUE(dialog_.OnOK());
  EXPECT_EQ(dialog_.Files(), (std::vector<std::string>{"/p/1.pdf", "/p/2.pdf"}));
}

TEST(ShowErrorsTest, NumbersEveryErrorOnItsOwnLine) {
  CDlgShowErrors dialog({"first", "second", "third"});
  dialog.OnInitDialog();
  // Numbering starts at 1, and every entry, the last included, ends with a newline.
  EXPECT_EQ(dialog.Text(CDlgShowErrors::kIdErrors), "1. first\n2. second\n3. third\n");
  EXPECT_EQ(dialog.Text(CDlgShowErrors::kIdHeading), "The following problems occured while processing documents:");
  EXPECT_TRUE(dialog.Item(CDlgShowErrors::kIdErrors).readOnly);
}

TEST(AboutTest, ShowsVersionBuildDateAndTheHost) {
  CDlgAbout dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Text(CDlgAbout::kIdGroup), "Tessarin Plug-in");
  // The expected line uses the __DATE__ of this test file's own compilation.
  EXPECT_EQ(dialog.Text(CDlgAbout::kIdVersion), std::string("Version 2.9, Build date: ") + __DATE__ + " (64-bit)");
  // The test host names no program: its API version stands in.
  EXPECT_EQ(dialog.Text(CDlgAbout::kIdStatus).rfind("Host: ", 0), 0u);
}

TEST(ProtectedModeTest, NoticeUsesTypographicCharacters) {
  CDlgProtectedMode dialog;
  dialog.OnInitDialog();
  const std::string& text = dialog.Text(CDlgProtectedMode::kIdNotice);
  // rfind(prefix, 0) == 0 checks a prefix; together with the find and ends_with calls it checks
  // the start, one step and the end of the notice.
  EXPECT_EQ(text.rfind("The Adobe Acrobat is running in a Protected Mode that significantly\n", 0), 0u);
  EXPECT_NE(text.find("1. Select \xE2\x80\x9C" "Edit > Preferences\xE2\x80\xA6\xE2\x80\x9D from the main Acrobat menu.\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\n\nPlease consult Adobe Acrobat documentation on Protected Mode restrictions."));
}

// What OK makes of a typed name: completed into the folder and with the
// default extension; an existing file only on yes; never an input file.
TEST(SaveFileTest, TypedNamesAndExistingFiles) {
  std::string dir = ::testing::TempDir() + "savefile-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // The trailing slash lets the case table append bare file names to dir.
  dir += "/";
  std::ofstream(dir + "old.pdf") << "x";
  std::ofstream(dir + "in.eml") << "x";
  // typed is the file-name field's text, yes is the site's answer to the overwrite question, and
  // questions is how many questions OK asked.
  struct Case {
    std::string typed;
    bool yes;
    std::string chosen;  // empty: OK refused
    std::size_t questions;
  };
  // Report gains .pdf inside dir, and Report.final keeps its own extension. A full path is kept as
  // given. old becomes old.pdf, which exists, so a no refuses it and a yes to old.pdf accepts it.
  // The input in.eml and a blank name are refused without any question.
  const Case cases[] = {
      {"Report", false, dir + "Report.pdf", 0},
      {"Report.final", false, dir + "Report.final", 0},
      {dir + "sub/x.pdf", false, dir + "sub/x.pdf", 0},
      {"old", false, "", 1},
      {"old.pdf", true, dir + "old.pdf", 1},
      {"in.eml", true, "", 0},
      {"  ", true, "", 0},
  };
  for (const Case& c : cases) {
    // A new dialog and site for each case keep question counts from adding up across cases.
    CDlgSaveFile dialog("PDF (*.pdf)|*.pdf||", "pdf", dir, dir + "proposed.pdf", {dir + "in.eml"});
    FakeSite site;
    site.yes = c.yes;
    dialog.SetSite(&site);
    dialog.SetText(CDlgSaveFile::kIdFileName, c.typed);
    EXPECT_EQ(dialog.OnOK(), !c.chosen.empty()) << c.typed;
    EXPECT_EQ(dialog.Chosen(), c.chosen) << c.typed;
    EXPECT_EQ(site.questions.size(), c.questions) << c.typed;
  }
  // A folder given in the folder field keeps the proposed name.
  CDlgSaveFile dialog("PDF (*.pdf)|*.pdf||", "pdf", dir, dir + "proposed.pdf", {});
  dialog.ShowFolderField();
  dialog.SetText(CDlgSaveFile::kIdFolder, dir + "sub");
  // The folder command joins the folder typed here with the file name of the proposed path.
  dialog.OnCommand(CDlgSaveFile::kIdFolder);
  EXPECT_EQ(dialog.Text(CDlgSaveFile::kIdFileName), dir + "sub/proposed.pdf");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessarin
