/*
 * Builds the metadata table of a job's portfolios entirely in memory and writes it in one call.
 * ExportPortfolioMetadata checks the output path and lists every input with ListInputs. WriteTable
 * then derives the extra columns from all listed files and emits one CSV or XML Spreadsheet row
 * per file through the matching heading and row writers. Inputs that fail to open or list are
 * counted in failedInputs and skipped. Dates come from PDF date strings, turned into locale text,
 * with the table's start time as fallback.
 */
#include "engine/MetadataExport.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/HostTypes.h"
#include "host/Tables.h"
#include "plugin/frame/Log.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/Strings.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr const char* kCsvHeading =
    "Package Name,File Name,Description,Creation Date,Last Modified,File Size (Bytes), MD5 Hash";
constexpr const char* kXmlStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n";
constexpr const char* kXmlEnd = "</ss:Table>\n</ss:Worksheet></ss:Workbook>\n";
// Seven widths and seven titles, one per fixed column of kCsvHeading; the metadata columns follow
// them.
constexpr int kFixedColumnWidths[] = {100, 200, 200, 100, 100, 60, 120};
constexpr const char* kFixedXmlTitles[] = {"Portfolio", "Filename", "Description", "Created",
                                           "Modified",  "Size",     "MD5 Hash"};
constexpr int kMetadataColumnWidth = 200;
// The listing gives every file this entry; it is not a collection field.
constexpr const char* kOriginalFilename = "Original Filename";

// One readable input: its path and the files it stores, kept together so each row can name its
// portfolio.
struct ListedInput {
  std::string path;
  std::vector<CEmbeddedFileInfo> files;
};

// A field matches by its display name, or by its key only when the display name is empty.
bool SchemaDefines(const std::map<std::string, CSchemaField>& schema, const std::string& name) {
  for (const auto& [key, field] : schema)
    if (field.displayName == name || (field.displayName.empty() && key == name)) return true;
  return false;
}

// False (and logged) when the input does not open or its files cannot be
// listed; it then contributes nothing.
bool ListInput(const std::string& path, ListedInput& listed) {
  CAcrobatDoc document;
  if (!document.Open(path)) {
    LogValue("Cannot open", path, 1);
    return false;
  }
  if (!document.ListAllAttachments(listed.files)) {
    LogValue("Cannot list the files of", path, 1);
    return false;
  }
  std::map<std::string, CSchemaField> schema;
  document.ReadSchema(schema);
  // When no schema field has that name, the listing's own "Original Filename" entry is dropped
  // from every file so it never becomes a column.
  if (!SchemaDefines(schema, kOriginalFilename))
    for (CEmbeddedFileInfo& file : listed.files) file.RemoveMetadata(kOriginalFilename);
  listed.path = path;
  return true;
}

// failed is only incremented, once per unreadable input, so the caller's counter must start where
// intended.
std::vector<ListedInput> ListInputs(const CJobSettings& job, int& failed) {
  std::vector<ListedInput> inputs;
  for (const CInputPortfolioDescription& input : job.InputFiles) {
    ListedInput listed;
    if (ListInput(input.path, listed))
      inputs.push_back(std::move(listed));
    else
      ++failed;
  }
  return inputs;
}

// Every metadata field name, each once, in the order first met.
std::vector<std::string> MetadataColumns(const std::vector<ListedInput>& inputs) {
  // seen keeps each name once while columns keeps first-met order. For example, files with fields
  // {A,B} then {B,C} give the columns A, B, C.
  std::vector<std::string> columns;
  std::set<std::string> seen;
  for (const ListedInput& input : inputs)
    for (const CEmbeddedFileInfo& file : input.files)
      for (const auto& entry : file.metadata)
        if (seen.insert(entry.first).second) columns.push_back(entry.first);
  return columns;
}

bool IsOneOfTheInputs(const std::string& path, const CJobSettings& job) {
  for (const CInputPortfolioDescription& input : job.InputFiles) {
    std::error_code error;
    // equivalent compares the files themselves, so another spelling of an input's path is caught.
    // A path that does not exist compares unequal.
    if (std::filesystem::equivalent(path, input.path, error)) return true;
  }
  return false;
}

unsigned long long SizeOf(const CEmbeddedFileInfo& file) {
  // Any size of zero or below prints as 0.
  return file.size > 0 ? static_cast<unsigned long long>(file.size) : 0ULL;
}

// --- CSV ---------------------------------------------------------------------

void WriteCsvHeading(std::string& out, const std::vector<std::string>& columns) {
  std::string heading = kCsvHeading;
  for (const std::string& column : columns) heading += "," + CsvEncode(column);
  out += heading;
}

void WriteCsvRow(std::string& out, const std::string& inputPath, const CEmbeddedFileInfo& file,
                 const std::vector<std::string>& columns, std::time_t now) {
  // Each row opens with its own line break, so the CSV ends without a trailing newline.
  std::string row = "\n" + CsvEncode(inputPath) + "," + CsvEncode(file.path) + "," + CsvEncode(file.description) + "," +
                    CsvEncode(MetadataDateText(file.creationDate, now)) + "," +
                    CsvEncode(MetadataDateText(file.modificationDate, now)) + "," + std::to_string(SizeOf(file)) + "," +
                    CsvEncode(file.checksum);
  // Metadata values are trimmed in CSV; the XML row writes them untrimmed.
  for (const std::string& column : columns) row += "," + CsvEncode(Trim(file.Metadata(column)));
  out += row;
}

