// The manual page and the bash completion the build makes: they render and
// load cleanly, and they know every option 'tessarin COMMAND --help' lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "app/cli/BashCompletion.h"
#include "app/cli/CliFrontEnd.h"
#include "app/cli/ManualPage.h"
#include "host/Dialog.h"
#include "tests/support/RunProgram.h"

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;

// command -v prints the program's path only when the shell finds it, and its errors are discarded,
// so empty output means the program is missing.
bool Installed(const char* program) {
  return !CommandOutput(std::string("command -v ") + program + " 2>/dev/null").empty();
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// What man and groff warn about while rendering the page at 80 columns.
std::string RenderWarnings(const std::string& page) {
  std::string warnings;
  // The redirections are applied left to right: stderr goes to the captured pipe, then stdout goes
  // to /dev/null, so only warnings are kept.
  if (Installed("man")) warnings += CommandOutput("MANWIDTH=80 man -l " + Quoted(page) + " 2>&1 >/dev/null");
  // -ww turns on all groff warnings and -z throws the output away, leaving only diagnostics.
  if (Installed("groff")) warnings += CommandOutput("groff -man -ww -z " + Quoted(page) + " 2>&1");
  return warnings;
}

// The page as man shows it, with typographic hyphens and quotes as typed.
std::string Rendered(const std::string& page) {
  // A UTF-8 locale lets man use typographic characters. A width of 2000 keeps lines unwrapped, so
  // each searched phrase stays on one line.
  std::string text = CommandOutput("LC_ALL=C.UTF-8 MANWIDTH=2000 man -l " + Quoted(page) + " 2>/dev/null");
  // Each typographic form is replaced in place by its typed form, so expectations can be written
  // with plain hyphens and quotes.
  for (const auto& [typographic, typed] : {std::pair<std::string, std::string>{"\xE2\x80\x90", "-"},
                                           {"\xE2\x88\x92", "-"},
                                           {"\xE2\x80\x99", "'"},
                                           {"\xE2\x80\x98", "'"}})
    for (std::size_t at = text.find(typographic); at != std::string::npos; at = text.find(typographic, at))
      text.replace(at, typographic.size(), typed);
  return text;
}

// Each line: the words bash offers for the words typed (the last one is
// being completed), as "word word ...".
std::vector<std::string> Completions(const std::string& script, const std::vector<std::vector<std::string>>& typed) {
  // compopt is replaced by a no-op because the real one fails outside a running completion. c sets
  // COMP_WORDS to its arguments and COMP_CWORD to the last one, then calls _tessarin and prints
  // COMPREPLY joined by spaces.
  std::string harness = "source " + Quoted(script) +
                        "\ncompopt() { :; }\n"
                        "c() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tessarin; "
                        "echo \"${COMPREPLY[*]}\"; }\n";
  for (const auto& words : typed) {
    harness += "c";
    // Each word is quoted, so an empty word, such as the one after =, stays an argument and
    // becomes the word being completed.
    for (const std::string& word : words) harness += " " + Quoted(word);
    harness += "\n";
  }
  const std::string file = testing::MakeTempFolder() + "/harness.sh";
  testing::WriteFile(file, harness);
  std::vector<std::string> lines;
  // stderr is merged in, so any bash error adds a line and shows up as a count mismatch in the
  // caller.
  std::istringstream out(CommandOutput("bash " + Quoted(file) + " 2>&1"));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// Whether text holds "--name" as a whole option name.
bool HasOption(const std::string& text, const std::string& name) {
  const std::string option = "--" + name;
  // Searching again from at + 1 finds later occurrences after a match that turned out to be part
  // of a longer word.
  for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const std::size_t end = at + option.size();
    // A letter, digit or hyphen on either side makes the match part of another name. For example,
    // looking for report fails on --report-file because of the following hyphen.
    const bool startsWord = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-');
    const bool endsWord =
        end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
    if (startsWord && endsWord) return true;
  }
  return false;
}

class HelpPagesTest : public ::testing::Test {
 protected:
  // Each test gets a folder of its own to hold the program's settings and files.
  void SetUp() override { home_ = testing::MakeTempFolder(); }

  // env is taken by value, so the XDG entries are added to a copy. They point the configuration,
  // data and documents locations into the test's folder, overriding any value the caller gave for
  // those keys.
  ProgramResult Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> env = {}) {
    env["XDG_CONFIG_HOME"] = home_ + "/config";
    env["XDG_DATA_HOME"] = home_ + "/data";
    env["XDG_DOCUMENTS_DIR"] = home_ + "/documents";
    return RunTessarin(arguments, env);
  }

  // The commands 'tessarin --help' lists.
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    const std::string help = Run({"--help"}).out;
    // Matches a line indented by exactly two spaces whose first word is lower-case letters and
    // hyphens, and captures that word.
    const std::regex line(R"(^  ([a-z][a-z-]*)\s)");
    // If the help text has no Commands: heading, find returns npos and substr throws
    // std::out_of_range.
    std::istringstream in(help.substr(help.find("Commands:")));
    std::string text;
    // Skips the heading line itself.
    std::getline(in, text);
    // The list ends at the first empty line after the heading.
    while (std::getline(in, text) && !text.empty()) {
      std::smatch match;
      if (std::regex_search(text, match, line)) commands.push_back(match[1]);
    }
    return commands;
  }

  std::string home_;
};

