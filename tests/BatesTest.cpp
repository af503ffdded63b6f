// Bates numbers end to end: "tessarin add-bates" from a control file, read
// back by "tessarin extract-bates" and by the text positions poppler sees;
// the control file reader; the host's Bates command on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "tools/BatesStampSettings.h"
#include "tools/CControlFileReader.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

using testing::Contains;

// The word of the page that starts with prefix; a word with empty text
// when there is none.
testing::PageWord NumberOn(const std::string& pdf, int page, const std::string& prefix) {
  // rfind starting at position 0 only compares at the front, so this is a prefix test. The first
  // matching word in PageWords order is returned.
  for (const testing::PageWord& word : testing::PageWords(pdf, page))
    if (word.text.rfind(prefix, 0) == 0) return word;
  // Callers compare the empty text to show a page carries no such number.
  return {};
}

std::map<std::string, std::string> Environment(const std::string& folder) {
  // Config and data folders sit inside the test's own folder, so runs leave the user's settings
  // alone. As the opener test below shows, the program runs TESSARIN_OPENER with the file to open;
  // the true command does nothing with it.
  return {{"XDG_CONFIG_HOME", folder + "/config"}, {"XDG_DATA_HOME", folder + "/data"}, {"TESSARIN_OPENER", "true"}};
}

