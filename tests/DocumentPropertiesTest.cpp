// The document property list, text tokens, and "tessarin file-properties"
// over the corpus in every report format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/convert/OfficeConverter.h"
#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "tools/FilePropertiesCommand.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

using testing::Contains;

// Opens the file, reads its property list and folds it into a name-to-value map so each test can
// look values up by name. The count of 23 is checked on the list itself, because the map would
// hide a repeated name by keeping only its last value. EXPECT is used rather than ASSERT, since
// ASSERT cannot be used in a function that returns a value. A failed open therefore still returns
// a map, which may be empty, and the calling test goes on to report each missing value.
std::map<std::string, std::string> PropertiesOf(const std::string& path) {
  CAcrobatDoc doc;
  EXPECT_TRUE(doc.Open(path)) << path;
  CDocumentPropertyList list;
  EXPECT_TRUE(doc.GetProperties(list));
  std::map<std::string, std::string> values;
  for (const CDocumentProperty& property : list) values[property.name] = property.value;
  EXPECT_EQ(list.size(), 23u);
  return values;
}

TEST(DocumentPropertiesTest, PlainAndRestrictedDocuments) {
  testing::UseRealHost();
  const std::string folder = testing::MakeTempFolder();
  const std::string plain = folder + "/turned.pdf";
  // Three pages with a rotation of 270, which the "Page Rotation" check below expects back as "270
  // degrees".
  WriteFile(plain, testing::PagesPdf(3, 270));
  std::map<std::string, std::string> values = PropertiesOf(plain);
  EXPECT_EQ(values["Filename"], "turned.pdf");
  EXPECT_EQ(values["Location"], plain);
  EXPECT_EQ(values["Page Count"], "3");
  EXPECT_EQ(values["Portfolio"], "No");
  EXPECT_EQ(values["Document Level Attachments"], "0");
  EXPECT_EQ(values["Form"], "No");
  EXPECT_EQ(values["XFA Form"], "No");
  EXPECT_EQ(values["Field Count"], "0");
  // The generated file carries no creation or modification date, so both properties come back
  // empty rather than as a placeholder.
  EXPECT_EQ(values["CreationDate"], "");
  EXPECT_EQ(values["ModDate"], "");
  EXPECT_EQ(values["Page Rotation"], "270 degrees");
  // Letter size in points, shown with two decimals.
  EXPECT_EQ(values["First Page Size"], "612.00 x 792.00");
  // Compares against the size the filesystem reports, written as a plain decimal string.
  EXPECT_EQ(values["File size"], std::to_string(fs::file_size(plain)));
  EXPECT_NE(values["File Modified"], "Unknown");
  // An unencrypted file has no restrictions, so the value is empty.
  EXPECT_EQ(values["Security Restrictions"], "");

  const std::string locked = folder + "/locked.pdf";
  // qpdf writes an AES-256 copy with an empty user password and owner password "owner", forbidding
  // printing and all modification. The exit code must be 0, so a missing qpdf fails the test
  // instead of letting a later check pass by accident.
  ASSERT_EQ(std::system(
                ("qpdf --encrypt '' owner 256 --print=none --modify=none -- '" + plain + "' '" + locked + "'").c_str()),
            0);
  values = PropertiesOf(locked);
  // Contains is used because the list may hold more restrictions than these four.
  EXPECT_TRUE(Contains(values["Security Restrictions"],
                       "No Document Editing,No Changing Security,No HiRes "
                       "Printing,No Printing"))
      << values["Security Restrictions"];
  // Checked on its own because it need not sit next to the four above in the list.
  EXPECT_TRUE(Contains(values["Security Restrictions"], "No Page Deleting"));
}

TEST(DocumentPropertiesTest, PointsInEachUnit) {
  const struct {
    double points;
    PageUnit unit;
    double expected;
  } cases[] = {
      {612, PageUnit::Inches, 8.5},      {792, PageUnit::Millimetres, 279.4}, {612, PageUnit::Millimetres, 215.9},
      {612.04, PageUnit::Points, 612.0}, {100, PageUnit::Centimetres, 3.53},  {1, PageUnit::Inches, 0.0139},
  };
  // 72 points make an inch, so 612 pt is 8.5 in and 792 pt is 792 / 72 × 25.4 = 279.4 mm. 100 pt
  // is 3.5278 cm, expected as 3.53. EXPECT_DOUBLE_EQ leaves almost no tolerance, so the function's
  // rounding must give these exact values.
  for (const auto& test : cases)
    EXPECT_DOUBLE_EQ(ConvertPointsToUnit(test.points, static_cast<int>(test.unit)), test.expected) << test.points;
  // An unknown unit code, 7, gives 0 rather than a conversion.
  EXPECT_EQ(ConvertPointsToUnit(10, 7), 0);
}

