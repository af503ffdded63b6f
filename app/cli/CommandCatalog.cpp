/*
 * Builds the catalog of command-line commands as CommandDescription records. For a plug-in command
 * with a synopsis, DescribeCommands loads the module into a Host driven by a CliFrontEnd set to
 * describe silently, runs the command's menu item, and keeps the dialogs the front end walked.
 * duplicate-pages and deduplicate are not run; their options come from fixed declarations. The
 * host's own commands (menu, run, list, settings, distribute, shard, gather) are appended last.
 * DescriptionTable then flattens the records into one row per option for FormatTable.
 */
#include "app/cli/CommandCatalog.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "app/cli/CliFrontEnd.h"
#include "app/cli/Commands.h"
#include "app/cli/DeduplicateCli.h"
#include "app/cli/DistributeCli.h"
#include "app/cli/DuplicatePagesCli.h"
#include "app/cli/SettingsCli.h"
#include "app/services/Host.h"

namespace tessarin::app {
namespace {

// Builds an option with a single name and no caption or value, since these options are declared
// here rather than read from a dialog's controls.
OptionDescription Declared(const char* name, OptionKind kind, std::vector<std::string> choices = {}) {
  OptionDescription option;
  option.names = {name};
  option.kind = kind;
  option.choices = std::move(choices);
  return option;
}

// duplicate-pages runs its dialogs on a document it opens: its short options
// (see PrintDuplicatePagesHelp) are what a user gives.
void DescribeDuplicatePages(CommandDescription& command) {
  // The help text is rendered into a string, so the text --help prints and the description's
  // details are the same.
  std::ostringstream details;
  PrintDuplicatePagesHelp(details);
  command.details = details.str();
  command.valueAsNextWord = true;
  DialogDescription options;
  // A single untitled dialog at depth 0 holds every option; a Choice option lists exactly the
  // words it accepts.
  options.options = {Declared("mode", OptionKind::Choice, {"text", "visual"}),
                     Declared("max-diff", OptionKind::Value),
                     Declared("ignore-case", OptionKind::Flag),
                     Declared("ignore-lines", OptionKind::Flag),
                     Declared("ignore-punctuation", OptionKind::Flag),
                     Declared("ocr", OptionKind::Choice, {"off", "empty", "all"}),
                     Declared("ocr-lang", OptionKind::Value),
                     Declared("report", OptionKind::Path),
                     Declared("keep", OptionKind::Value)};
  command.dialogs.push_back(options);
}

// Fills only the three text fields; dialogs, details and note stay empty for the caller to add.
CommandDescription HostCommand(const char* command, const char* synopsis, const char* summary) {
  CommandDescription description;
  description.command = command;
  description.synopsis = synopsis;
  description.summary = summary;
  return description;
}

// Appends, in this order, menu, run, list, settings, distribute, shard and gather after the
// plug-in's commands; menu and run carry no options, and settings carries details but no dialog.
void DescribeHostCommands(std::vector<CommandDescription>& commands) {
  commands.push_back(HostCommand("menu", "", "Print the menu tree: title, tab, language-independent name"));
  commands.push_back(HostCommand("run", "NAME [options] [INPUT...]",
                                 "Run a menu item by its language-independent name, with the options of its "
                                 "dialogs"));
  // list shares kListSynopsis with its own usage line, so the catalog and --help cannot disagree.
  CommandDescription list =
      HostCommand("list", kListSynopsis, "Print the files of a portfolio as the record grid shows them");
  std::ostringstream details;
  PrintListHelp(details);
  list.details = details.str();
  DialogDescription options;
  options.options = {Declared("format", OptionKind::Choice, {"text", "csv", "json"})};
  list.dialogs.push_back(options);
  commands.push_back(list);
  CommandDescription settings =
      HostCommand("settings", kSettingsSynopsis, "Show, export, import or reset the choices the window remembers");
  std::ostringstream settingsDetails;
  PrintSettingsHelp(settingsDetails);
  settings.details = settingsDetails.str();
  commands.push_back(settings);
  CommandDescription distribute = HostCommand(
      "distribute", "[options] COMMAND [OPTIONS] INPUTS...",
      "Run a batch command as shards here or on Slurm, gathered as one run");
  std::ostringstream distributeDetails;
  PrintDistributeHelp(distributeDetails);
  distribute.details = distributeDetails.str();
  DialogDescription distributeOptions;
  distributeOptions.options = {Declared("runner", OptionKind::Choice, {"local", "slurm"}),
                               Declared("shards", OptionKind::Value), Declared("wait", OptionKind::Flag),
                               Declared("sbatch", OptionKind::Value), Declared("plan-only", OptionKind::Flag)};
  distribute.dialogs.push_back(distributeOptions);
  commands.push_back(distribute);
  CommandDescription shard = HostCommand("shard", "--plan=FILE --phase=NAME (--index=K | --index-from=VARIABLE)",
                                         "Run one shard of a distributed run's plan");
  DialogDescription shardOptions;
  shardOptions.options = {Declared("plan", OptionKind::Path), Declared("phase", OptionKind::Value),
                          Declared("index", OptionKind::Value), Declared("index-from", OptionKind::Value)};
  shard.dialogs.push_back(shardOptions);
  commands.push_back(shard);
  CommandDescription gather =
      HostCommand("gather", "--plan=FILE", "Gather a distributed run's shards into its outputs");
  DialogDescription gatherOptions;
  gatherOptions.options = {Declared("plan", OptionKind::Path)};
  gather.dialogs.push_back(gatherOptions);
  commands.push_back(gather);
}

// A dialog's Help button cannot be pressed from the command line: --help
// always asks for this description.
void DropHelpButtons(std::vector<DialogDescription>& dialogs) {
  // Drops every option whose first name is "help"; names.front() requires each option to have at
  // least one name.
  for (DialogDescription& dialog : dialogs)
    std::erase_if(dialog.options, [](const OptionDescription& option) { return option.names.front() == "help"; });
}

// Strips only spaces and newlines, not tabs, from both ends: "\n  Not available \n" gives "Not
// available", and blank or empty text gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \n");
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// Joins parts[from..] with the separator only between items: names {"mode", "operation-mode"} from
// 1 give "operation-mode", and a single name gives "".
std::string Joined(const std::vector<std::string>& parts, std::size_t from, const char* separator) {
  std::string joined;
  for (std::size_t i = from; i < parts.size(); ++i) joined += (i > from ? separator : "") + parts[i];
  return joined;
}

}  // namespace

const char* const kListSynopsis = "[--format=text|csv|json] [record options] PORTFOLIO";

// A value outside the five enumerators falls out of the switch and gets "".
const char* OptionKindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::Flag:
      return "flag";
    case OptionKind::Value:
      return "value";
    case OptionKind::Path:
      return "path";
    case OptionKind::Choice:
      return "choice";
    case OptionKind::Button:
      return "button";
  }
  return "";
}

