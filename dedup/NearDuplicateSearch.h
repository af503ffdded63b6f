// The near-duplicate loop over fingerprints already in memory: which place of
// an ordered list is recorded as contained in which, exactly as comparing
// every place with every later one would record it, order included.
//
// Fingerprints are held as their set bit positions, ascending, two bytes a
// bit in one buffer for the whole run (a document of a few hundred word
// pairs costs well under a kilobyte, not 8 KiB).
//
// The search either compares pairs (every place with every later one, each
// pair ruled out first by a 512-bit fold of both sets) or asks an index:
//  - bit positions are ranked by how many fingerprints set them, rarest
//    first; a set of n bits that may miss m of them in a larger set and
//    still reach the threshold shares at least one of its m + 1 rarest bits
//    with that set (its prefix);
//  - the containers of place j are found among the places that set one of
//    j's prefix bits (an inverted list of every bit, by place), earliest
//    first, so the first one that is not yet recorded ends j's turn;
//  - the smaller places that j contains are found among the places whose
//    prefix holds one of j's bits (an inverted list of prefix bits only).
// Both lists are built by place, so the index splits into blocks of
// consecutive places: a block's lists answer for its own places, and a query
// walks the blocks after j in order.
// The index pays while prefixes are short: below kLowestIndexedThreshold
// (and for any threshold at or below 0, where an empty set is a duplicate)
// the pair loop runs instead. Nothing here starts threads or calls the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "dedup/CXBitArray.h"

namespace tessarin {

class CompactFingerprints {
 public:
  // Every fingerprint of a run has this many bits.
  static constexpr std::size_t kBits = 65536;

  // The number the fingerprint gets: 0, 1, ... in the order added. Bits of
  // an array beyond kBits are dropped.
  std::size_t Add(const CXBitArray& bits, std::int32_t pageCount, std::int32_t textLength);
  // positions ascending and distinct.
  std::size_t Add(std::span<const std::uint16_t> positions, std::int32_t pageCount, std::int32_t textLength);

  std::size_t Size() const { return pageCounts_.size(); }
  std::span<const std::uint16_t> Bits(std::size_t id) const {
    return {positions_.data() + starts_[id], positions_.data() + starts_[id + 1]};
  }
  std::size_t BitCount(std::size_t id) const { return starts_[id + 1] - starts_[id]; }
  std::int32_t PageCount(std::size_t id) const { return pageCounts_[id]; }
  std::int32_t TextLength(std::size_t id) const { return textLengths_[id]; }
  // Bytes held, for memory figures.
  std::size_t MemoryBytes() const;

 private:
  std::vector<std::uint16_t> positions_;
  std::vector<std::uint64_t> starts_{0};
  std::vector<std::int32_t> pageCounts_;
  std::vector<std::int32_t> textLengths_;
};

inline constexpr std::size_t kNoFingerprint = std::numeric_limits<std::size_t>::max();
// Thresholds from here up use the index by default.
inline constexpr double kLowestIndexedThreshold = 0.5;

// One place of the ordered list: its fingerprint (kNoFingerprint when it
// could not be had) and its path number (places that list the same path
// share one: recording the path records them all).
struct SearchPlace {
  std::size_t fingerprint = kNoFingerprint;
  std::size_t path = 0;
};

struct SearchOptions {
  double threshold = 0.9999;
  bool samePageCount = false;   // places with different page counts never match
  bool sameTextLength = false;  // places with different text lengths never match
  enum class Method { Automatic, PairLoop, Index } method = Method::Automatic;
};

// What the loop records, in the order it records it: place -> container
// place, or -> kNoFingerprint for a place without a fingerprint.
using RecordDuplicate = std::function<void(std::size_t place, std::size_t container)>;
// Called with j before place j is compared with the later places and after
// each later place found without a fingerprint; false ends the search.
using KeepSearching = std::function<bool(std::size_t j)>;

struct SearchOutcome {
  bool finished = true;  // false when keepGoing stopped it
  bool compared = false;  // at least one pair of fingerprints was compared
};

SearchOutcome SearchNearDuplicates(const CompactFingerprints& fingerprints, const std::vector<SearchPlace>& places,
                                   const SearchOptions& options, const RecordDuplicate& record,
                                   const KeepSearching& keepGoing);

}  // namespace tessarin
