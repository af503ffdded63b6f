#include "dedup/NearDuplicates.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <unordered_map>

#include "dedup/NearDuplicateSearch.h"
#include "host/Tables.h"
#include "plugin/frame/Log.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// Files fingerprinted between two progress calls; their texts and 8 KiB
// sets live until the batch is folded into the compact store.
constexpr std::size_t kBatchFiles = 256;

// The work of one file of a batch.
struct BatchFile {
  explicit BatchFile(const DedupSettings& settings) : fingerprint(settings) {}
  FingerprintSource source;
  TextFingerprint fingerprint;
  FingerprintWork work = FingerprintWork::Failed;
  std::string logLine;
};

void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (host::SupportTable* support = host::Tables().support) return support->RunInParallel(count, work);
  for (std::size_t i = 0; i < count; ++i) work(i);
}

// The fingerprint number of every path (kNoFingerprint when it cannot be
// had), paths given by their first place. What needs the host (cache file
// checks, the text of documents) is read on this thread, a batch at a
// time; the batch is then fingerprinted on the host's threads. False when
// progress stopped it.
bool FingerprintPaths(const std::vector<std::string>& paths, const std::vector<std::size_t>& firstPlaces,
                      CompactFingerprints& fingerprints, std::vector<std::size_t>& fingerprintOfPath,
                      const FingerprintProgress& progress, const DedupSettings& settings,
                      const FingerprintTextExtractor& extractor) {
  const int count = static_cast<int>(paths.size());
  std::vector<BatchFile> batch;
  for (std::size_t start = 0; start < firstPlaces.size(); start += kBatchFiles) {
    if (progress && !progress(std::string(), static_cast<int>(firstPlaces[start]), count)) return false;
    const std::size_t size = std::min(kBatchFiles, firstPlaces.size() - start);
    batch.clear();
    for (std::size_t i = 0; i < size; ++i) {
      BatchFile& file = batch.emplace_back(settings);
      ReadFingerprintSource(paths[firstPlaces[start + i]], file.source, progress, settings, extractor, true);
    }
    RunInParallel(size, [&](std::size_t i) {
      BatchFile& file = batch[i];
      try {
        file.work = FingerprintFromSource(paths[firstPlaces[start + i]], file.source, file.fingerprint, settings,
                                          file.logLine);
      } catch (const std::exception&) {
        // Done again on this thread, where a failure can be reported.
        file.work = FingerprintWork::NeedsHost;
      }
      file.source = FingerprintSource();
    });
    for (std::size_t i = 0; i < size; ++i) {
      BatchFile& file = batch[i];
      const std::string& path = paths[firstPlaces[start + i]];
      if (file.work == FingerprintWork::NeedsHost) {
        ReadFingerprintSource(path, file.source, progress, settings, extractor, false);
        file.work = FingerprintFromSource(path, file.source, file.fingerprint, settings, file.logLine);
        file.source = FingerprintSource();
      }
      if (!file.logLine.empty()) LogLine(file.logLine);
      fingerprintOfPath.push_back(file.work == FingerprintWork::Done
                                      ? fingerprints.Add(file.fingerprint.bits, file.fingerprint.pageCount,
                                                         file.fingerprint.textLength)
                                      : kNoFingerprint);
    }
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