void PrintListHelp(std::ostream& out) {
  out << "Prints the files of a portfolio as the record grid shows them: record number, mark, file name,\n"
         "description, duplicate mark, metadata columns, size and MD5. Record options sort and select the\n"
         "records as 'tessarin extract' would (see 'tessarin extract --help'). Nothing is written.\n"
         "A size the portfolio declares wrongly or not at all is shown measured, with a note.\n"
         "Exit status: 0 listed, 1 not a readable PDF portfolio, 2 usage error.\n";
}

// The front end writes to string streams, so nothing reaches the terminal; it answers No, is not
// interactive and draws no progress, so questions are declined and nothing is opened while
// commands are walked.
bool DescribeCommands(const std::string& modulePath, std::vector<CommandDescription>& commands, std::string& error) {
  std::ostringstream out;
  std::ostringstream alerts;
  CliFrontEnd frontEnd(out, alerts, Answer::No, false, false);
  Host host(frontEnd);
  // The options are described with the defaults a command-line run starts from.
  host.View().SetSettingsPlacer([](const std::string&) { return host::SettingsPlace{"", false}; });
  // On a load failure commands is left untouched and error carries the reason; it is cleared only
  // after the module is loaded.
  if (!host.LoadPlugIn(modulePath, error)) return false;
  commands.clear();
  for (const CliCommand& command : CliCommands()) {
    CommandDescription description = HostCommand(command.command, command.synopsis, command.summary);
    // These two are described from declarations and never run.
    if (description.command == "duplicate-pages") {
      DescribeDuplicatePages(description);
    } else if (description.command == "deduplicate") {
      DescribeDeduplicate(description);
    } else if (!description.synopsis.empty()) {
      CliRequest request;
      request.describe = true;
      request.describeSilently = true;
      // SetRequest clears what the previous command left, and alerts is emptied, so Described()
      // and the note hold only this command's dialogs and messages.
      frontEnd.SetRequest(request);
      alerts.str({});
      std::string refusal;
      // A refusal is written into alerts so that it can become the note below.
      if (!host.RunCommand(command.menuItem, refusal)) alerts << refusal;
      host.TakeCommandStatus();
      description.dialogs = frontEnd.Described();
      DropHelpButtons(description.dialogs);
      // Only a command that showed no dialog gets a note: its alerts and refusal, trimmed, tell
      // why no option is listed.
      if (description.dialogs.empty()) description.note = Trimmed(alerts.str());
    }
    commands.push_back(description);
  }
  // The module is unloaded after the last plug-in command; the host's own commands are described
  // without it.
  host.UnloadPlugIn();
  DescribeHostCommands(commands);
  return true;
}

// The header has 11 columns. Each option row is the 3 command cells plus 8 dialog and option
// cells. A command without options gets one row padded with empty cells to 11.
std::string DescriptionTable(const std::vector<CommandDescription>& commands, const std::string& format) {
  std::vector<std::vector<std::string>> rows = {{"command", "synopsis", "summary", "dialog", "opened by", "option",
                                                 "aliases", "kind", "choices", "value", "caption"}};
  for (const CommandDescription& command : commands) {
    const std::vector<std::string> head = {command.command, command.synopsis, command.summary};
    bool described = false;
    for (const DialogDescription& dialog : command.dialogs)
      for (const OptionDescription& option : dialog.options) {
        std::vector<std::string> row = head;
        // For names {"mode", "operation-mode"} and choices {"text", "visual"}, option is "mode",
        // aliases is "operation-mode" and choices is "text|visual".
        row.insert(row.end(),
                   {dialog.title, dialog.openedBy, option.names.front(), Joined(option.names, 1, " "),
                    OptionKindName(option.kind), Joined(option.choices, 0, "|"), option.value, option.caption});
        rows.push_back(row);
        described = true;
      }
    if (!described) {
      rows.push_back(head);
      rows.back().resize(rows.front().size());
    }
  }
  return FormatTable(rows, format);
}

}  // namespace tessarin::app
