/*
 * Writes the HTML of a report through its text file base. Open writes the head with two style
 * blocks around the title, then the heading, a rule, the run information and a second rule. The
 * report methods then append fragments, and Close writes the closing body and html tags before
 * closing the file. Close runs first in Open and again in the destructor, and its open check makes
 * a second call write nothing.
 */
#include "tools/CHtmlReportFile.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "plugin/frame/HostProgram.h"
#include "util/CTextFileException.h"
#include "util/SystemPlaces.h"
#include "util/PdfDates.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Hides .list and .show until a .hide element becomes the page's target; that target is then
// hidden, and the following .show and later .list siblings are shown. Printing hides both toggles.
constexpr std::string_view kFirstStyle =
    "<style type=\"text/css\">\n"
    ".row { vertical-align: top; height:auto !important; }\n"
    ".list {display:none; }\n"
    ".show {display: none; }\n"
    " .hide:target + .show {display: inline; }\n"
    ".hide:target {display: none; }\n"
    ".hide:target ~ .list {display:inline; }\n"
    "@media print { .hide, .show { display: none; } }\n"
    " </style>";

// Styles for the section, error and message divs, striped rows, and the table classes nolines and
// gridtable that TableBegin callers pass.
constexpr std::string_view kSecondStyle =
    "<style TYPE=\"text/css\">div.section { font: 14pt arial; font-weight: bold; background-color:Gainsboro; "
    "padding: 10px; } div.error { font: 10pt arial; color: red;} div.message { font: 10pt arial; color: blue; } "
    "tr:nth-child(even) td { background: #F1F1F1; } tr:nth-child(odd) td { background: #FEFEFE; }  "
    "table.nolines { border: 0px; border-collapse: collapse; margin-top: 15px; margin-bottom: 15px; } "
    "table.gridtable { border: 1px solid gray; border-collapse: collapse; margin-top: 15px; margin-bottom: 15px; } "
    "table, th, td { border: 1px solid gray; } td.center { text-align: center; } body {font: 10pt arial } "
    "th {font: 10pt arial; background-color: DarkSlateGray; color: white; padding: 5px; } "
    "td.a {font: 10pt arial; background-color:LightYellow } td {font: 10pt arial; padding: 5px; } "
    "h2 {font: 11pt arial; font-weight: bold}</style>\n";

// HtmlEncode, except that a character above U+FFFF becomes one reference to
// its code point: browsers show references to single surrogates as U+FFFD.
std::string EncodeHtml(std::string_view text) {
  // Copies the text between supplementary characters through HtmlEncode in runs; for example, a
  // followed by U+1F600 becomes the encoded a followed by &#128512;.
  std::string out;
  std::size_t runStart = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t cp = 0;
    // Undecodable bytes and characters below U+10000 stay in the current run.
    if (!NextUtf8CodePoint(text, pos, cp) || cp < 0x10000) continue;
    out += HtmlEncode(text.substr(runStart, start - runStart));
    out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    runStart = pos;
  }
  // The run after the last supplementary character, or the whole text when there is none.
  return out + HtmlEncode(text.substr(runStart));
}

std::string LocalDateTime() { return LocaleDateTime(std::time(nullptr)); }

}  // namespace

CHtmlReportFile::~CHtmlReportFile() {
  try {
    Close();
  } catch (const CTextFileException&) {
  }
}

bool CHtmlReportFile::Open(const std::string& path, const std::string& title, const std::string& heading) {
  try {
    Close();
    if (!CTextFileWrite::Open(path, kUtf8)) return false;
    WriteHead(title);
    // Ends the head; the heading goes into h1, encoded like every other argument.
    Write("</head><body>\n<h1>" + EncodeHtml(heading) + "</h1>\n");
    Rule();
    WriteRunInformation();
    return true;
  } catch (const CTextFileException&) {
    return false;
  }
}

void CHtmlReportFile::WriteHead(const std::string& title) {
  Write("<html>\n<head>\n");
  Write(kFirstStyle);
  Write("<title>" + EncodeHtml(title) + "</title>\n");
  Write(kSecondStyle);
}

// The list items go through InfoItem, whose open check always passes here because Open calls this
// only after the file has opened.
void CHtmlReportFile::WriteRunInformation() {
  Write("<ul>");
  InfoItem("Processing Date", LocalDateTime());
  InfoItem("User Name", UserName());
  InfoItem("Computer Name", ComputerName());
  InfoItem("Host Version", HostProgramText());
  // The About box shows the same build date.
  InfoItem("Software Build Date", __DATE__);
  Write("</ul>");
  Rule();
}

bool CHtmlReportFile::Section(std::string_view text) {
  if (!IsOpen()) return false;
  Write("<div class=\"section\">" + EncodeHtml(text) + "</div>\n");
  return true;
}

bool CHtmlReportFile::Paragraph(std::string_view text) {
  if (!IsOpen()) return false;
  Write("<p>" + EncodeHtml(text) + "</p>\n");
  return true;
}

bool CHtmlReportFile::List(const std::vector<std::string>& items) {
  if (!IsOpen()) return false;
  Write("<ol>\n");
  for (const std::string& item : items) Write("<li>" + EncodeHtml(item) + "</li>\n");
  Write("</ol>\n");
  return true;
}

bool CHtmlReportFile::InfoItem(std::string_view label, std::string_view value) {
  if (!IsOpen()) return false;
  Write("<li>" + EncodeHtml(label) + " : " + EncodeHtml(value) + "</li>\n");
  return true;
}

bool CHtmlReportFile::Rule() {
  if (!IsOpen()) return false;
  Write("<hr />\n");
  return true;
}

bool CHtmlReportFile::TableBegin(const std::vector<std::string>& headers, std::string_view cssClass) {
  if (!IsOpen()) return false;
  const std::string encodedClass = EncodeHtml(cssClass);
  // With cssClass empty the table still gets class="" but the header cells get no class.
  const std::string headerStart = encodedClass.empty() ? "<th>" : "<th class=\"" + encodedClass + "\">";
  Write("<table class=\"" + encodedClass + "\"><tr>\n");
  for (const std::string& header : headers) Write(headerStart + EncodeHtml(header) + "</th>");
  Write("</tr>\n");
  return true;
}

bool CHtmlReportFile::RowBegin() {
  if (!IsOpen()) return false;
  Write("<tr>\n");
  return true;
}

bool CHtmlReportFile::Cell(std::string_view text) {
  if (!IsOpen()) return false;
  Write("<td>" + EncodeHtml(text) + "</td>");
  return true;
}

bool CHtmlReportFile::RowEnd() {
  if (!IsOpen()) return false;
  Write("</tr>\n");
  return true;
}

bool CHtmlReportFile::TableEnd() {
  if (!IsOpen()) return false;
  Write("</table>\n");
  return true;
}

// The open check makes repeated calls, such as an explicit Close followed by the destructor, write
// the closing tags only once.
void CHtmlReportFile::Close() {
  if (!IsOpen()) return;
  Write("\n</body>\n</html>\n");
  CTextFileWrite::Close();
}

}  // namespace tessarin