TEST_F(HelpPagesTest, ManualPageRendersCleanlyWithEverySection) {
  if (!Installed("man") && !Installed("groff")) GTEST_SKIP() << "neither man nor groff is installed";
  // Any warning text from either tool makes this fail; a tool that is not installed adds nothing.
  EXPECT_EQ(RenderWarnings(TESSARIN_MANUAL_PAGE), "");
  const std::string page = ReadFile(TESSARIN_MANUAL_PAGE);
  // Checked in the source: each header must be on its own line in exactly this form, unquoted.
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT", "FILES"})
    EXPECT_NE(page.find(std::string(".SH ") + section + "\n"), std::string::npos) << section;
  const std::string text = Rendered(TESSARIN_MANUAL_PAGE);
  for (const char* part :
       {"TESSARIN_PLUGIN", "TESSARIN_OPENER", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
        "$XDG_CONFIG_HOME/Norvane/Tessarin/Tessarin.cfs", "Tessarin.txt", "130, 143", "tessarin " TESSARIN_VERSION})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Made from factory settings in a folder of their own: no builder's path.
  EXPECT_EQ(text.find("tessarin-help-"), std::string::npos);
  const char* home = std::getenv("HOME");
  // A HOME of one character or none, such as /, is skipped, since every path would contain it.
  if (home && std::string(home).size() > 1) {
    EXPECT_EQ(text.find(home), std::string::npos) << home;
  }
}

TEST_F(HelpPagesTest, CompletionLoadsAndCompletesCommandsOptionsChoicesAndFiles) {
  if (!Installed("bash")) GTEST_SKIP() << "bash is not installed";
  // complete -p prints how tessarin is registered; the exact line shows that _tessarin is the
  // function bash calls.
  EXPECT_EQ(CommandOutput("bash -c 'source " + Quoted(TESSARIN_COMPLETION) + " && complete -p tessarin' 2>&1"),
            "complete -F _tessarin tessarin\n");
  const std::string folder = testing::MakeTempFolder();
  // An empty file whose name has a space, to show that a completed path stays one word.
  testing::WriteFile(folder + "/Case One.pdf", "");
  // Bash splits --name=value at the = into separate words, so each such case is typed as the name,
  // =, and the value.
  const std::vector<std::vector<std::string>> typed = {
      {"tessarin", "--no", "ex"},
      {"tessarin", "extract", "--sep"},
      {"tessarin", "extract", "--separate", "=", ""},
      {"tessarin", "convert", "--cover-page-style", "=", ""},
      {"tessarin", "convert", "--cover-page-style=bl"},
      {"tessarin", "duplicate-pages", "--mode", ""},
      {"tessarin", "list", "--format", "=", "j"},
      {"tessarin", "extract", "-o", folder + "/Case"},
      {"tessarin", "extract", "--output-folder", "=", folder + "/Case"},
      {"tessarin", "extract", folder + "/Case"},
      {"tessarin", "convert", "--scr"},
  };
  // One line per typed case, in the same order. The first shows that with --no typed before it, ex
  // still completes to command names.
  const std::vector<std::string> expected = {
      "extract extract-bates",
      "--separate --separator=",
      "yes no",
      "blank-page name-of-the-file-or-attachment auto-incrementing-number",
      "--cover-page-style=blank-page",
      "text visual",
      "json",
      folder + "/Case One.pdf",
      folder + "/Case One.pdf",
      folder + "/Case One.pdf",
      "--script-code= --script=",
  };
  const std::vector<std::string> offered = Completions(TESSARIN_COMPLETION, typed);
  // The count is checked first, so a missing or extra line, such as a bash error, prints every
  // offered line at once.
  ASSERT_EQ(offered.size(), expected.size()) << ::testing::PrintToString(offered);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(offered[i], expected[i]) << ::testing::PrintToString(typed[i]);
}

