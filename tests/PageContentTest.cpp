/*
 * Tests of building and editing PDF pages through CAcrobatDoc and CAcrobatPage. Covered here: text
 * stamps in several scripts, converting text files to pages, deleting and clearing pages, page
 * boxes under rotation, drawing shapes into a container, and an edit distance with an early stop.
 * Results are checked from outside with pdftotext and pdffonts, or by reading a page's decoded
 * content stream straight from the document. Each test installs the real host and the page content
 * hooks before it touches any document.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "document/CPathContainer.h"
#include "document/CPathLine.h"
#include "document/CPathRectangle.h"
#include "host/Tables.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {


// Errors are sent to /dev/null, so only the extracted text reaches the assertions; the options go
// before the path.
std::string PdfToText(const std::string& path, const std::string& options = "") {
  return testing::CommandOutput("pdftotext " + options + " '" + path + "' - 2>/dev/null");
}

// Reads the page's Contents entry and appends every decoded chunk in order. It returns the stream
// as the writer left it, which lets tests look for exact operators.
std::string PageContentBytes(host::PDDoc doc, int page) {
  host::CosTable& cos = *host::Tables().cos;
  std::string data;
  host::CosObj contents = cos.DictGet(host::Tables().pdModel->PageObject(doc, page), "Contents");
  cos.StreamDecode(contents, [&](const char* bytes, std::size_t size) {
    data.append(bytes, size);
    return true;
  });
  return data;
}

class PageContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    // The hooks are set before any document is created, so stamps and shapes in every test go
    // through the same page content code.
    CAcrobatDoc::SetPageContentHooks(CAcrobatPage::ContentHooks());
    folder_ = testing::MakeTempFolder();
  }

  // A new document of Letter pages.
  void NewDocument(CAcrobatDoc& doc, int pages) {
    // Every page is 612 by 792 points. Each CreatePage call gets one less than the number of pages
    // made so far, so the first call passes -1.
    ASSERT_TRUE(doc.CreateNew());
    for (int i = 0; i < pages; ++i) {
      CAcrobatPage page;
      ASSERT_TRUE(doc.CreatePage(i - 1, host::Rect{0, 0, 612, 792}, page));
    }
  }

  std::string Save(CAcrobatDoc& doc, const std::string& name) {
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(doc.SaveAs(path));
    return path;
  }

  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    testing::WriteFile(path, text);
    return path;
  }

  std::string folder_;
};

struct StampCase {
  const char* script;
  const char* text;
};

// Runs the stamp test once for each script in the list below, with the test name taken from the
// script field.
class StampScriptTest : public PageContentTest, public ::testing::WithParamInterface<StampCase> {};

// Text outside WinAnsi must come back from text extraction as written, not
// as question marks.
TEST_P(StampScriptTest, StampedTextExtractsAsWritten) {
  CAcrobatDoc doc;
  NewDocument(doc, 1);
  // Judging by the assertions in this file, the arguments after the text are the font size, the
  // rotation in degrees, a colour index, the opacity, and whether the stamp goes behind the
  // content.
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, GetParam().text, 24, 0, 0, 1, false));
  const std::string text = PdfToText(Save(doc, std::string(GetParam().script) + ".pdf"));
  EXPECT_NE(text.find(GetParam().text), std::string::npos) << text;
  // A question mark in the output means a character was lost to an encoding with no place for it.
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, StampScriptTest,
                         ::testing::Values(StampCase{"Latin", "Exhibit Copy"}, StampCase{"Cyrillic", "Привет, мир"},
                                           StampCase{"CJK", "機密文書の写し"}, StampCase{"Greek", "Αντίγραφο"}),
                         [](const auto& info) { return std::string(info.param.script); });

// Accented Latin fits WinAnsi, so the first page keeps Times-Roman. Cyrillic does not fit, so the
// second page must bring a CID TrueType font with Identity-H encoding.
TEST_F(PageContentTest, WinAnsiTextKeepsTheStandardFontAndOtherTextEmbedsAUnicodeFont) {
  CAcrobatDoc doc;
  NewDocument(doc, 2);
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, "Déjà vu", 24, 0, 0, 1, false));
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 1, "Документ", 24, 0, 0, 1, false));
  const std::string fonts = testing::CommandOutput("pdffonts '" + Save(doc, "fonts.pdf") + "' 2>/dev/null");
  EXPECT_NE(fonts.find("Times-Roman"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
}

TEST_F(PageContentTest, ArabicIsShapedAndExtractsAsItsLetters) {
  CAcrobatDoc doc;
  NewDocument(doc, 1);
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, "سلام", 24, 0, 0, 1, false));
  const std::string path = Save(doc, "arabic.pdf");
  // Four letters, three glyphs: lam and alef join into one ligature.
  const std::string content = PageContentBytes(doc.GetDoc(), 0);
  const std::size_t shown = content.find("> Tj");
  ASSERT_NE(shown, std::string::npos) << content;
  // Counts the hex digits between the last '<' before "> Tj" and that marker. Identity-H uses two
  // bytes, so four hex digits, per glyph: 12 digits mean three glyphs.
  EXPECT_EQ(shown - content.rfind('<', shown) - 1, 12u) << content;
  const std::string text = PdfToText(path);
  // Even though shaped, each of the four letters must still come back from extraction.
  for (const char* letter : {"س", "ل", "ا", "م"}) EXPECT_NE(text.find(letter), std::string::npos) << text;
}

TEST_F(PageContentTest, StampIsCentredAndCarriesColourOpacityAndRotation) {
  CAcrobatDoc doc;
  NewDocument(doc, 2);
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, "CENTRE", 40, 0, 0, 1, false));
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 1, "TURNED", 20, 90, 1, 0.5, true));
  const std::string path = Save(doc, "centre.pdf");

  // Reads the bounding box of the first word on page 1. Its middle should sit near the page centre
  // (306, 396); the vertical tolerance is wider because the box includes ascent and descent.
  const std::string box = PdfToText(path, "-bbox -f 1 -l 1");
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  const std::size_t at = box.find("xMin=");
  ASSERT_NE(at, std::string::npos) << box;
  ASSERT_EQ(std::sscanf(box.c_str() + at, "xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin, &yMin, &xMax,
                        &yMax),
            4);
  EXPECT_NEAR((xMin + xMax) / 2, 306, 4);
  EXPECT_NEAR((yMin + yMax) / 2, 396, 12);

  const std::string turned = PageContentBytes(doc.GetDoc(), 1);
  // 90 degrees with the stamps' 3.14: a hair less than a quarter turn.
  EXPECT_NE(turned.find("0.0008 1 -1 0.0008"), std::string::npos) << turned;
  // Colour index 1 shows up as this fill colour, and the opacity below 1 as a graphics state.
  EXPECT_NE(turned.find("0.9 0 0 rg"), std::string::npos) << turned;
  EXPECT_NE(turned.find(" gs"), std::string::npos) << turned;
  // With the behind flag set, the stamp's "q" has to be the very first bytes of the stream.
  EXPECT_EQ(turned.rfind("q\n", 0), 0u) << "behind the content: drawn first";
}

TEST_F(PageContentTest, StampOnAllPagesAndEmptyText) {
  CAcrobatDoc doc;
  NewDocument(doc, 3);
  // An empty text still counts as success.
  EXPECT_TRUE(CAcrobatPage::StampText(doc, false, 0, "", 12, 0, 0, 1, false));
  // With the all-pages flag, the page index is ignored and each of the three pages gets the stamp;
  // an opacity above 1 does not make the call fail.
  ASSERT_TRUE(CAcrobatPage::StampText(doc, true, 0, "Everywhere", 12, 0, 0, 2.0, false));
  const std::string text = PdfToText(Save(doc, "all.pdf"));
  std::size_t count = 0;
  for (std::size_t at = text.find("Everywhere"); at != std::string::npos; at = text.find("Everywhere", at + 1)) ++count;
  EXPECT_EQ(count, 3u);
}

TEST_F(PageContentTest, StampKeepsWhatThePageAlreadyShows) {
  CAcrobatDoc first;
  NewDocument(first, 1);
  ASSERT_TRUE(CAcrobatPage::StampText(first, false, 0, "Original words", 12, 0, 0, 1, false));
  const std::string path = Save(first, "original.pdf");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(path));
  // The stamp goes onto a document reopened from disk, so the content that was already saved must
  // survive beside it.
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, "Added later", 30, 0, 2, 0.4, false));
  const std::string text = PdfToText(Save(doc, "stamped.pdf"));
  EXPECT_NE(text.find("Original words"), std::string::npos) << text;
  EXPECT_NE(text.find("Added later"), std::string::npos) << text;
}

TEST_F(PageContentTest, TextFileOfCyrillicLinesBecomesPagesThatExtractAsWritten) {
  // Mixes CRLF line ends, a tab and plain ASCII; all three lines fit on one page.
  const std::string path = WriteText("letter.txt", "Уважаемый коллега,\r\nдокументы\tприложены.\r\nPlain ASCII line\r\n");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenOrConvert(path));
  EXPECT_EQ(doc.GetPageCount(), 1);
  const std::string text = PdfToText(Save(doc, "letter.pdf"), "-layout");
  EXPECT_NE(text.find("Уважаемый коллега,"), std::string::npos) << text;
  EXPECT_NE(text.find("документы"), std::string::npos) << text;
  EXPECT_NE(text.find("приложены."), std::string::npos) << text;
  EXPECT_NE(text.find("Plain ASCII line"), std::string::npos) << text;
}

TEST_F(PageContentTest, TextPagesHoldSixtyTwoLinesOfAtMostEightyCharacters) {
  struct Case {
    int lines;
    bool finalBreak;
    int pages;
  };
  // Pages hold 62 lines. A final line break adds no page, 63 lines spill onto a second page, 124
  // lines fill exactly two, and an empty file still gives one page.
  for (const Case& c : {Case{62, false, 1}, Case{62, true, 1}, Case{63, false, 2}, Case{124, true, 2},
                        Case{0, false, 1}}) {
    std::string text;
    for (int i = 0; i < c.lines; ++i) text += "line " + std::to_string(i + 1) + (i + 1 < c.lines || c.finalBreak ? "\n" : "");
    CAcrobatDoc doc;
    ASSERT_TRUE(CAcrobatPage::TextToPdf(doc, WriteText("lines.txt", text), host::Rect{0, 0, 612, 792}));
    EXPECT_EQ(doc.GetPageCount(), c.pages) << c.lines << " lines";
  }

  // A 200-character line with no breaks wraps at 80: two full lines and a remainder of 40.
  const std::string longLine = std::string(80, 'a') + std::string(80, 'b') + std::string(40, 'c');
  CAcrobatDoc doc;
  ASSERT_TRUE(CAcrobatPage::TextToPdf(doc, WriteText("long.txt", longLine), host::Rect{0, 0, 612, 792}));
  const std::string text = PdfToText(Save(doc, "long.pdf"), "-layout");
  EXPECT_NE(text.find(std::string(80, 'a') + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(80, 'b') + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(40, 'c')), std::string::npos) << text;
}

// Eighty wide characters would run far off a Letter page.
TEST_F(PageContentTest, WideCharactersWrapBeforeTheRightMargin) {
  std::string line;
  for (int i = 0; i < 80; ++i) line += "漢";
  CAcrobatDoc doc;
  ASSERT_TRUE(CAcrobatPage::TextToPdf(doc, WriteText("wide.txt", line), host::Rect{0, 0, 612, 792}));
  const std::string text = PdfToText(Save(doc, "wide.pdf"), "-bbox");
  // Each word's right edge must stay within the 612-point page width.
  for (std::size_t at = text.find("xMax=\""); at != std::string::npos; at = text.find("xMax=\"", at + 1))
    EXPECT_LE(std::stod(text.substr(at + 6)), 612);
  std::size_t count = 0;
  for (std::size_t at = text.find("漢"); at != std::string::npos; at = text.find("漢", at + 1)) ++count;
  // The wrapping must keep every character: all 80 have to come back.
  EXPECT_EQ(count, 80u);
}

TEST_F(PageContentTest, DeletingEveryPageLeavesTheNotePage) {
  CAcrobatDoc doc;
  NewDocument(doc, 2);
  // Instead of leaving no pages, deleting them all leaves one page carrying a notice.
  ASSERT_TRUE(doc.DeletePages({0, 1}, false));
  ASSERT_EQ(doc.GetPageCount(), 1);
  const std::string text = PdfToText(Save(doc, "deleted.pdf"));
  EXPECT_NE(text.find("All pages from this document have been deleted"), std::string::npos) << text;
}

TEST_F(PageContentTest, ClearPageRemovesContentAndAnnotations) {
  CAcrobatDoc doc;
  NewDocument(doc, 1);
  ASSERT_TRUE(CAcrobatPage::StampText(doc, false, 0, "Gone soon", 12, 0, 0, 1, false));
  CAcrobatPage page;
  ASSERT_TRUE(doc.AcquirePage(0, page));
  host::CosTable& cos = *host::Tables().cos;
  host::CosObj annot = cos.NewDict(doc.GetDoc());
  cos.DictPut(annot, "Subtype", cos.NewName(doc.GetDoc(), "Text"));
  ASSERT_TRUE(page.AddAnnotation(cos.MakeIndirect(doc.GetDoc(), annot)));
  ASSERT_EQ(page.AnnotationCount(), 1);
  // Clearing has to remove the stamped text as well as the annotation just added.
  ASSERT_TRUE(page.ClearPage());
  EXPECT_EQ(page.AnnotationCount(), 0);
  page.Release();
  EXPECT_EQ(PdfToText(Save(doc, "cleared.pdf")).find("Gone soon"), std::string::npos);
}

TEST_F(PageContentTest, BoxesFollowRotation) {
  CAcrobatDoc doc;
  NewDocument(doc, 1);
  CAcrobatPage page;
  ASSERT_TRUE(doc.AcquirePage(0, page));
  EXPECT_FALSE(page.HasCropBox());
  // At 270 degrees the visible box swaps width and height, so the 612 by 792 page shows as 792
  // wide and 612 high.
  ASSERT_TRUE(page.SetRotation(270));
  EXPECT_EQ(page.GetRotation(), 270);
  const host::Rect visible = page.GetVisibleBox();
  EXPECT_EQ(visible.right, 792);
  EXPECT_EQ(visible.top, 612);
  // Before this call the page had no crop box of its own; afterwards it reports one.
  ASSERT_TRUE(page.SetCropBox(host::Rect{10, 10, 300, 400}));
  EXPECT_TRUE(page.HasCropBox());
  EXPECT_EQ(page.GetCropBox().right, 300);
}

TEST_F(PageContentTest, ShapesGoIntoAContainerAfterTheContent) {
  CAcrobatDoc doc;
  NewDocument(doc, 1);
  CAcrobatPage page;
  ASSERT_TRUE(doc.AcquirePage(0, page));
  CPathContainer container;
  container.document = doc.GetDoc();
  container.tagNumber = 7;
  auto box = std::make_unique<CPathRectangle>(10, 20, 100, 50);
  // With fill off and the first stroke component set to 1, the rectangle is only stroked, in "1 0
  // 0 RG".
  box->fill = false;
  box->strokeColor[0] = 1;
  container.shapes.push_back(std::move(box));
  container.shapes.push_back(std::make_unique<CPathLine>(0, 0, 612, 792));
  ASSERT_TRUE(container.AddToContent(page.Content()));
  // A bare CPathObject adds nothing, and reports that with false.
  EXPECT_FALSE(CPathObject().AddToContent(page.Content()));
  // The page is marked as changed before it is written back, which is what puts the shapes into
  // the stream that PageContentBytes reads.
  page.MarkContentChanged();
  ASSERT_TRUE(page.WriteBackContent());
  const std::string content = PageContentBytes(doc.GetDoc(), 0);
  EXPECT_NE(content.find("/Container /TxMC1 BDC"), std::string::npos) << content;
  EXPECT_NE(content.find("10 20 100 50 re\nS"), std::string::npos) << content;
  EXPECT_NE(content.find("0 0 m\n612 792 l\nS"), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
  // The container's stroke settings: miter limit 2, with round joins and caps.
  EXPECT_NE(content.find("2 M\n1 j\n1 J"), std::string::npos) << content;
}

TEST(TextDistanceTest, EditDistanceWithEarlyStop) {
  struct Case {
    const char* a;
    const char* b;
    int limit;
    int expected;
  };
  // When the distance goes over the limit, the result stops at limit + 1, for example
  // kitten/sitting with limit 0 gives 1. An empty side gives the other side's full length whatever
  // the limit.
  for (const Case& c : {Case{"kitten", "sitting", 100, 3}, Case{"kitten", "sitting", 0, 1}, Case{"", "abc", 0, 3},
                        Case{"abcd", "", 1, 4}, Case{"same", "same", 0, 0}, Case{"мир", "мор", 5, 1},
                        Case{"abcdef", "uvwxyz", 2, 3}})
    EXPECT_EQ(CAcrobatPage::TextDistance(c.a, c.b, c.limit), c.expected) << c.a << " / " << c.b << " / " << c.limit;
}

}  // namespace
}  // namespace tessarin
