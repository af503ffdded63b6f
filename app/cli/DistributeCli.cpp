#include "app/cli/DistributeCli.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <system_error>

#include "app/cli/CliFrontEnd.h"
#include "engine/distribute/ShardContext.h"

namespace tessarin::app {
namespace fs = std::filesystem;
using distribute::Plan;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The commands whose work list, numbering and job-wide outputs the shards
// know how to split and gather.
const std::vector<std::string>& DistributableCommands() {
  static const std::vector<std::string> commands = {"tiff-text", "extract", "add-bates", "deduplicate"};
  return commands;
}

// A command whose shards each list the whole work (the records of a
// control file, the files of folders and load files) and take their share
// of it; the gather runs the command once more to finish: add-bates closes
// its report with the totals of all, deduplicate searches the fingerprints
// the shards cached and writes what the worksheet commands ask for.
bool SharesItsOwnWork(const std::string& command) { return command == "add-bates" || command == "deduplicate"; }

// The phases of a command: a count of files and pages that the numbering
// of the export starts from, then the export.
std::vector<std::string> PhasesOf(const std::string& command) {
  if (command == "add-bates") return {"stamp"};
  if (command == "deduplicate") return {"fingerprint"};
  return {distribute::kCountPhase, "export"};
}

// Options of a command that take the next word as their value.
bool TakesNextWord(const std::string& command, const std::string& argument) {
  return command == "deduplicate" && (argument == "-o" || argument == "--load-file");
}

volatile std::sig_atomic_t caughtSignal = 0;

void OnSignal(int signal) { caughtSignal = signal; }

// The value of --name=value in argument, or false.
bool OptionValue(const std::string& argument, const std::string& name, std::string& value) {
  const std::string prefix = "--" + name + "=";
  if (argument.compare(0, prefix.size(), prefix) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

// The state a check box option is left in by the last of its names among
// args (a bare name is on), or fallback when none is given.
bool FlagSet(const std::vector<std::string>& args, std::initializer_list<const char*> names, bool fallback) {
  bool set = fallback;
  for (const std::string& argument : args) {
    const std::string name = argument.substr(0, argument.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) continue;
    bool value = true;
    set = argument.size() == name.size() || !ParseFlag(argument.substr(name.size() + 1), value) || value;
  }
  return set;
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// The output folder and the inputs among a command's words, made absolute
// there too: a shard may start in another folder, or on another node.
bool OutputAndInputs(std::vector<std::string>& args, std::string& output, std::vector<std::string>& inputs) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string& argument = args[i];
    std::string value;
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      argument = Absolute(argument);
      inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if ((argument == "-o" || argument == "--output") && i + 1 < args.size()) {
      output = args[i + 1] = Absolute(args[i + 1]);
      ++i;
    } else if (OptionValue(argument, "output", value)) {
      output = Absolute(value);
      argument = "--output=" + output;
    }
  }
  return !output.empty() && !inputs.empty();
}

// The plan to run: the one already in the output folder when it is this
// very run's (a run again finishes what is left), else a new one.
bool PreparePlan(const std::string& command, const std::vector<std::string>& args, std::size_t shards, Plan& plan,
                 std::ostream& err) {
  std::string output;
  std::vector<std::string> inputs;
  Plan fresh;
  fresh.args = args;
  const bool sharesItsOwnWork = SharesItsOwnWork(command);
  if (sharesItsOwnWork) {
    // Outputs are named by the control file, or beside the list or the
    // first input; the plan goes there too.
    std::string list;
    for (std::size_t i = 0; i < fresh.args.size(); ++i) {
      std::string& argument = fresh.args[i];
      std::string value;
      if (TakesNextWord(command, argument) && i + 1 < fresh.args.size()) {
        fresh.args[i + 1] = Absolute(fresh.args[i + 1]);
        if (argument == "-o") list = fresh.args[i + 1];
        ++i;
      } else if (OptionValue(argument, "control-file", value)) {
        argument = "--control-file=" + Absolute(value);
        inputs.push_back(Absolute(value));
      } else if (!argument.empty() && argument[0] != '-') {
        argument = Absolute(argument);
        inputs.push_back(argument);
      }
    }
    if (!list.empty()) output = fs::path(list).parent_path().string();
    else if (!inputs.empty())
      output = fs::is_directory(inputs.front()) ? inputs.front() : fs::path(inputs.front()).parent_path().string();
    if (inputs.size() > 1 && command == "add-bates") inputs.resize(1);
  }
  if (sharesItsOwnWork ? inputs.empty() : !OutputAndInputs(fresh.args, output, inputs)) {
    err << "distribute needs the command's -o OUTPUT_FOLDER and at least one input.\n";
    return false;
  }
  fresh.command = command;
  fresh.outputFolder = output;
  if (fresh.outputFolder.back() != '/') fresh.outputFolder += '/';
  fresh.phases = PhasesOf(command);
  for (const std::string& input : inputs) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(input, ec);
    fresh.inputs.push_back(input);
    fresh.weights.push_back(ec ? 0 : size);
  }
  fresh.firstInput = distribute::SplitByWeight(fresh.weights, shards);
  if (sharesItsOwnWork) fresh.firstInput.assign({0}), fresh.firstInput.resize(shards + 1, fresh.inputs.size());
  std::string error;
  if (fs::exists(fresh.PlanPath())) {
    if (!distribute::ReadPlan(fresh.PlanPath(), plan, error) || plan.command != fresh.command ||
        plan.args != fresh.args || plan.Shards() != fresh.Shards()) {
      err << fresh.outputFolder << " holds the plan of another distributed run (" << fresh.PlanPath()
          << "); remove it or choose another output folder.\n";
      return false;
    }
    return true;
  }
  plan = fresh;
  if (distribute::WritePlan(plan, error)) return true;
  err << error << "\n";
  return false;
}

bool ReadPlanOption(const std::vector<std::string>& args, Plan& plan, std::ostream& err) {
  std::string path;
  for (const std::string& argument : args) OptionValue(argument, "plan", path);
  std::string error;
  if (!path.empty() && distribute::ReadPlan(path, plan, error)) return true;
  err << (path.empty() ? std::string("--plan=FILE is missing.") : error) << "\n";
  return false;
}

// For a scheduler of the user's own: what to run, in order.
void PrintPhases(const Plan& plan, std::ostream& out) {
  out << "Plan: " << plan.PlanPath() << " (" << plan.Shards() << " shards).\n"
      << "Run every shard K = 0.." << plan.Shards() - 1
      << " of a phase once the phase before has finished everywhere, then gather:\n";
  for (const std::string& phase : plan.phases)
    out << "  tessarin --no --quiet shard --plan=" << plan.PlanPath() << " --phase=" << phase << " --index=K\n";
  out << "  tessarin gather --plan=" << plan.PlanPath() << "\n";
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait returns when the user cancels.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int CaughtSignal() { return caughtSignal; }

void PrintDistributeHelp(std::ostream& out) {
  out << "Usage: tessarin distribute [--runner=local|slurm] --shards=N [--wait] [--sbatch=ARGS]\n"
         "                           [--plan-only] COMMAND [OPTIONS] INPUTS...\n"
         "Runs a batch command as N shards, on this machine (local, the default: N processes) or on a\n"
         "Slurm cluster (one array job a phase, chained), and gathers their outputs into what one run\n"
         "would write. The plan, the shards' records and the logs are kept in the output folder's\n"
         ".tessarin-distribute folder; running the same command again finishes what is left.\n"
         "Commands: ";
  for (std::size_t i = 0; i < DistributableCommands().size(); ++i)
    out << (i ? ", " : "") << DistributableCommands()[i];
  out << ".\n\n"
         "  --runner=local|slurm  where the shards run\n"
         "  --shards=N            how many shards (at most one an input)\n"
         "  --wait                with slurm: wait for the gathered result and exit with its status\n"
         "                        (a cancel here cancels the jobs)\n"
         "  --sbatch=ARGS         more words for every sbatch call (--partition=..., --time=...)\n"
         "  --plan-only           write the plan and print the commands of its shards, for a\n"
         "                        scheduler of your own (see docs/cluster.md)\n"
         "\nOne shard, as a runner or a Kubernetes Indexed Job starts it (exit 0 once its part is\n"
         "done, whatever its inputs gave; 1 when it could not finish; 130/143 when cancelled):\n"
         "  tessarin shard --plan=FILE --phase=NAME (--index=K | --index-from=VARIABLE)\n"
         "The gather, whose exit status is the run's:\n"
         "  tessarin gather --plan=FILE\n";
}

// shard and gather are described with distribute, whose help names them.
static bool AsksForHelp(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--help") != args.end();
}

static void PrintShardHelp(std::ostream& out) {
  out << "Usage: tessarin shard --plan=FILE --phase=NAME (--index=K | --index-from=VARIABLE)\n"
         "Runs one shard of one phase of a distributed run's plan, as a runner or a Kubernetes\n"
         "Indexed Job starts it (see 'tessarin distribute --help' and docs/cluster.md).\n";
}

static void PrintGatherHelp(std::ostream& out) {
  out << "Usage: tessarin gather --plan=FILE\n"
         "Gathers a distributed run's shards into the outputs of one run; names the shards\n"
         "that have not finished (see 'tessarin distribute --help').\n";
}

int RunDistribute(const std::vector<std::string>& args, const std::string& program, std::ostream& out,
                  std::ostream& err) {
  std::string runner = "local";
  long shards = 0;
  RunnerOptions options;
  options.program = program;
  bool planOnly = false;
  std::size_t at = 0;
  for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
    const std::string& argument = args[at];
    std::string value;
    if (argument == "--help") {
      PrintDistributeHelp(out);
      return 0;
    } else if (OptionValue(argument, "runner", value)) {
      runner = value;
    } else if (OptionValue(argument, "shards", value)) {
      char* end = nullptr;
      shards = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end) shards = 0;
    } else if (argument == "--wait") {
      options.wait = true;
    } else if (argument == "--plan-only") {
      planOnly = true;
    } else if (OptionValue(argument, "sbatch", value)) {
      std::size_t start = 0;
      while ((start = value.find_first_not_of(" \t", start)) != std::string::npos) {
        const std::size_t end = value.find_first_of(" \t", start);
        options.schedulerArgs.push_back(value.substr(start, end - start));
        start = end;
      }
    } else {
      err << "Unknown option " << argument << " of distribute (see 'tessarin distribute --help').\n";
      return kExitUsage;
    }
  }
  if (runner != "local" && runner != "slurm") {
    err << "--runner takes local or slurm.\n";
    return kExitUsage;
  }
  if (shards < 1) {
    err << "distribute needs --shards=N, N at least 1.\n";
    return kExitUsage;
  }
  if (at >= args.size()) {
    PrintDistributeHelp(err);
    return kExitUsage;
  }
  const std::string command = args[at];
  const std::vector<std::string> commandArgs(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  bool known = false;
  for (const std::string& name : DistributableCommands()) known = known || name == command;
  if (!known) {
    err << "distribute does not run " << command << " yet; it runs";
    for (const std::string& name : DistributableCommands()) err << " " << name;
    err << ".\n";
    return kExitUsage;
  }
  // Each input's own output folder and report would be every shard's.
  if (FlagSet(commandArgs, {"--separate", "--process-each-portfolio-into-a-separate-output-create-output-sub-folders"},
              false)) {
    err << "distribute does not run " << command << " --separate yet.\n";
    return kExitUsage;
  }
  Plan plan;
  if (!PreparePlan(command, commandArgs, static_cast<std::size_t>(shards), plan, err)) return kExitUsage;
  if (planOnly) {
    PrintPhases(plan, out);
    return 0;
  }
  std::error_code ec;
  fs::remove(plan.Folder() + "status", ec);
  CatchInterrupts();
  const int status = runner == "slurm" ? RunOnSlurm(plan, options, out, err) : RunLocally(plan, options, err);
  if (status == 0) out << "The " << plan.Shards() << " shards are gathered in " << plan.outputFolder << ".\n";
  return status;
}

int RunShard(const std::vector<std::string>& args, const CommandRunner& run, std::ostream& err) {
  if (AsksForHelp(args)) return PrintShardHelp(std::cout), 0;
  Plan plan;
  if (!ReadPlanOption(args, plan, err)) return kExitUsage;
  std::string phase;
  std::string index;
  std::string variable;
  for (const std::string& argument : args) {
    OptionValue(argument, "phase", phase);
    OptionValue(argument, "index", index);
    OptionValue(argument, "index-from", variable);
  }
  if (!variable.empty()) {
    const char* value = std::getenv(variable.c_str());
    index = value ? value : "";
  }
  char* end = nullptr;
  const unsigned long k = std::strtoul(index.c_str(), &end, 10);
  if (!plan.HasPhase(phase) || index.empty() || *end || k >= plan.Shards()) {
    err << "shard needs --phase= one of the plan's phases and --index=K (or --index-from=VARIABLE) below "
        << plan.Shards() << ".\n";
    return kExitUsage;
  }
  // A phase starts when the one before has finished everywhere.
  const std::string before = plan.PhaseBefore(phase);
  if (!before.empty()) {
    const std::vector<std::string> missing = distribute::MissingShards(plan, before);
    if (!missing.empty()) {
      err << "Shard " << phase << "-" << k << " cannot start: " << missing.front()
          << (missing.size() > 1 ? " and others have" : " has") << " not finished.\n";
      return kExitFailed;
    }
  }
  // A shard that finished exits 0 whatever its inputs gave (its record and
  // then the gather tell that), so that schedulers run the next phase.
  int status = 0;
  if (distribute::ReadDone(plan, phase, k, status)) return 0;
  const std::string folder = plan.ShardFolder(phase, k);
  std::error_code ec;
  if (fs::exists(folder + "started")) distribute::ClearEarlierAttempt(plan, phase, k);
  fs::create_directories(folder, ec);
  distribute::WriteSmallFile(folder + "started", "");

  std::vector<std::string> commandArgs = plan.args;
  const bool counting = phase == distribute::kCountPhase;
  const std::string scratch = folder + "scratch/";
  if (counting) {
    // The count runs the job into a folder of its own: only its counts stay.
    for (std::size_t i = 0; i < commandArgs.size(); ++i) {
      std::string value;
      if ((commandArgs[i] == "-o" || commandArgs[i] == "--output") && i + 1 < commandArgs.size())
        commandArgs[i + 1] = scratch;
      else if (OptionValue(commandArgs[i], "output", value))
        commandArgs[i] = "--output=" + scratch;
    }
  }
  ::setenv(distribute::ShardContext::kVariable,
           distribute::ShardContext::VariableValue(plan.PlanPath(), phase, k).c_str(), 1);
  status = run(plan.command, commandArgs);
  if (counting) fs::remove_all(scratch, ec);
  const std::string local = distribute::ShardLocalFolder();
  if (!local.empty()) fs::remove_all(local, ec);
  // A cancelled shard has not finished: it runs again.
  if (status >= 128) return status;
  if (!distribute::WriteDone(plan, phase, k, status)) {
    err << "Cannot write the record of shard " << phase << "-" << k << ".\n";
    return kExitFailed;
  }
  return 0;
}

int RunGather(const std::vector<std::string>& args, const CommandRunner& run, std::ostream& err) {
  if (AsksForHelp(args)) return PrintGatherHelp(std::cout), 0;
  Plan plan;
  if (!ReadPlanOption(args, plan, err)) return kExitUsage;
  const std::string& last = plan.phases.back();
  const bool complete = distribute::MissingShards(plan, last).empty();
  // A shard that refused the command (a usage error, or work it must not
  // do split) refuses the job: nothing is gathered, and its words are told.
  for (std::size_t k = 0; complete && k < plan.Shards(); ++k) {
    int status = 0;
    if (!distribute::ReadDone(plan, last, k, status) || status != kExitUsage) continue;
    std::ifstream words(plan.LogPath(last, k));
    err << "Shard " << last << "-" << k << " refused the command";
    if (words) err << ":\n" << words.rdbuf();
    else err << "; see its log in " << plan.LogsFolder() << ".\n";
    distribute::WriteSmallFile(plan.Folder() + "status", "2\n");
    return kExitUsage;
  }
  int finished = -1;
  if (SharesItsOwnWork(plan.command) && complete) {
    std::error_code ec;
    fs::remove_all(plan.ShardFolder(distribute::kFinishPhase, 0), ec);
    ::setenv(distribute::ShardContext::kVariable,
             distribute::ShardContext::VariableValue(plan.PlanPath(), distribute::kFinishPhase, 0).c_str(), 1);
    finished = run(plan.command, plan.args);
    ::unsetenv(distribute::ShardContext::kVariable);
    if (finished >= 128) return finished;
    if (finished == kExitUsage) finished = kExitFailed;
  }
  return distribute::Gather(plan, err, finished);
}

}  // namespace tessarin::app