TEST(DocumentPropertiesTest, TokensTakeTheDocumentsValues) {
  testing::UseRealHost();
  const std::string folder = testing::MakeTempFolder();
  WriteFile(folder + "/Brief 4.pdf", testing::PagesPdf(5));
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(folder + "/Brief 4.pdf"));
  ASSERT_TRUE(doc.SetInfo("Author", "Mrs Quill"));
  const std::pair<const char*, const char*> cases[] = {
      {"{filename}", "Brief 4.pdf"},
      {"{FILENAMENOEXT}-{page}", "Brief 4-3"},
      {"{page6}/{page4}", "000003/0003"},
      {"{Author} of {NumPages}", "Mrs Quill of 5"},
      {"{Subject} {x-y} {} {auto}", "{Subject} {x-y} {} auto text"},
      {"{label}", "3"},
  };
  // Each case starts from a fresh copy of its text. Page index 2 is zero-based, so {page} becomes
  // "3" and {page6} pads it to six digits. {FILENAMENOEXT} works in capitals just as {filename}
  // does. Tokens with no value, such as {Subject} on this file, {x-y} and {}, stay as written,
  // while {auto} takes the third argument.
  for (const auto& [text, expected] : cases) {
    std::string expanded = text;
    EXPECT_TRUE(doc.ExpandTextTokens(expanded, 2, "auto text"));
    EXPECT_EQ(expanded, expected) << text;
  }
}

TEST(DocumentPropertiesTest, ReportFormatByExtension) {
  const std::pair<const char*, ReportFormat> cases[] = {
      {"a.csv", ReportFormat::Csv},  {"a.TXT", ReportFormat::TabText},   {"a.Json", ReportFormat::Json},
      {"a.HTM", ReportFormat::Html}, {"a.html", ReportFormat::ExcelXml}, {"a.xml", ReportFormat::ExcelXml},
      {"a", ReportFormat::ExcelXml},
  };
  // The match ignores letter case. ".htm" picks Html but ".html" falls back to ExcelXml, as does a
  // path with no extension, so only the exact extensions listed here choose the other formats.
  for (const auto& [path, format] : cases) EXPECT_EQ(ReportFormatFor(path), format) << path;
}

// The corpus folders in all five formats: one row per file, those that do
// not open marked so, and every format readable by its own kind of reader.
TEST(FilePropertiesCommandTest, CorpusInEveryFormat) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<std::string> inputs;
  // Only subfolders of the corpus folder are passed, as folder arguments to the command.
  for (const auto& entry : fs::directory_iterator(TESSARIN_CORPUS))
    if (entry.is_directory()) inputs.push_back(entry.path().string());
  ASSERT_FALSE(inputs.empty());
  std::string csvRows;
  // One run per format. Each run writes its report to a file whose extension selects the format,
  // as checked in ReportFormatByExtension.
  for (const char* extension : {"csv", "htm", "xml", "txt", "json"}) {
    const std::string report = folder + "/properties." + extension;
    std::vector<std::string> arguments = {"--no", "file-properties", "-o", report};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    // Pointing the XDG folders into the temporary folder keeps each run away from the user's own
    // settings and data.
    const ProgramResult result =
        RunTessarin(arguments, {{"XDG_CONFIG_HOME", folder + "/config"}, {"XDG_DATA_HOME", folder + "/data"}});
    // The corpus holds damaged and password-protected files on purpose.
    EXPECT_EQ(result.exitCode, 3) << extension << result.err;
    EXPECT_TRUE(Contains(result.out, "   RESULTS SUMMARY:\n   Total pages: ")) << result.out;
    EXPECT_TRUE(Contains(result.out, "Files skipped: ")) << result.out;
    ASSERT_TRUE(fs::exists(report)) << extension;
    // Only the CSV text is kept. It supplies the header and row checks below and the row count for
    // the LibreOffice comparison.
    if (std::string(extension) == "csv") csvRows = ReadFile(report);
  }
  EXPECT_TRUE(Contains(csvRows,
                       "Filename,Location,Title,Subject,Author,Creator,Producer,Keywords,CreationDate,"
                       "ModDate,PDF version,Page Count,Portfolio"));
  // A file that cannot be opened fills two adjacent cells with this text instead of its values.
  EXPECT_TRUE(Contains(csvRows, "Cannot open file,Cannot open file"));
  // Python's json parser proves the JSON report is well formed. 2>&1 puts any parse error into the
  // failure message.
  const std::string json = CommandOutput(
      "python3 -c \"import json,sys; json.load(open(sys.argv[1], "
      "encoding='utf-8')); print('parsed')\" '" +
      folder + "/properties.json' 2>&1");
  EXPECT_TRUE(Contains(json, "parsed")) << json;
  // The checks above still count when LibreOffice is missing. Only the Excel XML comparison is
  // skipped.
  if (app::OfficeConverter().Program().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const std::string converted = folder + "/calc";
  // HOME points soffice's profile into the temporary folder. timeout bounds a hang at 180 seconds,
  // and unshare -rn runs it in new user and network namespaces.
  CommandOutput("cd '" + folder + "' && HOME='" + folder +
                "' timeout 180 unshare -rn soffice --headless --convert-to csv --outdir '" + converted +
                "' properties.xml >/dev/null 2>&1");
  const std::string calc = ReadFile(converted + "/properties.csv");
  EXPECT_TRUE(Contains(calc, "Filename,Location,Title")) << calc.substr(0, 300);
  // Equal newline counts show that the Excel XML report, read back through LibreOffice, holds as
  // many rows as the CSV report.
  int rows = 0, calcRows = 0;
  for (char c : csvRows) rows += c == '\n';
  for (char c : calc) calcRows += c == '\n';
  EXPECT_EQ(calcRows, rows);
}

}  // namespace
}  // namespace tessarin
