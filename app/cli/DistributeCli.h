// tessarin distribute, shard and gather: a batch command split into shards
// that run on this machine or on a cluster, gathered into the outputs of a
// single run.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/distribute/Plan.h"

namespace tessarin::app {

// Runs "tessarin --no COMMAND ARGS..." in this process, answering its exit
// status.
using CommandRunner = std::function<int(const std::string& command, const std::vector<std::string>& args)>;

// The words after "distribute"; program is this program's path.
int RunDistribute(const std::vector<std::string>& args, const std::string& program, std::ostream& out,
                  std::ostream& err);
// The words after "shard": one shard of one phase of a plan.
int RunShard(const std::vector<std::string>& args, const CommandRunner& run, std::ostream& err);
// The words after "gather".
int RunGather(const std::vector<std::string>& args, const CommandRunner& run, std::ostream& err);

void PrintDistributeHelp(std::ostream& out);

// A runner takes a plan whose phases are to run and answers the exit
// status of the contract: the gathered one, or 128 + the signal that
// cancelled it.
struct RunnerOptions {
  std::string program;
  bool wait = false;
  std::vector<std::string> schedulerArgs;
};
int RunLocally(const distribute::Plan& plan, const RunnerOptions& options, std::ostream& err);
int RunOnSlurm(const distribute::Plan& plan, const RunnerOptions& options, std::ostream& out, std::ostream& err);

// SIGINT and SIGTERM set a flag instead of ending the program, and
// interrupt waits.
void CatchInterrupts();
int CaughtSignal();

}  // namespace tessarin::app
