/*
 * Tests CTableReportWriter in five formats (Excel XML, CSV, tab text, JSON, HTML) and
 * CHtmlReportFile. Round-trip tests write awkward values and read them back through a python3
 * script that uses each format's standard parser. Both sides print each cell as hex, one row per
 * line, so empty cells, spaces, line breaks and non-ASCII text survive a line-by-line comparison;
 * these tests are skipped when python3 is missing. Other tests pin exact bytes: the byte-order
 * mark, CRLF line ends, escaping, link targets and relative paths. Lifecycle tests show that Open
 * on an open writer finishes the earlier report, that destruction finishes the file, and that
 * output replaces the target only when Close succeeds, with a failure text kept otherwise.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestHost.h"
#include "tools/CExcelXLSField.h"
#include "tools/CHtmlReportFile.h"
#include "tools/CTableReportWriter.h"
#include "util/Paths.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using Strings = std::vector<std::string>;
using Row = std::vector<CExcelXLSField>;

// The UTF-8 byte-order mark; every format except JSON must begin with it.
const std::string kBom = "\xEF\xBB\xBF";

// Prints every cell of a table file as the hex of its UTF-8 text ("-" when
// empty), one table row per line, as a standard parser of the format reads it.
constexpr const char* kReadBackScript = R"PY(
import sys, json, csv, xml.dom.minidom
from html.parser import HTMLParser
mode, src, dst = sys.argv[1:4]
rows = []
if mode == 'xml':
    ns = 'urn:schemas-microsoft-com:office:spreadsheet'
    doc = xml.dom.minidom.parse(src)
    for r in doc.getElementsByTagNameNS(ns, 'Row'):
        rows.append([''.join(n.data for n in d.childNodes if n.nodeType == n.TEXT_NODE)
                     for d in r.getElementsByTagNameNS(ns, 'Data')])
elif mode == 'json':
    # Plain UTF-8: a byte-order mark is refused, as JSON readers refuse it.
    rows = [list(item.values()) for item in json.load(open(src, encoding='utf-8'))['Data']]
elif mode in ('csv', 'tab'):
    with open(src, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f, delimiter=',' if mode == 'csv' else '\t'))
elif mode == 'html':
    class Cells(HTMLParser):
        cell = None
        def handle_starttag(self, tag, attrs):
            if tag == 'tr': rows.append([])
            if tag in ('td', 'th'): self.cell = ''
        def handle_endtag(self, tag):
            if tag in ('td', 'th'):
                rows[-1].append(self.cell)
                self.cell = None
        def handle_data(self, data):
            if self.cell is not None: self.cell += data
    Cells(convert_charrefs=True).feed(open(src, encoding='utf-8-sig').read())
with open(dst, 'w') as out:
    for r in rows:
        out.write(' '.join(v.encode('utf-8').hex() or '-' for v in r) + '\n')
)PY";

// Binary mode, so that \r\n line ends reach the comparisons unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The size check keeps the compare from starting before the beginning of text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The shell's command -v succeeds only when python3 is on the PATH, so system returns 0 only then.
bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Must match the script's output: lowercase hex per byte and "-" for an empty value, e.g. "it's"
// gives "69742773". Iterating over unsigned char keeps bytes above 0x7F, such as UTF-8 lead bytes,
// in the 0–255 range, so c >> 4 and c & 0xF stay valid indexes into kDigits.
std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (text.empty()) return "-";
  std::string hex;
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

// Each title becomes a field built from the text alone; ExcelXmlLayout shows that such a field
// gets width 100.
Row Columns(const Strings& titles) {
  Row columns;
  for (const std::string& title : titles) columns.emplace_back(title);
  return columns;
}

class TableReportWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tablereport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets file names be appended directly.
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The table as the format's standard parser reads it back, one line per
  // row in the form kReadBackScript prints.
  Strings ReadBack(const std::string& mode, const std::string& path) {
    const std::string script = dir_ + "readback.py";
    std::ofstream(script) << kReadBackScript;
    const std::string out = dir_ + "readback.txt";
    // Paths are single-quoted for the shell. Mode, source and output are passed in the order the
    // script unpacks them from argv.
    const std::string command = "python3 '" + script + "' " + mode + " '" + path + "' '" + out + "'";
    // Any nonzero exit, including a parser error, becomes the single line "parse failed", which
    // ControlCharactersKeepXmlAndJsonValid checks against.
    if (std::system(command.c_str()) != 0) return {"parse failed"};
    Strings lines;
    std::istringstream text(ReadFile(out));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  std::string dir_;
};

// Joins the hex cells with single spaces to match one script line; e.g. {"", "0"} gives "- 30".
std::string HexRow(const Strings& values) {
  std::string line;
  for (const std::string& value : values) line += (line.empty() ? "" : " ") + Hex(value);
  return line;
}

TEST_F(TableReportWriterTest, EveryFormatReadsBackAwkwardValues) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  // Each value hits a quoting or encoding rule of some format: separators, quotes, CRLF and bare
  // LF, markup, a backslash, non-ASCII text up to a four-byte emoji, and leading or trailing
  // spaces that a trimming reader would lose.
  const Strings values = {"plain",
                          "",
                          "a,b",
                          "say \"hi\"",
                          "line1\r\nline2",
                          "lf\nonly",
                          "<b> & </b>",
                          "it's",
                          "M\u00fcller \u00d8rsted \u65e5\u672c",
                          "\U0001F600 emoji",
                          "back\\slash",
                          "tab\there",
                          "  padded  ",
                          "semi;colon"};
  const Strings header = {"Value", "Index"};
  struct FormatCase {
    ReportFormat format;
    const char* mode;
    bool headerRow;
  };
  // JSON has no header row to read back, because the script takes only the values of each Data
  // object; the titles appear as keys instead.
  const FormatCase formats[] = {{ReportFormat::ExcelXml, "xml", true},
                                {ReportFormat::Csv, "csv", true},
                                {ReportFormat::TabText, "tab", true},
                                {ReportFormat::Json, "json", false},
                                {ReportFormat::Html, "html", true}};
  for (const FormatCase& format : formats) {
    SCOPED_TRACE(format.mode);
    const std::string path = dir_ + "table." + format.mode;
    Strings expected;
    if (format.headerRow) expected.push_back(HexRow(header));
    {
      CTableReportWriter writer;
      ASSERT_TRUE(writer.Open(path, Columns(header), format.format));
      // Each row pairs the value with its index, so a lost or reordered row shows up in the second
      // column.
      for (std::size_t i = 0; i < values.size(); ++i) {
        const Strings row = {values[i], std::to_string(i)};
        ASSERT_TRUE(writer.AddRow(row));
        expected.push_back(HexRow(row));
      }
      EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadFile(path).substr(0, 3) == kBom, format.format != ReportFormat::Json) << format.mode;
    EXPECT_EQ(ReadBack(format.mode, path), expected);
  }
}

TEST_F(TableReportWriterTest, ControlCharactersKeepXmlAndJsonValid) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  // The explicit length 5 keeps the NUL inside the string. Only successful parsing is checked, not
  // the values, so control characters may be escaped or dropped as long as XML and JSON stay
  // valid. The titles with a quote and a backslash test escaping in JSON keys.
  const std::string awkward = std::string("nul\0x", 5) + "\x01\x08\x0b\x0c\x1f\x7f end";
  for (const auto& [format, mode] : {std::pair{ReportFormat::ExcelXml, "xml"}, {ReportFormat::Json, "json"}}) {
    const std::string path = dir_ + "control." + mode;
    CTableReportWriter writer;
    ASSERT_TRUE(writer.Open(path, Columns({"Quote \" key", "Back\\slash"}), format));
    ASSERT_TRUE(writer.AddRow(Strings{awkward, awkward}));
    writer.Close();
    EXPECT_NE(ReadBack(mode, path), Strings{"parse failed"}) << mode;
  }
}

TEST_F(TableReportWriterTest, ExcelXmlLayout) {
  const std::string path = dir_ + "layout.xml";
  CTableReportWriter writer;
  Row columns = {CExcelXLSField("Name"), CExcelXLSField("Size", "String", 60)};
  ASSERT_TRUE(writer.Open(path, columns, ReportFormat::ExcelXml));
  ASSERT_TRUE(writer.AddRow(Row{CExcelXLSField("a&b\n2"), CExcelXLSField("42", "Number")}));
  // The header row counts, so one added row gives 2 here, whereas JsonRows counts only data rows.
  EXPECT_EQ(writer.RowCount(), 2);
  writer.Close();
  // The mixed \r\n and \n line ends are part of the pinned layout. The newline in the cell becomes
  // &#10; and & becomes &amp;.
  const std::string expected = kBom +
                               "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                               "<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                               "<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
                               "<Styles><Style ss:ID=\"s62\" ss:Name=\"Hyperlink\"><Font ss:Color=\"#0000FF\" "
                               "ss:Underline=\"Single\"/></Style></Styles>\r\n"
                               "<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n\r\n"
                               "<ss:Column ss:Width=\"100\"/>\r\n"
                               "<ss:Column ss:Width=\"60\"/>\r\n"
                               "<ss:Row>\r\n"
                               "<ss:Cell><ss:Data ss:Type=\"String\">Name</ss:Data></ss:Cell>\r\n"
                               "<ss:Cell><ss:Data ss:Type=\"String\">Size</ss:Data></ss:Cell>\r\n"
                               "</ss:Row>\r\n"
                               "<ss:Row>\r\n"
                               "<ss:Cell><ss:Data ss:Type=\"String\">a&amp;b&#10;2</ss:Data></ss:Cell>\r\n"
                               "<ss:Cell><ss:Data ss:Type=\"Number\">42</ss:Data></ss:Cell>\r\n"
                               "</ss:Row>\r\n"
                               "</ss:Table>\n</ss:Worksheet></ss:Workbook>\r\n";
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(TableReportWriterTest, ExcelXmlLinks) {
  fs::create_directories(dir_ + "sub");
  // dir_ without its trailing slash gives the enclosing temp folder, so sibling sits beside this
  // test's folder and is expected as "../other/z.pdf".
  const std::string sibling = FolderOf(dir_.substr(0, dir_.size() - 1)) + "other/z.pdf";
  struct LinkCase {
    std::string value;
    bool detect;
    bool relative;
    std::string ownLink;
    std::string expectedHref;  // empty: no link
  };
  // With detection on, these become links: absolute paths with an extension (in either case),
  // surrounding blanks trimmed; http and www addresses, with & escaped; and a scheme such as
  // "ftp:". Plain words, relative paths, paths without an extension and multi-line text do not.
  // With detection off, only the field's own link is used, and it is escaped.
  const LinkCase cases[] = {
      {dir_ + "doc.pdf", true, false, "", dir_ + "doc.pdf"},
      {dir_ + "doc.pdf", true, true, "", "doc.pdf"},
      {dir_ + "sub/x.PDF", true, true, "", "sub/x.PDF"},
      {sibling, true, true, "", "../other/z.pdf"},
      {"  /tmp/a.docx \t", true, false, "", "/tmp/a.docx"},
      {"/tmp/no_extension", true, false, "", ""},
      {"relative/a.pdf", true, false, "", ""},
      {"http://example.com/?a=1&b=2", true, false, "", "http://example.com/?a=1&amp;b=2"},
      {"WWW.example.com", true, false, "", "WWW.example.com"},
      {"ftp:host", true, false, "", "ftp:host"},
      {"plain words", true, false, "", ""},
      {"note\nwww.example.com", true, false, "", ""},
      {"http://example.com", false, false, "", ""},
      {"anything", false, false, "https://own.example/<x>", "https://own.example/&lt;x&gt;"},
  };
  const std::regex href("ss:HRef=\"([^\"]*)\"");
  int n = 0;
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string path = dir_ + "links" + std::to_string(++n) + ".xml";
    CTableReportWriter writer;
    writer.SetDetectLinks(c.detect);
    writer.SetRelativeLinks(c.relative);
    ASSERT_TRUE(writer.Open(path, Columns({"Cell"}), ReportFormat::ExcelXml));
    ASSERT_TRUE(writer.AddRow(Row{CExcelXLSField(c.value, "String", 100, c.ownLink)}));
    writer.Close();
    const std::string text = ReadFile(path);
    // Takes the text from the last cell onward, which is the data cell, since the header cell
    // comes earlier.
    const std::string cellLine = text.substr(text.rfind("<ss:Cell"));
    std::smatch match;
    const bool linked = std::regex_search(cellLine, match, href);
    EXPECT_EQ(linked ? match[1].str() : "", c.expectedHref);
    if (linked) {
      // Every linked cell also carries the s62 style that the Styles block names Hyperlink.
      EXPECT_NE(cellLine.find("ss:StyleID=\"s62\""), std::string::npos);
    }
  }
}

TEST(TableReportWriterPaths, RelativePath) {
  struct Case {
    const char* folder;
    const char* file;
    const char* expected;
  };
  // Comparison is case-sensitive ("/r/Out/" against "/r/out" gives "../out/"), a missing trailing
  // slash on the folder is accepted, and a doubled slash in the file is collapsed.
  const Case cases[] = {
      {"/r/out/", "/r/out/a.pdf", "a.pdf"},
      {"/r/out/", "/r/out/in/deep/a.pdf", "in/deep/a.pdf"},
      {"/r/out/x/", "/r/other/a.pdf", "../../other/a.pdf"},
      {"/r/Out/", "/r/out/a.pdf", "../out/a.pdf"},
      {"/r/out", "/r//out/a.pdf", "a.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(CTableReportWriter::RelativePath(c.folder, c.file), c.expected) << c.file;
}

TEST_F(TableReportWriterTest, DelimitedText) {
  const Strings row = {"a,b", "say \"hi\"", "x\ty", "l1\nl2", "cr\r", "", "plain"};
  struct Case {
    ReportFormat format;
    std::string expectedRow;
  };
  // CSV quotes fields holding a comma, quote, LF or CR; tab text quotes fields holding a tab,
  // quote, LF or CR but leaves commas alone. Both double inner quotes, write an empty field as
  // nothing between separators, and keep embedded line breaks raw inside the quotes.
  const Case cases[] = {
      {ReportFormat::Csv, "\"a,b\",\"say \"\"hi\"\"\",x\ty,\"l1\nl2\",\"cr\r\",,plain"},
      {ReportFormat::TabText, "a,b\t\"say \"\"hi\"\"\"\t\"x\ty\"\t\"l1\nl2\"\t\"cr\r\"\t\tplain"},
  };
  for (const Case& c : cases) {
    // The file name is taken from the format's number so the two cases write different files.
    const std::string path = dir_ + "table" + std::to_string(static_cast<int>(c.format)) + ".txt";
    CTableReportWriter writer;
    ASSERT_TRUE(writer.Open(path, Columns({"A", "B,C"}), c.format));
    ASSERT_TRUE(writer.AddRow(row));
    EXPECT_EQ(writer.RowCount(), 2);
    writer.Close();
    const std::string header = c.format == ReportFormat::Csv ? "A,\"B,C\"" : "A\tB,C";
    EXPECT_EQ(ReadFile(path), kBom + header + "\r\n" + c.expectedRow + "\r\n");
  }
}

TEST_F(TableReportWriterTest, JsonRows) {
  const std::string empty = dir_ + "empty.json";
  {
    CTableReportWriter writer;
    ASSERT_TRUE(writer.Open(empty, Columns({"A"}), ReportFormat::Json));
  }
  // No byte-order mark: JSON readers refuse one.
  EXPECT_EQ(ReadFile(empty), "{\"Data\":[\r\n]}\r\n");

  const std::string path = dir_ + "rows.json";
  CTableReportWriter writer;
  // Open without a format uses the one set by SetFormat.
  writer.SetFormat(ReportFormat::Json);
  ASSERT_TRUE(writer.Open(path, Columns({"A", "Say \"x\""})));
  ASSERT_TRUE(writer.AddRow(Strings{"1\n2", "c:\\dir", "extra"}));
  ASSERT_TRUE(writer.AddRow(Strings{"t\tb\b", std::string("\x01\x0c", 2)}));
  ASSERT_TRUE(writer.AddRow(Strings{}));
  EXPECT_EQ(writer.RowCount(), 3);
  writer.Close();
  EXPECT_EQ(ReadFile(path),
            "{\"Data\":[\r\n"
            "{\"A\":\"1\\n2\",\"Say \\\"x\\\"\":\"c:\\\\dir\",\"Unknown\":\"extra\"}\r\n"
            ", {\"A\":\"t\\tb\\b\",\"Say \\\"x\\\"\":\"\\u0001\\f\"}\r\n"
            ", {}\r\n"
            "]}\r\n");
}

TEST_F(TableReportWriterTest, HtmlTable) {
  const std::string path = dir_ + "table.htm";
  CTableReportWriter writer;
  // Title and heading are escaped with numeric references (&#38;, &#60;, &#62;).
  writer.SetTitle("R&D");
  writer.SetHeading("Heading <1>");
  ASSERT_TRUE(writer.Open(path, Columns({"A", "B"}), ReportFormat::Html));
  // The backslash becomes &#92;. The é is kept as raw UTF-8, while the emoji outside the basic
  // plane becomes &#128512;, the decimal form of U+1F600.
  ASSERT_TRUE(writer.AddRow(Strings{"C\\D", "Caf\u00e9 \U0001F600"}));
  writer.Close();
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind(kBom + "<html>\n<head>\n<style type=\"text/css\">\n", 0), 0u);
  EXPECT_NE(text.find(" </style><title>R&#38;D</title>\n<style TYPE=\"text/css\">"), std::string::npos);
  EXPECT_NE(text.find("</style>\n</head><body>\n<h1>Heading &#60;1&#62;</h1>\n<hr />\n<ul>"), std::string::npos);
  const std::string tail =
      "</ul><hr />\n"
      "<table class=\"nolines\"><tr>\n<th class=\"nolines\">A</th><th class=\"nolines\">B</th></tr>\n"
      "<tr>\n<td>C&#92;D</td><td>Caf\u00e9 &#128512;</td></tr>\n"
      "</table>\n\n</body>\n</html>\n";
  EXPECT_TRUE(EndsWith(text, tail)) << text;
}

TEST_F(TableReportWriterTest, Lifecycle) {
  CTableReportWriter writer;
  // AddRow before Open fails, while Close on a writer that is not open succeeds.
  EXPECT_FALSE(writer.AddRow(Strings{"x"}));
  EXPECT_TRUE(writer.Close());
  // A missing folder is not created, and an unknown format number (9) refuses to open.
  EXPECT_FALSE(writer.Open(dir_ + "missing/table.csv", Columns({"A"}), ReportFormat::Csv));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(fs::exists(dir_ + "missing"));
  EXPECT_FALSE(writer.Open(dir_ + "bad.csv", Columns({"A"}), static_cast<ReportFormat>(9)));
  EXPECT_FALSE(writer.IsOpen());

  const std::string first = dir_ + "first.xml";
  const std::string second = dir_ + "second.json";
  ASSERT_TRUE(writer.Open(first, Columns({"A"}), ReportFormat::ExcelXml));
  ASSERT_TRUE(writer.AddRow(Strings{"1"}));
  // Opening again finishes the report already open.
  ASSERT_TRUE(writer.Open(second, Columns({"B"}), ReportFormat::Json));
  EXPECT_EQ(writer.RowCount(), 0);
  EXPECT_EQ(writer.OutputPath(), second);
  EXPECT_TRUE(EndsWith(ReadFile(first), "</ss:Row>\r\n</ss:Table>\n</ss:Worksheet></ss:Workbook>\r\n"));
  ASSERT_TRUE(writer.AddRow(Strings{"2"}));
  writer.Close();
  // After Close, rows are refused again.
  EXPECT_FALSE(writer.AddRow(Strings{"3"}));
  EXPECT_EQ(ReadFile(second), "{\"Data\":[\r\n{\"B\":\"2\"}\r\n]}\r\n");
}

TEST_F(TableReportWriterTest, DestroyingAnOpenWriterFinishesTheFile) {
  const std::string path = dir_ + "destroyed.htm";
  {
    CTableReportWriter writer;
    // No Close is called; the destructor writes the closing tags.
    ASSERT_TRUE(writer.Open(path, Columns({"A"}), ReportFormat::Html));
    ASSERT_TRUE(writer.AddRow(Strings{"1"}));
  }
  EXPECT_TRUE(EndsWith(ReadFile(path), "<td>1</td></tr>\n</table>\n\n</body>\n</html>\n"));
}

// A table that cannot be written whole (a full disk) says why, leaves no
// partial file, and leaves the file it was to replace as it was.
TEST_F(TableReportWriterTest, FailedWriteIsReportedAndKeepsTheEarlierFile) {
  // Every format is covered, because each writes its own closing text and escaping.
  for (const auto& [format, name] : {std::pair{ReportFormat::Csv, "full.csv"},
                                     {ReportFormat::TabText, "full.txt"},
                                     {ReportFormat::Json, "full.json"},
                                     {ReportFormat::Html, "full.htm"},
                                     {ReportFormat::ExcelXml, "full.xml"}}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + name;
    std::ofstream(path) << "earlier report";
    CTableReportWriter writer;
    bool failed = false;
    {
      // The limit holds through Close, so the 1000 rows of 100 bytes overflow it. The loop stops
      // at the first refused row.
      FileSizeLimit limit(4096);
      ASSERT_TRUE(writer.Open(path, Columns({"A"}), format));
      for (int i = 0; i < 1000 && !failed; ++i) failed = !writer.AddRow(Strings{std::string(100, 'x')});
      EXPECT_FALSE(writer.Close());
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.AddRow(Strings{"more"}));
    // The failure text names the target path, followed by the system's message for the exceeded
    // file size.
    EXPECT_EQ(writer.Failure(), "Cannot write " + path + ": File too large");
    EXPECT_EQ(ReadFile(path), "earlier report");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{name});
    // Removed so the next format's check finds only its own file.
    fs::remove(path);
  }
}

// A table written whole takes the place of the earlier file only at Close.
TEST_F(TableReportWriterTest, TableReplacesTheEarlierFileWhenClosed) {
  const std::string path = dir_ + "table.csv";
  std::ofstream(path) << "earlier report";
  CTableReportWriter writer;
  ASSERT_TRUE(writer.Open(path, Columns({"A"}), ReportFormat::Csv));
  ASSERT_TRUE(writer.AddRow(Strings{"row"}));
  EXPECT_EQ(ReadFile(path), "earlier report");
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(path), kBom + "A\r\nrow\r\n");
  // After a successful Close the failure text is empty.
  EXPECT_EQ(writer.Failure(), "");
}

class HtmlReportFileTest : public TableReportWriterTest {};

TEST_F(HtmlReportFileTest, DocumentParts) {
  const std::string path = dir_ + "report.htm";
  CHtmlReportFile report;
  // Section and Cell before Open return false.
  EXPECT_FALSE(report.Section("x"));
  EXPECT_FALSE(report.Cell("x"));
  ASSERT_TRUE(report.Open(path, "Title", "Heading"));
  EXPECT_TRUE(report.Section("S<1>"));
  EXPECT_TRUE(report.Paragraph("Input Control File: /a\\b.csv"));
  EXPECT_TRUE(report.List({"one", "two & three"}));
  EXPECT_TRUE(report.InfoItem("Label", "Value"));
  EXPECT_TRUE(report.Rule());
  EXPECT_TRUE(report.TableBegin({"H"}, ""));
  EXPECT_TRUE(report.RowBegin());
  EXPECT_TRUE(report.Cell("c"));
  EXPECT_TRUE(report.RowEnd());
  EXPECT_TRUE(report.TableEnd());
  // Write adds text unescaped, and Close then appends "\n</body>\n</html>\n", as the expected tail
  // shows. Paragraph after Close returns false.
  report.Write("<ol>");
  report.Close();
  EXPECT_FALSE(report.Paragraph("after close"));
  // Paragraph text escapes "/" and "\" as well. List writes an ordered list, InfoItem writes a
  // bare "Label : Value" item, and an empty table class still yields class="".
  const std::string expectedTail =
      "<div class=\"section\">S&#60;1&#62;</div>\n"
      "<p>Input Control File: &#47;a&#92;b.csv</p>\n"
      "<ol>\n<li>one</li>\n<li>two &#38; three</li>\n</ol>\n"
      "<li>Label : Value</li>\n"
      "<hr />\n"
      "<table class=\"\"><tr>\n<th>H</th></tr>\n<tr>\n<td>c</td></tr>\n</table>\n"
      "<ol>\n</body>\n</html>\n";
  const std::string text = ReadFile(path);
  EXPECT_TRUE(EndsWith(text, expectedTail)) << text;
}

TEST_F(HtmlReportFileTest, RunInformation) {
  tessarin::testing::UseRealHost();
  const std::string path = dir_ + "run.htm";
  {
    CHtmlReportFile report;
    ASSERT_TRUE(report.Open(path, "T", "H"));
  }
  const std::string text = ReadFile(path);
  // Open writes the run information list right after the heading. User and computer name may be
  // empty, and the build date has the form "Mmm dd yyyy" with a space-padded day, hence " +".
  const std::regex runInformation(
      "<hr />\n<ul><li>Processing Date : [^<]+</li>\n"
      "<li>User Name : [^<]*</li>\n"
      "<li>Computer Name : [^<]*</li>\n"
      "<li>Host Version : tessarin " TESSARIN_VERSION "</li>\n"
      "<li>Software Build Date : [A-Z][a-z]{2} +[0-9]{1,2} [0-9]{4}</li>\n"
      "</ul><hr />\n\n</body>\n</html>\n$");
  EXPECT_TRUE(std::regex_search(text, runInformation)) << text;
}

TEST_F(HtmlReportFileTest, OpeningAgainFinishesTheFirstDocument) {
  CHtmlReportFile report;
  ASSERT_TRUE(report.Open(dir_ + "a.htm", "A", "A"));
  // The second Open writes the closing tags of a.htm before starting b.htm.
  ASSERT_TRUE(report.Open(dir_ + "b.htm", "B", "B"));
  report.Close();
  for (const char* name : {"a.htm", "b.htm"}) {
    EXPECT_TRUE(EndsWith(ReadFile(dir_ + name), "<hr />\n\n</body>\n</html>\n")) << name;
  }
}

}  // namespace
}  // namespace tessarin
