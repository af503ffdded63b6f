// A cancel (Ctrl-C or SIGTERM) that lands inside one input stops the job
// within one file: every file on disk is whole and has its report row, the
// report says the job was cancelled, and the end message counts true. The
// program interrupts itself at a known cancel check (TESSARIN_INTERRUPT_AT),
// so that no test depends on the machine's speed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/CliFrontEnd.h"
#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/DeferInterrupts.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::Count;
using testing::ProgramResult;
using testing::ReadFile;
using testing::WriteFile;


std::size_t Lines(const std::string& text) { return Count(text, "\n"); }

// Distinct content for file i, long enough that a cut file shows.
std::string Content(int i) { return std::string(64 * 1024, static_cast<char>('a' + i % 26)) + std::to_string(i); }

struct SignalCase {
  int signal;
  int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << "signal " << c.signal; }

std::string SignalName(const ::testing::TestParamInfo<SignalCase>& info) {
  return info.param.signal == SIGINT ? "Interrupt" : "Terminate";
}

class CancelInsideInputTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    home_ = testing::MakeTempFolder();
  }

  ProgramResult Run(const std::vector<std::string>& arguments, int interruptAt) {
    return testing::RunTessarin(arguments, {{"XDG_CONFIG_HOME", home_ + "/config"},
                                            {"XDG_DATA_HOME", home_ + "/data"},
                                            {"TESSARIN_OPENER", "true"},
                                            {"TESSARIN_INTERRUPT_AT", std::to_string(interruptAt)},
                                            {"TESSARIN_INTERRUPT_SIGNAL", std::to_string(GetParam().signal)}});
  }

  std::string MakePortfolio(const std::string& name, int files) {
    const std::string source = home_ + "/src/" + name + "/";
    CAcrobatDoc portfolio;
    EXPECT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (int i = 0; i < files; ++i) {
      const std::string path = source + name + "-file" + std::to_string(100 + i) + ".bin";
      WriteFile(path, Content(i));
      EXPECT_TRUE(portfolio.AttachFile(path, "", {{"Subject", std::to_string(i)}}));
    }
    const std::string path = home_ + "/" + name + ".pdf";
    EXPECT_TRUE(portfolio.SaveAs(path));
    return path;
  }

  // The extracted files of the portfolios, each checked whole.
  std::size_t WholeExtractedFiles(const std::string& folder) {
    std::size_t count = 0;
    const std::regex name(R"(.*-file1([0-9][0-9])\.bin)");
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::smatch match;
      const std::string file = entry.path().filename().string();
      EXPECT_FALSE(file.front() == '.') << "left behind: " << file;
      if (!std::regex_match(file, match, name)) continue;
      EXPECT_EQ(ReadFile(entry.path().string()), Content(std::stoi(match[1]))) << file << " is cut";
      ++count;
    }
    return count;
  }

  std::string home_;
};

// One portfolio of 40 files, interrupted at its fifth file or so: the job
// stops there instead of writing all 40, and what it wrote is reported.
TEST_P(CancelInsideInputTest, PortfolioStopsWithinOneFileWithReportAndTrueCounts) {
  const std::string input = MakePortfolio("Case", 40);
  const std::string out = home_ + "/out";
  const ProgramResult result = Run({"--no", "extract", "-o", out, input}, 6);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;

  const std::size_t written = WholeExtractedFiles(out);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, 40u) << "the job went on after the signal";
  const std::string report = ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "Processing has been canceled by user.")) << report;
  EXPECT_TRUE(Contains(report, "</html>"));
  EXPECT_EQ(Count(report, "\">Case-file1"), written) << "a row (its link) per file on disk";
  EXPECT_EQ(Lines(ReadFile(out + "/PDF Portfolio Extraction Report.csv")), written + 1) << "heading and one row each";
  EXPECT_TRUE(Contains(result.out, "Processing has been canceled by user.\n" + std::to_string(written) +
                                       " file(s) have been extracted from 1 input file(s)."))
      << result.out;
  EXPECT_FALSE(Contains(result.out, "An error occured")) << result.out;
}

// Ten portfolios, interrupted in the third: the message names the inputs
// reached, not all ten.
TEST_P(CancelInsideInputTest, MessageCountsTheInputsReached) {
  std::vector<std::string> arguments = {"--no", "extract", "-o", home_ + "/out"};
  for (int i = 0; i < 10; ++i) arguments.push_back(MakePortfolio("Part" + std::to_string(i), 2));
  const ProgramResult result = Run(arguments, 20);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
  const std::string report = ReadFile(home_ + "/out/PDF Portfolio Extraction Report.htm");
  const std::size_t reached = Count(report, "Input PDF Package / File:");
  const std::size_t written = WholeExtractedFiles(home_ + "/out");
  EXPECT_GT(reached, 1u);
  EXPECT_LT(reached, 10u);
  EXPECT_TRUE(Contains(result.out, std::to_string(written) + " file(s) have been extracted from " +
                                       std::to_string(reached) + " input file(s)."))
      << result.out << report;
}

// A document of 30 pages, interrupted after a few: the export stops between
// pages and its load files list exactly the pages written.
TEST_P(CancelInsideInputTest, TiffTextStopsBetweenPages) {
  const std::string input = home_ + "/Pages.pdf";
  {
    CAcrobatDoc document;
    ASSERT_TRUE(document.CreateNew());
    for (int page = 0; page < 30; ++page) ASSERT_TRUE(document.AddBlankPage(page - 1));
    ASSERT_TRUE(document.SaveAs(input));
  }
  const std::string out = home_ + "/out";
  const ProgramResult result = Run({"--no", "tiff-text", "--create-cover-page=no", "-o", out, input}, 8);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
  std::size_t tiffs = 0;
  for (const auto& entry : fs::directory_iterator(out + "/TIFF and TEXT"))
    if (entry.path().extension() == ".tif") ++tiffs;
  EXPECT_GT(tiffs, 0u);
  EXPECT_LT(tiffs, 30u) << "the export went on after the signal";
  EXPECT_EQ(Lines(ReadFile(out + "/TIFF and TEXT/OpticonLoadFile.log")), tiffs);
  const std::string conversion = ReadFile(out + "/TIFF and TEXT/ConversionReport.txt");
  EXPECT_TRUE(Contains(conversion, std::to_string(tiffs) + " page(s) converted to TIFF/TEXT format before processing "
                                                           "was canceled by user."))
      << conversion;
  EXPECT_TRUE(Contains(conversion, "Processing has been canceled by user.")) << conversion;
}

INSTANTIATE_TEST_SUITE_P(Signals, CancelInsideInputTest,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}), SignalName);

// A second Ctrl-C ends the program at once; one landing while a file is
// written waits until the file is whole. Run in a child, which the signal
// ends.
TEST(DeferInterruptsTest, SecondSignalWaitsForTheFileBeingWritten) {
  const std::string path = testing::MakeTempFolder() + "/file0042.bin";
  const std::string half(512 * 1024, 'x');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    app::CliFrontEnd::InstallInterruptHandler();
    raise(SIGINT);  // the first: a cancel
    {
      const DeferInterrupts whole;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      bool ok = fd >= 0 && ::write(fd, half.data(), half.size()) == static_cast<ssize_t>(half.size());
      raise(SIGINT);  // the second, mid-file
      ok = ok && ::write(fd, half.data(), half.size()) == static_cast<ssize_t>(half.size());
      ok = ::close(fd) == 0 && ok;
      if (!ok) _exit(2);
    }
    _exit(0);  // not reached: the waiting signal ends the program
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(fs::file_size(path), 2 * half.size());
}

}  // namespace
}  // namespace tessarin
