// The TIFF and text export with its load files, the page images and words
// it is built on, and "tessarin tiff-text" run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "engine/CJobSettings.h"
#include "engine/TiffTextExport.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Every load file and report checked here begins with these three bytes, the UTF-8 mark.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Dereferences the host's Cos table pointer, so UseRealHost must have run before any call.
host::CosTable& Cos() { return *host::Tables().cos; }

using testing::Contains;

// A form that draws text where the header and footer tool puts a Bates
// number, marked the way it marks one.
host::CosObj BatesForm(host::PDDoc doc, const std::string& text) {
  auto name = [&](const char* value) { return Cos().NewName(doc, value); };
  // The text is drawn at x 480, y 20 points from the lower left, near the bottom right of the
  // page, in the font the resources name Hv.
  host::CosObj form = Cos().NewStream(doc, "BT /Hv 10 Tf 480 20 Td (" + text + ") Tj ET");
  host::CosObj dict = Cos().StreamDict(form);
  Cos().DictPut(dict, "Type", name("XObject"));
  Cos().DictPut(dict, "Subtype", name("Form"));
  host::CosObj box = Cos().NewArray(doc);
  // The box ends as 0 0 612 792, the full size of the pages MakePdf creates.
  for (double v : {0.0, 0.0, 612.0, 792.0}) Cos().ArrayInsert(box, 4, Cos().NewReal(doc, v));
  Cos().DictPut(dict, "BBox", box);
  host::CosObj font = Cos().NewDict(doc);
  Cos().DictPut(font, "Type", name("Font"));
  Cos().DictPut(font, "Subtype", name("Type1"));
  Cos().DictPut(font, "BaseFont", name("Helvetica"));
  host::CosObj fonts = Cos().NewDict(doc);
  Cos().DictPut(fonts, "Hv", font);
  host::CosObj resources = Cos().NewDict(doc);
  Cos().DictPut(resources, "Font", fonts);
  Cos().DictPut(dict, "Resources", resources);
  host::CosObj compound = Cos().NewDict(doc);
  // This PieceInfo entry is the marking the comment above means. The Memo test shows the export
  // reading it: the stamped page's Opticon label is ABC000123 and not its file base name.
  Cos().DictPut(compound, "Private", name("BatesN"));
  host::CosObj pieceInfo = Cos().NewDict(doc);
  Cos().DictPut(pieceInfo, "ADBE_CompoundType", compound);
  Cos().DictPut(dict, "PieceInfo", pieceInfo);
  return form;
}

// pages[i] is the text of page i; the page numbered batesPage (from 0)
// carries a Bates stamp.
void MakePdf(const std::string& path, const std::vector<std::string>& pages, int batesPage = -1,
             const std::string& bates = {}) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreateNew());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    CAcrobatPage page;
    // Each page is added after page i - 1, with -1 for the first page.
    ASSERT_TRUE(doc.CreatePage(static_cast<int>(i) - 1, host::Rect{0, 0, 612, 792}, page));
    // Two lines at 12 points, starting 72 points from the left at y 720. The second line always
    // reads "second line", which the text checks rely on.
    ASSERT_TRUE(page.WriteTextLines({pages[i], "second line"}, 12, 72, 720));
    if (static_cast<int>(i) == batesPage) {
      ASSERT_TRUE(
          page.AddElement(host::Tables().pdfEditWrite->NewForm(doc.GetDoc(), BatesForm(doc.GetDoc(), bates), {}),
                          false));
    }
  }
  // An ASSERT in a void helper returns only from MakePdf, so callers carry on after it fails
  // unless they check for fatal failures.
  ASSERT_TRUE(doc.SaveAs(path));
}

// The path goes to the shell inside single quotes, so paths passed here must hold no quote.
// Merging stderr makes tiffinfo's errors show in failure messages.
std::string TiffInfo(const std::string& path) { return testing::CommandOutput("tiffinfo '" + path + "' 2>&1"); }