// Every option of every command's --help (at the start of its line, in
// "[also --NAME]" or in the usage line) is in the manual page and in the
// completion's list for that command; so is every choice.
TEST_F(HelpPagesTest, PageAndCompletionKnowEveryOptionHelpLists) {
  // The page's source without break points, font changes and minus escapes.
  const std::string page =
      CommandOutput("sed -e 's/\\\\://g' -e 's/\\\\f[BIRP]//g' -e 's/\\\\-/-/g' " + Quoted(TESSARIN_MANUAL_PAGE));
  const std::string completion = ReadFile(TESSARIN_COMPLETION);
  // Captures an optional [no-] prefix, the option name and any quoted choices. A line "
  // --style="Plain|Fancy"" gives style with Plain and Fancy, while "  --report[=yes|no]" gives
  // report and no choices.
  const std::regex optionLine(R"(^\s+--(\[no-\])?([a-z0-9][a-z0-9-]*)(=\"([^\"]*)\")?)");
  const std::regex alias(R"(\[also --([a-z0-9][a-z0-9-]*)\])");
  // Takes each [--NAME in a usage line, which may hold several.
  const std::regex usage(R"(\[--([a-z0-9][a-z0-9-]*))");
  const std::vector<std::string> commands = Commands();
  // Guards against the Commands list being read wrongly and almost nothing being checked.
  ASSERT_GE(commands.size(), 15u);
  std::size_t checked = 0;
  for (const std::string& command : commands) {
    // The page is expected to open each command's subsection with the command name on the line
    // after .SS.
    EXPECT_NE(page.find(".SS\n" + command), std::string::npos) << command;
    const ProgramResult help = Run({command, "--help"});
    // The completion script holds one case arm per command, four spaces in, listing that command's
    // words on the same line.
    const std::size_t arm = completion.find("\n    " + command + ") _tessarin_words=(");
    ASSERT_NE(arm, std::string::npos) << command;
    // Runs from the newline before the arm to the end of that line, so only this command's words
    // are searched.
    const std::string words = completion.substr(arm, completion.find('\n', arm + 1) - arm);
    std::set<std::string> names;
    std::set<std::string> bracketed;  // listed as --[no-]NAME
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_search(line, match, optionLine)) {
        names.insert(match[2]);
        // A --[no-]NAME option adds both NAME and no-NAME.
        if (match[1].matched) {
          names.insert("no-" + match[2].str());
          bracketed.insert(match[2]);
        }
        std::istringstream choices(match[4].str());
        // Each choice must appear in the page between the roff quote escapes \(lq and \(rq.
        for (std::string choice; std::getline(choices, choice, '|');)
          EXPECT_NE(page.find("\\(lq" + choice + "\\(rq"), std::string::npos) << command << " --" << match[2];
      }
      // Alias and usage forms can occur several times on a line, so every match is taken.
      for (const std::regex* other : {&alias, &usage})
        for (std::sregex_iterator it(line.begin(), line.end(), *other), end; it != end; ++it) names.insert((*it)[1]);
    }
    for (const std::string& name : names) {
      // The name without a leading no-, used to look up the bracketed form.
      const std::string bare = name.rfind("no-", 0) == 0 ? name.substr(3) : name;
      // The page may write a bracketed option as --[no-]NAME instead of naming each form apart.
      // HasOption is then given [no-]NAME, so it looks for exactly that text.
      EXPECT_TRUE(HasOption(page, name) || (bracketed.count(bare) && HasOption(page, "[no-]" + bare)))
          << command << " --" << name << " is not in the manual page";
      EXPECT_TRUE(HasOption(words, name)) << command << " --" << name << " is not completed";
      ++checked;
    }
  }
  // More than a hundred names shows that the help texts were actually parsed.
  EXPECT_GT(checked, 100u) << "the --help texts were not read";
}

