// Compound files among extracted files: ZIP archives are unpacked, and
// Outlook messages written out as their body file and attachments, into a
// folder beside them; the files take the compound file's place in the list
// (a message's attachments as children of its body file).
//
// Expansion is bounded, because archives come from untrusted documents: the
// bytes one archive unpacks to (counted as they are written, whatever the
// archive declares) and the levels of archives inside archives. Whatever a
// limit or a fault keeps out gets a status row in the processing report and a
// log line, and counts as a failed item; nothing is dropped without a word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CProcessingReport.h"
#include "host/ViewTable.h"

namespace tessarin {

// The conversion options that set the limits, named by the rows that tell
// how to raise them.
inline constexpr const char* kMaxExpansionRatioCaption = "Maximum expansion ratio";
inline constexpr const char* kMaxArchiveNestingCaption = "Maximum archive nesting levels";

struct ExpansionLimits {
  // What expanding one archive may write, the expansion of the archives found
  // inside it included, as a multiple of the archive's own size.
  std::int32_t maxRatio = 100;
  // Levels of archives inside archives that are expanded; the archives among
  // a portfolio's files are level 1. Deeper ones stay packed.
  std::int32_t maxNesting = 16;
  // Messages with a formatted body are written as RTF rather than text.
  bool messagesViaRtf = true;
};

// True for the extensions "zip" and "msg" (any case).
bool IsCompoundFile(const std::string& path);

// Expands the compound files in the list and, recursively, among their
// children; archives inside archives are expanded too, within the limits.
// Folders and archives that were expanded are added to compoundFiles (for
// the clean-up). Answers the number of failed items: entries refused by a
// limit or not written, archives not read whole, archives left packed for
// lying too deep.
int ExpandCompoundFiles(std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report,
                        std::vector<std::string>& compoundFiles, const ExpansionLimits& limits,
                        const host::ProgressMonitor* monitor, void* monitorData);

// Writes a status row and a log line for every record (children included)
// whose own attachments extraction left inside it for lying too deep in
// PDFs inside PDFs; answers how many there were.
int ReportNestingLimitReached(const std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report);

// What unpacking one archive did.
struct UnzipResult {
  // False when the archive could not be opened or its directory read.
  bool readWhole = true;
  // Every byte written, those of entries removed afterwards included.
  std::uint64_t bytesWritten = 0;
  // Entries stopped because they would have taken the writing past the
  // allowance; their partial files are gone.
  std::vector<std::string> refused;
  // One text per entry that could not be written (its partial file is gone),
  // and the archive's own error when it was not read whole.
  std::vector<std::string> errors;
  // The host's cancel check, asked before each entry, stopped the unpacking.
  bool canceled = false;

  bool Complete() const { return readWhole && refused.empty() && errors.empty() && !canceled; }
};

// Unpacks a ZIP archive into folder, writing at most allowance bytes in all.
// Entries stream through a fixed buffer. Entry names never leave the folder
// (absolute names and ".." parts are kept inside it), and an entry never
// replaces what an earlier one wrote: a file or folder whose name is taken,
// by a file or by a folder, gets a unique name, and later entries under a
// renamed folder follow it. Exposed for tests.
UnzipResult UnzipInto(const std::string& archive, const std::string& folder, std::uint64_t allowance);

// Unpacks one archive into a new folder "<path>.fld" (made unique), writing
// at most allowance bytes, and appends one record per file found there, in
// folder-scan order. False unless everything was unpacked (result tells what
// was not); what was unpacked is still listed. A message is written into the
// folder the same way (its body file's record, with a record per attachment
// file under it); it fails when it cannot be read or its body not written,
// and result lists the attachments left out.
bool ExpandCompoundFile(const CEmbeddedFileInfo& record, std::vector<CEmbeddedFileInfo>& out,
                        std::vector<std::string>& compoundFiles, std::uint64_t allowance, UnzipResult& result,
                        bool messagesViaRtf = true);

}  // namespace tessarin
