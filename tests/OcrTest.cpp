// Text recognition of scanned pages in the TIFF and text export: scans are
// made here from text drawn in a PDF, rasterised at 300 dpi and written back
// as image-only PDFs, one page straight and one skewed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace tessarin::testing {
namespace {

// Reference text for the accuracy checks: each entry becomes one drawn line, and WordAccuracy
// splits the same lines into words to compare against what recognition returned.
const std::vector<std::string> kLetter = {
    "Dear Mr. Holloway, thank you for your letter of March fourth about the delayed",
    "shipment. We have reviewed the shipping records and the invoices you sent us, and",
    "we agree that the goods left our warehouse eleven days later than promised.",
    "Our carrier confirms that the pallets were held at the border for inspection.",
    "As a gesture of good will we will credit your account with the freight charges",
    "and waive the handling fee on your next order. Please let me know whether the",
    "revised delivery schedule for April suits your production plans. I would also",
    "welcome a short call next week to discuss the terms of the renewed contract.",
    "Yours sincerely, Margaret Ellison, Director of Customer Relations"};

// A page with different text from kLetter: it stands alone as a scan with no OCR, and comes first
// in the faxed copy so that copy is more than the letter.
const std::vector<std::string> kCover = {"FACSIMILE COVER SHEET", "To: Legal Department, Northfield Holdings",
                                         "From: Records Office", "Pages: 2 including this cover",
                                         "Please deliver to the attorney handling the freight dispute."};

// Puts a backslash before each parenthesis and backslash, so the line can sit inside a PDF literal
// string in a Tj operator without ending it early.
std::string Escaped(const std::string& line) {
  std::string text;
  for (char c : line) {
    if (c == '(' || c == ')' || c == '\\') text += '\\';
    text += c;
  }
  return text;
}

// One page a text, drawn in Helvetica turned by its angle (degrees) about
// the page's centre.
std::string TextPdf(const std::vector<std::pair<std::vector<std::string>, double>>& pages) {
  // Objects are numbered from 1 by position, so the catalog is 1 and the page tree is 2. Slot 1
  // starts empty and is filled once every kid's number is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  // Each page adds a page object and a content stream, and the shared font comes last: with two
  // pages, objects 3 to 6 are pages and streams and the font is 3 + 2 * 2 = 7.
  const std::size_t fontObject = 3 + 2 * pages.size();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const double radians = pages[i].second * M_PI / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    char matrix[128];
    // Rotation by the angle, plus a translation that keeps the centre (306, 396) fixed. At 0
    // degrees this gives "1 0 0 1 0 0 cm". For any angle, the centre maps to 306c - 396s + e = 306
    // and 306s + 396c + f = 396.
    std::snprintf(matrix, sizeof matrix, "%.5f %.5f %.5f %.5f %.3f %.3f cm", c, s, -s, c, 306 - 306 * c + 396 * s,
                  396 - 306 * s - 396 * c);
    // Uses 11 pt type with 16 pt leading, starting at (60, 700). Each T* after a Tj moves down one
    // leading, so every entry of the page lands on its own line.
    std::string content = std::string("q ") + matrix + " BT /F1 11 Tf 16 TL 60 700 Td";
    for (const std::string& line : pages[i].first) content += " (" + Escaped(line) + ") Tj T*";
    content += " ET Q";
    // The page's number is its 1-based position after the objects already pushed; its content
    // stream is the next number.
    const std::size_t pageObject = objects.size() + 1;
    kids += std::to_string(pageObject) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(pageObject + 1) + " 0 R /Resources << /Font << /F1 " +
                      std::to_string(fontObject) + " 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return BuildPdf(objects);
}

// The pages as a scanner gives them: 300 dpi gray images, no text.
std::string MakeScan(const std::string& folder, const std::string& name,
                     const std::vector<std::pair<std::vector<std::string>, double>>& pages) {
  const std::string source = folder + "/" + name + "-source.pdf";
  WriteFile(source, TextPdf(pages));
  const std::string scan = folder + "/" + name + ".pdf";
  // pdftoppm writes one PNG per page as name-page-N.png. img2pdf joins the glob's matches into an
  // image-only PDF, so the scan holds no text.
  CommandOutput("pdftoppm -r 300 -gray -png '" + source + "' '" + folder + "/" + name + "-page' && img2pdf '" +
                folder + "/" + name + "-page'-*.png -o '" + scan + "'");
  return scan;
}

std::vector<std::string> Words(const std::string& text) {
  // When the text starts with those three bytes, they are dropped so they do not stick to the
  // first word and count as an edit.
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// One less the word edits that turn the source into what was read, over the
// source's words.
double WordAccuracy(const std::vector<std::string>& lines, const std::string& read) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  const std::vector<std::string> source = Words(joined);
  const std::vector<std::string> got = Words(read);
  // Single-row Levenshtein over words. Before source row i is processed, row[j] is the edit count
  // between the first i-1 source words and the first j read words; row 0 is simply j insertions.
  std::vector<std::size_t> row(got.size() + 1);
  for (std::size_t j = 0; j <= got.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= source.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= got.size(); ++j) {
      const std::size_t above = row[j];
      // Takes the cheapest of deleting the source word (the old row[j]), inserting the read word
      // (row[j-1]), or keeping or substituting it (the saved diagonal).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (source[i - 1] == got[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // Edits are scaled by the source's word count. For example, two wrong words out of 100 give
  // 0.98, the lowest value the tests accept.
  return 1.0 - static_cast<double>(row[got.size()]) / static_cast<double>(source.size());
}

// Gray pixels of page 1 of the PDF at 72 dpi.
std::string Rendered(const std::string& pdf) { return CommandOutput("pdftoppm -r 72 -gray '" + pdf + "'"); }

class OcrTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, so scans, outputs and caches never leak between tests.
  void SetUp() override { folder_ = MakeTempFolder(); }
  std::string folder_;
};

TEST_F(OcrTest, ScannedPagesGetTheirTextInTextFilesAndAsInvisibleText) {
  // The second page is turned 1.5 degrees, so recognition must also cope with skew.
  const std::string scan = MakeScan(folder_, "letter", {{kLetter, 0}, {kLetter, 1.5}});
  const std::string out = folder_ + "/out";
  const ProgramResult result = RunTessarin({"--no", "tiff-text", "--ocr=empty", "-o", out, scan});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const std::string page : {"1", "2"}) {
    SCOPED_TRACE("page " + page);
    const std::string base = "File_1_letter_Page_" + page;
    const std::string text = ReadFile(out + "/TIFF and TEXT/" + base + ".txt");
    EXPECT_GE(WordAccuracy(kLetter, text), 0.98) << text;
    // The exported text files are expected to use CRLF line breaks.
    EXPECT_TRUE(Contains(text, "\r\n"));
    const std::string pdf = out + "/PDF/" + base + ".pdf";
    const std::string searchable = CommandOutput("pdftotext '" + pdf + "' -");
    EXPECT_GE(WordAccuracy(kLetter, searchable), 0.98) << searchable;
    const std::string original = folder_ + "/original-" + page + ".pdf";
    // Takes the page out of the scan on its own, so it can be rendered the same way as the
    // single-page output PDF.
    CommandOutput("qpdf --empty --pages '" + scan + "' " + page + " -- '" + original + "'");
    const std::string before = Rendered(original);
    // Guards against an empty render, which would make the equality below pass trivially.
    EXPECT_GT(before.size(), 1000u);
    // The recognised text must be invisible: the output page has to look exactly like the scanned
    // one.
    EXPECT_TRUE(before == Rendered(pdf)) << "the page looks different";
  }
}

