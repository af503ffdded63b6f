// The processing report's rows, texts and encodings.
#include <ctime>

#include <gtest/gtest.h>

#include "engine/CProcessingReport.h"
#include "engine/InputTables.h"
#include "tests/support/RunProgram.h"

namespace tessarin {
namespace {

using testing::ReadFile;

// Writes one row into a fresh report in a new temporary folder, closes it, and returns the HTML
// text and the CSV text joined by a "---" line, so one find() can check either file. A parent path
// is passed only for attachments. The final 2 shows up in the row's last HTML cell and after the
// name fields in the CSV.
std::string WriteRows(const CEmbeddedFileInfo& record, bool attachment, bool kept) {
  const std::string folder = testing::MakeTempFolder();
  CProcessingReport report;
  EXPECT_TRUE(report.Open(folder + "/report.htm"));
  report.WriteFileRow(record, attachment, kept, "/in/case.pdf", attachment ? "/out/parent.pdf" : "", 2);
  report.Close();
  return ReadFile(folder + "/report.htm") + "\n---\n" + ReadFile(folder + "/report.csv");
}

TEST(ProcessingReportTest, RowsEncodeNamesLinksAndValues) {
  CEmbeddedFileInfo record;
  record.path = "/out/my report-1.pdf";
  record.name = "my report-1.pdf";
  record.description = "<b> costs 5€, \"net\"";
  record.size = 1234;
  record.checksum = "0123456789abcdef0123456789abcdef";
  record.creationDate = "D:20240305140000";

  const std::string kept = WriteRows(record, false, true);
  // The link target percent-encodes the space and the hyphen (%20, %2d) while the shown name stays
  // plain. In the description, angle brackets and the euro sign become numeric entities, but
  // quotes and commas are left as they are.
  EXPECT_NE(kept.find("<tr><td><A href=\"my%20report%2d1.pdf\">my report-1.pdf</A></td><td>my report-1.pdf&nbsp;</td>"
                      "<td>&#60;b&#62; costs 5&#8364;, \"net\"</td>"),
            std::string::npos)
      << kept;
  EXPECT_NE(kept.find("<td>1234</td><td>0123456789abcdef0123456789abcdef</td><td>2</td></tr>\n"), std::string::npos);
  // CSV twin: quoted where a comma or quote stands, quotes doubled.
  EXPECT_NE(kept.find("/in/case.pdf,/out/my report-1.pdf,my report-1.pdf,\"<b> costs 5€, \"\"net\"\"\","),
            std::string::npos)
      << kept;

  const std::string deleted = WriteRows(record, true, false);
  // A row that was not kept gets no link, and its cells carry class "a".
  EXPECT_NE(deleted.find("<tr><td class=\"a\">my report-1.pdf</td><td class=\"a\">my report-1.pdf&nbsp;</td>"),
            std::string::npos)
      << deleted;
  // An attachment's CSV row ends with the 2 and then the parent path.
  EXPECT_NE(deleted.find(",2,/out/parent.pdf\n"), std::string::npos);
}

TEST(ProcessingReportTest, LetterAndDatesAsWritten) {
  CEmbeddedFileInfo record;
  record.path = "/out/Ωmega é.txt";
  const std::string rows = WriteRows(record, false, false);
  // Letters outside ASCII in a name are written as they stand, not as entities.
  EXPECT_NE(rows.find("<tr><td>Ωmega é.txt</td>"), std::string::npos) << rows;
  // An empty creation date prints the time of writing.
  const std::time_t now = std::time(nullptr);
  // An unreadable creation date falls back just as an empty one does, so both give the same text
  // for the same moment.
  EXPECT_EQ(ReportDate("", now), ReportDate("D:garbage", now));
  EXPECT_NE(ReportDate("D:20240305140000", now), ReportDate("", now));
}

TEST(ProcessingReportTest, ElapsedTimeCountsWholeHours) {
  // Each part is padded to two digits, so 189 seconds reads as 00, 03 and 09.
  EXPECT_EQ(ElapsedText(0), "00 hours, 00 minutes, 00 seconds");
  EXPECT_EQ(ElapsedText(3 * 60 + 9), "00 hours, 03 minutes, 09 seconds");
  // A job of 25 hours says so instead of "01 hours".
  EXPECT_EQ(ElapsedText(25 * 3600 + 3 * 60 + 9), "25 hours, 03 minutes, 09 seconds");
}

TEST(ProcessingReportTest, MetadataColumnsInOrderOfFirstAppearance) {
  CEmbeddedFileInfo first;
  first.metadata = {{"Subject", "a"}, {"From", "b"}};
  CEmbeddedFileInfo second;
  second.metadata = {{"To", "c"}, {"Subject", "d"}};
  // Keys keep the order in which they first appear across records; the repeated "Subject" is
  // listed once, and the two fixed columns always come last.
  EXPECT_EQ(MetadataColumns({first, second}),
            (std::vector<std::string>{"Subject", "From", "To", "Sequence ID", "File ID"}));
  // A known column maps to its field name, and a name without a mapping, such as "Bcc", gives an
  // empty string.
  EXPECT_EQ(MasterFileField("Folder Location"), "DP_Original_Location_k");
  EXPECT_EQ(MasterFileField("Bcc"), "");
}

}  // namespace
}  // namespace tessarin
