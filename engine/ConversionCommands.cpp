#include "engine/ConversionCommands.h"

#include <cstdio>

#include "engine/CDlgManagePortfolios.h"
#include "engine/CExtractionJob.h"
#include "host/Tables.h"
#include "plugin/CSettingsRegistry.h"
#include "plugin/CommandTable.h"
#include "util/Shell.h"

namespace tessarin {
namespace {

std::string Format(const char* format, int a, int b) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Shows the input dialog on a copy of the stored record; on OK the copy goes
// back to the store. False on Cancel.
bool ShowInputDialog(CJobSettings& job, const char* title, const char* info) {
  CDlgManagePortfolios dialog(job, title, info);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  job.Copy(dialog.Job());
  return true;
}

}  // namespace

void ExtractFilesCommand() {
  if (!StartupCheck()) return;
  host::ViewTable& view = *host::Tables().view;
  CJobSettings& job = Settings().portfolioJob;
  job.Task = CJobSettings::kTaskExtractFiles;
  if (!ShowInputDialog(job, "Extract Files From PDF Portfolio",
                       "Use this dialog to extract all embedded files and their attachments from one or more PDF "
                       "Portfolios.")) {
    view.SetCommandStatus(host::CommandStatus::Refused);
    return;
  }
  job.Task = CJobSettings::kTaskExtractFiles;
  job.OpenMergedFilesInViewer = job.ShowMergeErrors = job.MergeOutput = job.ConvertToTIFF = false;
  job.ExportPDFToText = job.DeleteExtractedFilesAfterMerge = job.ExportConcordance = false;
  job.CreateLoadFile = true;

  CJobResult result = RunJob(job);
  const int files = result.totalFiles + result.totalAttachments;
  const int inputs = static_cast<int>(job.InputFiles.size());
  const std::string question =
      result.success ? Format("%d file(s) have been extracted from %d input file(s). Do you want to display a "
                              "processing report?",
                              files, inputs)
                     : Format("An error occured while extracting files.\n%d file(s) have been extracted from %d input "
                              "file(s).\nDo you want to display a processing report?",
                              files, inputs);
  if (!result.success) view.SetCommandStatus(host::CommandStatus::Failed);
  if (view.Confirm(question) && !result.reportPath.empty()) OpenWithShell(result.reportPath);
}

}  // namespace tessarin
