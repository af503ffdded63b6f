/*
 * Tests how extracted files are named: FormatNameDate, names composed from metadata fields and
 * fixed text, and numbering of files and their attachments. Each fixture test uses a fresh mkdtemp
 * folder. File writes a file whose content is its own name, so after renaming a test can tell
 * which original ended up where. options_ refers to job_'s RenamingOptions, so setting it changes
 * the job passed beside it. RenameExtractedFiles edits records in place: path takes the new
 * location and name the old full path, and children are visited too.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/FileRenamer.h"
#include "plugin/frame/Log.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

TEST(FileRenamerDates, DatesAreWrittenInTheChosenFormat) {
  const char* const expected[] = {
      "20240307 093005",     "20240307",   "03-07-2024",          "03-07-2024 09_30_05", "07-03-2024",
      "07-03-2024 09_30_05", "2024-03-07", "2024-03-07 09_30_05", "2024-07-03",          "2024-07-03 09_30_05",
      "20240307 0930"};
  for (int format = 1; format <= 11; ++format)
    EXPECT_EQ(FormatNameDate("D:20240307093005+01'00'", format), expected[format - 1]) << format;
  // A month/day/year date with a time is read as well.
  EXPECT_EQ(FormatNameDate("12/25/2023 10:00:00", 7), "2023-12-25");
  // Text not taken as a date comes back unchanged.
  for (const char* notADate : {"", "Budget", "D:2024", "3/4/2023"}) EXPECT_EQ(FormatNameDate(notADate, 7), notADate);
  // Format 0 leaves the date as given.
  EXPECT_EQ(FormatNameDate("D:20240307093005", 0), "D:20240307093005");
}

class FileRenamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "renamer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file with its own name as content, and its record.
  CEmbeddedFileInfo File(const std::string& name, std::vector<std::pair<std::string, std::string>> metadata = {}) {
    std::ofstream(dir_ + name) << name;
    CEmbeddedFileInfo record;
    record.path = dir_ + name;
    record.name = name;
    record.metadata = std::move(metadata);
    return record;
  }
  std::string Content(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  CJobSettings job_;
  CRenamingOptions& options_ = job_.RenamingOptions;
};

TEST_F(FileRenamerTest, ComposesNamesFromMetadataAndStaticText) {
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>", "-", "<Date>"};
  options_.DateFormat = 7;
  std::vector<CEmbeddedFileInfo> files = {File("x.msg", {{"Subject", "Budget"}, {"Date", "D:20240307120000"}})};
  ASSERT_TRUE(RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr));
  EXPECT_EQ(files[0].path, dir_ + "Budget-2024-03-07.msg");
  // name now holds the old full path, not the bare name.
  EXPECT_EQ(files[0].name, dir_ + "x.msg");
  EXPECT_EQ(Content(files[0].path), "x.msg");
  EXPECT_EQ(Names(), std::vector<std::string>{"Budget-2024-03-07.msg"});
}

TEST_F(FileRenamerTest, SameComposedNameNeverReplacesAFile) {
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>"};
  // Budget.msg already exists, so both files get numbered names instead of replacing it.
  File("Budget.msg");
  std::vector<CEmbeddedFileInfo> files = {File("a.msg", {{"Subject", "Budget"}}),
                                          File("b.msg", {{"Subject", " Budget "}})};
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  EXPECT_EQ(files[0].path, dir_ + "Budget (1).msg");
  EXPECT_EQ(files[1].path, dir_ + "Budget (2).msg");
  EXPECT_EQ(Content(files[1].path), "b.msg");
  EXPECT_EQ(Content(dir_ + "Budget.msg"), "Budget.msg");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Budget (1).msg", "Budget (2).msg", "Budget.msg"}));
}

TEST_F(FileRenamerTest, AFileAlreadyCarryingItsComposedNameStays) {
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>"};
  // The file already has the composed name, so it keeps it without a " (1)" suffix.
  std::vector<CEmbeddedFileInfo> files = {File("Budget.msg", {{"Subject", "Budget"}})};
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  EXPECT_EQ(files[0].path, dir_ + "Budget.msg");
  EXPECT_EQ(Names(), std::vector<std::string>{"Budget.msg"});
}

TEST_F(FileRenamerTest, ComposedNamesAreValidAndCutBeforeTheExtension) {
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>"};
  // The limit counts characters of the part before the extension, so "été à Pari" is ten
  // characters though more bytes.
  job_.MaxFilenameLength = 10;
  struct Case {
    std::string subject;
    std::string name;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", "abcdefghij.pdf"},
      {"Re: a/b", "Re_ a_b.pdf"},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA0 Paris!", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Pari.pdf"},
      {"   ", "f3.pdf"},
      {"", "f4.pdf"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<CEmbeddedFileInfo> files = {File("f" + std::to_string(i) + ".pdf", {{"Subject", cases[i].subject}})};
    RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
    EXPECT_EQ(files[0].path, dir_ + cases[i].name) << cases[i].subject;
    EXPECT_TRUE(fs::exists(files[0].path));
  }
}

TEST_F(FileRenamerTest, AttachmentsBorrowTheirParentsFieldsWhenAskedTo) {
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>", " ", "<Original Filename>"};
  CEmbeddedFileInfo parent = File("mail.msg", {{"Subject", "Budget"}, {"Original Filename", "mail"}});
  parent.children = {File("a.pdf", {{"Original Filename", "table"}})};
  parent.children[0].children = {File("b.txt", {{"Subject", "Inner"}})};
  std::vector<CEmbeddedFileInfo> files = {parent};

  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  EXPECT_EQ(files[0].path, dir_ + "Budget mail.msg");
  // Without RenameAttachments the child keeps its path.
  EXPECT_EQ(files[0].children[0].path, dir_ + "a.pdf");

  options_.RenameAttachments = true;
  files = {parent};
  // The parent file was already moved by the first run, so its record is pointed at the new name.
  files[0].path = dir_ + "Budget mail.msg";
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  EXPECT_EQ(files[0].path, dir_ + "Budget mail.msg");
  // The child has no Subject and takes its parent's "Budget", while keeping its own "table".
  EXPECT_EQ(files[0].children[0].path, dir_ + "Budget table.pdf");
  EXPECT_EQ(files[0].children[0].name, dir_ + "a.pdf");
  // The grandchild's own parent lacks "Original Filename" too.
  EXPECT_EQ(files[0].children[0].children[0].path, dir_ + "Inner table.txt");
}

TEST_F(FileRenamerTest, NumbersFilesAndTheirAttachments) {
  options_.AutoNumberEmails = true;
  options_.StartingNumber = 5;
  std::vector<CEmbeddedFileInfo> files = {File("a.msg"), File("b.msg")};
  files[0].children = {File("x.pdf"), File("y.pdf")};
  files[0].children[1].children = {File("z.txt")};
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  // Numbers start at StartingNumber and take the form N__name; attachments are not numbered while
  // AutoNumberAttachments is off.
  EXPECT_EQ(files[0].path, dir_ + "5__a.msg");
  EXPECT_EQ(files[1].path, dir_ + "6__b.msg");
  EXPECT_EQ(files[0].children[0].path, dir_ + "x.pdf");

  options_.AutoNumberAttachments = true;
  options_.FieldSeparator = "-";
  options_.PrefixForEmails = "E";
  options_.PrefixForAttachments = "A";
  NumberFiles(files, options_, true, 0);
  // Numbering again prefixes the already numbered name with number, separator, email prefix and
  // separator.
  EXPECT_EQ(files[0].path, dir_ + "5-E-5__a.msg");
  EXPECT_EQ(files[1].path, dir_ + "6-E-6__b.msg");
  // An attachment gets its file's number, its own position counting from 1, then the prefix, each
  // joined by the separator.
  EXPECT_EQ(files[0].children[0].path, dir_ + "5-1-A-x.pdf");
  EXPECT_EQ(files[0].children[1].path, dir_ + "5-2-A-y.pdf");
  // Deeper attachments keep the number of the file they came with.
  EXPECT_EQ(files[0].children[1].children[0].path, dir_ + "5-1-A-z.txt");
}

TEST_F(FileRenamerTest, ComposedRenamingComesBeforeNumbering) {
  options_.RenameFiles = true;
  options_.AutoNumberEmails = true;
  options_.NameParts = {"<Subject>"};
  std::vector<CEmbeddedFileInfo> files = {File("a.msg", {{"Subject", "Budget"}})};
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  // The number is put on the composed name, so renaming ran first.
  EXPECT_EQ(files[0].path, dir_ + "1__Budget.msg");
  EXPECT_EQ(Names(), std::vector<std::string>{"1__Budget.msg"});
}

TEST_F(FileRenamerTest, AFileThatCannotMoveKeepsItsPathAndIsLogged) {
  const std::string log = dir_ + "log.txt";
  // The log is opened before the run and closed before its text is read.
  ASSERT_TRUE(OpenLog(log, false));
  options_.AutoNumberEmails = true;
  options_.AutoNumberAttachments = true;
  options_.RenameFiles = true;
  options_.NameParts = {"<Subject>"};
  // gone has no file on disk, so its rename fails: its path stays, its child is not renamed, and
  // the error is logged.
  CEmbeddedFileInfo gone;
  gone.path = dir_ + "gone.msg";
  gone.metadata = {{"Subject", "Budget"}};
  gone.children = {File("x.pdf")};
  std::vector<CEmbeddedFileInfo> files = {gone, File("b.msg")};
  RenameExtractedFiles(job_, files, options_, true, nullptr, nullptr);
  CloseLog();
  EXPECT_EQ(files[0].path, dir_ + "gone.msg");
  EXPECT_EQ(files[0].children[0].path, dir_ + "x.pdf");
  // The failed file still used number 1, so the next file gets 2.
  EXPECT_EQ(files[1].path, dir_ + "2__b.msg");
  EXPECT_NE(Content(log).find("Error renaming file: " + dir_ + "gone.msg to " + dir_ + "1__gone.msg"),
            std::string::npos);
}

}  // namespace
}  // namespace tessarin
