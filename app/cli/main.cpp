// tessarin: the host program. Loads the plug-in module, builds its menus and
// runs its commands from the command line: one handler a command, picked
// from a table.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CliFrontEnd.h"
#include "app/cli/CommandCatalog.h"
#include "app/cli/Commands.h"
#include "app/cli/DeduplicateCli.h"
#include "app/cli/DistributeCli.h"
#include "app/cli/DuplicatePagesCli.h"
#include "app/cli/HelpExport.h"
#include "app/cli/ListRecordsCli.h"
#include "app/cli/SettingsCli.h"
#include "app/services/Host.h"
#include "app/services/ModulePath.h"
#include "engine/distribute/ShardContext.h"

namespace {

using tessarin::app::Answer;
using tessarin::app::CliCommand;
using tessarin::app::CliFrontEnd;
using tessarin::app::CliOption;
using tessarin::app::CliRequest;
using tessarin::app::Host;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The options before the command.
struct Globals {
  Answer answer = Answer::Ask;
  bool quiet = false;
  std::string modulePath;
  std::string settings;  // --settings: "saved", a file, or empty (factory defaults)
};

// What a handler gets: the global options, the command's name and the words
// after it.
struct Invocation {
  Globals globals;
  std::string command;
  std::vector<std::string> args;
};

using Handler = int (*)(const Invocation&);

struct HostCommand {
  const char* name;
  Handler run;
  const char* usage;  // the line 'tessarin --help' shows
};

const std::vector<HostCommand>& HostCommands();

void PrintUsage(std::ostream& out, bool full) {
  out << "Usage: tessarin [--yes | --no] [--quiet] [--settings=saved|FILE] COMMAND [options] [INPUT...]\n";
  if (!full) {
    out << "Try 'tessarin --help' for the list of commands.\n";
    return;
  }
  out << "\nBatch tools for PDF portfolios, e-mails and case files.\n\nCommands:\n";
  for (const CliCommand& command : tessarin::app::CliCommands())
    out << "  " << command.command << std::string(20 - std::string(command.command).size(), ' ') << command.summary
        << "\n";
  for (const HostCommand& command : HostCommands())
    if (*command.usage) out << "  " << command.usage << "\n";
  out << "\nGlobal options (before the command):\n"
         "  --yes, --no         Answer every yes/no question (otherwise a terminal is asked,\n"
         "                      anything else answers No)\n"
         "  -q, --quiet         No progress line on standard error (there is none either when\n"
         "                      standard error is not a terminal); errors are still shown\n"
         "  --settings=saved    Start from the choices the window remembers, and remember this\n"
         "                      run's (otherwise a run starts from the factory defaults plus its\n"
         "                      options, and neither reads nor writes remembered choices)\n"
         "  --settings=FILE     Start from the choices 'tessarin settings export' wrote to FILE\n"
         "                      (FILE is only read)\n"
         "  --help, --version\n"
         "\nCommand options: -o OUTPUT, the options of the command's dialogs, and --script=FILE\n"
         "for the processing script of the conversion commands.\n"
         "\n'tessarin COMMAND --help' lists the options of a command's dialogs.\n"
         "\nExit status:\n"
         "  0    every input done\n"
         "  1    the command failed, or no input could be done\n"
         "  2    usage error, or a dialog refused its input\n"
         "  3    finished, but some inputs or items failed (the report says which)\n"
         "  130  interrupted (SIGINT), 143 terminated (SIGTERM): the job stopped between files\n"
         "       and wrote its report for what was done\n";
}

// "convert" for "--convert", "--no-convert" and "--convert=no".
std::string BareName(const CliOption& option) {
  return option.name.rfind("no-", 0) == 0 && !option.hasValue ? option.name.substr(3) : option.name;
}

// An option given twice would leave the user guessing which one counts.
bool RefuseRepeatedOptions(const CliRequest& request, const std::vector<std::string>& repeatable,
                           std::string& error) {
  std::map<std::string, std::string> given;
  for (const CliOption& option : request.options) {
    const std::string bare = BareName(option);
    if (std::find(repeatable.begin(), repeatable.end(), bare) != repeatable.end()) continue;
    if (const auto [earlier, first] = given.emplace(bare, option.name); !first) {
      error = earlier->second == option.name
                  ? "Option --" + option.name + " is given twice; give it once."
                  : "Options --" + earlier->second + " and --" + option.name + " contradict; give one of them.";
      return false;
    }
  }
  return true;
}

// Parses a command's arguments: -o/--output, --name[=value], "--", inputs.
bool ParseRequest(const std::vector<std::string>& args, CliRequest& request, std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& argument = args[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-o" || argument == "--output" || argument.rfind("--output=", 0) == 0) {
      if (request.hasOutput) {
        error = "-o is given twice; give one output.";
        return false;
      }
      if (argument.size() > 8) {
        request.output = argument.substr(9);
      } else if (i + 1 < args.size()) {
        request.output = args[++i];
      } else {
        error = argument + " needs a value.";
        return false;
      }
      request.hasOutput = true;
    } else if (argument == "-h" || argument == "--help") {
      request.describe = true;
    } else if (argument.rfind("--", 0) == 0) {
      CliOption option;
      std::size_t equals = argument.find('=');
      option.name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      if (equals != std::string::npos) {
        option.value = argument.substr(equals + 1);
        option.hasValue = true;
      }
      request.options.push_back(option);
    } else {
      error = "Unknown option " + argument + ".";
      return false;
    }
  }
  return true;
}