// The lines of the extraction table without its byte-order mark and line ends.
std::vector<std::string> TableLines(const std::string& csv) {
  std::vector<std::string> lines;
  // The three-byte mark is dropped only when it leads the text.
  std::string text = csv.rfind("\xEF\xBB\xBF", 0) == 0 ? csv.substr(3) : csv;
  std::size_t start = 0;
  while (start < text.size()) {
    // Lines split on CR LF only; a lone LF stays inside a line. A trailing CR LF ends the loop
    // without an empty last line. For example, "a\r\n" gives end 1, pushes "a", then start 3
    // equals the size.
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Each test gets a fresh folder with a sub folder, because the control records point into both.
class AddBatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeTempFolder();
    fs::create_directories(folder_ + "/sub");
  }

  ProgramResult AddBates(const std::vector<std::string>& options = {}) {
    // The control file is always control.csv in the test folder, with extra options after it.
    // --yes shows up as a Yes answer to the program's questions, as the extraction output test
    // shows.
    std::vector<std::string> arguments = {"--yes", "add-bates", folder_ + "/control.csv"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunTessarin(arguments, Environment(folder_));
  }

  std::string folder_;
};

// Every record of a control file: folders carried over, alignments, bands,
// sizes, colours and ranges honoured, numbers read back exactly, and each
// record that cannot be done reported while the inputs it names stay as
// they were.
TEST_F(AddBatesTest, ControlFileStampsEveryRecordAndTheNumbersReadBack) {
  // PagesPdf's second argument 90 gives c its turned pages, which the position checks on c rely
  // on.
  WriteFile(folder_ + "/a.pdf", testing::PagesPdf(3));
  WriteFile(folder_ + "/sub/b.pdf", testing::PagesPdf(10));
  WriteFile(folder_ + "/sub/c.pdf", testing::PagesPdf(2, 90));
  WriteFile(folder_ + "/sub/font.pdf", testing::PagesPdf(1));
  WriteFile(folder_ + "/sub/colour.pdf", testing::PagesPdf(1));
  WriteFile(folder_ + "/sub/locked.pdf", testing::PagesPdf(2));
  // qpdf writes an encrypted copy with an empty user password that permits no changes. The copy
  // goes to a second path and is then renamed over the input, so locked.pdf holds the locked
  // version.
  ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 --modify=none -- '" + folder_ + "/sub/locked.pdf' '" + folder_ +
                         "/locked.pdf'")
                            .c_str()),
            0);
  fs::rename(folder_ + "/locked.pdf", folder_ + "/sub/locked.pdf");
  // Bytes of each input whose record writes a separate output or fails, kept to show the command
  // changes none of them.
  const std::map<std::string, std::string> before = {{"a.pdf", ReadFile(folder_ + "/a.pdf")},
                                                     {"sub/font.pdf", ReadFile(folder_ + "/sub/font.pdf")},
                                                     {"sub/colour.pdf", ReadFile(folder_ + "/sub/colour.pdf")},
                                                     {"sub/locked.pdf", ReadFile(folder_ + "/sub/locked.pdf")}};
  // The header's mixed case (filename, FOLDER) requires case-blind column matching. The blank line
  // is skipped. b's Folder has blanks around it that must be trimmed, and its Prefix is quoted for
  // its comma. An empty Folder carries over the one before, so c and the rest land in sub.
  // HorzAlign 0, 1, 2 mean left, centre, right and VertAlign 0, 1 mean header, footer, as the
  // position checks show. b's PageEnd 2 counts from 0, so pages 1 to 3 get 0007 to 0009. short.pdf
  // is not counted, so 7 of the 8 records are documents.
  WriteFile(folder_ + "/control.csv",
            "filename,FOLDER,SaveAs,Prefix,Suffix,NumDigits,StartNumber,HorzAlign,VertAlign,FontSize,Color,"
            "PageStart,PageEnd,FontName,Left,Right,Top,Bottom\r\n"
            "a.pdf," +
                folder_ +
                ",a-out.pdf,ABC,,6,,2,1,,FF0000,,,,,,,\r\n"
                "\r\n"
                "b.pdf,  " +
                folder_ +
                "/sub  ,b-out.pdf,\"X,Y-\",-Z,4,7,1,0,14,,,2,Times New Roman,,,20,\r\n"
                "c.pdf,,c-out.pdf,R,,3,5,0,1,,,,,,50,,,30\r\n"
                "short.pdf,,\r\n"
                "missing.pdf,,m-out.pdf,M,,6,1,,,,,,,,,,,\r\n"
                "font.pdf,,font-out.pdf,F,,6,1,,,,,,,No Such Face,,,,\r\n"
                "colour.pdf,,colour-out.pdf,C,,6,1,,,,red,,,,,,,\r\n"
                "locked.pdf,,locked-out.pdf,L,,6,1,,,,,,,,,,,\r\n");

  const ProgramResult added = AddBates();
  // Exit code 3 goes with some but not all documents done, here and in the tests below; 0 means
  // all were done and 1 means the control file was refused.
  EXPECT_EQ(added.exitCode, 3) << added.err << added.out;
  EXPECT_TRUE(Contains(added.out, "3 out of 7 input documents have been processed successfully.")) << added.out;

  const std::string a = folder_ + "/a-out.pdf", b = folder_ + "/sub/b-out.pdf", c = folder_ + "/sub/c-out.pdf";
  // --no declines the report question. Lines are compared without their last field, the Document
  // ID, whose value the test does not fix.
  const ProgramResult extracted =
      RunTessarin({"--no", "extract-bates", "-o", folder_ + "/bates.csv", a, b, c}, Environment(folder_));
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err << extracted.out;
  const std::vector<std::string> lines = TableLines(ReadFile(folder_ + "/bates.csv"));
  // One header line plus one line for each of the three outputs.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Filename,Number of Pages,Start Bates,End Bates,Document ID");
  EXPECT_EQ(lines[1].substr(0, lines[1].rfind(',')), "a-out.pdf,3,ABC000001,ABC000003");
  // b is numbered on pages 1 to 3 only, so its last page has no number.
  EXPECT_EQ(lines[2].substr(0, lines[2].rfind(',')), "b-out.pdf,10,\"X,Y-0007-Z\",");
  EXPECT_EQ(lines[3].substr(0, lines[3].rfind(',')), "c-out.pdf,2,R005,R006");

  // a: footer, right, default margins (36), 10 points.
  const testing::PageWord a3 = NumberOn(a, 3, "ABC");
  EXPECT_EQ(a3.text, "ABC000003");
  // Word boxes put y downward from the top of the page, so a footer 36 points up from the bottom
  // has its lower edge at 792 - 36.
  EXPECT_NEAR(a3.xMax, 612 - 36, 0.5);
  EXPECT_NEAR(a3.yMax, 792 - 36, 1.5);
  // A word's height is taken as about 1.1 times its font size, with slack for font metrics.
  EXPECT_NEAR(a3.yMax - a3.yMin, 10 * 1.1, 1.5);
  // b: header, centred, top margin 20, 14 points; pages 4 to 10 unnumbered.
  const testing::PageWord b3 = NumberOn(b, 3, "X,Y");
  EXPECT_EQ(b3.text, "X,Y-0009-Z");
  EXPECT_NEAR((b3.xMin + b3.xMax) / 2, 306, 0.5);
  // With a top margin of 20, the header word's upper edge sits 20 from the top.
  EXPECT_NEAR(b3.yMin, 20, 1.5);
  EXPECT_NEAR(b3.yMax - b3.yMin, 14 * 1.1, 2);
  for (int page = 4; page <= 10; ++page) EXPECT_EQ(NumberOn(b, page, "X,Y").text, "") << page;
  // c lies on turned pages: footer, left, margins 50 and 30 of the page as shown.
  const testing::PageWord c1 = NumberOn(c, 1, "R");
  EXPECT_EQ(c1.text, "R005");
  EXPECT_NEAR(c1.xMin, 50, 0.5);
  // Turned by 90, the page shows 792 wide and 612 tall, so a bottom margin of 30 puts the lower
  // edge at 612 - 30.
  EXPECT_NEAR(c1.yMax, 612 - 30, 1.5);
  // Red only where the record asked for it.
  const std::string aContent = CommandOutput("qpdf --qdf --object-streams=disable '" + a + "' - | grep -a ' rg'");
  EXPECT_TRUE(Contains(aContent, "1 0 0 rg")) << aContent;
  const std::string bContent = CommandOutput("qpdf --qdf --object-streams=disable '" + b + "' - | grep -a ' rg'");
  EXPECT_TRUE(Contains(bContent, "0 0 0 rg")) << bContent;

  // The HTML report is written beside the control file, named after it.
  const std::string report = ReadFile(folder_ + "/control.csv.Report.htm");
  EXPECT_TRUE(Contains(report, "<li>ERROR: Control file record has fewer data fields than a first record.</li>"));
  EXPECT_TRUE(Contains(report, "<li>ERROR: Cannot open the document: " + folder_ + "/sub/missing.pdf</li>"));
  // Each failing document is named and followed by a reason in parentheses; only the locked one's
  // reason is checked word for word.
  for (const char* name : {"font", "colour", "locked"})
    EXPECT_TRUE(
        Contains(report, "<li>ERROR: Cannot add Bates numbers to the document: " + folder_ + "/sub/" + name + ".pdf ("))
        << name;
  EXPECT_TRUE(Contains(report, "/sub/locked.pdf (its permissions do not allow changes)</li>")) << report;
  EXPECT_TRUE(Contains(report, "<li>Input file " + folder_ + "/sub/c.pdf has been processed and saved as: " + c));
  EXPECT_TRUE(Contains(report, "3 out of 7 input documents have been processed sucessfully."));
  // Every input listed in before, whether its record succeeded with a separate SaveAs or failed,
  // is byte for byte unchanged, and the failed records leave no output behind.
  for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFile(folder_ + "/" + name), bytes) << name;
  for (const char* name : {"font-out.pdf", "colour-out.pdf", "locked-out.pdf"})
    EXPECT_FALSE(fs::exists(folder_ + "/sub/" + name)) << name;
}

