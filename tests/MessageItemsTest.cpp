// E-mail messages among a portfolio's files are converted by the program's
// own message rendering, never stubbed: the EML as its body (or header
// block) with its attachments, the MSG as its body file with its files.
// "convert" merges items and attachments; "tiff-text" exports the converted
// attachments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::Contains;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

constexpr char kEml[] =
    "From: Ann Lee <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Hearing\r\n"
    "Date: Tue, 01 Mar 2005 14:09:25 +0100\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
    "--B\r\nContent-Type: text/plain\r\n\r\nThe hearing moved to Monday.\r\n"
    "--B\r\nContent-Type: text/plain; name=\"agenda.txt\"\r\nContent-Disposition: attachment\r\n\r\n"
    "Agenda item one\r\n--B--\r\n";
// Only an attachment: the header block is the message's page.
constexpr char kScanOnlyEml[] =
    "From: copier@example.com\r\nSubject: Scan from the copier\r\nMIME-Version: 1.0\r\n"
    "Content-Type: application/octet-stream; name=\"scan.bin\"\r\nContent-Disposition: attachment\r\n\r\nbytes\r\n";

class MessageItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
    const std::string src = root_ + "/src/";
    fs::create_directories(src);
    WriteFile(src + "hearing.eml", kEml);
    WriteFile(src + "scan-only.eml", kScanOnlyEml);
    testing::WriteMessageFile(src + "outlook.msg",
                              {testing::UnicodeProperty(0x0037, "Outlook memo"),
                               testing::UnicodeProperty(0x1000, "The deposition is on Friday."),
                               testing::FileAttachment(0, "exhibit.txt", "Exhibit text")});
    // A cover letter that carries a message as its own attachment.
    CAcrobatDoc cover;
    ASSERT_TRUE(cover.CreateNew());
    ASSERT_TRUE(cover.AddBlankPage(-1));
    ASSERT_TRUE(cover.AttachFile(src + "scan-only.eml", ""));
    ASSERT_TRUE(cover.SaveAs(src + "cover.pdf"));
    CAcrobatDoc portfolio;
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (const char* name : {"hearing.eml", "outlook.msg", "cover.pdf"}) ASSERT_TRUE(portfolio.AttachFile(src + name, ""));
    ASSERT_TRUE(portfolio.SaveAs(root_ + "/Case.pdf"));
  }
  void TearDown() override { fs::remove_all(root_); }

  // MSG items stay whole (not expanded into their files) so that they reach
  // the conversion as messages.
  ProgramResult Run(const std::string& command, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--no", command, "-o", root_ + "/out", "--expand=no"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(root_ + "/Case.pdf");
    return RunTessarin(arguments, {{"XDG_CONFIG_HOME", root_ + "/config"},
                                   {"XDG_DATA_HOME", root_ + "/data"},
                                   {"TESSARIN_OPENER", "true"}});
  }

  std::string root_;
};

const std::vector<std::string> kMessageTexts = {"The hearing moved to Monday.", "From: Ann Lee <ann@example.com>",
                                                "Attachment 1: agenda.txt",     "The deposition is on Friday.",
                                                "Subject: Outlook memo",        "Subject: Scan from the copier",
                                                "Attachment 1: scan.bin"};

TEST_F(MessageItemsTest, ConvertRendersMessagesIntoTheMergedFile) {
  const ProgramResult result =
      Run("convert", {"--insert-stub-pages-in-place-of-attachments-that-did-not-convert"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string merged = root_ + "/out/Converted To PDF.pdf";
  const std::string text = CommandOutput("pdftotext -enc UTF-8 '" + merged + "' - 2>/dev/null");
  for (const std::string& expected : kMessageTexts) EXPECT_TRUE(Contains(text, expected)) << expected << "\n" << text;
  EXPECT_FALSE(Contains(text, "cannot be converted to PDF format")) << text;
  // The work folders of the renderings are gone.
  for (const auto& entry : fs::recursive_directory_iterator(root_ + "/out"))
    EXPECT_FALSE(Contains(entry.path().string(), "(work)")) << entry.path();
}

// The message attached to the cover letter is exported as its pages.
TEST_F(MessageItemsTest, TiffTextExportsTheMessagesPages) {
  const ProgramResult result = Run("tiff-text", {});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::string text;
  for (const auto& entry : fs::directory_iterator(root_ + "/out/TIFF and TEXT"))
    if (entry.path().extension() == ".txt") text += ReadFile(entry.path().string());
  for (const char* expected : {"Subject: Scan from the copier", "Attachment 1: scan.bin"})
    EXPECT_TRUE(Contains(text, expected)) << expected << "\n" << text;
  EXPECT_FALSE(Contains(text, "cannot be converted to PDF format")) << text;
}

}  // namespace
}  // namespace tessarin
