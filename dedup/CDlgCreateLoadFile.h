// The deduplication worksheet: one record per file in a grid, exact
// duplicates (same MD5, CRC-32 and size) marked as files are added, the
// near-duplicate run on demand, and lists, load files and copies of the
// records. Every operation reads the grid's cells; columns are found by
// their header text.
//
// Messages and questions go through the dialog's site. Nothing is written
// but what the user asks for (lists, load files, copies, the preferences
// file) and the fingerprint cache files beside the documents.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dedup/DedupSettings.h"
#include "dedup/TextFingerprint.h"
#include "host/Dialog.h"

namespace tessarin {
namespace distribute {
class ShardContext;
}

class CDlgCreateLoadFile : public host::Dialog {
 public:
  static constexpr int kResourceId = 2009;
  static constexpr int kIdGrid = 2013;
  static constexpr int kIdSelectAll = 2014;
  static constexpr int kIdInvertSelection = 2015;
  static constexpr int kIdAddLoadFile = 2016;
  static constexpr int kIdAddFiles = 2017;
  static constexpr int kIdAllowSorting = 2018;
  static constexpr int kIdRun = 2019;
  static constexpr int kIdOptions = 2032;
  // The load-file writer; the confirm button of this toolkit-neutral dialog
  // closes the worksheet.
  static constexpr int kIdSaveLoadFile = 2063;
  static constexpr int kIdCopySelected = 32790;
  static constexpr int kIdCopyUnique = 32791;
  static constexpr int kIdCopyDuplicates = 32792;
  static constexpr int kIdSaveAll = 32793;
  static constexpr int kIdSaveDuplicates = 32796;
  static constexpr int kIdSaveUnique = 32798;
  static constexpr int kIdRemoveDuplicates = 32773;
  static constexpr int kIdRemoveAll = 32772;
  static constexpr int kIdUnselectDuplicates = 32776;
  static constexpr int kIdHelp = 32771;

  static constexpr std::uint32_t kWhite = 0xFFFFFF;
  static constexpr std::uint32_t kPink = 0xFFB4B4;
  static constexpr std::uint32_t kYellow = 0xFFFF32;
  static constexpr std::uint32_t kDuplicateText = 0xB00000;

  // files are added in order with their file titles as Bates texts, then the
  // load file's entries; settings come from settingsPath (none when empty)
  // over the defaults and go back there after accepted preferences.
  CDlgCreateLoadFile(std::vector<std::string> files, std::string loadFile, std::string settingsPath);

  void OnInitDialog() override;
  // A click on a mark toggles its record; with sorting allowed a header
  // click sorts by that column (again: reversed); "Bates (Editable)" is
  // edited in place.
  void OnCommand(int id) override;
  void OnHeaderClicked(int id, int column) override;
  void OnCellEdited(int id, int row, int column, const std::string& text) override;

  // --- Records -------------------------------------------------------------

  // False, adding nothing, when nothing is at path.
  bool AddFile(const std::string& path, const std::string& bates);
  // Number of records added from the load file.
  int AddLoadFile(const std::string& path);
  std::size_t RowCount() const { return rows_.size(); }
  // The cell under the header; empty for an unknown header.
  std::string Cell(std::size_t row, const std::string& header) const;
  bool IsSelected(std::size_t row) const { return rows_.at(row).selected; }
  void SetSelected(std::size_t row, bool selected) { rows_.at(row).selected = selected; }
  std::uint32_t RowColour(std::size_t row) const { return rows_.at(row).colour; }
  bool IsDuplicate(std::size_t row) const;
  const std::vector<std::string>& Headers() const { return headers_; }

  // --- Commands --------------------------------------------------------------

  enum class RunOutcome { NotRun, TooFewFiles, Cancelled, Done };
  void RunDeduplication();
  void FingerprintShare(const distribute::ShardContext& shard, const std::vector<std::string>& paths,
                        const FingerprintProgress& progress, const FingerprintTextExtractor& extractor);
  RunOutcome LastRun() const { return lastRun_; }
  // Files whose fingerprint failed in the last run.
  std::size_t FailedCount() const { return failed_; }
  std::size_t DuplicateCount() const;
  // Lists and load files that could not be written, and files that could
  // not be copied, since the dialog was made.
  int OutputFailures() const { return outputFailures_; }
  std::size_t FailedCopies() const { return failedCopies_; }
  void SaveList(const std::string& title, bool unique, bool duplicates);
  void SaveLoadFile();
  enum class CopyMode { Selected, Unique, Duplicates };
  void CopyFiles(CopyMode mode);
  void RemoveDuplicates();
  void RemoveAll();
  void ShowPreferences();

  const DedupSettings& Settings() const { return settings_; }

 private:
  struct Row {
    std::vector<std::string> cells;  // one per header; the mark column is unused
    bool selected = true;
    std::uint32_t colour = kWhite;
  };

  std::size_t Column(const std::string& header) const;
  void SetCell(Row& row, const std::string& header, const std::string& value);
  void Refresh();
  void Message(const std::string& text) const;
  bool Ask(const std::string& text) const;
  bool ProceedUndeduplicated(const char* action) const;
  void AddPickedFiles();
  void AddPickedLoadFiles();
  void ReportErrors(const std::vector<std::string>& errors) const;

  std::vector<std::string> headers_;
  std::vector<Row> rows_;
  std::map<std::string, std::string> exactKeys_;
  std::vector<std::string> initialFiles_;
  std::string initialLoadFile_;
  std::string settingsPath_;
  DedupSettings settings_;
  bool deduplicated_ = false;
  std::size_t failed_ = 0;
  int outputFailures_ = 0;
  std::size_t failedCopies_ = 0;
  RunOutcome lastRun_ = RunOutcome::NotRun;
};

}  // namespace tessarin