// --script=FILE: the processing script from a file, run on every document.
bool ExpandScriptOption(CliRequest& request, std::string& error) {
  for (auto it = request.options.begin(); it != request.options.end(); ++it) {
    if (it->name != "script") continue;
    std::ifstream in(it->value, std::ios::binary);
    if (!it->hasValue || !in) {
      error = "--script needs a readable file (--script=FILE).";
      return false;
    }
    std::ostringstream code;
    code << in.rdbuf();
    CliOption run;
    run.name = "run-script";
    CliOption text;
    text.name = "script-code";
    text.value = code.str();
    text.hasValue = true;
    *it = run;
    request.options.insert(it + 1, text);
    return true;
  }
  return true;
}

// The commands other than `command` that take the option, as the command
// line describes them; empty when the module cannot be loaded.
std::vector<std::string> CommandsTaking(const std::string& modulePath, const std::string& option,
                                        const std::string& command) {
  std::vector<tessarin::app::CommandDescription> commands;
  std::string error;
  std::vector<std::string> owners;
  if (!tessarin::app::DescribeCommands(modulePath, commands, error)) return owners;
  for (const tessarin::app::CommandDescription& description : commands) {
    if (description.command == command) continue;
    bool takes = false;
    for (const tessarin::app::DialogDescription& dialog : description.dialogs)
      for (const tessarin::app::OptionDescription& described : dialog.options)
        for (const std::string& name : described.names)
          takes = takes || name == option ||
                  (described.kind == tessarin::app::OptionKind::Flag && option == "no-" + name);
    if (takes) owners.push_back(description.command);
  }
  return owners;
}

// One line on what is wrong with the option and what would be right.
void TellUnknownOption(const tessarin::app::UnknownOption& unknown, const std::string& modulePath,
                       const std::string& command) {
  const std::vector<std::string> owners = CommandsTaking(modulePath, unknown.name, command);
  std::string line = "Unknown option --" + unknown.name;
  if (!owners.empty()) {
    std::string where;
    for (std::size_t i = 0; i < owners.size(); ++i)
      where += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + ("'tessarin " + owners[i] + "'");
    line = "Option --" + unknown.name + " belongs to " + where + ", not to " + command;
  }
  if (!unknown.nearest.empty()) {
    line += "; did you mean --" + unknown.nearest + "?";
  } else {
    line += " (see 'tessarin " + command + " --help').";
  }
  std::cerr << line << "\n";
}

// The terminal front end and the host with the module loaded, for one
// command.
class Session {
 public:
  explicit Session(const Invocation& invocation)
      : invocation_(invocation),
        frontEnd_(std::cout, std::cerr, invocation.globals.answer, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO),
                  !invocation.globals.quiet && isatty(STDERR_FILENO)),
        host_(frontEnd_) {
    // main() has already refused a --settings it cannot use.
    std::string error;
    if (!invocation.globals.settings.empty()) settings_.Choose(invocation.globals.settings, error);
    settings_.Apply(host_.View());
  }

  // False, with the reason on standard error, when the module cannot be loaded.
  bool Load() {
    CliFrontEnd::InstallInterruptHandler();
    if (const char* version = std::getenv("TESSARIN_HOST_VERSION"); version && *version) {
      const char* dot = std::strchr(version, '.');
      host_.View().SetVersion(std::atoi(version), dot ? std::atoi(dot + 1) : 0);
    }
    std::string error;
    if (host_.LoadPlugIn(invocation_.globals.modulePath, error)) return true;
    std::cerr << error << "\n";
    return false;
  }

  CliFrontEnd& FrontEnd() { return frontEnd_; }
  Host& TheHost() { return host_; }

  // What the command answered, as an exit status.
  int CommandStatus() {
    const auto status = host_.TakeCommandStatus();
    if (!frontEnd_.Described().empty()) return 0;  // --help
    return frontEnd_.Refused() ? kExitUsage : static_cast<int>(status);
  }

  // Unloads the module. A signal that cancelled the command names the exit
  // status, whatever the command answered; an option no dialog took is told
  // once the module is gone, so that every command's options can be asked.
  int Finish(int status, const std::string& command) {
    host_.UnloadPlugIn();
    if (const int signal = CliFrontEnd::InterruptSignal()) return 128 + signal;
    if (frontEnd_.Unknown()) TellUnknownOption(*frontEnd_.Unknown(), invocation_.globals.modulePath, command);
    return status;
  }

 private:
  const Invocation& invocation_;
  CliFrontEnd frontEnd_;
  // Outlives the host: the plug-in writes its settings at unload.
  tessarin::app::SettingsForRun settings_;
  Host host_;
};

