/*
 * Runs the two portfolio commands, extracting files or converting to one regular PDF, through a
 * shared routine. That routine shows the job dialog on the stored record, copies the user's values
 * back, forces the command's own options, runs the job and asks whether to open the report. Each
 * command supplies its texts, whether the log opens first, and a function that sets its fixed
 * options.
 */
#include "engine/ConversionCommands.h"

#include <cstdio>
#include <functional>

#include "engine/CDlgManagePortfolios.h"
#include "engine/CExtractionJob.h"
#include "host/Tables.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "util/Shell.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

struct CommandTexts {
  const char* title;
  const char* info;
  // Takes two integer arguments, the file count first and the input count second.
  const char* done;    // "%d ... %d ..." question after success
  const char* failed;  // the same after a failure
};

// The shape every conversion command shares: the input dialog on the stored
// record, the command's forced values, the job, and the question whether to
// show the report.
void RunConversionCommand(CJobSettings& job, std::int32_t task, const CommandTexts& texts, bool openLog,
                          const std::function<void(CJobSettings&)>& force) {
  // A failed startup check ends the command without setting a command status.
  if (!StartupCheck()) return;
  host::ViewTable& view = *host::Tables().view;
  // Set before the dialog so it opens for this command, and set again after Copy, which may take a
  // different Task from the dialog's job.
  job.Task = task;
  CDlgManagePortfolios dialog(job, texts.title, texts.info);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) {
    view.SetCommandStatus(host::CommandStatus::Refused);
    return;
  }
  job.Copy(dialog.Job());
  job.Task = task;
  // Applied after the copy, so no dialog choice can override the command's fixed options.
  force(job);
  if (openLog)
    if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);

  CJobResult result = RunJob(job);
  // Attachments count as files in the closing question.
  const int files = result.totalFiles + result.totalAttachments;
  const int inputs = result.InputsDone(static_cast<int>(job.InputFiles.size()));
  const host::CommandStatus status = result.Status();
  view.SetCommandStatus(status);
  view.SetWaitCursor(false);
  const bool done = status == host::CommandStatus::Succeeded;
  const std::string question = result.EndQuestion(StringPrintf(done ? texts.done : texts.failed, files, inputs));
  // The report opens only when the user agrees and the job produced a report path.
  if (view.Confirm(question) && !result.reportPath.empty()) OpenWithShell(result.reportPath);
}

}  // namespace

void ExtractFilesCommand(CJobSettings& job) {
  const CommandTexts texts{
      "Extract Files From PDF Portfolio",
      "Use this dialog to extract all embedded files and their attachments from one or more PDF Portfolios.",
      "%d file(s) have been extracted from %d input file(s). Do you want to display a processing report?",
      "An error occured while extracting files.\n%d file(s) have been extracted from %d input file(s).\nDo you want "
      "to display a processing report?"};
  RunConversionCommand(job, CJobSettings::kTaskExtractFiles, texts, false, [](CJobSettings& job) {
    // Extraction turns off merging, TIFF conversion, text export, concordance export and deleting
    // after a merge, and always writes a load file.
    job.OpenMergedFilesInViewer = job.ShowMergeErrors = job.MergeOutput = job.ConvertToTIFF = false;
    job.ExportPDFToText = job.DeleteExtractedFilesAfterMerge = job.ExportConcordance = false;
    job.CreateLoadFile = true;
  });
}

void ConvertToRegularPdfCommand(CJobSettings& job) {
  const CommandTexts texts{
      "Convert PDF Portfolios Into Regular PDF",
      "Use this dialog to convert embedded files from one or more PDF Portfolios (including attachments) into a "
      "single regular PDF file.",
      "%d file(s) have been extracted from %d PDF portfolio(s). Do you want to display a processing report?",
      "An error occured while extracting files.\n%d file(s) have been extracted from %d PDF portfolio(s).\nDo you "
      "want to display a processing report?"};
  RunConversionCommand(job, CJobSettings::kTaskConvertToPDF, texts, true, [](CJobSettings& job) {
    // Conversion merges the output, opens it in the viewer, shows merge errors and deletes the
    // extracted files afterwards; the log is opened before the job starts.
    job.OpenMergedFilesInViewer = job.ShowMergeErrors = job.MergeOutput = job.DeleteExtractedFilesAfterMerge = true;
    job.ConvertToTIFF = job.CreateLoadFile = job.ExportPDFToText = job.ExportConcordance = false;
  });
}

}  // namespace tessarin
