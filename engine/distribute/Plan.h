// A distributed run of one batch command: its work list split into shards,
// the phases every shard goes through, and the records the shards leave.
// Everything lives in a folder of the output folder that every node sees:
//
//   .tessarin-distribute/plan.txt          the plan
//   .tessarin-distribute/PHASE-K/          shard K's part of phase PHASE:
//       counts    what a counting phase found (files, pages)
//       started   the shard began (a later run cleans up after it)
//       done      the shard finished, with its exit status
//       parts/    its pieces of the job-wide outputs, by their final paths
//   .tessarin-distribute/logs/             the runners' logs
//   .tessarin-distribute/status            the gathered exit status
//
// Nothing here knows a scheduler, and nothing calls the host: the program
// and the plug-in share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tessarin::distribute {

inline constexpr const char* kPlanFolder = ".tessarin-distribute";
// The run of the command the gather makes, after every shard, for the
// job-wide outputs that need the totals of all (a report's summary).
inline constexpr const char* kFinishPhase = "finish";

struct Plan {
  std::string command;
  // The command's words as the user gave them, inputs included.
  std::vector<std::string> args;
  // Absolute, with a trailing '/'.
  std::string outputFolder;
  std::vector<std::string> inputs;
  std::vector<std::uint64_t> weights;
  std::vector<std::string> phases;
  // Shard k covers the inputs [firstInput[k], firstInput[k + 1]).
  std::vector<std::size_t> firstInput;

  std::size_t Shards() const { return firstInput.empty() ? 0 : firstInput.size() - 1; }
  std::string Folder() const { return outputFolder + kPlanFolder + "/"; }
  std::string PlanPath() const { return Folder() + "plan.txt"; }
  std::string LogsFolder() const { return Folder() + "logs/"; }
  // Where a runner keeps what shard index of phase printed.
  std::string LogPath(const std::string& phase, std::size_t index) const {
    return LogsFolder() + phase + "-" + std::to_string(index) + ".out";
  }
  std::string ShardFolder(const std::string& phase, std::size_t index) const;
  std::string PartsFolder(const std::string& phase, std::size_t index) const {
    return ShardFolder(phase, index) + "parts/";
  }
  // The phase before phase, or "" for the first.
  std::string PhaseBefore(const std::string& phase) const;
  bool HasPhase(const std::string& phase) const;
};

// Contiguous runs of the weights, as even as the items allow: boundary k
// falls where the running total first reaches k/shards of the whole. At
// most one shard per item, and at least one.
std::vector<std::size_t> SplitByWeight(const std::vector<std::uint64_t>& weights, std::size_t shards);

// A value of a record's line, its tabs, line breaks and '%' escaped.
std::string Escape(const std::string& text);
std::string Unescape(const std::string& text);

bool WritePlan(const Plan& plan, std::string& error);
bool ReadPlan(const std::string& path, Plan& plan, std::string& error);

// What a counting phase found in a shard's inputs.
struct ShardCounts {
  std::uint64_t files = 0;    // the export's files
  std::uint64_t pages = 0;    // the pages it labels
  std::uint64_t entries = 0;  // numbered documents ("DOC<n>")
  std::uint64_t covers = 0;   // numbered cover pages
  std::uint64_t documents = 0;  // numbered load-file documents
};
bool WriteCounts(const Plan& plan, const std::string& phase, std::size_t index, const ShardCounts& counts);
bool ReadCounts(const Plan& plan, const std::string& phase, std::size_t index, ShardCounts& counts);

// The exit status a finished shard left; false while it has not finished.
bool ReadDone(const Plan& plan, const std::string& phase, std::size_t index, int& status);
bool WriteDone(const Plan& plan, const std::string& phase, std::size_t index, int status);

// "export-0, export-3": the shards of the phase that have not finished.
std::vector<std::string> MissingShards(const Plan& plan, const std::string& phase);

// Totals a shard's run leaves for the finishing run (records done, tried),
// by name; and their sums over the shards of the phase.
bool WriteTotals(const Plan& plan, const std::string& phase, std::size_t index,
                 const std::map<std::string, std::uint64_t>& totals);
std::map<std::string, std::uint64_t> SumTotals(const Plan& plan, const std::string& phase);

// The files a shard writes outside the output folder's page folders, one
// line each before it writes them: a new attempt removes them first. Never
// an input: what a command changed in place cannot be taken back.
void RecordWritten(const Plan& plan, const std::string& phase, std::size_t index, const std::string& path);

// Before a shard runs again: removes the parts and the outputs in the final
// folder an earlier, unfinished attempt may have left (its inputs' tables,
// the page files its numbers name), so that the new attempt writes the
// names the first would have.
void ClearEarlierAttempt(const Plan& plan, const std::string& phase, std::size_t index);

// Writes a small file whole (through a temporary name and a rename, so a
// reader never sees half of it).
bool WriteSmallFile(const std::string& path, const std::string& content);

// Joins every shard's parts of the last phase, then the finishing run's,
// into the job-wide outputs, in shard order: a later part loses the
// byte-order mark its file already starts with. Answers the job's exit
// status (0, 1 or 3) from the shards', or finished (the finishing run's
// when there is one), and writes it to the status file; 1, naming the
// missing shards on err, when a shard has not finished.
int Gather(const Plan& plan, std::ostream& err, int finished = -1);

}  // namespace tessarin::distribute