// Parses the arguments and refuses repeated options; false, with the reason
// on standard error, on a usage error.
bool ParseOrTell(const Invocation& invocation, CliRequest& request,
                 const std::vector<std::string>& repeatable = {}) {
  std::string error;
  if (ParseRequest(invocation.args, request, error) && RefuseRepeatedOptions(request, repeatable, error)) return true;
  std::cerr << error << "\n";
  return false;
}

// Runs the menu item's dialogs with the request's options; the plug-in's
// commands and "run NAME".
int RunDialogs(const Invocation& invocation, CliRequest& request, const std::string& menuItem,
               const std::string& command) {
  Session session(invocation);
  if (!session.Load()) return kExitFailed;
  std::string error;
  if (!ExpandScriptOption(request, error)) {
    std::cerr << error << "\n";
    session.TheHost().UnloadPlugIn();
    return kExitUsage;
  }
  session.FrontEnd().SetRequest(request);
  if (!session.TheHost().RunCommand(menuItem, error)) {
    std::cerr << error << "\n";
    session.TheHost().UnloadPlugIn();
    return kExitUsage;
  }
  return session.Finish(session.CommandStatus(), command);
}

int RunPlugInCommand(const Invocation& invocation) {
  const CliCommand& command = *tessarin::app::FindCliCommand(invocation.command);
  CliRequest request;
  // The buttons that add one part of a name each time they are pressed, and
  // the choices of the dialogs they open: a name of several parts needs them
  // again ("<Subject>-<Date>"). A choice given twice to one dialog is still
  // refused there.
  if (!ParseOrTell(invocation, request,
                   {"add-metadata-field", "select-metadata-field-to-add", "add-static-text", "text"}))
    return kExitUsage;
  if (request.describe) {
    std::cout << "Usage: tessarin " << command.command << " " << command.synopsis << "\n"
              << command.summary << ".\n\n";
    // A command that takes nothing would act rather than describe.
    if (!*command.synopsis) return 0;
  }
  request.outputIsFile = command.outputIsFile;
  request.inputsLater = command.inputsLater;
  return RunDialogs(invocation, request, command.menuItem, command.command);
}

int RunMenu(const Invocation& invocation) {
  if (!invocation.args.empty()) {
    const bool help = invocation.args.front() == "--help" || invocation.args.front() == "-h";
    (help ? std::cout : std::cerr) << "Usage: tessarin menu\nPrints the menu tree: title, tab, "
                                      "language-independent name.\n";
    return help ? 0 : kExitUsage;
  }
  Session session(invocation);
  if (!session.Load()) return kExitFailed;
  std::cout << session.TheHost().Menus().Describe();
  return session.Finish(session.CommandStatus(), invocation.command);
}

int RunMenuItem(const Invocation& invocation) {
  if (invocation.args.empty() || invocation.args.front() == "--help" || invocation.args.front() == "-h") {
    const bool help = !invocation.args.empty();
    (help ? std::cout : std::cerr)
        << "Usage: tessarin run NAME [options] [INPUT...]\n"
           "Runs a menu item by its language-independent name (see 'tessarin menu'), with the options of "
           "its dialogs.\n";
    return help ? 0 : kExitUsage;
  }
  const std::string menuItem = invocation.args.front();
  Invocation rest = invocation;
  rest.args.erase(rest.args.begin());
  CliRequest request;
  if (!ParseOrTell(rest, request)) return kExitUsage;
  // An unknown option is told against the command the menu item is.
  std::string command = "run";
  for (const CliCommand& entry : tessarin::app::CliCommands())
    if (menuItem == entry.menuItem) command = entry.command;
  return RunDialogs(rest, request, menuItem, command);
}

