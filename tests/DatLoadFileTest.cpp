// The DAT load file: read back by a strict reader, on awkward values and on
// an extraction and a TIFF/text export of real portfolios and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>

#include "engine/DatLoadFile.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "util/Checksums.h"
#include "util/PdfDates.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;

// Field separator and text qualifier as byte strings; the qualifier is two bytes, so every
// comparison below uses its size rather than one char.
const std::string kSeparator = "\x14";
const std::string kQualifier = "\xC3\xBE";
const std::string kBom = "\xEF\xBB\xBF";

// Splits one line (without its CR LF) into values: every value between
// qualifiers, a doubled qualifier standing for one, values separated by the
// separator. False for anything else.
bool ReadDatLine(const std::string& line, std::vector<std::string>& values) {
  values.clear();
  std::size_t at = 0;
  for (;;) {
    // Every value, the first and the last included, must open with the qualifier; an empty line
    // fails here too, since nothing matches at position 0.
    if (line.compare(at, kQualifier.size(), kQualifier) != 0) return false;
    at += kQualifier.size();
    std::string value;
    for (;;) {
      // Reaching the end inside a value means its closing qualifier is missing.
      if (at >= line.size()) return false;
      if (line.compare(at, kQualifier.size(), kQualifier) == 0) {
        at += kQualifier.size();
        // A qualifier not followed by another closes the value; a doubled one stands for one
        // qualifier inside it, so qualifier, a, qualifier, qualifier, b, qualifier reads as "a",
        // qualifier, "b".
        if (line.compare(at, kQualifier.size(), kQualifier) != 0) break;
        at += kQualifier.size();
        value += kQualifier;
        continue;
      }
      // The strict reader takes no raw CR or LF inside a value; DatValueTest expects the writer to
      // have replaced them.
      if (line[at] == '\r' || line[at] == '\n') return false;
      value += line[at++];
    }
    values.push_back(std::move(value));
    // A closed value at the very end finishes the line; otherwise only the separator may follow,
    // and the loop expects the next qualified value after it.
    if (at == line.size()) return true;
    if (line.compare(at, kSeparator.size(), kSeparator) != 0) return false;
    at += kSeparator.size();
  }
}

// A whole file: byte-order mark, CR LF after every line, the header row of
// the fields, then rows of as many values, each as field -> value.
std::vector<std::map<std::string, std::string>> ReadDat(const std::string& content) {
  std::vector<std::map<std::string, std::string>> rows;
  // The failure is recorded but parsing goes on from just after where the mark should be, so a
  // missing mark does not hide other faults.
  EXPECT_EQ(content.compare(0, kBom.size(), kBom), 0) << "no byte-order mark";
  // The file must end in CR LF, so the last row is terminated like every other.
  EXPECT_TRUE(content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0);
  std::vector<std::string> header;
  std::size_t at = kBom.size();
  while (at < content.size()) {
    const std::size_t end = content.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF";
      break;
    }
    const std::string line = content.substr(at, end - at);
    at = end + 2;
    std::vector<std::string> values;
    // A bad line is reported and skipped, so the remaining rows are still checked.
    if (!ReadDatLine(line, values)) {
      ADD_FAILURE() << "malformed line: " << line;
      continue;
    }
    // The first well-formed line is taken as the header and must equal DatFields() in order.
    if (header.empty()) {
      header = values;
      EXPECT_EQ(header, DatFields());
      continue;
    }
    // A row with another count is flagged, and only the columns both have are mapped; a later at()
    // on a missing field then throws and fails the test.
    EXPECT_EQ(values.size(), header.size()) << line;
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < values.size() && i < header.size(); ++i) row[header[i]] = values[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

// RFC 4180 records: quoted fields may hold commas, quotes and line breaks.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Starts with one empty record so the first field has somewhere to go.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  std::size_t i = text.compare(0, kBom.size(), kBom) == 0 ? kBom.size() : 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one quote character and a single one ends the quoting;
      // characters after it still join the same field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // CR LF, a lone CR and a lone LF each end a record; the LF after a CR is consumed so CR LF
      // does not leave an empty record between.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      records.back().push_back(std::move(field));
      field.clear();
      records.emplace_back();
    } else {
      field += c;
    }
  }
  // A final line break leaves an empty record after it, which is removed.
  if (records.back().empty()) records.pop_back();
  return records;
}

// One value written in the middle of a three-value line, paired with what the strict reader must
// get back.
struct AwkwardValue {
  const char* name;
  std::string value;
  std::string read;  // as a strict reader gets it back
};

