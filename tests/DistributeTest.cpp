// Distributed runs: the plan's split, the gather, and "tessarin distribute"
// run as a user runs it, locally and on a one-node Slurm, against a single
// run of the same command.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/distribute/Plan.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using distribute::Plan;
using testing::Contains;
using testing::ReadFile;
using testing::WriteFile;

// --- Splitting the work list ------------------------------------------------

struct SplitCase {
  const char* name;
  std::vector<std::uint64_t> weights;
  std::size_t shards;
  std::vector<std::size_t> first;
};

class SplitByWeightTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitByWeightTest, SplitsIntoContiguousRuns) {
  EXPECT_EQ(distribute::SplitByWeight(GetParam().weights, GetParam().shards), GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitByWeightTest,
    ::testing::Values(SplitCase{"EvenItems", {10, 10, 10, 10}, 2, {0, 2, 4}},
                      SplitCase{"OneHeavyItemAlone", {100, 1, 1, 1, 1}, 2, {0, 1, 5}},
                      SplitCase{"HeavyLastItem", {1, 1, 1, 1, 100}, 2, {0, 4, 5}},
                      SplitCase{"MoreShardsThanItems", {5, 5}, 8, {0, 1, 2}},
                      SplitCase{"EmptyItemsCountAsOneByte", {0, 0, 0, 0}, 2, {0, 2, 4}},
                      SplitCase{"EveryShardGetsAnItem", {1000, 1, 1}, 3, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// --- Gathering --------------------------------------------------------------

Plan TwoShardPlan(const std::string& out) {
  Plan plan;
  plan.command = "tiff-text";
  plan.args = {"-o", out, "a.pdf", "b.pdf"};
  plan.outputFolder = out + "/";
  plan.inputs = {"a.pdf", "b.pdf"};
  plan.weights = {1, 1};
  plan.phases = {"count", "export"};
  plan.firstInput = {0, 1, 2};
  return plan;
}

TEST(GatherTest, JoinsPartsInShardOrderAndKeepsOneByteOrderMark) {
  const std::string out = testing::MakeTempFolder() + "/out";
  Plan plan = TwoShardPlan(out);
  std::string error;
  ASSERT_TRUE(distribute::WritePlan(plan, error)) << error;
  Plan read;
  ASSERT_TRUE(distribute::ReadPlan(plan.PlanPath(), read, error)) << error;
  EXPECT_EQ(read.args, plan.args);
  EXPECT_EQ(read.firstInput, plan.firstInput);

  WriteFile(plan.PartsFolder("export", 0) + "T/Load.txt", "\xEF\xBB\xBFhead\none\n");
  WriteFile(plan.PartsFolder("export", 1) + "T/Load.txt", "\xEF\xBB\xBFtwo\n");
  distribute::WriteDone(plan, "export", 0, 0);
  std::ostringstream err;
  // The last shard has not finished: nothing is gathered, and it is named.
  EXPECT_EQ(distribute::Gather(plan, err), 1);
  EXPECT_EQ(err.str(), "The run is not complete: shard export-1 has not finished.\n");
  EXPECT_FALSE(fs::exists(out + "/T/Load.txt"));

  distribute::WriteDone(plan, "export", 1, 3);
  err.str("");
  EXPECT_EQ(distribute::Gather(plan, err), 3) << err.str();
  EXPECT_EQ(ReadFile(out + "/T/Load.txt"), "\xEF\xBB\xBFhead\none\ntwo\n");
  EXPECT_EQ(ReadFile(plan.Folder() + "status"), "3\n");
}

// --- The command as a user runs it -------------------------------------------

// Every file under root but the distribution's own, by relative path.
std::vector<std::string> OutputFiles(const std::string& root) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_regular_file() && relative.rfind(distribute::kPlanFolder, 0) != 0) files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A run's text with what differs between any two runs masked: dates and
// times, the run's time, a PDF's file identifier, and the private temporary
// folder a run (or shard) extracts into.
std::string Masked(std::string text) {
  static const std::regex temporary(R"([^\s,;"<>]*/Norvane/TSTemp/)");
  static const std::regex encodedTemporary(R"([^\s,;"<>]*&#47;Norvane&#47;TSTemp&#47;)");
  static const std::regex elapsed(R"(\d+ hours, \d+ minutes, \d+ seconds)");
  static const std::regex dateOrTime(R"(\d{1,4}[-/.:]\d{1,2}[-/.:]\d{1,4})");
  static const std::regex identifier(R"(/ID ?\[ ?<[0-9a-fA-F]+> ?<[0-9a-fA-F]+> ?\])");
  static const std::regex day(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} +\d{1,2} )");
  text = std::regex_replace(text, temporary, "TEMP/");
  text = std::regex_replace(text, encodedTemporary, "TEMP/");
  text = std::regex_replace(text, elapsed, "ELAPSED");
  text = std::regex_replace(text, identifier, "/ID []");
  text = std::regex_replace(text, day, "DAY ");
  return std::regex_replace(text, dateOrTime, "DATE");
}

// Every file of the single run is in the distributed run, the same bytes, or
// the same once masked, or for a PDF whose date is compressed the same words;
// and the distributed run has no other.
void ExpectSameOutputs(const std::string& single, const std::string& distributed) {
  const std::vector<std::string> files = OutputFiles(single);
  ASSERT_FALSE(files.empty());
  const std::vector<std::string> written = OutputFiles(distributed);
  std::vector<std::string> different;
  std::set_symmetric_difference(files.begin(), files.end(), written.begin(), written.end(),
                                std::back_inserter(different));
  EXPECT_EQ(different, std::vector<std::string>{}) << "files of one run only";
  for (const std::string& file : files) {
    const std::string one = ReadFile(single + "/" + file);
    const std::string other = ReadFile(distributed + "/" + file);
    if (one == other || Masked(one) == Masked(other)) continue;
    if (fs::path(file).extension() == ".pdf") {
      const auto words = [](const std::string& path) {
        return Masked(testing::CommandOutput("pdftotext '" + path + "' - 2>&1"));
      };
      EXPECT_EQ(words(single + "/" + file), words(distributed + "/" + file)) << file;
    } else {
      EXPECT_EQ(Masked(one), Masked(other)) << file;
    }
  }
}

// The inputs of a TIFF and text export: 40 PDFs of 429 pages, 6 of them
// portfolios carrying two PDFs each, named so that their order matters.
std::vector<std::string> MakeProductionNames(const std::string& folder) {
  std::vector<std::string> inputs;
  for (int k = 0; k < 40; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/Doc%02d.pdf", k);
    inputs.push_back(folder + name);
  }
  return inputs;
}

void MakeProduction(const std::vector<std::string>& inputs) {
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string tag = std::to_string(k);
    if (k % 7 == 3)
      WriteFile(inputs[k], testing::PortfolioPdfOf({{"Letter " + tag + ".pdf", testing::MakeLinkedPdf("Letter " + tag, 5)},
                                                    {"Ledger " + tag + ".pdf", testing::MakeLinkedPdf("Ledger " + tag, 5)}}));
    else
      WriteFile(inputs[k], testing::MakeLinkedPdf("Doc " + tag, 8 + static_cast<int>(k % 7)));
  }
}

