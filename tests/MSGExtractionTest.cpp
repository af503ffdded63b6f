// Outlook messages in extraction jobs, run as a user runs "tessarin": inside
// portfolios and as inputs of their own, honest and hostile.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/convert/OfficeConverter.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kCorpus = std::string(TESSARIN_CORPUS) + "/msg/";

// Every file below root, by path.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

std::string Md5(const std::string& bytes) {
  std::string digest;
  MD5OfString(bytes, digest);
  return digest;
}

std::multiset<std::string> DigestsBelow(const std::string& root) {
  std::multiset<std::string> digests;
  for (const std::string& file : FilesBelow(root)) digests.insert(Md5(ReadFile(file)));
  return digests;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Expected {
  std::size_t messages = 0;                    // the message and those attached to it
  std::vector<std::string> attachmentDigests;  // of the files attached, at any depth
};

// What the independent reader found in a corpus message.
Expected ExpectedOf(const MessageTable& rows) {
  Expected expected;
  for (const auto& [key, value] : rows) {
    if (EndsWith(key, "subject")) ++expected.messages;
    if (EndsWith(key, "attachment")) expected.attachmentDigests.push_back(value.substr(value.rfind('|') + 1));
  }
  return expected;
}

// Body files written into the message's folder: RTF, or UTF-8 text that
// starts with the header block.
std::size_t BodyFiles(const std::string& folder, const std::string& extension) {
  std::size_t count = 0;
  for (const std::string& file : FilesBelow(folder)) {
    const std::string content = ReadFile(file);
    if (EndsWith(file, extension) && (content.starts_with("{\\rtf1") || content.starts_with("\xEF\xBB\xBF_____")))
      ++count;
  }
  return count;
}

class MSGExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempFolder() + "/"; }

  // Without conversion unless options are given (the conversion options
  // are only offered with conversion on).
  ProgramResult Extract(const std::string& input, const std::vector<std::string>& options = {"--convert=no"}) {
    std::vector<std::string> arguments = {"--no", "extract", "-o", dir_ + "out"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(input);
    // Settings of their own: options given here are remembered.
    return RunTessarin(arguments, {{"XDG_CONFIG_HOME", dir_ + "config"}});
  }

  std::string dir_;
};

TEST_F(MSGExtractionTest, PortfolioOfTheCorpusYieldsEveryBodyAndAttachment) {
  const std::map<std::string, MessageTable> tables = CorpusMessageTables();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [name, rows] : tables) files.emplace_back(name, ReadFile(kCorpus + name));
  WriteFile(dir_ + "case.pdf", PortfolioPdfOf(files));

  const ProgramResult result = Extract(dir_ + "case.pdf");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  for (const auto& [name, rows] : tables) {
    const std::string folder = dir_ + "out/" + name + ".fld";
    ASSERT_TRUE(fs::is_directory(folder)) << name;
    const Expected expected = ExpectedOf(rows);
    // A body per message: RTF where the message has one.
    EXPECT_EQ(BodyFiles(folder, ".rtf") + BodyFiles(folder, ".txt"), expected.messages) << name;
    const std::multiset<std::string> written = DigestsBelow(folder);
    for (const std::string& digest : expected.attachmentDigests)
      EXPECT_EQ(written.count(digest), 1u) << name << ": no attachment with MD5 " << digest;
    EXPECT_EQ(written.size(), expected.messages + expected.attachmentDigests.size()) << name;
  }
  const std::string report = ReadFile(dir_ + "out/PDF Portfolio Extraction Report.htm");
  EXPECT_NE(report.find("Expanding a compound file: "), std::string::npos);
}

