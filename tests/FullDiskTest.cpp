// The commands on a file system that fills up part-way (a small tmpfs in a
// mount namespace of the test's own): a message naming the file and the
// system's reason, exit status 3 when only items failed and 1 when the job's
// own outputs did, and no partial file under a final name.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/services/TemporaryFiles.h"
#include "document/CAcrobatDoc.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kNoSpace = "No space left on device";
constexpr const char* kBom = "\xEF\xBB\xBF";

using testing::Contains;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// One page showing a square of noise: a PDF that no compression shrinks.
std::string NoisePdf(int side, unsigned seed) {
  const std::string pixels = Noise(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), seed);
  const std::string draw = "q 200 0 0 200 50 50 cm /Im1 Do Q";
  const std::string size = std::to_string(side);
  return testing::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
      ">> >> >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + size + " /Height " + size +
          " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + std::to_string(pixels.size()) + " >>\nstream\n" +
          pixels + "\nendstream",
  });
}

// Every strip of every page decodes: the file was written in full.
bool TiffReadsWhole(const std::string& path) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  bool whole = true;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(TIFFStripSize(tiff)) + 1);
  do {
    buffer.resize(static_cast<std::size_t>(TIFFStripSize(tiff)) + 1);
    for (tstrip_t strip = 0; whole && strip < TIFFNumberOfStrips(tiff); ++strip)
      whole = TIFFReadEncodedStrip(tiff, strip, buffer.data(), -1) > 0;
  } while (whole && TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return whole;
}

class FullDiskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
    const std::string src = root_ + "/src/";
    WriteFile(src + "note.txt", "note text\n");
    WriteFile(src + "photo.bin", Noise(200000, 1));
    Portfolio("Case.pdf", {src + "note.txt", src + "photo.bin"});

    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) {
      many.push_back(src + "scan" + std::to_string(i) + ".bin");
      WriteFile(many.back(), Noise(3000, 100 + static_cast<unsigned>(i)));
    }
    Portfolio("Many.pdf", many);

    WriteFile(src + "first.pdf", NoisePdf(250, 2));
    WriteFile(src + "second.pdf", NoisePdf(250, 3));
    Portfolio("Scans.pdf", {src + "first.pdf", src + "second.pdf"});

    WriteFile(root_ + "/Pages.pdf", testing::MakeLinkedPdf("exhibit", 12));
    WriteFile(src + "memo.txt", "minutes of the board meeting\n");
    WriteFile(src + "letter.eml",
              "From: Ann Lee <ann@example.com>\r\nTo: Bob Ray <bob@example.com>\r\nSubject: Lease\r\n"
              "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\n\r\nThe landlord accepts the terms.\r\n");
  }

  static void Portfolio(const std::string& name, const std::vector<std::string>& files) {
    CAcrobatDoc portfolio;
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (const std::string& file : files) ASSERT_TRUE(portfolio.AttachFile(file, ""));
    ASSERT_TRUE(portfolio.SaveAs(root_ + "/" + name));
  }

  void SetUp() override {
    if (!testing::SmallFileSystemAvailable()) GTEST_SKIP() << "no mount namespace with a tmpfs to be had here";
    home_ = testing::MakeTempFolder();
    fs::create_directories(home_ + "/disk");
    fs::create_directories(home_ + "/seen");
  }
  void TearDown() override {
    if (!home_.empty()) fs::remove_all(home_);
  }

  // Runs the command with its output folder on a file system of size; what
  // that folder held at the end is then under Seen().
  ProgramResult Run(const std::string& size, const std::vector<std::string>& arguments) {
    std::string command = "\"$TESSARIN\" --no";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    return testing::RunInSmallFileSystem(
        size, home_ + "/disk",
        command + " -o \"$SMALL_FOLDER/out\"; status=$?; cp -a \"$SMALL_FOLDER/.\" '" + home_ + "/seen/'; exit $status",
        {{"XDG_CONFIG_HOME", home_ + "/config"}, {"XDG_DATA_HOME", home_ + "/data"}, {"TESSARIN_OPENER", "true"}});
  }

  std::string Seen(const std::string& name = "") const { return home_ + "/seen/out/" + name; }

  // What must hold whatever failed: no temporary file left, and every PDF
  // and TIFF under a final name whole.
  void ExpectNothingPartial() const {
    for (const auto& entry : fs::recursive_directory_iterator(home_ + "/seen")) {
      const std::string path = entry.path().string();
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(app::IsTemporaryFileName(name)) << path;
      if (entry.path().extension() == ".pdf") {
        EXPECT_TRUE(Contains(CommandOutput("qpdf --check '" + path + "' 2>&1"), "No syntax or stream encoding errors"))
            << path;
      }
      if (entry.path().extension() == ".tif") {
        EXPECT_TRUE(TiffReadsWhole(path)) << path;
      }
    }
  }

  static std::string Src(const std::string& name) { return root_ + "/src/" + name; }

  // Runs command (a shell line that may use $SMALL_FOLDER and $TESSARIN) on
  // a file system that holds what setup put there and is then filled up;
  // what its "out" folder held at the end is then under Seen().
  ProgramResult RunOnFullDisk(const std::string& setup, const std::string& command) {
    return testing::RunInSmallFileSystem(
        "64k", home_ + "/disk",
        "mkdir \"$SMALL_FOLDER/out\"\n" + setup + "\nhead -c 1M /dev/zero > \"$SMALL_FOLDER/filler\" 2>/dev/null\n" +
            command + "\nstatus=$?\nrm \"$SMALL_FOLDER/filler\"; cp -a \"$SMALL_FOLDER/.\" '" + home_ +
            "/seen/'; exit $status",
        {{"XDG_CONFIG_HOME", home_ + "/config"},
         {"XDG_DATA_HOME", home_ + "/data"},
         {"XDG_DOCUMENTS_DIR", home_ + "/documents"},
         {"TESSARIN_OPENER", "false"},
         {"INPUTS", root_}});
  }

  static inline std::string root_;
  std::string home_;
};

