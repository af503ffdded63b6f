// "Deduplicate PDF Files...": the start dialog, then the worksheet over the
// chosen files. The command fails when nothing was chosen and finishes
// partly when fingerprints of some files could not be computed.
#pragma once

namespace tessarin {

void DeduplicateCommand();

}  // namespace tessarin
