/*
 * Runs the metadata export command end to end. It resets the stored job record to an export-only
 * task, shows the portfolio dialog and asks for the table file. It then runs the job with the log
 * open and the wait cursor shown, and reports the outcome to the host. Cancelling either dialog
 * marks the command Refused and runs nothing. job.MergeFilePath holds the chosen table file only
 * while the export runs.
 */
#include "engine/MetadataCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/CDlgManagePortfolios.h"
#include "engine/CExtractionJob.h"
#include "host/Tables.h"
#include "plugin/frame/CDlgSaveFile.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr const char* kTitle = "Extract Metadata From PDF Portfolios";
constexpr const char* kInfo =
    "Use this dialog to extract metadata associated with files stored in one or more PDF Portfolios. Metadata is "
    "exported in either Microsoft Excel XML format or in plain text format (CSV).";
constexpr const char* kFailure =
    "Operation did not complete successfully. An error occurred while exporting metadata from PDF portfolios.";

// Switches off every other output of the record (merging, TIFF, text, concordance, attachment
// conversion, deleting extracted files), so the run only exports metadata.
void PrepareRecord(CJobSettings& job) {
  job.Task = CJobSettings::kTaskExportMetadata;
  job.ShowMergeErrors = true;
  job.MergeOutput = job.ConvertToTIFF = job.ExportPDFToText = job.DeleteExtractedFilesAfterMerge = false;
  job.ConvertAttachmentsToPDF = job.ExportConcordance = false;
}

// On OK the dialog's copy goes back to job.
bool ShowInputDialog(CJobSettings& job) {
  CDlgManagePortfolios dialog(job, kTitle, kInfo);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  job.Copy(dialog.Job());
  return true;
}

// The chosen table file; empty on Cancel.
std::string ChooseOutputFile(const CJobSettings& job) {
  std::string folder = Trim(job.OutputFolder);
  EnsureTrailingSeparator(folder);
  std::vector<std::string> inputs;
  for (const CInputPortfolioDescription& input : job.InputFiles) inputs.push_back(input.path);
  // With no inputs the proposed name is the bare output folder.
  std::string title = inputs.empty() ? std::string() : FileTitleOf(inputs.front());
  MakeValidFileName(title);
  CDlgSaveFile dialog("Text CSV File (*.csv)|*.csv|Microsoft Excel XML File (*.xml)|*.xml||", "csv", folder,
                      folder + title, inputs);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return {};
  return dialog.Chosen();
}

CJobResult RunExport(CJobSettings& job) {
  host::ViewTable& view = *host::Tables().view;
  // The log is opened only when the app exists, but FlushLog runs either way.
  if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);
  view.SetWaitCursor(true);
  CJobResult result;
  // A host error ends the job as a failure and still turns the wait cursor off. Any other
  // exception passes through before SetWaitCursor(false) runs.
  try {
    result = RunJob(job);
  } catch (const host::HostError& error) {
    LogValue("Metadata export stopped", error.what());
    result.success = false;
  }
  view.SetWaitCursor(false);
  FlushLog();
  return result;
}

}  // namespace

void ExtractMetadataCommand(CJobSettings& job) {
  if (!StartupCheck()) return;
  host::ViewTable& view = *host::Tables().view;
  PrepareRecord(job);
  if (!ShowInputDialog(job)) {
    view.SetCommandStatus(host::CommandStatus::Refused);
    return;
  }
  const std::string output = ChooseOutputFile(job);
  if (output.empty()) {
    view.SetCommandStatus(host::CommandStatus::Refused);
    return;
  }
  job.MergeFilePath = output;
  const CJobResult result = RunExport(job);
  // Cleared so the stored record does not carry this run's table path into the next command.
  job.MergeFilePath.clear();
  const host::CommandStatus status = result.Status();
  view.SetCommandStatus(status);
  // Failed shows an alert and skips the question; any other status asks whether to open the file.
  if (status == host::CommandStatus::Failed) {
    view.Alert(kFailure);
    return;
  }
  const int inputs = static_cast<int>(job.InputFiles.size());
  // For example, 5 inputs with result.failedInputs 2 give "Metadata for 3 of 5 portfolio(s) has
  // been exported; 2 could not be read".
  const std::string question =
      status == host::CommandStatus::Succeeded
          ? StringPrintf("Metadata for %d portfolio(s) has been successefully exported.\nDo you want to open output "
                         "file for viewing?",
                         inputs)
          : StringPrintf("Metadata for %d of %d portfolio(s) has been exported; %d could not be read (see the log).\n"
                         "Do you want to open output file for viewing?",
                         inputs - result.failedInputs, inputs, result.failedInputs);
  if (view.Confirm(question)) OpenWithShell(output);
}

}  // namespace tessarin
