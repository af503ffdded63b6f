// Compound files among extracted files: ZIP archives are unpacked into a
// folder beside them and their files take the archive's place in the list.
#pragma once

#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CProcessingReport.h"
#include "host/ViewTable.h"

namespace tessarin {

// True for the extensions "zip" and "msg" (any case).
bool IsCompoundFile(const std::string& path);

// Expands the compound files in the list and, recursively, among their
// children; archives inside archives are expanded too. Folders and archives
// that were expanded are added to compoundFiles (for the clean-up).
void ExpandCompoundFiles(std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report,
                         std::vector<std::string>& compoundFiles, const host::ProgressMonitor* monitor,
                         void* monitorData);

// Unpacks one archive into a new folder "<path>.fld" (made unique) and
// appends one record per file found there, in folder-scan order. Entries
// never leave the folder: absolute names and ".." parts are kept inside it.
// False when the archive could not be read whole; what was unpacked is still
// listed.
bool ExpandCompoundFile(const CEmbeddedFileInfo& record, std::vector<CEmbeddedFileInfo>& out,
                        std::vector<std::string>& compoundFiles);

// Unpacks a ZIP archive into folder; false with a reason when it fails
// part-way. Exposed for tests.
bool UnzipInto(const std::string& archive, const std::string& folder, std::string& error);

}  // namespace tessarin
