/*
 * Stamps a watermark into each file of a list. AddWatermarksCommand edits the shared settings,
 * asks for the files, then calls StampWatermark once per file under a progress monitor and reports
 * a status and the skipped files. StampWatermark fills the text template into a private duplicate
 * of the settings, hands it to RunWatermarkCommand, which drives the host's "WaterBackCmd" batch
 * command, and then saves the result.
 */
#include "tools/WatermarkCommands.h"

#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/DurableOutputs.h"
#include "plugin/frame/CDlgShowErrors.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "tools/CDlgPrintBookmarksOnPages.h"
#include "util/HostHold.h"
#include "util/Paths.h"
#include "util/Strings.h"
#include "util/SystemPlaces.h"

namespace tessarin {
namespace {

constexpr const char* kFilesInfo = "Press \"Add Files...\" button to select files to add watermarks to.";

constexpr std::int32_t kNoUserInterface = 3;

host::ViewTable& View() { return *host::Tables().view; }
host::SupportTable& Support() { return *host::Tables().support; }

// Searching again from the end of the inserted text keeps a replacement that contains from from
// being replaced again: "xab" with "ab" to "abab" gives "xabab" and stops.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The dialog on a copy of the settings; on OK the copy replaces them.
bool EditSettings(CWatermarkSettings& settings) {
  // The dialog edits a duplicate held by HostHold, so a cancelled dialog destroys it and leaves
  // settings as they were; on OK, release hands it to settings instead.
  HostHold<host::Cabinet> copy = {Support().CabDuplicate(settings.Settings()),
                                  [](host::Cabinet cabinet) { Support().CabDestroy(cabinet); }};
  CDlgPrintBookmarksOnPages dialog(copy.get());
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  settings.Replace(copy.release());
  return true;
}

// With no output folder set, files go into "Tessarin/" under the documents folder, and
// MakeUniqueFileName renames in the parenthesis style when the target already exists.
std::string TargetPath(const std::string& path, const std::string& outputFolder) {
  std::string folder = outputFolder;
  if (folder.empty() && DocumentsFolder(folder)) {
    EnsureTrailingSeparator(folder);
    folder += "Tessarin/";
  }
  EnsureTrailingSeparator(folder);
  std::string target = folder + FileNameOf(path);
  MakeUniqueFileName(target, UniqueNameStyle::Parenthesis);
  return target;
}

}  // namespace

bool RunWatermarkCommand(CAcrobatDoc& doc, host::Cabinet settings) {
  // View() and Support() dereference these tables unchecked, so this test must come before any
  // call below.
  if (!doc.HasDocument() || !host::Tables().view || !host::Tables().support) return false;
  try {
    const HostHold<host::BatchCommand> command = HoldBatchCommand("WaterBackCmd");
    if (!command.get()) return false;
    const HostHold<host::Cabinet> config = HoldNewCabinet();
    Support().CabPutInt(config.get(), "UIPolicy", kNoUserInterface);
    View().BatchCommandSetConfig(command.get(), config.get());
    const HostHold<host::Cabinet> params = HoldNewCabinet();
    Support().CabPutCab(params.get(), "WaterBackCmd", Support().CabDuplicate(settings));
    View().BatchCommandSetParams(command.get(), params.get());
    if (doc.RunCommand(command.get())) return true;
    LogValue("Watermark failed on " + doc.GetFilePath(), View().BatchCommandFailure(command.get()));
    return false;
  } catch (const host::HostError& error) {
    LogValue("Watermark failed on " + doc.GetFilePath(), error.what());
    return false;
  }
}

// why points at a local when no reason is wanted, so each step below can set it without testing
// reason.
bool StampWatermark(const std::string& path, int counter, host::Cabinet settings, std::string* reason) {
  std::string unused;
  std::string& why = reason ? *reason : unused;
  why.clear();
  try {
    // Each file gets its own duplicate because SRCTEXT is rewritten below. Values are read from it
    // before that, so srcText is still the unexpanded template for every file.
    const HostHold<host::Cabinet> copy = {Support().CabDuplicate(settings),
                                          [](host::Cabinet cabinet) { Support().CabDestroy(cabinet); }};
    const CWatermarkSettings::Values values = CWatermarkSettings::Read(copy.get());
    CAcrobatDoc doc;
    if (!doc.Open(path)) {
      why = doc.LastError().empty() ? "it does not open" : doc.LastError();
      return false;
    }
    if (doc.RequestPermission(host::kPermDocument, host::kPermOpModify) != 0) {
      LogValue("Changes not permitted", path);
      why = "its permissions do not allow changes";
      return false;
    }
    std::string text = values.srcText;
    // Document tokens are expanded first, then the counter: counter 7 becomes "000007", and
    // 1234567 keeps all seven digits.
    doc.ExpandTextTokens(text, 0, "");
    ReplaceAll(text, "<<filecounter>>", StringPrintf("%06d", counter));
    Support().CabPutText(copy.get(), "SRCTEXT", text);
    Support().CabPutBool(copy.get(), "REPLACE", true);
    if (!RunWatermarkCommand(doc, copy.get())) {
      why = "the watermark could not be added";
      return false;
    }
    const std::string target = values.saveIntoInputFiles ? path : TargetPath(path, values.outputFolder);
    doc.SetSaveFlags(CAcrobatDoc::kPlainSaveFlags);
    if (doc.SaveAs(target)) return true;
    for (const std::string& error : doc.GetErrors()) LogValue("Cannot save " + target, error);
    why = doc.LastError().empty() ? "cannot save " + target : doc.LastError();
    return false;
  } catch (const host::HostError& error) {
    LogValue("Watermark failed on " + path, error.what());
    why = error.what();
    return false;
  }
}

void AddWatermarksCommand(CWatermarkSettings& settings) {
  if (!StartupCheck()) return;
  std::vector<std::string> files;
  try {
    // The || short-circuits, so the file list is not shown once the settings dialog is cancelled;
    // either cancel refuses the command.
    if (!EditSettings(settings) || !CDlgAddFiles::ChooseFiles("", kFilesInfo, files))
      return View().SetCommandStatus(host::CommandStatus::Refused);
  } catch (const host::HostError& error) {
    View().Alert(error.what());
    return View().SetCommandStatus(host::CommandStatus::Failed);
  }
  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  const int total = static_cast<int>(files.size());
  monitor.SetDuration(total);
  monitor.SetTitle("Adding Watermarks");
  int processed = 0;
  std::vector<std::string> skipped;
  for (int i = 0; i < total; ++i) {
    // Cancelling stops before the next file; files not reached are neither processed nor skipped.
    // With 5 files and 2 done, the status is Partial and no error list appears.
    if (monitor.IsCanceled()) break;
    monitor.SetText(StringPrintf("Processing file %d out of %d...", i, total));
    monitor.SetValue(i + 1);
    std::string reason;
    if (StampWatermark(files[i], i + 1, settings.Settings(), &reason)) {
      ++processed;
    } else {
      skipped.push_back(reason.empty() ? files[i] : files[i] + " (" + reason + ")");
    }
  }
  monitor.Hide();
  monitor.Destroy();
  FlushLog();
  if (!CommandOutputsDurable()) return;
  // processed == 0 is tested first, so an empty or all-skipped run is Failed; 3 of 4 gives Partial
  // and 4 of 4 Succeeded.
  View().SetCommandStatus(processed == 0       ? host::CommandStatus::Failed
                          : processed == total ? host::CommandStatus::Succeeded
                                               : host::CommandStatus::Partial);
  if (skipped.empty()) return View().Alert(StringPrintf("Total files processed: %d.", processed));
  View().Alert(
      StringPrintf("Total files processed: %d\n   Files skipped: %d", processed, static_cast<int>(skipped.size())));
  CDlgShowErrors errors(skipped);
  errors.SetHeading("The followings files cannot be modified:");
  errors.SetReportsProblems(true);
  host::Tables().win->RunModalDialog(errors);
}

}  // namespace tessarin
