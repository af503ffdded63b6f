// The portfolio metadata table, written in-process from portfolios built
// here and from the corpus, and "tessarin metadata" run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "engine/CExtractionJob.h"
#include "engine/MetadataExport.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// Three-byte prefix that every exported table starts with; the tests compare it first, then drop
// it with substr(3) before splitting rows.
const std::string kBom = "\xEF\xBB\xBF";

// Splits at each separator and keeps empty pieces, so N separators always give N+1 parts: "a\nb"
// gives {"a","b"}, and "a\n" gives {"a",""}, so a trailing line break would show up as an extra
// empty row.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each search restarts one past the separator just found; the piece after the last separator is
  // pushed after the loop.
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The fields of one CSV line: a quoted field may hold commas and doubled
// quotes.
std::vector<std::string> CsvFields(const std::string& line) {
  // Starts with one empty field, so an empty line yields one empty field and each unquoted comma
  // opens the next field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes, a doubled quote stands for one literal quote, and i skips the second one so
    // it does not toggle quoting; "Costs, ""2024""" in quotes traces to Costs, "2024".
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      // A lone quote only flips the state and is never copied, so the quotes around a field vanish
      // from its text.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The MD5 text filled in by MD5OfFile; it serves both to check hash cells and to prove that inputs
// kept their bytes.
std::string Digest(const std::string& path) {
  std::string digest;
  MD5OfFile(path, digest);
  return digest;
}

using testing::Contains;

// Has python3's minidom parse the file; a nonzero exit status from a parse error or a missing
// interpreter counts as failure, so callers first ask HavePython.
bool XmlParses(const std::string& path) {
  const std::string check =
      "python3 -c 'import sys,xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "' 2>/dev/null";
  return std::system(check.c_str()) == 0;
}

// True when a python3 interpreter runs at all; the XML parse checks are skipped rather than failed
// without one.
bool HavePython() { return std::system("python3 -c '' 2>/dev/null") == 0; }

// Gives a schema field a display name other than its key.
void SetDisplayName(CAcrobatDoc& document, const std::string& key, const std::string& name) {
  // Walks the catalog's Collection dictionary to the Schema entry for the key and stores the
  // display name under "N"; the key must be a schema field made by CreatePortfolio.
  host::CosTable& cos = *host::Tables().cos;
  const host::CosObj catalog = host::Tables().pdModel->DocGetCatalog(document.GetDoc());
  const host::CosObj field = cos.DictGet(cos.DictGet(cos.DictGet(catalog, "Collection"), "Schema"), key);
  cos.DictPut(field, "N", cos.NewString(document.GetDoc(), name));
}

// First.pdf (fields from/to shown as From/To) holds a letter whose
// description has a line break and a ledger without a "to" value;
// Second.pdf (subject/to shown as Subject/To) holds a note. Plain.pdf has no
// files, junk.pdf is no PDF.
class MetadataExportTest : public ::testing::Test {
 protected:
  // Built once for the whole suite; these portfolios are shared read-only inputs, while each
  // Export call writes under its own new folder.
  static void SetUpTestSuite() {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
    WriteFile(Src("letter.txt"), "letter text\n");
    WriteFile(Src("ledger.csv"), "date,amount\n2024-03-01,12.50\n");
    WriteFile(Src("note.txt"), "a note\n");

    CAcrobatDoc first;
    ASSERT_TRUE(first.CreatePortfolio({"from", "to"}));
    SetDisplayName(first, "from", "From");
    SetDisplayName(first, "to", "To");
    // The line break in the description and the padded " Bob " value exercise how the exporter
    // handles line breaks and surrounding blanks.
    ASSERT_TRUE(first.AttachFile(Src("letter.txt"), "Line one\nLine two", {{"from", "Ann"}, {"to", " Bob "}}));
    // The comma and quotes force CSV quoting, and the angle brackets and ampersand force XML
    // entity encoding; the ledger gets no "to" value, so its cell stays empty.
    ASSERT_TRUE(first.AttachFile(Src("ledger.csv"), "Costs, \"2024\"", {{"from", "Carl <c&o>"}}));
    ASSERT_TRUE(first.SaveAs(Path("First.pdf")));

    CAcrobatDoc second;
    ASSERT_TRUE(second.CreatePortfolio({"subject", "to"}));
    SetDisplayName(second, "subject", "Subject");
    SetDisplayName(second, "to", "To");
    ASSERT_TRUE(second.AttachFile(Src("note.txt"), "", {{"subject", "Hi"}, {"to", "Dee"}}));
    ASSERT_TRUE(second.SaveAs(Path("Second.pdf")));

    CAcrobatDoc plain;
    ASSERT_TRUE(plain.CreateNew());
    ASSERT_TRUE(plain.AddBlankPage(-1));
    ASSERT_TRUE(plain.SaveAs(Path("Plain.pdf")));
    // Carries a .pdf name without PDF content, so it must be skipped without failing the job.
    WriteFile(Path("junk.pdf"), "not a pdf");
  }

  static std::string Src(const std::string& name) { return root_ + "/src/" + name; }
  static std::string Path(const std::string& name) { return root_ + "/" + name; }

  // The task-2 job over the inputs, writing to output under a fresh folder.
  CJobResult Export(const std::vector<std::string>& inputs, const std::string& outputName) {
    // A new temp folder on every call keeps the output of an earlier Export in the same test from
    // being read back.
    out_ = testing::MakeTempFolder() + "/out/";
    CJobSettings job;
    job.Task = CJobSettings::kTaskExportMetadata;
    job.OutputFolder = out_;
    job.MergeFilePath = out_ + outputName;
    for (const std::string& input : inputs) job.InputFiles.push_back({input, {}});
    return RunJob(job);
  }

  // The raw dates of the files of a portfolio, by file name.
  static std::map<std::string, CEmbeddedFileInfo> Listed(const std::string& path) {
    CAcrobatDoc document;
    EXPECT_TRUE(document.Open(path));
    std::vector<CEmbeddedFileInfo> list;
    document.ListAllAttachments(list);
    std::map<std::string, CEmbeddedFileInfo> byName;
    // Keyed by the path member, so by file name; two files of the same name would leave only the
    // last.
    for (const CEmbeddedFileInfo& file : list) byName[file.path] = file;
    return byName;
  }

  static inline std::string root_;
  std::string out_;
};

TEST_F(MetadataExportTest, CsvHasFixedColumnsThenCollectionFieldsInOrderFirstMet) {
  // before and after bracket the run, so the creation cell, which falls back to the current time
  // for files without a creation date, can be matched against every second in between.
  const std::time_t before = std::time(nullptr);
  const CJobResult result = Export(
      {Path("First.pdf"), Path("junk.pdf"), Path("Plain.pdf"), Path("missing.pdf"), Path("Second.pdf")}, "table.csv");
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.totalFiles, 3);
  EXPECT_EQ(result.reportPath, out_ + "table.csv");

  const std::string text = ReadFile(out_ + "table.csv");
  ASSERT_EQ(text.substr(0, 3), kBom);
  EXPECT_NE(text.back(), '\n');  // no line break after the last row
  const std::vector<std::string> lines = Split(text.substr(3), '\n');
  // One heading row plus three data rows; because the text ends without a line break, Split yields
  // no empty last piece.
  ASSERT_EQ(lines.size(), 4u) << text;
  // Seven fixed columns come first, then schema display names in the order first met across
  // inputs: From and To from First.pdf, then Subject from Second.pdf, with the shared To listed
  // once.
  EXPECT_EQ(lines[0],
            "Package Name,File Name,Description,Creation Date,Last Modified,File Size (Bytes), MD5 Hash,From,To,"
            "Subject");

  const auto first = Listed(Path("First.pdf"));
  auto expectRow = [&](const std::string& line, const std::string& input, const std::string& name,
                       const std::string& description, const CEmbeddedFileInfo& listed,
                       const std::vector<std::string>& metadata) {
    const std::vector<std::string> fields = CsvFields(line);
    // Every row has the seven fixed fields plus one per metadata column, even when the file's own
    // portfolio lacks that field.
    ASSERT_EQ(fields.size(), 7 + metadata.size()) << line;
    EXPECT_EQ(fields[0], input);
    EXPECT_EQ(fields[1], name);
    EXPECT_EQ(fields[2], description);
    bool creationIsNow = false;  // the files carry no creation date
    // MetadataDateText formats an empty date using t as the fallback time, so the creation cell
    // must equal the text for one of those seconds.
    for (std::time_t t = before; t <= after; ++t) creationIsNow |= fields[3] == MetadataDateText("", t);
    EXPECT_TRUE(creationIsNow) << fields[3];
    // The modification cell comes from the date as listed in the portfolio, formatted with zero as
    // the fallback time.
    EXPECT_EQ(fields[4], MetadataDateText(listed.modificationDate, 0));
    EXPECT_EQ(fields[5], std::to_string(fs::file_size(Src(name))));
    EXPECT_EQ(fields[6], Digest(Src(name)));
    for (std::size_t i = 0; i < metadata.size(); ++i) EXPECT_EQ(fields[7 + i], metadata[i]) << line;
  };
  // The line break of the description became a blank; the value was trimmed.
  expectRow(lines[1], Path("First.pdf"), "letter.txt", "Line one Line two", first.at("letter.txt"), {"Ann", "Bob", ""});
  expectRow(lines[2], Path("First.pdf"), "ledger.csv", "Costs, \"2024\"", first.at("ledger.csv"),
            {"Carl <c&o>", "", ""});
  // Second.pdf has no "from" field, so its From cell is empty; To and Subject follow the heading's
  // order, not Second's schema order.
  expectRow(lines[3], Path("Second.pdf"), "note.txt", "", Listed(Path("Second.pdf")).at("note.txt"), {"", "Dee", "Hi"});
  // In the raw line the description is quoted and its inner quotes are doubled.
  EXPECT_TRUE(Contains(lines[2], ",\"Costs, \"\"2024\"\"\","));
}

