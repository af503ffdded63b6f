// "tessarin extract" and "tessarin list" run as a user runs them, on
// portfolios built here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Digest(const std::string& path) {
  std::string digest;
  MD5OfFile(path, digest);
  return digest;
}

using testing::Contains;

// The first line of text that holds part; empty when none does.
std::string LineWith(const std::string& text, const std::string& part) {
  // Lines are split on '\n' only, so a CRLF line keeps its '\r'.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (Contains(line, part)) return line;
  return {};
}

// Every file below root with its content.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // An iterator error, such as a missing root, ends the walk quietly and returns what was
  // gathered, so a missing folder gives an empty map.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file()) files[it->path().string()] = ReadFile(it->path().string());
  return files;
}

// What a file of a listed portfolio declares and what it holds.
struct SizedFile {
  std::string name;
  std::string declaration;  // the "Params" dictionary's entries
  std::int64_t bytes;
  std::string sizeCell;  // as the record grid shows it
};

// Each entry pairs a declared size that is too large, negative, absent or right with the bytes
// actually stored; sizeCell always starts with the real byte count and adds the declaration when
// it differs.
const std::vector<SizedFile>& SizedFiles() {
  static const std::vector<SizedFile> files = {
      {"huge.txt", "/Size 1000000000000", 10, "10 (declared 1000000000000)"},
      {"negative.txt", "/Size -1", 10, "10 (declared -1)"},
      // Compressed: its stored length is no size either.
      {"packed.txt", "", 1000, "1000 (not declared)"},
      {"right.txt", "/Size 5", 5, "5"},
  };
  return files;
}

std::string SizedContent(const SizedFile& file) {
  std::string content;
  for (std::size_t i = 0; content.size() < static_cast<std::size_t>(file.bytes); ++i)
    content += file.name.substr(0, 1) + std::to_string(i % 10);
  return content.substr(0, static_cast<std::size_t>(file.bytes));
}

// A portfolio of SizedFiles, written by hand as other producers write them.
std::string WrongSizesPdf() {
  std::string names;
  // Object numbers are index + 1: the catalog at 1 is filled in last, the page tree at 2 and the
  // page at 3, then a file specification and its embedded stream per file.
  std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  for (const SizedFile& file : SizedFiles()) {
    // spec is the number the file specification gets and spec + 1 its stream, pushed right after
    // it; the first file gets 4 and 5.
    const std::size_t spec = objects.size() + 1;
    // The name tree's array alternates name and reference in SizedFiles order, which is already
    // sorted by name.
    names += "(" + file.name + ") " + std::to_string(spec) + " 0 R ";
    objects.push_back("<< /Type /Filespec /F (" + file.name + ") /UF (" + file.name + ") /EF << /F " +
                      std::to_string(spec + 1) + " 0 R >> >>");
    std::string data = SizedContent(file);
    std::string filter;
    // Only the file without a declaration is compressed, so its /Length is the deflated size, not
    // the 1000 bytes it expands to.
    if (file.declaration.empty()) {
      // compressBound gives the worst-case size; compress lowers size to the actual output length,
      // which substr then keeps.
      uLongf size = compressBound(static_cast<uLong>(data.size()));
      std::string packed(size, '\0');
      compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size()));
      data = packed.substr(0, size);
      filter = " /Filter /FlateDecode";
    }
    const std::string params = file.declaration.empty() ? "" : " /Params << " + file.declaration + " >>";
    // /Length matches the stored bytes exactly; only /Params carries the declared /Size under
    // test.
    objects.push_back("<< /Type /EmbeddedFile /Length " + std::to_string(data.size()) + filter + params +
                      " >>\nstream\n" + data + "\nendstream");
  }
  // The catalog is built last because it needs every name collected above.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> >>";
  return testing::BuildPdf(objects);
}

// A case folder with three portfolios: Case.pdf holds a letter carrying a
// note and an enclosure that carries a deeper file, a ledger and a photo;
// A.pdf and B.pdf hold one file each.
class ExtractCommandTest : public ::testing::Test {
 protected:
  // Built once for the whole suite under root_; the tests read these sources and portfolios, so
  // none of them may change them.
  static void SetUpTestSuite() {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
    const std::string src = root_ + "/src/";
    WriteFile(src + "note.txt", "note text\n");
    WriteFile(src + "deep.txt", "deep text\n");
    WriteFile(src + "ledger.csv", "date,amount\n2024-03-01,12.50\n");
    std::string photo;
    // A fixed byte pattern, so the photo has the same bytes and digest on every run.
    for (unsigned i = 0; i < 300000; ++i) photo += static_cast<char>(i * 7919u % 251u);
    WriteFile(src + "photo.bin", photo);
    // enclosure.pdf must exist before letter.pdf attaches it; this makes the chain letter,
    // enclosure, deep.txt that extraction has to unpack.
    MakePdf(src + "enclosure.pdf", {src + "deep.txt"});
    MakePdf(src + "letter.pdf", {src + "note.txt", src + "enclosure.pdf"});

    CAcrobatDoc portfolio;
    // The portfolio's columns are Subject and From; the ledger and the photo get no From value.
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject", "From"}));
    ASSERT_TRUE(portfolio.AttachFile(src + "letter.pdf", "Letter", {{"Subject", "Contract"}, {"From", "Ann"}}));
    ASSERT_TRUE(portfolio.AttachFile(src + "ledger.csv", "Ledger", {{"Subject", "Ledger"}}));
    ASSERT_TRUE(portfolio.AttachFile(src + "photo.bin", "Photo", {{"Subject", "Photo"}}));
    ASSERT_TRUE(portfolio.SaveAs(root_ + "/Case.pdf"));
    // A and B each carry note.txt and differ only in their Subject.
    for (const char* name : {"A", "B"}) {
      CAcrobatDoc single;
      ASSERT_TRUE(single.CreatePortfolio({"Subject"}));
      ASSERT_TRUE(single.AttachFile(src + "note.txt", "", {{"Subject", name}}));
      ASSERT_TRUE(single.SaveAs(root_ + "/" + name + ".pdf"));
    }
  }