class DatValueTest : public ::testing::TestWithParam<AwkwardValue> {};

// "A" and "Z" around the value show it neither swallowed nor split a separator; the CR LF is
// stripped because ReadDatLine takes a line without it.
TEST_P(DatValueTest, ReadsBackWhole) {
  const std::string line = DatLine({"A", GetParam().value, "Z"});
  ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
  std::vector<std::string> values;
  ASSERT_TRUE(ReadDatLine(line.substr(0, line.size() - 2), values)) << line;
  EXPECT_EQ(values, (std::vector<std::string>{"A", GetParam().read, "Z"}));
}

// Line breaks of every kind become one replacement sequence each, CR LF counting once; separators
// and qualifiers inside a value and well-formed non-ASCII text come back whole, while an
// ill-formed byte comes back as a different, well-formed sequence.
INSTANTIATE_TEST_SUITE_P(
    Awkward, DatValueTest,
    ::testing::Values(AwkwardValue{"Empty", "", ""}, AwkwardValue{"LineFeed", "one\ntwo", "one\xC2\xAEtwo"},
                      AwkwardValue{"CarriageReturnLineFeed", "one\r\ntwo\r\n", "one\xC2\xAEtwo\xC2\xAE"},
                      AwkwardValue{"CarriageReturn", "one\rtwo", "one\xC2\xAEtwo"},
                      AwkwardValue{"Separator", "a\x14z", "a\x14z"},
                      AwkwardValue{"Qualifier", "\xC3\xBE" "a\xC3\xBE\xC3\xBE", "\xC3\xBE" "a\xC3\xBE\xC3\xBE"},
                      AwkwardValue{"QualifierBeforeSeparator", "a\xC3\xBE\x14\xC3\xBE" "b",
                                   "a\xC3\xBE\x14\xC3\xBE" "b"},
                      AwkwardValue{"NonAscii", "\xCF\x80 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x8E",
                                   "\xCF\x80 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x8E"},
                      AwkwardValue{"IllFormedUtf8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"}),
    [](const ::testing::TestParamInfo<AwkwardValue>& info) { return std::string(info.param.name); });

// Head, an attachment with one of its own, and a second attachment.
TEST(DatFamilyTest, SpansTheFamilyAndNamesParentsAndAttachments) {
  // Parents are indices into the vector, -1 for none: D1 heads the family, D2 and D4 are its
  // attachments, and D3 is attached to D2.
  std::vector<DatDocument> family(4);
  const char* ids[] = {"D1", "D2", "D3", "D4"};
  const int parents[] = {-1, 0, 1, 0};
  for (std::size_t i = 0; i < family.size(); ++i) {
    family[i].begBates = ids[i];
    family[i].endBates = std::string(ids[i]) + "-end";
    family[i].parent = parents[i];
    family[i].fileName = "file.Msg";
  }
  // DatFamilyLines gives only the rows, so the mark and the header line are added to make a whole
  // file for ReadDat.
  const auto rows = ReadDat(kBom + DatLine(DatFields()) + DatFamilyLines(family, "Jane Roe"));
  ASSERT_EQ(rows.size(), 4u);
  const char* parentIds[] = {"", "D1", "D2", "D1"};
  // ATTACHIDS lists only a document's direct children, joined by ';' in order; BEGATTACH and
  // ENDATTACH on every row span the whole family, from the head's begin ID to the last member's
  // end ID.
  const char* attachIds[] = {"D2;D4", "D3", "", ""};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("BEGATTACH"), "D1");
    EXPECT_EQ(rows[i].at("ENDATTACH"), "D4-end");
    EXPECT_EQ(rows[i].at("PARENTID"), parentIds[i]);
    EXPECT_EQ(rows[i].at("ATTACHIDS"), attachIds[i]);
    EXPECT_EQ(rows[i].at("CUSTODIAN"), "Jane Roe");
    // "file.Msg" gives "Msg": the extension loses its dot and keeps its case.
    EXPECT_EQ(rows[i].at("FILEEXT"), "Msg");
  }
}

// Sorting fixes the argument order, and so the IDs given out, whatever order the directory listing
// returns.
std::vector<std::string> CorpusFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  for (const std::string& folder : folders)
    for (const auto& entry : fs::directory_iterator(std::string(TESSARIN_CORPUS) + "/" + folder))
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// timegm reads the parsed fields as UTC whatever TZ is set, the inverse of the trailing "Z" form.
std::time_t FromIso(const std::string& iso) {
  std::tm utc{};
  std::istringstream(iso) >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
  return timegm(&utc);
}

