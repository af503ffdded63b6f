#include "dedup/NearDuplicates.h"

#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <unordered_map>

#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr std::ptrdiff_t kNoMissAllowed = -1;

// A fingerprint with its bits folded onto 512: each set bit of the fold
// stands for at least one set bit of the fingerprint, so the fold's bits
// missing from another's fold are never more than the bits missing there.
// Folds fit in one cache line and rule out most pairs without a pass over
// the whole set.
struct LoadedFingerprint {
  static constexpr std::size_t kFoldWords = 8;

  explicit LoadedFingerprint(const DedupSettings& settings) : fingerprint(settings) {}

  void Fold() {
    for (std::size_t word = 0; word < fingerprint.bits.WordCount(); ++word)
      fold[word % kFoldWords] |= fingerprint.bits.Word(word);
  }
  // Stops as soon as more than limit are missing.
  std::size_t FoldMissingIn(const LoadedFingerprint& other, std::size_t limit) const {
    std::size_t missing = 0;
    for (std::size_t i = 0; i < kFoldWords && missing <= limit; ++i)
      if (const std::uint64_t bits = fold[i] & ~other.fold[i]) missing += std::popcount(bits);
    return missing;
  }

  TextFingerprint fingerprint;
  std::array<std::uint64_t, kFoldWords> fold{};
};

// Every fingerprint of the run, each obtained at most once.
class FingerprintCache {
 public:
  FingerprintCache(const std::vector<std::string>& paths, const FingerprintProgress& progress,
                   const DedupSettings& settings, const FingerprintTextExtractor& extractor)
      : paths_(paths), progress_(progress), settings_(settings), extractor_(extractor), slots_(paths.size()) {}

  // Null when the file has no fingerprint.
  const LoadedFingerprint* Get(std::size_t index) {
    Slot& slot = slots_[index];
    if (!slot.tried) {
      slot.tried = true;
      auto loaded = std::make_unique<LoadedFingerprint>(settings_);
      if (ComputeFingerprint(paths_[index], loaded->fingerprint, progress_, settings_, extractor_)) {
        loaded->Fold();
        slot.loaded = std::move(loaded);
      }
    }
    return slot.loaded.get();
  }

 private:
  struct Slot {
    bool tried = false;
    std::unique_ptr<LoadedFingerprint> loaded;
  };
  const std::vector<std::string>& paths_;
  const FingerprintProgress& progress_;
  const DedupSettings& settings_;
  const FingerprintTextExtractor& extractor_;
  std::vector<Slot> slots_;
};

// For each number of set bits n of the smaller set, the most bits it may miss
// in the larger and still reach the threshold, by the very division that
// SimilarityOf makes.
class MissLimits {
 public:
  explicit MissLimits(double threshold) : threshold_(threshold) {}

  std::ptrdiff_t For(std::size_t bits) {
    if (bits >= limits_.size()) limits_.resize(bits + 1);
    std::optional<std::ptrdiff_t>& limit = limits_[bits];
    if (!limit) limit = Compute(bits);
    return *limit;
  }

 private:
  bool Reaches(std::size_t bits, std::size_t missing) const {
    return threshold_ <= static_cast<double>(bits - missing) / static_cast<double>(bits);
  }
  // The quotient falls as misses grow: search for the last miss count that
  // still reaches the threshold.
  std::ptrdiff_t Compute(std::size_t bits) const {
    if (!Reaches(bits, 0)) return kNoMissAllowed;
    std::size_t low = 0;
    std::size_t high = bits;
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (Reaches(bits, middle))
        low = middle;
      else
        high = middle - 1;
    }
    return static_cast<std::ptrdiff_t>(low);
  }

  double threshold_;
  std::vector<std::optional<std::ptrdiff_t>> limits_;
};

