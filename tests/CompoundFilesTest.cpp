// Unpacking archives found among extracted files: nothing dropped, nothing
// written past the limits, whatever the archive claims.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "engine/CompoundFiles.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/FileOps.h"
#include "util/TextEncoders.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Every file under folder by its path relative to it, with its content.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = testing::ReadFile(entry.path().string());
  return files;
}

std::uint64_t BytesUnder(const std::string& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

// Sets the uncompressed size that the local header and the central
// directory declare for the archive's only entry.
void DeclareSize(const std::string& path, std::uint32_t size) {
  std::string zip = testing::ReadFile(path);
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
  put(22);
  const std::size_t central = zip.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  put(central + 24);
  testing::WriteFile(path, zip);
}

class CompoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    dir_ = testing::MakeTempFolder() + "/";
  }

  std::string dir_;
};

TEST_F(CompoundFilesTest, EveryEntryIsKeptWhateverItsNameClashesWith) {
  struct Case {
    Entries entries;
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      // A file, then a folder of the same name, and the reverse order.
      {{{"report", "file"}, {"report/appendix.txt", "appendix"}},
       {{"report", "file"}, {"report_1/appendix.txt", "appendix"}}},
      {{{"report/appendix.txt", "appendix"}, {"report", "file"}},
       {{"report/appendix.txt", "appendix"}, {"report_1", "file"}}},
      // Later entries follow a renamed folder; a deeper clash is kept too.
      {{{"x", "1"}, {"x/y/z.txt", "2"}, {"x/w.txt", "3"}, {"x/y", "4"}},
       {{"x", "1"}, {"x_1/y/z.txt", "2"}, {"x_1/w.txt", "3"}, {"x_1/y_1", "4"}}},
      // Names that would leave the folder or hide stay inside and in sight.
      {{{"../up.txt", "up"}, {"/abs.txt", "abs"}, {".hidden", "dot"}, {"a/../b.txt", "b"}},
       {{"up.txt", "up"}, {"abs.txt", "abs"}, {"Unnamed.hidden", "dot"}, {"a/b.txt", "b"}}},
  };
  int n = 0;
  for (const Case& test : cases) {
    const std::string archive = dir_ + "case" + std::to_string(++n) + ".zip";
    testing::MakeZip(archive, test.entries);
    const std::string folder = archive + ".fld/";
    fs::create_directories(folder);
    const UnzipResult result = UnzipInto(archive, folder, kNoLimit);
    EXPECT_TRUE(result.Complete()) << n << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_EQ(FilesUnder(folder), test.expected) << n;
    // The listing that replaces the archive finds every one of them.
    std::vector<std::string> listed;
    CollectFiles(folder, "*", listed, true);
    EXPECT_EQ(listed.size(), test.expected.size()) << n;
  }
}

TEST_F(CompoundFilesTest, AnEntryPastTheAllowanceIsStoppedWhateverItsSizeClaims) {
  const std::string zeros(2 << 20, '\0');
  constexpr std::uint64_t kAllowance = 1 << 20;
  for (bool lying : {false, true}) {
    const std::string archive = dir_ + (lying ? "lying.zip" : "honest.zip");
    testing::MakeZip(archive, {{"zeros.bin", zeros}});
    if (lying) DeclareSize(archive, 100);
    const std::string folder = archive + ".fld/";
    fs::create_directories(folder);
    const UnzipResult result = UnzipInto(archive, folder, kAllowance);
    EXPECT_FALSE(result.Complete()) << lying;
    EXPECT_EQ(result.refused, std::vector<std::string>{"zeros.bin"}) << lying;
    EXPECT_LE(result.bytesWritten, kAllowance) << lying;
    EXPECT_TRUE(FilesUnder(folder).empty()) << "partial file left behind; lying " << lying;
  }
  // Within the allowance the same entry is written whole.
  const std::string folder = dir_ + "whole/";
  fs::create_directories(folder);
  const UnzipResult result = UnzipInto(dir_ + "honest.zip", folder, 2 << 20);
  EXPECT_TRUE(result.Complete());
  EXPECT_EQ(FilesUnder(folder)["zeros.bin"], zeros);
}

