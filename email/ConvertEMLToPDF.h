// One EML file to one PDF beside the other work files of a batch.
#pragma once

#include <string>

#include "email/CEMLFile.h"

namespace tessarin {

// Loads the message at emlPath, names its PDF after it in workFolder (made
// unique as "name (1).pdf"), fills map and saves the PDF there. False when
// the message does not load, workFolder is empty or SaveAsPDF fails; pdfPath
// then names no file, and error (when given) says why. depth is passed on to
// the message (see CEMLFile::SetDepth).
bool ConvertEMLToPDF(const std::string& emlPath, const std::string& workFolder, std::string& pdfPath,
                     CEMLFile::PropertyMap& map, int depth = 0, std::string* error = nullptr);

}  // namespace tessarin
