// "Convert and Extract Portfolios": the input dialog of the conversion jobs.
// The user lists the input files, may open each input's file list to order
// and select its files, chooses the output folder and the main options, and
// opens the option dialogs. The dialog works on its own copy of the job
// record; Job() holds the result once OK succeeded. Controls are shown and
// enabled by the record's task (already set by the command).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobSettings.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgManagePortfolios : public host::Dialog {
 public:
  static constexpr int kResourceId = 2003;
  static constexpr int kIdInfo = 2007;
  static constexpr int kIdInputs = 1201;
  static constexpr int kIdAddFiles = 1142;
  static constexpr int kIdRemove = 1048;
  static constexpr int kIdRemoveAll = 1025;
  static constexpr int kIdSortOrder = 2011;
  static constexpr int kIdProcessSeparately = 2041;
  static constexpr int kIdOutputFolder = 1248;
  static constexpr int kIdBrowse = 1244;
  static constexpr int kIdProcessAttachments = 2009;
  static constexpr int kIdConvertAttachments = 2008;
  static constexpr int kIdDeleteLinks = 2038;
  static constexpr int kIdAppendToParent = 2054;
  static constexpr int kIdRunMinimized = 2103;
  static constexpr int kIdConversionOptions = 2032;
  static constexpr int kIdFileNaming = 2053;
  static constexpr int kIdProcessingOptions = 2055;
  static constexpr int kIdBookmarking = 2081;
  static constexpr int kIdFileNumbering = 2040;
  static constexpr int kIdOcrOptions = 2111;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdDatLoadFile = 2109;
  static constexpr int kIdCustodian = 2110;

  // Chosen output folders longer than this many characters get a warning.
  static constexpr std::size_t kLongOutputFolder = 100;

  CDlgManagePortfolios(const CJobSettings& job, const std::string& title, const std::string& infoText);

  CJobSettings& Job() { return job_; }
  const CJobSettings& Job() const { return job_; }

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses an empty output folder and an empty input list; otherwise stores
  // the inputs with their orderings and the main options.
  bool OnOK() override;

  // Enables the controls by the list, its selection and the attachment
  // check boxes.
  void UpdateInputControls();

  // The listed input's files once its sort order was opened; nullptr before
  // or for an index outside the list.
  const std::vector<CEmbeddedFileInfo>* InputFileList(int index) const;

 protected:
  // Shows the sort and filter grid over files; true on OK with files in the
  // chosen order and selection, false on Cancel with files as they were.
  virtual bool SortAndFilter(std::vector<CEmbeddedFileInfo>& files, const std::string& path);

 private:
  struct Entry {
    std::string path;
    std::optional<std::vector<CEmbeddedFileInfo>> files;
  };

  void ApplyTaskVisibility();
  void AddFiles();
  void Remove();
  void RemoveAll();
  void Browse();
  void SortOrder();
  // Reads the input's file list; false (with the user told) when it cannot.
  bool ListInputFiles(Entry& entry);
  void RefillList(int selected);
  // The metadata field names of the first input's files, once listed.
  std::vector<std::string> FirstInputFieldNames() const;
  void RunOptionDialog(host::Dialog& dialog);

  CJobSettings job_;
  std::string infoText_;
  std::vector<Entry> entries_;
};

}  // namespace tessarin
