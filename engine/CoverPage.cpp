/*
 * Builds an HTML cover page with the processing time, user, computer, host version, build date, a
 * file link for each input and the output folder, writes it into that folder and tries to turn it
 * into a PDF shown in the host viewer. CoverPageHtml only produces the text, while
 * WriteJobCoverPage chooses the names, writes, converts and reports failures through its optional
 * out-parameter.
 */
#include "engine/CoverPage.h"

#include <ctime>

#include "document/CAcrobatDoc.h"
#include "engine/CProcessingReport.h"
#include "host/Tables.h"
#include "plugin/frame/HostProgram.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/SystemPlaces.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

std::string CoverPageHtml(const std::string& outputFolder, const std::vector<std::string>& inputs) {
  const std::string processed = LocaleDateTime(std::time(nullptr));
  std::string html =
      "<html><head><title></title><style media=\"screen\" type=\"text/css\">body{font-size:medium;font-family:"
      "\"Arial\";}h2{padding:20px;background:#f2f2f2;}</style></head>\n<body>\n<h2>Tessarin Job Cover "
      "Page</h2>\n<p><ul>\n";
  // Every value placed in the markup goes through HtmlEncode, including the paths used inside href
  // attributes.
  html += "<li>Processing Date: " + HtmlEncode(processed) + "</li>";
  html += "<li>User Name: " + HtmlEncode(UserName()) + "</li>";
  html += "<li>Computer Name: " + HtmlEncode(ComputerName()) + "</li>";
  html += "<li>Host Version: " + HtmlEncode(HostProgramText()) + "</li>";
  html += "<li>Software Build Date: " + HtmlEncode(BuildDate()) + "</li>";
  html += "</ul></p>\n<h4>Input File(s):</h4><ol>\n";
  for (const std::string& input : inputs) {
    const std::string path = HtmlEncode(input);
    html += "<li><a href=\"file://" + path + "\">" + path + "</a></li>";
  }
  const std::string folder = HtmlEncode(outputFolder);
  html += "</ol><h4>Output Folder: <a href=\"file://" + folder + "\">" + folder + "</a></h4>\n</body>\n</html>\n";
  return html;
}

}  // namespace

std::string WriteJobCoverPage(const std::string& outputFolder, const std::vector<std::string>& inputs,
                              std::string* failure) {
  // outputFolder is appended to directly, so it must already end with a separator.
  std::string path = outputFolder + "CoverPage.htm";
  MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  std::string reason;
  // The page text passes through ValidUtf8 before writing. When the write fails, nothing is
  // answered and no conversion is tried.
  if (!WriteFileThroughHost(path, "\xEF\xBB\xBF" + ValidUtf8(CoverPageHtml(outputFolder, inputs)), reason)) {
    if (failure) *failure = "Cannot write the cover page " + path + ": " + reason;
    return {};
  }
  CAcrobatDoc document;
  // When the host cannot open or convert the page, the HTML path is the result and failure stays
  // untouched.
  if (!document.OpenOrConvert(path, "txt")) return path;
  std::string pdf = path;
  ChangeExtension(pdf, "pdf");
  MakeUniqueFileName(pdf, UniqueNameStyle::Underscore);
  if (!document.SaveAs(pdf)) {
    if (failure) *failure = "Cannot write the cover page " + pdf + ": " + document.LastError();
    return path;
  }
  // The document is detached from the wrapper and handed to the viewer under the PDF's file name.
  if (host::PDDoc doc = document.Detach()) host::Tables().view->ShowDoc(doc, FileNameOf(pdf));
  return pdf;
}

}  // namespace tessarin
