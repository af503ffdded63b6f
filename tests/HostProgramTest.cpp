// The tessarin program as a user runs it.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "app/services/CabinetJson.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"

namespace tessarin {
namespace {

using testing::ProgramResult;
using testing::RunTessarin;

// A fresh temporary home for each test, so that runs read and write settings only below root and
// never in the real user's folders.
struct UserHome {
  std::string root = testing::MakeTempFolder();
  // extra is taken by value, and the two XDG variables are set last, so any caller value for those
  // keys is replaced.
  std::map<std::string, std::string> Env(std::map<std::string, std::string> extra = {}) const {
    extra["XDG_CONFIG_HOME"] = root + "/config";
    extra["XDG_DATA_HOME"] = root + "/data";
    return extra;
  }
  // The file that a run with --settings=saved reads and writes, below this home's config folder.
  std::string SettingsFile() const { return root + "/config/Norvane/Tessarin/Tessarin.cfs"; }
};

// The exact output of the menu command: two spaces of indent per level, then the shown title, a
// tab and the item name; lines titled "-" are separators.
const char* const kMenuTree =
    "Extensions\tExtensions\n"
    "  Tessarin Plug-in\tZLQN:TessarinMenuRoot\n"
    "    Documentation and Getting Started\tZLQN:TessarinMenuDocRoot\n"
    "      Getting Started Manual\tZLQN:TessarinGettingStarted\n"
    "      Configuring Document Conversion Preferences\tZLQN:TessarinConversionPreferences\n"
    "      How to Convert Emails Into Single PDF Document\tZLQN:TessarinHowToConvertEmails\n"
    "      Read Help Documentation\tZLQN:TessarinHelpDoc\n"
    "    -\tZLQN:TessarinSeparator\n"
    "    Convert Portfolios Into Regular PDF...\tZLQN:TessarinConvertToRegular\n"
    "    Convert PDF Files For Concordance and Summation (TIFF and Text)...\tZLQN:TessarinTIFFandTEXT\n"
    "    Extract Files From Portfolio(s)...\tZLQN:TessarinExtract\n"
    "    Extract Portfolio Metadata...\tZLQN:TessarinExtractMetadata\n"
    "    Convert EML Files to PDF Portfolio...\tZLQN:TessarinConvertEMLFiles\n"
    "    -\tZLQN:TessarinSeparator4\n"
    "    Set Custom Properties for Multiple PDF Files...\tZLQN:TessarinSetCustomProperties\n"
    "    Extract File Properties for Multiple PDF Files...\tZLQN:TessarinExportFileMetadata\n"
    "    Add Filename and Metadata Watermarks to Multiple PDF Files...\tZLQN:TessarinAddFilenameWatermark\n"
    "    -\tZLQN:TessarinSeparator2\n"
    "    Extract Bates Numbers...\tZLQN:TessarinExtractBatesStamps\n"
    "    Add Bates Numbers From Control File...\tZLQN:TessarinAddBatesStamps\n"
    "    -\tZLQN:TessarinSeparator2\n"
    "    Flatten Form Fields...\tZLQN:TessarinFlattenFormFields\n"
    "    Find and Delete Duplicate Pages...\tZLQN:TessarinDeduplicatePages\n"
    "    Deduplicate PDF Files...\tZLQN:TessarinCreateLoadFile\n"
    "UsingExtensions\tUsingExtensions\n"
    "  Tessarin...\tZLQN:TessarinHelp\n"
    "AboutExtensions\tAboutExtensions\n"
    "  Tessarin...\tZLQN:AboutTessarin\n";

// The whole tree must match byte for byte; stderr is printed when the run fails.
TEST(HostProgramTest, MenuShowsTheWholeTree) {
  UserHome home;
  ProgramResult result = RunTessarin({"menu"}, home.Env());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, kMenuTree);
}

// Every case must exit with status 2, and its message only has to appear somewhere in stderr, so a
// case may give just the start of a longer text.
TEST(HostProgramTest, UsageErrorsExitTwoWithoutCrashing) {
  UserHome home;
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  for (const Case& c : {Case{{}, "Usage: tessarin"}, Case{{"frobnicate"}, "Unknown command frobnicate."},
                        Case{{"--bogus"}, "Unknown option --bogus."},
                        Case{{"run", "ZLQN:NoSuchItem"}, "There is no menu item named ZLQN:NoSuchItem."},
                        Case{{"run", "ZLQN:TessarinSeparator2"}, "runs no command"},
                        Case{{"about", "--no-such-option"}, "Unknown option --no-such-option"},
                        Case{{"list"}, "Usage: tessarin list"},
                        Case{{"list", "-o", "out", "Case.pdf"}, "list writes nothing: it takes no -o."},
                        Case{{"list", "--format=xml", "Case.pdf"}, "--format takes text, csv or json."},
                        Case{{"--yes", "--no", "menu"}, "--yes and --no contradict; give one of them."},
                        Case{{"extract", "-o", "a", "--output=b", "Case.pdf"}, "-o is given twice; give one output."},
                        Case{{"extract", "--separate", "-o", "out", "--separate", "Case.pdf"},
                             "Option --separate is given twice; give it once."},
                        Case{{"extract", "--convert", "--no-convert", "Case.pdf"},
                             "Options --convert and --no-convert contradict; give one of them."},
                        Case{{"duplicate-pages", "--mode", "text", "--mode", "visual", "In.pdf"},
                             "Option --mode is given twice; give it once."},
                        Case{{"extract", "-o", "out", "--mode=visual", "Case.pdf"},
                             "Option --mode belongs to 'tessarin duplicate-pages', not to extract (see 'tessarin "
                             "extract --help')."}}) {
    // Each case is its own process, and all of them share one home.
    ProgramResult result = RunTessarin(c.arguments, home.Env());
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// The version line must match exactly, while help and about are only searched for pieces of their
// text.
TEST(HostProgramTest, HelpVersionAndAbout) {
  UserHome home;
  ProgramResult help = RunTessarin({"--help"}, home.Env());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("extract"), std::string::npos);
  ProgramResult version = RunTessarin({"--version"}, home.Env());
  EXPECT_EQ(version.out, "tessarin 2.9.0\n");
  ProgramResult about = RunTessarin({"about"}, home.Env());
  EXPECT_EQ(about.exitCode, 0) << about.err;
  EXPECT_NE(about.out.find("Version 2.9, Build date: "), std::string::npos) << about.out;
  // The literal is joined with TESSARIN_VERSION at compile time, so that macro must expand to a
  // string literal; the check ties the about text to the version this host was built with.
  EXPECT_NE(about.out.find("Host: tessarin " TESSARIN_VERSION), std::string::npos) << "the host that really runs";
  // Running the about menu item must print exactly what the about command prints.
  EXPECT_EQ(RunTessarin({"run", "ZLQN:AboutTessarin"}, home.Env()).out, about.out);
}

// With TESSARIN_HOST_VERSION set to 4.0, a batch menu item fails with status 1 and this one exact
// line, while about and a documentation item still succeed.
TEST(HostProgramTest, OldHostVersionStopsBatchCommandsOnly) {
  UserHome home;
  auto env = home.Env({{"TESSARIN_HOST_VERSION", "4.0"}});
  ProgramResult batch = RunTessarin({"run", "ZLQN:TessarinFlattenFormFields"}, env);
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_EQ(batch.err, "Can't execute in the Acrobat version prior 5.0.\n");
  EXPECT_EQ(RunTessarin({"about"}, env).exitCode, 0);
  EXPECT_EQ(RunTessarin({"run", "ZLQN:TessarinGettingStarted"}, env).exitCode, 0);
}

TEST(HostProgramTest, HelpOpensTheHelpPagesWithoutAShell) {
  UserHome home;
  const std::string record = home.root + "/opened";
  const std::string opener = home.root + "/opener";
  testing::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record + "'\n");
  // Without options, permissions replaces the mode, leaving the script readable, writable and
  // runnable by its owner only.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  ProgramResult result = RunTessarin({"help-docs"}, home.Env({{"TESSARIN_OPENER", opener}}));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string opened = testing::ReadFile(record);
  EXPECT_NE(opened.find("/Tessarin.CHM/index.html\n"), std::string::npos) << opened;
  // Dropping the final newline leaves the opened path, which must exist on disk; this holds only
  // when exactly one argument was recorded.
  EXPECT_TRUE(std::filesystem::exists(opened.substr(0, opened.size() - 1)));
}

// The sections of a settings file, each as its own JSON text.
std::map<std::string, std::string> Sections(const std::string& path) {
  std::map<std::string, std::string> sections;
  // Atom 0 is taken by the first entry, so the first text interned gets 1; each call appends a new
  // entry, even for a text seen before.
  std::vector<std::string> atoms{""};
  auto toAtom = [&](const std::string& text) {
    atoms.push_back(text);
    return static_cast<host::ASAtom>(atoms.size() - 1);
  };
  // at throws for a number that toAtom never handed out.
  auto fromAtom = [&](host::ASAtom atom) { return atoms.at(atom); };
  auto cabinet = app::ReadCabinetJson(testing::ReadFile(path), toAtom, 1);
  // Only values that are nested cabinets become sections, and each is written back alone, so tests
  // compare normalized JSON text and not the bytes of the file.
  for (const auto& [key, value] : cabinet->values)
    if (auto* nested = std::get_if<std::unique_ptr<app::CabinetData>>(&value))
      sections[key] = app::WriteCabinetJson(**nested, fromAtom);
  return sections;
}

// Even a run that changes nothing, once started with saved settings, must leave the file with all
// four sections.
TEST(HostProgramTest, ARunWithSavedSettingsLeavesAllFourSections) {
  UserHome home;
  ASSERT_EQ(RunTessarin({"--settings=saved", "about"}, home.Env()).exitCode, 0);
  std::map<std::string, std::string> sections = Sections(home.SettingsFile());
  for (const char* key : {"PDFPortfolioCommand", "ExtractMetadata", "AddWatermark", "DuplicatePages"})
    EXPECT_EQ(sections.count(key), 1u) << key;
}

TEST(HostProgramTest, WatermarkOnlySettingsSurviveARunUnchanged) {
  UserHome home;
  // One section holding every kind of value (atom, real, text with non-ASCII letters, int) and a
  // text with braces and angle brackets in it.
  const std::string watermark =
      "{\n  \"AddWatermark\": {\"cabinet\": {\n"
      "    \"FONT_NAME\": {\"atom\": \"Courier\"},\n"
      "    \"FONT_SIZE\": {\"real\": 12.5},\n"
      "    \"NORVANE_OUTPUT_FOLDER\": {\"text\": \"/cases/ümlaut\"},\n"
      "    \"SRCTEXT\": {\"text\": \"{filename} <<filecounter>>\"},\n"
      "    \"UNITS\": {\"int\": 3}\n  }}\n}\n";
  testing::WriteFile(home.SettingsFile(), watermark);
  // before is the section after a read and write of its own, so formatting alone cannot make the
  // comparison fail.
  const std::string before = Sections(home.SettingsFile()).at("AddWatermark");
  ASSERT_EQ(RunTessarin({"--settings=saved", "menu"}, home.Env()).exitCode, 0);
  std::map<std::string, std::string> after = Sections(home.SettingsFile());
  EXPECT_EQ(after.at("AddWatermark"), before);
  // The run adds the three sections that were missing and keeps the one that was there.
  EXPECT_EQ(after.size(), 4u);
}

// The files below a folder, by path, and what they hold.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  // Keys are paths relative to folder; folders themselves are skipped, and every file below is
  // read whole.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).string()] = testing::ReadFile(entry.path());
  return files;
}

