// The menu commands that run conversion jobs.
#pragma once

namespace tessarin {

// "Extract Files From Portfolio(s)...": the input dialog, the job, and the
// question whether to show the processing report.
void ExtractFilesCommand();
// "Convert Portfolios Into Regular PDF...": the same, and everything
// extracted, converted and merged into one bookmarked PDF.
void ConvertToRegularPdfCommand();

}  // namespace tessarin
