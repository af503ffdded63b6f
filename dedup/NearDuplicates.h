// The near-duplicate search over an ordered list of files.
//
// Each file's fingerprint is obtained once per run, first (the texts read on
// this thread, fingerprinted on all the host's threads), and kept in memory
// as its set bit positions; the search then runs over those (NearDuplicateSearch.h: an
// index for thresholds from 0.5 up, every pair below). The result is that of
// comparing every file with every later one, fingerprints loaded afresh for
// each pair:
//  - a file j not yet recorded is compared with each later k not yet
//    recorded; when j has no more set bits than k and is contained in it to
//    the threshold, j -> k is recorded and j compares no further; when k has
//    fewer, k -> j is recorded and j goes on;
//  - of two identical files the earlier is recorded, contained in the later;
//  - a file whose fingerprint cannot be had is recorded with an empty value
//    and reported in messages as "Cannot compute text fingerprint for NAME";
//  - a pair that fails a same-page-count or same-text-length requirement
//    that is on is never recorded, whatever the threshold.
// Runs on the calling thread, which hands pure work to the host's threads.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dedup/DedupSettings.h"
#include "dedup/TextFingerprint.h"

namespace tessarin {

// Clears both outputs, then fills duplicates (path of a duplicate -> path of
// the file that contains it; path -> "" for a file without a fingerprint)
// and messages. progress gets (document name, page, page count) while a PDF
// is read, ("", i, number of paths) before a batch of files from i is
// fingerprinted, and ("", j, number of paths) before file j is compared with
// the later ones and after each later file that fails; false from one of
// these ends the run with false. True when at least one pair was compared.
bool FindNearDuplicates(const std::vector<std::string>& paths, double threshold,
                        std::map<std::string, std::string>& duplicates, std::vector<std::string>& messages,
                        const FingerprintProgress& progress, const DedupSettings& settings,
                        const FingerprintTextExtractor& extractor);

}  // namespace tessarin
