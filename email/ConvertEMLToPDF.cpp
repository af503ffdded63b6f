/*
 * Loads one EML message and saves it as a PDF in the work folder, named after the message file
 * with a pdf extension and made unique so no earlier output is replaced. The property map is
 * filled from the message before the save.
 */
#include "email/ConvertEMLToPDF.h"

#include "util/FileOps.h"
#include "util/Paths.h"

namespace tessarin {

bool ConvertEMLToPDF(const std::string& emlPath, const std::string& workFolder, std::string& pdfPath,
                     CEMLFile::PropertyMap& map, int depth, std::string* error) {
  // Cleared first, so every false return leaves it empty.
  pdfPath.clear();
  CEMLFile message;
  message.SetDepth(depth);
  if (!message.Load(emlPath)) {
    if (error) *error = message.LastError();
    return false;
  }
  if (workFolder.empty()) {
    if (error) *error = "No work folder.";
    return false;
  }
  message.GetPropertyMap(map);
  std::string output = workFolder;
  EnsureTrailingSeparator(output);
  output += FileNameOf(emlPath);
  ChangeExtension(output, "pdf");
  MakeUniqueFileName(output, UniqueNameStyle::Parenthesis);
  if (!message.SaveAsPDF(output)) {
    if (error) *error = message.LastError();
    return false;
  }
  pdfPath = output;
  return true;
}

}  // namespace tessarin
