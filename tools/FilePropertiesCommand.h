// "Extract File Properties for Multiple PDF Files...": the file list, the
// report file (plugin/frame/CDlgSaveFile.h; its extension chooses CSV,
// HTML, Excel XML, tab-delimited text or JSON), one row of the 23 document
// properties per file, then a summary that offers to open the report.
//
// The command's status: succeeded when every file was read, failed when
// none was or the report could not be written, partial otherwise; refused
// when a dialog was cancelled.
#pragma once

#include <string>
#include <vector>

#include "tools/CExcelXLSField.h"
#include "tools/CTableReportWriter.h"

namespace tessarin {

void ExtractFilePropertiesCommand();

// The format for a report path by its extension, without regard to case:
// csv, txt (tab-delimited), json, htm; Excel XML for any other.
ReportFormat ReportFormatFor(const std::string& path);

// Adds the row of the file's properties, or, when it does not open, a row
// of "Cannot open file" in every column. True when the file opened; pages
// gets its page count then.
bool AddFilePropertiesRow(const std::string& path, CTableReportWriter& writer,
                          const std::vector<CExcelXLSField>& columns, int& pages);

}  // namespace tessarin