// 2550 x 3300 pixels is a 612 x 792 point page at 300/72 pixels per point (612 × 300 / 72 = 2550).
void ExpectBilevelG4(const std::string& path) {
  const std::string info = TiffInfo(path);
  EXPECT_TRUE(Contains(info, "Compression Scheme: CCITT Group 4")) << path << "\n" << info;
  EXPECT_TRUE(Contains(info, "Resolution: 300, 300 pixels/inch")) << path << "\n" << info;
  EXPECT_TRUE(Contains(info, "Bits/Sample: 1")) << path << "\n" << info;
  EXPECT_TRUE(Contains(info, "Image Width: 2550 Image Length: 3300")) << path << "\n" << info;
}

class TiffTextExportTest : public ::testing::Test {
 protected:
  // Input and output go to separate temporary folders; the export creates its "PDF" and "TIFF and
  // TEXT" subfolders under out_.
  void SetUp() override {
    testing::UseRealHost();
    in_ = testing::MakeTempFolder() + "/";
    out_ = testing::MakeTempFolder() + "/";
  }

  // Exports the files in the given order with the default job settings and null for the four
  // callback arguments, the third of which is the cancel check.
  bool Export(const std::vector<std::string>& files) {
    TiffTextExport exporter(job_, out_);
    return exporter.ExportForLitigation(files, nullptr, nullptr, nullptr, nullptr);
  }

  // Names are the input file's 1-based position in the list, its stem and the 1-based page number,
  // e.g. File_2_Memo_Page_1.tif.
  std::string Tiff(const std::string& base) const { return out_ + "TIFF and TEXT/" + base + ".tif"; }

  CJobSettings job_;
  std::string in_;
  std::string out_;
};

TEST_F(TiffTextExportTest, MemoExportedSecondGivesPagesAndLoadFiles) {
  // Notes.docx is listed first and skipped: it gets no page PDF and no report line, yet Memo still
  // takes number 2 from its position.
  MakePdf(in_ + "Memo.pdf", {"Memo page one", "Memo page two", "Memo page three"}, 1, "ABC000123");
  WriteFile(in_ + "Notes.docx", "not a PDF");
  ASSERT_TRUE(Export({in_ + "Notes.docx", in_ + "Memo.pdf"}));

  const char* words[] = {"one", "two", "three"};
  // Each page gets a single-page PDF under PDF/, a bilevel G4 image, and a text file whose lines
  // end in CR LF.
  for (int i = 1; i <= 3; ++i) {
    const std::string base = "File_2_Memo_Page_" + std::to_string(i);
    CAcrobatDoc page;
    ASSERT_TRUE(page.Open(out_ + "PDF/" + base + ".pdf")) << base;
    EXPECT_EQ(page.GetPageCount(), 1);
    ExpectBilevelG4(Tiff(base));
    const std::string text = ReadFile(out_ + "TIFF and TEXT/" + base + ".txt");
    EXPECT_TRUE(Contains(text, std::string("Memo page ") + words[i - 1])) << text;
    EXPECT_TRUE(Contains(text, "second line\r\n")) << text;
  }
  EXPECT_FALSE(fs::exists(out_ + "PDF/File_1_Notes_Page_1.pdf"));

  const std::string tiffs = out_ + "TIFF and TEXT/";
  // Each Opticon line holds the label, VOLUME, the image path, Y plus the page count only on a
  // document's first page, and empty fields otherwise. The stamped page 2 takes its Bates text as
  // label.
  EXPECT_EQ(ReadFile(tiffs + "OpticonLoadFile.log"),
            std::string(kBom) + "File_2_Memo_Page_1,VOLUME," + Tiff("File_2_Memo_Page_1") + ",Y,,,3\n" +
                "ABC000123,VOLUME," + Tiff("File_2_Memo_Page_2") + ",,,,\n" + "File_2_Memo_Page_3,VOLUME," +
                Tiff("File_2_Memo_Page_3") + ",,,,\n");
  // The Summation entry holds the source path, record A000001 with the page count 3, the image
  // folder, one image name per page, and a closing blank line.
  EXPECT_EQ(ReadFile(tiffs + "SummationLoadFile.dii"),
            std::string(kBom) + "; Input file name: " + in_ + "Memo.pdf\n" + "@FULLTEXT PAGE\n" +
                "; Edit a record number that comes after @T tag to match your database\n" + "@T A000001 3\n" +
                "@D " + out_ + "TIFF and TEXT\n" + "@C HASIMAGE YES\n" +
                "File_2_Memo_Page_1.tif\nFile_2_Memo_Page_2.tif\nFile_2_Memo_Page_3.tif\n\n");
  EXPECT_EQ(ReadFile(tiffs + "ConversionReport.txt"),
            std::string(kBom) + "2 - File " + in_ + "Memo.pdf has been converted to TIFF/TEXT format.\n");
  // The header separates its columns with a comma and a tab, the rows with a comma and a space.
  EXPECT_EQ(ReadFile(out_ + "PDF/LoadFilePDF.txt"),
            std::string(kBom) + "Linked File,\tBates - Begin\n" + out_ + "PDF/File_2_Memo_Page_1.pdf, File_2_Memo_Page_1\n" +
                out_ + "PDF/File_2_Memo_Page_2.pdf, File_2_Memo_Page_2\n" + out_ +
                "PDF/File_2_Memo_Page_3.pdf, File_2_Memo_Page_3\n");
  EXPECT_TRUE(Contains(ReadFile(tiffs + "CasemapLoadFileTIFF.txt"),
                       Tiff("File_2_Memo_Page_3") + ", File_2_Memo_Page_3\n"));
  EXPECT_TRUE(Contains(ReadFile(tiffs + "CasemapLoadFileTEXT.txt"),
                       tiffs + "File_2_Memo_Page_1.txt, File_2_Memo_Page_1\n"));
}