TEST_F(MetadataExportTest, XmlSpreadsheetHasItsHeadingAndEncodedCells) {
  const CJobResult result = Export({Path("First.pdf"), Path("Second.pdf")}, "table.xml");
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.totalFiles, 3);
  const std::string text = ReadFile(out_ + "table.xml");
  const std::string heading =
      kBom +
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      "<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n"
      "<ss:Column ss:Width=\"100\"/>\n<ss:Column ss:Width=\"200\"/>\n<ss:Column ss:Width=\"200\"/>\n"
      "<ss:Column ss:Width=\"100\"/>\n<ss:Column ss:Width=\"100\"/>\n<ss:Column ss:Width=\"60\"/>\n"
      "<ss:Column ss:Width=\"120\"/>\n<ss:Column ss:Width=\"200\"/>\n<ss:Column ss:Width=\"200\"/>\n"
      "<ss:Column ss:Width=\"200\"/>\n<ss:Row>\r\n";
  // The heading is fixed down to its mix of \n and \r\n, with ten column widths, one for each
  // column including the three metadata ones.
  ASSERT_EQ(text.substr(0, heading.size()), heading);
  std::string titles;
  for (const char* title :
       {"Portfolio", "Filename", "Description", "Created", "Modified", "Size", "MD5 Hash", "From", "To", "Subject"})
    titles += std::string("<ss:Cell><ss:Data ss:Type=\"String\">") + title + "</ss:Data></ss:Cell>\n";
  // The 11 extra characters are the closing "</ss:Row>\r\n" of the title row.
  EXPECT_EQ(text.substr(heading.size(), titles.size() + 11), titles + "</ss:Row>\r\n");

  // In XML the line break survives as a character reference, where the CSV turned it into a blank.
  EXPECT_TRUE(Contains(text, "<ss:Data ss:Type=\"String\">Line one&#10;Line two</ss:Data>"));
  EXPECT_TRUE(Contains(text, "<ss:Data ss:Type=\"String\">Carl &lt;c&amp;o&gt;</ss:Data>"));
  // Size cells are typed Number rather than String.
  EXPECT_TRUE(Contains(text, "<ss:Cell><ss:Data ss:Type=\"Number\">" + std::to_string(fs::file_size(Src("note.txt"))) +
                                 "</ss:Data></ss:Cell>\n"));
  const std::string end = "</ss:Row>\r\n</ss:Table>\n</ss:Worksheet></ss:Workbook>\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  if (HavePython()) {
    EXPECT_TRUE(XmlParses(out_ + "table.xml"));
  }
}

