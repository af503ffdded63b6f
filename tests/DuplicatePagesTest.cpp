// The duplicate page finder: its edit distance, text normalisation and
// bitmap comparison, the search on generated documents in both modes, its
// two dialogs, and "tessarin duplicate-pages" run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dedup/CBoundedEditDistance.h"
#include "dedup/CDlgDeleteDuplicatePages.h"
#include "dedup/CDlgFindDuplicatePages.h"
#include "dedup/CDuplicatePageFinder.h"
#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FakeDialogSite.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using FakeSite = testing::FakeDialogSite;

using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;

// US Letter, 612 × 792 points. It is the default page box and the size of every page the
// command-line tests create.
constexpr host::Rect kLetter{0, 0, 612, 792};

using testing::Contains;

// --- Edit distance -----------------------------------------------------------

TEST(BoundedEditDistanceTest, ExactWithinTheLimitAndAboveItBeyond) {
  struct Case {
    const char* a;
    const char* b;
    int limit;
    int expected;  // -1: any value above the limit
  };
  // kitten → sitting is 3: k→s, e→i and an added g. With a limit of 2 only "above 2" is promised.
  // An empty side gives the other side's length exactly, even past the limit. "café" and "cafe"
  // differ by 1 because the texts are compared as code points, not UTF-8 bytes. A reversed
  // eight-letter text is far beyond 3.
  const Case cases[] = {
      {"kitten", "sitting", 10, 3}, {"kitten", "sitting", 3, 3},  {"kitten", "sitting", 2, -1},
      {"kitten", "sitting", 0, -1}, {"", "abc", 0, 3},            {"abc", "", 5, 3},
      {"flaw", "lawn", 2, 2},       {"Hello", "Hello!", 2, 1},    {"same text", "same text", 0, 0},
      {"café", "cafe", 1, 1},       {"abcdefgh", "hgfedcba", 3, -1},
  };
  // Starts with room for 4 and must grow for the longer texts while still giving exact answers.
  CBoundedEditDistance distance(4);  // smaller than some texts: it grows
  for (const Case& c : cases) {
    const int result = distance.Distance(Utf8CodePoints(c.a), Utf8CodePoints(c.b), c.limit);
    if (c.expected < 0) {
      EXPECT_GT(result, c.limit) << c.a << " / " << c.b;
    } else {
      EXPECT_EQ(result, c.expected) << c.a << " / " << c.b << " limit " << c.limit;
    }
    // The same answer every time: no state leaks from one pair to the next.
    EXPECT_EQ(distance.Distance(Utf8CodePoints(c.a), Utf8CodePoints(c.b), c.limit), result);
  }
}

// --- Normalisation and bitmaps -------------------------------------------------

TEST(DuplicatePageTextTest, NormalisesAsTheOptionsSay) {
  struct Case {
    // The field names follow CDuplicatePagesOptions, including IgnorePunt.
    bool ignoreCase, ignoreLines, ignorePunt;
    const char* text;
    const char* expected;
  };
  // Leading and trailing whitespace is trimmed even with every option off. IgnoreLines turns line
  // breaks and runs of spaces into single spaces. IgnorePunt drops the comma, dash and "!" and
  // collapses the spaces they leave, so "no - maybe" becomes "no maybe". Case folding also reaches
  // non-ASCII letters such as Ä and Ü.
  const Case cases[] = {
      {true, false, false, "Hello World\n", "hello world"},
      {false, false, false, " Hello\nWorld ", "Hello\nWorld"},
      {false, true, false, "one\n\ntwo  three", "one two three"},
      {false, false, true, "Yes, no - maybe!\n", "Yes no maybe"},
      {true, true, true, "ÄRGER.\nÜber", "ärger über"},
  };
  for (const Case& c : cases) {
    CDuplicatePagesOptions options;
    options.IgnoreCase = c.ignoreCase;
    options.IgnoreLines = c.ignoreLines;
    options.IgnorePunt = c.ignorePunt;
    EXPECT_EQ(CDuplicatePageFinder::NormalizeText(c.text, options), c.expected) << c.text;
  }
}