// The host writes page images on threads of its own while the next pages
// are made: each one is still its own page's, byte for byte what the
// converter writes from that page's PDF on its own, and the load files
// list them in page order.
TEST_F(TiffTextExportTest, PagesWrittenAtOnceEqualPagesWrittenOneByOne) {
  // Page i gets "Page i" plus i W's, so every page differs and an image written for the wrong page
  // would not match.
  std::vector<std::string> texts;
  for (int i = 1; i <= 9; ++i)
    texts.push_back("Page " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'W'));
  MakePdf(in_ + "Long.pdf", texts);
  ASSERT_TRUE(Export({in_ + "Long.pdf"}));
  std::string opticon = kBom;
  for (int i = 1; i <= 9; ++i) {
    const std::string base = "File_1_Long_Page_" + std::to_string(i);
    CAcrobatDoc page;
    ASSERT_TRUE(page.Open(out_ + "PDF/" + base + ".pdf"));
    const std::string alone = out_ + base + ".tif";
    // Converting each page PDF on its own gives the reference image that the export's copy must
    // equal byte for byte.
    ASSERT_TRUE(page.ExportWithConverter(alone, "com.adobe.acrobat.tiff"));
    EXPECT_EQ(ReadFile(Tiff(base)), ReadFile(alone)) << base;
    // The first line of the document carries Y and the page count 9; the whole file must list the
    // pages in order although the images are written on other threads.
    opticon += base + ",VOLUME," + Tiff(base) + (i == 1 ? ",Y,,,9\n" : ",,,,\n");
  }
  EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/OpticonLoadFile.log"), opticon);
}

