/*
 * Writes an HTML overview report through a CJobOutputFile. Open creates the file and writes the
 * head and the heading with the input count, output folder, date and user name, then opens a
 * definition list. WriteInput and WriteSubJob add its terms and descriptions, and Close ends the
 * list and the document. The calls must come in that order, since only Close writes the closing
 * tags.
 */
#include "engine/OverviewReport.h"

#include <ctime>

#include "engine/CProcessingReport.h"
#include "util/PdfDates.h"
#include "util/SystemPlaces.h"
#include "util/TextEncoders.h"

namespace tessarin {
void OverviewReport::Write(const std::string& text) { file_.Write(text); }

bool OverviewReport::Open(const std::string& path, int inputCount, const std::string& outputFolder) {
  if (!file_.Open(path, &IncompleteReportNote)) return false;
  Write("<html>\n<head>\n");
  Write("<title>Tessarin&#153; Processing Report</title>");
  Write("<style TYPE=\"text/css\">body {font: 10pt arial } h2 {font: 12pt arial; font-weight: bold}</style><BODY>\n");
  Write("<h1>Tessarin&#153; Processing Report For Multiple Input Files</h1><h2>Total Number of PDF Portfolios "
        "Processed: " +
        std::to_string(inputCount) + "<br/>Output Folder: " + HtmlEncode(outputFolder) + "<br/>\n");
  Write("Processing Date: " + HtmlEncode(LocaleDateTime(std::time(nullptr))) + "<br />");
  Write("User Name: " + HtmlEncode(UserName()) + "</h2>");
  Write("<dl>\n");
  return true;
}

void OverviewReport::WriteInput(int number, const std::string& inputPath) {
  const std::string path = HtmlEncode(inputPath);
  Write("<dt><a href=\"file://" + path + "\">" + std::to_string(number) + ". Input file: " + path +
        "</a></dt><br />\n");
}

void OverviewReport::WriteSubJob(const std::string& folder, const std::string& reportPath, int files,
                                 int attachments) {
  const std::string encodedFolder = HtmlEncode(folder);
  const std::string report = HtmlEncode(reportPath);
  Write("<dd><a href=\"file://" + encodedFolder + "\">Output folder: " + encodedFolder + "</a></dd>\n");
  Write("<dd><a href=\"file://" + report + "\">Processing report: " + report + "</a></dd>\n");
  Write("<dd>Total number of processed files: " + std::to_string(files) + "</dd>\n");
  Write("<dd>Total number of extracted attachments: " + std::to_string(attachments) + "</dd><br />\n");
}

bool OverviewReport::Close() {
  Write("</dl></body>\n");
  Write("</html>\n");
  // The result comes from the output file's Close, so a failed earlier Write also shows here as
  // false.
  return file_.Close();
}

}  // namespace tessarin
