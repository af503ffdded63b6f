// The settings that live for the whole host process: the two job records,
// the watermark settings and the duplicate page options, with their trip to
// and from the settings file at the init and unload steps.
#pragma once

#include <string>

#include "dedup/CDuplicatePagesOptions.h"
#include "engine/CJobSettings.h"
#include "tools/CDlgAddBatesNumbers.h"
#include "tools/CWatermarkSettings.h"

namespace tessarin {

class CSettingsRegistry {
 public:
  static constexpr const char* kPortfolioJobKey = "PDFPortfolioCommand";
  static constexpr const char* kMetadataJobKey = "ExtractMetadata";

  CJobSettings portfolioJob;  // convert, TIFF and text, extract files
  CJobSettings metadataJob;   // portfolio metadata export
  CWatermarkSettings watermark;
  CDuplicatePagesOptions duplicatePages;
  // Remembered while the host runs, never saved.
  CAddBatesOptions addBates;
  // The custom properties last accepted, as "name=value" lines; never saved.
  std::string customProperties;

  // Makes sure the settings folder exists, then loads the portfolio job, the
  // metadata job, the watermark settings and the duplicate page options, each
  // from its own reading of the file. A missing or unreadable file leaves
  // every record as it was (the watermark settings get their defaults); a
  // missing section gives its record the read defaults. True when every step
  // succeeded; a failed step never stops the next.
  bool LoadAtStart(const std::string& settingsPath);

  // Makes sure the settings folder exists, then saves the portfolio job, the
  // metadata job, the duplicate page options and the watermark settings, each
  // replacing only its own section of the file. True when every step
  // succeeded; a failed step never stops the next, and failure (when given)
  // gets the first reason known.
  bool SaveAtUnload(const std::string& settingsPath, std::string* failure = nullptr);
};

// The process-wide instance.
CSettingsRegistry& Settings();

}  // namespace tessarin
