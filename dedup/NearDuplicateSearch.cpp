#include "dedup/NearDuplicateSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>

namespace tessarin {

std::size_t CompactFingerprints::Add(const CXBitArray& bits, std::int32_t pageCount, std::int32_t textLength) {
  const std::size_t words = std::min(bits.WordCount(), kBits / 64);
  for (std::size_t word = 0; word < words; ++word)
    for (std::uint64_t rest = bits.Word(word); rest; rest &= rest - 1)
      positions_.push_back(static_cast<std::uint16_t>(word * 64 + std::countr_zero(rest)));
  starts_.push_back(positions_.size());
  pageCounts_.push_back(pageCount);
  textLengths_.push_back(textLength);
  return Size() - 1;
}

std::size_t CompactFingerprints::Add(std::span<const std::uint16_t> positions, std::int32_t pageCount,
                                     std::int32_t textLength) {
  positions_.insert(positions_.end(), positions.begin(), positions.end());
  starts_.push_back(positions_.size());
  pageCounts_.push_back(pageCount);
  textLengths_.push_back(textLength);
  return Size() - 1;
}

std::size_t CompactFingerprints::MemoryBytes() const {
  return positions_.capacity() * sizeof(std::uint16_t) + starts_.capacity() * sizeof(std::uint64_t) +
         (pageCounts_.capacity() + textLengths_.capacity()) * sizeof(std::int32_t);
}

namespace {

constexpr std::size_t kNone = kNoFingerprint;
constexpr std::ptrdiff_t kNoMissAllowed = -1;

// For each number of set bits n of the smaller set, the most bits it may miss
// in the larger and still reach the threshold, by the very division that
// SimilarityOf makes. kNoMissAllowed when even a whole match does not reach
// it; a set without bits is handled by the caller.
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
    if (bits == 0 || !Reaches(bits, 0)) return kNoMissAllowed;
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

// The fingerprint of the place whose turn it is, as a bit map, so that any
// other fingerprint's common bits cost one look-up a bit.
class LoadedBits {
 public:
  void Load(std::span<const std::uint16_t> bits) {
    for (std::uint16_t bit : bits) words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  void Unload(std::span<const std::uint16_t> bits) {
    for (std::uint16_t bit : bits) words_[bit / 64] = 0;
  }
  // Whether at least need of bits are loaded; stops once they cannot be.
  bool HasAtLeast(std::span<const std::uint16_t> bits, std::size_t need) const {
    std::size_t common = 0;
    const std::size_t count = bits.size();
    for (std::size_t i = 0; i < count; ++i) {
      common += (words_[bits[i] / 64] >> (bits[i] % 64)) & 1;
      if ((i & 31) == 31 && common + (count - i - 1) < need) return false;
    }
    return common >= need;
  }
  // Whether at most limit of bits are not loaded; stops at the first too many.
  bool MissesAtMost(std::span<const std::uint16_t> bits, std::size_t limit) const {
    std::size_t missing = 0;
    for (std::uint16_t bit : bits)
      if (!((words_[bit / 64] >> (bit % 64)) & 1) && ++missing > limit) return false;
    return true;
  }

 private:
  std::array<std::uint64_t, CompactFingerprints::kBits / 64> words_{};
};

// The state both searches share: what is recorded, the outputs, the limits
// and the requirements.
class SearchState {
 public:
  SearchState(const CompactFingerprints& fingerprints, const std::vector<SearchPlace>& places,
              const SearchOptions& options, const RecordDuplicate& record, const KeepSearching& keepGoing)
      : fingerprints_(fingerprints), places_(places), options_(options), record_(record), keepGoing_(keepGoing),
        limits_(options.threshold) {
    std::size_t paths = 0;
    for (const SearchPlace& place : places) paths = std::max(paths, place.path + 1);
    recorded_.assign(paths, 0);
  }

