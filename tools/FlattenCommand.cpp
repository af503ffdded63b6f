/*
 * Flattens the form fields of each chosen PDF into a new file beside it, leaving the input as it
 * was, under a progress monitor the user can cancel. Open and flatten failures go to the log
 * opened for the run and flushed after the loop, while a failed save is shown at once in an alert.
 */
#include "tools/FlattenCommand.h"

#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/DurableOutputs.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr const char* kFilesInfo =
    "This operation flattens all PDF form fields and other annotations in the multiple PDF files. This operation "
    "will overwrite the input files.";

host::ViewTable& View() { return *host::Tables().view; }

// True when the flattened copy was saved.
bool FlattenFile(const std::string& path) {
  CAcrobatDoc doc;
  if (!doc.Open(path)) {
    LogValue("Cannot open", path);
    return false;
  }
  if (!doc.FlattenFormFields()) {
    LogValue("Cannot flatten the form of", path);
    return false;
  }
  const std::string copy = FlattenedCopyPath(path);
  // On failure the last error the document collected is shown, or a generic message when it has
  // none.
  if (doc.SaveAs(copy)) return true;
  const std::vector<std::string>& errors = doc.GetErrors();
  View().Alert(errors.empty() ? "Cannot save " + copy + "." : errors.back());
  return false;
}

}  // namespace

// Example: "/docs/form.pdf" becomes "/docs/form.pdf.flattened.pdf" in the same folder.
std::string FlattenedCopyPath(const std::string& input) { return input + ".flattened.pdf"; }

void FlattenFormFieldsCommand() {
  if (!StartupCheck()) return;
  std::vector<std::string> files;
  if (!CDlgAddFiles::ChooseFiles("Flatten PDF Forms", kFilesInfo, files))
    return View().SetCommandStatus(host::CommandStatus::Refused);
  // The log opens only when the application object exists; FlushLog still runs after the loop.
  if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);
  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  monitor.SetTitle("Flattening PDF form fields...");
  const int total = static_cast<int>(files.size());
  monitor.SetDuration(total);
  int flattened = 0;
  for (int n = 1; n <= total; ++n) {
    if (monitor.IsCanceled()) break;
    // n counts from 1 so the monitor shows the number of the file now being processed against the
    // total.
    monitor.SetValue(n);
    if (FlattenFile(files[n - 1])) ++flattened;
  }
  monitor.Hide();
  monitor.Destroy();
  FlushLog();
  if (!CommandOutputsDurable()) return;
  View().SetCommandStatus(flattened == 0       ? host::CommandStatus::Failed
                          : flattened == total ? host::CommandStatus::Succeeded
                                               : host::CommandStatus::Partial);
  View().Alert(StringPrintf("%d files out of %d have been flattened.", flattened, total) +
               "\nThe input files were left as they were: each flattened document is saved beside its input, named "
               "like it with \".flattened.pdf\" added.");
}

}  // namespace tessarin
