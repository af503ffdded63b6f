// The deduplication worksheet and its dialogs, and "tessarin deduplicate"
// run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dedup/CDlgCreateLoadFile.h"
#include "dedup/CDlgDedupInfo.h"
#include "dedup/CDlgDedupPreferences.h"
#include "dedup/WorksheetLoadFile.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FakeDialogSite.h"
#include "tests/support/HostFolderTest.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::ReadFile;
using testing::WriteFile;

using testing::Contains;

// The whole text is quoted by Reply(), so every reply contains it and the original can be marked
// as contained in a reply.
constexpr const char* kOriginal =
    "From: Ann Lee\nTo: Bob Ray\nSubject: Lease terms\n\nBob, the landlord accepts the revised lease terms for the "
    "warehouse on Pier Street, with the rent due on the first of each month.\nAnn\n";

// A short answer and a separator line above the quoted text, as in a reply; nesting Reply() quotes
// a reply in turn.
std::string Reply(const std::string& quoted) {
  return "Thank you, we sign on Friday.\n\n-----Original Message-----\n" + quoted;
}

// The cases expect an absolute path (drive letter or leading '/') with a known extension in any
// case, optionally followed by a comma and a label, with blanks and tabs trimmed around both; a
// relative path, the header line, an .exe file and an empty line are refused.
TEST(WorksheetLoadFileTest, LinesWithAPathAndAKnownExtension) {
  struct Case {
    const char* line;
    bool used;
    const char* path;
    const char* bates;
  } cases[] = {
      {"C:\\Docs\\a.pdf, ABC-0001", true, "C:\\Docs\\a.pdf", "ABC-0001"},
      {"  c:\\docs\\b.tiff  ", true, "c:\\docs\\b.tiff", ""},
      {"/cases/x/mail.TXT,DEF-2", true, "/cases/x/mail.TXT", "DEF-2"},
      {"/cases/x/mail.txt\t,\tDEF 3", true, "/cases/x/mail.txt", "DEF 3"},
      {"Docs\\a.pdf, ABC-0001", false, "", ""},
      {"Linked File,\tBates - Begin", false, "", ""},
      {"C:\\Docs\\a.exe, X", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string path;
    std::string bates;
    // ASSERT stops at the first wrong acceptance, since the path and label checks mean nothing
    // after it.
    ASSERT_EQ(ParseLoadFileLine(c.line, path, bates), c.used) << c.line;
    if (!c.used) continue;
    EXPECT_EQ(path, c.path) << c.line;
    EXPECT_EQ(bates, c.bates) << c.line;
  }
}

class WorksheetTest : public testing::HostFolderTest {
 protected:
  // Collects one column, by header text, from the top row down, so a whole column compares in one
  // expectation.
  std::vector<std::string> Column(const CDlgCreateLoadFile& sheet, const std::string& header) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < sheet.RowCount(); ++row) cells.push_back(sheet.Cell(row, header));
    return cells;
  }

  // The fake site records messages and questions, and hands out the save path and folder that file
  // and folder dialogs would ask for.
  testing::FakeDialogSite site_;
};