// Every row a file of the report, with its values; families whole.
TEST(DatLoadFileTest, ExtractionOfPortfoliosAndMessagesLoadsStrictly) {
  const std::string out = testing::MakeTempFolder() + "/out";
  std::vector<std::string> arguments = {"--no", "extract", "-o", out, "--dat", "--custodian=Jane Roe", "--no-convert"};
  for (const std::string& file : CorpusFiles({"portfolio", "msg"})) arguments.push_back(file);
  const ProgramResult result = RunTessarin(arguments);
  // Status 3 is accepted because a run in which some corpus files fail still writes the rest.
  ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 3) << result.err;

  const auto rows = ReadDat(ReadFile(out + "/ConcordanceLoadFile.dat"));
  const auto csv = ReadCsv(ReadFile(out + "/PDF Portfolio Extraction Report.csv"));
  ASSERT_GT(csv.size(), 1u);
  std::map<std::string, std::vector<std::string>> reportRows;  // by file path
  for (std::size_t i = 1; i < csv.size(); ++i) {
    // Each report record has ten columns; column 1 is the full path, used as the key that DAT rows
    // are matched by through NATIVEPATH.
    ASSERT_EQ(csv[i].size(), 10u);
    reportRows[csv[i][1]] = csv[i];
  }
  // Without conversion every report row is a document.
  ASSERT_EQ(rows.size(), csv.size() - 1);

  std::map<std::string, const std::map<std::string, std::string>*> byId;
  // BEGBATES must be unique; byId keeps pointers into rows, which is not resized afterwards, so
  // they stay valid.
  for (const auto& row : rows) EXPECT_TRUE(byId.emplace(row.at("BEGBATES"), &row).second) << row.at("BEGBATES");
  const std::regex iso("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
  int families = 0;
  int attached = 0;
  int messages = 0;
  std::string head;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.at("BEGBATES") + " " + row.at("NATIVEPATH"));
    EXPECT_EQ(row.at("CUSTODIAN"), "Jane Roe");
    // NATIVEPATH is relative to the output folder.
    const std::string path = out + "/" + row.at("NATIVEPATH");
    ASSERT_TRUE(reportRows.count(path)) << path;
    const std::vector<std::string>& report = reportRows[path];
    EXPECT_EQ(row.at("FILENAME"), report[2]);
    EXPECT_EQ(row.at("FILESIZE"), report[6]);
    EXPECT_EQ(row.at("MD5HASH"), report[7]);
    std::string digest;
    ASSERT_TRUE(MD5OfFile(path, digest));
    // The hash must match the report and also a digest computed afresh from the extracted file.
    EXPECT_EQ(row.at("MD5HASH"), digest);
    // Dates are optional; when present they must be ISO UTC and, shown again in local time, equal
    // the report's created (4) and modified (5) columns.
    for (const auto& [field, column] : {std::pair<std::string, std::size_t>{"DATECREATED", 4}, {"DATEMODIFIED", 5}})
      if (!row.at(field).empty()) {
        EXPECT_TRUE(std::regex_match(row.at(field), iso)) << row.at(field);
        EXPECT_EQ(LocaleDateTime(FromIso(row.at(field))), report[column]) << field;
      }
    // A family's rows follow each other, its head first.
    if (row.at("PARENTID").empty()) {
      ++families;
      head = row.at("BEGBATES");
      EXPECT_EQ(row.at("BEGATTACH"), head);
    } else {
      ++attached;
      ASSERT_TRUE(byId.count(row.at("PARENTID")));
      const auto& parent = *byId[row.at("PARENTID")];
      EXPECT_EQ(row.at("BEGATTACH"), head);
      EXPECT_EQ(row.at("ENDATTACH"), parent.at("ENDATTACH"));
      // Wrapping in ';' makes the find match whole IDs only, so "D2" is not found inside ";D21;".
      const std::string siblings = ";" + parent.at("ATTACHIDS") + ";";
      EXPECT_NE(siblings.find(";" + row.at("BEGBATES") + ";"), std::string::npos);
      // The report names a parent document too.
      EXPECT_FALSE(report[9].empty());
    }
    // The last row of a family is followed by the end of the file or a new head, and its ENDBATES
    // must close the family's range.
    const bool lastOfFamily = i + 1 == rows.size() || rows[i + 1].at("PARENTID").empty();
    if (lastOfFamily) {
      EXPECT_EQ(row.at("ENDATTACH"), row.at("ENDBATES"));
    }
    // A subject or sender marks a message row; DATESENT may be empty but must be ISO UTC when set.
    if (!row.at("SUBJECT").empty() || !row.at("FROM").empty()) {
      ++messages;
      if (!row.at("DATESENT").empty()) {
        EXPECT_TRUE(std::regex_match(row.at("DATESENT"), iso)) << row.at("DATESENT");
      }
    }
  }
  // The thresholds require the corpus to produce real families and messages, so the checks above
  // were not passed vacuously.
  EXPECT_GT(attached, 10);
  EXPECT_GT(families, 10);
  EXPECT_GE(messages, 10);
  // With --no-convert no TIFF and text export folder is made.
  EXPECT_FALSE(fs::exists(out + "/TIFF and TEXT"));
}

