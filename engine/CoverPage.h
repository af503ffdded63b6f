// The job cover page: who ran the job, when, on what, into which folder.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

// Writes "CoverPage.htm" (a free name) into the output folder and, when the
// host can convert it, saves it as a PDF beside it and shows it in the
// viewer. Answers the path of what was written; empty when nothing was.
// Each file appears whole or not at all; when one cannot be written,
// failure (when given) names it and the reason.
std::string WriteJobCoverPage(const std::string& outputFolder, const std::vector<std::string>& inputs,
                              std::string* failure = nullptr);

}  // namespace tessarin
