/*
 * Writes a job's HTML report and a CSV table of its files through two CJobOutputFile objects, so
 * that a full disk never stops the job. Open derives the CSV path from the HTML one and opens both
 * files at the names ShardPartPath gives. The Write* methods emit fragments that form a page only
 * in sequence: WriteHeading opens the document, WriteInputHeading opens a list that WriteCounters
 * closes, and WriteEnd closes the document. WriteHeading and WriteFileRow also add lines to the
 * CSV file. Only the HTML file carries a failure note, and Failures collects the message of each
 * file that failed.
 */
#include "engine/CProcessingReport.h"

#include <cinttypes>
#include <cstdio>

#include "engine/distribute/ShardContext.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/Strings.h"
#include "util/TextEncoders.h"

namespace tessarin {

// The closing body and html tags let a truncated page still end as a whole document. The reason is
// HTML-encoded because it is system text.
std::string IncompleteReportNote(const std::string& reason) {
  return "\n<hr><h3>This report is incomplete: the rest of it could not be written (" + HtmlEncode(reason) +
         ").</h3>\n</body>\n</html>\n";
}

// __DATE__ is the date this file was compiled, in the form "Mmm dd yyyy".
std::string BuildDate() { return __DATE__; }

// Whole days are counted into the hours, so that a job of 25 hours does not
// read as one of 1 hour.
std::string ElapsedText(std::int64_t seconds) {
  // A negative time reads as "00 hours, 00 minutes, 00 seconds".
  if (seconds < 0) seconds = 0;
  // For example, 90061 seconds gives "25 hours, 01 minutes, 01 seconds": 90061/3600 = 25, and 61
  // seconds leave 1 minute and 1 second.
  return StringPrintf("%02" PRId64 " hours, %02d minutes, %02d seconds", seconds / 3600,
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

std::string ReportDate(const std::string& pdfDate, std::time_t now) {
  // now is passed through as the time to use when the text is not a PDF date.
  return LocaleDateTime(PdfDateToTime(pdfDate, now));
}

bool CProcessingReport::Open(const std::string& htmlPath) {
  htmlPath_ = htmlPath;
  csvPath_ = htmlPath;
  // Only a final ".htm" is replaced: "report.htm" gives "report.csv", while "report.html" gives
  // "report.html.csv".
  if (csvPath_.size() >= 4 && csvPath_.compare(csvPath_.size() - 4, 4, ".htm") == 0)
    csvPath_.replace(csvPath_.size() - 4, 4, ".csv");
  else
    csvPath_ += ".csv";
  // Only the HTML file decides Open's result. The CSV file has no note, so a CSV failure deletes
  // that file. If the CSV cannot be opened, later CSV writes are dropped by the IsOpen check and
  // the reason shows in Failures. htmlPath_ and csvPath_ keep the given names, which the heading
  // links to.
  if (!html_.Open(distribute::ShardPartPath(htmlPath_), &IncompleteReportNote)) return false;
  csv_.Open(distribute::ShardPartPath(csvPath_));
  return true;
}

void CProcessingReport::Write(const std::string& html) { html_.Write(html); }

void CProcessingReport::Flush() {
  html_.Flush();
  csv_.Flush();
}

void CProcessingReport::Close() {
  html_.Close();
  csv_.Close();
}

std::vector<std::string> CProcessingReport::Failures() const {
  std::vector<std::string> failures;
  // The HTML file's failure, if any, comes first.
  for (const CJobOutputFile* file : {&html_, &csv_})
    if (file->Failed()) failures.push_back(file->Failure());
  return failures;
}

// Paths here are absolute, starting with "/": "file://" + path is their URL.
void CProcessingReport::WriteHeading(int inputCount, const std::string& outputFolder, bool withLoadFile,
                                     const std::string& loadFilePath) {
  Write("<html>\n<head>\n");
  Write("<title>PDF Portfolio Extraction Report</title>");
  Write(
      "<style TYPE=\"text/css\">body {font: 10pt arial } th {font: 12pt arial; font-weight:bold; "
      "background-color:Coral } td.a {font: 10pt arial; background-color:LemonChiffon } td {font: 10pt arial; } "
      "h2 {font: 12pt arial; font-weight: bold}</style><BODY>\n");
  Write(StringPrintf("<h1>Tessarin&#153; Processing Report</h1><h2>Total Number of PDF Portfolios processed: %d<br/>Output "
               "folder: %s<br/>\n",
               inputCount, HtmlEncode(outputFolder).c_str()));
  // The link shows the given CSV name, not the shard part name the file is written under.
  const std::string csv = HtmlEncode(csvPath_);
  Write(StringPrintf("Spreadsheet-ready (CSV text file) version of this report: <a href=\"file://%s\">%s</a></h2>\n",
               csv.c_str(), csv.c_str()));
  Write(StringPrintf("Software build date: %s", BuildDate().c_str()));
  if (withLoadFile) {
    const std::string load = HtmlEncode(loadFilePath);
    Write(StringPrintf("<h2>Load file (list of all processed files in text format): <a href=\"file://%s\">%s</a></h2>\n",
                 load.c_str(), load.c_str()));
  }
  // The header lists the ten columns of each line WriteFileRow adds, in the same order.
  csv_.Write(
      "Portfolio Name,File Name,Original Filename,Description,Creation Date,Last Modified,File Size (Bytes),MD5 "
      "Hash,Attachments,Parent Document\n");
}

void CProcessingReport::WriteInputHeading(const std::string& inputPath, std::uint64_t inputSize) {
  const std::string path = HtmlEncode(inputPath);
  Write(StringPrintf("<ul><li>Input PDF Package / File: <a href=\"file://%s\">%s</a></li>\n", path.c_str(), path.c_str()));
  Write(StringPrintf("<li>File size: %" PRIu64 " Bytes</li>\n", inputSize));
}

void CProcessingReport::WriteFilesTableHeading() {
  Write(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><th>Filename</th><th>Original "
      "Filename</th><th>Description</th><th>Created</th><th>Modified</th><th>File Size</th><th>MD5 Hash</th><th>Num "
      "Attachments</th></tr>");
}

void CProcessingReport::WriteFileRow(const CEmbeddedFileInfo& record, bool attachment, bool filesKept,
                                     const std::string& inputPath, const std::string& parentPath,
                                     int attachmentCount) {
  // The time is read once per row and serves both dates.
  const std::time_t now = std::time(nullptr);
  const std::string fileName = FileNameOf(record.path);
  const std::string created = ReportDate(record.creationDate, now);
  const std::string modified = ReportDate(record.modificationDate, now);
  // Attachment rows use the td.a style from the heading, with a coloured background.
  const char* cell = attachment ? "<td class=\"a\">" : "<td>";
  std::string row = "<tr>";
  row += cell;
  // The link is the bare file name, so it resolves in the report's own folder.
  if (filesKept)
    row += "<A href=\"" + UrlEncode(fileName) + "\">" + HtmlEncode(fileName) + "</A>";
  else
    row += HtmlEncode(fileName);
  row += "</td>";
  row += cell + HtmlEncode(record.name) + "&nbsp;</td>";
  row += cell + HtmlEncode(record.description) + "</td>";
  row += cell + HtmlEncode(created) + "</td>";
  row += cell + HtmlEncode(modified) + "</td>";
  row += cell + std::to_string(static_cast<unsigned long long>(record.size)) + "</td>";
  row += cell + record.checksum + "</td>";
  row += cell + std::to_string(attachmentCount) + "</td></tr>\n";
  Write(row);
  // The CSV line opens with the input path and ends with the parent path, neither of which has an
  // HTML column.
  csv_.Write(CsvEncode(inputPath) + "," + CsvEncode(record.path) + "," + CsvEncode(record.name) + "," +
             CsvEncode(record.description) + "," + CsvEncode(created) + "," + CsvEncode(modified) + "," +
             std::to_string(static_cast<unsigned long long>(record.size)) + "," + CsvEncode(record.checksum) + "," +
             std::to_string(attachmentCount) + "," + CsvEncode(parentPath) + "\n");
}

void CProcessingReport::WriteStatusRow(const char* colour, const std::string& text) {
  // The text is inserted unencoded, so callers pass ready markup.
  Write(StringPrintf("<tr><td bgcolor=\"%s\" colspan=\"7\">", colour) + text + "</td></tr>\n");
}

void CProcessingReport::WriteCounters(int converted, int notConverted, int notInsertable, int duplicates) {
  Write(StringPrintf("<p><strong>Number of non-PDF attachments converted into PDF format: %d<br />\n", converted));
  Write(StringPrintf("Number of non-PDF attachments not converted into PDF format: %d<br />\n", notConverted));
  Write(StringPrintf(
      "Number of attachments that cannot be inserted into output document(s) due to security or format restrictions: "
      "%d<br />\n",
      notInsertable));
  Write(StringPrintf("Number of skipped duplicate attachments: %d</strong></p>\n", duplicates));
  // This closes the list that WriteInputHeading opened.
  Write("</ul>\n");
}

// This ends the body and html elements that WriteHeading began.
void CProcessingReport::WriteEnd(std::int64_t elapsedSeconds) {
  Write("<div>Processing time: " + ElapsedText(elapsedSeconds) + ". </div>");
  Write("</body>\n");
  Write("</html>\n");
}

}  // namespace tessarin