  bool Recorded(std::size_t place) const { return recorded_[places_[place].path]; }
  bool HasFingerprint(std::size_t place) const { return places_[place].fingerprint != kNone; }
  std::size_t FingerprintOf(std::size_t place) const { return places_[place].fingerprint; }
  std::size_t BitCount(std::size_t place) const { return fingerprints_.BitCount(FingerprintOf(place)); }
  std::span<const std::uint16_t> Bits(std::size_t place) const { return fingerprints_.Bits(FingerprintOf(place)); }
  std::ptrdiff_t Limit(std::size_t bits) { return limits_.For(bits); }
  bool KeepGoing(std::size_t j) const { return !keepGoing_ || keepGoing_(j); }
  void Record(std::size_t place, std::size_t container) {
    recorded_[places_[place].path] = 1;
    record_(place, container);
  }
  // The page-count and text-length requirements that are on hold.
  bool Comparable(std::size_t a, std::size_t b) const {
    const std::size_t fa = FingerprintOf(a);
    const std::size_t fb = FingerprintOf(b);
    return !(options_.samePageCount && fingerprints_.PageCount(fa) != fingerprints_.PageCount(fb)) &&
           !(options_.sameTextLength && fingerprints_.TextLength(fa) != fingerprints_.TextLength(fb));
  }
  // Whether smaller (the place with no more bits, loaded in bits when
  // smallerIsLoaded, else the other one is) is contained to the threshold.
  bool Contained(std::size_t smaller, std::size_t other, const LoadedBits& loaded, bool smallerIsLoaded) {
    const std::size_t bits = BitCount(smaller);
    if (bits == 0) return options_.threshold <= 0.0;
    const std::ptrdiff_t limit = Limit(bits);
    if (limit == kNoMissAllowed) return false;
    if (!smallerIsLoaded) return loaded.MissesAtMost(Bits(smaller), static_cast<std::size_t>(limit));
    return loaded.HasAtLeast(Bits(other), bits - static_cast<std::size_t>(limit));
  }

  const CompactFingerprints& fingerprints_;
  const std::vector<SearchPlace>& places_;
  const SearchOptions& options_;

 private:
  const RecordDuplicate& record_;
  const KeepSearching& keepGoing_;
  MissLimits limits_;
  std::vector<char> recorded_;
};

// --- Every pair -------------------------------------------------------------------

// A fingerprint's bits folded onto 512: a fold bit missing from another fold
// stands for at least one bit missing from the other set.
using Fold = std::array<std::uint64_t, 8>;

SearchOutcome PairLoop(SearchState& state) {
  const std::size_t count = state.places_.size();
  std::vector<Fold> folds(state.fingerprints_.Size(), Fold{});
  for (std::size_t id = 0; id < folds.size(); ++id)
    for (std::uint16_t bit : state.fingerprints_.Bits(id)) folds[id][(bit / 64) % 8] |= std::uint64_t{1} << (bit % 64);
  const auto foldMisses = [&](std::size_t smaller, std::size_t larger) {
    std::size_t missing = 0;
    const Fold& a = folds[state.FingerprintOf(smaller)];
    const Fold& b = folds[state.FingerprintOf(larger)];
    for (std::size_t i = 0; i < a.size(); ++i) missing += std::popcount(a[i] & ~b[i]);
    return missing;
  };
  SearchOutcome outcome;
  LoadedBits loaded;
  for (std::size_t j = 0; j < count; ++j) {
    if (state.Recorded(j)) continue;
    if (!state.KeepGoing(j)) return {false, outcome.compared};
    if (!state.HasFingerprint(j)) {
      state.Record(j, kNone);
      continue;
    }
    loaded.Load(state.Bits(j));
    const std::size_t bitsOfJ = state.BitCount(j);
    for (std::size_t k = j + 1; k < count; ++k) {
      if (state.Recorded(k)) continue;
      if (!state.HasFingerprint(k)) {
        state.Record(k, kNone);
        if (!state.KeepGoing(j)) {
          loaded.Unload(state.Bits(j));
          return {false, outcome.compared};
        }
        continue;
      }
      outcome.compared = true;
      if (!state.Comparable(j, k)) continue;
      const bool jIsSmaller = bitsOfJ <= state.BitCount(k);
      const std::size_t smaller = jIsSmaller ? j : k;
      const std::size_t larger = jIsSmaller ? k : j;
      const std::ptrdiff_t limit = state.Limit(state.BitCount(smaller));
      if (limit != kNoMissAllowed && foldMisses(smaller, larger) > static_cast<std::size_t>(limit)) continue;
      if (!state.Contained(smaller, larger, loaded, jIsSmaller)) continue;
      if (jIsSmaller) {
        state.Record(j, k);
        break;
      }
      state.Record(k, j);
    }
    loaded.Unload(state.Bits(j));
  }
  return outcome;
}

// --- The index ----------------------------------------------------------------------

// For every bit position, the places that set it (or hold it in their
// prefix), ascending.
class PlaceLists {
 public:
  template <typename BitsOf>
  void Build(std::size_t places, const BitsOf& bitsOf) {
    starts_.assign(CompactFingerprints::kBits + 1, 0);
    for (std::size_t place = 0; place < places; ++place)
      for (std::uint16_t bit : bitsOf(place)) ++starts_[bit + 1];
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    places_.resize(starts_.back());
    std::vector<std::uint64_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t place = 0; place < places; ++place)
      for (std::uint16_t bit : bitsOf(place)) places_[next[bit]++] = static_cast<std::uint32_t>(place);
  }
  // The places of bit after place first, up to (not including) end.
  std::span<const std::uint32_t> After(std::uint16_t bit, std::size_t first, std::size_t end = kNone) const {
    const std::uint32_t* begin = places_.data() + starts_[bit];
    const std::uint32_t* stop = places_.data() + starts_[bit + 1];
    const std::uint32_t* from =
        std::upper_bound(begin, stop, first, [](std::size_t value, std::uint32_t place) { return value < place; });
    const std::uint32_t* to =
        end == kNone ? stop
                     : std::lower_bound(from, stop, end, [](std::uint32_t place, std::size_t value) { return place < value; });
    return {from, to};
  }