TEST_F(OcrTest, WithoutOcrScannedPagesHaveNoText) {
  const std::string scan = MakeScan(folder_, "letter", {{kCover, 0}});
  const std::string out = folder_ + "/out";
  const ProgramResult result = RunTessarin({"--no", "tiff-text", "-o", out, scan});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Without --ocr the image-only page yields no words, either in the exported text or in the PDF.
  EXPECT_TRUE(Words(ReadFile(out + "/TIFF and TEXT/File_1_letter_Page_1.txt")).empty());
  EXPECT_TRUE(Words(CommandOutput("pdftotext '" + out + "/PDF/File_1_letter_Page_1.pdf' -")).empty());
}

TEST_F(OcrTest, MissingLanguagePackIsRefusedBeforeTheJobStarts) {
  const std::string input = folder_ + "/text.pdf";
  WriteFile(input, PagesPdf(1));
  const std::string out = folder_ + "/out";
  const ProgramResult result =
      RunTessarin({"--no", "tiff-text", "--ocr=all", "--ocr-lang=eng+xq_zz", "-o", out, input});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Contains(result.err, "tesseract-ocr-xq-zz")) << result.err;
  // Nothing may be written: no export folder may appear anywhere under the test folder.
  EXPECT_FALSE(Contains(CommandOutput("ls -R '" + folder_ + "'"), "TIFF and TEXT"));
}

// Near-duplicates are found by text: a scan has none until it is recognised,
// and its recognised fingerprint is cached apart from the empty one.
TEST_F(OcrTest, ScannedCopiesOfOneLetterAreNearDuplicatesOnlyWithOcr) {
  const std::string in = folder_ + "/in";
  CommandOutput("mkdir -p '" + in + "'");
  const std::string letter = MakeScan(in, "letter", {{kLetter, 0}});
  const std::string faxed = MakeScan(in, "faxed", {{kCover, 0}, {kLetter, 1}});
  // Only the two scans stay as inputs, so the page PNGs and source PDFs cannot match each other as
  // duplicates.
  CommandOutput("cd '" + in + "' && rm -f *.png *-source.pdf");
  // Config and data live under the test folder, so runs never read or write the user's settings.
  const std::map<std::string, std::string> environment = {{"XDG_CONFIG_HOME", folder_ + "/config"},
                                                          {"XDG_DATA_HOME", folder_ + "/data"}};
  const std::string list = folder_ + "/list.csv";
  // The expected list row: the letter marked as a near-duplicate of the faxed copy.
  const std::string duplicate = "letter.pdf," + letter + ",Yes," + faxed + ",";

  ProgramResult result = RunTessarin({"deduplicate", "--threshold=0.9", "-o", list, in}, environment);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(Contains(ReadFile(list), duplicate)) << ReadFile(list);
  // The text-less fingerprint is cached next to the input under its plain name.
  EXPECT_TRUE(Contains(CommandOutput("ls '" + in + "'"), "letter.pdf.fgprint2"));

  result = RunTessarin({"deduplicate", "--threshold=0.9", "--ocr=empty", "-o", list, in}, environment);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(ReadFile(list), duplicate)) << ReadFile(list);
  // The OCR fingerprint gets its own cache name, so it cannot be mixed up with the empty one from
  // the first run.
  EXPECT_TRUE(Contains(CommandOutput("ls '" + in + "'"), "letter.pdf.ocr-empty-eng.fgprint2"));
}

}  // namespace
}  // namespace tessarin::testing