// The shipped template's rows work as they stand once their folder is
// real: a blank DestFolder saves into the record's folder, an empty SaveAs
// keeps the input and numbers a copy; a DestFolder without SaveAs saves the
// input's name there.
TEST_F(AddBatesTest, TemplateRowShapesAndDestinationFolders) {
  // The template is looked up next to the built program.
  const fs::path shipped = fs::path(TESSARIN_BINARY).parent_path() / "ControlFileTemplate.CSV";
  std::string control = ReadFile(shipped.string());
  // The template names a sample folder, and its first appearance is replaced with the test folder
  // so the rows point at files that exist.
  const std::string templateFolder = "/cases/2026-0141/production";
  ASSERT_NE(control.find(templateFolder), std::string::npos) << control;
  control.replace(control.find(templateFolder), templateFolder.size(), folder_);
  // Memo's record gives an empty SaveAs and puts a destination folder in its last field, so the
  // output keeps the name Memo.pdf inside sub.
  control += "Memo.pdf," + folder_ + ",,MEMO,,4,1,,,,,,,,,,,,," + folder_ + "/sub\r\n";
  WriteFile(folder_ + "/control.csv", control);
  for (const char* name : {"Contract.pdf", "Letter.pdf", "Memo.pdf"})
    WriteFile(folder_ + "/" + name, testing::PagesPdf(2));
  const std::string letter = ReadFile(folder_ + "/Letter.pdf");
  const std::string memo = ReadFile(folder_ + "/Memo.pdf");

  const ProgramResult result = AddBates();
  EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
  EXPECT_TRUE(Contains(result.out, "3 out of 3 input documents have been processed successfully.")) << result.out;
  // The expected numbers follow the prefixes and start numbers of the shipped rows. Letter's empty
  // SaveAs gives a numbered copy under the first free " (1)" name.
  EXPECT_EQ(NumberOn(folder_ + "/Contract-Bates.pdf", 2, "ABC").text, "ABC000002");
  EXPECT_EQ(NumberOn(folder_ + "/Letter (1).pdf", 1, "ABC").text, "ABC000004");
  EXPECT_EQ(NumberOn(folder_ + "/sub/Memo.pdf", 2, "MEMO").text, "MEMO0002");
  // Inputs whose rows give no SaveAs stay byte for byte as they were.
  EXPECT_EQ(ReadFile(folder_ + "/Letter.pdf"), letter);
  EXPECT_EQ(ReadFile(folder_ + "/Memo.pdf"), memo);
}