// Pages of the next documents are made while the host still writes those
// of the earlier ones: each page's image and text are still its own, as
// the converters write them from its page PDF alone, and the report and
// load files keep the order of the files, a broken one among them.
TEST_F(TiffTextExportTest, DocumentsMadeTogetherFileInTheirOrder) {
  std::vector<std::string> files;
  for (int i = 1; i <= 7; ++i) {
    const std::string path = in_ + "Doc" + std::to_string(i) + ".pdf";
    // Doc4 is a bare header that cannot be opened; Doc6 has two pages; every other document has
    // one page with its own text.
    if (i == 4)
      WriteFile(path, "%PDF-1.4 nothing else");
    else if (i == 6)
      MakePdf(path, {"Sixth first page", "Sixth second page"});
    else
      MakePdf(path, {"Document number " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'W')});
    files.push_back(path);
  }
  ASSERT_TRUE(Export(files));
  std::string report = kBom;
  std::string opticon = kBom;
  for (int i = 1; i <= 7; ++i) {
    const std::string number = std::to_string(i);
    if (i == 4) {
      // A document that fails to open keeps its number in the report with the restrictions line,
      // but gets no Opticon lines.
      report += "4 - File " + files[3] +
                " cannot be converted to TIFF/TEXT format due to document security restrictions.\n";
      continue;
    }
    report += number + " - File " + files[static_cast<std::size_t>(i - 1)] + " has been converted to TIFF/TEXT format.\n";
    // Page numbers restart at 1 for each file; only Doc6 has a second page.
    const int pages = i == 6 ? 2 : 1;
    for (int page = 1; page <= pages; ++page) {
      const std::string base = "File_" + number + "_Doc" + number + "_Page_" + std::to_string(page);
      CAcrobatDoc alone;
      ASSERT_TRUE(alone.Open(out_ + "PDF/" + base + ".pdf")) << base;
      ASSERT_TRUE(alone.ExportWithConverter(out_ + base + ".tif", "com.adobe.acrobat.tiff"));
      ASSERT_TRUE(alone.ExportWithConverter(out_ + base + ".txt", "com.adobe.acrobat.text"));
      EXPECT_EQ(ReadFile(Tiff(base)), ReadFile(out_ + base + ".tif")) << base;
      EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/" + base + ".txt"), ReadFile(out_ + base + ".txt")) << base;
      opticon += base + ",VOLUME," + Tiff(base) + (page == 1 ? ",Y,,," + std::to_string(pages) + "\n" : ",,,,\n");
    }
  }
  EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/ConversionReport.txt"), report);
  EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/OpticonLoadFile.log"), opticon);
}

// A cancel before a document's first page, while the page of the one
// before may still be written: that one is whole, the other has no page.
TEST_F(TiffTextExportTest, CancelBetweenDocumentsKeepsTheFinishedOne) {
  MakePdf(in_ + "First.pdf", {"first"});
  MakePdf(in_ + "Second.pdf", {"second"});
  MakePdf(in_ + "Third.pdf", {"third"});
  // Asked before each file and each page: the fourth ask is before the
  // second file's page.
  int asked = 0;
  // The user pointer is ignored; the check answers true from its fourth call on.
  const host::CancelCheck cancel = [&asked](void*) { return ++asked >= 4; };
  TiffTextExport exporter(job_, out_);
  ASSERT_TRUE(exporter.ExportForLitigation({in_ + "First.pdf", in_ + "Second.pdf", in_ + "Third.pdf"}, nullptr,
                                           nullptr, &cancel, nullptr));
  // A canceled export still returns true. Canceled reports the cancel, and the report ends with
  // Second's zero-page line and the closing cancel line, with no line for Third.
  EXPECT_TRUE(exporter.Canceled());
  EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/ConversionReport.txt"),
            std::string(kBom) + "1 - File " + in_ + "First.pdf has been converted to TIFF/TEXT format.\n" +
                "2 - File " + in_ + "Second.pdf: 0 page(s) converted to TIFF/TEXT format before processing was " +
                "canceled by user.\nProcessing has been canceled by user.\n");
  // Only First's image is listed: the page still being written when the cancel came is finished
  // and kept.
  EXPECT_EQ(exporter.TiffPages(), std::vector<std::string>{Tiff("File_1_First_Page_1")});
  EXPECT_TRUE(Contains(ReadFile(out_ + "TIFF and TEXT/File_1_First_Page_1.txt"), "first"));
  EXPECT_FALSE(fs::exists(Tiff("File_2_Second_Page_1")));
  EXPECT_FALSE(fs::exists(Tiff("File_3_Third_Page_1")));
}