int RunList(const Invocation& invocation) {
  CliRequest request;
  if (!ParseOrTell(invocation, request)) return kExitUsage;
  if (request.hasOutput) {
    std::cerr << "list writes nothing: it takes no -o.\n";
    return kExitUsage;
  }
  if (request.describe || request.inputs.size() != 1) {
    std::ostream& out = request.describe ? std::cout : std::cerr;
    out << "Usage: tessarin list " << tessarin::app::kListSynopsis << "\n";
    tessarin::app::PrintListHelp(out);
    return request.describe ? 0 : kExitUsage;
  }
  for (auto it = request.options.begin(); it != request.options.end(); ++it)
    if (it->name == "format") {
      request.listFormat = it->value;
      request.options.erase(it);
      break;
    }
  if (request.listFormat != "text" && request.listFormat != "csv" && request.listFormat != "json") {
    std::cerr << "--format takes text, csv or json.\n";
    return kExitUsage;
  }
  Session session(invocation);
  if (!session.Load()) return kExitFailed;
  return session.Finish(tessarin::app::RunListRecords(session.TheHost(), session.FrontEnd(), request,
                                                      "ZLQN:TessarinExtract", std::cerr),
                        invocation.command);
}

// The remembered choices, in the settings folder the plug-in names when it
// loads (it reads and writes nothing then).
int RunSettings(const Invocation& invocation) {
  if (!invocation.args.empty() && (invocation.args.front() == "--help" || invocation.args.front() == "-h")) {
    std::cout << "Usage: tessarin settings " << tessarin::app::kSettingsSynopsis << "\n";
    tessarin::app::PrintSettingsHelp(std::cout);
    return 0;
  }
  std::string ownFile;
  {
    Session session(invocation);
    session.TheHost().View().SetSettingsPlacer([&ownFile](const std::string& file) {
      ownFile = file;
      return host::SettingsPlace{"", false};
    });
    if (!session.Load()) return kExitFailed;
    if (const int status = session.Finish(0, invocation.command)) return status;
  }
  if (ownFile.empty()) {
    std::cerr << "The plug-in keeps no settings file.\n";
    return kExitFailed;
  }
  return tessarin::app::RunSettingsCommand(invocation.args, std::filesystem::path(ownFile).parent_path().string(),
                                           std::cout, std::cerr);
}

int RunDuplicatePagesCommand(const Invocation& invocation) {
  const CliCommand& command = *tessarin::app::FindCliCommand(invocation.command);
  // The short options of duplicate-pages take their value as the next word.
  Invocation joined = invocation;
  joined.args = tessarin::app::JoinShortOptionValues(invocation.args);
  CliRequest request;
  if (!ParseOrTell(joined, request, {"keep"})) return kExitUsage;
  if (request.describe) {
    std::cout << "Usage: tessarin " << command.command << " " << command.synopsis << "\n"
              << command.summary << ".\n\n";
    tessarin::app::PrintDuplicatePagesHelp(std::cout);
    return 0;
  }
  request.outputIsFile = command.outputIsFile;
  Session session(joined);
  if (!session.Load()) return kExitFailed;
  return session.Finish(tessarin::app::RunDuplicatePages(session.TheHost(), session.FrontEnd(), request,
                                                         command.menuItem, std::cerr),
                        invocation.command);
}

int RunDeduplicateCommand(const Invocation& invocation) {
  const CliCommand& command = *tessarin::app::FindCliCommand(invocation.command);
  Invocation joined = invocation;
  joined.args = tessarin::app::JoinLoadFileValue(invocation.args);
  CliRequest request;
  if (!ParseOrTell(joined, request)) return kExitUsage;
  if (request.describe) {
    std::cout << "Usage: tessarin " << command.command << " " << command.synopsis << "\n"
              << command.summary << ".\n\n";
    tessarin::app::PrintDeduplicateHelp(std::cout);
    return 0;
  }
  std::string error;
  if (tessarin::app::PrepareDeduplicateRequest(request, error))
    return RunDialogs(joined, request, command.menuItem, command.command);
  std::cerr << error << "\n";
  return kExitUsage;
}

Handler FindHandler(const std::string& command);