// A number that would be stamped as something else than the record says is
// refused with a report line of its own; the other records are done.
TEST_F(AddBatesTest, NumbersOutOfRangeAreReportedPerRecord) {
  // Each case writes to its own bad<i>.pdf, so the test can show none was made. StartNumber must
  // be an int from 0 up and NumDigits must be from 0 to 20. Text after the digits is refused
  // rather than cut. A start of 2147483647 on two pages would need 2147483648 for page 2.
  WriteFile(folder_ + "/doc.pdf", testing::PagesPdf(2));
  struct Case {
    const char* digits;
    const char* start;
    const char* reason;  // as the HTML report writes it
  } cases[] = {
      {"6", "-5", "StartNumber &quot;-5&quot; is not a whole number from 0 to 2147483647."},
      {"6", "99999999999999999999",
       "StartNumber &quot;99999999999999999999&quot; is not a whole number from 0 to "
       "2147483647."},
      {"6", "12abc", "StartNumber &quot;12abc&quot; is not a whole number from 0 to 2147483647."},
      {"1000000", "1", "NumDigits &quot;1000000&quot; is not a whole number from 0 to 20."},
      {"-3", "1", "NumDigits &quot;-3&quot; is not a whole number from 0 to 20."},
      {"6", "2147483647", "The numbers from StartNumber 2147483647 on pages 1 to 2 go past 2147483647."},
  };
  // Only the seven required columns are given, so alignment, range and margins take their
  // defaults.
  std::string control = "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    control += "doc.pdf," + folder_ + ",bad" + std::to_string(i) + ".pdf,B,," + cases[i].digits + "," + cases[i].start +
               "\r\n";
  // StartNumber " 7 " is accepted, so blanks around a number are trimmed before the range check.
  // Page 2 then gets 7 + 1 = 8, padded to three digits as G008.
  control += "doc.pdf," + folder_ + ",good.pdf,G,,3, 7 \r\n";
  WriteFile(folder_ + "/control.csv", control);

  const ProgramResult result = AddBates();
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  const std::string report = ReadFile(folder_ + "/control.csv.Report.htm");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(Contains(report, cases[i].reason)) << cases[i].reason << "\n" << report;
    EXPECT_FALSE(fs::exists(folder_ + "/bad" + std::to_string(i) + ".pdf")) << i;
  }
  EXPECT_EQ(NumberOn(folder_ + "/good.pdf", 2, "G").text, "G008");
  // Seven records, of which only the good one is done.
  EXPECT_TRUE(Contains(report, "1 out of 7 input documents have been processed sucessfully.")) << report;
}

