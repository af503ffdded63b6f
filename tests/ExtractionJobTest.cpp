// The extraction job run in process: cancel and the report's end.
#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/cli/CliFrontEnd.h"
#include "document/CAcrobatDoc.h"
#include "engine/CExtractionJob.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

using testing::ReadFile;

// Builds a portfolio with one "Subject" field and `files` text attachments, file0.txt onward, each
// holding "content N". It saves it as case.pdf in folder and returns that path even when a step
// failed, since failures are only non-fatal expectations.
std::string MakePortfolio(const std::string& folder, int files) {
  CAcrobatDoc portfolio;
  EXPECT_TRUE(portfolio.CreatePortfolio({"Subject"}));
  for (int i = 0; i < files; ++i) {
    const std::string path = folder + "/file" + std::to_string(i) + ".txt";
    testing::WriteFile(path, "content " + std::to_string(i));
    EXPECT_TRUE(portfolio.AttachFile(path, ""));
  }
  EXPECT_TRUE(portfolio.SaveAs(folder + "/case.pdf"));
  return folder + "/case.pdf";
}

// Settings for a bare extraction: no cover page, no conversion and no deletion, so the only output
// is the extracted files.
CJobSettings ExtractJob(const std::string& input, const std::string& output) {
  CJobSettings job;
  job.Task = CJobSettings::kTaskExtractFiles;
  job.CreateCoverPage = false;
  job.ConvertAttachmentsToPDF = false;
  job.DeleteExtractedFilesAfterMerge = false;
  job.OutputFolder = output;
  job.InputFiles = {CInputPortfolioDescription{input, {}}};
  return job;
}

TEST(ExtractionJobTest, CancelEndsTheJobAtItsCleanUp) {
  testing::UseRealHost();
  const std::string folder = testing::MakeTempFolder();
  CJobSettings job = ExtractJob(MakePortfolio(folder, 3), folder + "/out");

  // The handler must be installed before raising, since the default action for SIGINT ends the
  // process.
  app::CliFrontEnd::InstallInterruptHandler();
  raise(SIGINT);  // Ctrl-C: the cancel state is set
  CJobResult result = RunJob(job);
  app::CliFrontEnd frontEnd(std::cout, std::cerr, app::Answer::No, false, false);
  // Clearing the cancel state keeps it from reaching the second job below and later tests.
  frontEnd.ClearCancel();

  EXPECT_FALSE(result.success);
  EXPECT_TRUE(result.canceled);
  // Cancelled before the first input: nothing was extracted, and the counts say so.
  EXPECT_EQ(result.totalFiles, 0);
  EXPECT_EQ(result.inputsReached, 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/out/file0.txt"));
  // Even after a cancel the report is finished: it has the cancel line, the processing time and
  // the closing html tag.
  const std::string report = ReadFile(result.reportPath);
  EXPECT_NE(report.find("Processing has been canceled by user."), std::string::npos) << report;
  EXPECT_NE(report.find("<div>Processing time: "), std::string::npos);
  EXPECT_NE(report.find("</html>\n"), std::string::npos);

  // Without a cancel the same job succeeds.
  CJobSettings again = ExtractJob(job.InputFiles[0].path, folder + "/out2");
  EXPECT_TRUE(RunJob(again).success);
}

TEST(ExtractionJobTest, NoInputsFails) {
  testing::UseRealHost();
  CJobSettings job = ExtractJob("", testing::MakeTempFolder());
  // The empty path passed above is never used, as the input list is cleared before the run.
  job.InputFiles.clear();
  EXPECT_FALSE(RunJob(job).success);
}

}  // namespace
}  // namespace tessarin
