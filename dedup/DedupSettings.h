// The near-duplicate finder's preferences, kept at the top level of their
// own settings file "TessarinDeduplication.cfs" in the application-data
// folder. A missing file or key takes the default below.
#pragma once

#include <string>

#include "host/HostTypes.h"
#include "plugin/frame/COcrOptions.h"

namespace tessarin {

inline constexpr const char* kDedupSettingsFileName = "TessarinDeduplication.cfs";
inline constexpr const char* kDefaultHeaderPattern =
    "(((From[ ]?:|To[ ]?:|Subject[ ]?:|CC[ ]?:|BCC[ ]?:|Sent[ ]?:|Date[ ]?:)[^\\n]+\\n)+)";
inline constexpr const char* kDefaultExtraPattern = "(-+Original Message-+)";
inline constexpr double kDefaultMinProbability = 0.9999;
// The help page of the worksheet and its dialogs.
inline constexpr const char* kDeduplicationHelpTopic = "Deduplicate.htm";

struct DedupSettings {
  std::string HeaderRegex = kDefaultHeaderPattern;
  std::string ExtraRegex = kDefaultExtraPattern;
  double MinProbability = kDefaultMinProbability;
  bool MatchCase = false;
  bool RemoveNonWordSymbols = true;
  bool RemoveStopWords = false;
  // Removed blocks leave a marker word, so the order of the blocks between
  // them does not change the fingerprint.
  bool AllowAnyTextOrder = true;
  bool AlwaysRecomputeFingerprints = false;
  bool RequireSamePageCount = false;
  // Counts characters of the normalised text, not words.
  bool RequireSameWordCount = false;
  // Scanned pages' text; fingerprints made with it are cached apart.
  COcrOptions Ocr;

  // Every key from the cabinet; absent keys take the defaults.
  void LoadFrom(host::Cabinet cabinet);
  void SaveTo(host::Cabinet cabinet) const;
  // False (settings unchanged) when the file is missing or unreadable.
  bool Load(const std::string& path);
  // Replaces the file; false, with the host's reason in failure, when it
  // cannot be written (the old file then stays as it was).
  bool Save(const std::string& path, std::string* failure = nullptr) const;

  bool operator==(const DedupSettings&) const = default;
};

// The settings file in the application object's folder; empty without one.
std::string DedupSettingsPath();

}  // namespace tessarin
