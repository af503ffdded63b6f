// "File Conversion Options": how a job converts attachments (unknown types,
// archives and the limits on expanding them, duplicates, stub and cover
// pages, files that did not convert, extensions never converted), plus the
// job's temporary folder. Edits the record it is given, only on OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CJobSettings.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgConversionOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2021;
  static constexpr int kIdConvertUnknownAsText = 2036;
  static constexpr int kIdExpandArchives = 2037;
  static constexpr int kIdMaxExpansionRatio = 2107;
  static constexpr int kIdMaxArchiveNesting = 2108;
  static constexpr int kIdRemoveDuplicates = 2066;
  static constexpr int kIdMSGviaRTF = 2097;
  static constexpr int kIdInsertStubPages = 2085;
  static constexpr int kIdCreateCoverPage = 2099;
  static constexpr int kIdMasterFileCSV = 2100;
  static constexpr int kIdInsertCoverPages = 2063;
  static constexpr int kIdCoverPageType = 2064;
  static constexpr int kIdCoverPageTypeLabel = 2065;
  static constexpr int kIdCopyDidNotConvert = 2042;
  static constexpr int kIdSelectFolder = 2043;
  static constexpr int kIdDidNotConvertFolder = 2044;
  static constexpr int kIdExcludedExtensions = 2033;
  static constexpr int kIdClearTempFolder = 2105;
  static constexpr int kIdOpenTempFolder = 2106;

  explicit CDlgConversionOptions(CJobSettings& job);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses expansion limits that are not whole numbers above zero, and a
  // missing or empty folder for files that did not convert while copying them
  // is on.
  bool OnOK() override;

  // The job's temporary folder: the local application-data folder +
  // "Norvane/TSTemp/". Empty when that folder cannot be had.
  static std::string TempFolder();

  // The exclusion text as entered: one entry per line, each trimmed of
  // surrounding blanks; lines left empty are dropped.
  static std::vector<std::string> SplitExtensions(const std::string& text);

 private:
  void UpdateControls();
  bool ReadLimit(int id, const char* caption, std::int32_t& value);
  void ClearTempFolder();
  void OpenTempFolder();

  CJobSettings& job_;
};

}  // namespace tessarin
