// The menu commands that run conversion jobs. Each works on the stored job
// record it is given, which keeps the dialog's choices for the next run.
#pragma once

#include "engine/CJobSettings.h"

namespace tessarin {

// "Extract Files From Portfolio(s)...": the input dialog, the job, and the
// question whether to show the processing report.
void ExtractFilesCommand(CJobSettings& job);
// "Convert Portfolios Into Regular PDF...": the same, and everything
// extracted, converted and merged into one bookmarked PDF.
void ConvertToRegularPdfCommand(CJobSettings& job);

}  // namespace tessarin
