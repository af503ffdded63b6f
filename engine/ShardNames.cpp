#include "engine/ShardNames.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/distribute/ShardContext.h"
#include "util/HostCancel.h"

namespace tessarin {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = "names";

std::string RecordPath(const distribute::Plan& plan, std::size_t index) {
  return plan.ShardFolder(distribute::kCountPhase, index) + kRecordName;
}

// Seconds and nanoseconds of the last change, or zero.
struct timespec ModifiedAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return info.st_mtim;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

std::unique_ptr<ShardNames> ShardNames::ForCurrentShard(const std::string& outputFolder,
                                                        const std::string& temporaryFolder) {
  const distribute::ShardContext* shard = distribute::ShardContext::Current();
  if (!shard) return nullptr;
  std::unique_ptr<ShardNames> names(new ShardNames);
  names->roots_ = {outputFolder, temporaryFolder};
  names->counting_ = shard->Counting();
  names->recordPath_ = RecordPath(shard->ThePlan(), shard->Index());
  if (!names->counting_ && shard->ThePlan().HasPhase(distribute::kCountPhase)) {
    names->Replay();
    // Once the shards that held them before are done, only this shard
    // writes these names: what is there is an earlier attempt's.
    names->WaitForEarlierHolders();
    std::error_code ec;
    for (const std::string& path : names->plannedPaths_) fs::remove_all(path, ec);
  }
  SetUniqueNameOracle(names.get());
  return names;
}

ShardNames::~ShardNames() { SetUniqueNameOracle(nullptr); }

void ShardNames::Replay() {
  const distribute::ShardContext& shard = *distribute::ShardContext::Current();
  const distribute::Plan& plan = shard.ThePlan();
  std::vector<std::set<std::string>> taken(roots_.size());
  // What the output folder held before the run is taken for every shard;
  // what the shards have written since is not.
  const struct timespec planned = ModifiedAt(plan.PlanPath());
  std::error_code ec;
  for (fs::directory_iterator it(roots_[0], ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != distribute::kPlanFolder && Before(ModifiedAt(it->path().string()), planned)) taken[0].insert(name);
  }
  // The last shard before this one that held each name, even for a while.
  std::vector<std::map<std::string, std::size_t>> heldBy(roots_.size());
  for (std::size_t k = 0; k <= shard.Index(); ++k) {
    std::ifstream record(RecordPath(plan, k), std::ios::binary);
    // The names this shard chose by itself, and the run's for them.
    std::map<std::pair<std::size_t, std::string>, std::string> runs;
    std::string line;
    while (std::getline(record, line)) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(distribute::Unescape(field));
      if (fields.size() == 3 && fields[0] == "released") {
        const std::size_t root = fields[1] == "1" ? 1 : 0;
        const auto found = runs.find({root, fields[2]});
        if (found != runs.end()) taken[root].erase(found->second);
        continue;
      }
      if (fields.size() != 6 || fields[0] != "chose") continue;
      Name name;
      name.root = fields[1] == "1" ? 1 : 0;
      name.folder = fields[2] == "1";
      name.style = fields[3] == "1" ? UniqueNameStyle::Parenthesis
                   : fields[3] == "2" ? UniqueNameStyle::Counter
                                      : UniqueNameStyle::Underscore;
      name.asked = fields[4];
      std::set<std::string>& names = taken[name.root];
      name.chosen = FirstFreeName(name.asked, name.style, name.folder,
                                  [&](const std::string& candidate) { return names.count(candidate) > 0; });
      names.insert(name.chosen);
      runs[{name.root, fields[5]}] = name.chosen;
      const auto held = heldBy[name.root].find(name.chosen);
      // Shards never share the temporary folder.
      if (k == shard.Index() && name.root == 0 && held != heldBy[name.root].end() && held->second != k)
        waitFor_.insert(held->second);
      heldBy[name.root][name.chosen] = k;
      if (k == shard.Index()) {
        plannedPaths_.push_back(roots_[name.root] + name.chosen);
        planned_.push_back(std::move(name));
      }
    }
  }
}

void ShardNames::SetProcessingInput(bool processing) {
  processingInput_ = processing;
  if (!counting_ || processing) return;
  // A name the input's files no longer hold at its end (a file renamed,
  // a duplicate removed) is free for the inputs after it.
  for (; inputStart_ < asked_.size(); ++inputStart_) {
    const Name& name = asked_[inputStart_];
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(roots_[name.root] + name.chosen, ec)))
      released_.emplace_back(asked_.size(), name);
  }
}

// A name an earlier shard let go of (a file renamed, say) is this shard's
// only once that shard has finished: one run never held it twice at once.
void ShardNames::WaitForEarlierHolders() const {
  const distribute::ShardContext& shard = *distribute::ShardContext::Current();
  for (const std::size_t k : waitFor_) {
    int status = 0;
    while (!distribute::ReadDone(shard.ThePlan(), shard.Phase(), k, status) && !HostCancelRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

bool ShardNames::RootOf(const std::string& path, std::size_t& root) const {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  for (std::size_t r = 0; r < roots_.size(); ++r)
    if (!roots_[r].empty() && roots_[r].size() == slash + 1 && path.compare(0, slash + 1, roots_[r]) == 0) {
      root = r;
      return true;
    }
  return false;
}

bool ShardNames::Decide(const std::string& path, bool folder, std::string& chosen) {
  std::size_t root = 0;
  if (!processingInput_ || planned_.empty() || !RootOf(path, root)) return false;
  const Name& next = planned_.front();
  // A name asked for that the count did not ask for is sought as usual.
  if (next.root != root || next.folder != folder || next.asked != path.substr(roots_[root].size())) return false;
  chosen = roots_[root] + next.chosen;
  planned_.pop_front();
  return true;
}

void ShardNames::Chosen(const std::string& path, bool folder, UniqueNameStyle style, const std::string& chosen) {
  std::size_t root = 0;
  if (!counting_ || !processingInput_ || !RootOf(path, root)) return;
  asked_.push_back(Name{root, folder, style, path.substr(roots_[root].size()), chosen.substr(roots_[root].size())});
}

bool ShardNames::Record() const {
  if (!counting_) return true;
  std::string text;
  std::size_t release = 0;
  for (std::size_t i = 0; i <= asked_.size(); ++i) {
    for (; release < released_.size() && released_[release].first == i; ++release)
      text += "released\t" + std::to_string(released_[release].second.root) + "\t" +
              distribute::Escape(released_[release].second.chosen) + "\n";
    if (i == asked_.size()) break;
    const Name& name = asked_[i];
    text += "chose\t" + std::to_string(name.root) + "\t" + (name.folder ? "1" : "0") + "\t" +
            std::to_string(static_cast<int>(name.style)) + "\t" + distribute::Escape(name.asked) + "\t" +
            distribute::Escape(name.chosen) + "\n";
  }
  return distribute::WriteSmallFile(recordPath_, text);
}

std::vector<std::string> ShardNames::PlannedPaths() const { return plannedPaths_; }

}  // namespace tessarin
