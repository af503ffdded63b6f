// "Extract Portfolio Metadata...": the input dialog on the metadata job's
// record, then the choice of the table file, the export, and the question
// whether to open the table.
#pragma once

#include "engine/CJobSettings.h"

namespace tessarin {

// The table file is chosen in a dialog of its own after the input dialog:
// "Save As", with one file path control (label "File name", proposed as the
// output folder followed by the first input's cleaned file name without
// extension) and a "Browse..." button that opens the file-save picker. A name
// typed without a folder lies in the output folder; one without extension
// gets ".csv". The dialog refuses a folder and an input file, and asks
// before replacing an existing file. job is the metadata job's stored record.
void ExtractMetadataCommand(CJobSettings& job);

}  // namespace tessarin
