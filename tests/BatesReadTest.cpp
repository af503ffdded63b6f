/*
 * Checks how CAcrobatPage::ReadBatesNumber finds a page's Bates number. A form drawn on the page
 * and marked in its PieceInfo with the private name BatesN is expected to win over other marked
 * stamps and plain text, and to be read again after saving and reopening. Without such a form, the
 * normal appearance of a BatesN annotation is read. A page with neither gives false and an emptied
 * string. SetUp builds a fresh one-page document on the real host; the helpers then build marked
 * forms and either draw them on page 0 or attach them as annotation appearances before
 * ReadFirstPage reads back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

// Shorthand for the host's Cos object table, through which every helper below builds its objects.
host::CosTable& Cos() { return *host::Tables().cos; }

class BatesReadTest : public ::testing::Test {
 protected:
  // The real host must be in place before any document call. A failed ASSERT here stops the test.
  // Page 0 is created at the end (-1) with a 612 by 792 box, so every test starts with exactly one
  // page and AcquirePage(0) succeeds.
  void SetUp() override {
    testing::UseRealHost();
    folder_ = testing::MakeTempFolder();
    ASSERT_TRUE(doc_.CreateNew());
    CAcrobatPage page;
    ASSERT_TRUE(doc_.CreatePage(-1, host::Rect{0, 0, 612, 792}, page));
  }

  // Names are made in doc_'s document, so this helper only serves objects meant for doc_.
  host::CosObj Name(const std::string& name) { return Cos().NewName(doc_.GetDoc(), name); }

  // A form drawing text in Helvetica, marked as a stamp of kind privateName
  // the way the header and footer tool marks its stamps.
  host::CosObj StampForm(const std::string& text, const std::string& privateName) {
    const host::PDDoc doc = doc_.GetDoc();
    // The text is pasted into a PDF string literal as it stands, so it must hold no unbalanced
    // parentheses or backslashes. It is placed at 480,20, low on the right of the page.
    host::CosObj form = Cos().NewStream(doc, "BT /Hv 10 Tf 480 20 Td (" + text + ") Tj ET");
    host::CosObj dict = Cos().StreamDict(form);
    Cos().DictPut(dict, "Type", Name("XObject"));
    Cos().DictPut(dict, "Subtype", Name("Form"));
    // The bounding box spans the whole 612 by 792 page.
    host::CosObj box = Cos().NewArray(doc);
    for (double v : {0.0, 0.0, 612.0, 792.0}) Cos().ArrayInsert(box, 4, Cos().NewReal(doc, v));
    Cos().DictPut(dict, "BBox", box);
    host::CosObj font = Cos().NewDict(doc);
    Cos().DictPut(font, "Type", Name("Font"));
    Cos().DictPut(font, "Subtype", Name("Type1"));
    Cos().DictPut(font, "BaseFont", Name("Helvetica"));
    Cos().DictPut(font, "Encoding", Name("WinAnsiEncoding"));
    host::CosObj fonts = Cos().NewDict(doc);
    Cos().DictPut(fonts, "Hv", font);
    host::CosObj resources = Cos().NewDict(doc);
    Cos().DictPut(resources, "Font", fonts);
    Cos().DictPut(dict, "Resources", resources);
    // An empty privateName leaves PieceInfo out entirely. This gives an unmarked form, which the
    // fallback test uses as an annotation appearance.
    if (!privateName.empty()) {
      host::CosObj compound = Cos().NewDict(doc);
      Cos().DictPut(compound, "Private", Name(privateName));
      host::CosObj pieceInfo = Cos().NewDict(doc);
      Cos().DictPut(pieceInfo, "ADBE_CompoundType", compound);
      Cos().DictPut(dict, "PieceInfo", pieceInfo);
    }
    return form;
  }

  void DrawForm(const host::CosObj& form) {
    CAcrobatPage page;
    ASSERT_TRUE(doc_.AcquirePage(0, page));
    ASSERT_TRUE(page.AddElement(host::Tables().pdfEditWrite->NewForm(doc_.GetDoc(), form, host::Matrix{}), false));
  }

  void AddBatesAnnotation(const host::CosObj& appearance) {
    // A minimal annotation holding only its Subtype and, when given, an appearance. It is made
    // indirect before it is added to page 0.
    host::CosObj annot = Cos().NewDict(doc_.GetDoc());
    Cos().DictPut(annot, "Subtype", Name("BatesN"));
    // A null appearance gives an annotation with no AP at all, which lets the fallback test check
    // that such an annotation is passed over.
    if (!appearance.IsNull()) {
      host::CosObj ap = Cos().NewDict(doc_.GetDoc());
      Cos().DictPut(ap, "N", appearance);
      Cos().DictPut(annot, "AP", ap);
    }
    CAcrobatPage page;
    ASSERT_TRUE(doc_.AcquirePage(0, page));
    ASSERT_TRUE(page.AddAnnotation(Cos().MakeIndirect(doc_.GetDoc(), annot)));
  }

  std::string ReadFirstPage(CAcrobatDoc& doc) {
    CAcrobatPage page;
    std::string text;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. ReadBatesNumber's result is ignored here; callers compare only the text.
    EXPECT_TRUE(doc.AcquirePage(0, page));
    page.ReadBatesNumber(text);
    return text;
  }

  std::string folder_;
  CAcrobatDoc doc_;
};

// Plain body text and a Header-marked stamp come before the number. The reader must therefore pick
// the BatesN mark rather than the first text or the first marked form. The reopened check shows
// the mark is found in the saved file and not only in memory.
TEST_F(BatesReadTest, StampedNumberIsReadAlsoAfterSaving) {
  ASSERT_TRUE(CAcrobatPage::StampText(doc_, false, 0, "Body text", 12, 0, 0, 1, false));
  DrawForm(StampForm("Header words", "Header"));
  DrawForm(StampForm("ABC000123", "BatesN"));
  EXPECT_EQ(ReadFirstPage(doc_), "ABC000123");

  const std::string path = folder_ + "/bates.pdf";
  ASSERT_TRUE(doc_.SaveAs(path));
  CAcrobatDoc reopened;
  ASSERT_TRUE(reopened.Open(path));
  EXPECT_EQ(ReadFirstPage(reopened), "ABC000123");
}

// No form is drawn, so only annotations can supply the number. The first has no appearance and the
// third follows a usable one, so the expected XYZ0042 means the first annotation with an
// appearance wins.
TEST_F(BatesReadTest, AnnotationAppearanceIsTheFallback) {
  AddBatesAnnotation({});
  AddBatesAnnotation(StampForm("XYZ0042", ""));
  AddBatesAnnotation(StampForm("XYZ9999", ""));
  EXPECT_EQ(ReadFirstPage(doc_), "XYZ0042");
}

TEST_F(BatesReadTest, PageWithoutNumberGivesNothing) {
  DrawForm(StampForm("Watermark words", "Watermark"));
  // Seeded with a value so the test shows that a miss clears the output instead of leaving it.
  std::string text = "stale";
  CAcrobatPage page;
  ASSERT_TRUE(doc_.AcquirePage(0, page));
  EXPECT_FALSE(page.ReadBatesNumber(text));
  EXPECT_EQ(text, "");
}

// Real header, footer, watermark and background stamps are built the same
// way with other names: none of them is a Bates number.
TEST_F(BatesReadTest, HeaderFooterAndWatermarkStampsAreNoBatesNumbers) {
  // Counting pages makes the final check fail when the corpus folder yields no pages, instead of
  // passing with nothing read.
  int pagesRead = 0;
  for (const auto& entry : fs::directory_iterator(std::string(TESSARIN_CORPUS) + "/headerfooter")) {
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(entry.path().string())) << entry.path();
    for (int i = 0; i < doc.GetPageCount(); ++i) {
      CAcrobatPage page;
      ASSERT_TRUE(doc.AcquirePage(i, page));
      std::string text;
      // Any text read is printed, to show which stamp was taken for a number and on which page
      // (counted from 1).
      EXPECT_FALSE(page.ReadBatesNumber(text)) << entry.path().filename() << " page " << i + 1 << ": " << text;
      ++pagesRead;
    }
  }
  EXPECT_GT(pagesRead, 0);
}

}  // namespace
}  // namespace tessarin