TEST_F(TiffTextExportTest, LabelsAdvanceByPagesAndTenDigitsAtMost) {
  MakePdf(in_ + "Memo.pdf", {"one", "two", "three"});
  MakePdf(in_ + "Short.PDF", {"only"});
  // 12 digits are more than the 10 allowed, so the export lowers the job's own setting to 10. A
  // label is prefix, number padded to that width, then suffix: B + 0000000007 + -X.
  job_.BatesNumbering.NumDigits = 12;
  job_.BatesNumbering.Prefix = "B";
  job_.BatesNumbering.Suffix = "-X";
  job_.BatesNumbering.StartingNumber = 7;
  ASSERT_TRUE(Export({in_ + "Memo.pdf", in_ + "Short.PDF"}));
  EXPECT_EQ(job_.BatesNumbering.NumDigits, 10);
  const std::string summation = ReadFile(out_ + "TIFF and TEXT/SummationLoadFile.dii");
  EXPECT_TRUE(Contains(summation, "@T B0000000007-X 3\n")) << summation;
  // Short's label is 10 = 7 + Memo's 3 pages, and its upper-case .PDF extension is still accepted.
  EXPECT_TRUE(Contains(summation, "@T B0000000010-X 1\n")) << summation;
  EXPECT_TRUE(fs::exists(Tiff("File_2_Short_Page_1")));

  job_.BatesNumbering.NumDigits = 0;
  // The constructor alone applies the limit at the other end: 0 digits become 1.
  TiffTextExport low(job_, out_);
  EXPECT_EQ(job_.BatesNumbering.NumDigits, 1);
}

TEST_F(TiffTextExportTest, FileThatCannotBeOpenedIsReportedAndCopiedAside) {
  WriteFile(in_ + "Broken.pdf", "%PDF-1.4 nothing else");
  MakePdf(in_ + "Good.pdf", {"fine"});
  const std::string aside = testing::MakeTempFolder();
  // With the flag set, a file that fails to convert is copied under its own name into
  // DidNotConvertFolder, and the file after it still converts as number 2.
  job_.CopyDidNotConvertFilesToSpecialFolder = true;
  job_.DidNotConvertFolder = aside;
  ASSERT_TRUE(Export({in_ + "Broken.pdf", in_ + "Good.pdf"}));
  EXPECT_EQ(ReadFile(out_ + "TIFF and TEXT/ConversionReport.txt"),
            std::string(kBom) + "1 - File " + in_ +
                "Broken.pdf cannot be converted to TIFF/TEXT format due to document security restrictions.\n" +
                "2 - File " + in_ + "Good.pdf has been converted to TIFF/TEXT format.\n");
  EXPECT_EQ(ReadFile(aside + "/Broken.pdf"), "%PDF-1.4 nothing else");
  EXPECT_TRUE(fs::exists(Tiff("File_2_Good_Page_1")));
}

TEST_F(TiffTextExportTest, ReportFolderThatCannotBeMadeFailsTheExport) {
  // A regular file stands where the output folder must be created, so the export returns false
  // even with no input files.
  WriteFile(out_ + "blocker", "a file where the folder should be");
  TiffTextExport exporter(job_, out_ + "blocker/");
  EXPECT_FALSE(exporter.ExportForLitigation({}, nullptr, nullptr, nullptr, nullptr));
}

