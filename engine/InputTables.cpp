/*
 * Writes one metadata table per input in both CSV and Excel XML form, with the same columns and
 * rows. The constructor fixes the columns once, choosing one of two layouts. The plain layout has
 * ten fixed columns plus every metadata column. The MasterFile layout has five fixed columns plus
 * only the metadata columns that MasterFileField maps. AddRow builds the row for that layout and
 * sends it to each open table. A table that fails is closed, recorded in failures_ and skipped
 * from then on.
 */
#include "engine/InputTables.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/CProcessingReport.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/TextEncoders.h"

namespace tessarin {
namespace {

const char* const kFixedColumns[] = {"Portfolio Name", "File Name",         "Original Filename", "Description",
                                     "Creation Date",  "Last Modified",     "File Size",         "MD5 Hash",
                                     "Attachments",    "Parent Document"};
const char* const kMasterColumns[] = {"EL_Current_File_Name_tf", "DP_Document_Type_k", "DP_Whose_Document_k",
                                      "DP_Supplied_MD5_Hash_tf", "DP_Doc_Attachments_rt"};

// Each title becomes one column, in the order given.
std::vector<CExcelXLSField> Fields(const std::vector<std::string>& titles) {
  std::vector<CExcelXLSField> fields;
  for (const std::string& title : titles) fields.emplace_back(title);
  return fields;
}

}  // namespace

std::string MasterFileField(const std::string& field) {
  static const std::pair<const char*, const char*> kMapping[] = {
      {"date", "DP_Document_Date_d"}, {"subject", "DP_Summary_t"}, {"folder location", "DP_Original_Location_k"},
      {"from", "DP_From_k"},          {"cc", "DP_CC_k"},           {"to", "DP_To_k"}};
  // Matching ignores case, and only the six names listed are mapped.
  const std::string lower = ToLowerUtf8(field);
  for (const auto& [name, mapped] : kMapping)
    if (lower == name) return mapped;
  return {};
}

std::vector<std::string> MetadataColumns(const std::vector<CEmbeddedFileInfo>& files) {
  std::vector<std::string> columns;
  // Columns keep the order in which keys first appear across files. A key seen in several files is
  // listed once.
  for (const CEmbeddedFileInfo& file : files)
    for (const auto& [key, value] : file.metadata)
      if (std::find(columns.begin(), columns.end(), key) == columns.end()) columns.push_back(key);
  // These two are appended at the end unless some record already has them as metadata keys.
  for (const char* fixed : {"Sequence ID", "File ID"})
    if (std::find(columns.begin(), columns.end(), fixed) == columns.end()) columns.push_back(fixed);
  return columns;
}

InputTables::InputTables(const CJobSettings& settings, const std::string& outputFolder, const std::string& inputPath,
                         const std::vector<CEmbeddedFileInfo>& files)
    : masterFile_(settings.OutputCSVinMasterFileFormat), metadataColumns_(MetadataColumns(files)) {
  std::vector<std::string> titles;
  if (masterFile_) {
    titles.assign(std::begin(kMasterColumns), std::end(kMasterColumns));
    for (const std::string& column : metadataColumns_)
      if (!MasterFileField(column).empty()) {
        masterColumns_.push_back(column);
        titles.push_back(MasterFileField(column));
      }
  } else {
    titles.assign(std::begin(kFixedColumns), std::end(kFixedColumns));
    titles.insert(titles.end(), metadataColumns_.begin(), metadataColumns_.end());
  }
  // outputFolder must end with a separator. The name keeps the input's extension: "mail.pdf" gives
  // "mail.pdf.report.csv".
  const std::string base = outputFolder + FileNameOf(inputPath);
  Open(csv_, base + ".report.csv", titles, ReportFormat::Csv);
  Open(xml_, base + ".report.xml", titles, ReportFormat::ExcelXml);
}

void InputTables::Open(CTableReportWriter& table, const std::string& path, const std::vector<std::string>& titles,
                       ReportFormat format) {
  std::string unique = path;
  MakeUniqueFileName(unique, UniqueNameStyle::Underscore);
  // A table that cannot be created is recorded and stays closed, so AddRow and Close skip it while
  // the other table goes on.
  if (!table.Open(unique, Fields(titles), format)) Failed(table, false);
}

// The table is closed by its failure; what it holds would pass for the whole.
void InputTables::Failed(CTableReportWriter& table, bool opened) {
  // The error code is read before Close. A code of zero adds no system reason to the message.
  const int code = table.ErrorCode();
  table.Close();
  failures_.push_back(std::string(opened ? "Cannot write " : "Cannot create ") + table.OutputPath() +
                      (code ? std::string(": ") + std::strerror(code) : std::string()) +
                      (opened ? "; the incomplete file was removed." : "."));
}

std::vector<std::string> InputTables::Row(const CEmbeddedFileInfo& record, const std::string& inputPath,
                                          const std::string& parentPath, int attachmentCount) const {
  // One clock reading is passed to ReportDate for both dates of the row.
  const std::time_t now = std::time(nullptr);
  // The order matches kFixedColumns, followed by metadataColumns_.
  std::vector<std::string> row = {inputPath,
                                  record.path,
                                  record.name,
                                  record.description,
                                  ReportDate(record.creationDate, now),
                                  ReportDate(record.modificationDate, now),
                                  std::to_string(record.size),
                                  record.checksum,
                                  std::to_string(attachmentCount),
                                  parentPath};
  for (const std::string& column : metadataColumns_) row.push_back(record.Metadata(column));
  return row;
}

std::vector<std::string> InputTables::MasterFileRow(const CEmbeddedFileInfo& record, const std::string& parentPath,
                                                    int attachmentCount) const {
  // A record with an empty parent path is typed as an email and any other as an attachment. The
  // owner column is always "Unknown", and a zero attachment count is left blank.
  std::vector<std::string> row = {FileNameOf(record.path),
                                  parentPath.empty() ? "Communications\\email" : "Communications\\attachment",
                                  "Unknown", record.checksum, attachmentCount ? std::to_string(attachmentCount) : ""};
  for (const std::string& column : masterColumns_) {
    std::string value = record.Metadata(column);
    const std::string lower = ToLowerUtf8(column);
    // Commas in address fields are turned into semicolons.
    if (lower == "to" || lower == "cc" || lower == "bcc") std::replace(value.begin(), value.end(), ',', ';');
    row.push_back(value);
  }
  return row;
}

void InputTables::AddRow(const CEmbeddedFileInfo& record, const std::string& inputPath, const std::string& parentPath,
                         int attachmentCount) {
  std::vector<std::string> row = masterFile_ ? MasterFileRow(record, parentPath, attachmentCount)
                                             : Row(record, inputPath, parentPath, attachmentCount);
  // A failure of one table does not stop the row going to the other.
  for (CTableReportWriter* table : {&csv_, &xml_})
    if (table->IsOpen() && !table->AddRow(row)) Failed(*table, true);
}

void InputTables::Close() {
  // A table that fails on closing is recorded the same way as one that fails on a row.
  for (CTableReportWriter* table : {&csv_, &xml_})
    if (table->IsOpen() && !table->Close()) Failed(*table, true);
}

}  // namespace tessarin