TEST_F(WorksheetTest, ExactCopiesAreMarkedAsTheyAreAdded) {
  // "same bytes\n" is 11 bytes, hence the sizes below.
  const std::string a = Write("a.txt", "same bytes\n");
  const std::string b = Write("b.txt", "same bytes\n");
  // The missing file gives no row, so only two rows remain.
  CDlgCreateLoadFile sheet({a, root_ + "/missing.txt", b}, "", "");
  testing::OpenOn(sheet, site_);
  ASSERT_EQ(sheet.RowCount(), 2u);
  // Exact copies are found as files are added, before any run: the later copy is marked duplicate,
  // unselected and pink.
  EXPECT_EQ(Column(sheet, "Is Duplicate"), (std::vector<std::string>{"No", "Yes"}));
  EXPECT_TRUE(sheet.IsSelected(0));
  EXPECT_FALSE(sheet.IsSelected(1));
  EXPECT_EQ(sheet.RowColour(1), CDlgCreateLoadFile::kPink);
  // The editable label starts as the file name without its extension.
  EXPECT_EQ(Column(sheet, "Bates (Editable)"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Column(sheet, "Size"), (std::vector<std::string>{"11", "11"}));
}

TEST_F(WorksheetTest, RunColoursDuplicatesAndFailures) {
  const std::string original = Write("original.txt", kOriginal);
  const std::string reply = Write("reply.txt", Reply(kOriginal));
  const std::string other = Write("other.txt", "minutes of the board meeting\n");
  const std::string eml = Write("broken.eml", "not a message\n");
  // Files that give no text say why: only what permissions keep from being
  // read is a permission error.
  const std::string empty = Write("empty.pdf", "");
  const std::string garbage = Write("garbage.pdf", "%PDF-1.4\n\x01\x02 not a document\n");
  const std::string locked = root_ + "/locked.pdf";
  WriteFile(root_ + "/open.pdf", testing::MakeLinkedPdf("locked", 1));
  // --extract=n forbids text extraction, so the file opens but gives no text; only this case, not
  // the empty or damaged ones, must give the permission message.
  ASSERT_EQ(
      std::system(("qpdf --encrypt '' owner 256 --extract=n -- '" + root_ + "/open.pdf' '" + locked + "'").c_str()), 0);
  CDlgCreateLoadFile sheet({original, reply, other, eml, empty, garbage, locked}, "", "");
  testing::OpenOn(sheet, site_);
  sheet.OnCommand(CDlgCreateLoadFile::kIdRun);
  // The original is the duplicate, contained in the reply that quotes it, while the reply stays
  // unique; failed rows are never duplicates and say why in Contained In.
  EXPECT_EQ(Column(sheet, "Is Duplicate"), (std::vector<std::string>{"Yes", "No", "No", "No", "No", "No", "No"}));
  EXPECT_EQ(Column(sheet, "Contained In"), (std::vector<std::string>{reply, "", "", "Unreadable file", "Empty file",
                                                                     "Unreadable file", "File permission error"}));
  EXPECT_EQ(sheet.RowColour(0), CDlgCreateLoadFile::kPink);
  EXPECT_EQ(sheet.RowColour(1), CDlgCreateLoadFile::kWhite);
  // Rows 3 to 6 are the four failures, all yellow.
  for (std::size_t row = 3; row < 7; ++row) EXPECT_EQ(sheet.RowColour(row), CDlgCreateLoadFile::kYellow) << row;
  EXPECT_EQ(sheet.FailedCount(), 4u);
  // One message sums up the duplicates, and a second numbers the failures by file name in input
  // order.
  ASSERT_EQ(site_.messages.size(), 2u);
  EXPECT_EQ(site_.messages[0],
            "1 possible duplicate documents(s) have been detected.\nAll records that correspond to duplicate documents "
            "will be marked with red.");
  EXPECT_EQ(site_.messages[1],
            "The following errors occured during the processing:\n1. Cannot compute text fingerprint for broken.eml\n"
            "2. Cannot compute text fingerprint for empty.pdf\n3. Cannot compute text fingerprint for garbage.pdf\n"
            "4. Cannot compute text fingerprint for locked.pdf");

  // Only the row marked Yes goes; the failed rows stay.
  sheet.OnCommand(CDlgCreateLoadFile::kIdRemoveDuplicates);
  EXPECT_EQ(Column(sheet, "Path"), (std::vector<std::string>{reply, other, eml, empty, garbage, locked}));
}

// With the threshold at 0 any two fingerprints count as a match, so all files but one are marked
// duplicate, and the one left is the one with the most bits, the later of two that tie.
TEST_F(WorksheetTest, ThresholdZeroLeavesOnlyTheFileWithMostBits) {
  DedupSettings settings;
  settings.MinProbability = 0;
  const std::string path = root_ + "/settings.cfs";
  ASSERT_TRUE(settings.Save(path));
  std::vector<std::string> files = {Write("1.txt", "alpha beta gamma delta\n"), Write("2.txt", "one two three\n"),
                                    Write("3.txt", "red green blue yellow\n"), Write("4.txt", "x y\n")};
  // The third argument is the settings file the sheet reads, so the saved threshold applies to
  // this run.
  CDlgCreateLoadFile sheet(files, "", path);
  testing::OpenOn(sheet, site_);
  sheet.OnCommand(CDlgCreateLoadFile::kIdRun);
  // 1 and 3 tie on bits: the later stays.
  EXPECT_EQ(Column(sheet, "Is Duplicate"), (std::vector<std::string>{"Yes", "Yes", "No", "Yes"}));
}

TEST_F(WorksheetTest, ListsLoadFilesAndCopies) {
  const std::string a = Write("in/a.txt", "letter about the lease\n");
  const std::string b = Write("in/b.txt", "letter about the lease\n");
  const std::string c = Write("in/c.txt", "an unrelated invoice\n");
  CDlgCreateLoadFile sheet({a, b, c}, "", "");
  testing::OpenOn(sheet, site_);

  // Before a run the lists of unique or duplicate files ask first.
  site_.savePath = root_ + "/unique.csv";
  // No file appears, so the question stopped the save.
  sheet.OnCommand(CDlgCreateLoadFile::kIdSaveUnique);
  EXPECT_FALSE(fs::exists(root_ + "/unique.csv"));
  EXPECT_EQ(site_.questions.back(),
            "The current set of files has not been deduplicated yet. Do you want to proceed with save?");

  sheet.OnCommand(CDlgCreateLoadFile::kIdRun);
  site_.savePath = root_ + "/ALL.TXT";
  // After the run a and b match and a is marked duplicate, contained in b; the .TXT name yields
  // tab-separated lines ending in CR LF.
  sheet.OnCommand(CDlgCreateLoadFile::kIdSaveAll);
  const std::string all = ReadFile(root_ + "/ALL.TXT");
  EXPECT_TRUE(Contains(all, "Filename\tPath\tIs Duplicate\tContained In\tSize\tModified\tMD5\tBates (Editable)\r\n"))
      << all;
  EXPECT_TRUE(Contains(all, "a.txt\t" + a + "\tYes\t" + b + "\t")) << all;
  EXPECT_EQ(site_.questions.back(), "3 record(s) have been saved.\nDo you want to open the output file?");
  site_.savePath = root_ + "/dups.xml";
  // Only a is a duplicate, hence one record; the .xml name yields a spreadsheet workbook.
  sheet.OnCommand(CDlgCreateLoadFile::kIdSaveDuplicates);
  EXPECT_TRUE(Contains(ReadFile(root_ + "/dups.xml"), "<ss:Workbook"));
  EXPECT_EQ(site_.questions.back(), "1 record(s) have been saved.\nDo you want to open the output file?");

  // A load file of the selected records (b, an exact copy, was unselected
  // when added) reads back the same.
  site_.savePath = root_ + "/LoadFile.txt";
  sheet.OnCommand(CDlgCreateLoadFile::kIdSaveLoadFile);
  EXPECT_EQ(site_.messages.back(), "2 file record(s) have been saved into load file.");
  // The load file is a header line, then path, comma and label per selected row, in row order.
  EXPECT_EQ(ReadFile(root_ + "/LoadFile.txt"), "Linked File,\tBates - Begin\r\n" + a + ",a\r\n" + c + ",c\r\n");
  EXPECT_EQ(ReadLoadFile(root_ + "/LoadFile.txt"),
            (std::vector<std::pair<std::string, std::string>>{{a, "a"}, {c, "c"}}));

  // Copies never overwrite: a folder holding the same names keeps both.
  const std::string target = root_ + "/out";
  fs::create_directories(target);
  WriteFile(target + "/c.txt", "older file\n");
  site_.folder = target;
  // The unique rows are b and c; c.txt already exists in the target, so the older file is kept and
  // the copy becomes c_1.txt.
  sheet.OnCommand(CDlgCreateLoadFile::kIdCopyUnique);
  EXPECT_EQ(site_.messages.back(), "2 out of 2 file(s) has been copied to a destination folder.");
  EXPECT_EQ(ReadFile(target + "/c.txt"), "older file\n");
  EXPECT_EQ(ReadFile(target + "/c_1.txt"), "an unrelated invoice\n");
  EXPECT_TRUE(fs::exists(target + "/b.txt"));
  // With no folder chosen, Copy Selected copies nothing and reports 0 of 0.
  site_.folder.clear();
  sheet.OnCommand(CDlgCreateLoadFile::kIdCopySelected);
  EXPECT_EQ(site_.messages.back(), "0 out of 0 file(s) has been copied to a destination folder.");
}

TEST_F(WorksheetTest, PreferencesRefuseBadPatternsAndThresholds) {
  struct Case {
    int control;
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {
      {CDlgDedupPreferences::kIdHeaderRegex, "(open", "Invalid regular expression for removing the email headers."},
      {CDlgDedupPreferences::kIdHeaderRegex, "", "Invalid regular expression for removing the email headers."},
      {CDlgDedupPreferences::kIdExtraRegex, "[x", "Invalid regular expression for removing an unwanted text."},
      {CDlgDedupPreferences::kIdThreshold, "1.5", "Please enter a number between 0.0 and 1.0."},
      {CDlgDedupPreferences::kIdThreshold, "-0.1", "Please enter a number between 0.0 and 1.0."},
      {CDlgDedupPreferences::kIdThreshold, "0.5x", "Please enter a number."},
      {CDlgDedupPreferences::kIdThreshold, "0", ""},
      {CDlgDedupPreferences::kIdThreshold, "1", ""},
  };
  for (const Case& c : cases) {
    DedupSettings settings;
    CDlgDedupPreferences dialog(settings);
    testing::FakeDialogSite site;
    testing::OpenOn(dialog, site);
    // Each case types into one control and presses OK; a refused entry shows exactly one message
    // and OnOK returns false. An empty header pattern is refused like an invalid one, and a
    // threshold must read whole as a number from 0 to 1, both ends allowed.
    dialog.SetText(c.control, c.text);
    const bool accepted = dialog.OnOK();
    EXPECT_EQ(accepted, std::string(c.message).empty()) << c.text;
    if (accepted) {
      // stod of the accepted text shows the threshold is stored as typed.
      EXPECT_EQ(settings.MinProbability, std::stod(c.text));
    } else {
      EXPECT_EQ(site.messages, (std::vector<std::string>{c.message})) << c.text;
    }
  }

  // Set Defaults puts back patterns, threshold, stop words and recomputing only.
  DedupSettings changed;
  changed.HeaderRegex = "x";
  changed.MinProbability = 0.5;
  changed.RemoveStopWords = changed.AlwaysRecomputeFingerprints = changed.MatchCase = true;
  CDlgDedupPreferences dialog(changed);
  testing::FakeDialogSite site;
  testing::OpenOn(dialog, site);
  dialog.OnCommand(CDlgDedupPreferences::kIdSetDefaults);
  ASSERT_TRUE(dialog.OnOK());
  DedupSettings expected;
  expected.MatchCase = true;
  // MatchCase keeps its changed value, so the expected settings are the defaults with MatchCase
  // still true.
  EXPECT_EQ(changed, expected);
}

TEST_F(WorksheetTest, StartDialogTakesSupportedFilesOfFolders) {
  Write("case/a.pdf", "x");
  Write("case/sub/b.MSG", "x");
  Write("case/sub/c.eml", "x");
  Write("case/d.txt.fgprint2", "x");
  Write("case/e.doc", "x");
  CDlgDedupInfo start;
  testing::OpenOn(start, site_);
  site_.folder = root_ + "/case";
  start.OnCommand(CDlgDedupInfo::kIdAddFolder);
  // Add Folder walks subfolders and keeps .pdf, .msg and .eml files, whatever the case of the
  // extension; the .fgprint2 fingerprint file and the .doc file are left out.
  EXPECT_EQ(start.Files(),
            (std::vector<std::string>{root_ + "/case/a.pdf", root_ + "/case/sub/b.MSG", root_ + "/case/sub/c.eml"}));
  CDlgDedupInfo empty;
  testing::OpenOn(empty, site_);
  // OK with no files is refused with a message.
  EXPECT_FALSE(empty.OnOK());
  EXPECT_EQ(site_.messages.back(), "No input PDF files selected.");
}

// --- The command line -----------------------------------------------------------

class DeduplicateProgramTest : public WorksheetTest {
 protected:
  // Config and data homes go under the test's root, and the opener variable names the command
  // true, so opening an output file after a run does nothing and succeeds.
  testing::ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunTessarin(
        arguments,
        {{"XDG_CONFIG_HOME", root_ + "/config"}, {"XDG_DATA_HOME", root_ + "/data"}, {"TESSARIN_OPENER", "true"}});
  }
};

TEST_F(DeduplicateProgramTest, CorpusAndQuotedRepliesFromTheCommandLine) {
  const std::string corpus = TESSARIN_CORPUS;
  const std::string in = root_ + "/in";
  fs::create_directories(in + "/mail");
  for (const char* name : {"msg/TxtSampleEmail.msg", "msg/EmailWith2Attachments.msg"})
    fs::copy_file(corpus + "/" + name, in + "/mail/" + fs::path(name).filename().string());
  // An exact copy of a message, a copy of a PDF and a copy of a message file under another name,
  // beside three texts each quoting the one before.
  fs::copy_file(corpus + "/msg/TxtSampleEmail.msg", in + "/copy of TxtSampleEmail.msg");
  fs::copy_file(corpus + "/info_text/multicolumn.pdf", in + "/multicolumn.pdf");
  fs::copy_file(corpus + "/info_text/multicolumn.pdf", in + "/multicolumn copy.pdf");
  fs::copy_file(corpus + "/eml/japanese_shift_jis.eml", in + "/mail/japanese_shift_jis.eml");
  fs::copy_file(corpus + "/eml/japanese_shift_jis.eml", in + "/forwarded.eml");
  fs::copy_file(corpus + "/eml/attachment_only_email.eml", in + "/mail/attachment_only_email.eml");
  Write("in/original.txt", kOriginal);
  Write("in/reply.txt", Reply(kOriginal));
  Write("in/reply to reply.txt", Reply(Reply(kOriginal)));

  const testing::ProgramResult result = Run({"deduplicate", "-o", root_ + "/list.csv", in});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Five duplicates: the copied message, the copied PDF, the forwarded message, the original and
  // the first reply.
  EXPECT_TRUE(Contains(result.err, "5 possible duplicate documents(s) have been detected.")) << result.err;
  const std::string list = ReadFile(root_ + "/list.csv");
  EXPECT_TRUE(Contains(list, "Filename,Path,Is Duplicate,Contained In,Size,Modified,MD5,Bates (Editable)\r\n"));
  EXPECT_TRUE(Contains(
      list, "copy of TxtSampleEmail.msg," + in + "/copy of TxtSampleEmail.msg,Yes," + in + "/mail/TxtSampleEmail.msg,"))
      << list;
  // Both the original and the first reply are contained in the reply to the reply, the text that
  // quotes all of them.
  EXPECT_TRUE(Contains(list, "original.txt," + in + "/original.txt,Yes," + in + "/reply to reply.txt,")) << list;
  EXPECT_TRUE(Contains(list, "reply.txt," + in + "/reply.txt,Yes," + in + "/reply to reply.txt,")) << list;
  EXPECT_TRUE(Contains(list, "multicolumn copy.pdf," + in + "/multicolumn copy.pdf,Yes," + in + "/multicolumn.pdf,"))
      << list;
  EXPECT_TRUE(Contains(list, "EmailWith2Attachments.msg," + in + "/mail/EmailWith2Attachments.msg,No,,")) << list;
  EXPECT_TRUE(Contains(list, "forwarded.eml," + in + "/forwarded.eml,Yes," + in + "/mail/japanese_shift_jis.eml,"))
      << list;
  // Fingerprints are stored beside the input as .fgprint2 files.
  EXPECT_TRUE(fs::exists(in + "/multicolumn.pdf.fgprint2"));

  // Preferences given on the command line are used, and kept only with the
  // saved settings; a refused one stops with status 2.
  const std::string kept = root_ + "/config/Norvane/Tessarin/TessarinDeduplication.cfs";
  // Threshold 1 with equal character counts required finds 3; options given this way apply to this
  // run only, so no settings file is written.
  const testing::ProgramResult strict = Run({"deduplicate", "--threshold=1", "--same-character-count", in});
  EXPECT_EQ(strict.exitCode, 0) << strict.err;
  EXPECT_TRUE(Contains(strict.err, "3 possible duplicate documents(s) have been detected.")) << strict.err;
  EXPECT_FALSE(fs::exists(kept));
  // With --settings=saved the same options are written to the settings file under the config home.
  EXPECT_EQ(Run({"--settings=saved", "deduplicate", "--threshold=1", "--same-character-count", in}).exitCode, 0);
  EXPECT_TRUE(fs::exists(kept));
  // A threshold above 1 and an output name ending in .pdf are both refused with status 2.
  EXPECT_EQ(Run({"deduplicate", "--threshold=2", in}).exitCode, 2);
  EXPECT_EQ(Run({"deduplicate", "-o", root_ + "/list.pdf", in}).exitCode, 2);
}

TEST_F(DeduplicateProgramTest, LoadFileAndUnreadableFiles) {
  const std::string a = Write("a.txt", "letter about the lease\n");
  const std::string b = Write("b.txt", "letter about the lease\n");
  // The header and the junk line are skipped; a and b come in from the load file with their
  // labels, and the message file is added from the command line.
  Write("list.txt", "Linked File,\tBates - Begin\n" + a + ",ABC-1\n" + b + ",ABC-2\njunk line\n");
  const std::string eml = Write("m.eml", "not read in this build\n");
  const testing::ProgramResult result =
      Run({"deduplicate", "--load-file", root_ + "/list.txt", "-o", root_ + "/out.txt", eml});
  // Status 3: the run finished but the message file gave no fingerprint.
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_TRUE(Contains(result.err, "Cannot compute text fingerprint for m.eml")) << result.err;
  const std::string list = ReadFile(root_ + "/out.txt");
  EXPECT_TRUE(Contains(list, "m.eml\t" + eml + "\tNo\tUnreadable file\t")) << list;
  EXPECT_TRUE(Contains(list, "a.txt\t" + a + "\tYes\t" + b + "\t")) << list;
  // The label from the load file is kept in the last column.
  EXPECT_TRUE(Contains(list, "\tABC-2\r\n")) << list;

  // Copies go to the folder the option names, after the run.
  const testing::ProgramResult copied =
      Run({"deduplicate", "--copy-unique-files-to-folder=" + root_ + "/unique", a, b});
  EXPECT_EQ(copied.exitCode, 0) << copied.err;
  EXPECT_TRUE(Contains(copied.err, "1 out of 1 file(s) has been copied to a destination folder.")) << copied.err;
  EXPECT_TRUE(fs::exists(root_ + "/unique/b.txt"));

  // Nothing could be done: one file, or no file with a fingerprint.
  const std::string other = Write("n.eml", "not read either\n");
  // Status 1 when there is nothing to compare: one file, or files with no fingerprint; no input at
  // all is a usage error, status 2.
  const testing::ProgramResult one = Run({"deduplicate", a});
  EXPECT_EQ(one.exitCode, 1) << one.err;
  EXPECT_TRUE(Contains(one.err, "You need to have at least two files for this operation.")) << one.err;
  EXPECT_EQ(Run({"deduplicate", eml, other}).exitCode, 1);
  EXPECT_EQ(Run({"deduplicate"}).exitCode, 2);
}

}  // namespace
}  // namespace tessarin
