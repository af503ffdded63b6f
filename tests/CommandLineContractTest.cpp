// What every command promises on the command line: the exit status a script
// reads (1 when nothing could be done, 130/143 after a signal with the report
// of what was done) and a progress line only for a person at a terminal.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

using testing::Contains;
using testing::Count;


// Runs the real program with its config, data and documents folders under a fresh temporary home
// per test, so runs don't touch the user's settings.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    home_ = testing::MakeTempFolder();
  }

  // TESSARIN_OPENER is set to true, so whatever the program opens goes nowhere; whileRunning is
  // passed on to RunTessarin, and the signal test uses it to get the program's pid mid-run.
  ProgramResult Run(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& whileRunning = {}) {
    return RunTessarin(arguments,
                       {{"XDG_CONFIG_HOME", home_ + "/config"},
                        {"XDG_DATA_HOME", home_ + "/data"},
                        {"XDG_DOCUMENTS_DIR", home_ + "/documents"},
                        {"TESSARIN_OPENER", "true"}},
                       whileRunning);
  }

  // A portfolio with one attached note, whose extraction yields note.txt.
  std::string MakePortfolio(const std::string& path) {
    const std::string note = home_ + "/src/note.txt";
    WriteFile(note, "note text\n");
    CAcrobatDoc portfolio;
    EXPECT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    EXPECT_TRUE(portfolio.AttachFile(note, "Note", {{"Subject", "Note"}}));
    EXPECT_TRUE(portfolio.SaveAs(path));
    return path;
  }

  std::string home_;
};

// Whatever the command, one input that cannot be opened means nothing was
// done: exit 1, no success message, no output passing for a result.
TEST_F(CommandLineTest, UnreadableSoleInputFailsEveryCommand) {
  const std::string junk = home_ + "/junk.pdf";
  WriteFile(junk, "not a pdf at all\n");
  const std::string plain = home_ + "/plain.pdf";
  {
    CAcrobatDoc document;
    ASSERT_TRUE(document.CreateNew());
    ASSERT_TRUE(document.AddBlankPage(-1));
    ASSERT_TRUE(document.AddBlankPage(0));
    ASSERT_TRUE(document.SaveAs(plain));
  }
  const std::string locked = home_ + "/locked.pdf";
  // The locked copy is encrypted with a user password, so both inputs fail at opening; this needs
  // qpdf on the path.
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0);

  for (const std::string& input : {junk, locked}) {
    // Each input gets one output folder shared by its five commands; every result path is checked
    // after each command, so a file left by any earlier command is caught too.
    const std::string out = testing::MakeTempFolder() + "/out";
    const std::vector<std::vector<std::string>> commands = {
        {"--no", "extract", "-o", out, input},
        {"--no", "convert", "-o", out, input},
        {"--no", "tiff-text", "-o", out, input},
        {"--no", "metadata", "-o", out + "/metadata.csv", input},
        {"--yes", "duplicate-pages", input, "-o", out + "/deduplicated.pdf"},
    };
    for (const std::vector<std::string>& command : commands) {
      const std::string what = command[1] + " " + fs::path(input).filename().string();
      ProgramResult result = Run(command);
      EXPECT_EQ(result.exitCode, 1) << what << "\n" << result.out << result.err;
      EXPECT_FALSE(Contains(result.out, "successefully")) << what << "\n" << result.out;
      EXPECT_FALSE(Contains(result.out, "Do you want to display a processing report? Yes")) << what;
      EXPECT_FALSE(fs::exists(out + "/metadata.csv")) << what;
      EXPECT_FALSE(fs::exists(out + "/deduplicated.pdf")) << what;
      EXPECT_FALSE(fs::exists(out + "/Converted To PDF.pdf")) << what;
    }
  }
}

// --no answers every question no and opens nothing, not even what a command
// shows without asking; --yes opens it.
TEST_F(CommandLineTest, NoOpensNothing) {
  const std::string portfolio = MakePortfolio(home_ + "/Case.pdf");
  const std::string eml = home_ + "/letter.eml";
  WriteFile(eml, "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: Lease\r\n\r\nTerms.\r\n");
  const std::string record = home_ + "/opened";
  const std::string opener = home_ + "/opener";
  // The opener appends each argument on its own line to the record file, so any opened path shows
  // there; owner_all makes the script executable.
  WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", home_ + "/config"},
                                                  {"XDG_DATA_HOME", home_ + "/data"},
                                                  {"XDG_DOCUMENTS_DIR", home_ + "/documents"},
                                                  {"TESSARIN_OPENER", opener}};
  const std::vector<std::vector<std::string>> commands = {
      {"--no", "convert", "-o", home_ + "/converted", portfolio},
      {"--no", "eml-portfolio", "-o", home_ + "/mail/P.pdf", eml},
      {"--no", "extract", "-o", home_ + "/extracted", portfolio},
  };
  for (const std::vector<std::string>& command : commands) {
    const ProgramResult result = RunTessarin(command, env);
    EXPECT_EQ(result.exitCode, 0) << command[1] << result.err;
    // The record must not exist at all: with --no the opener never ran.
    EXPECT_FALSE(fs::exists(record)) << command[1] << ": " << ReadFile(record);
  }
  const ProgramResult yes = RunTessarin({"--yes", "eml-portfolio", "-o", home_ + "/mail/Q.pdf", eml}, env);
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  // With --yes the portfolio just made is handed to the opener.
  EXPECT_TRUE(Contains(ReadFile(record), home_ + "/mail/Q.pdf")) << yes.out;
}