// The pair's smaller side when it is contained to the threshold, Neither
// otherwise; the same answer as SimilarityOf compared with the threshold.
SmallerOne ContainedSide(const LoadedFingerprint& first, const LoadedFingerprint& second, double threshold,
                         const DedupSettings& settings, MissLimits& limits) {
  const TextFingerprint& a = first.fingerprint;
  const TextFingerprint& b = second.fingerprint;
  if (a.bits.SizeInBits() != b.bits.SizeInBits() || a.bits.CountBits() == 0 || b.bits.CountBits() == 0) {
    const Similarity similarity = SimilarityOf(a, b, settings);
    return threshold <= similarity.value ? similarity.smaller : SmallerOne::Neither;
  }
  if ((settings.RequireSamePageCount && a.pageCount != b.pageCount) ||
      (settings.RequireSameWordCount && a.textLength != b.textLength))
    return SmallerOne::Neither;
  const bool firstIsSmaller = a.bits.CountBits() <= b.bits.CountBits();
  const LoadedFingerprint& smaller = firstIsSmaller ? first : second;
  const LoadedFingerprint& larger = firstIsSmaller ? second : first;
  const std::ptrdiff_t limit = limits.For(smaller.fingerprint.bits.CountBits());
  if (limit == kNoMissAllowed) return SmallerOne::Neither;
  const auto allowed = static_cast<std::size_t>(limit);
  if (smaller.FoldMissingIn(larger, allowed) > allowed) return SmallerOne::Neither;
  if (smaller.fingerprint.bits.CountMissingIn(larger.fingerprint.bits, allowed) > allowed) return SmallerOne::Neither;
  return firstIsSmaller ? SmallerOne::First : SmallerOne::Second;
}

}  // namespace

bool FindNearDuplicates(const std::vector<std::string>& paths, double threshold,
                        std::map<std::string, std::string>& duplicates, std::vector<std::string>& messages,
                        const FingerprintProgress& progress, const DedupSettings& settings,
                        const FingerprintTextExtractor& extractor) {
  duplicates.clear();
  messages.clear();
  if (paths.size() < 2) return false;
  FingerprintCache cache(paths, progress, settings, extractor);
  MissLimits limits(threshold);
  const int count = static_cast<int>(paths.size());
  // Whether a path is recorded, by the index of its first place in the list:
  // a path listed twice is recorded once for both.
  std::vector<std::size_t> pathIds(paths.size());
  std::unordered_map<std::string, std::size_t> firstPlaces;
  for (std::size_t i = 0; i < paths.size(); ++i) pathIds[i] = firstPlaces.emplace(paths[i], i).first->second;
  std::vector<char> recorded(paths.size(), 0);
  const auto record = [&](std::size_t index, const std::string& container) {
    duplicates.emplace(paths[index], container);
    recorded[pathIds[index]] = 1;
  };
  const auto fail = [&](std::size_t index) {
    messages.push_back(StringPrintf("Cannot compute text fingerprint for %s", FileNameOf(paths[index]).c_str()));
    record(index, std::string());
  };
  bool compared = false;
  for (std::size_t j = 0; j < paths.size(); ++j) {
    if (recorded[pathIds[j]]) continue;
    if (progress && !progress(std::string(), static_cast<int>(j), count)) return false;
    const LoadedFingerprint* first = cache.Get(j);
    if (!first) {
      fail(j);
      continue;
    }
    for (std::size_t k = j + 1; k < paths.size(); ++k) {
      if (recorded[pathIds[k]]) continue;
      const LoadedFingerprint* second = cache.Get(k);
      if (!second) {
        fail(k);
        if (progress && !progress(std::string(), static_cast<int>(j), count)) return false;
        continue;
      }
      compared = true;
      const SmallerOne contained = ContainedSide(*first, *second, threshold, settings, limits);
      if (contained == SmallerOne::First) {
        record(j, paths[k]);
        break;
      }
      if (contained == SmallerOne::Second) record(k, paths[j]);
    }
  }
  return compared;
}

}  // namespace tessarin
