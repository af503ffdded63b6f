// The two Bates number commands of the menu.
//
// "Extract Bates Numbers...": the file list, then the CSV file to write
// (plugin/frame/CDlgSaveFile.h, proposed beside the first input); one line
// per file that opens: name, page count, the Bates numbers of its first and
// last page and its identifier. Files that do not open are left out.
//
// "Add Bates Numbers From Control File...": the dialog, then one stamping
// and save per record of the control file (tools/CControlFileReader.h,
// tools/BatesStampSettings.h), with an optional HTML report beside the
// control file. Problems of single records go to the report and the log and
// the run goes on; a control file that cannot be read, has too few columns
// or lacks a required column ends the command before any document is
// touched. A document that cannot be stamped is not saved.
//
// Both set the command's status: succeeded when every file or record was
// done, failed when none was, partial otherwise; refused when a dialog was
// cancelled.
#pragma once

#include "tools/CDlgAddBatesNumbers.h"

namespace tessarin {

void ExtractBatesNumbersCommand();
// options are the remembered dialog options, updated on OK.
void AddBatesNumbersCommand(CAddBatesOptions& options);

}  // namespace tessarin