  // An ordinary one-page PDF, not a portfolio, with each given file attached.
  static void MakePdf(const std::string& path, const std::vector<std::string>& attachments) {
    CAcrobatDoc document;
    ASSERT_TRUE(document.CreateNew());
    ASSERT_TRUE(document.AddBlankPage(-1));
    for (const std::string& attachment : attachments) ASSERT_TRUE(document.AttachFile(attachment, ""));
    ASSERT_TRUE(document.SaveAs(path));
  }

  // Each test, and each explicit SetUp call inside a loop, gets a fresh home_; out_ is only a path
  // here and is not created.
  void SetUp() override {
    home_ = testing::MakeTempFolder();
    out_ = home_ + "/out";
  }

  ProgramResult Extract(std::vector<std::string> arguments) {
    // "--no" answers the closing question about the report, as the expected output line shows; the
    // XDG variables keep settings and data under home_.
    arguments.insert(arguments.begin(), {"--no", "extract", "-o", out_});
    return RunTessarin(arguments, {{"XDG_CONFIG_HOME", home_ + "/config"}, {"XDG_DATA_HOME", home_ + "/data"}});
  }

  std::string Report() const { return ReadFile(out_ + "/PDF Portfolio Extraction Report.htm"); }
  static std::string Src(const std::string& name) { return root_ + "/src/" + name; }

  // inline static, so one value is shared by every test and set in SetUpTestSuite.
  static inline std::string root_;
  std::string home_;
  std::string out_;
};

TEST_F(ExtractCommandTest, ExtractsFilesAndNestedAttachmentsWithReports) {
  ProgramResult result = Extract({root_ + "/Case.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Six files: letter, ledger and photo at the top, plus note, enclosure and deep nested in the
  // letter.
  EXPECT_EQ(result.out,
            "6 file(s) have been extracted from 1 input file(s). Do you want to display a processing report? No\n");
  for (const char* name : {"letter.pdf", "note.txt", "enclosure.pdf", "deep.txt", "ledger.csv", "photo.bin"})
    EXPECT_EQ(Digest(out_ + "/" + name), Digest(Src(name))) << name;

  const std::string report = Report();
  // The report counts top-level files and nested attachments apart: three of each make the six of
  // the summary.
  EXPECT_TRUE(Contains(report, "Number of extracted files: 3<br />"));
  EXPECT_TRUE(Contains(report, "Number of extracted attachments: 3<br />"));
  EXPECT_TRUE(Contains(report, "<tr><td bgcolor=\"LightYellow\" colspan=\"7\">Attachments:</td></tr>"));
  EXPECT_TRUE(Contains(report, "</body>\n</html>\n"));

  // The load file lists the PDFs, top-level files and attachments alike; text
  // attachments were converted to PDF beside their originals.
  EXPECT_EQ(ReadFile(out_ + "/LoadFile.txt"), "\xEF\xBB\xBFLinked File,\tBates - Begin\n" + out_ +
                                                  "/letter.pdf, letter\n" + out_ + "/note.pdf, note\n" + out_ +
                                                  "/enclosure.pdf, enclosure\n" + out_ + "/deep.pdf, deep\n");

  // The portfolio's own table carries its columns, with From before Subject and the letter's
  // values in that order.
  const std::string table = ReadFile(out_ + "/Case.pdf.report.csv");
  EXPECT_TRUE(Contains(table, ",From,Subject,")) << table;
  EXPECT_TRUE(Contains(table, "Ann,Contract")) << table;
  EXPECT_TRUE(Contains(ReadFile(out_ + "/PDF Portfolio Extraction Report.csv"), "Parent Document"));

  // The XML check runs only where python3 exists, and it asks only that the file parses.
  if (std::system("python3 -c '' 2>/dev/null") == 0) {
    const std::string check = "python3 -c 'import sys,xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + out_ +
                              "/Case.pdf.report.xml'";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

// The outputs are made durable at the end, before the report's last line:
// a file that cannot be fails the job and is named, in the message and in
// the report, which still ends as a finished report does.
TEST_F(ExtractCommandTest, AFileThatCannotBeMadeDurableFailsTheJob) {
  // The test environment variable names ledger.csv, and the run is expected to fail on that file
  // with an input/output error.
  ProgramResult result =
      RunTessarin({"--no", "extract", "-o", out_, root_ + "/Case.pdf"}, {{"XDG_CONFIG_HOME", home_ + "/config"},
                                                                         {"XDG_DATA_HOME", home_ + "/data"},
                                                                         {"TESSARIN_TEST_SYNC_FAULT", "ledger.csv"}});
  // Exit 1, not the 3 that inputs which cannot be read give.
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out + result.err, "Cannot write " + out_ + "/ledger.csv: Input/output error."))
      << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "An error occured while extracting files.")) << result.out;
  EXPECT_TRUE(Contains(Report(), "</body>\n</html>\n"));
}

