/*
 * Runs the duplicate page command on the viewer's active document in a fixed order. It checks that
 * the document can be worked on, lets the user edit the options, and searches with a wait cursor
 * shown. It then shows the pages found for review and deletes the ones left checked. Each step
 * that fails or is cancelled sets the command status and skips the rest.
 */
#include "dedup/DuplicatePagesCommand.h"

#include <vector>

#include "dedup/CDlgDeleteDuplicatePages.h"
#include "dedup/CDlgFindDuplicatePages.h"
#include "dedup/CDuplicatePageFinder.h"
#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "plugin/frame/StartupCheck.h"

namespace tessarin {
namespace {

constexpr int kPermOpDeletePages = 3;

host::ViewTable& View() { return *host::Tables().view; }

// Shows the message and then marks the command failed.
void Fail(const char* message) {
  View().Alert(message);
  View().SetCommandStatus(host::CommandStatus::Failed);
}

// Why the document cannot be worked on; nullptr when it can.
const char* Unsuitable(const CAcrobatDoc& doc) {
  if (!doc.HasDocument()) return "Please open a document for processing. There are no open documents to work on.";
  // Any non-zero answer counts as refused.
  if (doc.RequestPermission(host::kPermDocument, kPermOpDeletePages) != 0)
    return "Security settings do not permit deleting pages from this document.";
  if (doc.GetPageCount() < 2)
    return "The current document contains only one page. This operation requires an input document with 2 or more "
           "pages.";
  return nullptr;
}

bool ChooseOptions(CDuplicatePagesOptions& stored) {
  // The dialog edits a copy, so cancelling leaves the stored options as they were.
  CDuplicatePagesOptions options = stored;
  CDlgFindDuplicatePages dialog(options);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  stored = options;
  return true;
}

bool FindDuplicates(CAcrobatDoc& doc, const CDuplicatePagesOptions& options, std::vector<DuplicatePageEntry>& entries) {
  // The cursor is reset once Search returns, whether or not it found anything.
  View().SetWaitCursor(true);
  CDuplicatePageFinder finder(doc, options);
  const bool found = finder.Search(entries);
  View().SetWaitCursor(false);
  return found;
}

}  // namespace

void FindDuplicatePagesCommand(CDuplicatePagesOptions& options) {
  if (!StartupCheck()) return;
  CAcrobatDoc doc(true);
  if (const char* problem = Unsuitable(doc)) return Fail(problem);
  if (!ChooseOptions(options)) return View().SetCommandStatus(host::CommandStatus::Refused);
  std::vector<DuplicatePageEntry> entries;
  if (!FindDuplicates(doc, options, entries)) return View().SetCommandStatus(host::CommandStatus::Failed);
  // Finding no duplicates ends with a message and leaves the command status as it is.
  if (entries.empty()) return View().Alert("The current document does not contain any pages with duplicate text.");
  CDlgDeleteDuplicatePages review(std::move(entries));
  if (host::Tables().win->RunModalDialog(review) != host::kIdOK)
    return View().SetCommandStatus(host::CommandStatus::Refused);
  if (!doc.DeletePages(review.PagesToDelete(), true)) Fail("The checked pages could not be deleted.");
}

}  // namespace tessarin
