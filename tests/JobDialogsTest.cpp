/*
 * Tests of the job dialogs, each opened on a fake dialog site that stands in for the host's
 * windows: it answers file and folder pickers, records messages, questions and child dialog
 * titles, and plays scripts for child dialogs. Click and Type act like a user by changing a
 * control and then sending its command, so each dialog's handler reacts as it would to a real
 * click. Small PDFs built by hand serve as inputs: a portfolio, a page with an attachment
 * annotation, and a plain page. Each test checks which controls are shown or enabled, which
 * messages appear, and what OnOK stores, including that a refused OK stores nothing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CDlgAddStaticText.h"
#include "engine/CDlgBookmarkingOptions.h"
#include "engine/CDlgConversionOptions.h"
#include "engine/CDlgFileNumbering.h"
#include "engine/CDlgManagePortfolios.h"
#include "engine/CDlgProcessingOptions.h"
#include "engine/CDlgRenamingOptions.h"
#include "records/CDlgSelectMetadataField.h"
#include "records/CDlgSortAndFilter.h"
#include "tests/support/FakeDialogSite.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

using FakeSite = testing::FakeDialogSite;

namespace fs = std::filesystem;
using testing::BuildPdf;

void Open(host::Dialog& dialog, FakeSite& site) { testing::OpenOn(dialog, site); }

// The user changes a check box.
void Click(host::Dialog& dialog, int id, bool checked) {
  // The state changes before the command is sent, so the dialog's handler sees the new value;
  // sending it first would make the handler react to the old one.
  dialog.Check(id, checked);
  dialog.OnCommand(id);
}

// The user types into an edit.
void Type(host::Dialog& dialog, int id, const std::string& text) {
  // As with Click, the text is in place before the edit's command reaches the dialog.
  dialog.SetText(id, text);
  dialog.OnCommand(id);
}

std::string MakeFolder(const std::string& stem) {
  // mkdtemp replaces the six X's in place and creates a folder of that unique name; on failure the
  // test is marked failed, but the pattern is still returned.
  std::string pattern = ::testing::TempDir() + stem + "-XXXXXX";
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Objects are numbered from 1 in the order given to BuildPdf, so this is object 2 and its one page
// is object 3.
const char* const kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
// An embedded file stream with a five-byte body.
const char* const kStream = "<< /Type /EmbeddedFile /Length 5 >>\nstream\nhello\nendstream";

// A portfolio of count text files; file i's specification is object 4 + 2i.
std::string PortfolioPdf(int count) {
  std::string names;
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    // Each name tree entry pairs a file name with its specification object; for count 2, f0.txt is
    // object 4 with stream 5, and f1.txt is object 6 with stream 7.
    names += "(" + name + ") " + std::to_string(4 + 2 * i) + " 0 R ";
    // The /CI dictionary gives every file a Subject item, which is the metadata field the file
    // naming test looks for.
    files.push_back("<< /Type /Filespec /F (" + name + ") /UF (" + name + ") /EF << /F " + std::to_string(5 + 2 * i) +
                    " 0 R >> /CI << /Subject (Budget " + std::to_string(i) + ") >> >>");
    files.push_back(kStream);
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> >>", kPages,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  objects.insert(objects.end(), files.begin(), files.end());
  return BuildPdf(objects);
}

// A plain PDF whose one attachment sits in a file-attachment annotation.
std::string PageAttachmentPdf() {
  // Object 4 is the annotation, object 5 its file specification, and object 6 the stream; the
  // input list later names this attachment by object 4.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", kPages,
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                   "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /Contents (note) /FS 5 0 R >>",
                   "<< /Type /Filespec /F (att.txt) /EF << /F 6 0 R >> >>", kStream});
}

// One empty page with no attachments of any kind.
std::string PlainPdf() {
  return BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", kPages, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

// The input dialog; the sort and filter grid is played by a script when
// there is one.
class TestManagePortfolios : public CDlgManagePortfolios {
 public:
  using CDlgManagePortfolios::CDlgManagePortfolios;
  // When set, this script plays the sort and filter window: it gets a copy of the file list, and
  // returning false acts as Cancel.
  std::function<bool(std::vector<CEmbeddedFileInfo>&)> grid;
  // Counts every showing of the grid, with a script or without one.
  int gridShown = 0;

 protected:
  bool SortAndFilter(std::vector<CEmbeddedFileInfo>& files, const std::string& path) override {
    ++gridShown;
    if (!grid) return CDlgManagePortfolios::SortAndFilter(files, path);
    // The script works on a copy, so a cancelled script that changed its vector leaves the
    // dialog's list untouched; the copy replaces the list only on true.
    std::vector<CEmbeddedFileInfo> shown = files;
    if (!grid(shown)) return false;
    files = shown;
    return true;
  }
};

// The same message is shown for a file that is not a PDF and for one that does not exist.
constexpr const char* kPdfOpenFailed =
    "An error occured while trying to open PDF Portfolio.\nPlease verify that it is a valid PDF file.";

class ManagePortfoliosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test of this fixture uses the real host and its own folder, which TearDown removes.
    testing::UseRealHost();
    dir_ = MakeFolder("portfolios");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TestManagePortfolios& OpenDialog(std::int32_t task) {
    // The task is set before the dialog is built, because opening reads it to decide which
    // controls to show; a new dialog replaces and destroys the one before it.
    job_.Task = task;
    dialog_ = std::make_unique<TestManagePortfolios>(job_, "Title", "Info");
    Open(*dialog_, site_);
    return *dialog_;
  }
  void AddFiles(const std::vector<std::string>& paths) {
    // The fake picker answers with these paths, and the add command then takes all of them at
    // once.
    site_.files = paths;
    dialog_->OnCommand(CDlgManagePortfolios::kIdAddFiles);
  }
  bool Visible(int id) const { return dialog_->Item(id).visible; }
  bool Enabled(int id) const { return dialog_->Item(id).enabled; }

  std::string dir_;
  CJobSettings job_;
  FakeSite site_;
  std::unique_ptr<TestManagePortfolios> dialog_;
};

TEST_F(ManagePortfoliosTest, TaskDecidesWhichControlsAreShown) {
  using D = CDlgManagePortfolios;
  struct Case {
    std::int32_t task;
    bool numbering, append, bookmarks, minimize, attachmentOptions;
  };
  // Each row gives, for one task, whether numbering, append, bookmarking and minimize are shown,
  // and whether the attachment option group is shown.
  const Case cases[] = {
      {CJobSettings::kTaskConvertToPDF, false, false, true, true, true},
      {CJobSettings::kTaskExtractFiles, false, true, false, false, true},
      {CJobSettings::kTaskExportMetadata, false, false, false, false, false},
      {CJobSettings::kTaskTIFFAndText, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    OpenDialog(c.task);
    EXPECT_EQ(Visible(D::kIdFileNumbering), c.numbering);
    EXPECT_EQ(Enabled(D::kIdFileNumbering), c.numbering);
    EXPECT_EQ(Visible(D::kIdAppendToParent), c.append);
    EXPECT_EQ(Visible(D::kIdBookmarking), c.bookmarks);
    EXPECT_EQ(Visible(D::kIdRunMinimized), c.minimize);
    for (int id : {D::kIdProcessAttachments, D::kIdConvertAttachments, D::kIdSortOrder, D::kIdDeleteLinks,
                   D::kIdProcessSeparately, D::kIdProcessingOptions, D::kIdFileNaming})
      EXPECT_EQ(Visible(id), c.attachmentOptions) << id;
    // Delete links is enabled only for tasks numbered at or below extract files, so this check
    // rests on the order of the task numbers.
    EXPECT_EQ(Enabled(D::kIdDeleteLinks), c.task <= CJobSettings::kTaskExtractFiles);
  }
}

TEST_F(ManagePortfoliosTest, OpensOnTheTaskRulesWithAnEmptyListAndTheDocumentsFolder) {
  // The job arrives with delete links on and an old input, and the dialog must open with neither.
  job_.DeleteLinksAndAttachments = true;
  job_.InputFiles = {{"/old/input.pdf", {4, 6}}};
  auto& dialog = OpenDialog(CJobSettings::kTaskExportMetadata);
  EXPECT_EQ(dialog.Title(), "Title");
  EXPECT_EQ(dialog.Text(CDlgManagePortfolios::kIdInfo), "Info");
  EXPECT_FALSE(dialog.IsChecked(CDlgManagePortfolios::kIdDeleteLinks));
  EXPECT_TRUE(dialog.Item(CDlgManagePortfolios::kIdInputs).items.empty());
  EXPECT_TRUE(dialog.Job().InputFiles.empty());
  // The output folder starts from XDG_DOCUMENTS_DIR in the test environment, and OK stays disabled
  // while the list is empty.
  EXPECT_EQ(dialog.Text(CDlgManagePortfolios::kIdOutputFolder), getenv("XDG_DOCUMENTS_DIR"));
  EXPECT_FALSE(Enabled(host::kIdOK));

  // Metadata export: OK is there as soon as one input is listed.
  AddFiles({Write("a.pdf", PlainPdf())});
  EXPECT_TRUE(Enabled(host::kIdOK));
}

TEST_F(ManagePortfoliosTest, ControlsFollowTheListAndTheAttachmentChoices) {
  using D = CDlgManagePortfolios;
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  for (int id : {host::kIdOK, D::kIdRemove, D::kIdRemoveAll, D::kIdSortOrder}) EXPECT_FALSE(Enabled(id)) << id;
  // Neither path exists, and nothing is read, because the sort order window opens only when one
  // file is added on its own.
  AddFiles({dir_ + "/a.pdf", dir_ + "/b.pdf"});
  EXPECT_EQ(dialog.Item(D::kIdInputs).items, (std::vector<std::string>{dir_ + "/a.pdf", dir_ + "/b.pdf"}));
  EXPECT_EQ(site_.filters, std::vector<std::string>{"Adobe Acrobat Files (*.pdf)|*.pdf||"});
  for (int id : {host::kIdOK, D::kIdRemove, D::kIdRemoveAll, D::kIdSortOrder}) EXPECT_TRUE(Enabled(id)) << id;
  // After adding, the last file of the list is the selected one.
  EXPECT_EQ(dialog.Selection(D::kIdInputs), 1);

  EXPECT_TRUE(Enabled(D::kIdConvertAttachments));
  EXPECT_TRUE(Enabled(D::kIdConversionOptions));
  EXPECT_TRUE(Enabled(D::kIdAppendToParent));
  // Turning conversion off disables its options; turning attachment processing off also disables
  // conversion and append to parent.
  Click(dialog, D::kIdConvertAttachments, false);
  EXPECT_FALSE(Enabled(D::kIdConversionOptions));
  Click(dialog, D::kIdProcessAttachments, false);
  EXPECT_FALSE(Enabled(D::kIdConvertAttachments));
  EXPECT_FALSE(Enabled(D::kIdAppendToParent));
}

TEST_F(ManagePortfoliosTest, AddingOneFileOpensItsSortOrderAddingTwoDoesNot) {
  auto& dialog = OpenDialog(CJobSettings::kTaskConvertToPDF);
  // Two files added in one go open no grid and read no list, so the first input has none.
  AddFiles({Write("one.pdf", PortfolioPdf(2)), Write("two.pdf", PortfolioPdf(2))});
  EXPECT_EQ(dialog.gridShown, 0);
  EXPECT_EQ(dialog.InputFileList(0), nullptr);
  AddFiles({Write("three.pdf", PortfolioPdf(2))});
  EXPECT_EQ(dialog.gridShown, 1);
  // A single added file opens the grid, and its list of two embedded files is stored under its
  // index, which is 2 here.
  ASSERT_NE(dialog.InputFileList(2), nullptr);
  EXPECT_EQ(dialog.InputFileList(2)->size(), 2u);
  EXPECT_TRUE(site_.messages.empty());
}

TEST_F(ManagePortfoliosTest, SortOrderTellsWhatKindOfDocumentItIs) {
  auto& dialog = OpenDialog(CJobSettings::kTaskConvertToPDF);
  AddFiles({Write("plain.pdf", PlainPdf())});
  EXPECT_EQ(site_.messages,
            std::vector<std::string>{"The selected document is not a PDF portfolio and does not contain any file "
                                     "attachments.\nIt can be still used for processing, but as a single document "
                                     "entry."});
  // A plain PDF gets a message and no grid, since it has no files to order.
  EXPECT_EQ(dialog.gridShown, 0);

  site_.messages.clear();
  AddFiles({Write("annotated.pdf", PageAttachmentPdf())});
  EXPECT_EQ(site_.messages,
            std::vector<std::string>{"The selected document is not a PDF Portfolio, however it contains file "
                                     "attachments.\nIt can be still used for processing, but as a single document "
                                     "entry."});
  EXPECT_EQ(dialog.gridShown, 1);
  ASSERT_NE(dialog.InputFileList(1), nullptr);
  // The annotated file's one entry is named by the annotation's object number, 4, not by its file
  // specification, 5.
  EXPECT_EQ(dialog.InputFileList(1)->at(0).objectNumber, 4);

  site_.messages.clear();
  AddFiles({Write("broken.pdf", "not a pdf")});
  AddFiles({dir_ + "/missing.pdf"});
  AddFiles({Write("mail.MSG", "not a message")});
  // The broken and the missing PDF share one message, while the upper-case MSG extension is enough
  // for the MSG message.
  EXPECT_EQ(site_.messages,
            (std::vector<std::string>{
                kPdfOpenFailed, kPdfOpenFailed,
                "An error occured while trying to open MSG file.\nPlease verify that it is a valid MSG file."}));
  // A file that could not be read keeps no list and is still an input.
  EXPECT_EQ(dialog.InputFileList(2), nullptr);
  EXPECT_EQ(dialog.gridShown, 1);
}

TEST_F(ManagePortfoliosTest, OrderingHoldsTheSelectedFilesInTheShownOrder) {
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  // Reversing the specifications 4, 6, 8, 10 and 12 gives 12, 10, 8, 6, 4; leaving out 6 and 10
  // keeps 12, 8, 4, which is the ordering OK must store.
  dialog.grid = [](std::vector<CEmbeddedFileInfo>& files) {
    std::reverse(files.begin(), files.end());
    for (CEmbeddedFileInfo& file : files) file.include = file.objectNumber != 6 && file.objectNumber != 10;
    return true;
  };
  const std::string portfolio = Write("five.pdf", PortfolioPdf(5));
  AddFiles({portfolio});
  // These two are added together, so never-sorted.pdf gets no grid and keeps an empty ordering.
  AddFiles({Write("never-sorted.pdf", PortfolioPdf(1)), Write("other.pdf", PlainPdf())});
  // A grid left with Cancel changes nothing.
  dialog.grid = [](std::vector<CEmbeddedFileInfo>& files) {
    files.clear();
    return false;
  };
  dialog.Select(CDlgManagePortfolios::kIdInputs, 0);
  dialog.OnCommand(CDlgManagePortfolios::kIdSortOrder);
  // The grid was shown a second time and cancelled, and that left the first input's ordering as it
  // was.
  EXPECT_EQ(dialog.gridShown, 2);

  ASSERT_TRUE(dialog.OnOK());
  const auto& inputs = dialog.Job().InputFiles;
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].path, portfolio);
  EXPECT_EQ(inputs[0].ordering, (std::vector<std::uint32_t>{12, 8, 4}));
  EXPECT_TRUE(inputs[1].ordering.empty());
  EXPECT_EQ(inputs[2].path, dir_ + "/other.pdf");
}

TEST_F(ManagePortfoliosTest, RemoveNeedsASelectionAndRemoveAllAsks) {
  using D = CDlgManagePortfolios;
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  AddFiles({"/x/a.pdf", "/x/b.pdf", "/x/c.pdf"});
  // A selection of -1 means nothing is selected, so Remove only shows a message.
  dialog.Select(D::kIdInputs, -1);
  dialog.OnCommand(D::kIdRemove);
  EXPECT_EQ(site_.messages, std::vector<std::string>{"Please select a file to remove from processing list."});
  dialog.Select(D::kIdInputs, 1);
  dialog.OnCommand(D::kIdRemove);
  EXPECT_EQ(dialog.Item(D::kIdInputs).items, (std::vector<std::string>{"/x/a.pdf", "/x/c.pdf"}));

  dialog.OnCommand(D::kIdRemoveAll);
  // The fake site answers no until yes is set, so the first Remove All keeps both files.
  EXPECT_EQ(site_.questions,
            std::vector<std::string>{"Are sure you want to remove all input files from the processing list?"});
  EXPECT_EQ(dialog.Item(D::kIdInputs).items.size(), 2u);
  site_.yes = true;
  dialog.OnCommand(D::kIdRemoveAll);
  EXPECT_TRUE(dialog.Item(D::kIdInputs).items.empty());
  EXPECT_FALSE(Enabled(host::kIdOK));
}

TEST_F(ManagePortfoliosTest, BrowseWarnsAboutLongFoldersAndStillTakesThem) {
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  const std::string warning =
      "It is recommended to select an output folder with a shorter file path.\nThe currently selected file path is "
      "too long and it may cause problems during conversion.\nSelect a short path, for example: C:\\Projects\\.";
  struct Case {
    std::string folder;
    bool warned;
  };
  // The first folder has 100 characters and no warning, the second has one more and is warned
  // about; the third has as many characters as the first but one more byte, so the length is
  // counted in characters, not bytes.
  const Case cases[] = {{"/" + std::string(99, 'a'), false},
                        {"/" + std::string(100, 'a'), true},
                        {"/" + std::string(98, 'a') + "\xC3\xA9", false}};
  for (const Case& c : cases) {
    site_.messages.clear();
    site_.folder = c.folder;
    dialog.OnCommand(CDlgManagePortfolios::kIdBrowse);
    EXPECT_EQ(site_.messages.size(), c.warned ? 1u : 0u) << c.folder.size();
    if (c.warned) {
      EXPECT_EQ(site_.messages[0], warning);
    }
    // A warned folder is still taken, and a trailing slash is added to each picked folder.
    EXPECT_EQ(dialog.Text(CDlgManagePortfolios::kIdOutputFolder), c.folder + "/");
  }
  EXPECT_EQ(site_.folderTitles.front(), "Select output folder for extracted files:");
  // Cancelling the picker keeps the folder.
  site_.folder.clear();
  dialog.OnCommand(CDlgManagePortfolios::kIdBrowse);
  EXPECT_EQ(dialog.Text(CDlgManagePortfolios::kIdOutputFolder), cases[2].folder + "/");
}

TEST_F(ManagePortfoliosTest, OKNeedsAnOutputFolderAndAnInputThenStoresTheChoices) {
  using D = CDlgManagePortfolios;
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  // A folder of only blanks counts as no folder; a blank-padded folder is trimmed and then passes,
  // so the next refusal is about the inputs.
  Type(dialog, D::kIdOutputFolder, "  \t ");
  EXPECT_FALSE(dialog.OnOK());
  Type(dialog, D::kIdOutputFolder, "  /out/ ");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages, (std::vector<std::string>{"Please select output folder.",
                                                      "Please select at least one input PDF portfolio."}));
  // Added together, these two files read nothing, so both are stored with empty orderings.
  AddFiles({"/x/a.pdf", "/x/b.pdf"});
  Click(dialog, D::kIdProcessSeparately, true);
  Click(dialog, D::kIdAppendToParent, true);
  Click(dialog, D::kIdDeleteLinks, true);
  Click(dialog, D::kIdConvertAttachments, false);
  ASSERT_TRUE(dialog.OnOK());
  const CJobSettings& job = dialog.Job();
  EXPECT_EQ(job.OutputFolder, "/out/");
  EXPECT_EQ(job.InputFiles, (std::vector<CInputPortfolioDescription>{{"/x/a.pdf", {}}, {"/x/b.pdf", {}}}));
  EXPECT_TRUE(job.ProcessFilesSeparately);
  EXPECT_TRUE(job.AppendToParent);
  EXPECT_TRUE(job.DeleteLinksAndAttachments);
  EXPECT_FALSE(job.ConvertAttachmentsToPDF);
  // Process attachments was never clicked and keeps its default of on.
  EXPECT_TRUE(job.ProcessAttachments);
}

TEST_F(ManagePortfoliosTest, OptionDialogsEditTheDialogsCopyOnlyOnOK) {
  using D = CDlgManagePortfolios;
  auto& dialog = OpenDialog(CJobSettings::kTaskTIFFAndText);
  // A child script fills the child dialog and returns its answer: false for Cancel, true for OK.
  site_.childScript = [](host::Dialog& child) {
    child.SetText(CDlgFileNumbering::kIdNumDigits, "8");
    return false;
  };
  dialog.OnCommand(D::kIdFileNumbering);
  // After a cancelled child, the dialog's copy keeps the default of six digits.
  EXPECT_EQ(dialog.Job().BatesNumbering.NumDigits, 6);
  site_.childScript = [](host::Dialog& child) {
    child.SetText(CDlgFileNumbering::kIdNumDigits, "8");
    return true;
  };
  dialog.OnCommand(D::kIdFileNumbering);
  EXPECT_EQ(dialog.Job().BatesNumbering.NumDigits, 8);
  // The accepted child changed the dialog's own copy, and job_, which the dialog was built from,
  // still holds six.
  EXPECT_EQ(job_.BatesNumbering.NumDigits, 6);

  site_.childScript = [](host::Dialog& child) {
    Click(child, CDlgProcessingOptions::kIdExecuteJavaScript, true);
    child.SetText(CDlgProcessingOptions::kIdJavaScriptCode, "app.alert(1);");
    return true;
  };
  dialog.OnCommand(D::kIdProcessingOptions);
  EXPECT_TRUE(dialog.Job().ExecuteJavaScript);
  EXPECT_EQ(dialog.Job().JavaScriptCode, "app.alert(1);");
  // Each opening of a child dialog records its title, so a cancelled one counts too.
  EXPECT_EQ(site_.children,
            (std::vector<std::string>{"File Numbering Options", "File Numbering Options", "Processing Options"}));
}

TEST_F(ManagePortfoliosTest, TheGridOrdersAndSelectsTheFilesOfAnInput) {
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  site_.childScript = [](host::Dialog& child) {
    EXPECT_EQ(child.ResourceId(), CDlgSortAndFilter::kResourceId);
    // With the real grid, index 1 of the sort list orders the files by name descending, so f2, f1,
    // f0, which are objects 8, 6, 4.
    child.Select(CDlgSortAndFilter::kIdSortBy, 1);  // file names, descending
    child.OnCommand(CDlgSortAndFilter::kIdSortBy);
    // The grid command on row 1 leaves that row's file, object 6, out, as the expected ordering
    // shows.
    child.Select(CDlgSortAndFilter::kIdGrid, 1);
    child.OnCommand(CDlgSortAndFilter::kIdGrid);
    return true;
  };
  const std::string portfolio = Write("three.pdf", PortfolioPdf(3));
  AddFiles({portfolio});
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.Job().InputFiles, (std::vector<CInputPortfolioDescription>{{portfolio, {8, 4}}}));
}

TEST_F(ManagePortfoliosTest, FileNamingOffersTheFirstInputsFields) {
  auto& dialog = OpenDialog(CJobSettings::kTaskExtractFiles);
  // The message shown when the first input has no file list to take field names from.
  const std::string noFields =
      "There are no any metadata fields available. Please select an input PDF Portfolio that contains metadata "
      "prior to using this dialog.";
  std::vector<std::string> offered;
  // The renaming child turns renaming on and asks for a field; the field picker selects <Subject>
  // when it is offered, or nothing.
  site_.childScript = [&](host::Dialog& child) {
    switch (child.ResourceId()) {
      case CDlgRenamingOptions::kResourceId:
        Click(child, CDlgRenamingOptions::kIdRenameFiles, true);
        child.OnCommand(CDlgRenamingOptions::kIdAddField);
        return true;
      case CDlgSelectMetadataField::kResourceId: {
        host::Control& fields = child.Item(CDlgSelectMetadataField::kIdFields);
        offered = fields.items;
        auto subject = std::find(fields.items.begin(), fields.items.end(), "<Subject>");
        child.Select(CDlgSelectMetadataField::kIdFields,
                     subject == fields.items.end() ? -1 : static_cast<int>(subject - fields.items.begin()));
        return true;
      }
      default:
        // A false answer to the grid acts as Cancel, yet the file list read for it is still there
        // for the naming fields below.
        return false;  // the sort and filter grid
    }
  };
  // Before the first input's list was read there is nothing to offer.
  AddFiles({dir_ + "/unsorted.pdf", Write("b.pdf", PortfolioPdf(1))});
  dialog.OnCommand(CDlgManagePortfolios::kIdFileNaming);
  EXPECT_EQ(site_.messages.at(0), noFields);
  EXPECT_TRUE(dialog.Job().RenamingOptions.NameParts.empty());

  site_.messages.clear();
  // Destroying the first dialog here comes before OpenDialog builds the second on the same job.
  dialog_ = nullptr;
  auto& second = OpenDialog(CJobSettings::kTaskExtractFiles);
  // a.pdf is added alone, so its list is read and it is the first input whose fields file naming
  // offers.
  AddFiles({Write("a.pdf", PortfolioPdf(2))});
  // b.pdf was written above and still exists, and it is added second, so its fields are not the
  // ones offered.
  AddFiles({dir_ + "/b.pdf"});
  second.OnCommand(CDlgManagePortfolios::kIdFileNaming);
  EXPECT_TRUE(site_.messages.empty());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "<Subject>"), offered.end());
  EXPECT_EQ(second.Job().RenamingOptions.NameParts, std::vector<std::string>{"<Subject>"});
  EXPECT_TRUE(second.Job().RenamingOptions.RenameFiles);
}

// --- Option dialogs ---------------------------------------------------------

class OptionDialogsTest : public ::testing::Test {
 protected:
  // Each test of this fixture gets its own site and a job with the default settings.
  FakeSite site_;
  CJobSettings job_;
};

TEST_F(OptionDialogsTest, ConversionOptionsKeepTrimmedExtensionsOnly) {
  using D = CDlgConversionOptions;
  job_.CustomDoNotConvertExtensions = {"zip", "exe"};
  D dialog(job_);
  Open(dialog, site_);
  // Stored extensions are shown one per line, joined by CRLF.
  EXPECT_EQ(dialog.Text(D::kIdExcludedExtensions), "zip\r\nexe");
  // On OK every line is trimmed and blank lines are dropped, so only the three extensions remain.
  Type(dialog, D::kIdExcludedExtensions, "\r\n  doc \r\n\r\n\txls\r\n   \r\nmsg");
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(job_.CustomDoNotConvertExtensions, (std::vector<std::string>{"doc", "xls", "msg"}));
}

TEST_F(OptionDialogsTest, ConversionOptionsShowCoverPagesForTheConvertTaskOnly) {
  using D = CDlgConversionOptions;
  // The cover page controls are shown for task 0 only.
  for (std::int32_t task : {0, 1, 2, 3}) {
    job_.Task = task;
    D dialog(job_);
    Open(dialog, site_);
    for (int id : {D::kIdInsertCoverPages, D::kIdCoverPageType, D::kIdCoverPageTypeLabel})
      EXPECT_EQ(dialog.Item(id).visible, task == 0) << task << " " << id;
  }
  job_.Task = 0;
  job_.CoverPageType = CJobSettings::kCoverPageNumber;
  D dialog(job_);
  Open(dialog, site_);
  EXPECT_EQ(dialog.Item(D::kIdCoverPageType).items,
            (std::vector<std::string>{"Blank Page", "Name of the File or Attachment", "Auto-Incrementing Number"}));
  // The number type is shown as the third entry of the list.
  EXPECT_EQ(dialog.Selection(D::kIdCoverPageType), 2);
  // Cover type and folder selection stay disabled until their check boxes are on.
  EXPECT_FALSE(dialog.Item(D::kIdCoverPageType).enabled);
  EXPECT_FALSE(dialog.Item(D::kIdSelectFolder).enabled);
  Click(dialog, D::kIdInsertCoverPages, true);
  Click(dialog, D::kIdCopyDidNotConvert, true);
  EXPECT_TRUE(dialog.Item(D::kIdCoverPageType).enabled);
  EXPECT_TRUE(dialog.Item(D::kIdSelectFolder).enabled);

  site_.folder = MakeFolder("didnotconvert");
  dialog.OnCommand(D::kIdSelectFolder);
  EXPECT_EQ(site_.folderTitles, std::vector<std::string>{"Select Folder"});
  // With no type selected, OK falls back to the file name type.
  dialog.Select(D::kIdCoverPageType, -1);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(job_.CoverPageType, CJobSettings::kCoverPageFileName);
  EXPECT_TRUE(job_.InsertCoverPages);
  EXPECT_TRUE(job_.CopyDidNotConvertFilesToSpecialFolder);
  EXPECT_EQ(job_.DidNotConvertFolder, site_.folder);
  fs::remove_all(site_.folder);
}

TEST_F(OptionDialogsTest, ConversionOptionsRefuseAMissingFolderAndChangeNothing) {
  using D = CDlgConversionOptions;
  const std::string select = "Please select a folder where to copy files that did not convert to PDF format.";
  D dialog(job_);
  Open(dialog, site_);
  Click(dialog, D::kIdCopyDidNotConvert, true);
  Click(dialog, D::kIdRemoveDuplicates, true);
  EXPECT_FALSE(dialog.OnOK());
  Type(dialog, D::kIdDidNotConvertFolder, "/no/such/folder");
  EXPECT_FALSE(dialog.OnOK());
  // A folder given but not there gets the same text with one more line.
  EXPECT_EQ(site_.messages, (std::vector<std::string>{select, select + "\nSelected folder does not exist."}));
  // Both refused OKs left every choice in the job unchanged, including the one for duplicates.
  EXPECT_FALSE(job_.RemoveDuplicateAttachments);
  EXPECT_FALSE(job_.CopyDidNotConvertFilesToSpecialFolder);
  // Without copying, the folder is not looked at.
  Click(dialog, D::kIdCopyDidNotConvert, false);
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_TRUE(job_.RemoveDuplicateAttachments);
}

TEST_F(OptionDialogsTest, ConversionOptionsTakeExpansionLimitsAsWholeNumbersAboveZero) {
  using D = CDlgConversionOptions;
  D dialog(job_);
  Open(dialog, site_);
  // The limits start from their defaults of 100 and 16.
  EXPECT_EQ(dialog.Text(D::kIdMaxExpansionRatio), "100");
  EXPECT_EQ(dialog.Text(D::kIdMaxArchiveNesting), "16");
  // Zero, negative, fractional, non-numeric and empty input are each refused.
  for (const char* bad : {"0", "-5", "2.5", "many", ""}) {
    Type(dialog, D::kIdMaxArchiveNesting, bad);
    EXPECT_FALSE(dialog.OnOK()) << bad;
  }
  EXPECT_EQ(site_.messages.back(), "Maximum archive nesting levels should be a whole number greater than zero.");
  // Blanks around a number are allowed; with the nesting limit valid, the zero ratio is what gets
  // refused.
  Type(dialog, D::kIdMaxArchiveNesting, " 4 ");
  Type(dialog, D::kIdMaxExpansionRatio, "0");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages.back(), "Maximum expansion ratio should be a whole number greater than zero.");
  EXPECT_EQ(job_.MaxArchiveNesting, 16) << "a refused OK changes nothing";
  Type(dialog, D::kIdMaxExpansionRatio, "250");
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(job_.MaxExpansionRatio, 250);
  EXPECT_EQ(job_.MaxArchiveNesting, 4);

  // Without expansion the limits are out of use: greyed, not checked, kept.
  Click(dialog, D::kIdExpandArchives, false);
  EXPECT_FALSE(dialog.Item(D::kIdMaxExpansionRatio).enabled);
  EXPECT_FALSE(dialog.Item(D::kIdMaxArchiveNesting).enabled);
  Type(dialog, D::kIdMaxExpansionRatio, "0");
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_FALSE(job_.ExpandArchives);
  EXPECT_EQ(job_.MaxExpansionRatio, 250);
}

TEST_F(OptionDialogsTest, ClearTempFolderAsksFirst) {
  // The temporary folder lies below XDG_DATA_HOME and ends with a slash.
  const std::string temp = CDlgConversionOptions::TempFolder();
  EXPECT_EQ(temp, std::string(getenv("XDG_DATA_HOME")) + "/Norvane/TSTemp/");
  fs::create_directories(temp + "sub");
  std::ofstream(temp + "sub/file.txt") << "x";
  CDlgConversionOptions dialog(job_);
  Open(dialog, site_);
  dialog.OnCommand(CDlgConversionOptions::kIdClearTempFolder);
  EXPECT_EQ(site_.questions, std::vector<std::string>{"Do you want to clear content of " + temp + "?"});
  // The site answers no by default, so nothing is removed.
  EXPECT_TRUE(fs::exists(temp + "sub/file.txt"));
  site_.yes = true;
  dialog.OnCommand(CDlgConversionOptions::kIdClearTempFolder);
  // After a yes, files in nested folders are gone as well.
  EXPECT_FALSE(fs::exists(temp + "sub/file.txt"));
}

TEST_F(OptionDialogsTest, FileNumberingTakesOneToTenDigits) {
  const std::string refusal =
      "Number of digits is outside of the valid range (1...10). Please enter a correct number of digits in the file "
      "label.";
  struct Case {
    const char* digits;
    bool accepted;
  };
  // Digits from 1 to 10 are accepted, also with blanks around them.
  for (const Case& c : {Case{"0", false}, Case{"11", false}, Case{"-3", false}, Case{"six", false}, Case{"1", true},
                        Case{" 10 ", true}}) {
    CBatesNumberingOptions options;
    CDlgFileNumbering dialog(options);
    site_.messages.clear();
    Open(dialog, site_);
    // A new options object shows the default prefix.
    EXPECT_EQ(dialog.Text(CDlgFileNumbering::kIdPrefix), "A");
    dialog.SetText(CDlgFileNumbering::kIdNumDigits, c.digits);
    dialog.SetText(CDlgFileNumbering::kIdStartingNumber, "42");
    dialog.SetText(CDlgFileNumbering::kIdSuffix, "-X");
    EXPECT_EQ(dialog.OnOK(), c.accepted) << c.digits;
    if (c.accepted) {
      EXPECT_EQ(options.StartingNumber, 42);
      EXPECT_EQ(options.Suffix, "-X");
    } else {
      EXPECT_EQ(site_.messages, std::vector<std::string>{refusal});
      // A refused count also stores none of the other fields, so the options stay equal to a
      // default-built object.
      EXPECT_EQ(options, CBatesNumberingOptions());
    }
  }
}

TEST_F(OptionDialogsTest, BookmarkingStartNumberMattersOnlyWithTheCounter) {
  using D = CDlgBookmarkingOptions;
  CBookmarkingOptions options;
  options.Offset = 9;
  options.Naming = CBookmarkingOptions::kNameFromFileName;
  D dialog(options);
  Open(dialog, site_);
  // The field shows the stored offset plus one: an offset of 9 is shown as 10.
  EXPECT_EQ(dialog.Text(D::kIdStartFrom), "10");
  EXPECT_EQ(dialog.Item(D::kIdNaming).items[dialog.Selection(D::kIdNaming)], "File Name");

  dialog.SetText(D::kIdStartFrom, "0");
  // A start of 0 would be an offset of -1, which is refused while the counter is on.
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages, std::vector<std::string>{"Starting number should be greater than zero."});
  EXPECT_EQ(options.Offset, 9);

  Click(dialog, D::kIdAddDocCounter, false);
  EXPECT_FALSE(dialog.Item(D::kIdStartFrom).enabled);
  EXPECT_FALSE(dialog.Item(D::kIdDocPrefix).enabled);
  dialog.Select(D::kIdNaming, 1);
  ASSERT_TRUE(dialog.OnOK());
  // With the counter off, the start field is ignored and OK stores an offset of -1.
  EXPECT_EQ(options.Offset, -1);
  EXPECT_FALSE(options.AddDocCounter);
  // Naming index 1 is the description naming.
  EXPECT_EQ(options.Naming, CBookmarkingOptions::kNameFromDescription);
}

TEST_F(OptionDialogsTest, BookmarkingResetPutsBackTheInitialValues) {
  using D = CDlgBookmarkingOptions;
  CBookmarkingOptions options;
  options.AddAttachmentCounter = false;
  options.AttachmentPrefix = "Att";
  options.Offset = 4;
  D dialog(options);
  Open(dialog, site_);
  // With the attachment counter off, its prefix is disabled; reset turns the counter back on and
  // enables the prefix again.
  EXPECT_FALSE(dialog.Item(D::kIdAttachmentPrefix).enabled);
  dialog.OnCommand(D::kIdResetToDefaults);
  EXPECT_TRUE(dialog.Item(D::kIdAttachmentPrefix).enabled);
  // A start of 5 is stored as an offset of 4, so after reset the options equal a default-built
  // object with only that offset.
  dialog.SetText(D::kIdStartFrom, "5");
  ASSERT_TRUE(dialog.OnOK());
  CBookmarkingOptions expected;
  expected.Offset = 4;
  EXPECT_EQ(options, expected);
}

TEST_F(OptionDialogsTest, ProcessingOptionsEnableTheScriptWithItsCheckBox) {
  using D = CDlgProcessingOptions;
  job_.JavaScriptCode = "x();";
  D dialog(job_);
  Open(dialog, site_);
  // The stored script is shown but stays disabled until its check box is on.
  EXPECT_FALSE(dialog.Item(D::kIdJavaScriptCode).enabled);
  EXPECT_EQ(dialog.Text(D::kIdJavaScriptCode), "x();");
  Click(dialog, D::kIdExecuteJavaScript, true);
  EXPECT_TRUE(dialog.Item(D::kIdJavaScriptCode).enabled);
}

// --- File naming ------------------------------------------------------------

class TestRenamingOptions : public CDlgRenamingOptions {
 public:
  using CDlgRenamingOptions::CDlgRenamingOptions;
  // pick answers the field picker, and an empty pick acts as a cancel; offered records the names
  // the dialog passed in.
  std::string pick;
  std::vector<std::string> offered;

 protected:
  bool SelectMetadataField(const std::vector<std::string>& names, std::string& chosen) override {
    offered = names;
    chosen = pick;
    return !pick.empty();
  }
};

class RenamingOptionsTest : public ::testing::Test {
 protected:
  using D = CDlgRenamingOptions;
  // The dialog opens in SetUp, so every test starts with it already shown.
  void SetUp() override { Open(dialog_, site_); }
  bool Enabled(int id) const { return dialog_.Item(id).enabled; }
  // The static text child is scripted to take text and press OK, and then the add command opens
  // it.
  void AddText(const std::string& text) {
    site_.childScript = [text](host::Dialog& child) {
      child.SetText(CDlgAddStaticText::kIdText, text);
      return true;
    };
    dialog_.OnCommand(D::kIdAddStaticText);
  }

  FakeSite site_;
  CJobSettings job_;
  // The members are built in order, so job_ exists before the dialog that is given it; the two
  // names are the fields the dialog may offer.
  TestRenamingOptions dialog_{job_, {"Subject", "Date"}};
};

TEST_F(RenamingOptionsTest, ComponentsGoAfterTheSelectionAndTheSampleFollows) {
  // With no components the sample is only the extension, and fields can be added only once
  // renaming is on.
  EXPECT_EQ(dialog_.Text(D::kIdSample), "Sample: .pdf");
  EXPECT_FALSE(Enabled(D::kIdAddField));
  Click(dialog_, D::kIdRenameFiles, true);
  EXPECT_TRUE(Enabled(D::kIdAddField));
  dialog_.pick = "<Subject>";
  dialog_.OnCommand(D::kIdAddField);
  // The picker gets the field names as given, without angle brackets.
  EXPECT_EQ(dialog_.offered, (std::vector<std::string>{"Subject", "Date"}));
  dialog_.pick = "<Date>";
  dialog_.OnCommand(D::kIdAddField);
  // New components go after the selected one, so "-" lands between <Subject> and <Date> and
  // becomes the selection.
  dialog_.Select(D::kIdComponents, 0);
  AddText("-");
  EXPECT_EQ(dialog_.Components(), (std::vector<std::string>{"<Subject>", "-", "<Date>"}));
  EXPECT_EQ(dialog_.Selection(D::kIdComponents), 1);
  // The sample joins the components as they stand, adding no separator between them.
  EXPECT_EQ(dialog_.Text(D::kIdSample), "Sample: <Subject>-<Date>.pdf");
  EXPECT_TRUE(site_.messages.empty());

  struct Case {
    int selected;
    bool remove, up, down;
  };
  // Remove needs a selection, Move Up is off for the first component and Move Down is off for the
  // last.
  for (const Case& c : {Case{-1, false, false, false}, Case{0, true, false, true}, Case{1, true, true, true},
                        Case{2, true, true, false}}) {
    dialog_.Select(D::kIdComponents, c.selected);
    dialog_.OnCommand(D::kIdComponents);
    EXPECT_EQ(Enabled(D::kIdRemove), c.remove) << c.selected;
    EXPECT_EQ(Enabled(D::kIdMoveUp), c.up) << c.selected;
    EXPECT_EQ(Enabled(D::kIdMoveDown), c.down) << c.selected;
  }
  // The last selection was 2, <Date>, so moving it up gives <Subject>, <Date>, "-" and leaves it
  // selected at 1.
  dialog_.OnCommand(D::kIdMoveUp);
  EXPECT_EQ(dialog_.Components(), (std::vector<std::string>{"<Subject>", "<Date>", "-"}));
  EXPECT_EQ(dialog_.Selection(D::kIdComponents), 1);
  dialog_.OnCommand(D::kIdRemove);
  EXPECT_EQ(dialog_.Text(D::kIdSample), "Sample: <Subject>-.pdf");
  dialog_.OnCommand(D::kIdRemoveAll);
  EXPECT_TRUE(dialog_.Components().empty());
  EXPECT_FALSE(Enabled(D::kIdRemove));
}

TEST_F(RenamingOptionsTest, OKChecksInOrderAndChangesNothingUntilItPasses) {
  struct Case {
    const char* separator;
    const char* filePrefix;
    const char* attachmentPrefix;
    const char* start;
    const char* maxLength;
    const char* message;
  };
  // Each row makes a single check fail, sometimes along with later ones; the checks run in the
  // order separator, prefixes, starting index, length and components, and only the first failure
  // is shown.
  const Case cases[] = {
      {"a:b", "", "", "0", "2", "Invalid separator specified. Please enter a different character."},
      {"\\", "", "", "1", "64", "Invalid separator specified. Please enter a different character."},
      {"_", "E|", "", "0", "2", "Invalid prefix specified. Please enter a different prefix."},
      {"_", "", "A?", "1", "64", "Invalid prefix specified. Please enter a different prefix."},
      {"_", "", "", "0", "2", "Invalid starting index specified. The value should be greater than zero."},
      {"_", "", "", "x", "64", "Invalid starting index specified. The value should be greater than zero."},
      {"_", "", "", "1", "2", "Maximum allowed file name length should be within 3...240 range."},
      {"_", "", "", "1", "241", "Maximum allowed file name length should be within 3...240 range."},
      {"_", "", "", "1", "64",
       "Please specify at least one file name component or uncheck \"Rename Files Using Metadata\" option."},
  };
  Click(dialog_, D::kIdRenameFiles, true);
  for (const Case& c : cases) {
    site_.messages.clear();
    dialog_.SetText(D::kIdSeparator, c.separator);
    dialog_.SetText(D::kIdPrefixForFiles, c.filePrefix);
    dialog_.SetText(D::kIdPrefixForAttachments, c.attachmentPrefix);
    dialog_.SetText(D::kIdStartingNumber, c.start);
    dialog_.SetText(D::kIdMaxLength, c.maxLength);
    EXPECT_FALSE(dialog_.OnOK());
    EXPECT_EQ(site_.messages, std::vector<std::string>{c.message});
  }
  // No refused OK changed the options or the length, which is still 64.
  EXPECT_EQ(job_.RenamingOptions, CRenamingOptions());
  EXPECT_EQ(job_.MaxFilenameLength, 64);
}

TEST_F(RenamingOptionsTest, OKSetsBothFlagsOfEachCheckBox) {
  Click(dialog_, D::kIdAutoNumber, true);
  Click(dialog_, D::kIdRenameFiles, true);
  dialog_.pick = "<Subject>";
  dialog_.OnCommand(D::kIdAddField);
  dialog_.SetText(D::kIdStartingNumber, "5");
  dialog_.SetText(D::kIdSeparator, "-");
  dialog_.SetText(D::kIdPrefixForFiles, "E");
  dialog_.SetText(D::kIdPrefixForAttachments, "A");
  dialog_.SetText(D::kIdMaxLength, "240");
  dialog_.Select(D::kIdDateFormat, 6);
  ASSERT_TRUE(dialog_.OnOK());
  const CRenamingOptions& options = job_.RenamingOptions;
  // Each check box sets both the email flag and the attachment flag.
  EXPECT_TRUE(options.AutoNumberEmails && options.AutoNumberAttachments);
  EXPECT_TRUE(options.RenameFiles && options.RenameAttachments);
  EXPECT_EQ(options.StartingNumber, 5);
  EXPECT_EQ(options.FieldSeparator, "-");
  EXPECT_EQ(options.PrefixForEmails, "E");
  EXPECT_EQ(options.PrefixForAttachments, "A");
  EXPECT_EQ(options.NameParts, std::vector<std::string>{"<Subject>"});
  // Date format index 6 is stored as 7, so the stored value is the index plus one.
  EXPECT_EQ(options.DateFormat, 7);
  EXPECT_EQ(job_.MaxFilenameLength, 240);

  dialog_.Select(D::kIdDateFormat, -1);
  ASSERT_TRUE(dialog_.OnOK());
  // With no date format selected, OK stores 1, the first format.
  EXPECT_EQ(job_.RenamingOptions.DateFormat, 1);
}

TEST_F(RenamingOptionsTest, StaticTextRefusesWhatCannotStandInAFileName) {
  const std::string bad = "Text contains one of the characters that are not allowed in file names.";
  struct Case {
    std::string text;
    const char* message;  // nullptr: accepted
  };
  // An empty text is refused with its own message, while a backslash and a text of only blanks
  // with a dash are accepted.
  std::vector<Case> cases = {{"", "Please enter text."}, {"a\\b", nullptr}, {" - ", nullptr}};
  // Each of these characters alone makes a text refused.
  for (char c : std::string("\"/*?<>:|\t\n\r")) cases.push_back({std::string("x") + c, bad.c_str()});
  for (const Case& c : cases) {
    CDlgAddStaticText dialog;
    site_.messages.clear();
    Open(dialog, site_);
    dialog.SetText(CDlgAddStaticText::kIdText, c.text);
    EXPECT_EQ(dialog.OnOK(), c.message == nullptr) << c.text;
    if (c.message) {
      EXPECT_EQ(site_.messages, std::vector<std::string>{c.message});
    }
  }
  // A refused text adds nothing.
  Click(dialog_, D::kIdRenameFiles, true);
  AddText("a:b");
  // The child dialog was shown but refused the text, so no component was added.
  EXPECT_TRUE(dialog_.Components().empty());
  EXPECT_EQ(site_.children.back(), "Add Static Text");
}

}  // namespace
}  // namespace tessarin