 private:
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint32_t> places_;
};

class ContainmentIndex {
 public:
  explicit ContainmentIndex(SearchState& state) : state_(state) {
    if (state.places_.size() > std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("too many places for the near-duplicate index");
    RankBits();
    const std::size_t count = state.places_.size();
    const std::span<const std::uint16_t> none;
    setters_.Build(count, [&](std::size_t place) { return state.HasFingerprint(place) ? state.Bits(place) : none; });
    prefixHolders_.Build(count, [&](std::size_t place) {
      if (!state.HasFingerprint(place)) return none;
      Prefix(place, scratch_);
      return std::span<const std::uint16_t>(scratch_);
    });
  }

  // The first place after j not yet recorded that has no fewer bits than j
  // and contains it; kNone when there is none.
  std::size_t FirstContainer(std::size_t j) {
    Prefix(j, prefix_);
    lists_.clear();
    for (std::uint16_t bit : prefix_)
      if (const std::span<const std::uint32_t> list = setters_.After(bit, j); !list.empty()) lists_.push_back(list);
    const std::size_t bits = state_.BitCount(j);
    const std::ptrdiff_t limit = state_.Limit(bits);
    const std::span<const std::uint16_t> mine = state_.Bits(j);
    // j's bits looked up in k's, so that a k that is no container, however
    // large, is given up after a few misses.
    const auto contains = [&](std::size_t k) {
      const std::span<const std::uint16_t> theirs = state_.Bits(k);
      auto from = theirs.begin();
      std::ptrdiff_t missing = 0;
      for (std::uint16_t bit : mine) {
        from = std::lower_bound(from, theirs.end(), bit);
        if (from == theirs.end() || *from != bit) {
          if (++missing > limit) return false;
        }
      }
      return true;
    };
    const auto fits = [&](std::size_t k) {
      return !state_.Recorded(k) && state_.BitCount(k) >= bits && state_.Comparable(j, k) && contains(k);
    };
    // Earliest first across the lists, each place once.
    const auto later = [](const std::span<const std::uint32_t>& a, const std::span<const std::uint32_t>& b) {
      return a.front() > b.front();
    };
    std::make_heap(lists_.begin(), lists_.end(), later);
    std::size_t last = kNone;
    while (!lists_.empty()) {
      std::pop_heap(lists_.begin(), lists_.end(), later);
      std::span<const std::uint32_t>& list = lists_.back();
      const std::size_t k = list.front();
      if (k != last && fits(k)) return k;
      last = k;
      list = list.subspan(1);
      if (list.empty())
        lists_.pop_back();
      else
        std::push_heap(lists_.begin(), lists_.end(), later);
    }
    return kNone;
  }

  // The places after j and before end, not yet recorded, with fewer bits
  // than j and contained in it, ascending. j is loaded.
  const std::vector<std::size_t>& ContainedAfter(std::size_t j, std::size_t end, const LoadedBits& loaded) {
    candidates_.clear();
    for (std::uint16_t bit : state_.Bits(j))
      for (std::uint32_t k : prefixHolders_.After(bit, j, end)) candidates_.push_back(k);
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    const std::size_t bits = state_.BitCount(j);
    std::erase_if(candidates_, [&](std::size_t k) {
      return state_.Recorded(k) || state_.BitCount(k) >= bits || !state_.Comparable(k, j) ||
             !state_.Contained(k, j, loaded, false);
    });
    return candidates_;
  }

 private:
  // Rarest first; ties by position.
  void RankBits() {
    std::vector<std::uint64_t> setters(CompactFingerprints::kBits, 0);
    for (std::size_t id = 0; id < state_.fingerprints_.Size(); ++id)
      for (std::uint16_t bit : state_.fingerprints_.Bits(id)) ++setters[bit];
    // A counting sort: positions with fewer setters get lower ranks.
    std::vector<std::uint64_t> firstRank(*std::max_element(setters.begin(), setters.end()) + 2, 0);
    for (std::uint64_t count : setters) ++firstRank[count + 1];
    std::partial_sum(firstRank.begin(), firstRank.end(), firstRank.begin());
    rank_.resize(CompactFingerprints::kBits);
    for (std::size_t bit = 0; bit < setters.size(); ++bit)
      rank_[bit] = static_cast<std::uint16_t>(firstRank[setters[bit]]++);
  }
  // The place's m + 1 rarest bits, where m is the most it may miss in a
  // larger set; none when it can never be contained.
  void Prefix(std::size_t place, std::vector<std::uint16_t>& prefix) {
    const std::span<const std::uint16_t> bits = state_.Bits(place);
    prefix.clear();
    const std::ptrdiff_t limit = state_.Limit(bits.size());
    if (limit == kNoMissAllowed) return;
    const std::size_t length = static_cast<std::size_t>(limit) + 1;
    prefix.assign(bits.begin(), bits.end());
    const auto rarer = [&](std::uint16_t a, std::uint16_t b) { return rank_[a] < rank_[b]; };
    std::nth_element(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(length - 1), prefix.end(), rarer);
    prefix.resize(length);
  }

  SearchState& state_;
  std::vector<std::uint16_t> rank_;
  PlaceLists setters_;
  PlaceLists prefixHolders_;
  std::vector<std::uint16_t> scratch_;
  std::vector<std::uint16_t> prefix_;
  std::vector<std::span<const std::uint32_t>> lists_;
  std::vector<std::size_t> candidates_;
};

// The pair loop's records, found through the index: j's turn records, in
// place order, the later places without a fingerprint and the smaller
// places j contains up to its first container, then j in that container.
SearchOutcome IndexedSearch(SearchState& state) {
  const std::size_t count = state.places_.size();
  ContainmentIndex index(state);
  std::set<std::size_t> failures;
  for (std::size_t place = 0; place < count; ++place)
    if (!state.HasFingerprint(place)) failures.insert(place);
  SearchOutcome outcome;
  std::size_t nextFingerprint = 0;  // first place after j with a fingerprint, not recorded, while none compared
  LoadedBits loaded;
  for (std::size_t j = 0; j < count; ++j) {
    if (state.Recorded(j)) continue;
    if (!state.KeepGoing(j)) return {false, outcome.compared};
    if (!state.HasFingerprint(j)) {
      failures.erase(j);
      state.Record(j, kNone);
      continue;
    }
    while (!outcome.compared && nextFingerprint < count &&
           (nextFingerprint <= j || !state.HasFingerprint(nextFingerprint) || state.Recorded(nextFingerprint)))
      ++nextFingerprint;
    outcome.compared = outcome.compared || nextFingerprint < count;
    loaded.Load(state.Bits(j));
    const std::size_t container = index.FirstContainer(j);
    const std::vector<std::size_t>& contained = index.ContainedAfter(j, container, loaded);
    loaded.Unload(state.Bits(j));
    auto contains = contained.begin();
    auto failure = failures.upper_bound(j);
    while (contains != contained.end() || (failure != failures.end() && *failure < container)) {
      if (failure == failures.end() || *failure >= container || (contains != contained.end() && *contains < *failure)) {
        if (!state.Recorded(*contains)) state.Record(*contains, j);
        ++contains;
        continue;
      }
      const std::size_t k = *failure;
      failure = failures.erase(failure);
      if (state.Recorded(k)) continue;
      state.Record(k, kNone);
      if (!state.KeepGoing(j)) return {false, outcome.compared};
    }
    if (container != kNone) state.Record(j, container);
  }
  return outcome;
}

}  // namespace

SearchOutcome SearchNearDuplicates(const CompactFingerprints& fingerprints, const std::vector<SearchPlace>& places,
                                   const SearchOptions& options, const RecordDuplicate& record,
                                   const KeepSearching& keepGoing) {
  SearchState state(fingerprints, places, options, record, keepGoing);
  using Method = SearchOptions::Method;
  const bool indexed = options.method == Method::Index ||
                       (options.method == Method::Automatic && !(options.threshold < kLowestIndexedThreshold));
  // Below 0 an empty set is contained in anything, and the index holds no
  // empty set.
  if (indexed && !(options.threshold <= 0.0)) return IndexedSearch(state);
  return PairLoop(state);
}

}  // namespace tessarin
