#include "dedup/NearDuplicates.h"

#include <memory>
#include <optional>

#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr std::ptrdiff_t kNoMissAllowed = -1;

// Every fingerprint of the run, each obtained at most once.
class FingerprintCache {
 public:
  FingerprintCache(const std::vector<std::string>& paths, const FingerprintProgress& progress,
                   const DedupSettings& settings, const FingerprintTextExtractor& extractor)
      : paths_(paths), progress_(progress), settings_(settings), extractor_(extractor), slots_(paths.size()) {}

  // Null when the file has no fingerprint.
  const TextFingerprint* Get(std::size_t index) {
    Slot& slot = slots_[index];
    if (!slot.tried) {
      slot.tried = true;
      auto fingerprint = std::make_unique<TextFingerprint>(settings_);
      if (ComputeFingerprint(paths_[index], *fingerprint, progress_, settings_, extractor_))
        slot.fingerprint = std::move(fingerprint);
    }
    return slot.fingerprint.get();
  }

 private:
  struct Slot {
    bool tried = false;
    std::unique_ptr<TextFingerprint> fingerprint;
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
SmallerOne ContainedSide(const TextFingerprint& a, const TextFingerprint& b, double threshold,
                         const DedupSettings& settings, MissLimits& limits) {
  if (a.bits.SizeInBits() != b.bits.SizeInBits() || a.bits.CountBits() == 0 || b.bits.CountBits() == 0) {
    const Similarity similarity = SimilarityOf(a, b, settings);
    return threshold <= similarity.value ? similarity.smaller : SmallerOne::Neither;
  }
  if ((settings.RequireSamePageCount && a.pageCount != b.pageCount) ||
      (settings.RequireSameWordCount && a.textLength != b.textLength))
    return SmallerOne::Neither;
  const bool firstIsSmaller = a.bits.CountBits() <= b.bits.CountBits();
  const CXBitArray& smaller = firstIsSmaller ? a.bits : b.bits;
  const CXBitArray& larger = firstIsSmaller ? b.bits : a.bits;
  const std::ptrdiff_t limit = limits.For(smaller.CountBits());
  if (limit == kNoMissAllowed) return SmallerOne::Neither;
  const auto allowed = static_cast<std::size_t>(limit);
  if (smaller.CountMissingIn(larger, allowed) > allowed) return SmallerOne::Neither;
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
  const auto fail = [&](std::size_t index) {
    messages.push_back(StringPrintf("Cannot compute text fingerprint for %s", FileNameOf(paths[index]).c_str()));
    duplicates.emplace(paths[index], std::string());
  };
  bool compared = false;
  for (std::size_t j = 0; j < paths.size(); ++j) {
    if (duplicates.count(paths[j])) continue;
    if (progress && !progress(std::string(), static_cast<int>(j), count)) return false;
    const TextFingerprint* first = cache.Get(j);
    if (!first) {
      fail(j);
      continue;
    }
    for (std::size_t k = j + 1; k < paths.size(); ++k) {
      if (duplicates.count(paths[k])) continue;
      const TextFingerprint* second = cache.Get(k);
      if (!second) {
        fail(k);
        if (progress && !progress(std::string(), static_cast<int>(j), count)) return false;
        continue;
      }
      compared = true;
      const SmallerOne contained = ContainedSide(*first, *second, threshold, settings, limits);
      if (contained == SmallerOne::First) {
        duplicates.emplace(paths[j], paths[k]);
        break;
      }
      if (contained == SmallerOne::Second) duplicates.emplace(paths[k], paths[j]);
    }
  }
  return compared;
}

}  // namespace tessarin
