// Renaming extracted files by the job's file naming options: composing names
// from metadata fields and static text, and putting an auto-incrementing
// number in front of names. Files are moved on disk and the records follow;
// an existing file is never replaced (a taken name gets " (n)" before its
// extension). A file that cannot be moved keeps its name and the run goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobSettings.h"
#include "engine/CRenamingOptions.h"
#include "host/ViewTable.h"

namespace tessarin {

// Composed renaming (when options.RenameFiles), then numbering (when
// options.AutoNumberEmails) of files, which are top-level files when topLevel.
// Names are cut to job.MaxFilenameLength. The monitor (may be null) shows
// the composed renaming. Always true.
bool RenameExtractedFiles(const CJobSettings& job, std::vector<CEmbeddedFileInfo>& files,
                          const CRenamingOptions& options, bool topLevel, const host::ProgressMonitor* monitor,
                          void* clientData);

// The same for the top-level files of one input, with the job's own renaming
// options.
bool RenameExtractedFiles(const CJobSettings& job, std::vector<CEmbeddedFileInfo>& files,
                          const host::ProgressMonitor* monitor = nullptr, void* clientData = nullptr);

// Renames record's file to its composed name (parent, when given, lends the
// metadata values record lacks). When it moved (or already had that name),
// record.name becomes the old path and, with options.RenameAttachments, its children are renamed the
// same way with record as their parent. An empty composed name or a failed
// move leaves record as it was.
void ComposeName(CEmbeddedFileInfo& record, const CEmbeddedFileInfo* parent, const CRenamingOptions& options,
                 std::int32_t maxFilenameLength);

// Puts "<n><sep><prefix><sep>" in front of each file name of list: n is
// options.StartingNumber + position for top-level files; attachments get
// "<parent><sep><position + 1><sep><prefix><sep>", where parent is the number
// of the top-level file they belong to. With options.AutoNumberAttachments
// the children of every renamed file are numbered too. A failed move is
// logged ("Error renaming file: %s to %s") and leaves the record alone.
void NumberFiles(std::vector<CEmbeddedFileInfo>& list, const CRenamingOptions& options, bool topLevel,
                 std::int64_t parentNumber);

// The file name composed for record, without extension: components joined
// (metadata values, dates in options.DateFormat), trimmed, made valid and
// cut to maxFilenameLength code points (no cut below 1). Empty when the
// components give nothing but blanks.
std::string ComposedFileName(const CEmbeddedFileInfo& record, const CEmbeddedFileInfo* parent,
                             const CRenamingOptions& options, std::int32_t maxFilenameLength);

// value written in date format 1 to 11 (the labels of
// CRenamingOptions::DateFormatLabel, "HH_MM_SS" with underscores) when it is
// a PDF date or a slash date with time; otherwise value unchanged.
std::string FormatNameDate(const std::string& value, std::int32_t dateFormat);

}  // namespace tessarin