// An empty SaveAs stamps the input itself: kept beside it as " (1)" while
// existing files are kept, replaced in place otherwise; asked for, earlier
// numbers go first.
TEST_F(AddBatesTest, EmptySaveAsKeepsOrReplacesTheInput) {
  const std::string input = folder_ + "/doc.pdf";
  WriteFile(input, testing::PagesPdf(2));
  const std::string original = ReadFile(input);
  // This control file ends lines with LF alone, which the reader accepts as well as CR LF.
  // RemoveNumbers is left empty in the first record.
  WriteFile(folder_ + "/control.csv",
            "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber,RemoveNumbers\n"
            "doc.pdf," +
                folder_ + ",,P,,4,1,\n");
  // --no-html-report leaves the report file out, so the summary is looked for in both output
  // streams.
  ProgramResult kept = AddBates({"--no-html-report"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err << kept.out;
  EXPECT_TRUE(Contains(kept.err + kept.out, "1 out of 1 input documents have been processed successfully."));
  // Keeping existing files is the default: the input stays as it was and the numbered copy takes
  // the name "doc (1).pdf".
  EXPECT_EQ(ReadFile(input), original);
  EXPECT_EQ(NumberOn(folder_ + "/doc (1).pdf", 2, "P").text, "P0002");
  EXPECT_FALSE(fs::exists(folder_ + "/control.csv.Report.htm"));

  // --no-keep-existing writes the numbers into the input itself, so no "doc (2).pdf" is made even
  // though "doc (1).pdf" already exists.
  ProgramResult replaced = AddBates({"--no-keep-existing"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err << replaced.out;
  EXPECT_EQ(NumberOn(input, 1, "P").text, "P0001");
  EXPECT_FALSE(fs::exists(folder_ + "/doc (2).pdf"));

  // Yes in RemoveNumbers asks that the P numbers from the run before go first; the Q numbers then
  // stamp a document starting at 50.
  WriteFile(folder_ + "/control.csv",
            "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber,RemoveNumbers\n"
            "doc.pdf," +
                folder_ + ",,Q,,3,50,Yes\n");
  ASSERT_EQ(AddBates({"--no-keep-existing"}).exitCode, 0);
  CAcrobatDoc doc;
  // The in-process host is needed for Open below; the steps before only ran the program.
  testing::UseRealHost();
  ASSERT_TRUE(doc.Open(input));
  CAcrobatPage page;
  ASSERT_TRUE(doc.AcquirePage(1, page));
  std::string number;
  // Page index 1 is the second page, so the number is 50 + 1 = 51, padded to Q051. ReadBatesNumber
  // finding the Q number there shows the Q stamp is the one read from the page.
  EXPECT_TRUE(page.ReadBatesNumber(number));
  EXPECT_EQ(number, "Q051");
}

// A control file that cannot serve ends the command before any document is
// touched.
TEST_F(AddBatesTest, UnusableControlFilesAreRefusedWithTheirAlert) {
  const std::string input = folder_ + "/doc.pdf";
  WriteFile(input, testing::PagesPdf(1));
  const std::string original = ReadFile(input);
  // Each header lacks something required: the first has only five columns, the second spells
  // SaveAs with a space, and the third names the digit and start columns differently, where the
  // alert names NumDigits first.
  const struct {
    const char* header;
    const char* alert;
  } cases[] = {
      {"Filename,Folder,SaveAs,Prefix,Suffix",
       "Too few fields/columns specified in the file. Please refer to user manual for file format description."},
      {"Filename,Folder,Save As,Prefix,Suffix,NumDigits,StartNumber",
       "[SaveAs] field is missing from the control file."},
      {"Filename,Folder,SaveAs,Prefix,Suffix,Digits,Start", "[NumDigits] field is missing from the control file."},
  };
  for (const auto& test : cases) {
    // The data record is the same each time, so only the header decides the outcome.
    WriteFile(folder_ + "/control.csv", std::string(test.header) + "\ndoc.pdf," + folder_ + ",,P,,6,1\n");
    const ProgramResult result = AddBates();
    EXPECT_EQ(result.exitCode, 1) << test.header;
    EXPECT_TRUE(Contains(result.err, test.alert)) << result.err;
    EXPECT_FALSE(fs::exists(folder_ + "/control.csv.Report.htm")) << test.header;
  }
  // The template lies beside the module, and the button hands it to the
  // desktop.
  const std::string opener = folder_ + "/opener.sh";
  // The opener script copies whatever file it is handed to "opened", so the test can read what the
  // program asked to open.
  WriteFile(opener, "#!/bin/sh\ncp \"$1\" '" + folder_ + "/opened'\n");
  // owner_all gives the owner read, write and execute, so the script can be run.
  fs::permissions(opener, fs::perms::owner_all);
  // The button's option hands the shipped template to TESSARIN_OPENER; the copy must hold the
  // template's header.
  const ProgramResult opened =
      RunTessarin({"--yes", "add-bates", folder_ + "/control.csv", "--open-control-file-template"},
                  {{"XDG_CONFIG_HOME", folder_ + "/config"}, {"TESSARIN_OPENER", opener}});
  EXPECT_TRUE(Contains(ReadFile(folder_ + "/opened"), "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber"))
      << opened.err;
  // With the control file gone, the command stops with its own alert. After all these runs the
  // input is still byte for byte the same.
  fs::remove(folder_ + "/control.csv");
  const ProgramResult missing = AddBates();
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Contains(missing.err, "Cannot open input control file. Please verify that path is valid."))
      << missing.err;
  EXPECT_EQ(ReadFile(input), original);
}

// Numbers stamped by another program in the same convention (a marked
// form, here in a standard font) are read; a document numbered on its first
// page only gives an empty end and does not count as unnumbered.
TEST(ExtractBatesTest, NumbersStampedElsewhereAreRead) {
  const std::string folder = testing::MakeTempFolder();
  const std::string stamp = "BT /Hv 9 Tf 500 20 Td (DEF000042) Tj ET";
  // The form is written by hand with extra entries beside Private in the compound dictionary, so
  // the reader must find the mark among other keys. /Length is computed from the stamp text so the
  // stream length matches.
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /Hv << /Type /Font /Subtype "
      "/Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /PieceInfo << /ADBE_CompoundType << "
      "/DocSettings 0 /LastModified (D:20240101000000Z) /Private /BatesN >> >> /Length " +
      std::to_string(stamp.size()) + " >>\nstream\n" + stamp + "\nendstream";
  WriteFile(folder + "/foreign.pdf", testing::PagesPdf(2, 0, form));
  WriteFile(folder + "/plain.pdf", testing::PagesPdf(1));
  // broken.pdf has a PDF header but no body, so it cannot be opened and is left out of the
  // processed count.
  WriteFile(folder + "/broken.pdf", "%PDF-1.7\nnot a document");
  const ProgramResult result = RunTessarin({"--yes", "extract-bates", "-o", folder + "/out.csv",
                                            folder + "/foreign.pdf", folder + "/plain.pdf", folder + "/broken.pdf"},
                                           Environment(folder));
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  // Two of three files opened; of those two, plain.pdf has no numbers.
  EXPECT_TRUE(Contains(result.out,
                       "2 file(s) out of 3 have been processed.\n1 file(s) out of 2 do not have Bates numbers "
                       "assigned.\nDo you want to display output report? Yes"))
      << result.out;
  const std::vector<std::string> lines = TableLines(ReadFile(folder + "/out.csv"));
  // A header line plus rows for foreign and plain; broken.pdf gets no row.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, lines[1].rfind(',')), "foreign.pdf,2,DEF000042,");
  // A document without any number still gets a row, with both numbers empty.
  EXPECT_EQ(lines[2].substr(0, lines[2].rfind(',')), "plain.pdf,1,,");
}

TEST(ControlFileReaderTest, FieldsAsTheRulesSplitThem) {
  const std::string folder = testing::MakeTempFolder();
  const std::string path = folder + "/control.csv";
  // UTF-16 with its mark: the reader gives UTF-8 all the same.
  std::u16string text =
      u"\uFEFFName,Value\r\n\r\n"
      u"plain,\"quoted, with comma\"\r\n"
      u"\"say \"\"hi\"\"\",mid\"dle, part\"\r\n"
      u"\"two\r\nlines\",Ünïcode\r\n"
      u"trailing,\r\n";
  // Each UTF-16 unit is written low byte first, giving little-endian UTF-16 led by its mark. All
  // the characters used fit in one unit each.
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  WriteFile(path, bytes);
  CControlFileReader reader;
  // Open takes the separator and reads the header, so each later ReadRecord returns a data record.
  ASSERT_TRUE(reader.Open(path, ','));
  // FindColumn matches names without regard to case, counts from 0 and gives -1 for a name that is
  // absent.
  EXPECT_EQ(reader.FindColumn("VALUE"), 1);
  EXPECT_EQ(reader.FindColumn("Missing"), -1);
  // The blank line after the header is skipped. Doubled quotes in a quoted field become one quote.
  // A quote inside an unquoted field opens a quoted stretch that takes the comma with it. A quoted
  // CR LF becomes a single LF, and a trailing empty field is kept.
  const std::vector<std::vector<std::string>> expected = {
      {"plain", "quoted, with comma"},
      {"say \"hi\"", "middle, part"},
      {"two\nlines", "Ünïcode"},
      {"trailing", ""},
  };
  std::vector<std::string> fields;
  for (const auto& record : expected) {
    ASSERT_TRUE(reader.ReadRecord(fields));
    EXPECT_EQ(fields, record);
  }
  // After the last record ReadRecord gives false; the file's final CR LF adds no empty record.
  EXPECT_FALSE(reader.ReadRecord(fields));
}

TEST(ControlFileReaderTest, IllFormedBytesOfAnEightBitFileBecomeReplacementCharacters) {
  const std::string path = testing::MakeTempFolder() + "/control.csv";
  // The literal is split after \xE4 because a hex escape would otherwise swallow the hex digit f
  // that follows. The file has no mark and its stray bytes are not valid UTF-8, so each becomes
  // U+FFFD, also inside a quoted field spanning two lines.
  WriteFile(path, "Filename,Folder\r\na.p\xE4" "f,\"in\xFF\r\nside\"\r\n");
  CControlFileReader reader;
  ASSERT_TRUE(reader.Open(path, ','));
  std::vector<std::string> fields;
  ASSERT_TRUE(reader.ReadRecord(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"a.p\uFFFD" "f", "in\uFFFD\nside"}));
}

TEST(ControlFileReaderTest, IntegersComeFromLeadingDigits) {
  // LeadingInteger skips leading blanks, takes an optional sign and then digits up to the first
  // other character, gives 0 when no digit leads, and clamps to the int limits. The minimum is
  // written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  const std::pair<const char*, int> cases[] = {
      {"12", 12},
      {"  -7", -7},
      {"+3x", 3},
      {"x3", 0},
      {"", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
}

// The host's Bates command on its own: no cell puts nothing on the page,
// and a range outside the document fails without changing it.
TEST(BatesCommandTest, NoCellStampsNothingAndABadRangeChangesNothing) {
  testing::UseRealHost();
  const std::string folder = testing::MakeTempFolder();
  WriteFile(folder + "/doc.pdf", testing::PagesPdf(3));
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(folder + "/doc.pdf"));
  // Only the prefix, last page and horizontal value are set; the rest keep BatesStampSettings'
  // defaults. horizontal 3 is treated as no cell, so the call succeeds and draws nothing.
  BatesStampSettings settings;
  settings.prefix = "N";
  settings.lastPage = 2;
  settings.horizontal = 3;
  ASSERT_TRUE(AddBatesNumbers(doc, settings));
  // Back to a real cell, with firstPage 5 beyond the three pages, so the call must fail and its
  // failure text must say "outside".
  settings.horizontal = 1;
  settings.firstPage = 5;
  std::string failure;
  EXPECT_FALSE(AddBatesNumbers(doc, settings, &failure));
  EXPECT_TRUE(Contains(failure, "outside")) << failure;
  // Saving and extracting the text shows neither call left an N number on any page.
  ASSERT_TRUE(doc.SaveAs(folder + "/saved.pdf"));
  EXPECT_FALSE(Contains(CommandOutput("pdftotext '" + folder + "/saved.pdf' -"), "N0")) << "no number drawn";
}

}  // namespace
}  // namespace tessarin
