// The local runner: every shard of a phase is a process of this machine,
// the phases one after the other, then the gather in this process. A shard
// that a signal ends (killed, out of memory) runs again; a cancel here
// reaches the shards as SIGTERM, which they answer by stopping cleanly.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <system_error>

#include "app/cli/DistributeCli.h"

namespace tessarin::app {
namespace fs = std::filesystem;
using distribute::Plan;

namespace {

constexpr int kAttempts = 3;

pid_t StartShard(const Plan& plan, const std::string& program, const std::string& phase, std::size_t index) {
  const std::string log = plan.LogPath(phase, index);
  std::vector<std::string> words = {program,           "--no",
                                    "--quiet",         "shard",
                                    "--plan=" + plan.PlanPath(), "--phase=" + phase,
                                    "--index=" + std::to_string(index)};
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Runs the unfinished shards of the phase; false when cancelled.
bool RunPhase(const Plan& plan, const std::string& program, const std::string& phase, std::ostream& err) {
  std::map<pid_t, std::size_t> running;
  std::map<std::size_t, int> attempts;
  for (std::size_t k = 0; k < plan.Shards(); ++k) {
    int status = 0;
    if (distribute::ReadDone(plan, phase, k, status)) continue;
    const pid_t pid = StartShard(plan, program, phase, k);
    if (pid > 0) running[pid] = k, attempts[k] = 1;
  }
  bool forwarded = false;
  while (!running.empty()) {
    if (CaughtSignal() && !forwarded) {
      for (const auto& [pid, index] : running) ::kill(pid, SIGTERM);
      forwarded = true;
    }
    int wstatus = 0;
    const pid_t pid = ::waitpid(-1, &wstatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    const std::size_t index = found->second;
    running.erase(found);
    if (WIFSIGNALED(wstatus) && !CaughtSignal()) {
      err << "Shard " << phase << "-" << index << " ended by signal " << WTERMSIG(wstatus);
      if (attempts[index] < kAttempts) {
        err << "; it runs again.\n";
        const pid_t again = StartShard(plan, program, phase, index);
        if (again > 0) running[again] = index, ++attempts[index];
      } else {
        // The phase cannot finish now, and a shard may be waiting for this
        // one: the others stop too, and a run again finishes them all.
        err << "; the other shards of " << phase << " stop.\n";
        for (const auto& [other, otherIndex] : running) ::kill(other, SIGTERM);
      }
    }
  }
  return !CaughtSignal();
}

// The gather is a process of its own, as on a cluster: a command that
// finishes its outputs runs there with its own settings and signals.
int RunGatherProcess(const Plan& plan, const std::string& program) {
  std::vector<std::string> words = {program, "--no", "--quiet", "gather", "--plan=" + plan.PlanPath()};
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) return 1;
  int wstatus = 0;
  bool forwarded = false;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return 1;
    if (CaughtSignal() && !forwarded) forwarded = ::kill(pid, SIGTERM) == 0;
  }
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return WEXITSTATUS(wstatus);
}

}  // namespace

int RunLocally(const Plan& plan, const RunnerOptions& options, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(plan.LogsFolder(), ec);
  for (const std::string& phase : plan.phases) {
    if (!RunPhase(plan, options.program, phase, err)) return 128 + CaughtSignal();
    const std::vector<std::string> missing = distribute::MissingShards(plan, phase);
    if (!missing.empty()) {
      err << "Shard " << missing.front() << " did not finish; see its log in " << plan.LogsFolder() << ".\n";
      return 1;
    }
  }
  return RunGatherProcess(plan, options.program);
}

}  // namespace tessarin::app
