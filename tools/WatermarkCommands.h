// "Add Filename and Metadata Watermarks to Multiple PDF Files...": the
// settings dialog (tools/CDlgPrintBookmarksOnPages.h), the file list, then
// one stamped document per file through the host's "WaterBackCmd" batch
// command, saved over the input or into the output folder.
//
// A file that does not open, forbids changes, cannot be stamped or cannot
// be saved is skipped, listed in the errors dialog, and stays as it was.
// The command's status: succeeded when every file was stamped, failed when
// none was, partial otherwise; refused when a dialog was cancelled.
#pragma once

#include <string>

#include "host/HostTypes.h"
#include "tools/CWatermarkSettings.h"

namespace tessarin {

class CAcrobatDoc;

void AddWatermarksCommand(CWatermarkSettings& settings);

// Stamps the file at path with its own copy of settings: the template
// expanded for the document (page 0), "<<filecounter>>" as "%06d" of
// counter, and "REPLACE" on; then saves it over the input or, as
// "name (n).pdf" when taken, into the output folder (the documents
// folder's "Tessarin" when none is set). False when any step fails,
// with why in reason when one is given.
bool StampWatermark(const std::string& path, int counter, host::Cabinet settings, std::string* reason = nullptr);

// Runs the host's watermark command on the document with a copy of
// settings; false when it cannot be made, fails or a host error occurs.
bool RunWatermarkCommand(CAcrobatDoc& doc, host::Cabinet settings);

}  // namespace tessarin