TEST(DuplicatePageBitmapTest, OneDifferentPixelAnywhereOrAnotherSizeDiffers) {
  // Five wide, four high, 20 white pixels.
  host::Bitmap a{5, 4, std::vector<std::uint32_t>(20, 0xFFFFFFFFu)};
  host::Bitmap b = a;
  EXPECT_TRUE(CDuplicatePageFinder::SameBitmaps(a, b));
  // Positions 0, 4, 10 and 19 cover the first pixel, the end of the first row, the middle and the
  // last pixel.
  for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{10}, std::size_t{19}}) {
    host::Bitmap changed = a;
    changed.pixels[at] = 0xFF000000u;
    EXPECT_FALSE(CDuplicatePageFinder::SameBitmaps(a, changed)) << at;
  }
  // The same 20 pixels laid out 4 × 5 must differ on size alone.
  host::Bitmap turned{4, 5, a.pixels};
  EXPECT_FALSE(CDuplicatePageFinder::SameBitmaps(a, turned));
}

// --- The search ----------------------------------------------------------------

struct PageSpec {
  // Each string is written as one line of text.
  std::vector<std::string> lines;  // none: a blank page
  host::Rect box = kLetter;
};

class DuplicatePageFinderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseRealHost(); }

  // Builds a new document page by page in list order, which every expected pair below relies on.
  // Pages with no lines are left blank. Text is 12 points high, starts at x 72 and starts 72 below
  // the box's top.
  void Make(const std::vector<PageSpec>& pages) {
    ASSERT_TRUE(doc_.CreateNew());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      CAcrobatPage page;
      ASSERT_TRUE(doc_.CreatePage(static_cast<int>(i) - 1, pages[i].box, page));
      if (!pages[i].lines.empty()) {
        ASSERT_TRUE(page.WriteTextLines(pages[i].lines, 12, 72, pages[i].box.top - 72));
      }
    }
  }

  // Runs one search with the given mode, character limit and case setting, leaving every other
  // option at its default. The search itself must report success.
  std::vector<DuplicatePageEntry> Search(int mode, int maxDiff = 0, bool ignoreCase = true) {
    CDuplicatePagesOptions options;
    options.Mode = mode;
    options.MaxDiff = maxDiff;
    options.IgnoreCase = ignoreCase;
    std::vector<DuplicatePageEntry> entries;
    CDuplicatePageFinder finder(doc_, options);
    EXPECT_TRUE(finder.Search(entries));
    return entries;
  }

  // Reduces entries to zero-based (kept page, duplicate page) pairs so whole result lists compare
  // in one check.
  static std::vector<std::pair<int, int>> Pairs(const std::vector<DuplicatePageEntry>& entries) {
    std::vector<std::pair<int, int>> pairs;
    for (const DuplicatePageEntry& entry : entries)
      pairs.emplace_back(static_cast<int>(entry.keptPage), static_cast<int>(entry.duplicatePage));
    return pairs;
  }

  // Filled by Make or Open and then searched by Search, so each test builds its document first.
  CAcrobatDoc doc_;
};

constexpr int kText = CDuplicatePagesOptions::kModeText;
constexpr int kVisual = CDuplicatePagesOptions::kModeAppearance;

TEST_F(DuplicatePageFinderTest, ThreeIdenticalPagesAreDuplicatesOfTheFirstInBothModes) {
  Make({{{"Invoice 1001", "Total due"}}, {{"Invoice 1001", "Total due"}}, {{"Invoice 1001", "Total due"}},
        {{"Something else"}}});
  for (int mode : {kText, kVisual}) {
    const auto entries = Search(mode);
    // Both later copies pair with the first page, not page 3 with page 2.
    EXPECT_EQ(Pairs(entries), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}})) << mode;
    ASSERT_EQ(entries.size(), 2u);
    // Labels are one-based page labels: the second entry keeps page "1" and drops page "3", with
    // no difference.
    EXPECT_EQ(entries[1].keptLabel, "1");
    EXPECT_EQ(entries[1].duplicateLabel, "3");
    EXPECT_EQ(entries[1].difference, 0);
  }
}

TEST_F(DuplicatePageFinderTest, CaseCountsOnlyWithoutIgnoreCase) {
  Make({{{"Hello"}}, {{"hello"}}});
  EXPECT_EQ(Search(kText, 0, true).size(), 1u);
  // Without IgnoreCase, "Hello" and "hello" differ by one character, which a MaxDiff of 0 rejects.
  EXPECT_TRUE(Search(kText, 0, false).empty());
}

