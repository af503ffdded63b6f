// The near-duplicate search over fingerprints in memory: the index and the
// pair loop record exactly what the plain every-pair loop records, in the
// same order, on generated collections and on hand-made orders where the
// first container of a place was recorded before its turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dedup/NearDuplicateSearch.h"
#include "dedup/TextFingerprint.h"

namespace tessarin {
namespace {

constexpr std::size_t kFailed = kNoFingerprint;
using Records = std::vector<std::pair<std::size_t, std::size_t>>;

// A list as the tests build it: per place its bit positions (or none when it
// has no fingerprint) and its path.
struct Collection {
  std::vector<std::vector<std::uint16_t>> sets;  // per fingerprint, ascending
  std::vector<std::pair<std::int32_t, std::int32_t>> counts;  // page count, text length
  std::vector<SearchPlace> places;

  std::size_t AddSet(std::vector<std::uint16_t> bits, std::int32_t pages = 0, std::int32_t length = 0) {
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    sets.push_back(std::move(bits));
    counts.emplace_back(pages, length);
    return sets.size() - 1;
  }
  // A new path with fingerprint id (kFailed: none).
  void AddPlace(std::size_t id) { places.push_back({id, places.size() + 1000}); }
  void AddPlaceOfPath(std::size_t place) { places.push_back(places[place]); }
};

// The loop as first described, over TextFingerprint and SimilarityOf, with
// the records in the order it makes them.
Records PlainLoop(const Collection& c, const SearchOptions& options, bool& compared) {
  DedupSettings settings;
  settings.RequireSamePageCount = options.samePageCount;
  settings.RequireSameWordCount = options.sameTextLength;
  std::vector<TextFingerprint> fingerprints;
  for (std::size_t id = 0; id < c.sets.size(); ++id) {
    TextFingerprint fingerprint(settings);
    for (std::uint16_t bit : c.sets[id]) fingerprint.bits.SetBit(bit);
    fingerprint.pageCount = c.counts[id].first;
    fingerprint.textLength = c.counts[id].second;
    fingerprints.push_back(std::move(fingerprint));
  }
  Records records;
  std::vector<std::size_t> recordedPaths;
  const auto recorded = [&](std::size_t place) {
    return std::count(recordedPaths.begin(), recordedPaths.end(), c.places[place].path) > 0;
  };
  const auto record = [&](std::size_t place, std::size_t container) {
    recordedPaths.push_back(c.places[place].path);
    records.emplace_back(place, container);
  };
  compared = false;
  for (std::size_t j = 0; j < c.places.size(); ++j) {
    if (recorded(j)) continue;
    if (c.places[j].fingerprint == kFailed) {
      record(j, kFailed);
      continue;
    }
    for (std::size_t k = j + 1; k < c.places.size(); ++k) {
      if (recorded(k)) continue;
      if (c.places[k].fingerprint == kFailed) {
        record(k, kFailed);
        continue;
      }
      compared = true;
      const Similarity similarity =
          SimilarityOf(fingerprints[c.places[j].fingerprint], fingerprints[c.places[k].fingerprint], settings);
      if (!(options.threshold <= similarity.value)) continue;
      if (similarity.smaller == SmallerOne::First) {
        record(j, k);
        break;
      }
      if (similarity.smaller == SmallerOne::Second) record(k, j);
    }
  }
  return records;
}

Records Search(const Collection& c, SearchOptions options, SearchOptions::Method method, bool& compared) {
  CompactFingerprints fingerprints;
  for (std::size_t id = 0; id < c.sets.size(); ++id) fingerprints.Add(c.sets[id], c.counts[id].first, c.counts[id].second);
  options.method = method;
  Records records;
  const SearchOutcome outcome = SearchNearDuplicates(
      fingerprints, c.places, options, [&](std::size_t place, std::size_t container) { records.emplace_back(place, container); },
      {});
  EXPECT_TRUE(outcome.finished);
  compared = outcome.compared;
  return records;
}

void ExpectSameAsPlainLoop(const Collection& c, const SearchOptions& options, const std::string& what) {
  bool plainCompared = false;
  const Records expected = PlainLoop(c, options, plainCompared);
  for (const auto method : {SearchOptions::Method::Index, SearchOptions::Method::PairLoop,
                            SearchOptions::Method::Automatic}) {
    bool compared = false;
    EXPECT_EQ(Search(c, options, method, compared), expected)
        << what << ", threshold " << options.threshold << ", method " << static_cast<int>(method);
    EXPECT_EQ(compared, plainCompared) << what;
  }
}

// Bits drawn from a skewed distribution, so that some positions are common
// and the rarest bits of a set are really rare.
std::vector<std::uint16_t> RandomBits(std::mt19937& random, std::size_t count) {
  std::vector<std::uint16_t> bits;
  std::geometric_distribution<int> common(0.02);
  for (std::size_t i = 0; i < count; ++i)
    bits.push_back(random() % 3 ? static_cast<std::uint16_t>(random() % 3000)
                                : static_cast<std::uint16_t>(std::min(common(random), 65535)));
  return bits;
}

// Copies, subsets, supersets, sets a few bits short of containing another
// (on either side of every threshold tried), empty sets, places without a
// fingerprint and paths listed twice.
Collection Generate(std::mt19937& random, std::size_t count, bool sameCounts) {
  Collection c;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t kind = random() % 12;
    const bool haveEarlier = !c.sets.empty();
    const std::size_t earlier = haveEarlier ? random() % c.sets.size() : 0;
    const std::int32_t pages = sameCounts ? 0 : static_cast<std::int32_t>(random() % 2);
    const std::int32_t length = sameCounts ? 0 : static_cast<std::int32_t>(random() % 2);
    if (kind == 0 && !c.places.empty()) {
      c.AddPlaceOfPath(random() % c.places.size());
    } else if (kind == 1) {
      c.AddPlace(kFailed);
    } else if (kind == 2) {
      c.AddPlace(c.AddSet({}, pages, length));
    } else if (kind == 3 && haveEarlier) {
      c.AddPlace(c.AddSet(c.sets[earlier], pages, length));
    } else if (kind <= 6 && haveEarlier) {
      // The earlier set with a few bits dropped and a few added.
      std::vector<std::uint16_t> bits = c.sets[earlier];
      std::shuffle(bits.begin(), bits.end(), random);
      bits.resize(bits.size() - std::min<std::size_t>(bits.size(), random() % 4));
      const std::vector<std::uint16_t> extra = RandomBits(random, random() % (kind == 4 ? 40 : 4));
      bits.insert(bits.end(), extra.begin(), extra.end());
      c.AddPlace(c.AddSet(bits, pages, length));
    } else if (kind == 7 && c.sets.size() > 1) {
      // Two earlier sets together: a reply quoting both.
      std::vector<std::uint16_t> bits = c.sets[earlier];
      const std::vector<std::uint16_t>& other = c.sets[random() % c.sets.size()];
      bits.insert(bits.end(), other.begin(), other.end());
      c.AddPlace(c.AddSet(bits, pages, length));
    } else {
      c.AddPlace(c.AddSet(RandomBits(random, 1 + random() % 60), pages, length));
    }
  }
  return c;
}

TEST(ContainmentSearchTest, IndexAndPairLoopRecordWhatThePlainLoopRecords) {
  std::mt19937 random(61);
  std::size_t contained = 0;
  for (int round = 0; round < 9; ++round) {
    const bool sameCounts = round % 3 != 0;
    const Collection c = Generate(random, 40 + random() % 120, sameCounts);
    for (const double threshold : {0.9999, 0.95, 0.9, 0.8, 0.75, 0.5, 0.3, 0.0, 1.0, 1.5}) {
      SearchOptions options;
      options.threshold = threshold;
      options.samePageCount = !sameCounts && round % 2;
      options.sameTextLength = !sameCounts && !(round % 2);
      ExpectSameAsPlainLoop(c, options, "round " + std::to_string(round));
      bool compared = false;
      for (const auto& record : PlainLoop(c, options, compared)) contained += record.second != kFailed;
    }
  }
  EXPECT_GT(contained, 1500u);
}

// Hand-made orders, each a list of sets by letter: which place a set goes
// into depends on what earlier turns recorded.
struct OrderCase {
  const char* name;
  double threshold;
  std::vector<std::vector<std::uint16_t>> sets;  // per place; {kMissing} for no fingerprint
  Records expected;
};
// Test lists show the case's name rather than its bytes.
void PrintTo(const OrderCase& test, std::ostream* out) { *out << test.name; }
constexpr std::uint16_t kMissing = 65535;

class ContainmentOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(ContainmentOrderTest, RecordsAsThePlainLoop) {
  Collection c;
  for (const std::vector<std::uint16_t>& bits : GetParam().sets) {
    if (bits == std::vector<std::uint16_t>{kMissing})
      c.AddPlace(kFailed);
    else
      c.AddPlace(c.AddSet(bits));
  }
  SearchOptions options;
  options.threshold = GetParam().threshold;
  bool compared = false;
  EXPECT_EQ(PlainLoop(c, options, compared), GetParam().expected);
  ExpectSameAsPlainLoop(c, options, GetParam().name);
}

// a = {1,2}, b = a + {3}, c = b + {4}, x = {5,6,7} + b.
const std::vector<std::uint16_t> kA{1, 2}, kB{1, 2, 3}, kC{1, 2, 3, 4}, kX{1, 2, 3, 5, 6, 7}, kOther{9, 10};
const std::vector<std::uint16_t> kNone{kMissing};
// At 0.75 containment is not transitive: q is in r, r in s, q not in s; q
// is also in t.
const std::vector<std::uint16_t> kQ{1, 2, 3, 4}, kR{1, 2, 3, 5, 6, 7, 8, 9}, kS{1, 5, 6, 7, 8, 9, 20, 21, 22},
    kT{1, 2, 3, 4, 30};

INSTANTIATE_TEST_SUITE_P(
    Orders, ContainmentOrderTest,
    testing::Values(
        OrderCase{"ChainSmallestFirst", 0.9999, {kA, kB, kC}, {{0, 1}, {1, 2}}},
        OrderCase{"ChainLargestFirst", 0.9999, {kC, kB, kA}, {{1, 0}, {2, 0}}},
        OrderCase{"CopiesEachIntoTheNext", 0.9999, {kB, kB, kB}, {{0, 1}, {1, 2}}},
        OrderCase{"SmallerLaterOnesOnTheContainersTurn", 0.9999, {kOther, kA, kX, kB, kC}, {{1, 2}, {3, 2}}},
        // b's turn ends at x: the later a is left for x's turn.
        OrderCase{"TurnEndsAtTheFirstContainer", 0.9999, {kB, kA, kX, kA}, {{1, 0}, {0, 2}, {3, 2}}},
        // r goes into s on s's turn, so q skips r and goes into t.
        OrderCase{"FirstContainerRecordedEarlier", 0.75, {kS, kQ, kR, kT}, {{2, 0}, {1, 3}}},
        OrderCase{"FirstContainerStillFree", 0.75, {kQ, kR, kS, kT}, {{0, 1}, {1, 2}}},
        // Places without a fingerprint are recorded when a turn reaches them.
        OrderCase{"MissingReachedInOrder", 0.9999, {kB, kNone, kX, kNone, kOther}, {{1, kFailed}, {0, 2}, {3, kFailed}}},
        OrderCase{"MissingFirst", 0.9999, {kNone, kA, kB}, {{0, kFailed}, {1, 2}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(ContainmentSearchTest, StopsWhenAskedAndSaysSo) {
  Collection c;
  for (const auto& bits : {kA, kB, kC}) c.AddPlace(c.AddSet(bits));
  CompactFingerprints fingerprints;
  for (const auto& set : c.sets) fingerprints.Add(set, 0, 0);
  for (const auto method : {SearchOptions::Method::Index, SearchOptions::Method::PairLoop}) {
    SearchOptions options;
    options.method = method;
    Records records;
    const SearchOutcome outcome = SearchNearDuplicates(
        fingerprints, c.places, options, [&](std::size_t place, std::size_t container) { records.emplace_back(place, container); },
        [](std::size_t j) { return j < 1; });
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(records, (Records{{0, 1}}));
  }
}

TEST(ContainmentSearchTest, CompactSetsKeepEveryBit) {
  CXBitArray bits(kFingerprintBytes);
  for (std::size_t bit : {0, 63, 64, 4095, 65535}) bits.SetBit(bit);
  CompactFingerprints fingerprints;
  const std::size_t id = fingerprints.Add(bits, 3, 17);
  const std::vector<std::uint16_t> expected{0, 63, 64, 4095, 65535};
  EXPECT_EQ(std::vector<std::uint16_t>(fingerprints.Bits(id).begin(), fingerprints.Bits(id).end()), expected);
  EXPECT_EQ(fingerprints.PageCount(id), 3);
  EXPECT_EQ(fingerprints.TextLength(id), 17);
}

}  // namespace
}  // namespace tessarin