std::vector<std::string> Concat(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The pid of the running shard of the phase, or 0.
pid_t ShardProcess(const std::string& phase, int index) {
  const std::string wanted[] = {"shard", "--phase=" + phase, "--index=" + std::to_string(index)};
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = ReadFile(entry.path().string() + "/cmdline");
    std::vector<std::string> words;
    std::stringstream split(line);
    for (std::string word; std::getline(split, word, '\0');) words.push_back(word);
    bool all = true;
    for (const std::string& word : wanted) all = all && std::find(words.begin(), words.end(), word) != words.end();
    if (all) return static_cast<pid_t>(std::stoi(name));
  }
  return 0;
}

// The production and one single run of tiff-text over it, made once for
// every test process of this machine (ctest runs each test alone): the
// outputs name the inputs, so every run must read the same ones.
struct Production {
  std::string home;
  std::vector<std::string> inputs;
  int singleStatus = -1;
  std::string singleErr;
};

std::map<std::string, std::string> ProductionEnvironment(const std::string& home) {
  return {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}};
}

// The outputs name their folder: a distributed run writes where the single
// run wrote, and the single run's outputs are then moved aside.
const Production& SharedProduction() {
  static const Production production = [] {
    Production made;
    // One production a build of the program: a cached single run of another
    // build (a sanitizer build's suite after the plain one) would not match.
    const auto built = fs::last_write_time(TESSARIN_BINARY).time_since_epoch().count();
    const std::size_t build = std::hash<std::string>{}(std::string(TESSARIN_BINARY) + std::to_string(built));
    made.home = ::testing::TempDir() + "tessarin-distribute-production-" + std::to_string(::getuid()) + "-" +
                std::to_string(build);
    fs::create_directories(made.home);
    const int lock = ::open((made.home + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    ::flock(lock, LOCK_EX);
    made.inputs = MakeProductionNames(made.home + "/in");
    if (ReadFile(made.home + "/single.status").empty()) {
      fs::remove_all(made.home + "/in");
      fs::remove_all(made.home + "/out");
      fs::remove_all(made.home + "/single");
      MakeProduction(made.inputs);
      const testing::ProgramResult result = testing::RunTessarin(
          Concat({"--no", "tiff-text", "-o", made.home + "/out"}, made.inputs), ProductionEnvironment(made.home));
      fs::rename(made.home + "/out", made.home + "/single");
      WriteFile(made.home + "/single.err", result.err);
      WriteFile(made.home + "/single.status", std::to_string(result.exitCode));
    }
    made.singleStatus = std::stoi(ReadFile(made.home + "/single.status"));
    made.singleErr = ReadFile(made.home + "/single.err");
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return made;
  }();
  return production;
}

class DistributedTiffTextTest : public ::testing::Test {
 protected:
  // Tests that run side by side take turns with the output folder.
  void SetUp() override {
    const Production& production = SharedProduction();
    ASSERT_EQ(production.singleStatus, 0) << production.singleErr;
    lock_ = ::open((production.home + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    ::flock(lock_, LOCK_EX);
    out_ = production.home + "/out";
    fs::remove_all(out_);
  }
  void TearDown() override {
    if (lock_ < 0) return;
    std::error_code ec;
    fs::remove_all(out_, ec);
    ::close(lock_);
  }

  static std::map<std::string, std::string> Environment() { return ProductionEnvironment(SharedProduction().home); }
  static std::vector<std::string> Distribute(const std::vector<std::string>& options, const std::string& out) {
    return Concat(Concat({"--no", "distribute"}, options),
                  Concat({"tiff-text", "-o", out}, SharedProduction().inputs));
  }
  static std::string Single() { return SharedProduction().home + "/single"; }

  std::string out_;
  int lock_ = -1;
};

TEST_F(DistributedTiffTextTest, LocalShardsGatherIntoTheSingleRunsOutputs) {
  const std::string& out = out_;
  const testing::ProgramResult result = testing::RunTessarin(Distribute({"--shards=3"}, out), Environment());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "The 3 shards are gathered in " + out + "/.\n");
  ExpectSameOutputs(Single(), out);
  // The numbers a shard starts from came from the count of the shards before.
  EXPECT_TRUE(fs::exists(out + "/TIFF and TEXT/File_46_Doc39_Page_12.tif"));
}

TEST_F(DistributedTiffTextTest, AKilledLocalShardRunsAgainAndChangesNothing) {
  const std::string& out = out_;
  bool killed = false;
  const testing::ProgramResult result =
      testing::RunTessarin(Distribute({"--shards=2"}, out), Environment(), [&](pid_t) {
        // Midway: once the shard has written the pages of its first file.
        const std::string counts = out + "/" + distribute::kPlanFolder + "/count-0/counts";
        for (int tries = 0; tries < 1200 && !killed; ++tries) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          std::istringstream before(ReadFile(counts));
          std::string key;
          int files = 0;
          const pid_t shard = ShardProcess("export", 1);
          if (!shard || !(before >> key >> files)) continue;
          const std::string second = "File_" + std::to_string(files + 2) + "_";
          bool started = false;
          std::error_code ec;
          for (fs::directory_iterator it(out + "/TIFF and TEXT", ec), end; !ec && it != end; it.increment(ec))
            started = started || it->path().filename().string().rfind(second, 0) == 0;
          if (started) killed = ::kill(shard, SIGKILL) == 0;
        }
      });
  ASSERT_TRUE(killed);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "Shard export-1 ended by signal 9; it runs again.")) << result.err;
  ExpectSameOutputs(Single(), out);
}