struct SignalCase {
  int signal;
  int exitCode;
};

// Lets gtest print a parameter readably in failure messages.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << "signal " << c.signal << " exits " << c.exitCode; }

// Adds the signal parameter to the fixture so the parameterized test keeps Run and MakePortfolio.
class CommandLineSignalTest : public CommandLineTest, public ::testing::WithParamInterface<SignalCase> {};

// A signal mid-job stops it between files as a Cancel press would: the
// report covers what was done and no temporary file is left behind.
TEST_P(CommandLineSignalTest, SignalStopsTheJobBetweenFilesWithItsReport) {
  // Hundreds of copies keep the job running long after the third input, so the signal lands while
  // most inputs are still to come.
  const int inputs = 400;
  const std::string first = MakePortfolio(home_ + "/case/part0.pdf");
  std::vector<std::string> arguments = {"--no", "extract", "-o", home_ + "/out", first};
  for (int i = 1; i < inputs; ++i) {
    const std::string copy = home_ + "/case/part" + std::to_string(i) + ".pdf";
    fs::copy_file(first, copy);
    arguments.push_back(copy);
  }
  const std::string reportPath = home_ + "/out/PDF Portfolio Extraction Report.htm";
  bool signalled = false;
  ProgramResult result = Run(arguments, [&](pid_t pid) {
    // Once a few inputs are done, while most are still to come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // Polls the report every 5 ms for up to 60 s; if three inputs never appear, signalled stays
      // false and the assert below fails instead of the test hanging.
      if (Count(ReadFile(reportPath), "Input PDF Package / File:") >= 3) {
        signalled = kill(pid, GetParam().signal) == 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_TRUE(signalled) << result.err;
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;

  const std::string report = ReadFile(reportPath);
  EXPECT_TRUE(Contains(report, "Processing has been canceled by user.")) << report.substr(0, 2000);
  EXPECT_TRUE(Contains(report, "</html>\n"));
  const std::size_t done = Count(report, "Input PDF Package / File:");
  // At least three, since the signal was sent only after three were listed.
  EXPECT_GE(done, 3u);
  EXPECT_LT(done, static_cast<std::size_t>(inputs)) << "the job went on after the signal";
  // Every copy attaches the same note, so note.txt shows extraction really happened before the
  // stop.
  EXPECT_TRUE(fs::exists(home_ + "/out/note.txt"));

  // Temporary files are hidden ".name.<hex>.tmp" or "name.pdf.XXXXXX"
  // beside their target.
  const std::regex temporary(R"((^\..*\.tmp$)|(\.pdf\.[A-Za-z0-9]{6}$))");
  // Scans the names of all nested entries, not just the top folder.
  for (const auto& entry : fs::recursive_directory_iterator(home_ + "/out"))
    EXPECT_FALSE(std::regex_search(entry.path().filename().string(), temporary)) << "left behind: " << entry.path();
}

// On a terminal the job draws its progress line on standard error; --quiet
// and a standard error that is no terminal get none.
TEST_F(CommandLineTest, ProgressLineOnlyAtATerminal) {
  // script(1) runs the program on a pseudo-terminal; without it the test is skipped rather than
  // failed.
  if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  const std::string input = MakePortfolio(home_ + "/Case.pdf");
  auto atTerminal = [&](const std::string& global) {
    // script -qec runs the command quietly, passes its exit status on and sends the typescript to
    // /dev/null; 2>&1 gathers what the terminal showed.
    const std::string command = std::string(TESSARIN_BINARY) + " --no " + global + " extract -o '" + home_ +
                                "/out' '" + input + "'";
    return testing::CommandOutput("env XDG_CONFIG_HOME='" + home_ + "/config' XDG_DATA_HOME='" + home_ +
                                  "/data' script -qec \"" + command + "\" /dev/null 2>&1");
  };
  // A bracketed bar of # then ., a count n/m, then text ending in two digit pairs joined by a
  // colon, e.g. "[##...] 2/5 Case.pdf 00:03".
  const std::regex bar(R"(\[#*\.*\] [0-9]+/[0-9]+ .*[0-9]{2}:[0-9]{2})");
  const std::string shown = atTerminal("");
  EXPECT_TRUE(std::regex_search(shown, bar)) << shown;
  const std::string quiet = atTerminal("--quiet");
  EXPECT_FALSE(std::regex_search(quiet, bar)) << quiet;
  // --quiet drops only the bar; the closing message still prints.
  EXPECT_TRUE(Contains(quiet, "have been extracted")) << quiet;
  // Not a terminal: the tests' own runs.
  ProgramResult piped = Run({"--no", "extract", "-o", home_ + "/out2", input});
  EXPECT_FALSE(std::regex_search(piped.err, bar)) << piped.err;
}

// Expected statuses follow the shell rule of 128 plus the signal number: SIGINT 2 gives 130,
// SIGTERM 15 gives 143.
INSTANTIATE_TEST_SUITE_P(Signals, CommandLineSignalTest,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return info.param.signal == SIGINT ? std::string("Interrupt") : std::string("Terminate");
                         });

}  // namespace
}  // namespace tessarin
