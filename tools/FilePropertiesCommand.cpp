/*
 * Builds the file properties report: the user picks files and a report path, the path's extension
 * picks the format, and a CTableReportWriter writes a header of property names and one row per
 * file, every cell a String of width 150. Row writes are not checked one by one: the writer keeps
 * a failed state, so the result of Close decides whether the report exists and what the command
 * reports.
 */
#include "tools/FilePropertiesCommand.h"

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/CDlgSaveFile.h"
#include "plugin/frame/DurableOutputs.h"
#include "plugin/frame/StartupCheck.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr const char* kFilesInfo =
    "Press \"Add Files...\" button to select files to export metadata from. Press OK button to start exporting.";

constexpr int kColumnWidth = 150;

host::ViewTable& View() { return *host::Tables().view; }

// The dialog starts in the first chosen file's folder with the base name "File Metadata"; an empty
// result means it was cancelled.
std::string ChooseReport(const std::vector<std::string>& files) {
  const std::string folder = FolderOf(files.front());
  CDlgSaveFile dialog(
      "CSV Spreadsheet (*.csv)|*.csv|HTML Report (*.htm)|*.htm|Microsoft Excel XML File (*.xml)|*.xml|"
      "Tab-delimited Text File (*.txt)|*.txt|JSON File (*.json)|*.json||",
      "csv", folder, folder + "File Metadata", files);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return {};
  return dialog.Chosen();
}

// One column per property name in the list's order; each row places its values in the order its
// own document's property list gives them.
std::vector<CExcelXLSField> Columns() {
  CDocumentPropertyList names;
  GetPropertyNames(names);
  std::vector<CExcelXLSField> columns;
  for (const CDocumentProperty& property : names) columns.emplace_back(property.name, "String", kColumnWidth);
  return columns;
}

}  // namespace

ReportFormat ReportFormatFor(const std::string& path) {
  // Example: "Report.CSV" gives Csv and "a.htm" gives Html, while "a.html" and "a.xml" both fall
  // to Excel XML, since only an exact "htm" chooses HTML.
  const std::string extension = ExtensionOf(path);
  if (EqualsIgnoringCase(extension, "csv")) return ReportFormat::Csv;
  if (EqualsIgnoringCase(extension, "txt")) return ReportFormat::TabText;
  if (EqualsIgnoringCase(extension, "json")) return ReportFormat::Json;
  if (EqualsIgnoringCase(extension, "htm")) return ReportFormat::Html;
  return ReportFormat::ExcelXml;
}

bool AddFilePropertiesRow(const std::string& path, CTableReportWriter& writer,
                          const std::vector<CExcelXLSField>& columns, int& pages) {
  CAcrobatDoc doc;
  std::vector<CExcelXLSField> row;
  CDocumentPropertyList properties;
  // GetProperties runs only when Open succeeded; a failure of either counts as not opened.
  const bool opened = doc.Open(path) && doc.GetProperties(properties);
  if (opened) {
    pages = doc.GetPageCount();
    for (const CDocumentProperty& property : properties) row.emplace_back(property.value, "String", kColumnWidth);
  } else {
    // The failure row has one cell per header column so the table stays rectangular; pages keeps
    // the caller's value.
    row.assign(columns.size(), CExcelXLSField("Cannot open file", "String", kColumnWidth));
  }
  // The result is not needed here: a failed write leaves the writer failed, and Close answers
  // false for it.
  writer.AddRow(row);
  return opened;
}

void ExtractFilePropertiesCommand() {
  if (!StartupCheck()) return;
  std::vector<std::string> files;
  if (!CDlgAddFiles::ChooseFiles("", kFilesInfo, files)) return View().SetCommandStatus(host::CommandStatus::Refused);
  const std::string output = ChooseReport(files);
  if (output.empty()) return View().SetCommandStatus(host::CommandStatus::Refused);

  CTableReportWriter writer;
  const ReportFormat format = ReportFormatFor(output);
  // Title and heading are used only by the HTML form, so they are set only for it.
  if (format == ReportFormat::Html) {
    writer.SetTitle("PDF File Properties Report");
    writer.SetHeading("PDF File Properties Report");
  }
  const std::vector<CExcelXLSField> columns = Columns();
  if (!writer.Open(output, columns, format)) {
    View().SetCommandStatus(host::CommandStatus::Failed);
    return View().Alert("Cannot create output file. Please select a different location or filename.\n" +
                        writer.Failure());
  }
  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  const int total = static_cast<int>(files.size());
  monitor.SetDuration(total);
  monitor.SetTitle("Extracting File Properties");
  int read = 0, skipped = 0, totalPages = 0;
  for (int k = 0; k < total; ++k) {
    if (monitor.IsCanceled()) break;
    monitor.SetText(StringPrintf("Extracting properties from file %d out of %d...", k, total));
    monitor.SetValue(k + 1);
    int pages = 0;
    if (AddFilePropertiesRow(files[k], writer, columns, pages)) {
      ++read;
      totalPages += pages;
    } else {
      ++skipped;
    }
  }
  // Close also runs after a cancel, so the rows written until then still form a complete report.
  const bool written = writer.Close();
  monitor.Hide();
  monitor.Destroy();
  if (!written) {
    View().SetCommandStatus(host::CommandStatus::Failed);
    return View().Alert(writer.Failure() + ". The report was not written.");
  }
  if (!CommandOutputsDurable()) return;
  // Example: 5 files with 2 unreadable give read 3, skipped 2 and a partial status; a cancel
  // before the first file gives read 0 and failed.
  View().SetCommandStatus(read == 0      ? host::CommandStatus::Failed
                          : skipped == 0 ? host::CommandStatus::Succeeded
                                         : host::CommandStatus::Partial);
  const std::string question =
      skipped == 0 ? StringPrintf(
                         "   RESULTS SUMMARY:\n   Total pages: %d\n   Total files: %d\n   Do you want to open "
                         "output file in viewer?",
                         totalPages, read)
                   : StringPrintf(
                         "   RESULTS SUMMARY:\n   Total pages: %d\n   Total files: %d\n   Files skipped: "
                         "%d\nDo you want to open output file in viewer?",
                         totalPages, read, skipped);
  if (View().Confirm(question)) OpenWithShell(output);
}

}  // namespace tessarin