TEST_F(FullDiskTest, ExtractWhereAnAttachmentDoesNotFitFinishesWithTheOthers) {
  const ProgramResult result = Run("64k", {"extract", "--create-cover-page=no", root_ + "/Case.pdf"});
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  const std::string unwritten = home_ + "/disk/out/photo.bin: " + kNoSpace;
  EXPECT_TRUE(Contains(result.err, unwritten)) << result.err;

  EXPECT_FALSE(fs::exists(Seen("photo.bin")));
  std::string digest;
  ASSERT_TRUE(MD5OfFile(Seen("note.txt"), digest));
  std::string expected;
  MD5OfFile(Src("note.txt"), expected);
  EXPECT_EQ(digest, expected);
  const std::string report = ReadFile(Seen("PDF Portfolio Extraction Report.htm"));
  EXPECT_TRUE(Contains(report, "Tomato")) << report;
  EXPECT_TRUE(Contains(report, kNoSpace)) << report;
  EXPECT_TRUE(report.ends_with("</html>\n"));
  EXPECT_EQ(ReadFile(Seen("LoadFile.txt")), std::string(kBom) + "Linked File,\tBates - Begin\n");
  ExpectNothingPartial();
}

TEST_F(FullDiskTest, ExtractWhoseReportsRunOutFailsAndSaysSoInTheReport) {
  const ProgramResult result = Run("64k", {"extract", "--create-cover-page=no", root_ + "/Many.pdf"});
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, 1) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, kNoSpace)) << result.err;
  EXPECT_TRUE(Contains(result.err, "LoadFile.txt")) << result.err;

  // Each extracted file is whole.
  int extracted = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "scan" + std::to_string(i) + ".bin";
    if (!fs::exists(Seen(name))) continue;
    ++extracted;
    EXPECT_EQ(ReadFile(Seen(name)), ReadFile(Src(name))) << name;
  }
  EXPECT_GT(extracted, 0);
  EXPECT_LT(extracted, 30);
  // The report written as the job went ends with why it is incomplete; the
  // tables, which cannot say so, and the load file are not there at all
  // (the CSV twin, written from the start, fitted: one line per file).
  const std::string report = ReadFile(Seen("PDF Portfolio Extraction Report.htm"));
  EXPECT_TRUE(Contains(report, "This report is incomplete")) << report;
  EXPECT_TRUE(report.ends_with("</html>\n"));
  const std::string csv = ReadFile(Seen("PDF Portfolio Extraction Report.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + extracted) << csv;
  for (const char* absent : {"Many.pdf.report.csv", "Many.pdf.report.xml", "LoadFile.txt"})
    EXPECT_FALSE(fs::exists(Seen(absent))) << absent;
  ExpectNothingPartial();
}

TEST_F(FullDiskTest, ConvertWhoseMergedPdfDoesNotFitFailsWithoutIt) {
  const ProgramResult result = Run("96k", {"convert", "--create-cover-page=no", root_ + "/Scans.pdf"});
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, 1) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, home_ + "/disk/out/Converted To PDF.pdf: " + kNoSpace)) << result.err;
  EXPECT_FALSE(fs::exists(Seen("Converted To PDF.pdf")));
  EXPECT_FALSE(fs::exists(Seen("Converted To PDF.pdf.DocPageIndex.txt")));
  const std::string report = ReadFile(Seen("PDF Portfolio Extraction Report.htm"));
  EXPECT_TRUE(Contains(report, kNoSpace)) << report;
  EXPECT_TRUE(report.ends_with("</html>\n"));
  ExpectNothingPartial();
}

