/*
 * Runs the EML-to-portfolio command: the user picks messages and an output path, and each message
 * becomes a PDF in a work folder beside the output. Each PDF is embedded with its header values as
 * fields, then the portfolio is saved, the work folder removed and the result opened. The PDFs
 * must stay on disk until SaveAs, because the portfolio reads embedded files when it saves, so the
 * work folder is deleted only after that. The outcome struct sets the command status.
 */
#include "email/EMLPortfolioCommand.h"

#include <filesystem>

#include "document/CAcrobatDoc.h"
#include "email/ConvertEMLToPDF.h"
#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/CDlgSaveFile.h"
#include "plugin/frame/CDlgShowErrors.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "util/FileOps.h"
#include "util/HostCancel.h"
#include "util/Paths.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

host::ViewTable& View() { return *host::Tables().view; }

constexpr char kProposedName[] = "PDF Portfolio from EML Files.pdf";

// The folder the per-message files are made in: beside the output, so that
// they are on its disk, under a name of its own.
std::string MakeWorkFolder(const std::string& outputPath, std::string& failure) {
  // From /a/Mail.pdf this makes a folder "Mail (work)" in /a, renamed by MakeUniqueFolderName when
  // that name is taken. CreateFolderTree decides success; the create_directories error only
  // supplies the message, and "not a folder" is used when it reported none.
  std::string folder = FolderOf(outputPath) + FileTitleOf(outputPath) + " (work)";
  MakeUniqueFolderName(folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (CreateFolderTree(folder)) return folder;
  failure = "Cannot create the folder " + folder + ": " + (error ? error.message() : "not a folder");
  return {};
}

void ShowFailures(const std::vector<std::string>& failed) {
  CDlgShowErrors dialog(failed);
  dialog.SetHeading("The following files did not convert to PDF:");
  // The list is the command's failure report: a terminal shows it with the
  // errors.
  dialog.SetReportsProblems(true);
  host::Tables().win->RunModalDialog(dialog);
}

// False when the user cancelled.
bool ChooseInputs(std::vector<std::string>& inputs) {
  CDlgAddFiles dialog;
  dialog.SetInfoText("Use 'Add Files' and 'Add Folder' buttons to select EML files for conversion.");
  dialog.SetFilter("EML Message Files (*.eml)|*.eml||");
  dialog.SetScanExtension("eml");
  // Anything but OK, including closing the dialog, counts as the user cancelling.
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  inputs = dialog.Files();
  return true;
}

std::string ChooseOutput(const std::vector<std::string>& inputs) {
  // Beside the messages, as the picker would open there.
  const std::string folder = FolderOf(inputs.front());
  CDlgSaveFile dialog("PDF Portfolio (*.pdf)|*.pdf||", "pdf", folder, folder + kProposedName, inputs);
  dialog.ShowFolderField();
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return {};
  return dialog.Chosen();
}

host::CommandStatus StatusOf(const EMLPortfolioOutcome& outcome) {
  // Failed when nothing was made, saved or converted, and Partial when some inputs failed. For
  // example, five inputs with three converted, two failed and a good save give Partial. A cancel
  // after every earlier message converted still counts as Succeeded.
  if (!outcome.created || !outcome.saved || outcome.converted == 0) return host::CommandStatus::Failed;
  if (!outcome.failed.empty()) return host::CommandStatus::Partial;
  return host::CommandStatus::Succeeded;
}

}  // namespace

const std::vector<std::string>& EMLPortfolioFields() {
  // Built once on the first call, so the returned reference stays valid for the rest of the
  // program.
  static const std::vector<std::string> fields = {"From", "To",     "Subject",     "Date",      "CC",
                                                  "BCC",  "Sender", "Attachments", "Date (GMT)"};
  return fields;
}

bool AddEMLToPortfolio(const std::string& emlPath, CAcrobatDoc& portfolio) {
  // Its folder is the build's work folder.
  const std::string workFolder = FolderOf(portfolio.GetFilePath());
  std::string pdfPath;
  CEMLFile::PropertyMap map;
  std::string error;
  if (!ConvertEMLToPDF(emlPath, workFolder, pdfPath, map, 0, &error)) {
    LogValue("EML file did not convert", emlPath + ": " + error);
    return false;
  }
  return portfolio.AttachFile(pdfPath, "", map);
}

