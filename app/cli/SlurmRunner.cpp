// The Slurm runner: each phase is one array job (task K is shard K), each
// waits for the one before with afterok, and a last job gathers. Slurm
// places, retries and requeues; this only submits, and with --wait follows
// the jobs and cancels them when the user cancels.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "app/cli/DistributeCli.h"

namespace tessarin::app {
namespace fs = std::filesystem;
using distribute::Plan;

namespace {

// Runs a Slurm client; its standard output, its exit status (127 when it
// cannot be started).
int RunClient(std::vector<std::string> words, std::string& output) {
  // Cleared first, so the caller sees only this client's output.
  output.clear();
  int pipeEnds[2];
  // A pipe that cannot be made is reported like a client that cannot start.
  if (::pipe(pipeEnds) != 0) return 127;
  const pid_t pid = ::fork();
  // The child sends its standard output into the pipe and closes both ends. execvp searches PATH,
  // and _exit(127) reports an exec failure without running the parent's exit handlers.
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    std::vector<char*> argv;
    // words is a copy taken by value, so data() gives the writable char* that execvp's argv needs.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The write end is closed before anything else, so that read sees end-of-file once the child
  // exits; when fork failed, the read end is closed too.
  if (pid < 0) {
    ::close(pipeEnds[0]);
    return 127;
  }
  char buffer[4096];
  for (;;) {
    // A read interrupted by a signal is retried; end-of-file or any other error ends the loop.
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || errno != EINTR) break;
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A client killed by a signal also counts as 127, the same as one that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  // For sh, each embedded quote closes the quoting, adds an escaped quote and reopens it: it's
  // becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A batch script that runs the program with the words.
std::string WriteScript(const Plan& plan, const std::string& name, const std::vector<std::string>& words) {
  const std::string path = plan.Folder() + "slurm-" + name + ".sh";
  // exec replaces the shell, so the job's process is the program itself.
  std::string text = "#!/bin/sh\nexec";
  for (const std::string& word : words) text += " " + Quoted(word);
  distribute::WriteSmallFile(path, text + "\n");
  std::error_code ec;
  // Adds owner read, write and execute; a failure is ignored.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  return path;
}

// Submits a script; the job's id, or "" with the reason on err.
std::string Submit(const RunnerOptions& options, const std::vector<std::string>& jobWords, const std::string& script,
                   std::ostream& err) {
  // With --parsable sbatch prints just the id or "id;cluster". --kill-on-invalid-dep=yes cancels a
  // job whose afterok can no longer be met.
  std::vector<std::string> words = {"sbatch", "--parsable", "--requeue", "--kill-on-invalid-dep=yes"};
  words.insert(words.end(), jobWords.begin(), jobWords.end());
  // The scheduler arguments go after the runner's own words but before the script, since sbatch
  // reads its options ahead of the script path.
  words.insert(words.end(), options.schedulerArgs.begin(), options.schedulerArgs.end());
  words.push_back(script);
  std::string output;
  const int status = RunClient(words, output);
  // "12345;cluster\n" gives "12345", and empty output gives "".
  const std::string id = output.substr(0, output.find_first_of(";\n"));
  if (status == 0 && !id.empty()) return id;
  err << (status == 127 ? "sbatch cannot be run: is Slurm installed and SLURM_CONF set?" : "sbatch failed")
      << " (" << script << ").\n";
  return {};
}

void Cancel(const std::vector<std::string>& jobs) {
  std::vector<std::string> words = {"scancel"};
  words.insert(words.end(), jobs.begin(), jobs.end());
  std::string output;
  RunClient(words, output);
}

// Whether any of the jobs is still queued or running.
bool AnyQueued(const std::vector<std::string>& jobs) {
  std::string list;
  // Job ids joined by commas, as in "101,102,103".
  for (const std::string& job : jobs) list += (list.empty() ? "" : ",") + job;
  std::string output;
  // -h drops the header and -o %i prints only the ids. If squeue fails, the answer is false, which
  // ends the wait loop.
  if (RunClient({"squeue", "-h", "-o", "%i", "-j", list}, output) != 0) return false;
  return output.find_first_not_of(" \n") != std::string::npos;
}

}  // namespace

int RunOnSlurm(const Plan& plan, const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  const std::string logs = plan.LogsFolder();
  fs::create_directories(logs, ec);
  std::vector<std::string> jobs;
  // Cancels the jobs already submitted so that a partial chain does not run, and returns the exit
  // status 1.
  const auto cancelSubmitted = [&] {
    if (!jobs.empty()) Cancel(jobs);
    return 1;
  };
  for (const std::string& phase : plan.phases) {
    const std::string script =
        WriteScript(plan, phase,
                    {options.program, "--no", "--quiet", "shard", "--plan=" + plan.PlanPath(), "--phase=" + phase,
                     "--index-from=SLURM_ARRAY_TASK_ID"});
    // With 4 shards this gives --array=0-3, so tasks 0 to 3 run, and %a puts each task's index in
    // its log name.
    std::vector<std::string> words = {"--job-name=tessarin-" + phase,
                                      "--array=0-" + std::to_string(plan.Shards() - 1),
                                      "--output=" + logs + phase + "-%a.out"};
    // Each phase after the first waits, via afterok, until every task of the phase before has
    // succeeded.
    if (!jobs.empty()) words.push_back("--dependency=afterok:" + jobs.back());
    const std::string id = Submit(options, words, script, err);
    if (id.empty()) return cancelSubmitted();
    jobs.push_back(id);
  }
  const std::string gather =
      WriteScript(plan, "gather", {options.program, "--no", "--quiet", "gather", "--plan=" + plan.PlanPath()});
  const std::string id = Submit(options,
                                {"--job-name=tessarin-gather", "--output=" + logs + "gather.out",
                                 "--dependency=afterok:" + jobs.back()},
                                gather, err);
  if (id.empty()) return cancelSubmitted();
  jobs.push_back(id);
  // Without --wait the jobs are only reported, and Slurm runs them on its own.
  if (!options.wait) {
    out << "Submitted jobs";
    for (const std::string& job : jobs) out << " " << job;
    out << "; job " << id << " gathers the outputs. Logs: " << logs << "\n";
    return 0;
  }
  // Polls every 500 ms. A caught signal cancels every job and exits with 128 plus the signal.
  while (AnyQueued(jobs)) {
    if (CaughtSignal()) {
      Cancel(jobs);
      return 128 + CaughtSignal();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // A signal caught while the last poll ran still sets the exit status, though no job is left to
  // cancel.
  if (CaughtSignal()) return 128 + CaughtSignal();
  std::ifstream statusFile(plan.Folder() + "status");
  int status = 1;
  // A number in the plan folder's status file becomes the exit status; otherwise the run counts as
  // failed and the missing shards are reported.
  if (statusFile >> status) return status;
  // A phase failed, so the jobs after it were cancelled: say which shards.
  for (const std::string& phase : plan.phases) {
    const std::vector<std::string> missing = distribute::MissingShards(plan, phase);
    // Only the first phase with missing shards is reported, since later phases could not start
    // without it.
    if (missing.empty()) continue;
    err << "The run is not complete: ";
    // Missing shards are listed with separators, as in "0, 3".
    for (std::size_t i = 0; i < missing.size(); ++i) err << (i ? ", " : "") << missing[i];
    err << " did not finish; see the logs in " << logs << ". Run the same command again to finish it.\n";
    break;
  }
  return 1;
}

}  // namespace tessarin::app