TEST_F(FullDiskTest, TiffTextThatRunsOutKeepsOnlyWholePagesAndTrueLoadFiles) {
  const ProgramResult result = Run("64k", {"tiff-text", "--create-cover-page=no", root_ + "/Pages.pdf"});
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, 1) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, kNoSpace)) << result.err;

  // The pages that did not fit are lines of the conversion report; a load
  // file that is there lists only pages that are there.
  const std::string report = ReadFile(Seen("TIFF and TEXT/ConversionReport.txt"));
  EXPECT_TRUE(Contains(report, kNoSpace)) << report;
  EXPECT_TRUE(report.ends_with("\n"));
  const struct {
    const char* name;
    char separator;  // before the page's path
    int field;       // the path's place on its line
  } loadFiles[] = {{"PDF/LoadFilePDF.txt", ',', 0},
                   {"TIFF and TEXT/CasemapLoadFileTIFF.txt", ',', 0},
                   {"TIFF and TEXT/CasemapLoadFileTEXT.txt", ',', 0},
                   {"TIFF and TEXT/OpticonLoadFile.log", ',', 2}};
  for (const auto& loadFile : loadFiles) {
    if (!fs::exists(Seen(loadFile.name))) continue;
    std::istringstream lines(ReadFile(Seen(loadFile.name)));
    std::string line;
    if (loadFile.field == 0) std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string path;
      for (int i = 0; i <= loadFile.field; ++i) std::getline(fields, path, loadFile.separator);
      ASSERT_TRUE(path.starts_with(home_ + "/disk/out/")) << loadFile.name << ": " << line;
      EXPECT_TRUE(fs::exists(Seen(path.substr(home_.size() + 10)))) << loadFile.name << ": " << line;
    }
  }
  ExpectNothingPartial();
}

// The table the user chose to replace stays as it was.
TEST_F(FullDiskTest, MetadataTableThatDoesNotFitLeavesTheEarlierOne) {
  const ProgramResult result = testing::RunInSmallFileSystem(
      "64k", home_ + "/disk",
      "echo earlier > \"$SMALL_FOLDER/table.csv\"\n"
      "head -c 1M /dev/zero > \"$SMALL_FOLDER/filler\" 2>/dev/null\n"
      "\"$TESSARIN\" --yes metadata -o \"$SMALL_FOLDER/table.csv\" '" + root_ + "/Case.pdf'\nstatus=$?\n"
      "rm \"$SMALL_FOLDER/filler\"; cp -a \"$SMALL_FOLDER/.\" '" + home_ + "/seen/'; exit $status",
      {{"XDG_CONFIG_HOME", home_ + "/config"}, {"XDG_DATA_HOME", home_ + "/data"}});
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, 1) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, "Cannot write the metadata table " + home_ + "/disk/table.csv")) << result.err;
  EXPECT_TRUE(Contains(result.err, kNoSpace)) << result.err;
  EXPECT_EQ(ReadFile(home_ + "/seen/table.csv"), "earlier\n");
  ExpectNothingPartial();
}

// Every command whose output does not fit says why, exits with the status
// that says what was lost, leaves no partial file under a final name, and
// leaves the earlier file it was to replace as it was.
struct FullDiskCase {
  std::string name;
  std::string setup;    // shell lines run before the disk fills up
  std::string command;  // the tessarin command line
  int exitCode;
  std::vector<std::string> errorTexts;  // on standard error, besides the reason
  std::string kept;                     // a file of out/ that must still read "earlier\n"
  std::vector<std::string> absent;      // files of out/ that must not be there
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class FullDiskCommandTest : public FullDiskTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskCommandTest, OutputThatDoesNotFitIsNamedWithItsReason) {
  const FullDiskCase& c = GetParam();
  const ProgramResult result = RunOnFullDisk(c.setup, c.command);
  ASSERT_NE(result.exitCode, 97) << result.err;
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, kNoSpace)) << result.err << result.out;
  for (const std::string& text : c.errorTexts) EXPECT_TRUE(Contains(result.err, text)) << text << "\n" << result.err;
  if (!c.kept.empty()) {
    EXPECT_EQ(ReadFile(Seen(c.kept)), "earlier\n");
  }
  for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(Seen(name))) << name;
  ExpectNothingPartial();
}

