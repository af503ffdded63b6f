/*
 * Writes a table report as Excel XML, CSV, tab text, JSON or HTML into a temporary file beside the
 * target path. Close moves that file over the target, so the target is replaced only by a finished
 * report. Open records the path, folder, columns and format, then Start writes the format's
 * preamble. AddRow sends each row through WriteRow to the format's writer, and Close writes the
 * ending and moves the file. Any error code kept in the error member makes Close skip the ending
 * and delete the temporary file instead; Failure turns that code into a message.
 */
#include "tools/CTableReportWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/CHtmlReportFile.h"
#include "util/CRegularExpression.h"
#include "util/CTextFileException.h"
#include "util/CTextFileWrite.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Anchored at the start of the text, not of any line: a later line of a cell
// must not turn the whole cell into a link.
constexpr std::string_view kFilePathPattern = "\\A(/[^<>:\"/|?*]+)+\\.\\w{1,8}";
constexpr std::string_view kWebAddressPattern = "\\A(http:|www\\.|https:|ftp:)";

constexpr std::string_view kWorkbookStart =
    "<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";
// Defines style s62, blue and underlined, which WriteExcelRow gives every linked cell.
constexpr std::string_view kHyperlinkStyle =
    "<Styles><Style ss:ID=\"s62\" ss:Name=\"Hyperlink\"><Font ss:Color=\"#0000FF\" "
    "ss:Underline=\"Single\"/></Style></Styles>";

// Cuts blanks from both ends, so "  a b " becomes "a b"; text made only of blanks becomes empty.
std::string Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// Each value becomes a String cell of default width with no link, through the explicit
// constructor.
std::vector<CExcelXLSField> StringCells(const std::vector<std::string>& values) {
  std::vector<CExcelXLSField> row;
  row.reserve(values.size());
  for (const std::string& value : values) row.emplace_back(value);
  return row;
}

// Base folder for relative links; lexically_normal drops . and .. components, and when absolute
// fails the path is used as given.
std::string AbsoluteFolderOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return FolderOf(error ? path : absolute.lexically_normal().string());
}

}  // namespace

// Both writers are held, but Start opens only one: html for the Html format, text for the rest.
struct CTableReportWriter::Members {
  std::string title;
  std::string heading;
  CHtmlReportFile html;
  CTextFileWrite text;
  CRegularExpression filePathPattern;
  CRegularExpression webAddressPattern;
  ReportFormat format = ReportFormat::ExcelXml;
  char separator = '\t';
  bool detectLinks = false;
  bool relativeLinks = false;
  std::string path;
  // Where the table is written until Close puts it at path.
  std::string temporary;
  std::string folder;
  // Counts the header row for Excel XML, CSV and tab text but not for JSON or HTML; WriteJsonRow
  // relies on this to recognise the first data row.
  int rowCount = 0;
  // An errno-style code; 0 means no failure so far.
  int error = 0;
  std::vector<CExcelXLSField> columns;
};

CTableReportWriter::CTableReportWriter() : m_(std::make_unique<Members>()) {}

// A report still open is finished and moved into place here; the result and any error are lost.
CTableReportWriter::~CTableReportWriter() { Close(); }

void CTableReportWriter::SetTitle(std::string title) { m_->title = std::move(title); }
void CTableReportWriter::SetHeading(std::string heading) { m_->heading = std::move(heading); }
void CTableReportWriter::SetDetectLinks(bool detect) { m_->detectLinks = detect; }
void CTableReportWriter::SetRelativeLinks(bool relative) { m_->relativeLinks = relative; }
void CTableReportWriter::SetFormat(ReportFormat format) { m_->format = format; }
ReportFormat CTableReportWriter::Format() const { return m_->format; }
bool CTableReportWriter::IsOpen() const { return m_->text.IsOpen() || m_->html.IsOpen(); }
const std::string& CTableReportWriter::OutputPath() const { return m_->path; }
int CTableReportWriter::ErrorCode() const { return m_->error; }
int CTableReportWriter::RowCount() const { return m_->rowCount; }

