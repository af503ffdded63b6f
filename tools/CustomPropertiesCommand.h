// "Set Custom Properties for Multiple PDF Files...": the properties dialog
// (tools/CDlgSetCustomMetadata.h), the file list, then every pair written
// into each file's information dictionary and the file saved in place
// (through a temporary file and a rename, so a failed save leaves it as it
// was). Files that do not open or cannot be saved go to the errors dialog.
//
// The command's status: succeeded when every file was updated, failed when
// none was, partial otherwise; refused when a dialog was cancelled.
#pragma once

#include <string>

namespace tessarin {

// remembered is the text of the pairs last accepted ("name=value" lines),
// kept while the host runs; it is replaced when the dialog closes with OK.
void SetCustomPropertiesCommand(std::string& remembered);

}  // namespace tessarin
