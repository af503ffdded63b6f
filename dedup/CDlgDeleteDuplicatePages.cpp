/*
 * Shows the finder's entries as a flat tree with one ticked item per duplicate page, and on OK
 * turns the ticks into an ascending page list. itemPages_ runs parallel to the tree items, mapping
 * each item index to its page, and both ShowSelectedPage and TickedPages index it. EntryText
 * formats both the tree items and the report lines. The report covers every entry, while the tree
 * lists a page that appears in several entries only once.
 */
#include "dedup/CDlgDeleteDuplicatePages.h"

#include <algorithm>
#include <set>

#include "host/Tables.h"
#include "tools/CHtmlReportFile.h"
#include "util/CTextFileException.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// Filter in the "description|pattern||" form of the host's save-file picker.
constexpr const char* kReportFilter = "HTML Report (*.htm)|*.htm||";
constexpr const char* kReportName = "Duplicate Pages Report.htm";

void Tell(const host::Dialog& dialog, const std::string& text) {
  if (dialog.Site()) dialog.Site()->Message(text);
}

}  // namespace

// The entries are taken by value and moved in; OnInitDialog builds the tree from them.
CDlgDeleteDuplicatePages::CDlgDeleteDuplicatePages(std::vector<DuplicatePageEntry> entries)
    : host::Dialog(kResourceId, "Delete Duplicate Pages", 340, 260), entries_(std::move(entries)) {
  AddControl(0, host::ControlKind::Label,
             "The following duplicate and near-duplicate pages are found. Please use controls below to review these "
             "results and delete pages that you consider duplicate.");
  AddControl(kIdTree, host::ControlKind::TreeView);
  AddControl(0, host::ControlKind::Label,
             "Click on a page record to display a corresponding page it in the viewer.");
  AddControl(0, host::ControlKind::Label, "To mark a page for deletion: check a box in front of a page record.");
  AddControl(kIdDelete, host::ControlKind::Button, "Delete Checked Pages");
  AddControl(kIdSaveReport, host::ControlKind::Button, "Save Report...").option = "report";
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

// A difference of 0 reads as an exact duplicate. A difference of 3 for page "5" kept as "2" gives
// "Page 5, 3 character(s) difference (Near-duplicate of page 2)". The int cast truncates the
// stored double.
std::string CDlgDeleteDuplicatePages::EntryText(const DuplicatePageEntry& entry) {
  if (entry.difference == 0)
    return StringPrintf("Page %s (Duplicate of page %s)", entry.duplicateLabel.c_str(), entry.keptLabel.c_str());
  return StringPrintf("Page %s, %d character(s) difference (Near-duplicate of page %s)",
                      entry.duplicateLabel.c_str(), static_cast<int>(entry.difference), entry.keptLabel.c_str());
}

// The three tree vectors and itemPages_ are cleared together so they stay the same length, item
// for item.
void CDlgDeleteDuplicatePages::OnInitDialog() {
  host::Control& tree = Item(kIdTree);
  tree.items.clear();
  tree.itemDepth.clear();
  tree.itemChecked.clear();
  itemPages_.clear();
  std::set<std::uint32_t> listed;
  for (const DuplicatePageEntry& entry : entries_) {
    // The first entry for a duplicate page wins, and later entries for the same page get no item.
    // Every item sits at depth 0 and starts ticked.
    if (!listed.insert(entry.duplicatePage).second) continue;
    tree.items.push_back(EntryText(entry));
    tree.itemDepth.push_back(0);
    tree.itemChecked.push_back(true);
    itemPages_.push_back(static_cast<int>(entry.duplicatePage));
  }
}

void CDlgDeleteDuplicatePages::OnCommand(int id) {
  // Selecting a tree item arrives as a kIdTree command.
  if (id == kIdTree) ShowSelectedPage();
  if (id == kIdSaveReport) SaveReport();
}

void CDlgDeleteDuplicatePages::ShowSelectedPage() {
  const int item = Selection(kIdTree);
  // A negative selection means nothing is selected. The bounds test keeps the index inside
  // itemPages_.
  if (item < 0 || static_cast<std::size_t>(item) >= itemPages_.size()) return;
  try {
    // A host error while moving the viewer is swallowed, so a failed jump neither closes the
    // dialog nor tells the user.
    host::ViewTable& view = *host::Tables().view;
    if (host::PDDoc doc = view.GetActiveDoc()) view.GoToPage(doc, itemPages_[static_cast<std::size_t>(item)]);
  } catch (const host::HostError&) {
  }
}

std::vector<int> CDlgDeleteDuplicatePages::TickedPages() const {
  const host::Control& tree = Item(kIdTree);
  std::set<int> pages;
  // Bounded by the shorter vector. The set both sorts the pages ascending and drops repeats.
  for (std::size_t i = 0; i < itemPages_.size() && i < tree.itemChecked.size(); ++i)
    if (tree.itemChecked[i]) pages.insert(itemPages_[i]);
  return {pages.begin(), pages.end()};
}

bool CDlgDeleteDuplicatePages::OnOK() {
  std::vector<int> pages = TickedPages();
  // Returning false keeps the dialog open for more ticking.
  if (pages.empty()) {
    Tell(*this, "No pages are marked for deletion.");
    return false;
  }
  const std::string question =
      StringPrintf("Do you want to delete %d page(s) from the current document?", static_cast<int>(pages.size()));
  // Without a site no question can be asked, so OK is refused. pagesToDelete_ is set only on Yes,
  // so PagesToDelete stays empty after No or Cancel.
  if (!Site() || !Site()->AskYesNo(question)) return false;
  pagesToDelete_ = std::move(pages);
  return true;
}

bool CDlgDeleteDuplicatePages::WriteReport(const std::string& path, const std::vector<DuplicatePageEntry>& entries) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const DuplicatePageEntry& entry : entries) lines.push_back(EntryText(entry));
  try {
    CHtmlReportFile report;
    // A failed Open returns false, and a CTextFileException thrown while writing becomes false as
    // well.
    if (!report.Open(path, "Duplicate Pages Report", "Tessarin Duplicate Pages Report")) return false;
    report.Section("List of Duplicate Pages");
    report.List(lines);
    report.Close();
  } catch (const CTextFileException&) {
    return false;
  }
  return true;
}

void CDlgDeleteDuplicatePages::SaveReport() {
  if (!Site()) return;
  std::string path = Site()->PickSaveFile(kReportFilter, kReportName);
  if (path.empty()) return;
  // The extension is added only when there is none: "report" becomes "report.htm", while
  // "report.html" is kept.
  if (ExtensionOf(path).empty()) path += ".htm";
  if (!WriteReport(path, entries_)) {
    Tell(*this, "Cannot create report file. Please select a different location.");
    return;
  }
  // The report is opened with the shell "open" verb only after it was written in full.
  OpenWithShell(path, "open");
}

}  // namespace tessarin