bool CTableReportWriter::Open(const std::string& path, const std::vector<CExcelXLSField>& columns) {
  return Open(path, columns, m_->format);
}

bool CTableReportWriter::Open(const std::string& path, const std::vector<CExcelXLSField>& columns,
                              ReportFormat format) {
  Close();
  // On a compile failure Open returns before path, columns or error are reset, and no file is
  // created.
  if (!m_->filePathPattern.Compile(kFilePathPattern, true) || !m_->webAddressPattern.Compile(kWebAddressPattern, true))
    return false;
  m_->path = path;
  m_->folder = AbsoluteFolderOf(path);
  m_->rowCount = 0;
  m_->format = format;
  m_->columns = columns;
  m_->error = 0;
  // An empty temporary path is reported as EEXIST, and no file is created.
  m_->temporary = TemporaryPathBeside(path);
  if (m_->temporary.empty()) {
    m_->error = EEXIST;
    return false;
  }
  try {
    // Cleared so that a Start failure which sets no errno reports EIO instead of a stale code.
    errno = 0;
    if (Start(columns)) return true;
    m_->error = errno ? errno : EIO;
  } catch (const CTextFileException& error) {
    m_->error = error.ErrorCode();
  }
  // Closes whatever Start opened and deletes the temporary file; the error code stays for Failure.
  Discard();
  return false;
}

// Clearing temporary afterwards makes a later Close return true at once without touching any file.
void CTableReportWriter::Discard() {
  for (CTextFileWrite* file : {static_cast<CTextFileWrite*>(&m_->text), static_cast<CTextFileWrite*>(&m_->html)}) {
    try {
      file->Close();
    } catch (const CTextFileException&) {
    }
  }
  if (!m_->temporary.empty()) DeleteFileLong(m_->temporary);
  m_->temporary.clear();
}

std::string CTableReportWriter::Failure() const {
  if (m_->error == 0) return {};
  return "Cannot write " + m_->path + ": " + std::strerror(m_->error);
}

// Excel XML, CSV and tab text get the column titles as their first row through WriteRow. JSON
// writes only its opening and uses the titles as keys in each row, and HTML writes them as the
// table's header cells.
bool CTableReportWriter::Start(const std::vector<CExcelXLSField>& columns) {
  Members& m = *m_;
  switch (m.format) {
    case ReportFormat::ExcelXml:
      if (!m.text.Open(m.temporary, CTextFileBase::kUtf8)) return false;
      WriteExcelStart(columns);
      break;
    case ReportFormat::Csv:
    case ReportFormat::TabText:
      m.separator = m.format == ReportFormat::Csv ? ',' : '\t';
      if (!m.text.Open(m.temporary, CTextFileBase::kUtf8)) return false;
      break;
    case ReportFormat::Json:
      // UTF-8 without a byte-order mark: JSON readers refuse one.
      if (!m.text.Open(m.temporary, CTextFileBase::kCodePage)) return false;
      m.text.WriteLine("{\"Data\":[");
      return true;
    case ReportFormat::Html: {
      if (!m.html.Open(m.temporary, m.title, m.heading)) return false;
      std::vector<std::string> titles;
      for (const CExcelXLSField& column : columns) titles.push_back(column.value);
      return m.html.TableBegin(titles, "nolines");
    }
    // An unknown format opens nothing; Open then reports EIO unless errno was set.
    default:
      return false;
  }
  ++m.rowCount;
  WriteRow(columns);
  return true;
}

bool CTableReportWriter::AddRow(const std::vector<std::string>& values) { return AddRow(StringCells(values)); }