TEST(GatherCommandTest, GatheringAnUnfinishedPlanNamesTheMissingShards) {
  const Plan plan = TwoShardPlan(testing::MakeTempFolder() + "/out");
  std::string error;
  ASSERT_TRUE(distribute::WritePlan(plan, error)) << error;
  distribute::WriteDone(plan, "export", 1, 0);
  const testing::ProgramResult result = testing::RunTessarin({"gather", "--plan=" + plan.PlanPath()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "The run is not complete: shard export-0 has not finished.\n");
}

// What the shards cannot split is refused before any plan is written.
TEST(DistributeCommandTest, RefusesCommandsAndOptionsItCannotSplit) {
  const std::string folder = testing::MakeTempFolder();
  WriteFile(folder + "/a.pdf", testing::PagesPdf(1));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"convert", "-o", folder + "/out", folder + "/a.pdf"}, "distribute does not run convert yet"},
      {{"extract", "--separate", "-o", folder + "/out", folder + "/a.pdf"},
       "distribute does not run extract --separate yet."},
  };
  for (const auto& [words, message] : cases) {
    const testing::ProgramResult result =
        testing::RunTessarin(Concat({"--no", "distribute", "--shards=2"}, words), ProductionEnvironment(folder));
    EXPECT_EQ(result.exitCode, 2) << words.front();
    EXPECT_TRUE(Contains(result.err, message)) << result.err;
    EXPECT_FALSE(fs::exists(folder + "/out/" + distribute::kPlanFolder));
  }
}

