/*
 * Builds this process's shard, once, from the environment variable the program sets, and answers
 * the job code's questions from it. Current parses the variable's three lines (plan path, phase,
 * index), reads the plan, and sums the counting phase's records of the earlier shards into the
 * numbers this shard starts from. The free functions ask Current and, when there is no shard,
 * answer as a single run.
 */
#include "engine/distribute/ShardContext.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace tessarin::distribute {

// Current reads these three lines back with getline in this order, so the two must agree.
std::string ShardContext::VariableValue(const std::string& planPath, const std::string& phase, std::size_t index) {
  return planPath + "\n" + phase + "\n" + std::to_string(index);
}

const ShardContext* ShardContext::Current() {
  // A function-local static, so the variable is read and parsed only on the first call, and later
  // changes to it go unseen.
  static const std::unique_ptr<ShardContext> current = [] {
    std::unique_ptr<ShardContext> context;
    const char* value = std::getenv(kVariable);
    if (!value || !*value) return context;
    std::istringstream lines(value);
    std::string planPath;
    std::string phase;
    std::size_t index = 0;
    // A missing or malformed value leaves the context null: the process runs as a single run.
    if (!std::getline(lines, planPath) || !std::getline(lines, phase) || !(lines >> index)) return context;
    context = std::make_unique<ShardContext>();
    std::string error;
    // Besides the plan's phases only "finish" is accepted, and even it needs an index below
    // Shards().
    if (!ReadPlan(planPath, context->plan_, error) || index >= context->plan_.Shards() ||
        (!context->plan_.HasPhase(phase) && phase != kFinishPhase)) {
      context.reset();
      return context;
    }
    context->phase_ = phase;
    context->index_ = index;
    // The numbers a single run would have reached before this shard's
    // inputs: the sum over the shards before it.
    if (context->plan_.HasPhase(kCountPhase) && phase != kCountPhase)
      for (std::size_t k = 0; k < index; ++k) {
        // ReadCounts' result is not checked, so a shard whose counts cannot be read adds zeros;
        // shard 2 adds shards 0 and 1.
        ShardCounts counts;
        ReadCounts(context->plan_, kCountPhase, k, counts);
        context->before_.files += counts.files;
        context->before_.pages += counts.pages;
        context->before_.entries += counts.entries;
        context->before_.covers += counts.covers;
        context->before_.documents += counts.documents;
      }
    return context;
  }();
  return current.get();
}

std::string ShardContext::PartPath(const std::string& finalPath) const {
  const std::string& out = plan_.outputFolder;
  // A counting phase writes into a scratch folder of its own.
  if (Counting() || finalPath.compare(0, out.size(), out) != 0) return finalPath;
  const std::string part = plan_.PartsFolder(phase_, index_) + finalPath.substr(out.size());
  std::error_code ec;
  // A failure to make the folder is ignored here and shows only when the part is written.
  std::filesystem::create_directories(std::filesystem::path(part).parent_path(), ec);
  return part;
}

bool ShardContext::RecordTotals(const std::map<std::string, std::uint64_t>& totals) const {
  return WriteTotals(plan_, phase_, index_, totals);
}

void ShardContext::RecordWritten(const std::string& path) const {
  distribute::RecordWritten(plan_, phase_, index_, path);
}

bool ShardContext::RecordCounts(const ShardCounts& counts) const { return WriteCounts(plan_, phase_, index_, counts); }

std::string ShardPartPath(const std::string& finalPath) {
  const ShardContext* shard = ShardContext::Current();
  return shard ? shard->PartPath(finalPath) : finalPath;
}

bool WritesOutputHead() {
  const ShardContext* shard = ShardContext::Current();
  return !shard || shard->WritesHead();
}

bool WritesOutputTail() {
  const ShardContext* shard = ShardContext::Current();
  return !shard || shard->WritesTail();
}

std::pair<std::size_t, std::size_t> ShardInputs(std::size_t count) {
  const ShardContext* shard = ShardContext::Current();
  if (!shard) return {0, count};
  const auto [first, end] = shard->Inputs();
  // Clamped to count: a shard [4, 8) of a job with 6 inputs works on [4, 6).
  return {std::min(first, count), std::min(end, count)};
}

std::string ShardLocalFolder() {
  if (!ShardContext::Current()) return {};
  const char* temporary = std::getenv("TMPDIR");
  // TMPDIR is used only when absolute; the process id keeps shards on one machine apart.
  const std::string base = temporary && *temporary == '/' ? temporary : "/tmp";
  return base + "/tessarin-shard-" + std::to_string(::getpid()) + "/";
}

}  // namespace tessarin::distribute
