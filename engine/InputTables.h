// The per-input metadata tables of a conversion job: "<input>.report.csv"
// and "<input>.report.xml" beside the HTML report, one row per top-level
// file and attachment, in the plain or the MasterFile layout. A table that
// cannot be written in full (a full disk) is removed, so that no table
// passes for complete; Failures() says which and why.
#pragma once

#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobSettings.h"
#include "tools/CTableReportWriter.h"

namespace tessarin {

// The metadata columns of an input: the fields of its top-level records in
// order of first appearance, then "Sequence ID" and "File ID".
std::vector<std::string> MetadataColumns(const std::vector<CEmbeddedFileInfo>& files);

class InputTables {
 public:
  // Opens both tables (names made unique) and writes their headings.
  InputTables(const CJobSettings& settings, const std::string& outputFolder, const std::string& inputPath,
              const std::vector<CEmbeddedFileInfo>& files);
  void AddRow(const CEmbeddedFileInfo& record, const std::string& inputPath, const std::string& parentPath,
              int attachmentCount);
  void Close();
  // One text per table that failed, naming the file and the system's reason.
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void Open(CTableReportWriter& table, const std::string& path, const std::vector<std::string>& titles,
            ReportFormat format);
  void Failed(CTableReportWriter& table, bool opened);
  std::vector<std::string> Row(const CEmbeddedFileInfo& record, const std::string& inputPath,
                               const std::string& parentPath, int attachmentCount) const;
  std::vector<std::string> MasterFileRow(const CEmbeddedFileInfo& record, const std::string& parentPath,
                                         int attachmentCount) const;

  bool masterFile_;
  std::vector<std::string> metadataColumns_;
  std::vector<std::string> masterColumns_;  // metadata columns that have a MasterFile name
  CTableReportWriter csv_;
  CTableReportWriter xml_;
  std::vector<std::string> failures_;
};

// The CaseMap field of a metadata field name (any case); empty when none.
std::string MasterFileField(const std::string& field);

}  // namespace tessarin
