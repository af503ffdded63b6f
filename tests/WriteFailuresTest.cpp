// Outputs whose writes fail part-way, as on a full disk (a file size limit
// makes them fail here with "File too large"): each says which file and
// why, and none leaves a partial file under its name or changes the file it
// was to replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "document/CAcrobatDoc.h"
#include "document/CombineJob.h"
#include "engine/CJobOutputFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::ReadFile;
using testing::WriteFile;

constexpr rlim_t kLimit = 4096;
constexpr const char* kReason = "File too large";

using testing::Contains;

class WriteFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    folder_ = testing::MakeTempFolder() + "/";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Every name in the folder and below it, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      names.push_back(fs::relative(entry.path(), folder_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
};

struct Output {
  const char* what;
  std::string target;
  // Whether an earlier file at the target must survive the failure.
  bool replaces;
  // Runs the write under the limit; answers why it failed (empty when it
  // did not).
  std::function<std::string()> write;
};

TEST_F(WriteFailuresTest, OutputsThatRunOutOfRoomSayWhyAndLeaveTheFolderAsItWas) {
  // Four hundred pages of text: every form of it is larger than the limit.
  const std::string source = folder_ + "source.pdf";
  WriteFile(source, testing::MakeLinkedPdf("case", 400));
  CAcrobatDoc document;
  ASSERT_TRUE(document.Open(source));
  const std::string big(3 * kLimit, 'x');

  const Output outputs[] = {
      {"document saved over an earlier file", folder_ + "saved.pdf", true,
       [&] { return document.SaveAs(folder_ + "saved.pdf") ? std::string() : document.LastError(); }},
      {"TIFF pages", folder_ + "pages.tif", false,
       [&] {
         return document.ExportWithConverter(folder_ + "pages.tif", "com.adobe.acrobat.tiff") ? std::string()
                                                                                              : document.LastError();
       }},
      {"text pages", folder_ + "pages.txt", false,
       [&] {
         return document.ExportWithConverter(folder_ + "pages.txt", "com.adobe.acrobat.text") ? std::string()
                                                                                              : document.LastError();
       }},
      {"file through the host", folder_ + "load.txt", true,
       [&] {
         std::string failure;
         return WriteFileThroughHost(folder_ + "load.txt", big, failure) ? std::string() : failure;
       }},
      {"copy", folder_ + "copy.pdf", false,
       [&] {
         int error = 0;
         return CopyFileLong(source, folder_ + "copy.pdf", error) ? std::string()
                                                                  : "copy.pdf: " + std::string(std::strerror(error));
       }},
      {"report written as the job goes", folder_ + "report.csv", false,
       [&] {
         CJobOutputFile file;
         if (!file.Open(folder_ + "report.csv")) return file.Failure();
         for (int i = 0; i < 10; ++i) file.Write(big.substr(0, kLimit / 2));
         return file.Close() ? std::string() : file.Failure();
       }},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.what);
    if (output.replaces) WriteFile(output.target, "earlier content");
    const std::vector<std::string> before = Entries();
    std::string failure;
    {
      FileSizeLimit limit(kLimit);
      failure = output.write();
    }
    EXPECT_TRUE(Contains(failure, kReason)) << failure;
    EXPECT_TRUE(Contains(failure, fs::path(output.target).filename().string())) << failure;
    EXPECT_EQ(Entries(), before);
    if (output.replaces) {
      EXPECT_EQ(ReadFile(output.target), "earlier content");
    }
    fs::remove(output.target);
  }
}

// A file that cannot be written is left out, with its reason, also when it
// is an attachment of an extracted PDF; the others are extracted.
TEST_F(WriteFailuresTest, ExtractionLeavesOutFilesThatCannotBeWritten) {
  const std::string src = folder_ + "src/";
  WriteFile(src + "note.txt", "a note\n");
  WriteFile(src + "ledger.txt", std::string(4 * kLimit, 'a'));  // small once compressed
  CAcrobatDoc letter;
  ASSERT_TRUE(letter.CreateNew() && letter.AddBlankPage(-1) && letter.AttachFile(src + "ledger.txt", ""));
  ASSERT_TRUE(letter.SaveAs(src + "letter.pdf"));
  CAcrobatDoc portfolio;
  ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
  ASSERT_TRUE(portfolio.AttachFile(src + "note.txt", "") && portfolio.AttachFile(src + "letter.pdf", ""));
  ASSERT_TRUE(portfolio.SaveAs(folder_ + "case.pdf"));

  CAcrobatDoc input;
  ASSERT_TRUE(input.Open(folder_ + "case.pdf"));
  std::vector<CEmbeddedFileInfo> files;
  {
    FileSizeLimit limit(kLimit);
    EXPECT_TRUE(input.ExtractByObjectNumbers(folder_ + "out", true, {}, files));
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "note.txt");
  EXPECT_EQ(files[1].name, "letter.pdf");
  EXPECT_TRUE(files[1].children.empty());
  EXPECT_EQ(input.GetErrors(),
            std::vector<std::string>{"Cannot write " + folder_ + "out/ledger.txt: " + std::string(kReason)});
  EXPECT_FALSE(fs::exists(folder_ + "out/ledger.txt"));
}

// The merged file and its page index appear whole or not at all.
TEST_F(WriteFailuresTest, MergeThatCannotBeSavedFailsAndLeavesNoOutput) {
  WriteFile(folder_ + "in.pdf", testing::MakeLinkedPdf("input", 40));
  fs::create_directory(folder_ + "out");
  CombineJob job;
  job.save = true;
  job.writePageIndex = true;
  job.outputPath = folder_ + "out/merged.pdf";
  CCombineEntry entry;
  entry.path = folder_ + "in.pdf";
  entry.lastPage = -1;
  job.entries = {entry};
  {
    FileSizeLimit limit(kLimit);
    EXPECT_FALSE(RunCombineJob(job));
  }
  ASSERT_FALSE(job.errors.empty());
  EXPECT_TRUE(Contains(job.errors.back(), "merged.pdf: " + std::string(kReason))) << job.errors.back();
  EXPECT_TRUE(fs::is_empty(folder_ + "out"));
}

}  // namespace
}  // namespace tessarin