TEST_F(DuplicatePageFinderTest, OneInsertedCharacterIsANearDuplicateWithDifferenceOne) {
  Make({{{"The quick brown fox jumps over the lazy dog near the river bank"}},
        {{"The quick brown fox jumps over the lazy dogs near the river bank"}},
        {{"A completely different page of text that shares nothing at all"}}});
  // Page 2 adds one "s", a distance of 1. A limit of 0 finds nothing, while 2 finds the pair. The
  // unrelated third page stays out either way.
  EXPECT_TRUE(Search(kText, 0).empty());
  const auto entries = Search(kText, 2);
  ASSERT_EQ(Pairs(entries), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(entries[0].difference, 1);
  EXPECT_EQ(CDlgDeleteDuplicatePages::EntryText(entries[0]),
            "Page 2, 1 character(s) difference (Near-duplicate of page 1)");
}

TEST_F(DuplicatePageFinderTest, BlankPagesOfOneSizeAreDuplicatesInTextModeToo) {
  const host::Rect a4{0, 0, 595, 842};
  // Blank pages 1 and 3 share Letter size and pair up. The blank A4 page has the same empty text
  // yet is not matched, because its size differs.
  Make({{{}}, {{"Some text"}}, {{}}, {{}, a4}});
  EXPECT_EQ(Pairs(Search(kText)), (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(DuplicatePageFinderTest, SameAppearanceOnAnotherPageSizeIsNoDuplicate) {
  const host::Rect taller{0, 0, 612, 800};
  // The second box equals kLetter and pairs with the first. The 800-point-tall page looks the same
  // but is excluded by its size.
  Make({{{"Exhibit A"}, kLetter}, {{"Exhibit A"}, {0, 0, 612, 792}}, {{"Exhibit A"}, taller}});
  EXPECT_EQ(Pairs(Search(kVisual)), (std::vector<std::pair<int, int>>{{0, 1}}));
}

// Pages are looked up through a map of the page tree built once: on a tree
// of nested nodes, listed out of object order and with an inherited media
// box, every page must still be the one the tree walk finds.
TEST_F(DuplicatePageFinderTest, NestedPageTreeKeepsPageOrderInBothModes) {
  const std::vector<std::string> texts{"Alpha page", "Beta page", "Alpha page", "Gamma page", "Beta page"};
  // 1 catalog, 2 root, 3 and 4 inner nodes, 5 font, 6.. page and content pairs.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [4 0 R 10 0 R 3 0 R] /Count 5 /MediaBox [0 0 612 792] >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R 14 0 R] /Count 2 >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 6 0 R] /Count 2 >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  // Tree order: 8, 6, 10, 12, 14 are pages 1 to 5.
  const int order[] = {1, 0, 2, 3, 4};
  // Page object i is number 6 + 2i and its content stream is the next object. Pages 0 and 1 hang
  // under node 4, which lists them as [8 6]. Page 2 sits directly under the root, and pages 3 and
  // 4 are under node 3. Only the root has a MediaBox, so every page inherits it.
  for (int i = 0; i < 5; ++i) {
    const int number = 6 + 2 * i;
    const std::string parent = i < 2 ? "4" : (i == 2 ? "2" : "3");
    objects.push_back("<< /Type /Page /Parent " + parent + " 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents " +
                      std::to_string(number + 1) + " 0 R >>");
    // order swaps the first two texts. In tree order, object 8 shows Alpha, 6 Beta, 10 Alpha, 12
    // Gamma and 14 Beta, so the duplicates are pages 0/2 and 1/4.
    const std::string stream = "BT /F1 24 Tf 72 700 Td (" + texts[static_cast<std::size_t>(order[i])] + ") Tj ET";
    // /Length is the stream's exact byte count, taken from the text just built.
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
  }
  const std::string path = testing::MakeTempFolder() + "/nested.pdf";
  testing::WriteFile(path, testing::BuildPdf(objects));
  ASSERT_TRUE(doc_.Open(path));
  ASSERT_EQ(doc_.GetPageCount(), 5);
  for (int mode : {kText, kVisual})
    EXPECT_EQ(Pairs(Search(mode)), (std::vector<std::pair<int, int>>{{0, 2}, {1, 4}})) << mode;
}

TEST_F(DuplicatePageFinderTest, OnePageDocumentHasNoDuplicates) {
  Make({{{"Alone"}}});
  // A single page gives no entries, and the search still reports success.
  EXPECT_TRUE(Search(kText).empty());
}

// --- Dialogs -------------------------------------------------------------------

TEST(FindDuplicatePagesDialogTest, TextOptionsFollowTheTextRadio) {
  CDuplicatePagesOptions options;  // appearance
  CDlgFindDuplicatePages dialog(options);
  FakeSite site;
  testing::OpenOn(dialog, site);
  using D = CDlgFindDuplicatePages;
  // The controls that only matter when comparing text.
  const int textOptions[] = {D::kIdMaxDiff, D::kIdIgnoreCase, D::kIdIgnoreLines, D::kIdIgnorePunctuation};
  EXPECT_TRUE(dialog.IsChecked(D::kIdCompareAppearance));
  for (int id : textOptions) EXPECT_FALSE(dialog.Item(id).enabled) << id;
  // Checking the radio and then sending its command plays the part of a click. The handler clears
  // the other radio and switches the text options on or off.
  dialog.Check(D::kIdCompareText, true);
  dialog.OnCommand(D::kIdCompareText);
  EXPECT_FALSE(dialog.IsChecked(D::kIdCompareAppearance));
  for (int id : textOptions) EXPECT_TRUE(dialog.Item(id).enabled) << id;
  dialog.Check(D::kIdCompareAppearance, true);
  dialog.OnCommand(D::kIdCompareAppearance);
  EXPECT_FALSE(dialog.IsChecked(D::kIdCompareText));
  for (int id : textOptions) EXPECT_FALSE(dialog.Item(id).enabled) << id;
}

TEST(FindDuplicatePagesDialogTest, MaxDiffOutsideZeroToTwentyIsRefusedAndOptionsStayUntouched) {
  CDuplicatePagesOptions options;
  CDlgFindDuplicatePages dialog(options);
  FakeSite site;
  testing::OpenOn(dialog, site);
  dialog.Check(CDlgFindDuplicatePages::kIdCompareText, true);
  dialog.OnCommand(CDlgFindDuplicatePages::kIdCompareText);
  // "21" is above the bound, "-1" below it and "two" is no integer. Each is refused with its own
  // message.
  for (const char* value : {"21", "-1", "two"}) {
    dialog.SetText(CDlgFindDuplicatePages::kIdMaxDiff, value);
    EXPECT_FALSE(dialog.OnOK()) << value;
  }
  EXPECT_EQ(site.messages,
            (std::vector<std::string>{
                "Character difference cannot be greater than 20. Please enter a valid number between 0 and 20.",
                "Character difference cannot be less than 0. Please enter a valid number between 0 and 20.",
                "Please enter an integer."}));
  // Refused OKs write nothing back to the options.
  EXPECT_EQ(options, CDuplicatePagesOptions());
  // 20 is accepted, so the upper bound is inclusive. Only a successful OK copies mode, limit and
  // checkboxes into the options.
  dialog.SetText(CDlgFindDuplicatePages::kIdMaxDiff, "20");
  dialog.Check(CDlgFindDuplicatePages::kIdIgnoreLines, false);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(options.Mode, CDuplicatePagesOptions::kModeText);
  EXPECT_EQ(options.MaxDiff, 20);
  EXPECT_FALSE(options.IgnoreLines);
}

TEST(DeleteDuplicatePagesDialogTest, TreeListsEachPageOnceTickedAndDeletesWhatStaysTicked) {
  testing::UseRealHost();
  // The first and last entries are the same pair, and the tree shows it only once.
  std::vector<DuplicatePageEntry> entries = {
      {0, 3, "1", "4", 0}, {1, 2, "2", "3", 2}, {0, 3, "1", "4", 0}};
  CDlgDeleteDuplicatePages dialog(entries);
  FakeSite site;
  testing::OpenOn(dialog, site);
  const host::Control& tree = dialog.Item(CDlgDeleteDuplicatePages::kIdTree);
  EXPECT_EQ(tree.items, (std::vector<std::string>{"Page 4 (Duplicate of page 1)",
                                                  "Page 3, 2 character(s) difference (Near-duplicate of page 2)"}));
  EXPECT_EQ(tree.itemChecked, (std::vector<bool>{true, true}));

  dialog.Item(CDlgDeleteDuplicatePages::kIdTree).itemChecked = {false, false};
  // With nothing ticked, OK refuses and explains why.
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site.messages, (std::vector<std::string>{"No pages are marked for deletion."}));

  dialog.Item(CDlgDeleteDuplicatePages::kIdTree).itemChecked = {true, true};
  // Declining the confirmation also keeps the dialog open. Only a yes lets OK succeed.
  site.yes = false;
  EXPECT_FALSE(dialog.OnOK());
  site.yes = true;
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(site.questions.back(), "Do you want to delete 2 page(s) from the current document?");
  // Page indices come back ascending, although the tree lists page 4 first.
  EXPECT_EQ(dialog.PagesToDelete(), (std::vector<int>{2, 3}));
}

TEST(DeleteDuplicatePagesDialogTest, ReportListsEveryEntryAndAnUnwritablePlaceIsToldAbout) {
  testing::UseRealHost();
  // The third argument of 1 makes setenv overwrite any value the variable already has.
  setenv("TESSARIN_OPENER", "true", 1);
  const std::string folder = testing::MakeTempFolder();
  // The report uses the entries' labels as given, here "i", "ii" and "iii", not page numbers.
  CDlgDeleteDuplicatePages dialog({{0, 1, "i", "ii", 0}, {0, 2, "i", "iii", 3}});
  FakeSite site;
  testing::OpenOn(dialog, site);
  // A path with no extension gets ".htm" added, as the read below shows.
  site.savePath = folder + "/Pages";
  dialog.OnCommand(CDlgDeleteDuplicatePages::kIdSaveReport);
  const std::string report = ReadFile(folder + "/Pages.htm");
  EXPECT_TRUE(Contains(report, "<title>Duplicate Pages Report</title>"));
  EXPECT_TRUE(Contains(report, "<h1>Tessarin Duplicate Pages Report</h1>"));
  EXPECT_TRUE(Contains(report, "<div class=\"section\">List of Duplicate Pages</div>"));
  EXPECT_TRUE(Contains(report, "<ol>\n<li>Page ii (Duplicate of page i)</li>\n"
                               "<li>Page iii, 3 character(s) difference (Near-duplicate of page i)</li>\n</ol>"));
  EXPECT_TRUE(site.messages.empty());
  // A folder that does not exist cannot take the report, and the user is told.
  site.savePath = folder + "/missing/folder/Report.htm";
  dialog.OnCommand(CDlgDeleteDuplicatePages::kIdSaveReport);
  EXPECT_EQ(site.messages, (std::vector<std::string>{"Cannot create report file. Please select a different location."}));
}

// --- The command line ------------------------------------------------------------

class DuplicatePagesProgramTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary root for input, output, report and XDG folders.
  void SetUp() override {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
  }

  // Pages 1 and 3 repeat, page 4 is page 2 with one character more.
  std::string MakeInput() {
    // Pages 1 and 3 match exactly and page 4 is page 2 plus "s". With a limit of 2, text mode
    // finds two deletions out of five pages.
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.CreateNew());
    const std::vector<std::string> texts = {"Letter to the court dated May 4", "Exhibit list for the hearing",
                                            "Letter to the court dated May 4", "Exhibit list for the hearings",
                                            "Closing statement"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      CAcrobatPage page;
      EXPECT_TRUE(doc.CreatePage(static_cast<int>(i) - 1, kLetter, page));
      EXPECT_TRUE(page.WriteTextLines({texts[i]}, 12, 72, 720));
    }
    const std::string path = root_ + "/Input.pdf";
    EXPECT_TRUE(doc.SaveAs(path));
    return path;
  }

  // Every run keeps its settings and data inside root_ and sets TESSARIN_OPENER to "true".
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return RunTessarin(arguments, {{"XDG_CONFIG_HOME", root_ + "/config"},
                                   {"XDG_DATA_HOME", root_ + "/data"},
                                   {"TESSARIN_OPENER", "true"}});
  }

  // Gives -1 when the file will not open, so a missing output fails the count check instead of
  // passing silently.
  static int PageCount(const std::string& path) {
    CAcrobatDoc doc;
    return doc.Open(path) ? doc.GetPageCount() : -1;
  }

  std::string root_;
};