// Every sample of the corpus exports; the right-to-left and CJK samples
// come out as their own characters.
TEST_F(TiffTextExportTest, CorpusFilesExport) {
  std::vector<std::string> files;
  for (const char* folder : {"/outlines_links", "/info_text"})
    for (const auto& entry : fs::directory_iterator(std::string(TESSARIN_CORPUS) + folder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  ASSERT_TRUE(Export(files));
  const std::string report = ReadFile(out_ + "TIFF and TEXT/ConversionReport.txt");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_TRUE(Contains(report, std::to_string(i + 1) + " - File " + files[i] + " has been converted")) << files[i];
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Only page 1 of each sample is checked, found by its position in the sorted list and its
    // stem.
    const std::string base =
        out_ + "TIFF and TEXT/File_" + std::to_string(i + 1) + "_" + fs::path(files[i]).stem().string() + "_Page_1";
    EXPECT_TRUE(fs::exists(base + ".tif")) << base;
    const std::string text = ReadFile(base + ".txt");
    // Samples are recognized by substrings of their paths; the Arabic sample must keep its letters
    // in UTF-8 next to its Latin word.
    if (Contains(files[i], "habibi")) {
      EXPECT_TRUE(Contains(text, "\xD8\xA8\xD9\x8A")) << text;  // beh, yeh
      EXPECT_TRUE(Contains(text, "habibi")) << text;
    }
    if (Contains(files[i], "90ms_rksj")) {
      EXPECT_TRUE(Contains(text, "日本語テスト")) << text;
    }
  }
}

// --- The page layer under the export --------------------------------------

class PageImageTest : public TiffTextExportTest {
 protected:
  // Each page test opens a fresh two-page Memo whose pages read "Alpha beta" and "Gamma delta",
  // each followed by "second line".
  void SetUp() override {
    TiffTextExportTest::SetUp();
    MakePdf(in_ + "Memo.pdf", {"Alpha beta", "Gamma delta"});
    ASSERT_TRUE(doc_.Open(in_ + "Memo.pdf"));
  }

  // Returns one page's words, the page rotated first when rotation is nonzero, limited to region
  // when one is given.
  std::string Words(int index, const host::Rect* region, int rotation = 0) {
    CAcrobatPage page;
    EXPECT_TRUE(doc_.AcquirePage(index, page));
    if (rotation) {
      EXPECT_TRUE(page.SetRotation(rotation));
    }
    // The finder is created per call and released before returning; EXPECT does not return, so it
    // is released even when PageText fails.
    host::WordFinder finder = host::Tables().view->WordFinderNew(doc_.GetDoc());
    std::string text;
    EXPECT_TRUE(page.PageText(finder, region, false, text));
    host::Tables().view->WordFinderRelease(finder);
    return text;
  }

  CAcrobatDoc doc_;
};

TEST_F(PageImageTest, BitmapOfLetterPageAtQuarterSizeShowsTheText) {
  CAcrobatPage page;
  ASSERT_TRUE(doc_.AcquirePage(0, page));
  host::Bitmap bitmap;
  // Factor 4 shrinks 612 x 792 points to 153 x 198 pixels.
  ASSERT_TRUE(page.RenderToBitmap(bitmap, 4, 0, 0));
  EXPECT_EQ(bitmap.width, 153);
  EXPECT_EQ(bitmap.height, 198);
  // The first line stands 72 points from the left and top: pixel row 18.
  int dark = 0;
  // 72 points / 4 = 18 pixels, so rows 14 to 21 and columns 18 to 59 must hold a few pixels whose
  // low byte is below 224.
  for (int y = 14; y < 22; ++y)
    for (int x = 18; x < 60; ++x) dark += (bitmap.pixels[y * bitmap.width + x] & 0xFF) < 224;
  EXPECT_GT(dark, 5);
  // Row 150 lies well below the two lines of text, so that pixel is pure white, all four bytes
  // set.
  EXPECT_EQ(bitmap.pixels[150 * bitmap.width + 100], 0xFFFFFFFFu);
  // With a width of 400 given, the bitmap is 400 pixels wide whatever the factor.
  ASSERT_TRUE(page.RenderToBitmap(bitmap, 4, 400, 10));
  EXPECT_EQ(bitmap.width, 400);
  // A factor of 0 with no size given is refused.
  EXPECT_FALSE(page.RenderToBitmap(bitmap, 0, 0, 0));
}

TEST_F(PageImageTest, WordsWithSpacesAndLineEndsInsideRegions) {
  EXPECT_EQ(Words(0, nullptr), "Alpha beta\nsecond line\n");
  // The first line's band, in view coordinates (y down from the top).
  const host::Rect firstLine{60, 70, 300, 55};
  EXPECT_EQ(Words(1, &firstLine), "Gamma delta\n");
  // A region holding no text gives an empty string, not a lone line end.
  const host::Rect nothing{400, 700, 500, 600};
  EXPECT_EQ(Words(1, &nothing), "");
  // Turned a quarter, the page's top edge is the view's right edge.
  const host::Rect rotated{722, 300, 737, 60};
  EXPECT_EQ(Words(1, &rotated, 90), "Gamma delta\n");
}

// Records what ExtractDocumentText reports: the page count and each text it adds; Clear empties
// only the texts.
struct Collected : CAcrobatDoc::TextCollector {
  void Clear() override { texts.clear(); }
  void SetPageCount(int count) override { pages = count; }
  void AddText(const std::string& text) override { texts.push_back(text); }
  int pages = 0;
  std::vector<std::string> texts;
};

TEST_F(PageImageTest, DocumentTextJoinsPagesAndAddsBookmarkTitles) {
  host::PDModelTable& pd = *host::Tables().pdModel;
  pd.BookmarkAddNewChild(doc_.GetDoc(), pd.BookmarkRoot(doc_.GetDoc()), "Chapter");
  Collected collected;
  std::vector<int> asked;
  // Page texts are joined with "|" into one entry, and bookmark titles follow as separate entries.
  // The callback gets each page's 0-based index; returning true lets extraction continue.
  ASSERT_TRUE(doc_.ExtractDocumentText(collected, nullptr, false, "|", true, [&](const std::string&, int page, int) {
    asked.push_back(page);
    return true;
  }));
  EXPECT_EQ(collected.pages, 2);
  EXPECT_EQ(collected.texts,
            (std::vector<std::string>{"Alpha beta\nsecond line\n|Gamma delta\nsecond line\n", "Chapter"}));
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST_F(PageImageTest, ConvertersWriteEveryPageAndSeeChanges) {
  ASSERT_TRUE(doc_.ExportWithConverter(out_ + "all.tif", "com.adobe.acrobat.tiff"));
  const std::string info = TiffInfo(out_ + "all.tif");
  EXPECT_EQ(std::count(info.begin(), info.end(), '\n') > 0, true);
  // tiffinfo prints one "TIFF Directory" heading per page, so two headings mean the multi-page
  // file holds both pages.
  std::size_t directories = 0;
  for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 2u) << info;

  // plain-text begins with the page's text and LF. The "text" converter used below writes the
  // mark, CR LF line ends and a form feed.
  ASSERT_TRUE(doc_.ExportWithConverter(out_ + "plain.txt", "com.adobe.acrobat.plain-text"));
  EXPECT_EQ(ReadFile(out_ + "plain.txt").substr(0, 11), "Alpha beta\n");
  // A change made after the first conversion is in the next one.
  CAcrobatPage page;
  ASSERT_TRUE(doc_.AcquirePage(0, page));
  ASSERT_TRUE(page.WriteTextLines({"Added later"}, 12, 72, 500));
  // The page is released before the next conversion, which must pick up the added line.
  page.Release();
  ASSERT_TRUE(doc_.ExportWithConverter(out_ + "again.txt", "com.adobe.acrobat.text"));
  const std::string again = ReadFile(out_ + "again.txt");
  EXPECT_EQ(again.substr(0, 3), kBom);
  EXPECT_TRUE(Contains(again, "Added later\r\n")) << again;
  EXPECT_TRUE(Contains(again, "\f")) << again;
  // An unknown converter name makes ExportWithConverter fail.
  EXPECT_FALSE(doc_.ExportWithConverter(out_ + "none.xyz", "com.example.none"));
}

// --- The command as a user runs it ----------------------------------------

TEST(TiffTextCommandTest, ExportsAPdfFromTheCommandLine) {
  testing::UseRealHost();
  const std::string home = testing::MakeTempFolder();
  const std::string in = testing::MakeTempFolder() + "/Memo.pdf";
  MakePdf(in, {"Memo page one", "Memo page two"});
  const std::string out = home + "/out";
  // --no answers the closing question with No, as the expected output shows; the XDG variables
  // keep the run's settings and data inside the temporary home.
  testing::ProgramResult result = testing::RunTessarin(
      {"--no", "tiff-text", "-o", out, in}, {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "1 output file(s) have been created from 1 input file(s). Do you want to display a processing report? "
            "No\n");
  const std::string tiffs = out + "/TIFF and TEXT/";
  ExpectBilevelG4(tiffs + "File_1_Memo_Page_2.tif");
  EXPECT_TRUE(Contains(ReadFile(tiffs + "File_1_Memo_Page_2.txt"), "Memo page two"));
  EXPECT_TRUE(Contains(ReadFile(tiffs + "SummationLoadFile.dii"), "@T A000001 2\n"));
  EXPECT_TRUE(fs::exists(out + "/PDF/File_1_Memo_Page_1.pdf"));

  // A second export into the same folder keeps the first one's files.
  const std::string firstTiff = ReadFile(tiffs + "File_1_Memo_Page_2.tif");
  // Rerunning into the same folder keeps the first run's files: the new image and Opticon file get
  // a _1 suffix instead.
  result = testing::RunTessarin({"--no", "tiff-text", "-o", out, in},
                                {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(tiffs + "File_1_Memo_Page_2.tif"), firstTiff);
  EXPECT_TRUE(fs::exists(tiffs + "File_1_Memo_Page_2_1.tif"));
  EXPECT_TRUE(Contains(ReadFile(tiffs + "OpticonLoadFile_1.log"), "File_1_Memo_Page_2_1.tif"));
  EXPECT_TRUE(Contains(ReadFile(tiffs + "SummationLoadFile.dii"), "@T A000001 2\n"));
}

// A portfolio with no PDF among its files has no pages to export (its
// files are no attachments, which are converted): the job still ends well,
// with a page load file of no pages in the folder it names.
TEST(TiffTextCommandTest, PortfolioWithoutPdfItems) {
  testing::UseRealHost();
  const std::string home = testing::MakeTempFolder();
  const std::string note = home + "/note.txt";
  testing::WriteFile(note, "Minutes of the meeting\n");
  const std::string in = home + "/Notes.pdf";
  {
    CAcrobatDoc portfolio;
    // A portfolio with one field and one attached text file, and no PDF among its files.
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    ASSERT_TRUE(portfolio.AttachFile(note, ""));
    ASSERT_TRUE(portfolio.SaveAs(in));
  }
  const std::string out = home + "/out";
  const testing::ProgramResult result = testing::RunTessarin(
      {"--no", "tiff-text", "-o", out, in}, {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}});
  EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
  // Nothing on stderr names LoadFilePDF.txt, and the file exists holding only its header.
  EXPECT_FALSE(Contains(result.err, "LoadFilePDF.txt")) << result.err;
  EXPECT_EQ(ReadFile(out + "/PDF/LoadFilePDF.txt"), std::string(kBom) + "Linked File,\tBates - Begin\n");
}

}  // namespace
}  // namespace tessarin
