// "Deduplicate PDF Files...": the start dialog, then the worksheet over the
// chosen files. The command fails when a run found fewer than two files, was
// cancelled or could fingerprint none of them, and finishes partly when some
// fingerprints could not be computed.
#pragma once

namespace tessarin {

void DeduplicateCommand();

}  // namespace tessarin
