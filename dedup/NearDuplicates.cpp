#include "dedup/NearDuplicates.h"

#include <algorithm>
#include <unordered_map>

#include "dedup/NearDuplicateSearch.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// Files fingerprinted between two progress calls.
constexpr std::size_t kProgressFiles = 256;

// The fingerprint number of every path (kNoFingerprint when it cannot be
// had), paths given by their first place. False when progress stopped it.
bool FingerprintPaths(const std::vector<std::string>& paths, const std::vector<std::size_t>& firstPlaces,
                      CompactFingerprints& fingerprints, std::vector<std::size_t>& fingerprintOfPath,
                      const FingerprintProgress& progress, const DedupSettings& settings,
                      const FingerprintTextExtractor& extractor) {
  const int count = static_cast<int>(paths.size());
  TextFingerprint fingerprint(settings);
  for (std::size_t i = 0; i < firstPlaces.size(); ++i) {
    if (i % kProgressFiles == 0 && progress && !progress(std::string(), static_cast<int>(firstPlaces[i]), count))
      return false;
    fingerprintOfPath.push_back(
        ComputeFingerprint(paths[firstPlaces[i]], fingerprint, progress, settings, extractor)
            ? fingerprints.Add(fingerprint.bits, fingerprint.pageCount, fingerprint.textLength)
            : kNoFingerprint);
  }
  return true;
}

}  // namespace

bool FindNearDuplicates(const std::vector<std::string>& paths, double threshold,
                        std::map<std::string, std::string>& duplicates, std::vector<std::string>& messages,
                        const FingerprintProgress& progress, const DedupSettings& settings,
                        const FingerprintTextExtractor& extractor) {
  duplicates.clear();
  messages.clear();
  if (paths.size() < 2) return false;
  // A path listed twice is one path: recording it records both places.
  std::vector<SearchPlace> places(paths.size());
  std::vector<std::size_t> firstPlaces;
  std::unordered_map<std::string, std::size_t> pathNumbers;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto [entry, added] = pathNumbers.emplace(paths[i], firstPlaces.size());
    if (added) firstPlaces.push_back(i);
    places[i].path = entry->second;
  }
  CompactFingerprints fingerprints;
  std::vector<std::size_t> fingerprintOfPath;
  if (!FingerprintPaths(paths, firstPlaces, fingerprints, fingerprintOfPath, progress, settings, extractor))
    return false;
  for (SearchPlace& place : places) place.fingerprint = fingerprintOfPath[place.path];

  SearchOptions options;
  options.threshold = threshold;
  options.samePageCount = settings.RequireSamePageCount;
  options.sameTextLength = settings.RequireSameWordCount;
  const int count = static_cast<int>(paths.size());
  const SearchOutcome outcome = SearchNearDuplicates(
      fingerprints, places, options,
      [&](std::size_t place, std::size_t container) {
        if (container != kNoFingerprint) return void(duplicates.emplace(paths[place], paths[container]));
        messages.push_back(StringPrintf("Cannot compute text fingerprint for %s", FileNameOf(paths[place]).c_str()));
        duplicates.emplace(paths[place], std::string());
      },
      [&](std::size_t j) { return !progress || progress(std::string(), static_cast<int>(j), count); });
  return outcome.finished && outcome.compared;
}

}  // namespace tessarin