// The count rises before the write, so a row that fails is still counted; a closed report returns
// false with the error unchanged.
bool CTableReportWriter::AddRow(const std::vector<CExcelXLSField>& row) {
  if (!IsOpen()) return false;
  ++m_->rowCount;
  try {
    WriteRow(row);
    return true;
  } catch (const CTextFileException& error) {
    m_->error = error.ErrorCode();
    return false;
  }
}

void CTableReportWriter::WriteRow(const std::vector<CExcelXLSField>& row) {
  switch (m_->format) {
    case ReportFormat::ExcelXml:
      WriteExcelRow(row);
      break;
    case ReportFormat::Csv:
    case ReportFormat::TabText:
      WriteDelimitedRow(row);
      break;
    case ReportFormat::Json:
      WriteJsonRow(row);
      break;
    case ReportFormat::Html:
      WriteHtmlRow(row);
      break;
  }
}

void CTableReportWriter::WriteExcelStart(const std::vector<CExcelXLSField>& columns) {
  CTextFileWrite& text = m_->text;
  text.WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
  text.WriteLine("<?mso-application progid=\"Excel.Sheet\"?>");
  text.WriteLine(kWorkbookStart);
  text.WriteLine(kHyperlinkStyle);
  text.WriteLine("<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n");
  // One column element per definition; for example, width 100 gives <ss:Column ss:Width="100"/>.
  for (const CExcelXLSField& column : columns)
    text.WriteLine("<ss:Column ss:Width=\"" + std::to_string(column.width) + "\"/>");
}

void CTableReportWriter::WriteExcelRow(const std::vector<CExcelXLSField>& row) {
  CTextFileWrite& text = m_->text;
  text.WriteLine("<ss:Row>");
  for (const CExcelXLSField& cell : row) {
    const std::string link = LinkFor(cell);
    const std::string data =
        "<ss:Data ss:Type=\"" + XmlEncode(cell.type) + "\">" + XmlEncode(cell.value) + "</ss:Data></ss:Cell>";
    // A linked cell carries the s62 style and the XML-encoded link in ss:HRef; type and value are
    // encoded the same way.
    if (link.empty())
      text.WriteLine("<ss:Cell>" + data);
    else
      text.WriteLine("<ss:Cell ss:StyleID=\"s62\" ss:HRef=\"" + XmlEncode(link) + "\">" + data);
  }
  text.WriteLine("</ss:Row>");
}

// An explicit link wins even when detection is off. Otherwise the trimmed value is tried as a file
// path first, then as a web address, and anything else gets no link.
std::string CTableReportWriter::LinkFor(const CExcelXLSField& cell) const {
  if (!cell.link.empty()) return cell.link;
  if (!m_->detectLinks) return {};
  std::string value = Trim(cell.value);
  // With relative links and folder /home/u/reports, the value /home/u/docs/a.pdf gives
  // ../docs/a.pdf.
  if (m_->filePathPattern.Match(value)) return m_->relativeLinks ? RelativePath(m_->folder, value) : value;
  if (m_->webAddressPattern.Match(value)) return value;
  return {};
}

void CTableReportWriter::WriteDelimitedRow(const std::vector<CExcelXLSField>& row) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += m_->separator;
    line += QuoteDelimited(row[i].value, m_->separator);
  }
  m_->text.WriteLine(line);
}

void CTableReportWriter::WriteJsonRow(const std::vector<CExcelXLSField>& row) {
  // JSON rows never count the header, so the first AddRow sees 1 and opens with a brace alone;
  // later rows start with a comma, as in , {.
  std::string line = m_->rowCount == 1 ? "{" : ", {";
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Keys come from the column titles by position; every cell beyond the columns is keyed
    // Unknown.
    const std::string& key = i < m_->columns.size() ? m_->columns[i].value : "Unknown";
    if (i > 0) line += ',';
    line += "\"" + JsonEscape(key) + "\":\"" + JsonEscape(row[i].value) + "\"";
  }
  m_->text.WriteLine(line + "}");
}

