// tessarin: the host program. Loads the plug-in module, builds its menus and
// runs its commands from the command line.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CliFrontEnd.h"
#include "app/cli/Commands.h"
#include "app/cli/DuplicatePagesCli.h"
#include "app/cli/ListRecordsCli.h"
#include "app/services/Host.h"

namespace {

using tessarin::app::Answer;
using tessarin::app::CliCommand;
using tessarin::app::CliFrontEnd;
using tessarin::app::CliRequest;
using tessarin::app::Host;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::ostream& out, bool full) {
  out << "Usage: tessarin [--yes | --no] [--quiet] COMMAND [options] [INPUT...]\n";
  if (!full) {
    out << "Try 'tessarin --help' for the list of commands.\n";
    return;
  }
  out << "\nBatch tools for PDF portfolios, e-mails and case files.\n\nCommands:\n";
  for (const CliCommand& command : tessarin::app::CliCommands())
    out << "  " << command.command << std::string(20 - std::string(command.command).size(), ' ') << command.summary
        << "\n";
  out << "  menu                Print the menu tree\n"
         "  run NAME            Run a menu item by its language-independent name\n"
         "  list PORTFOLIO      Print the files of a portfolio as the record grid shows them\n"
         "\nGlobal options (before the command):\n"
         "  --yes, --no         Answer every yes/no question (otherwise a terminal is asked,\n"
         "                      anything else answers No)\n"
         "  -q, --quiet         No progress line on standard error (there is none either when\n"
         "                      standard error is not a terminal); errors are still shown\n"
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

std::string ModulePath(const char* argv0) {
  if (const char* path = std::getenv("TESSARIN_PLUGIN"); path && *path) return path;
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) exe = std::filesystem::absolute(argv0);
  const std::filesystem::path folder = exe.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / "Tessarin.API", folder / ".." / "lib" / "tessarin" / "Tessarin.API"})
    if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
  return (folder / "Tessarin.API").string();
}

// Parses a command's arguments: -o/--output, --name[=value], "--", inputs.
bool ParseRequest(int argc, char** argv, int first, CliRequest& request, std::string& error) {
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 >= argc) {
        error = argument + " needs a value.";
        return false;
      }
      request.output = argv[++i];
      request.hasOutput = true;
    } else if (argument.rfind("--output=", 0) == 0) {
      request.output = argument.substr(9);
      request.hasOutput = true;
    } else if (argument == "-h" || argument == "--help") {
      request.describe = true;
    } else if (argument.rfind("--", 0) == 0) {
      tessarin::app::CliOption option;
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
    tessarin::app::CliOption run;
    run.name = "run-script";
    tessarin::app::CliOption text;
    text.name = "script-code";
    text.value = code.str();
    text.hasValue = true;
    *it = run;
    request.options.insert(it + 1, text);
    return true;
  }
  return true;
}

// Unloads the plug-in; a signal that cancelled the command names the exit
// status, whatever the command answered.
int Finish(Host& host, int status) {
  host.UnloadPlugIn();
  if (const int signal = CliFrontEnd::InterruptSignal()) return 128 + signal;
  return status;
}

