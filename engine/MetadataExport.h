// The portfolio metadata export: one table of every file stored in the job's
// input portfolios (name, description, dates, size, digest and every
// collection field), written as CSV or as an Excel 2003 XML Spreadsheet.
// Nothing is extracted to disk.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "engine/CExtractionJob.h"
#include "engine/CJobSettings.h"

namespace tessarin {

// Writes the table of job.InputFiles to job.MergeFilePath (the file the user
// chose), after creating job.OutputFolder. The XML Spreadsheet form when the
// file's extension is exactly "xml", CSV otherwise. Each input is opened and
// listed once (embedded files, then file attachments on its pages; every
// stream is read to hash it); inputs that do not open or list add no
// columns and no rows. Orderings are not used.
//
// Answers success, the rows written as totalFiles and the output path as
// reportPath. The table is written whole or not at all: an existing file at
// the path is replaced only by a complete table. Fails on an empty path, an
// output that cannot be written (the host's alert then names the file and
// the system's reason), an output that is one of the inputs (it is then
// left untouched), or a host error.
CJobResult ExportPortfolioMetadata(const CJobSettings& job);

// A file's "CreationDate" or "ModDate" as the table shows it: the locale's
// date and time ("%c"), fallback standing in for a missing or unreadable
// date.
std::string MetadataDateText(std::string_view pdfDate, std::time_t fallback);

}  // namespace tessarin