// Only an exact lower-case ".xml" selects XML; "TABLE.XML" and ".txt" both give CSV, seen in the
// 15 characters that hold the 3-byte prefix plus "Package Name".
TEST_F(MetadataExportTest, FormatFollowsTheExactLowerCaseExtension) {
  ASSERT_TRUE(Export({Path("Second.pdf")}, "TABLE.XML").success);
  EXPECT_EQ(ReadFile(out_ + "TABLE.XML").substr(0, 15), kBom + "Package Name");
  ASSERT_TRUE(Export({Path("Second.pdf")}, "table.txt").success);
  EXPECT_EQ(ReadFile(out_ + "table.txt").substr(0, 15), kBom + "Package Name");
}

// With no schema fields, both the heading and the data row stop at the seven fixed columns.
TEST_F(MetadataExportTest, PortfolioWithoutMetadataGivesSevenColumns) {
  CAcrobatDoc bare;
  ASSERT_TRUE(bare.CreatePortfolio({}));
  ASSERT_TRUE(bare.AttachFile(Src("note.txt"), "plain"));
  const std::string path = testing::MakeTempFolder() + "/Bare.pdf";
  ASSERT_TRUE(bare.SaveAs(path));
  ASSERT_TRUE(Export({path}, "bare.csv").success);
  const std::vector<std::string> lines = Split(ReadFile(out_ + "bare.csv").substr(3), '\n');
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(CsvFields(lines[0]).size(), 7u) << lines[0];
  EXPECT_EQ(CsvFields(lines[1]).size(), 7u) << lines[1];
}

