/*
 * Runs the TIFF-and-text conversion command. It shows the portfolio dialog on the job with the
 * task and concordance export preset, and gives up with a refused status unless the dialog ends
 * with OK. It then copies the dialog's job back and forces the command's own settings over it. It
 * opens the app's log, runs the job and sets the view's command status from the result. It opens
 * the report through the shell only when the answer to its question is yes and a report path
 * exists.
 */
#include "engine/TiffTextCommand.h"

#include <cstdio>

#include "engine/CDlgManagePortfolios.h"
#include "engine/CExtractionJob.h"
#include "host/Tables.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "util/Shell.h"

namespace tessarin {
namespace {

constexpr const char* kTitle = "Convert Files For Concordance and Summation";
constexpr const char* kInfo =
    "Use this dialog to convert PDF Portfolios and files into set of TIFF and text files (one file per page) for "
    "loading into Concordance and Summation applications.";
constexpr const char* kDone =
    "%d output file(s) have been created from %d input file(s). Do you want to display a processing report?";
constexpr const char* kFailed =
    "An error occured while extracting files.\n%d output file(s) have been created from %d input file(s).\nDo you "
    "want to display a processing report?";

// Fills the success or failure question with the output and input counts; snprintf never writes
// past the 512-byte buffer, so a longer text is cut short.
std::string Question(bool success, int files, int inputs) {
  char text[512];
  std::snprintf(text, sizeof text, success ? kDone : kFailed, files, inputs);
  return text;
}

// Applied after the dialog's job is copied back, so these values override whatever the dialog set.
void ForceCommandSettings(CJobSettings& job) {
  job.Task = CJobSettings::kTaskTIFFAndText;
  job.ShowMergeErrors = job.ExportConcordance = job.DeleteExtractedFilesAfterMerge = true;
  job.CreateCasemapLoadFiles = true;
  job.MergeOutput = job.CreateLoadFile = false;
}

}  // namespace

void TiffAndTextCommand(CJobSettings& job) {
  if (!StartupCheck()) return;
  host::ViewTable& view = *host::Tables().view;
  job.Task = CJobSettings::kTaskTIFFAndText;
  job.ExportConcordance = true;
  CDlgManagePortfolios dialog(job, kTitle, kInfo);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) {
    view.SetCommandStatus(host::CommandStatus::Refused);
    return;
  }
  job.Copy(dialog.Job());
  ForceCommandSettings(job);
  if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);

  const CJobResult result = RunJob(job);
  // Attachments count as output files too: 10 files and 2 attachments report 12.
  const int files = result.totalFiles + result.totalAttachments;
  const int inputs = result.InputsDone(static_cast<int>(job.InputFiles.size()));
  const host::CommandStatus status = result.Status();
  view.SetCommandStatus(status);
  if (view.Confirm(result.EndQuestion(Question(status == host::CommandStatus::Succeeded, files, inputs))) &&
      !result.reportPath.empty())
    OpenWithShell(result.reportPath);
}

}  // namespace tessarin