class CommandLineSettingsTest : public ::testing::Test {
 protected:
  // Every test works on the same portfolio: a text file and a one-page PDF, at the root of this
  // test's home.
  void SetUp() override {
    testing::WriteFile(home_.root + "/case.pdf",
                       testing::PortfolioPdfOf({{"note.txt", "note"}, {"letter.pdf", testing::PagesPdf(1)}}));
  }
  // extract of the case into out, with the options given before it.
  ProgramResult Extract(const std::string& out, std::vector<std::string> options,
                        const std::vector<std::string>& globals = {}) {
    // Global options come before the command, and --no and the output folder are passed on every
    // call, so a test gives only the extract options it varies.
    std::vector<std::string> arguments = globals;
    arguments.insert(arguments.end(), {"--no", "extract", "-o", home_.root + "/" + out});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(home_.root + "/case.pdf");
    return RunTessarin(arguments, home_.Env());
  }
  ProgramResult Settings(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"settings"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunTessarin(all, home_.Env());
  }
  // The files an extract wrote, by name below its output folder (reports and
  // load files name the time and folder of their run).
  std::set<std::string> Output(const std::string& out) {
    // Only the names are kept, so two outputs are equal when the same files were written, whatever
    // those files hold.
    std::set<std::string> names;
    for (const auto& [name, content] : FilesBelow(home_.root + "/" + out)) names.insert(name);
    return names;
  }