// --- Other commands ------------------------------------------------------------

// A command over inputs it makes in a folder of its own: a single run, then
// the distributed run into the same output folder once the single run's is
// moved aside (outputs name their folder).
struct CommandCase {
  const char* name;
  std::string command;
  std::vector<std::string> options;
  std::function<std::vector<std::string>(const std::string& folder)> inputs;
};

std::string SmallMessage(const std::string& subject, const std::string& attachmentName) {
  return "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: " + subject +
         "\r\nDate: Mon, 2 Jan 2023 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n" +
         subject + " body\r\n--b\r\nContent-Type: text/plain; name=\"" + attachmentName +
         "\"\r\nContent-Disposition: attachment; filename=\"" + attachmentName + "\"\r\n\r\nnotes of " + subject +
         "\r\n--b--\r\n";
}

// Portfolios in every shard carry files of the same names: a single run
// names the later ones "Letter_1.pdf", "Letter_2.pdf" in input order.
std::vector<std::string> SameNamedPortfolios(const std::string& folder) {
  fs::create_directories(folder);
  std::vector<std::string> inputs;
  for (int k = 0; k < 6; ++k) {
    const std::string tag = std::to_string(k);
    const std::string path = folder + "/Input" + tag + (k == 4 ? ".eml" : ".pdf");
    if (k == 4)
      WriteFile(path, SmallMessage("Message " + tag, "Notes.txt"));
    else if (k == 1)
      WriteFile(path, testing::MakeLinkedPdf("Plain " + tag, 3));
    else
      WriteFile(path, testing::PortfolioPdfOf({{"Letter.pdf", testing::MakeLinkedPdf("Letter " + tag, 2)},
                                               {"Notes.txt", "notes " + tag + "\n"}}));
    inputs.push_back(path);
  }
  return inputs;
}