// Archives stored uncompressed inside a compressed one: each keeps within its
// own limit, but together they would write more than the outer archive's
// limit, which stops them.
TEST_F(CompoundFilesTest, ArchivesInsideAnArchiveShareItsLimit) {
  std::string text;
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) text += "acgt"[random() % 4];
  testing::MakeZip(dir_ + "inner.zip", {{"genes.txt", text}}, true);
  const std::string inner = testing::ReadFile(dir_ + "inner.zip");
  constexpr int kCopies = 5;
  Entries copies;
  for (int i = 0; i < kCopies; ++i) copies.emplace_back("copy" + std::to_string(i) + ".zip", inner);
  const std::string outer = dir_ + "outer.zip";
  testing::MakeZip(outer, copies);
  const std::uint64_t outerSize = fs::file_size(outer);
  constexpr std::int32_t kRatio = 5;
  ASSERT_LT(outerSize * kRatio, kCopies * (inner.size() + text.size())) << "the fixture must pass the limit";
  ASSERT_GT(outerSize * kRatio, kCopies * inner.size() + text.size()) << "and let some through";

  CProcessingReport report;
  ASSERT_TRUE(report.Open(dir_ + "report.htm"));
  std::vector<CEmbeddedFileInfo> list(1);
  list[0].path = outer;
  std::vector<std::string> compoundFiles;
  const int failed = ExpandCompoundFiles(list, report, compoundFiles, {kRatio, 16}, nullptr, nullptr);
  report.Close();

  EXPECT_GT(failed, 0);
  EXPECT_LE(BytesUnder(outer + ".fld"), outerSize * kRatio);
  const std::string html = testing::ReadFile(dir_ + "report.htm");
  EXPECT_NE(html.find("Expanding " + HtmlEncode(outer) + " would write more than 5 times its size"), std::string::npos);
  EXPECT_NE(html.find("The option \"Maximum expansion ratio\" raises this limit."), std::string::npos);
  // What was written is listed: the copies, and the texts that fitted.
  std::size_t texts = 0;
  for (const CEmbeddedFileInfo& record : list) texts += record.name == "genes.txt";
  EXPECT_GT(texts, 0u);
  EXPECT_LT(texts, static_cast<std::size_t>(kCopies));
}

// Messages attached as files to messages: each level is expanded into the
// folder of the one around it, until the nesting limit keeps one packed.
TEST_F(CompoundFilesTest, MessagesInsideMessagesShareTheNestingLimit) {
  std::string inner;
  for (int level = 5; level >= 1; --level) {
    std::vector<testing::MessageElement> elements = {
        testing::UnicodeProperty(0x0037, "level " + std::to_string(level))};
    if (!inner.empty()) elements.push_back(testing::FileAttachment(0, "inner.msg", inner));
    testing::WriteMessageFile(dir_ + "level.msg", elements);
    inner = testing::ReadFile(dir_ + "level.msg");
  }
  CProcessingReport report;
  ASSERT_TRUE(report.Open(dir_ + "report.htm"));
  std::vector<CEmbeddedFileInfo> list(1);
  list[0].path = dir_ + "level.msg";
  std::vector<std::string> compoundFiles;
  const int failed = ExpandCompoundFiles(list, report, compoundFiles, {100, 3}, nullptr, nullptr);
  report.Close();

  EXPECT_EQ(failed, 1);
  // Level 1's body, with level 2's body under it, and so on; level 4 stays
  // a message file.
  ASSERT_EQ(list.size(), 1u);
  const CEmbeddedFileInfo* at = &list[0];
  for (int level = 1; level <= 3; ++level) {
    EXPECT_EQ(at->name, "level " + std::to_string(level) + ".txt");
    ASSERT_EQ(at->children.size(), 1u) << level;
    at = &at->children[0];
  }
  EXPECT_EQ(at->name, "inner.msg");
  EXPECT_TRUE(at->children.empty());
  const std::string html = testing::ReadFile(dir_ + "report.htm");
  EXPECT_NE(html.find("Not expanded: it lies 4 levels deep"), std::string::npos);
}

}  // namespace
}  // namespace tessarin
