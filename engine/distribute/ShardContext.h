// The shard this process runs, when it runs one: the job code asks it which
// inputs are its own, where order-derived numbers start, and where its
// pieces of the job-wide outputs go. In a normal run there is none, and the
// free functions below answer as a single run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/distribute/Plan.h"

namespace tessarin::distribute {

// The phase that counts files and pages for the numbering of the next one.
inline constexpr const char* kCountPhase = "count";

class ShardContext {
 public:
  // Set by the program for the command it runs as a shard.
  static constexpr const char* kVariable = "TESSARIN_SHARD";
  static std::string VariableValue(const std::string& planPath, const std::string& phase, std::size_t index);

  // Null in a normal run (or when the plan cannot be read).
  static const ShardContext* Current();

  const Plan& ThePlan() const { return plan_; }
  const std::string& Phase() const { return phase_; }
  std::size_t Index() const { return index_; }
  bool Counting() const { return phase_ == kCountPhase; }
  // The gather's run: it writes only the tails of the job-wide outputs,
  // from the totals of the shards of the last phase.
  bool Finishing() const { return phase_ == kFinishPhase; }
  // The first shard writes the heads of the job-wide outputs, the last
  // their tails.
  bool WritesHead() const { return index_ == 0 && !Finishing(); }
  bool WritesTail() const { return index_ + 1 == plan_.Shards(); }
  std::pair<std::size_t, std::size_t> Inputs() const {
    return {plan_.firstInput[index_], plan_.firstInput[index_ + 1]};
  }
  // What the counting phase found before this shard's inputs.
  const ShardCounts& Before() const { return before_; }
  // Where this shard writes its piece of the job-wide output finalPath
  // (its folder is made).
  std::string PartPath(const std::string& finalPath) const;
  bool RecordCounts(const ShardCounts& counts) const;
  bool RecordTotals(const std::map<std::string, std::uint64_t>& totals) const;
  std::map<std::string, std::uint64_t> Totals() const { return SumTotals(plan_, plan_.phases.back()); }
  // Before this shard writes path, a file a new attempt removes first.
  void RecordWritten(const std::string& path) const;

 private:
  Plan plan_;
  std::string phase_;
  std::size_t index_ = 0;
  ShardCounts before_;
};

// The path a job-wide output is written to: itself in a single run.
std::string ShardPartPath(const std::string& finalPath);
// Whether this process writes the head (tail) of the job-wide outputs.
bool WritesOutputHead();
bool WritesOutputTail();
// The range of a job's count inputs this process works on.
std::pair<std::size_t, std::size_t> ShardInputs(std::size_t count);
// A folder on this node for this shard alone ("" in a single run), where
// its temporary files go: shards that share a machine share no scratch.
std::string ShardLocalFolder();

}  // namespace tessarin::distribute