// Portfolios inside portfolios: each a family member of the one holding it.
TEST(DatLoadFileTest, NestedPortfoliosFormOneFamilyWithTheirParents) {
  const std::string folder = testing::MakeTempFolder();
  // A portfolio nested four deep; the rows list the levels from outside in, with the leaf file
  // last.
  testing::WriteFile(folder + "/nested.pdf", testing::NestedPortfolioPdf(4, "leaf.txt", "leaf"));
  const ProgramResult result =
      RunTessarin({"--no", "extract", "-o", folder + "/out", "--dat", "--no-convert", folder + "/nested.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto rows = ReadDat(ReadFile(folder + "/out/ConcordanceLoadFile.dat"));
  const std::vector<std::string> names = {"level3.pdf", "level2.pdf", "level1.pdf", "leaf.txt"};
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("FILENAME"), names[i]);
    EXPECT_EQ(rows[i].at("BEGATTACH"), rows.front().at("BEGBATES"));
    EXPECT_EQ(rows[i].at("ENDATTACH"), rows.back().at("ENDBATES"));
    // Each row's parent is the row before and its only attachment the row after, a chain in which
    // every member shares the first row's begin ID and the last row's end ID.
    EXPECT_EQ(rows[i].at("PARENTID"), i == 0 ? "" : rows[i - 1].at("BEGBATES"));
    EXPECT_EQ(rows[i].at("ATTACHIDS"), i + 1 < rows.size() ? rows[i + 1].at("BEGBATES") : "");
  }
}

// The IDs are the labels of the Summation load file, the text paths the
// export's own; without --dat the export writes no DAT file.
TEST(DatLoadFileTest, TiffTextExportLabelsDocumentsAsSummationDoes) {
  const std::string portfolio = std::string(TESSARIN_CORPUS) + "/portfolio/testPDFPackage.pdf";
  const std::string out = testing::MakeTempFolder();
  ProgramResult result = RunTessarin({"--no", "tiff-text", "-o", out + "/dat", "--dat", portfolio});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  result = RunTessarin({"--no", "tiff-text", "-o", out + "/plain", portfolio});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(fs::exists(out + "/plain/TIFF and TEXT/ConcordanceLoadFile.dat"));

  const std::string folder = out + "/dat/TIFF and TEXT/";
  const std::string summation = ReadFile(folder + "SummationLoadFile.dii");
  std::vector<std::string> labels;
  // Captures the label and the page count from each "@T" line of the .dii file, in file order.
  const std::regex tag("@T (\\S+) (\\d+)");
  for (auto it = std::sregex_iterator(summation.begin(), summation.end(), tag); it != std::sregex_iterator(); ++it)
    labels.push_back((*it)[1].str() + " " + (*it)[2].str());
  const auto rows = ReadDat(ReadFile(folder + "ConcordanceLoadFile.dat"));
  ASSERT_EQ(rows.size(), labels.size());
  ASSERT_EQ(rows.size(), 2u);  // the portfolio's two PDFs
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Row i's begin ID and page count must equal the i-th .dii label, so both load files name the
    // same documents alike.
    EXPECT_EQ(rows[i].at("BEGBATES") + " " + rows[i].at("PAGECOUNT"), labels[i]);
    EXPECT_EQ(rows[i].at("BEGATTACH"), rows[i].at("BEGBATES"));
    EXPECT_EQ(rows[i].at("PARENTID"), "");
    EXPECT_FALSE(rows[i].at("MD5HASH").empty());
    // TEXTPATH is relative to the folder given with -o, while NATIVEPATH stays empty in this
    // export.
    EXPECT_TRUE(fs::exists(out + "/dat/" + rows[i].at("TEXTPATH"))) << rows[i].at("TEXTPATH");
    EXPECT_EQ(rows[i].at("NATIVEPATH"), "");
  }
}

}  // namespace
}  // namespace tessarin