TEST_F(MetadataExportTest, FailuresLeaveInputsAlone) {
  // No output path.
  EXPECT_FALSE(Export({Path("First.pdf")}, "").success);
  // A file where the output folder should be.
  const std::string home = testing::MakeTempFolder();
  // A plain file takes the path where the output folder would go, so the folder cannot be made;
  // the file's content must stay as it was.
  WriteFile(home + "/blocked", "x");
  CJobSettings job;
  job.Task = CJobSettings::kTaskExportMetadata;
  job.OutputFolder = home + "/blocked/";
  job.MergeFilePath = home + "/blocked/table.csv";
  job.InputFiles.push_back({Path("First.pdf"), {}});
  EXPECT_FALSE(RunJob(job).success);
  EXPECT_EQ(ReadFile(home + "/blocked"), "x");
  // The output named as one of the inputs: the input keeps its content.
  fs::copy_file(Path("First.pdf"), home + "/Input.pdf");
  const std::string before = Digest(home + "/Input.pdf");
  job.OutputFolder = home;
  // The output path equals the only input, so the job must refuse rather than overwrite it, shown
  // by the unchanged digest.
  job.MergeFilePath = home + "/Input.pdf";
  job.InputFiles = {{home + "/Input.pdf", {}}};
  EXPECT_FALSE(RunJob(job).success);
  EXPECT_EQ(Digest(home + "/Input.pdf"), before);
}