// The single run's outputs in folder/single, the distributed run's in
// folder/out; answers the distributed run's result.
testing::ProgramResult RunSingleAndDistributed(const CommandCase& test, const std::string& folder,
                                               const std::vector<std::string>& distributeOptions,
                                               const std::map<std::string, std::string>& environment) {
  const std::vector<std::string> inputs = test.inputs(folder + "/in");
  const std::vector<std::string> words = Concat(Concat({test.command, "-o", folder + "/out"}, test.options), inputs);
  const testing::ProgramResult single = testing::RunTessarin(Concat({"--no"}, words), environment);
  EXPECT_NE(single.exitCode, 1) << single.err;
  fs::rename(folder + "/out", folder + "/single");
  const testing::ProgramResult distributed =
      testing::RunTessarin(Concat(Concat({"--no", "distribute"}, distributeOptions), words), environment);
  EXPECT_EQ(distributed.exitCode, single.exitCode) << distributed.err;
  return distributed;
}

class DistributedCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(DistributedCommandTest, LocalShardsGatherIntoTheSingleRunsOutputs) {
  const std::string folder = testing::MakeTempFolder();
  RunSingleAndDistributed(GetParam(), folder, {"--shards=3"}, ProductionEnvironment(folder));
  ExpectSameOutputs(folder + "/single", folder + "/out");
}

const CommandCase kCommandCases[] = {
    {"Extract", "extract", {"--dat=yes"}, SameNamedPortfolios},
    {"ExtractRenamed",
     "extract",
     {"--add-auto-incrementing-prefix-to-all-filenames-and-attachments=yes", "--cover-page=no"},
     SameNamedPortfolios},
};

