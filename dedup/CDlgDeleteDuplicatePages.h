// "Delete Duplicate Pages": the duplicates found, one ticked tree item per
// duplicate page, for the user to review. Selecting an item shows its page
// in the viewer; "Save Report..." writes the whole list as an HTML report;
// "Delete Checked Pages" asks before it closes with the ticked pages.
#pragma once

#include <string>
#include <vector>

#include "dedup/DuplicatePageEntry.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgDeleteDuplicatePages : public host::Dialog {
 public:
  static constexpr int kResourceId = 2042;
  static constexpr int kIdTree = 2170;
  static constexpr int kIdSaveReport = 2093;
  static constexpr int kIdDelete = host::kIdOK;

  explicit CDlgDeleteDuplicatePages(std::vector<DuplicatePageEntry> entries);

  // What the tree and the report show for an entry.
  static std::string EntryText(const DuplicatePageEntry& entry);
  // Writes the report of entries to path. False when the file cannot be
  // created or written.
  static bool WriteReport(const std::string& path, const std::vector<DuplicatePageEntry>& entries);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses when nothing is ticked; otherwise asks whether to delete the
  // ticked pages and closes on Yes.
  bool OnOK() override;

  // After OK: the ticked pages (from 0), ascending, each once.
  const std::vector<int>& PagesToDelete() const { return pagesToDelete_; }

 private:
  std::vector<int> TickedPages() const;
  void ShowSelectedPage();
  void SaveReport();

  std::vector<DuplicatePageEntry> entries_;
  std::vector<int> itemPages_;  // the page of each tree item
  std::vector<int> pagesToDelete_;
};

}  // namespace tessarin