TEST_F(DuplicatePagesProgramTest, DeletesTheTickedDuplicatesWritesReportAndLeavesInputAlone) {
  const std::string input = MakeInput();
  const std::string before = ReadFile(input);
  const std::string output = root_ + "/Output.pdf";
  ProgramResult result = Run({"duplicate-pages", input, "-o", output, "--mode", "text", "--max-diff", "2",
                              "--report", root_ + "/Report.htm"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "[x] Page 3 (Duplicate of page 1)\n"));
  EXPECT_TRUE(Contains(result.out, "[x] Page 4, 1 character(s) difference (Near-duplicate of page 2)\n"));
  EXPECT_TRUE(Contains(result.out, "Do you want to delete 2 page(s) from the current document? Yes"));
  // Deleting pages 3 and 4 leaves three pages, and the input file stays byte for byte the same.
  EXPECT_EQ(PageCount(output), 3);
  EXPECT_EQ(ReadFile(input), before);
  EXPECT_TRUE(Contains(ReadFile(root_ + "/Report.htm"), "<li>Page 3 (Duplicate of page 1)</li>"));

  // --keep unticks; the existing output is replaced only with --yes.
  ProgramResult refused = Run({"duplicate-pages", input, "-o", output, "--mode", "text", "--keep", "3"});
  EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
  ProgramResult kept =
      Run({"--yes", "duplicate-pages", input, "-o", output, "--mode", "text", "--max-diff", "2", "--keep", "3,5"});
  ASSERT_EQ(kept.exitCode, 0) << kept.out << kept.err;
  EXPECT_TRUE(Contains(kept.out, "[ ] Page 3 (Duplicate of page 1)\n"));
  EXPECT_TRUE(Contains(kept.err, "page 5 is not among the duplicate pages"));
  EXPECT_EQ(PageCount(output), 4);
  EXPECT_EQ(ReadFile(input), before);
}