TEST_F(MetadataExportTest, CorpusPortfoliosExportInBothForms) {
  // TESSARIN_CORPUS is a compile-time path; the test is skipped when its portfolio folder is
  // absent.
  const std::string corpus = std::string(TESSARIN_CORPUS) + "/portfolio";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
  std::vector<std::string> inputs;
  for (const auto& entry : fs::directory_iterator(corpus))
    if (entry.path().extension() == ".pdf") inputs.push_back(entry.path().string());
  const CJobResult csv = Export(inputs, "corpus.csv");
  ASSERT_TRUE(csv.success);
  EXPECT_GT(csv.totalFiles, 0);
  const std::vector<std::string> lines = Split(ReadFile(out_ + "corpus.csv").substr(3), '\n');
  // One row per counted file plus the heading row.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(csv.totalFiles) + 1);
  // The package's schema field "Index" is a collection item value.
  EXPECT_TRUE(Contains(lines[0], ",Index")) << lines[0];
  const CJobResult xml = Export(inputs, "corpus.xml");
  ASSERT_TRUE(xml.success);
  // Both formats must count the same files.
  EXPECT_EQ(xml.totalFiles, csv.totalFiles);
  if (HavePython()) {
    EXPECT_TRUE(XmlParses(out_ + "corpus.xml"));
  }
}

// "tessarin metadata" as typed by a user; -o names the output folder, and
// the table is proposed under the first input's name.
TEST_F(MetadataExportTest, CommandLineWritesTheTableAndAsksToOpenIt) {
  // The XDG folders point into a fresh temp folder, so the program's config and data writes stay
  // out of the user's own folders.
  const std::string home = testing::MakeTempFolder();
  const std::map<std::string, std::string> environment = {{"XDG_CONFIG_HOME", home + "/config"},
                                                          {"XDG_DATA_HOME", home + "/data"}};
  // "--no" answers every question with no, so the offer to open the table is declined; the table
  // takes the first input's stem, First.csv, inside the -o folder.
  testing::ProgramResult result = testing::RunTessarin(
      {"--no", "metadata", "-o", home + "/out", Path("First.pdf"), Path("Second.pdf")}, environment);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Metadata for 2 portfolio(s) has been successefully exported.\nDo you want to open output file for "
            "viewing? No\n");
  const std::vector<std::string> lines = Split(ReadFile(home + "/out/First.csv").substr(3), '\n');
  // Two rows from First, one from Second, plus the heading; the last row is Second's note.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(CsvFields(lines[3])[1], "note.txt");

  // Run again: the table exists, and declining to replace it stops the
  // command with the table untouched.
  WriteFile(home + "/out/First.csv", "kept");
  // Declining the replacement must end with exit code 2 and leave the "kept" text in place.
  result = testing::RunTessarin({"--no", "metadata", "-o", home + "/out", Path("First.pdf")}, environment);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_TRUE(Contains(result.out, "First.csv already exists.\nDo you want to replace it? No")) << result.out;
  EXPECT_EQ(ReadFile(home + "/out/First.csv"), "kept");

  // "--yes" allows the replacement, so the table is written again with the real rows.
  result = testing::RunTessarin({"--yes", "metadata", "-o", home + "/out", Path("First.pdf")}, environment);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(ReadFile(home + "/out/First.csv"), "letter.txt"));

  // A portfolio saved as Case.csv: the proposed table would be the input
  // itself, which is refused even when replacing is allowed.
  fs::copy_file(Path("First.pdf"), home + "/Case.csv");
  // The input's stem gives Case.csv in the same folder, which is the input itself; the refusal
  // keeps its digest equal to that of First.pdf, from which it was copied.
  result = testing::RunTessarin({"--yes", "metadata", "-o", home, home + "/Case.csv"}, environment);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Contains(result.err, "The output file cannot be one of the input files.")) << result.err;
  EXPECT_EQ(Digest(home + "/Case.csv"), Digest(Path("First.pdf")));
}

}  // namespace
}  // namespace tessarin