bool BuildEMLPortfolio(const std::vector<std::string>& inputs, const std::string& outputPath,
                       EMLPortfolioOutcome* outcome) {
  EMLPortfolioOutcome local;
  EMLPortfolioOutcome& result = outcome ? *outcome : local;
  // Reset, so a reused outcome carries nothing from an earlier run.
  result = {};
  CAcrobatDoc portfolio;
  std::string failure;
  const std::string workFolder = MakeWorkFolder(outputPath, failure);
  if (workFolder.empty() || !portfolio.CreatePortfolio(EMLPortfolioFields())) {
    if (!workFolder.empty()) DeleteFolderTree(workFolder);
    View().Alert("Cannot create output portfolio file." + (failure.empty() ? std::string() : "\n" + failure));
    return false;
  }
  result.created = true;
  // Until SaveAs, the portfolio's path lies inside the work folder, and AddEMLToPortfolio reads
  // that path to place each PDF.
  portfolio.SetFilePath(workFolder + FileNameOf(outputPath));
  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  monitor.SetTitle("Converting EML files to PDF Portfolio...");
  monitor.SetDuration(static_cast<std::int32_t>(inputs.size()));
  // Saving puts the messages in key order.
  portfolio.BeginEmbeddedFileBatch();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    monitor.SetValue(static_cast<std::int32_t>(i));
    monitor.SetText(FileNameOf(inputs[i]));
    // Cancel is checked before each message is converted, so the message shown when it was pressed
    // is not started.
    if (monitor.IsCanceled()) {
      result.cancelled = true;
      break;
    }
    if (AddEMLToPortfolio(inputs[i], portfolio)) {
      ++result.converted;
    } else if (HostCancelRequested()) {
      // Stopped inside the message: it is left out, not failed.
      result.cancelled = true;
      break;
    } else {
      result.failed.push_back(inputs[i]);
    }
  }
  monitor.Hide();
  // The portfolio is saved even after a cancel, holding the messages converted so far. LastError
  // is read before Close.
  result.saved = portfolio.SaveAs(outputPath);
  std::string unsaved = portfolio.LastError();
  portfolio.Close();
  DeleteFolderTree(workFolder);
  // The work files are gone by now: the pass makes only the portfolio durable.
  if (result.saved)
    for (const std::string& failure : MakeWrittenFilesDurable()) {
      result.saved = false;
      unsaved = failure;
    }
  if (!result.saved) {
    LogValue("Portfolio not saved", unsaved);
    View().Alert("An error occured while trying to save an output file.\n" + unsaved);
  }
  if (!result.failed.empty()) ShowFailures(result.failed);
  monitor.Destroy();
  return result.saved && result.failed.empty();
}

void ConvertEMLFilesCommand() {
  if (!StartupCheck()) return;
  std::vector<std::string> inputs;
  // Cancelling either dialog reports Refused rather than Failed.
  if (!ChooseInputs(inputs)) return View().SetCommandStatus(host::CommandStatus::Refused);
  // Only a list filled without the dialog's own check (a folder without
  // messages, say) can be empty here.
  if (inputs.empty()) {
    View().Alert("No EML files were selected.");
    return View().SetCommandStatus(host::CommandStatus::Failed);
  }
  const std::string output = ChooseOutput(inputs);
  if (output.empty()) return View().SetCommandStatus(host::CommandStatus::Refused);
  // The log keeps why each message did not convert.
  if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);
  EMLPortfolioOutcome outcome;
  BuildEMLPortfolio(inputs, output, &outcome);
  FlushLog();
  // The output is opened whenever a file exists there, even when some messages failed or the save
  // step reported an error.
  if (FileExists(output)) View().OpenFileInViewer(output);
  View().SetCommandStatus(StatusOf(outcome));
}

}  // namespace tessarin