TEST_F(DuplicatePagesProgramTest, RefusalsAndMessagesEndTheRunWithoutOutput) {
  const std::string input = MakeInput();
  const std::string output = root_ + "/Out.pdf";
  // A limit over 20 ends the run with code 2 before any output.
  ProgramResult tooMany = Run({"duplicate-pages", input, "-o", output, "--max-diff", "21"});
  EXPECT_EQ(tooMany.exitCode, 2);
  EXPECT_TRUE(Contains(tooMany.err, "Character difference cannot be greater than 20."));
  // Visual mode still lists page 3 as a copy of page 1. --no declines the deletion, which ends
  // with code 2 and writes no file.
  ProgramResult declined = Run({"--no", "duplicate-pages", input, "-o", output, "--mode", "visual"});
  EXPECT_EQ(declined.exitCode, 2) << declined.out << declined.err;
  EXPECT_TRUE(Contains(declined.out, "[x] Page 3 (Duplicate of page 1)\n"));
  EXPECT_FALSE(fs::exists(output));

  CAcrobatDoc single;
  ASSERT_TRUE(single.CreateNew());
  CAcrobatPage page;
  ASSERT_TRUE(single.CreatePage(-1, kLetter, page));
  ASSERT_TRUE(single.SaveAs(root_ + "/Single.pdf"));
  // A one-page document ends with code 1 and no output.
  ProgramResult one = Run({"duplicate-pages", root_ + "/Single.pdf", "-o", output});
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_TRUE(Contains(one.err, "The current document contains only one page."));
  EXPECT_FALSE(fs::exists(output));

  // Running that command with no document open tells the user to open one.
  ProgramResult noDocument = Run({"run", "ZLQN:TessarinDeduplicatePages"});
  EXPECT_TRUE(Contains(noDocument.err, "Please open a document for processing."));
}

TEST_F(DuplicatePagesProgramTest, NoDuplicateStillWritesTheOutput) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreateNew());
  for (int i = 0; i < 2; ++i) {
    CAcrobatPage page;
    ASSERT_TRUE(doc.CreatePage(i - 1, kLetter, page));
    ASSERT_TRUE(page.WriteTextLines({"Page body " + std::to_string(i)}, 12, 72, 720));
  }
  ASSERT_TRUE(doc.SaveAs(root_ + "/Distinct.pdf"));
  // Even without duplicates the run succeeds and writes a full two-page copy, with the notice on
  // stderr.
  ProgramResult result = Run({"duplicate-pages", root_ + "/Distinct.pdf", "-o", root_ + "/Copy.pdf"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "The current document does not contain any pages with duplicate text."));
  EXPECT_EQ(PageCount(root_ + "/Copy.pdf"), 2);
}

}  // namespace
}  // namespace tessarin