TEST_F(HelpPagesTest, DescribeOptionsListsEveryOptionWithKindChoicesAndDialog) {
  const ProgramResult csv = Run({"--describe-options=csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // Each expected row only has to be found as a substring of the CSV, so the text around it is not
  // checked.
  for (const char* row : {
           ",Convert PDF Portfolios Into Regular PDF,,separate,"
           "process-each-portfolio-into-a-separate-output-create-output-sub-folders,flag,,no,",
           ",File Conversion Options,conversion-options,cover-page-style,,choice,"
           "Blank Page|Name of the File or Attachment|Auto-Incrementing Number,Name of the File or Attachment,",
           ",Processing Options,processing-options,script-code,javascript-code,value,,,JavaScript code",
           ",conversion-options,,button,,,Conversion Options...",
           "duplicate-pages,INPUT.pdf -o OUTPUT.pdf [options],Find and delete duplicate pages of a document,,,mode,,"
           "choice,text|visual,,",
           "flatten,[options] INPUT...,Flatten form fields,Flatten PDF Forms,,add-files,,button,,,  Add Files...",
           "about,,Show the version,,,,,,,,",
       })
    EXPECT_NE(csv.out.find(row), std::string::npos) << row;
  // No field of the CSV may be exactly help.
  EXPECT_EQ(csv.out.find(",help,"), std::string::npos) << "a dialog's Help button cannot be pressed";
  const ProgramResult json = Run({"--describe-options"});
  EXPECT_EQ(json.exitCode, 0);
  // rfind with position 0 tests that the JSON output starts with this text: an array whose first
  // object is the convert command.
  EXPECT_EQ(json.out.rfind("[\n {\"command\": \"convert\", ", 0), 0u) << json.out.substr(0, 200);
  // An unknown format is refused with exit status 2.
  EXPECT_EQ(Run({"--describe-options=xml"}).exitCode, 2);
}

// --help describes and exits 0; a command that takes nothing is not run by
// it (help-docs would open the help pages).
TEST_F(HelpPagesTest, CommandHelpDescribesWithoutActing) {
  const std::string opened = home_ + "/opened";
  const std::string opener = home_ + "/opener";
  // The opener script appends its arguments to the opened file, so that file exists only if some
  // command asked to open something.
  testing::WriteFile(opener, "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
  // Replaces the file's permissions with read, write and execute for the owner, so it can run as a
  // script.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  for (const char* command : {"extract", "help-docs", "about", "duplicate-pages", "list"}) {
    const ProgramResult help = Run({command, "--help"}, {{"TESSARIN_OPENER", opener}});
    EXPECT_EQ(help.exitCode, 0) << command << help.err;
    // The help output must start with the usage line of that command.
    EXPECT_EQ(help.out.rfind(std::string("Usage: tessarin ") + command, 0), 0u) << help.out;
  }
  // If something was opened, the file's contents name it in the failure message.
  EXPECT_FALSE(std::filesystem::exists(opened)) << ReadFile(opened);
}

// A dialog whose "Options..." button opens a child dialog, as the commands'
// dialogs do.
class ParentDialog : public host::Dialog {
 public:
  ParentDialog() : host::Dialog(1, "Parent", 100, 100) {
    // The & before R is a mnemonic and && is a literal ampersand. The test expects the caption
    // Save Report & Close and the derived name save-report-close, besides the explicit option
    // report.
    AddControl(10, host::ControlKind::CheckBox, "Save &Report && Close ").option = "report";
    AddControl(11, host::ControlKind::ComboBox).label = "Style";
    Item(11).items = {"Plain", "Fancy"};
    // Selecting index 1 makes Fancy the described value.
    Item(11).selected = {1};
    AddControl(12, host::ControlKind::FolderPath).label = "Output folder";
    AddControl(13, host::ControlKind::Edit, "64").label = "Length";
    AddControl(14, host::ControlKind::Button, "&Options...").opensDialog = true;
    // Hidden, and absent from the expected options below, as is the OK button.
    AddControl(15, host::ControlKind::CheckBox, "Hidden").visible = false;
    AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  }
  void OnCommand(int id) override {
    // Only the Options button opens a child, which is run through the dialog's site; the test
    // expects it to be described as a second dialog.
    if (id != 14) return;
    host::Dialog child(2, "Child", 50, 50);
    child.AddControl(20, host::ControlKind::CheckBox, "Deep").checked = true;
    Site()->RunChild(child);
  }
};

TEST(DescribeTest, CollectsKindsStatesCaptionsAndOpenersWithoutPrinting) {
  std::ostringstream out;
  std::ostringstream err;
  app::CliFrontEnd frontEnd(out, err, app::Answer::No, false, false);
  app::CliRequest request;
  request.describe = true;
  // Silent describing collects descriptions without printing, and RunModal then answers kIdCancel.
  request.describeSilently = true;
  frontEnd.SetRequest(request);
  ParentDialog dialog;
  EXPECT_EQ(frontEnd.RunModal(dialog), host::kIdCancel);
  EXPECT_EQ(out.str(), "");
  const std::vector<app::DialogDescription>& described = frontEnd.Described();
  ASSERT_EQ(described.size(), 2u);
  EXPECT_EQ(described[0].title, "Parent");
  EXPECT_EQ(described[0].openedBy, "");
  EXPECT_EQ(described[1].title, "Child");
  EXPECT_GT(described[1].depth, described[0].depth);
  // The child records the name of the button that opened it, made from its caption &Options....
  EXPECT_EQ(described[1].openedBy, "options");
  struct Expected {
    std::vector<std::string> names;
    app::OptionKind kind;
    std::string value;
    std::string caption;
  };
  // The unchecked box reads no, the edit keeps its text 64, and the folder path has no value.
  const std::vector<Expected> expected = {
      {{"report", "save-report-close"}, app::OptionKind::Flag, "no", "Save Report & Close"},
      {{"style"}, app::OptionKind::Choice, "Fancy", "Style"},
      {{"output-folder"}, app::OptionKind::Path, "", "Output folder"},
      {{"length"}, app::OptionKind::Value, "64", "Length"},
      {{"options"}, app::OptionKind::Button, "", "Options..."},
  };
  ASSERT_EQ(described[0].options.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const app::OptionDescription& option = described[0].options[i];
    EXPECT_EQ(option.names, expected[i].names);
    EXPECT_EQ(option.kind, expected[i].kind) << expected[i].caption;
    EXPECT_EQ(option.value, expected[i].value) << expected[i].caption;
    EXPECT_EQ(option.caption, expected[i].caption);
  }
  EXPECT_EQ(described[0].options[1].choices, (std::vector<std::string>{"Plain", "Fancy"}));
  ASSERT_EQ(described[1].options.size(), 1u);
  // The child's checked box is described as yes.
  EXPECT_EQ(described[1].options[0].value, "yes");

  // --help prints the same walk.
  request.describeSilently = false;
  // The same front end is now asked to print. Each dialog's options follow its title, and the
  // child is indented four spaces further.
  frontEnd.SetRequest(request);
  ParentDialog again;
  frontEnd.RunModal(again);
  EXPECT_EQ(out.str(),
            "Parent:\n"
            "  --report[=yes|no]  (no)  [also --save-report-close]\n"
            "  --style=\"Plain|Fancy\"\n"
            "  --output-folder=TEXT\n"
            "  --length=TEXT  (64)\n"
            "  --options  (presses the button)\n"
            "    Child:\n"
            "      --deep[=yes|no]  (yes)\n");
}

// Captions are data: roff requests, backslashes, quotes and characters beyond
// ASCII in them must reach the page and the completion as text.
TEST_F(HelpPagesTest, CaptionsAreEscapedForRoffAndBash) {
  app::CommandDescription command;
  command.command = "probe";
  command.synopsis = "[options] INPUT...";
  // A leading dot would start a roff request if written to the page as it stands.
  command.summary = ".Summary with a leading dot";
  app::DialogDescription dialog;
  dialog.title = "'Quoted \"title\"";
  app::OptionDescription choice;
  // A second name with non-ASCII UTF-8 bytes, which the completion must offer as they are.
  choice.names = {"style", "r\xC3\xA9sum\xC3\xA9-style"};
  choice.kind = app::OptionKind::Choice;
  choice.choices = {"It's \"odd\"", "Back\\slash $HOME", "Caf\xC3\xA9"};
  choice.value = "Caf\xC3\xA9";
  // Looks like a .TH request followed by a font escape.
  choice.caption = ".TH not a request \\fB";
  dialog.options = {choice};
  command.dialogs = {dialog};

  const std::string folder = testing::MakeTempFolder();
  const std::string page = folder + "/probe.1";
  testing::WriteFile(page, app::ManualPage({command}, "1.0"));
  // The page is always written, but rendering is checked only where man or groff is installed.
  if (Installed("man") || Installed("groff")) {
    EXPECT_EQ(RenderWarnings(page), "");
    const std::string text = Rendered(page);
    for (const char* part : {".Summary with a leading dot", "'Quoted \"title\"", ".TH not a request \\fB",
                             "Back\\slash $HOME", "Caf\xC3\xA9", "--r\xC3\xA9sum\xC3\xA9-style"})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }

  const std::string script = folder + "/probe.bash";
  testing::WriteFile(script, app::BashCompletion({command}));
  // bash -n parses the script without running it, so any output means a syntax error.
  EXPECT_EQ(CommandOutput("bash -n " + Quoted(script) + " 2>&1"), "");
  // The option forms of these choices differ: they are offered, unquoted.
  EXPECT_EQ(Completions(script, {{"tessarin", "probe", "--style", "=", ""}, {"tessarin", "probe", "--r"}}),
            (std::vector<std::string>{"it-s-odd back-slash-home caf\xC3\xA9", "--r\xC3\xA9sum\xC3\xA9-style="}));
}

// Every help topic a dialog opens, and every page the contents link to, is
// a page of the built help.
TEST(HelpTopicsTest, TopicsTheProgramOpensAreInTheBuiltHelp) {
  // The source tree root, two folders above this file's path.
  const std::filesystem::path sources = std::filesystem::path(__FILE__).parent_path().parent_path();
  // The built help is a folder named Tessarin.CHM beside the program, holding index.html and the
  // topic pages.
  const std::filesystem::path help = std::filesystem::path(TESSARIN_BINARY).parent_path() / "Tessarin.CHM";
  std::set<std::string> topics;
  // Only calls with a string literal argument are found; a topic held in a variable is not
  // collected.
  const std::regex opened(R"re(ShowHelpTopic\("([^"]+)"\))re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
    const std::string path = entry.path().string();
    // Files under a build folder are skipped.
    if (entry.path().extension() != ".cpp" || path.find("/build") != std::string::npos) continue;
    const std::string text = ReadFile(path);
    for (std::sregex_iterator it(text.begin(), text.end(), opened), end; it != end; ++it) topics.insert((*it)[1]);
  }
  // At least four topics show that the source scan found the calls.
  ASSERT_GE(topics.size(), 4u);
  const std::string contents = ReadFile((help / "index.html").string());
  // The character class stops at #, so a link to page.html#part yields page.html.
  const std::regex linked(R"re(href="([^"#]+)")re");
  for (std::sregex_iterator it(contents.begin(), contents.end(), linked), end; it != end; ++it) topics.insert((*it)[1]);
  // Each topic must be a regular file under the help folder.
  for (const std::string& topic : topics) EXPECT_TRUE(std::filesystem::is_regular_file(help / topic)) << topic;
}

}  // namespace
}  // namespace tessarin