// This program's own path, for the shards it starts.
std::string ProgramPath(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

std::string programPath;

int RunDistributeCommand(const Invocation& invocation) {
  return tessarin::app::RunDistribute(invocation.args, programPath, std::cout, std::cerr);
}

// Runs a plug-in command in this process, as a shard or the gather's
// finishing run.
tessarin::app::CommandRunner CommandRunnerFor(const Invocation& invocation) {
  return [&invocation](const std::string& command, const std::vector<std::string>& args) {
    const Handler handler = FindHandler(command);
    if (!handler) return kExitUsage;
    Invocation shard = invocation;
    shard.command = command;
    shard.args = args;
    return handler(shard);
  };
}

int RunShardCommand(const Invocation& invocation) {
  return tessarin::app::RunShard(invocation.args, CommandRunnerFor(invocation), std::cerr);
}

int RunGatherCommand(const Invocation& invocation) {
  return tessarin::app::RunGather(invocation.args, CommandRunnerFor(invocation), std::cerr);
}

// The host's own commands, and those of the plug-in that are more than its
// dialogs; every other plug-in command runs its dialogs (RunPlugInCommand).
const std::vector<HostCommand>& HostCommands() {
  static const std::vector<HostCommand> commands = {
      {"menu", RunMenu, "menu                Print the menu tree"},
      {"run", RunMenuItem, "run NAME            Run a menu item by its language-independent name"},
      {"list", RunList, "list PORTFOLIO      Print the files of a portfolio as the record grid shows them"},
      {"settings", RunSettings, "settings ACTION     Show, export, import or reset the choices the window remembers"},
      {"duplicate-pages", RunDuplicatePagesCommand, ""},
      {"deduplicate", RunDeduplicateCommand, ""},
      {"distribute", RunDistributeCommand,
       "distribute          Run a batch command as shards here or on Slurm, gathered as one run"},
      {"shard", RunShardCommand, "shard               Run one shard of a distributed run's plan"},
      {"gather", RunGatherCommand, "gather              Gather a distributed run's shards into its outputs"},
  };
  return commands;
}

Handler FindHandler(const std::string& command) {
  for (const HostCommand& entry : HostCommands())
    if (command == entry.name) return entry.run;
  return tessarin::app::FindCliCommand(command) ? RunPlugInCommand : nullptr;
}

// A merge keeps every input open until the result is written: a case of
// more files than the usual soft limit of 1024 must not fail on that.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  RaiseOpenFileLimit();
  // Only the shard command sets the shard a run is: a run is otherwise its
  // options alone.
  ::unsetenv(tessarin::distribute::ShardContext::kVariable);
  programPath = ProgramPath(argv[0]);
  Invocation invocation;
  invocation.globals.modulePath = tessarin::app::PlugInModulePath(argv[0]);
  int at = 1;
  for (; at < argc; ++at) {
    const std::string argument = argv[at];
    const Answer previous = invocation.globals.answer;
    if (argument == "--yes" || argument == "--no") {
      invocation.globals.answer = argument == "--yes" ? Answer::Yes : Answer::No;
      if (previous != Answer::Ask && previous != invocation.globals.answer) {
        std::cerr << "--yes and --no contradict; give one of them.\n";
        return kExitUsage;
      }
    } else if (argument == "--quiet" || argument == "-q") {
      invocation.globals.quiet = true;
    } else if (argument.rfind("--settings", 0) == 0) {
      tessarin::app::SettingsForRun settings;
      std::string error;
      if (argument.rfind("--settings=", 0) != 0 || !settings.Choose(argument.substr(11), error)) {
        std::cerr << (error.empty() ? "--settings takes saved or a file (--settings=FILE)." : error) << "\n";
        return kExitUsage;
      }
      invocation.globals.settings = argument.substr(11);
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage(std::cout, true);
      return 0;
    } else if (argument == "--version") {
      std::cout << "tessarin " << TESSARIN_VERSION << "\n";
      return 0;
    } else if (tessarin::app::IsHelpExport(argument)) {
      return tessarin::app::ExportHelp(argument, invocation.globals.modulePath, std::cout, std::cerr);
    } else if (!argument.empty() && argument[0] == '-') {
      std::cerr << "Unknown option " << argument << ".\n";
      PrintUsage(std::cerr, false);
      return kExitUsage;
    } else {
      break;
    }
  }
  if (at >= argc) {
    PrintUsage(std::cerr, false);
    return kExitUsage;
  }
  invocation.command = argv[at++];
  invocation.args.assign(argv + at, argv + argc);
  const Handler handler = FindHandler(invocation.command);
  if (!handler) {
    std::cerr << "Unknown command " << invocation.command << ".\n";
    PrintUsage(std::cerr, false);
    return kExitUsage;
  }
  return handler(invocation);
}