TEST_F(MSGExtractionTest, MessageInputWithTextBodies) {
  const std::string name = "EmailWithInnerMailAndAttachments.msg";
  const Expected expected = ExpectedOf(CorpusMessageTables().at(name));
  const ProgramResult result =
      Extract(kCorpus + name, {"--convert=yes", "--convert-msg-messages-via-their-rtf-body=no"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string folder = dir_ + "out/" + name + ".fld/";
  EXPECT_EQ(BodyFiles(folder, ".txt"), expected.messages);
  const std::string outer = ReadFile(folder + "Outer mail.txt");
  EXPECT_NE(outer.find("Subject: Outer mail\r\nSent: \r\nAttachment 1: OUTER 1.pdf\r\nAttachment 2: OUTER 2.pdf\r\n"
                       "Attachment 3: Inner mail\r\n"),
            std::string::npos)
      << outer;
  EXPECT_TRUE(outer.ends_with("\r\n\r\nOuter mail\r\n")) << outer;
  const std::multiset<std::string> written = DigestsBelow(folder);
  for (const std::string& digest : expected.attachmentDigests) EXPECT_EQ(written.count(digest), 1u) << digest;
  // The input stays as it was, and nothing is written beside it.
  EXPECT_FALSE(fs::exists(kCorpus + name + ".fld"));
}

TEST_F(MSGExtractionTest, HostileNamesStayInsideTheirFolder) {
  const std::string longName(10000, 'n');
  WriteMessageFile(
      dir_ + "hostile.msg",
      {UnicodeProperty(0x0037, "../../Subject\\with/separators"), FileAttachment(0, "../../escape.txt", "one"),
       FileAttachment(1, "/etc/passwd", "two"), FileAttachment(2, "..", "three"),
       FileAttachment(3, "a\\..\\..\\b.txt", "four"), FileAttachment(4, "bell\x07\x1b[2J.txt", "five"),
       FileAttachment(5, longName + ".txt", "six"), FileAttachment(6, "", "seven"),
       PropertyStream(0x1009, 0x0102, UncompressedRtfBody("{\\rtf1{\\fonttbl}body}")), PropertiesStream(32, {})});
  const ProgramResult result = Extract(dir_ + "hostile.msg");
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // Nothing new outside the output folder but the input itself (and the
  // settings); "../../" from the message's folder is dir_.
  for (const std::string& path : FilesBelow(dir_))
    EXPECT_TRUE(path == dir_ + "hostile.msg" || path.starts_with(dir_ + "out/") || path.starts_with(dir_ + "config/"))
        << path;
  std::multiset<std::string> contents;
  for (const std::string& file : FilesBelow(dir_ + "out/hostile.msg.fld")) {
    EXPECT_EQ(file.find("/.."), std::string::npos) << file;
    EXPECT_LE(fs::path(file).filename().string().size(), 255u);
    contents.insert(ReadFile(file));
  }
  // Every attachment with a name is written; the unnamed one is skipped.
  for (const char* data : {"one", "two", "three", "four", "five", "six"}) EXPECT_EQ(contents.count(data), 1u) << data;
  EXPECT_EQ(contents.count("seven"), 0u);
}

TEST_F(MSGExtractionTest, BadMessagesAreReportedNotExpanded) {
  struct Case {
    const char* what;
    std::vector<MessageElement> message;
    int exitCode;
    const char* reportText;
  } cases[] = {
      {"RTF body with a wrong CRC",
       {UnicodeProperty(0x0037, "crc"),
        PropertyStream(0x1009, 0x0102,
                       std::string("\x10\x00\x00\x00\x05\x00\x00\x00LZFu\x01\x02\x03\x04", 16) + "abcd"),
        FileAttachment(0, "kept.txt", "kept")},
       3,
       "The formatted body of the message \"crc\" cannot be decompressed."},
      {"messages nested past the reader's depth", {}, 3, "nested more than 32 levels deep in messages"},
  };
  std::vector<MessageElement> deep = {UnicodeProperty(0x0037, "bottom")};
  for (int level = 0; level < 40; ++level)
    deep = {UnicodeProperty(0x1000, "level " + std::to_string(level)), MessageAttachment(0, std::move(deep))};
  cases[1].message = deep;
  int n = 0;
  for (const Case& c : cases) {
    const std::string input = dir_ + "bad" + std::to_string(++n) + ".msg";
    WriteMessageFile(input, c.message);
    fs::remove_all(dir_ + "out");
    const ProgramResult result = Extract(input);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << result.out << result.err;
    const std::string report = ReadFile(dir_ + "out/PDF Portfolio Extraction Report.htm");
    EXPECT_NE(report.find(c.reportText), std::string::npos) << c.what;
  }
  // Files that are not messages, compound or not: nothing could be done, and
  // the report says why.
  WriteFile(dir_ + "text.msg", "not a message");
  WriteMessageFile(dir_ + "workbook.msg", {Storage("Workbook", {{"Data", "cells", {}, false}})});
  for (const char* name : {"text.msg", "workbook.msg"}) {
    fs::remove_all(dir_ + "out");
    const ProgramResult result = Extract(dir_ + name);
    EXPECT_EQ(result.exitCode, 1) << name << result.out << result.err;
    const std::string report = ReadFile(dir_ + "out/PDF Portfolio Extraction Report.htm");
    EXPECT_NE(report.find("An error occured while trying to open MSG file."), std::string::npos) << name;
  }
}

// A message whose structure is broken is a failed item with its damage in
// the report, whether it arrives in a portfolio or as an input of its own;
// the other files and inputs are still done.
TEST_F(MSGExtractionTest, DamagedMessagesAreFailedItems) {
  const std::vector<MessageElement> message = {
      UnicodeProperty(0x0037, "broken"), UnicodeProperty(0x1000, std::string(2500, 'b')), PropertiesStream(32, {})};
  for (const CompoundDamage damage : {CompoundDamage::CyclicChain, CompoundDamage::SizeLies}) {
    const std::string damaged = dir_ + "damaged.msg";
    WriteMessageFile(damaged, message);
    DamageCompoundFile(damaged, "__substg1.0_1000001F", damage);
    WriteFile(dir_ + "case.pdf", PortfolioPdfOf({{"note.txt", "kept"}, {"damaged.msg", ReadFile(damaged)}}));
    fs::remove_all(dir_ + "out");
    ProgramResult result = Extract(dir_ + "case.pdf");
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_EQ(ReadFile(dir_ + "out/note.txt"), "kept");
    std::string report = ReadFile(dir_ + "out/PDF Portfolio Extraction Report.htm");
    EXPECT_NE(report.find("The message file is damaged: "), std::string::npos);

    fs::remove_all(dir_ + "out");
    std::vector<std::string> arguments = {"--no",         "extract",         "-o",   dir_ + "out",
                                          "--convert=no", dir_ + "case.pdf", damaged};
    result = RunTessarin(arguments, {{"XDG_CONFIG_HOME", dir_ + "config"}});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    report = ReadFile(dir_ + "out/PDF Portfolio Extraction Report.htm");
    EXPECT_NE(report.find("An error occured while trying to open MSG file."), std::string::npos);
    EXPECT_NE(report.find("The message file is damaged: "), std::string::npos);
  }
}

// "convert" on messages: each RTF body, header group in front, goes through
// the office converter into the merged PDF, with its attachment after it.
TEST_F(MSGExtractionTest, ConvertMergesBodiesAndAttachments) {
  if (app::OfficeConverter().Program().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const ProgramResult result =
      RunTessarin({"--no", "convert", "-o", dir_ + "out", kCorpus + "RtfSampleEmailWithAttachment.msg",
                   kCorpus + "testMSG_chinese.msg"},
                  {{"XDG_CONFIG_HOME", dir_ + "config"}});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string text = CommandOutput("pdftotext '" + dir_ + "out/Converted To PDF.pdf' - 2>/dev/null");
  for (const char* expected : {"Subject: RtfSampleEmailWithAttachment", "Wilson, Chris [Chris.Wilson@leeds.gov.uk]",
                               "This is a sample RTF email with an attachment", "BOOK ONE: 1805",
                               "Alfresco MSG format testing ( MSG 格式測試 )"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace tessarin
