// "Extract Portfolio Metadata...": the input dialog on the metadata job's
// record, then the choice of the table file, the export, and the question
// whether to open the table.
#pragma once

#include "engine/CJobSettings.h"

namespace tessarin {

// The table file is chosen in a dialog of its own after the input dialog
// (plugin/frame/CDlgSaveFile.h), proposed as the output folder followed by
// the first input's cleaned file name without extension; a name typed
// without a folder lies in the output folder; one without extension gets
// ".csv". job is the metadata job's stored record.
void ExtractMetadataCommand(CJobSettings& job);

}  // namespace tessarin
