// "Convert PDF Files For Concordance and Summation (TIFF and Text)...".
#pragma once

#include "engine/CJobSettings.h"

namespace tessarin {

// The input dialog on the stored job record job (task 3), the command's
// forced settings, the log opened for appending, the job with its TIFF and
// text export, and the question whether to show the processing report.
void TiffAndTextCommand(CJobSettings& job);

}  // namespace tessarin