// --- XML Spreadsheet -----------------------------------------------------------

std::string XmlCell(const std::string& text, const char* type = "String") {
  // text is inserted as given: callers XML-encode free text, while the fixed titles and the size
  // number go in directly.
  return std::string("<ss:Cell><ss:Data ss:Type=\"") + type + "\">" + text + "</ss:Data></ss:Cell>\n";
}

void WriteXmlHeading(std::string& out, const std::vector<std::string>& columns) {
  std::string heading = kXmlStart;
  auto column = [&heading](int width) { heading += "<ss:Column ss:Width=\"" + std::to_string(width) + "\"/>\n"; };
  for (int width : kFixedColumnWidths) column(width);
  // One width per metadata column, so there are 7 plus the number of metadata columns in all.
  for (std::size_t i = 0; i < columns.size(); ++i) column(kMetadataColumnWidth);
  heading += "<ss:Row>\r\n";
  for (const char* title : kFixedXmlTitles) heading += XmlCell(title);
  for (const std::string& name : columns) heading += XmlCell(XmlEncode(name));
  heading += "</ss:Row>\r\n";
  out += heading;
}

void WriteXmlRow(std::string& out, const std::string& inputPath, const CEmbeddedFileInfo& file,
                 const std::vector<std::string>& columns, std::time_t now) {
  std::string row = "<ss:Row>\r\n";
  row += XmlCell(XmlEncode(inputPath));
  row += XmlCell(XmlEncode(file.path));
  row += XmlCell(XmlEncode(file.description));
  row += XmlCell(XmlEncode(MetadataDateText(file.creationDate, now)));
  row += XmlCell(XmlEncode(MetadataDateText(file.modificationDate, now)));
  // Size is the only cell typed Number; every other cell is a String.
  row += XmlCell(std::to_string(SizeOf(file)), "Number");
  row += XmlCell(XmlEncode(file.checksum));
  for (const std::string& column : columns) row += XmlCell(XmlEncode(file.Metadata(column)));
  row += "</ss:Row>\r\n";
  out += row;
}

// Heading, rows and end of the table, after the byte-order mark; answers
// the rows written.
int WriteTable(std::string& out, bool xml, const std::vector<ListedInput>& inputs) {
  // Assignment discards anything already in out, so the byte-order mark opens the table.
  out = "\xEF\xBB\xBF";
  const std::vector<std::string> columns = MetadataColumns(inputs);
  if (xml)
    WriteXmlHeading(out, columns);
  else
    WriteCsvHeading(out, columns);
  // One timestamp for the whole table, so every missing or unreadable date shows the same time.
  const std::time_t now = std::time(nullptr);
  int rows = 0;
  for (const ListedInput& input : inputs)
    for (const CEmbeddedFileInfo& file : input.files) {
      if (xml)
        WriteXmlRow(out, input.path, file, columns, now);
      else
        WriteCsvRow(out, input.path, file, columns, now);
      ++rows;
    }
  if (xml) out += kXmlEnd;
  // The whole table, paths and metadata included, is made valid UTF-8 once at the end.
  out = ValidUtf8(out);
  return rows;
}

}  // namespace

std::string MetadataDateText(std::string_view pdfDate, std::time_t fallback) {
  return LocaleDateTime(PdfDateToTime(pdfDate, fallback));
}

CJobResult ExportPortfolioMetadata(const CJobSettings& job) {
  CJobResult result;
  const std::string& path = job.MergeFilePath;
  result.reportPath = path;
  result.inputs = static_cast<int>(job.InputFiles.size());
  LogSeparator();
  LogTime("Metadata export started");
  LogValue("Output file", path);
  const std::string folder = Trim(job.OutputFolder);
  // The folder is created even when the path is empty or the export fails afterwards.
  if (!folder.empty()) CreateFolderTree(folder);
  // This return and the later early ones never set success, while reportPath and inputs are
  // already filled in.
  if (path.empty()) return result;
  // Checked before any input is read or anything written, so an output naming an input leaves that
  // input untouched.
  if (IsOneOfTheInputs(path, job)) {
    LogValue("The output file is an input", path, 1);
    return result;
  }
  std::vector<ListedInput> inputs;
  try {
    // A host error while listing abandons the export, with failedInputs kept as counted so far.
    inputs = ListInputs(job, result.failedInputs);
  } catch (const host::HostError& error) {
    LogValue("Export stopped", error.what(), 1);
    return result;
  }
  // A table of nothing would pass for a case without files.
  if (inputs.empty()) {
    LogValue("No input could be read", path, 1);
    return result;
  }
  // Written whole or not at all: a file the user chose to replace stays as
  // it was when the new table cannot be written.
  std::string table;
  // Only the exact lowercase extension "xml" picks the XML form; for example, "Table.XML" is
  // written as CSV.
  const int rows = WriteTable(table, ExtensionOf(path) == "xml", inputs);
  std::string failure;
  if (!WriteFileThroughHost(path, table, failure)) {
    LogValue("Cannot write", failure, 1);
    host::Tables().view->Alert("Cannot write the metadata table " + path + ": " + failure);
    return result;
  }
  // totalFiles is set only after the write succeeds, as one row per stored file across the
  // readable inputs.
  result.totalFiles = rows;
  result.success = true;
  LogNumber("Exported files", result.totalFiles);
  return result;
}

}  // namespace tessarin