void CTableReportWriter::WriteHtmlRow(const std::vector<CExcelXLSField>& row) {
  CHtmlReportFile& html = m_->html;
  html.RowBegin();
  // HTML cells carry only the value; type, link and width are not written.
  for (const CExcelXLSField& cell : row) html.Cell(cell.value);
  html.RowEnd();
}

bool CTableReportWriter::Close() {
  // A report that was never opened, or was already closed or discarded, counts as success.
  if (m_->temporary.empty()) return true;
  // The ending is written only to a report still open without errors; a report with an error gets
  // no ending and goes to the discard below.
  if (IsOpen() && m_->error == 0) {
    try {
      WriteEnd();
      m_->text.Close();
      m_->html.Close();
    } catch (const CTextFileException& error) {
      m_->error = error.ErrorCode();
    }
  }
  if (m_->error == 0) {
    int error = 0;
    // The temporary file replaces the target only when every write succeeded; a failed move keeps
    // its code and discards the temporary file.
    if (MoveFileReplace(m_->temporary, m_->path, error)) {
      m_->temporary.clear();
      return true;
    }
    m_->error = error;
  }
  Discard();
  return false;
}

void CTableReportWriter::WriteEnd() {
  switch (m_->format) {
    case ReportFormat::ExcelXml:
      m_->text.WriteLine("</ss:Table>\n</ss:Worksheet></ss:Workbook>");
      break;
    case ReportFormat::Json:
      m_->text.WriteLine("]}");
      break;
    case ReportFormat::Html:
      m_->html.TableEnd();
      break;
    // CSV and tab text have no closing text.
    default:
      break;
  }
}

// Doubles each quote and encloses the value in quotes when it holds a quote, CR, LF or the
// separator; with a comma, a"b,c becomes "a""b,c".
std::string CTableReportWriter::QuoteDelimited(std::string_view value, char separator) {
  std::string out;
  out.reserve(value.size() + 2);
  bool enclose = false;
  for (const char c : value) {
    if (c == '"') out += '"';
    if (c == '"' || c == '\r' || c == '\n' || c == separator) enclose = true;
    out += c;
  }
  return enclose ? '"' + out + '"' : out;
}

std::string CTableReportWriter::JsonEscape(std::string_view value) {
  // The two tables share an order, so the position of a character in the first picks its escape in
  // the second.
  static constexpr std::string_view kShortEscaped = "\\\"\b\f\n\r\t";
  static constexpr std::string_view kShortEscapes[] = {"\\\\", "\\\"", "\\b", "\\f", "\\n", "\\r", "\\t"};
  static constexpr char kHex[] = "0123456789abcdef";
  // Escaping works on ValidUtf8's output, not on the raw value.
  const std::string valid = ValidUtf8(value);
  std::string out;
  out.reserve(valid.size());
  for (const char c : valid) {
    const std::size_t shortEscape = kShortEscaped.find(c);
    if (shortEscape != std::string_view::npos) {
      out += kShortEscapes[shortEscape];
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Counts the leading components the folder and file share, adds ../ for each remaining folder
// component, then joins the file's remaining components with /. For example, folder /r and file
// /r/x/a.pdf give x/a.pdf. Components are compared exactly.
std::string CTableReportWriter::RelativePath(std::string_view folder, std::string_view filePath) {
  const std::vector<std::string> folderParts = Split(folder, "/");
  const std::vector<std::string> fileParts = Split(filePath, "/");
  std::size_t shared = 0;
  while (shared < folderParts.size() && shared < fileParts.size() && folderParts[shared] == fileParts[shared]) ++shared;
  std::string relative;
  for (std::size_t i = shared; i < folderParts.size(); ++i) relative += "../";
  for (std::size_t i = shared; i < fileParts.size(); ++i) {
    if (i > shared) relative += '/';
    relative += fileParts[i];
  }
  return relative;
}

}  // namespace tessarin