std::vector<FullDiskCase> FullDiskCases() {
  // The suite's inputs are made in SetUpTestSuite, after this runs: their
  // paths are read from the shell variable the fixture sets.
  const std::string in = "\"$INPUTS\"/";
  const std::string out = "\"$SMALL_FOLDER/out/";
  const std::string tessarin = "\"$TESSARIN\" --yes ";
  std::vector<FullDiskCase> cases;
  for (const char* extension : {"csv", "htm", "xml", "txt", "json"}) {
    const std::string report = std::string("report.") + extension;
    cases.push_back({std::string("FileProperties_") + extension,
                     "echo earlier > " + out + report + "\"",
                     tessarin + "file-properties -o " + out + report + "\" " + in + "Pages.pdf " + in + "Case.pdf",
                     1,
                     {report},
                     report,
                     {}});
  }
  cases.push_back({"DeduplicateList",
                   "echo earlier > " + out + "list.csv\"",
                   tessarin + "deduplicate -o " + out + "list.csv\" " + in + "src/note.txt " + in + "src/memo.txt",
                   1,
                   {"list.csv"},
                   "list.csv",
                   {}});
  cases.push_back({"DeduplicateSpreadsheet",
                   "echo earlier > " + out + "all.txt\"",
                   tessarin + "deduplicate --save-file-list-as-spreadsheet=" + out + "all.txt\" " + in +
                       "src/note.txt " + in + "src/memo.txt",
                   1,
                   {"all.txt"},
                   "all.txt",
                   {}});
  cases.push_back({"DeduplicateCopies",
                   "mkdir " + out + "copies\"",
                   tessarin + "deduplicate --copy-unique-files-to-folder=" + out + "copies\" " + in + "src/note.txt " +
                       in + "src/memo.txt",
                   3,
                   {"Cannot copy", "copies/note.txt"},
                   "",
                   {"copies/note.txt", "copies/memo.txt"}});
  cases.push_back({"EmlPortfolio",
                   "",
                   tessarin + "eml-portfolio -o " + out + "P.pdf\" " + in + "src/letter.eml",
                   1,
                   {"P.pdf"},
                   "",
                   {"P.pdf"}});
  cases.push_back({"Watermark",
                   "",
                   tessarin + "watermark -o " + out + "\" " + in + "Pages.pdf",
                   1,
                   {"Pages.pdf", "cannot be modified"},
                   "",
                   {"Pages.pdf"}});
  // The control file, and so the report beside it, on the full disk; the
  // stamped copy goes there too.
  cases.push_back({"AddBates",
                   "printf 'Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber,DestFolder\\r\\n"
                   "Pages.pdf,%s,Stamped.pdf,ABC,,6,1,%s\\r\\n' \"$INPUTS\" \"$SMALL_FOLDER/out\" > " +
                       out + "control.csv\"",
                   tessarin + "add-bates " + out + "control.csv\"",
                   1,
                   {"control.csv.Report.htm"},
                   "",
                   {"Stamped.pdf", "control.csv.Report.htm"}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDiskCommandTest, ::testing::ValuesIn(FullDiskCases()),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

// The settings of a run that cannot save them are lost, and it says so; the
// file keeps the choices of the last run that could.
TEST_F(FullDiskTest, SettingsThatCannotBeSavedAreReportedAndTheFileKept) {
  const std::string out = home_ + "/out";
  const std::string settings = "\"$SMALL_FOLDER/Norvane/Tessarin/Tessarin.cfs\"";
  const std::string extract = "\"$TESSARIN\" --settings=saved --no extract -o '" + out + "' '" + root_ + "/Case.pdf'";
  const ProgramResult result =
      testing::RunInSmallFileSystem("64k", home_ + "/disk",
                                    extract +
                                        " >/dev/null 2>&1 || exit 90\n"
                                        "cp " +
                                        settings + " '" + home_ +
                                        "/seen/before.cfs'\n"
                                        "head -c 1M /dev/zero > \"$SMALL_FOLDER/filler\" 2>/dev/null\n" +
                                        extract +
                                        " --create-cover-page=no\nstatus=$?\n"
                                        "cp " +
                                        settings + " '" + home_ +
                                        "/seen/after.cfs'\n"
                                        "ls -A \"$SMALL_FOLDER/Norvane/Tessarin\" > '" +
                                        home_ + "/seen/entries'\nexit $status",
                                    {{"XDG_CONFIG_HOME", home_ + "/disk"}, {"XDG_DATA_HOME", home_ + "/data"}});
  ASSERT_NE(result.exitCode, 97) << result.err;
  ASSERT_NE(result.exitCode, 90) << result.err;
  EXPECT_TRUE(
      Contains(result.err, "The settings could not be saved to " + home_ + "/disk/Norvane/Tessarin/Tessarin.cfs"))
      << result.err;
  EXPECT_TRUE(Contains(result.err, kNoSpace)) << result.err;
  EXPECT_EQ(ReadFile(home_ + "/seen/after.cfs"), ReadFile(home_ + "/seen/before.cfs"));
  EXPECT_TRUE(Contains(ReadFile(home_ + "/seen/before.cfs"), "CreateCoverPage"));
  EXPECT_EQ(ReadFile(home_ + "/seen/entries"), "Tessarin.cfs\n");
}

}  // namespace
}  // namespace tessarin