INSTANTIATE_TEST_SUITE_P(Commands, DistributedCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Commands whose outputs sit beside their inputs: the single run's case is
// moved aside, and the distributed run works on a case made afresh at the
// same place.
struct InPlaceCase {
  const char* name;
  // Makes the case under root; answers the command's words.
  std::function<std::vector<std::string>(const std::string& root)> make;
  int status;
  // A line the distributed run's outputs hold (file, text).
  std::pair<std::string, std::string> expected;
};

// A control file whose folders carry over from the row above, across the
// shards' boundaries, with a short record and a missing document whose
// record numbers the report gives; the stamped copies and the report beside
// the control file.
std::vector<std::string> MakeBatesCase(const std::string& root) {
  fs::create_directories(root + "/one");
  fs::create_directories(root + "/two");
  std::string control = "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber\r\n";
  for (int k = 1; k <= 7; ++k) {
    const std::string folder = root + (k <= 3 ? "/one" : "/two");
    const std::string name = "d" + std::to_string(k) + ".pdf";
    WriteFile(folder + "/" + name, testing::PagesPdf(k));
    control += name + "," + (k == 1 || k == 4 ? folder : "") + ",out" + std::to_string(k) + ".pdf,ABC,,6," +
               std::to_string(k * 10) + "\r\n";
    if (k == 2) control += "short,record\r\n";
    if (k == 5) control += "missing.pdf,,out9.pdf,ABC,,6,1\r\n";
  }
  WriteFile(root + "/control.csv", control);
  return {"add-bates", root + "/control.csv"};
}

// Memos that contain one another, a copy and a part, in a folder; the
// fingerprints cached beside them and the list of the worksheet.
std::vector<std::string> MakeNearDuplicatesCase(const std::string& root) {
  fs::create_directories(root + "/docs");
  const auto memo = [](int lines) {
    std::string text;
    for (int j = 1; j <= lines; ++j)
      text += "line " + std::to_string(j) + " of the memo about contract " + std::to_string(j % 7) + "\n";
    return text;
  };
  for (int k = 1; k <= 6; ++k) WriteFile(root + "/docs/m" + std::to_string(k) + ".txt", memo(20 + k));
  WriteFile(root + "/docs/copy2.txt", memo(22));
  WriteFile(root + "/docs/part5.txt", memo(15));
  WriteFile(root + "/docs/letter.pdf", testing::MakeLinkedPdf("Letter", 3));
  return {"deduplicate", "-o", root + "/list.csv", root + "/docs"};
}

const InPlaceCase kInPlaceCases[] = {
    {"AddBates",
     MakeBatesCase,
     3,
     {"control.csv.Report.htm", "7 out of 8 input documents have been processed sucessfully."}},
    {"Deduplicate", MakeNearDuplicatesCase, 0, {"list.csv", "m5.txt,Yes,"}},
};

void ExpectInPlaceRunLikeOneRun(const InPlaceCase& test, const std::string& folder,
                                const std::vector<std::string>& distributeOptions,
                                const std::map<std::string, std::string>& environment) {
  const std::string root = folder + "/case";
  const testing::ProgramResult single = testing::RunTessarin(Concat({"--no"}, test.make(root)), environment);
  ASSERT_EQ(single.exitCode, test.status) << single.err;
  fs::rename(root, folder + "/single");
  const testing::ProgramResult distributed = testing::RunTessarin(
      Concat(Concat({"--no", "distribute"}, distributeOptions), test.make(root)), environment);
  EXPECT_EQ(distributed.exitCode, test.status) << distributed.err;
  ExpectSameOutputs(folder + "/single", root);
  EXPECT_TRUE(Contains(ReadFile(root + "/" + test.expected.first), test.expected.second));
}

class DistributedInPlaceTest : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(DistributedInPlaceTest, LocalShardsGiveTheSingleRunsOutputs) {
  const std::string folder = testing::MakeTempFolder();
  ExpectInPlaceRunLikeOneRun(GetParam(), folder, {"--shards=3"}, ProductionEnvironment(folder));
}

INSTANTIATE_TEST_SUITE_P(Commands, DistributedInPlaceTest, ::testing::ValuesIn(kInPlaceCases),
                         [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

// A shard run again could not take back a stamp made in place, so a record
// that would overwrite its own document makes every shard refuse the job
// before it stamps anything.
TEST(DistributeCommandTest, AddBatesRefusesToStampDocumentsInPlace) {
  const std::string root = testing::MakeTempFolder();
  const std::string document = root + "/d1.pdf";
  WriteFile(document, testing::PagesPdf(2));
  WriteFile(root + "/d2.pdf", testing::PagesPdf(1));
  WriteFile(root + "/control.csv", "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber\r\n"
                                   "d2.pdf," + root + ",out2.pdf,ABC,,6,1\r\n"
                                   "d1.pdf,,,ABC,,6,10\r\n");
  const std::string before = ReadFile(document);
  const testing::ProgramResult result = testing::RunTessarin(
      {"--no", "distribute", "--shards=2", "add-bates", "--keep-existing=no", root + "/control.csv"},
      ProductionEnvironment(root));
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_TRUE(Contains(result.err, document + " would be overwritten")) << result.err;
  EXPECT_FALSE(fs::exists(root + "/control.csv.Report.htm"));
  EXPECT_EQ(ReadFile(document), before);
  EXPECT_FALSE(fs::exists(root + "/out2.pdf"));
}

// --- On Slurm -----------------------------------------------------------------

// A one-node cluster of the repository's script for the tests of this
// suite, in a folder and on ports of its own.
class SlurmTest : public DistributedTiffTextTest {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0 || testing::CommandOutput("for p in slurmctld sbatch munged; do command -v $p; done | wc -l") != "3\n") return;
    // One cluster at a time: test processes that run side by side take turns.
    lock_ = ::open((Folder() + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    ::flock(lock_, LOCK_EX);
    Script("stop");
    const testing::ProgramResult started = Script("start");
    running_ = started.exitCode == 0;
    if (!running_) std::fprintf(stderr, "The one-node cluster did not start: %s\n", started.err.c_str());
  }
  static void TearDownTestSuite() {
    if (running_) Script("stop");
    running_ = false;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }
  void SetUp() override {
    if (!running_) GTEST_SKIP() << "Slurm is not installed (scripts/install-deps.sh installs it) or not started as root.";
    DistributedTiffTextTest::SetUp();
  }
  static testing::ProgramResult Script(const std::string& what) {
    const std::string script = std::string(TESSARIN_TEST_DATA) + "/../../scripts/slurm-local.sh";
    testing::ProgramResult result;
    const std::string output = testing::CommandOutput("TESSARIN_SLURM_DIR=" + Folder() +
                                                      " TESSARIN_SLURM_PORT=6937 " + script + " " + what + " 2>&1; echo $?");
    result.exitCode = std::stoi(output.substr(output.rfind('\n', output.size() - 2) + 1));
    result.err = output;
    return result;
  }
  static std::string Folder() { return "/tmp/tessarin-slurm-tests"; }
  static std::map<std::string, std::string> SlurmEnvironment() {
    std::map<std::string, std::string> environment = Environment();
    environment["SLURM_CONF"] = Folder() + "/slurm.conf";
    return environment;
  }
  static bool running_;
  static int lock_;
};

bool SlurmTest::running_ = false;
int SlurmTest::lock_ = -1;

TEST_F(SlurmTest, ArrayJobsGatherIntoTheSingleRunsOutputs) {
  const std::string& out = out_;
  const testing::ProgramResult result =
      testing::RunTessarin(Distribute({"--runner=slurm", "--shards=2", "--wait"}, out), SlurmEnvironment());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectSameOutputs(Single(), out);
  EXPECT_TRUE(fs::exists(out + "/" + distribute::kPlanFolder + "/logs/export-1.out"));
}

TEST_F(SlurmTest, ExtractArrayJobsGatherIntoTheSingleRunsOutputs) {
  const std::string folder = testing::MakeTempFolder();
  std::map<std::string, std::string> environment = ProductionEnvironment(folder);
  environment["SLURM_CONF"] = Folder() + "/slurm.conf";
  RunSingleAndDistributed(kCommandCases[0], folder, {"--runner=slurm", "--shards=2", "--wait"}, environment);
  ExpectSameOutputs(folder + "/single", folder + "/out");
}

TEST_F(SlurmTest, AddBatesAndDeduplicateArrayJobsGiveTheSingleRunsOutputs) {
  for (const InPlaceCase& test : kInPlaceCases) {
    SCOPED_TRACE(test.name);
    const std::string folder = testing::MakeTempFolder();
    std::map<std::string, std::string> environment = ProductionEnvironment(folder);
    environment["SLURM_CONF"] = Folder() + "/slurm.conf";
    ExpectInPlaceRunLikeOneRun(test, folder, {"--runner=slurm", "--shards=2", "--wait"}, environment);
  }
}

// A task of the export's array cancelled while it writes: the run says
// which shard did not finish, and the same command again finishes it.
TEST_F(SlurmTest, ACancelledArrayTaskRunsAgainAndChangesNothing) {
  const std::string& out = out_;
  const std::vector<std::string> words = Distribute({"--runner=slurm", "--shards=2", "--wait"}, out);
  bool cancelled = false;
  const testing::ProgramResult first = testing::RunTessarin(words, SlurmEnvironment(), [&](pid_t) {
    for (int tries = 0; tries < 1200 && !cancelled; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!fs::exists(out + "/" + distribute::kPlanFolder + "/export-1/started")) continue;
      const std::string task = testing::CommandOutput("SLURM_CONF=" + Folder() +
                                                      "/slurm.conf squeue -h -t R -n tessarin-export -o %i | grep '_1$'");
      if (task.empty()) continue;
      cancelled = std::system(("SLURM_CONF=" + Folder() + "/slurm.conf scancel " + task.substr(0, task.find('\n')))
                                  .c_str()) == 0;
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_TRUE(Contains(first.err, "export-1")) << first.err;
  const testing::ProgramResult again = testing::RunTessarin(words, SlurmEnvironment());
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ExpectSameOutputs(Single(), out);
}

}  // namespace
}  // namespace tessarin