int CommandStatus(Host& host, const CliFrontEnd& frontEnd) {
  const auto status = host.TakeCommandStatus();
  return frontEnd.Refused() ? kExitUsage : static_cast<int>(status);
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
  Answer answer = Answer::Ask;
  bool quiet = false;
  int at = 1;
  for (; at < argc; ++at) {
    std::string argument = argv[at];
    if (argument == "--yes") {
      answer = Answer::Yes;
    } else if (argument == "--no") {
      answer = Answer::No;
    } else if (argument == "--quiet" || argument == "-q") {
      quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage(std::cout, true);
      return 0;
    } else if (argument == "--version") {
      std::cout << "tessarin " << TESSARIN_VERSION << "\n";
      return 0;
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
  const std::string command = argv[at++];
  std::string menuItem;
  const CliCommand* cliCommand = tessarin::app::FindCliCommand(command);
  if (command == "run") {
    if (at >= argc) {
      std::cerr << "run needs the language-independent name of a menu item (see 'tessarin menu').\n";
      return kExitUsage;
    }
    menuItem = argv[at++];
  } else if (command == "list") {
    menuItem = "ZLQN:TessarinExtract";
  } else if (cliCommand) {
    menuItem = cliCommand->menuItem;
  } else if (command != "menu") {
    std::cerr << "Unknown command " << command << ".\n";
    PrintUsage(std::cerr, false);
    return kExitUsage;
  }

  // The short options of duplicate-pages take their value as the next word.
  std::vector<std::string> arguments(argv + at, argv + argc);
  const bool onViewerDocument = command == "duplicate-pages";
  if (onViewerDocument) arguments = tessarin::app::JoinShortOptionValues(arguments);
  std::vector<char*> words{argv[0]};
  for (std::string& argument : arguments) words.push_back(argument.data());
  CliRequest request;
  std::string error;
  if (!ParseRequest(static_cast<int>(words.size()), words.data(), 1, request, error)) {
    std::cerr << error << "\n";
    return kExitUsage;
  }
  if (command == "list") {
    if (request.hasOutput) {
      std::cerr << "list writes nothing: it takes no -o.\n";
      return kExitUsage;
    }
    if (request.describe || request.inputs.size() != 1) {
      (request.describe ? std::cout : std::cerr)
          << "Usage: tessarin list [--format=text|csv|json] [record options] PORTFOLIO\n"
             "Prints the files of a portfolio as the record grid shows them: record number, mark, file name,\n"
             "description, duplicate mark, metadata columns, size and MD5. Record options sort and select the\n"
             "records as 'tessarin extract' would (see 'tessarin extract --help'). Nothing is written.\n"
             "A size the portfolio declares wrongly or not at all is shown measured, with a note.\n"
             "Exit status: 0 listed, 1 not a readable PDF portfolio, 2 usage error.\n";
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
  }
  if (request.describe && cliCommand) {
    std::cout << "Usage: tessarin " << cliCommand->command << " " << cliCommand->synopsis << "\n"
              << cliCommand->summary << ".\n\n";
    if (onViewerDocument) {
      tessarin::app::PrintDuplicatePagesHelp(std::cout);
      return 0;
    }
  }

  CliFrontEnd frontEnd(std::cout, std::cerr, answer, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO),
                       !quiet && isatty(STDERR_FILENO));
  CliFrontEnd::InstallInterruptHandler();
  Host host(frontEnd);
  if (const char* version = std::getenv("TESSARIN_HOST_VERSION"); version && *version) {
    int major = std::atoi(version);
    const char* dot = std::strchr(version, '.');
    host.View().SetVersion(major, dot ? std::atoi(dot + 1) : 0);
  }
  if (!host.LoadPlugIn(ModulePath(argv[0]), error)) {
    std::cerr << error << "\n";
    return kExitFailed;
  }
  if (command == "menu") {
    std::cout << host.Menus().Describe();
    return Finish(host, CommandStatus(host, frontEnd));
  }
  request.outputIsFile = cliCommand && cliCommand->outputIsFile;
  request.inputsLater = cliCommand && cliCommand->inputsLater;
  if (!ExpandScriptOption(request, error)) {
    std::cerr << error << "\n";
    return kExitUsage;
  }
  if (onViewerDocument) {
    return Finish(host, tessarin::app::RunDuplicatePages(host, frontEnd, request, menuItem, std::cerr));
  }
  if (command == "list") {
    return Finish(host, tessarin::app::RunListRecords(host, frontEnd, request, menuItem, std::cerr));
  }
  frontEnd.SetRequest(request);
  if (!host.RunCommand(menuItem, error)) {
    std::cerr << error << "\n";
    host.UnloadPlugIn();
    return kExitUsage;
  }
  return Finish(host, CommandStatus(host, frontEnd));
}
