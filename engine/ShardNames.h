// The names a shard gives its inputs' files where other shards write too:
// the top of the output folder and of the temporary folder. The counting
// phase records the names each shard asked for; the next phase replays the
// records of the shards before its own, in order, and so picks the names a
// single run picks ("Letter.pdf" for the first, "Letter_1.pdf" for the next)
// whatever the other shards have written by then.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/Paths.h"

namespace tessarin {

class ShardNames : public UniqueNameOracle {
 public:
  // Installed for the current shard, or null outside one. The roots end
  // with a separator.
  static std::unique_ptr<ShardNames> ForCurrentShard(const std::string& outputFolder,
                                                     const std::string& temporaryFolder);
  ShardNames(const ShardNames&) = delete;
  ShardNames& operator=(const ShardNames&) = delete;
  ~ShardNames() override;

  // Only names asked for while an input is processed are planned: the
  // job-wide outputs are every shard's and gathered.
  void SetProcessingInput(bool processing);
  // The counting phase's record of the names asked for; true elsewhere.
  bool Record() const;
  // What a new attempt of this shard removes first: the names it owns.
  std::vector<std::string> PlannedPaths() const;

  bool Decide(const std::string& path, bool folder, std::string& chosen) override;
  void Chosen(const std::string& path, bool folder, UniqueNameStyle style, const std::string& chosen) override;

 private:
  struct Name {
    std::size_t root = 0;
    bool folder = false;
    UniqueNameStyle style = UniqueNameStyle::Underscore;
    std::string asked;   // relative to the root
    std::string chosen;  // relative to the root
  };
  ShardNames() = default;
  // The root whose direct child path is, or false.
  bool RootOf(const std::string& path, std::size_t& root) const;
  void Replay();
  void WaitForEarlierHolders() const;

  std::vector<std::string> roots_;
  bool counting_ = false;
  bool processingInput_ = false;
  std::string recordPath_;
  std::vector<Name> asked_;
  // The names gone at the end of an input, each after the names asked for
  // before it.
  std::vector<std::pair<std::size_t, Name>> released_;
  std::size_t inputStart_ = 0;
  std::deque<Name> planned_;
  std::vector<std::string> plannedPaths_;
  // Earlier shards that held, for a while, a name this one takes.
  std::set<std::size_t> waitFor_;
};

}  // namespace tessarin
