// Writes a table (a header row, then one row per item) to a file in one of
// five formats, row by row as rows arrive: nothing but the header titles is
// kept in memory. Files are UTF-8, with a byte-order mark except JSON (whose
// readers refuse one); lines of the Excel XML, CSV, tab text and JSON forms
// end in CR LF.
//
// The table is written beside its path under a temporary name and takes the
// path only when Close has written it whole: a failed table leaves no
// partial file and leaves a file it was to replace as it was. A write error
// closes the file: the call that met it answers false and so does every
// later AddRow and the Close that follows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/CExcelXLSField.h"

namespace tessarin {

// The numbers are what callers store and pass.
enum class ReportFormat : int {
  ExcelXml = 0,  // Excel 2003 XML Spreadsheet
  Csv = 1,
  TabText = 2,
  Json = 3,
  Html = 4,
};

class CTableReportWriter {
 public:
  CTableReportWriter();
  // Closes as Close does.
  ~CTableReportWriter();
  CTableReportWriter(const CTableReportWriter&) = delete;
  CTableReportWriter& operator=(const CTableReportWriter&) = delete;

  // Title and heading of the HTML form; set before Open.
  void SetTitle(std::string title);
  void SetHeading(std::string heading);
  // In the Excel XML form, cells without a link of their own that hold an
  // absolute file path with an extension, or start with "http:", "https:",
  // "ftp:" or "www.", link to that text; with relative links, paths are
  // linked relative to the report's folder. Set before Open.
  void SetDetectLinks(bool detect);
  void SetRelativeLinks(bool relative);
  void SetFormat(ReportFormat format);
  ReportFormat Format() const;

  // Closes a report already open, then creates the file and writes the start
  // of the format with the header (the column definitions and titles; in
  // JSON only the start, the titles becoming the keys). False when the file
  // cannot be created or written.
  bool Open(const std::string& path, const std::vector<CExcelXLSField>& columns, ReportFormat format);
  // Uses the format last set or opened with.
  bool Open(const std::string& path, const std::vector<CExcelXLSField>& columns);

  // Writes one row; false, writing nothing, when no report is open, and
  // false when the write fails.
  bool AddRow(const std::vector<CExcelXLSField>& row);
  // A row of "String" cells.
  bool AddRow(const std::vector<std::string>& values);

  // Writes the end of the format, closes the file and puts it at the output
  // path, replacing what was there. False, with nothing at the path changed,
  // when any write since Open failed or the file could not be put in place;
  // true when no report was opened.
  bool Close();

  bool IsOpen() const;
  const std::string& OutputPath() const;
  // The system's error code of the last Open, AddRow or Close that failed
  // on a file operation (a full disk gives ENOSPC); 0 when none has.
  int ErrorCode() const;
  // "Cannot write <path>: <the system's reason>" after a failed Open,
  // AddRow or Close; empty when none has failed.
  std::string Failure() const;
  // Rows written since Open; the header row counts in the Excel XML, CSV and
  // tab text forms.
  int RowCount() const;

  // The delimited-text rule: every '"' doubled, and the value enclosed in
  // '"' when it held a '"' or holds CR, LF or the separator.
  static std::string QuoteDelimited(std::string_view value, char separator);
  // A JSON string body: '\\', '"' and every control character escaped,
  // ill-formed UTF-8 replaced.
  static std::string JsonEscape(std::string_view value);
  // filePath relative to folder: the leading parts the two share (compared
  // exactly) dropped, one "../" per remaining folder part.
  static std::string RelativePath(std::string_view folder, std::string_view filePath);

 private:
  struct Members;

  bool Start(const std::vector<CExcelXLSField>& columns);
  void WriteRow(const std::vector<CExcelXLSField>& row);
  void WriteExcelStart(const std::vector<CExcelXLSField>& columns);
  void WriteExcelRow(const std::vector<CExcelXLSField>& row);
  void WriteDelimitedRow(const std::vector<CExcelXLSField>& row);
  void WriteJsonRow(const std::vector<CExcelXLSField>& row);
  void WriteHtmlRow(const std::vector<CExcelXLSField>& row);
  void WriteEnd();
  void Discard();
  std::string LinkFor(const CExcelXLSField& cell) const;

  std::unique_ptr<Members> m_;
};

}  // namespace tessarin