  UserHome home_;
};

// Two runs of the same command line give the same result, whatever ran
// before: the choices of earlier runs, saved or not, do not carry over.
TEST_F(CommandLineSettingsTest, ARunStartsFromTheFactoryDefaultsPlusItsOptions) {
  UserHome fresh;
  // A run without --settings must not create the settings file.
  ASSERT_EQ(Extract("first", {}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(home_.SettingsFile())) << "a run without --settings wrote them";

  ASSERT_EQ(Extract("separate", {"--separate", "--no-attachments"}).exitCode, 0);
  // The same options with --settings=saved do write them.
  ASSERT_EQ(Extract("saved", {"--separate", "--no-attachments"}, {"--settings=saved"}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(home_.SettingsFile()));
  const ProgramResult later = Extract("later", {});
  EXPECT_EQ(later.exitCode, 0) << later.err;
  // A later bare run writes the same files as the first, so neither the unsaved nor the saved
  // options of the runs before it carried over.
  EXPECT_EQ(Output("later"), Output("first"));
  // Attachments were turned off by earlier runs, not by this one.
  const ProgramResult append = Extract("append", {"--append-to-parent"});
  EXPECT_EQ(append.exitCode, 0) << append.err;
  // The window's remembered choices are used when asked for.
  const ProgramResult saved = Extract("again", {}, {"--settings=saved"});
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  // A saved run is reproduced by a later saved run, and its result differs from the defaults, so
  // the comparison above is not trivially true.
  EXPECT_EQ(Output("again"), Output("saved"));
  EXPECT_NE(Output("again"), Output("first"));
}

TEST_F(CommandLineSettingsTest, SettingsShowExportImportAndReset) {
  ASSERT_EQ(Extract("saved", {"--separate"}, {"--settings=saved"}).exitCode, 0);
  const ProgramResult shown = Settings({"show"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // show prints the saved settings as JSON, in the same layout as the cabinet files.
  EXPECT_NE(shown.out.find("\"ProcessFilesSeparately\": {\"bool\": true}"), std::string::npos) << shown.out;
  const std::string exported = home_.root + "/exported.json";
  ASSERT_EQ(Settings({"export", exported}).exitCode, 0);
  // export writes exactly what show prints.
  EXPECT_EQ(testing::ReadFile(exported), shown.out);

  // reset deletes the settings file, and after it show no longer lists the option.
  ASSERT_EQ(Settings({"reset"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(home_.SettingsFile()));
  EXPECT_EQ(Settings({"show"}).out.find("ProcessFilesSeparately"), std::string::npos);

  // A file holding something else is refused and changes nothing.
  testing::WriteFile(home_.root + "/other.json", "{\"../escape.cfs\": {\"cabinet\": {}}}\n");
  testing::WriteFile(home_.root + "/garbage.json", "not settings");
  // A file with one odd section name, a file that is not JSON, and a missing file must each be
  // refused with status 2, both by import and by --settings=path.
  for (const char* bad : {"/other.json", "/garbage.json", "/missing.json"}) {
    EXPECT_EQ(Settings({"import", home_.root + bad}).exitCode, 2) << bad;
    EXPECT_EQ(RunTessarin({std::string("--settings=") + home_.root + bad, "menu"}, home_.Env()).exitCode, 2) << bad;
  }
  // The section name must not have made a file appear beside the home root.
  EXPECT_FALSE(std::filesystem::exists(home_.root + "/escape.cfs"));

  // A run started from the exported file uses its choices and writes nothing.
  ASSERT_EQ(Extract("from-file", {}, {"--settings=" + exported}).exitCode, 0);
  // A run from the exported file matches the saved run, leaves the settings file absent and the
  // exported file unchanged.
  EXPECT_EQ(Output("from-file"), Output("saved"));
  EXPECT_FALSE(std::filesystem::exists(home_.SettingsFile()));
  EXPECT_EQ(testing::ReadFile(exported), shown.out);

  // Importing the export brings back exactly what show printed before the reset.
  ASSERT_EQ(Settings({"import", exported}).exitCode, 0);
  EXPECT_EQ(Settings({"show"}).out, shown.out);
  EXPECT_EQ(Settings({"frobnicate"}).exitCode, 2);
}

}  // namespace
}  // namespace tessarin