// A PDF that is no portfolio is its own only file: the user's bytes, as
// they are, with their own digest in the report.
TEST_F(ExtractCommandTest, APlainPdfIsKeptAsTheUsersOwnBytes) {
  CAcrobatDoc two;
  ASSERT_TRUE(two.CreateNew());
  ASSERT_TRUE(two.AddBlankPage(-1));
  // Two pages and an attached note: a PDF with attachments that is no portfolio.
  ASSERT_TRUE(two.AddBlankPage(0));
  ASSERT_TRUE(two.AttachFile(Src("note.txt"), ""));
  ASSERT_TRUE(two.SaveAs(home_ + "/Two.pdf"));
  // The document is closed before the program reads the saved file.
  two.Close();
  const ProgramResult result = Extract({home_ + "/Two.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The output copy must equal the input byte for byte.
  EXPECT_EQ(ReadFile(out_ + "/Two.pdf"), ReadFile(home_ + "/Two.pdf"));
  EXPECT_EQ(ReadFile(out_ + "/note.txt"), "note text\n");
  EXPECT_TRUE(Contains(ReadFile(out_ + "/PDF Portfolio Extraction Report.csv"), Digest(home_ + "/Two.pdf")));
}

// A PDF with no attachments at all is said to be taken as one entry, and
// it is.
TEST_F(ExtractCommandTest, APlainPdfWithoutAttachmentsIsTakenAsOneEntry) {
  // This PDF has no attachments, unlike Two.pdf in the test above.
  WriteFile(home_ + "/Plain.pdf", testing::MakeLinkedPdf("plain", 1));
  const ProgramResult result = Extract({home_ + "/Plain.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The message may appear on either stream, so both are searched.
  EXPECT_TRUE(Contains(result.out + result.err,
                       "The selected document is not a PDF portfolio and does not contain any file attachments.\nIt "
                       "can be still used for processing, but as a single document entry."))
      << result.out << result.err;
  EXPECT_EQ(ReadFile(out_ + "/Plain.pdf"), ReadFile(home_ + "/Plain.pdf"));
}

TEST_F(ExtractCommandTest, SpreadsheetTablesOpenInTheOfficeSuite) {
  if (std::system("soffice --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no office suite";
  ASSERT_EQ(Extract({root_ + "/Case.pdf"}).exitCode, 0);
  // A private profile so that the test never touches a user's own.
  const std::string command = "cd '" + home_ + "' && soffice -env:UserInstallation=file://" + home_ +
                              "/office --headless --convert-to csv --outdir '" + home_ + "/converted' '" + out_ +
                              "/Case.pdf.report.xml' >/dev/null 2>&1";
  // The conversion succeeds only if soffice can read the XML table; the header and a cell value
  // are then checked in the converted copy.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string csv = ReadFile(home_ + "/converted/Case.pdf.report.csv");
  EXPECT_TRUE(Contains(csv, "Portfolio Name")) << csv;
  EXPECT_TRUE(Contains(csv, "Contract")) << csv;
}

TEST_F(ExtractCommandTest, RecordOptionsOrderAndSkipFiles) {
  // Sorted by name descending: photo.bin, letter.pdf, ledger.csv; the third
  // record is left out.
  ProgramResult result = Extract({"--sort-records-by=Filename descending", "--unselect-by-record-numbers",
                                  "--starting-record-number=3", "--ending-record-number=3", root_ + "/Case.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(fs::exists(out_ + "/ledger.csv"));
  EXPECT_TRUE(fs::exists(out_ + "/photo.bin"));
  EXPECT_TRUE(fs::exists(out_ + "/letter.pdf"));
  const std::string report = Report();
  // The report lists files in the sorted order, so photo comes before letter.
  EXPECT_LT(report.find(">photo.bin<"), report.find(">letter.pdf<"));
}

TEST_F(ExtractCommandTest, ListShowsTheRecordGrid) {
  // list needs no output folder; only the settings location is redirected.
  ProgramResult text = RunTessarin({"list", root_ + "/Case.pdf"}, {{"XDG_CONFIG_HOME", home_}});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "letter.pdf")) << text.out;
  EXPECT_TRUE(Contains(text.out, "Contract")) << text.out;
  ProgramResult csv = RunTessarin({"list", "--format=csv", "--sort-records-by=Filename ascending", root_ + "/Case.pdf"},
                                  {{"XDG_CONFIG_HOME", home_}});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // Columns: record number, selection mark, Filename, Description, Is Duplicate, the portfolio's
  // From and Subject, then Original Filename, Size and MD5 Checksum.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "#, ,Filename,Description,Is Duplicate,From,Subject,Original "
            "Filename,Size,MD5 Checksum");
  // Sorted ascending, ledger.csv is record 1; its From is empty and its Original Filename is the
  // name without its extension.
  EXPECT_TRUE(Contains(csv.out, "\n1,☑,ledger.csv,Ledger,No,,Ledger,ledger,")) << csv.out;
  ProgramResult missing = RunTessarin({"list", root_ + "/nothing.pdf"}, {{"XDG_CONFIG_HOME", home_}});
  EXPECT_EQ(missing.exitCode, 1);
  // An option no dialog of the listing takes is refused before anything is printed.
  ProgramResult unknown =
      RunTessarin({"list", "--output-folder=/tmp", root_ + "/Case.pdf"}, {{"XDG_CONFIG_HOME", home_}});
  // Exit 2 marks refused arguments, as against 1 for an input that cannot be read.
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "Option --output-folder belongs to 'tessarin convert', 'tessarin tiff-text', 'tessarin extract', "
            "'tessarin metadata' and 'tessarin watermark', not to list (see 'tessarin list --help').\n");
}

TEST_F(ExtractCommandTest, ListAndExtractAgreeOnTrueSizesWhereTheDeclaredOnesAreWrong) {
  const std::string path = home_ + "/sizes.pdf";
  WriteFile(path, WrongSizesPdf());
  const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", home_ + "/config"}};
  const ProgramResult text = RunTessarin({"list", path}, env);
  const ProgramResult csv = RunTessarin({"list", "--format=csv", path}, env);
  const ProgramResult json = RunTessarin({"list", "--format=json", path}, env);
  for (const ProgramResult* result : {&text, &csv, &json}) ASSERT_EQ(result->exitCode, 0) << result->err;

  ProgramResult extracted = Extract({path});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  const std::string report = ReadFile(out_ + "/PDF Portfolio Extraction Report.csv");
  for (std::size_t i = 0; i < SizedFiles().size(); ++i) {
    const SizedFile& file = SizedFiles()[i];
    // The cell is matched with two spaces on each side, so "10" cannot match inside a longer
    // number.
    EXPECT_TRUE(Contains(LineWith(text.out, file.name), "  " + file.sizeCell + "  ")) << text.out;
    // The line is compared up to its last comma, which drops the MD5 column; Original Filename is
    // the name before its first dot.
    EXPECT_EQ(LineWith(csv.out, file.name).substr(0, LineWith(csv.out, file.name).rfind(',')),
              std::to_string(i + 1) + ",☑," + file.name + ",,No," + file.name.substr(0, file.name.find('.')) + "," +
                  file.sizeCell);
    EXPECT_TRUE(Contains(LineWith(json.out, file.name), "\"Size\": \"" + file.sizeCell + "\"")) << json.out;
    // Extraction counts the bytes it writes: the same figure.
    EXPECT_EQ(ReadFile(out_ + "/" + file.name), SizedContent(file));
    // The report row is found by the path ending in the name and must hold the real byte count as
    // a whole cell.
    EXPECT_TRUE(Contains(LineWith(report, "/" + file.name + ","), "," + std::to_string(file.bytes) + ",")) << report;
  }
}

// list opens the portfolio, prints and writes nothing: no report, no copy
// of the input, and no output folder or input is remembered for a later
// extract; the settings files keep their bytes and times. Only the log may
// change.
TEST_F(ExtractCommandTest, ListReadsOnlyAndRefusesWhatIsNoReadablePortfolio) {
  // HOME and the documents folder are redirected too, so any default output location would land
  // under home_ and show in the snapshots.
  const std::map<std::string, std::string> env = {{"HOME", home_ + "/home"},
                                                  {"XDG_CONFIG_HOME", home_ + "/config"},
                                                  {"XDG_DATA_HOME", home_ + "/data"},
                                                  {"XDG_DOCUMENTS_DIR", home_ + "/documents"}};
  // A first extract with saved settings creates the settings files and remembers out_; the end of
  // the test relies on that.
  ASSERT_EQ(RunTessarin({"--settings=saved", "--no", "extract", "-o", out_, root_ + "/A.pdf"}, env).exitCode, 0);
  WriteFile(home_ + "/plain.pdf", testing::MakeLinkedPdf("plain", 2));

  struct Case {
    std::string path;
    int exitCode;
    std::string message;  // the one line on standard error
  };
  const std::string notPortfolio = " is not a PDF portfolio: it has no embedded files.";
  // A plain PDF without attachments is refused by list, while extract takes it as one entry.
  std::vector<Case> cases = {
      {home_ + "/plain.pdf", 1, home_ + "/plain.pdf" + notPortfolio},
      {home_ + "/missing.pdf", 1, "Cannot read " + home_ + "/missing.pdf: The file does not exist."},
      {out_, 1, out_ + " is a folder, not a PDF portfolio."},
      {root_ + "/Case.pdf", 0, ""},
  };
  // The corpus cases are added only where the corpus exists.
  const std::string corpus = fs::path(TESSARIN_CORPUS).lexically_normal().string();
  if (fs::exists(corpus)) {
    for (const char* name : {"/portfolio/testPDFFileEmbInAnnotation.pdf", "/outlines_links/GeoTopo-komprimiert.pdf"})
      cases.push_back({corpus + name, 1, corpus + name + notPortfolio});
    cases.push_back(
        {corpus + "/damaged/issue-335a.pdf", 1,
         "Cannot read " + corpus + "/damaged/issue-335a.pdf: The file is damaged and could not be repaired."});
    cases.push_back({corpus + "/encrypted/aes-256-r6.pdf", 1,
                     "Cannot read " + corpus + "/encrypted/aes-256-r6.pdf: The document is password protected."});
  }

  const std::map<std::string, std::string> before = Snapshot(home_);
  const std::string settingsFolder = home_ + "/config/Norvane/Tessarin/";
  ASSERT_TRUE(fs::exists(settingsFolder + "Tessarin.cfs"));
  // Comparing contents alone would miss a rewrite with the same bytes, so the .cfs files'
  // modification times are kept too.
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::directory_iterator(settingsFolder))
    if (entry.path().extension() == ".cfs") times[entry.path().string()] = entry.last_write_time();
  for (const Case& c : cases) {
    // Yes to every question, and a record option: still nothing is written.
    ProgramResult result = RunTessarin({"--yes", "list", "--sort-records-by=Filename descending", c.path}, env);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.path << result.out << result.err;
    // Standard error must be exactly the one message line, or empty for the readable portfolio.
    EXPECT_EQ(result.err, c.message.empty() ? "" : c.message + "\n") << c.path;
  }
  const std::map<std::string, std::string> after = Snapshot(home_);
  for (const auto& [file, time] : times) EXPECT_EQ(fs::last_write_time(file), time) << file << " was touched";
  // Only files named Registry.cfs or Tessarin.txt may change; a file the runs created counts as
  // changed, since it is absent from before.
  const std::set<std::string> rewritten = {"Registry.cfs", "Tessarin.txt"};
  for (const auto& [file, content] : after) {
    const auto was = before.find(file);
    if (was == before.end() || was->second != content) {
      EXPECT_TRUE(rewritten.count(fs::path(file).filename().string())) << file << " was written";
    }
  }
  // No file may disappear either.
  for (const auto& [file, content] : before) EXPECT_TRUE(after.count(file)) << file << " was removed";

  // A later extract with the saved choices still finds the output folder
  // the case remembered.
  ProgramResult later = RunTessarin({"--settings=saved", "--no", "extract", root_ + "/B.pdf"}, env);
  ASSERT_EQ(later.exitCode, 0) << later.err;
  EXPECT_TRUE(fs::exists(out_ + "/B.pdf.report.csv"));
  EXPECT_TRUE(Snapshot(home_ + "/documents").empty());
}

TEST_F(ExtractCommandTest, RenamingAndNumbering) {
  ProgramResult result = Extract({"--add-auto-incrementing-prefix-to-all-filenames-and-attachments",
                                  "--start-numbering-files-from=5", root_ + "/Case.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Top-level files are numbered 5, 6 and 7; attachments take their parent's number and their own
  // index after an underscore, and a double underscore separates number and name.
  for (const char* name : {"5__letter.pdf", "5_1__note.txt", "5_2__enclosure.pdf", "6__ledger.csv", "7__photo.bin"})
    EXPECT_TRUE(fs::exists(out_ + "/" + name)) << name;
  EXPECT_EQ(Digest(out_ + "/7__photo.bin"), Digest(Src("photo.bin")));
}

// A name of several fields is given as the window builds it: the buttons
// pressed again for each part.
TEST_F(ExtractCommandTest, NamesOfSeveralFieldsFromTheCommandLine) {
  // Subject, a static "-" and From name the letter after its two column values; the ledger and the
  // photo have no From.
  ProgramResult result =
      Extract({"--rename-files-using-medata-information=yes", "--add-metadata-field",
               "--select-metadata-field-to-add=<Subject>", "--add-static-text", "--text=-", "--add-metadata-field",
               "--select-metadata-field-to-add=<From>", root_ + "/Case.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Digest(out_ + "/Contract-Ann.pdf"), Digest(Src("letter.pdf")));
  // A field given twice to the one dialog it opens is still refused.
  result = Extract({"--rename-files-using-medata-information=yes", "--add-metadata-field",
                    "--select-metadata-field-to-add=<Subject>", "--select-metadata-field-to-add=<From>",
                    root_ + "/Case.pdf"});
  EXPECT_EQ(result.exitCode, 2) << result.err;
}

TEST_F(ExtractCommandTest, SeparateInputsGetFoldersOfTheirOwn) {
  fs::create_directories(out_ + "/A");  // taken: the sub-job folder gets another name
  ProgramResult result = Extract({"--process-each-portfolio-into-a-separate-output-create-output-sub-folders",
                                  root_ + "/A.pdf", root_ + "/B.pdf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "2 file(s) have been extracted from 2 input file(s). Do you want to display a processing report? No\n");
  // A is taken, so A's sub-folder becomes A_1, while B keeps its own name.
  EXPECT_TRUE(fs::exists(out_ + "/A_1/note.txt"));
  EXPECT_TRUE(fs::exists(out_ + "/B/note.txt"));
  EXPECT_TRUE(fs::exists(out_ + "/B/PDF Portfolio Extraction Report.htm"));
  const std::string overview = ReadFile(out_ + "/Processing Report.htm");
  EXPECT_TRUE(Contains(overview, "<dd>Total number of processed files: 1</dd>"));
}

TEST_F(ExtractCommandTest, BadInputsAreReportedAndTheJobGoesOn) {
  WriteFile(home_ + "/junk.pdf", "not a pdf at all");
  // The good input sits between a junk file and a missing one, so the job has to go on past a
  // failure to reach it.
  ProgramResult result = Extract({home_ + "/junk.pdf", root_ + "/A.pdf", home_ + "/missing.pdf"});
  ASSERT_EQ(result.exitCode, 3) << "some inputs failed" << result.err;
  const std::string report = Report();
  std::size_t errors = 0;
  // Counts occurrences by searching again from one past the last hit.
  for (std::size_t at = report.find("Error occured while trying to process this PDF document.");
       at != std::string::npos; at = report.find("Error occured while trying", at + 1))
    ++errors;
  // Two errors: the junk file and the missing one.
  EXPECT_EQ(errors, 2u);
  EXPECT_TRUE(fs::exists(out_ + "/note.txt"));

  // A file where the output folder should be: nothing to write into.
  WriteFile(home_ + "/blocked", "x");
  // out_ now names a regular file, so no output folder can be made there; the run fails with 1 and
  // the file keeps its content.
  out_ = home_ + "/blocked";
  ProgramResult blocked = Extract({root_ + "/A.pdf"});
  EXPECT_EQ(blocked.exitCode, 1) << blocked.err;
  EXPECT_EQ(ReadFile(home_ + "/blocked"), "x");
}

TEST_F(ExtractCommandTest, DamagedAndEncryptedFilesAreReportedNeverFatal) {
  for (const char* category : {"damaged", "encrypted"}) {
    const std::string corpus = std::string(TESSARIN_CORPUS) + "/" + category;
    // GTEST_SKIP returns from the test, so the remaining category is skipped too.
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(corpus)) inputs.push_back(entry.path().string());
    // A fresh home_ and out_ per category, so the reports of the two categories are never mixed.
    SetUp();
    ProgramResult result = Extract(inputs);
    // Some open (repaired, or an empty user password), some cannot.
    ASSERT_EQ(result.exitCode, 3) << category << result.err;
    const std::string report = Report();
    std::size_t sections = 0;
    for (std::size_t at = report.find("Input PDF Package / File:"); at != std::string::npos;
         at = report.find("Input PDF Package / File:", at + 1))
      ++sections;
    // Every input gets a section, even one that cannot be opened.
    EXPECT_EQ(sections, inputs.size()) << category;
    EXPECT_NE(report.find("</html>\n"), std::string::npos) << category;
  }
}

TEST_F(ExtractCommandTest, RefusedInputDialogExitsTwo) {
  // An empty output folder and an empty documents folder leave no output folder to use.
  ProgramResult noOutput = RunTessarin({"--no", "extract", root_ + "/A.pdf", "--output-folder="},
                                       {{"XDG_CONFIG_HOME", home_}, {"XDG_DOCUMENTS_DIR", ""}});
  EXPECT_EQ(noOutput.exitCode, 2);
  EXPECT_TRUE(Contains(noOutput.err, "Please select output folder.")) << noOutput.err;
  ProgramResult noInput = Extract({});
  EXPECT_EQ(noInput.exitCode, 2);
  EXPECT_TRUE(Contains(noInput.err, "Please select at least one input PDF portfolio.")) << noInput.err;
}

TEST_F(ExtractCommandTest, CorpusPortfoliosMatchQpdf) {
  const std::string corpus = std::string(TESSARIN_CORPUS) + "/portfolio";
  if (!fs::exists(corpus) || std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no corpus or qpdf";
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".pdf") continue;
    SetUp();
    // Conversion is off, so each attachment keeps its bytes and can be matched by digest.
    ProgramResult result =
        Extract({"--no-convert-non-pdf-attachments-into-pdf-format-if-possible", entry.path().string()});
    ASSERT_EQ(result.exitCode, 0) << entry.path() << result.err;
    // Every attachment qpdf knows has a file with the same bytes among ours.
    const std::string listing = home_ + "/keys";
    std::system(("qpdf --list-attachments '" + entry.path().string() + "' > '" + listing + "' 2>/dev/null").c_str());
    std::set<std::string> ours;
    // Digests of all extracted files, with paths ignored, so matching is by content alone.
    for (const auto& file : fs::recursive_directory_iterator(out_))
      if (file.is_regular_file()) ours.insert(Digest(file.path().string()));
    std::istringstream keys(ReadFile(listing));
    for (std::string line; std::getline(keys, line);) {
      // The attachment key is what stands before the last " -> " of a listing line.
      const std::size_t arrow = line.rfind(" -> ");
      if (arrow == std::string::npos) continue;
      const std::string key = line.substr(0, arrow);
      const std::string shown = home_ + "/shown";
      const int status = std::system(
          ("qpdf --show-attachment='" + key + "' '" + entry.path().string() + "' > '" + shown + "' 2>/dev/null")
              .c_str());
      // qpdf finds keys by a sorted search; keys stored out of order escape it.
      if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3) continue;
      EXPECT_TRUE(ours.count(Digest(shown))) << entry.path().filename() << ": " << key;
    }
  }
}

// --- Archives and nesting -----------------------------------------------------

TEST_F(ExtractCommandTest, ZipEntriesWhoseNamesClashAreAllKept) {
  // A file named "report" and a folder "report" holding appendix.txt cannot both exist; whichever
  // comes second in the zip gets the "_1" suffix.
  const std::pair<std::string, std::string> file{"report", "the report"};
  const std::pair<std::string, std::string> appendix{"report/appendix.txt", "the appendix"};
  for (bool fileFirst : {true, false}) {
    SetUp();
    const std::string zip = home_ + "/bundle.zip";
    testing::MakeZip(zip, fileFirst ? Entries{file, appendix} : Entries{appendix, file});
    WriteFile(home_ + "/case.pdf", testing::PortfolioPdfOf({{"bundle.zip", ReadFile(zip)}}));
    ProgramResult result = Extract({home_ + "/case.pdf"});
    ASSERT_EQ(result.exitCode, 0) << fileFirst << result.err;
    EXPECT_EQ(result.out,
              "2 file(s) have been extracted from 1 input file(s). Do you want to display a processing report? No\n");
    // An archive expands into a folder of its own name plus ".fld", beside it.
    const std::string folder = out_ + "/bundle.zip.fld/";
    EXPECT_EQ(ReadFile(folder + (fileFirst ? "report" : "report_1")), "the report") << fileFirst;
    EXPECT_EQ(ReadFile(folder + (fileFirst ? "report_1/appendix.txt" : "report/appendix.txt")), "the appendix")
        << fileFirst;
    EXPECT_TRUE(Contains(Report(), "Number of extracted files: 2<br />")) << fileFirst;
  }
}

TEST_F(ExtractCommandTest, AZipBombStopsAtTheExpansionLimitUntilItIsRaised) {
  const std::string zeros(10 << 20, '\0');
  const std::string zip = home_ + "/bomb.zip";
  testing::MakeZip(zip, {{"readme.txt", "small"}, {"zeros.bin", zeros}});
  // Zeros compress so well that the archive grows more than 500 times, past the limit of 100 that
  // the report names.
  ASSERT_LT(fs::file_size(zip) * 500, zeros.size()) << "a bomb expands by far more than the limit";
  const std::string input = home_ + "/case.pdf";
  WriteFile(input, testing::PortfolioPdfOf({{"bomb.zip", ReadFile(zip)}}));

  ProgramResult stopped = Extract({input});
  EXPECT_EQ(stopped.exitCode, 3) << stopped.err;
  // The small entry is still extracted; only the entry over the limit is left out.
  EXPECT_EQ(ReadFile(out_ + "/bomb.zip.fld/readme.txt"), "small");
  EXPECT_FALSE(fs::exists(out_ + "/bomb.zip.fld/zeros.bin"));
  const std::string report = Report();
  EXPECT_TRUE(Contains(report, ": Not extracted: zeros.bin. Expanding ")) << report;
  EXPECT_TRUE(Contains(report, "would write more than 100 times its size")) << report;
  EXPECT_TRUE(Contains(report, "The option \"Maximum expansion ratio\" raises this limit.")) << report;

  // A fresh out_, so the first run's outputs cannot mix with those of the raised run.
  SetUp();
  ProgramResult raised = Extract({"--maximum-expansion-ratio=2000", input});
  EXPECT_EQ(raised.exitCode, 0) << raised.err;
  EXPECT_EQ(fs::file_size(out_ + "/bomb.zip.fld/zeros.bin"), zeros.size());
}

TEST_F(ExtractCommandTest, ArchivesNestedDeeperThanTheLimitStayPacked) {
  // level1.zip holds level2.zip, and so on; level17.zip holds core.txt.
  constexpr int kLevels = 17;
  std::string content;
  // Built from the inside out: level 17 holds core.txt, and each lower level wraps the previous
  // archive's bytes.
  for (int level = kLevels; level >= 1; --level) {
    const std::string zip = home_ + "/level" + std::to_string(level) + ".zip";
    testing::MakeZip(zip, {level == kLevels ? std::pair<std::string, std::string>{"core.txt", "core"}
                                            : std::pair{"level" + std::to_string(level + 1) + ".zip", content}});
    content = ReadFile(zip);
  }
  const std::string input = home_ + "/case.pdf";
  WriteFile(input, testing::PortfolioPdfOf({{"level1.zip", content}}));
  // Where the innermost archive lands: each archive unpacks beside itself.
  std::string innermost;
  // Sixteen ".fld" folders lead to level17.zip.
  for (int level = 1; level < kLevels; ++level) innermost += "level" + std::to_string(level) + ".zip.fld/";
  innermost += "level" + std::to_string(kLevels) + ".zip";

  ProgramResult stopped = Extract({input});
  EXPECT_EQ(stopped.exitCode, 3) << stopped.err;
  // Sixteen levels are expanded by default, so level 17 stays packed and the run exits 3.
  EXPECT_TRUE(fs::is_regular_file(out_ + "/" + innermost)) << "the archive past the limit is kept packed";
  EXPECT_FALSE(fs::exists(out_ + "/" + innermost + ".fld"));
  const std::string report = Report();
  EXPECT_TRUE(Contains(report,
                       "level17.zip: Not expanded: it lies 17 levels deep in archives, and archives are "
                       "expanded 16 levels deep at most. The option \"Maximum archive nesting levels\" "
                       "raises this limit."))
      << report;

  SetUp();
  // Raising the limit to 17 lets the last archive expand.
  ProgramResult raised = Extract({"--maximum-archive-nesting-levels=17", input});
  EXPECT_EQ(raised.exitCode, 0) << raised.err;
  EXPECT_EQ(ReadFile(out_ + "/" + innermost + ".fld/core.txt"), "core");
}

TEST_F(ExtractCommandTest, PortfoliosAndNameTreesFortyLevelsDeepAreReadWhole) {
  constexpr int kLevels = 40;
  const std::string nested = home_ + "/nested.pdf";
  WriteFile(nested, testing::NestedPortfolioPdf(kLevels, "leaf.txt", "leaf"));
  ProgramResult result = Extract({"--no-convert-non-pdf-attachments-into-pdf-format-if-possible", nested});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // With 40 levels, the test expects level1.pdf to level39.pdf and leaf.txt directly in the output
  // folder, not in sub-folders, and 39 attachments counted.
  for (int level = 1; level < kLevels; ++level)
    EXPECT_TRUE(fs::exists(out_ + "/level" + std::to_string(level) + ".pdf")) << level;
  EXPECT_EQ(ReadFile(out_ + "/leaf.txt"), "leaf");
  EXPECT_TRUE(Contains(Report(), "Number of extracted attachments: " + std::to_string(kLevels - 1) + "<br />"));

  const std::string tree = home_ + "/tree.pdf";
  // Both files of this portfolio must be found by list and by extract.
  WriteFile(tree, testing::PortfolioPdfOf({{"deep.txt", "deep"}, {"deeper.txt", "deeper"}}, kLevels));
  ProgramResult list = RunTessarin({"list", "--format=csv", tree}, {{"XDG_CONFIG_HOME", home_}});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, ",deep.txt,")) << list.out;
  EXPECT_TRUE(Contains(list.out, ",deeper.txt,")) << list.out;
  SetUp();
  ProgramResult extracted = Extract({tree});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ReadFile(out_ + "/deep.txt"), "deep");
  EXPECT_EQ(ReadFile(out_ + "/deeper.txt"), "deeper");
}

TEST_F(ExtractCommandTest, PortfoliosNestedPastTheLimitAreReported) {
  const std::string nested = home_ + "/nested.pdf";
  // Two levels past the limit, so extraction stops before it reaches the leaf.
  WriteFile(nested, testing::NestedPortfolioPdf(CAcrobatDoc::kMaxExtractionDepth + 2, "leaf.txt", "leaf"));
  ProgramResult result = Extract({"--no-convert-non-pdf-attachments-into-pdf-format-if-possible", nested});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_TRUE(Contains(Report(),
                       "level1.pdf: Its attachments were not extracted: it lies deeper in PDFs inside "
                       "PDFs than the 256 levels that extraction opens."))
      << Report();
  // level1.pdf itself is still written; only its attachments are not.
  EXPECT_TRUE(fs::exists(out_ + "/level1.pdf"));
  EXPECT_FALSE(fs::exists(out_ + "/leaf.txt"));
}

}  // namespace
}  // namespace tessarin
