/*
 * Builds small PDFs through the host's Cos and PDModel tables, merges them with RunCombineJob or
 * CAcrobatDoc::MergeDocuments, then reopens the result. It checks that bookmarks, link
 * annotations, named destinations, form fields and page selection come through the merge. Every
 * sample page gets a width unique to its sample and page number, so a page is recognised in the
 * merged file by its media box alone, wherever selection, reversal or cover pages put it.
 * MergeTest gives each test its own temporary folder, and qpdf --check serves as an independent
 * structural check of results. A corpus test compares each input's own outlines and links with the
 * merged file, shifted by the pages of earlier inputs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "document/CombineJob.h"
#include "host/Tables.h"
#include "tests/support/TestHost.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

host::CosTable& Cos() { return *host::Tables().cos; }
host::PDModelTable& PD() { return *host::Tables().pdModel; }

// Every page of every sample has its own width, so a destination's page is
// known by its width wherever it ended up.
double WidthOf(int tag, int page) { return 200 + tag * 20 + page; }

// Builds a GoTo action around dest, which is either an explicit destination or a name string.
host::CosObj GoToAction(host::PDDoc doc, const host::CosObj& dest) {
  host::CosObj action = PD().ActionNew(doc, "GoTo");
  PD().ActionSetDest(action, dest);
  return action;
}

// An XYZ destination to the zero-based page, with top 400.
host::CosObj Explicit(host::PDDoc doc, int page) {
  return PD().DestCreate(doc, page, "XYZ", host::Rect{0, 0, 0, 400}, 0, false);
}

// Builds the link annotation as a bare dictionary. key is "Dest" for a direct destination or "A"
// for an action.
void AddLink(host::PDDoc doc, int page, const host::Rect& rect, const char* key, const host::CosObj& value) {
  host::CosObj annot = Cos().NewDict(doc);
  Cos().DictPut(annot, "Type", Cos().NewName(doc, "Annot"));
  Cos().DictPut(annot, "Subtype", Cos().NewName(doc, "Link"));
  host::CosObj box = Cos().NewArray(doc);
  for (double v : {rect.left, rect.bottom, rect.right, rect.top}) Cos().ArrayInsert(box, 9, Cos().NewReal(doc, v));
  Cos().DictPut(annot, "Rect", box);
  Cos().DictPut(annot, key, value);
  PD().PageAddAnnot(doc, page, -1, annot);
}

// Saves in full and then closes, so doc must not be used after this call.
void SaveDoc(host::PDDoc doc, const std::string& path) {
  const HostPathPtr hostPath = HostPathFromFileName(path);
  PD().DocSave(doc, host::kSaveFull, hostPath.get(), nullptr, nullptr, 0, 0);
  PD().DocClose(doc);
}

// pages pages; bookmarks "Chapter i" to page pages-1-i, each with a child
// "Section i" to page i through a named destination ("sec-i", stored as a
// dictionary); on page i a link by array to page i+1 (wrapping) at height
// 10+i and a go-to link by name to page pages-1-i at height 100.
std::string MakeSample(const fs::path& folder, int tag, int pages) {
  // Page i gets width WidthOf(tag, i); for tag 1 that is 220, 221, 222 and so on.
  host::PDDoc doc = PD().DocCreate();
  for (int i = 0; i < pages; ++i) PD().DocCreatePage(doc, i - 1, host::Rect{0, 0, WidthOf(tag, i), 500});
  const host::CosObj root = PD().BookmarkRoot(doc);
  // Named destinations are stored as dictionaries holding the destination under D, and sections
  // reach them by name through Dest. The checks therefore cover targets reached through the name
  // tree as well as direct arrays.
  for (int i = 0; i < pages; ++i) {
    const std::string name = "sec-" + std::to_string(i);
    host::CosObj holder = Cos().NewDict(doc);
    Cos().DictPut(holder, "D", PD().DestCreate(doc, i, "Fit", host::Rect{}, 0, false));
    PD().NameTreePut(doc, "Dests", name, holder);
    const host::CosObj chapter = PD().BookmarkAddNewChild(doc, root, "Chapter " + std::to_string(i));
    PD().BookmarkSetAction(chapter, GoToAction(doc, Explicit(doc, pages - 1 - i)));
    const host::CosObj section = PD().BookmarkAddNewChild(doc, chapter, "Section " + std::to_string(i));
    Cos().DictPut(section, "Dest", Cos().NewString(doc, name));
  }
  // With 3 pages, page 0 links by array to page 1 and by name to "sec-2", which leads to page 2,
  // and page 2's array link wraps to page 0. The array link's bottom, 10 + i, tells it apart from
  // the named one at 100.
  for (int i = 0; i < pages; ++i) {
    AddLink(doc, i, host::Rect{10, 10.0 + i, 60, 30.0 + i}, "Dest", Explicit(doc, (i + 1) % pages));
    AddLink(doc, i, host::Rect{100, 100, 150, 120}, "A",
            GoToAction(doc, Cos().NewString(doc, "sec-" + std::to_string(pages - 1 - i))));
  }
  const std::string path = (folder / ("sample" + std::to_string(tag) + ".pdf")).string();
  SaveDoc(doc, path);
  return path;
}

// qpdf's exit code: 0 sound, 2 errors, 3 warnings; what it said goes to
// the test's log when it is not 0.
int QpdfCheck(const std::string& path) {
  // Output goes to a file beside the result so that only WARNING and ERROR lines reach stderr. A
  // process that does not end normally yields -1.
  const std::string report = path + ".check.txt";
  const int status = std::system(("qpdf --check '" + path + "' >'" + report + "' 2>&1").c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != 0) {
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line))
      if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
        std::cerr << line << "\n";
  }
  fs::remove(report);
  return code;
}

// Walks a bookmark's direct children from first to last until the next sibling is null; a leaf
// gives an empty list.
std::vector<host::CosObj> Children(const host::CosObj& bookmark) {
  std::vector<host::CosObj> list;
  for (host::CosObj child = PD().BookmarkFirstChild(bookmark); !child.IsNull(); child = PD().BookmarkNext(child))
    list.push_back(child);
  return list;
}

// The page an action leads to; -1 when none.
int TargetOf(host::PDDoc doc, const host::CosObj& action) {
  // Only GoTo actions count. A null action, an action of another type or a destination the host
  // cannot resolve all give -1.
  if (action.IsNull() || PD().ActionGetType(action) != "GoTo") return -1;
  host::PDModelTable::DestAttributes dest;
  return PD().DestGetAttributes(doc, PD().ActionGetDest(action), dest) ? dest.page : -1;
}

// Page -1 gives width -1 without asking the host, so a missing target never equals a real page
// width, every one of which is at least 200.
double Width(host::PDDoc doc, int page) { return page < 0 ? -1 : PD().PageMediaBox(doc, page).right; }

// The decoded content of page, all its streams.
std::string PageContent(host::PDDoc doc, int page) {
  // Contents may be one stream or an array of them. Each is decoded and appended in order, and a
  // page without Contents gives "".
  std::string text;
  host::CosObj contents = Cos().DictGet(PD().PageObject(doc, page), "Contents");
  std::vector<host::CosObj> streams;
  if (!contents.IsNull() && Cos().Type(contents) == host::CosType::Array) {
    for (int i = 0; i < Cos().ArrayLength(contents); ++i) streams.push_back(Cos().ArrayGet(contents, i));
  } else if (!contents.IsNull()) {
    streams.push_back(contents);
  }
  for (const host::CosObj& stream : streams)
    Cos().StreamDecode(stream, [&](const char* data, std::size_t size) {
      text.append(data, size);
      return true;
    });
  return text;
}

// An opened result, closed at the end of the test.
class Opened {
 public:
  // The document stays open for the object's lifetime and is closed in the destructor, even when
  // an ASSERT leaves the test early.
  explicit Opened(const std::string& path) {
    const HostPathPtr hostPath = HostPathFromFileName(path);
    doc_ = PD().DocOpen(hostPath.get(), true);
  }
  ~Opened() { PD().DocClose(doc_); }
  host::PDDoc get() const { return doc_; }

 private:
  host::PDDoc doc_;
};

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    // mkdtemp replaces the X's with a unique name and creates the folder; TearDown removes it with
    // everything written inside.
    char pattern[] = "/tmp/mergetestXXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // lastPage -1 takes pages through the last one, as the "all" selection case shows.
  CCombineEntry Entry(const std::string& path, const std::string& title) {
    CCombineEntry entry;
    entry.path = path;
    entry.lastPage = -1;
    entry.bookmarkTitle = title;
    return entry;
  }
  // Each job saves to merged.pdf in the test's folder, and tests reopen the result from
  // job.outputPath.
  CombineJob Job(std::vector<CCombineEntry> entries) {
    CombineJob job;
    job.save = true;
    job.outputPath = (folder_ / "merged.pdf").string();
    job.entries = std::move(entries);
    return job;
  }
  // Checks the bookmarks and links of sample tag inside the merged doc
  // under its input's bookmark.
  void ExpectSampleLandsRight(host::PDDoc doc, const host::CosObj& inputBookmark, int tag, int pages) {
    // Chapter i must lead to the page of width WidthOf(tag, pages - 1 - i), and its only section
    // to WidthOf(tag, i). Together they show that both explicit and named destinations were mapped
    // onto merged pages.
    const std::vector<host::CosObj> chapters = Children(inputBookmark);
    ASSERT_EQ(chapters.size(), static_cast<std::size_t>(pages));
    for (int i = 0; i < pages; ++i) {
      SCOPED_TRACE("sample " + std::to_string(tag) + " chapter " + std::to_string(i));
      EXPECT_EQ(PD().BookmarkGetTitle(chapters[i]), "Chapter " + std::to_string(i));
      EXPECT_EQ(Width(doc, TargetOf(doc, PD().BookmarkGetAction(doc, chapters[i]))), WidthOf(tag, pages - 1 - i));
      const std::vector<host::CosObj> sections = Children(chapters[i]);
      ASSERT_EQ(sections.size(), 1u);
      EXPECT_EQ(Width(doc, TargetOf(doc, PD().BookmarkGetAction(doc, sections[0]))), WidthOf(tag, i));
    }
    // A page belongs to this sample only when its width equals WidthOf(tag, i) for some i in
    // range. For tag 1, width 242 gives i = 22 and a 612-wide cover page gives 392, so both are
    // skipped.
    for (int page = 0; page < PD().DocGetNumPages(doc); ++page) {
      const double width = Width(doc, page);
      const int i = static_cast<int>(width - WidthOf(tag, 0));
      if (i < 0 || i >= pages || width != WidthOf(tag, i)) continue;
      ASSERT_EQ(PD().PageAnnotCount(doc, page), 2) << "page " << page;
      for (int a = 0; a < 2; ++a) {
        const host::CosObj annot = PD().PageAnnot(doc, page, a);
        const int target = TargetOf(doc, PD().LinkAnnotGetAction(doc, annot));
        // Of the two links, the named one sits at bottom 100 and leads to page pages - 1 - i. The
        // array one sits at bottom 10 + i and leads to page (i + 1) % pages.
        const bool byName = PD().AnnotRect(annot).bottom == 100;
        EXPECT_EQ(Width(doc, target), WidthOf(tag, byName ? pages - 1 - i : (i + 1) % pages)) << "page " << page;
      }
    }
  }

  fs::path folder_;
};

TEST_F(MergeTest, InputsKeepTheirBookmarksAndLinksOnTheRightPages) {
  // 3 + 4 + 2 pages give the 9 checked below, with the inputs starting at pages 0, 3 and 7.
  const std::vector<int> sizes = {3, 4, 2};
  std::vector<CCombineEntry> entries;
  for (int tag = 0; tag < 3; ++tag)
    entries.push_back(Entry(MakeSample(folder_, tag, sizes[tag]), "Input " + std::to_string(tag)));
  CombineJob job = Job(entries);
  job.writePageIndex = true;

  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_TRUE(job.errors.empty()) << job.errors.front();
  EXPECT_EQ(job.mergedCount, 3);
  EXPECT_EQ(job.pageCount, 9);
  EXPECT_EQ(QpdfCheck(job.outputPath), 0);

  Opened merged(job.outputPath);
  ASSERT_EQ(PD().DocGetNumPages(merged.get()), 9);
  EXPECT_EQ(PD().DocGetPageMode(merged.get()), 3);
  const std::vector<host::CosObj> inputs = Children(PD().BookmarkRoot(merged.get()));
  ASSERT_EQ(inputs.size(), 3u);
  int first = 0;
  for (int tag = 0; tag < 3; ++tag) {
    EXPECT_EQ(PD().BookmarkGetTitle(inputs[tag]), "Input " + std::to_string(tag));
    // Each input's top bookmark must be closed and must lead to the first page of its input; first
    // is the running page total.
    EXPECT_FALSE(PD().BookmarkIsOpen(inputs[tag]));
    EXPECT_EQ(TargetOf(merged.get(), PD().BookmarkGetAction(merged.get(), inputs[tag])), first);
    ExpectSampleLandsRight(merged.get(), inputs[tag], tag, sizes[tag]);
    first += sizes[tag];
  }

  // The page index is UTF-8 with a byte-order mark, tab-separated and one-based. Chapter 0 of
  // input 0 leads to zero-based page 2, written as 3, and Input 2 begins at page 7, written as 8.
  std::ifstream index(job.outputPath + ".DocPageIndex.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(index)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("\xEF\xBB\xBFInput 0\t1\r\nChapter 0\t3\r\nSection 0\t1\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Input 2\t8\r\n"), std::string::npos);
}

TEST_F(MergeTest, CoverPagesComeBeforeEachInputAndItsBookmarkSkipsThem) {
  std::vector<CCombineEntry> entries;
  for (int tag = 0; tag < 2; ++tag) {
    // Two 3-page inputs, each preceded by a cover page: covers land at pages 0 and 4, for 8 pages
    // in all.
    entries.push_back(Entry(MakeSample(folder_, tag, 3), "Input " + std::to_string(tag)));
    entries.back().coverPage = true;
    entries.back().coverPageText = "Exhibit " + std::to_string(tag);
  }
  CombineJob job = Job(entries);
  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_EQ(job.pageCount, 8);
  EXPECT_EQ(QpdfCheck(job.outputPath), 0);

  Opened merged(job.outputPath);
  // Cover pages are 612 wide, unlike any sample page, and input 1's bookmark leads to page 5, just
  // past its cover.
  EXPECT_EQ(Width(merged.get(), 0), 612);
  EXPECT_EQ(Width(merged.get(), 4), 612);
  const std::vector<host::CosObj> inputs = Children(PD().BookmarkRoot(merged.get()));
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(TargetOf(merged.get(), PD().BookmarkGetAction(merged.get(), inputs[1])), 5);
  for (int tag = 0; tag < 2; ++tag) ExpectSampleLandsRight(merged.get(), inputs[tag], tag, 3);
  // The stamp writes its text as a hex string.
  EXPECT_NE(PageContent(merged.get(), 4).find("<457868696269742031> Tj"), std::string::npos)
      << PageContent(merged.get(), 4);
}

struct SelectionCase {
  const char* name;
  int first;
  int last;
  int everyNth;
  int filter;
  bool reverse;
  std::vector<int> pages;  // the input's pages, in output order
};

class PageSelectionTest : public MergeTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(PageSelectionTest, KeepsTheChosenPagesInOrder) {
  // Pages come from a 7-page sample of tag 1, and each output page is traced back by width: 223
  // minus 220 gives input page 3.
  const SelectionCase& c = GetParam();
  CCombineEntry entry = Entry(MakeSample(folder_, 1, 7), "Input");
  entry.firstPage = c.first;
  entry.lastPage = c.last;
  entry.everyNth = c.everyNth;
  entry.pageFilter = c.filter;
  entry.reversePages = c.reverse;
  CombineJob job = Job({entry});
  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_EQ(QpdfCheck(job.outputPath), 0);
  Opened merged(job.outputPath);
  std::vector<int> pages;
  for (int page = 0; page < PD().DocGetNumPages(merged.get()); ++page)
    pages.push_back(static_cast<int>(Width(merged.get(), page) - WidthOf(1, 0)));
  EXPECT_EQ(pages, c.pages);
}

// first and last are zero-based and clamped to the document. Filter 1 keeps the pages numbered 1,
// 3, 5 and 7 from one (indices 0, 2, 4, 6), and filter 2 the even ones. everyNth 3 from index 1
// takes 1 and 4. A filter overrides everyNth, and reversal applies to what was selected.
INSTANTIATE_TEST_SUITE_P(Ranges, PageSelectionTest,
                         ::testing::Values(SelectionCase{"all", 0, -1, 1, 0, false, {0, 1, 2, 3, 4, 5, 6}},
                                           SelectionCase{"range", 2, 4, 1, 0, false, {2, 3, 4}},
                                           SelectionCase{
                                               "negativeFirstAndPastEnd", -3, 40, 1, 0, false, {0, 1, 2, 3, 4, 5, 6}},
                                           SelectionCase{"oddNumbers", 0, -1, 1, 1, false, {0, 2, 4, 6}},
                                           SelectionCase{"evenNumbersOfRange", 1, 5, 1, 2, false, {1, 3, 5}},
                                           SelectionCase{"everyThird", 1, -1, 3, 0, false, {1, 4}},
                                           SelectionCase{"filterWinsOverEveryNth", 0, -1, 3, 1, false, {0, 2, 4, 6}},
                                           SelectionCase{"reversed", 1, 4, 1, 0, true, {4, 3, 2, 1}},
                                           SelectionCase{"oddReversed", 0, -1, 1, 1, true, {6, 4, 2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeTest, ReversedPagesKeepLinksOnTheirPages) {
  CCombineEntry entry = Entry(MakeSample(folder_, 2, 4), "Input");
  entry.reversePages = true;
  CombineJob job = Job({entry});
  ASSERT_TRUE(RunCombineJob(job));
  Opened merged(job.outputPath);
  // Reversed, the first output page is input page 3, yet every bookmark and link must still reach
  // its pages, found by width.
  EXPECT_EQ(Width(merged.get(), 0), WidthOf(2, 3));
  ExpectSampleLandsRight(merged.get(), Children(PD().BookmarkRoot(merged.get()))[0], 2, 4);
}

TEST_F(MergeTest, PartialRangeDropsTargetsOutsideIt) {
  // Only input pages 1 and 2 are taken, after the two pages of "Before", giving 4 pages.
  // bookmarkDepth 1 keeps the chapters and drops their sections.
  CCombineEntry entry = Entry(MakeSample(folder_, 3, 5), "Input");
  entry.firstPage = 1;
  entry.lastPage = 2;
  entry.bookmarkDepth = 1;
  CombineJob job = Job({Entry(MakeSample(folder_, 4, 2), "Before"), entry});
  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_EQ(QpdfCheck(job.outputPath), 0);
  Opened merged(job.outputPath);
  const host::PDDoc doc = merged.get();
  ASSERT_EQ(PD().DocGetNumPages(doc), 4);
  const std::vector<host::CosObj> chapters = Children(Children(PD().BookmarkRoot(doc))[1]);
  ASSERT_EQ(chapters.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Children(chapters[i]).empty()) << "depth 1 keeps the top level only";
    // Chapter i leads to input page 4 - i. Only chapters 2 and 3, which lead to pages 2 and 1,
    // keep a target.
    const int source = 4 - i;
    const int target = TargetOf(doc, PD().BookmarkGetAction(doc, chapters[i]));
    if (source == 1 || source == 2)
      EXPECT_EQ(Width(doc, target), WidthOf(3, source));
    else
      EXPECT_EQ(target, -1) << "a target outside the range goes nowhere, not to another input's page";
  }
  // Input page 2 links to page 3, which was not taken: no page of the
  // result may be its target.
  for (int a = 0; a < PD().PageAnnotCount(doc, 3); ++a) {
    // Input page 2 lands on output page 3, after the two pages of "Before" and input page 1. Its
    // array link sits at bottom 10 + 2 = 12.
    const host::CosObj annot = PD().PageAnnot(doc, 3, a);
    if (PD().AnnotRect(annot).bottom == 12) {
      EXPECT_EQ(TargetOf(doc, PD().LinkAnnotGetAction(doc, annot)), -1);
    }
  }
}

TEST_F(MergeTest, ProblemsAreReportedAndUsableInputsStillMerge) {
  const std::string good = MakeSample(folder_, 0, 2);
  const std::string missing = (folder_ / "missing.pdf").string();
  const std::string unknown = (folder_ / "data.xyz").string();
  const std::string broken = (folder_ / "broken.pdf").string();
  std::ofstream(unknown) << "not a document";
  std::ofstream(broken) << "%PDF-1.4 and nothing else";
  // firstPage 1 with lastPage 0 selects nothing, and the expected errors show this entry is
  // skipped silently.
  CCombineEntry empty = Entry(good, "Empty range");
  empty.firstPage = 1;
  empty.lastPage = 0;
  std::vector<std::string> sunk;
  CombineJob job =
      Job({Entry(missing, "Missing"), Entry(unknown, "Unknown"), Entry(broken, "Broken"), empty, Entry(good, "Good")});
  // The sink receives each message text together with sinkData, here the vector that collects
  // them.
  job.messageSink = [](const std::string& text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(text);
  };
  job.sinkData = &sunk;

  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_EQ(job.pageCount, 2);
  EXPECT_EQ(job.mergedCount, 1);
  // The exact texts are checked, and their wording differs: the unknown file type reads ". Please
  // verify" where the other two read ", verify".
  const std::vector<std::string> expected = {
      "File cannot be merged: " + missing + ", verify document access permissions.",
      "File cannot be merged: " + unknown + ". Please verify document access permissions.",
      "File cannot be merged: " + broken + ", verify document access permissions."};
  EXPECT_EQ(job.errors, expected) << "an empty range is skipped without an error";
  for (const std::string& text : expected) EXPECT_NE(std::find(sunk.begin(), sunk.end(), text), sunk.end()) << text;
  EXPECT_NE(std::find(sunk.begin(), sunk.end(), "Merging 2 documents."), sunk.end());

  // With no usable input, the job fails, ends its errors with the no-input message and writes no
  // output file.
  CombineJob nothing = Job({Entry(unknown, "Unknown")});
  nothing.outputPath = (folder_ / "nothing.pdf").string();
  EXPECT_FALSE(RunCombineJob(nothing));
  EXPECT_EQ(nothing.errors.back(),
            "No input documents are available for merging. Please verify input parameters and document access "
            "permissions.");
  EXPECT_FALSE(fs::exists(nothing.outputPath));
}

TEST_F(MergeTest, AnInputThatNoLongerOpensIsMarkedFailed) {
  CAcrobatDoc output;
  // The output already holds one blank page before merging, so the second entry's two pages make
  // 3, and its last output page, zero-based, is 2.
  output.CreateNew();
  output.AddBlankPage(-1);
  std::vector<CCombineEntry> entries = {Entry((folder_ / "gone.pdf").string(), "Gone"),
                                        Entry(MakeSample(folder_, 0, 2), "Here")};
  // The missing file is marked failed and reported once, while the merge as a whole still succeeds
  // with the input that opens.
  EXPECT_TRUE(output.MergeDocuments(0, entries, 1, false, false));
  EXPECT_TRUE(entries[0].failed);
  EXPECT_EQ(output.GetErrors(), std::vector<std::string>{"Cannot open input file: " + entries[0].path});
  EXPECT_EQ(output.GetPageCount(), 3);
  EXPECT_EQ(entries[1].lastOutputPage, 2);
}

// One page with a text field "Name" whose widget is the field itself.
std::string MakeForm(const fs::path& folder, const std::string& file) {
  // One dictionary serves as both field and widget: FT and T make it the field, and Subtype and
  // Rect make it the annotation. The Fields array reaches it through the page's annotation list.
  host::PDDoc doc = PD().DocCreate();
  PD().DocCreatePage(doc, -1, host::Rect{0, 0, 300, 300});
  host::CosObj field = Cos().NewDict(doc);
  Cos().DictPut(field, "FT", Cos().NewName(doc, "Tx"));
  Cos().DictPut(field, "T", Cos().NewString(doc, "Name"));
  Cos().DictPut(field, "Subtype", Cos().NewName(doc, "Widget"));
  host::CosObj rect = Cos().NewArray(doc);
  for (double v : {10, 10, 100, 30}) Cos().ArrayInsert(rect, 9, Cos().NewReal(doc, v));
  Cos().DictPut(field, "Rect", rect);
  PD().PageAddAnnot(doc, 0, -1, field);
  host::CosObj fields = Cos().NewArray(doc);
  Cos().ArrayInsert(fields, 0, PD().PageAnnot(doc, 0, 0));
  host::CosObj form = Cos().NewDict(doc);
  Cos().DictPut(form, "Fields", fields);
  Cos().DictPut(PD().DocGetCatalog(doc), "AcroForm", form);
  const std::string path = (folder / file).string();
  SaveDoc(doc, path);
  return path;
}

TEST_F(MergeTest, RenamedFieldsOfEachInputKeepApart) {
  // Both inputs have a field named "Name". After merging, each widget's T carries a prefix from
  // its input's position, doc0_ and doc1_, so the two fields stay separate.
  CombineJob job = Job({Entry(MakeForm(folder_, "a.pdf"), "A"), Entry(MakeForm(folder_, "b.pdf"), "B")});
  ASSERT_TRUE(RunCombineJob(job));
  Opened merged(job.outputPath);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(PD().PageAnnotCount(merged.get(), page), 1);
    const host::CosObj widget = PD().PageAnnot(merged.get(), page, 0);
    EXPECT_EQ(Cos().StringBytes(Cos().DictGet(widget, "T")), "doc" + std::to_string(page) + "_Name");
  }
}

TEST_F(MergeTest, FlattenedInputsLeaveNoFields) {
  CombineJob job = Job({Entry(MakeForm(folder_, "a.pdf"), "A"), Entry(MakeForm(folder_, "b.pdf"), "B")});
  // Flattening must take every widget off its page, leaving no annotations.
  job.flatten = true;
  ASSERT_TRUE(RunCombineJob(job));
  Opened merged(job.outputPath);
  for (int page = 0; page < 2; ++page) EXPECT_EQ(PD().PageAnnotCount(merged.get(), page), 0);
}

// Each file's own links and bookmarks, from the file itself.
struct Expected {
  // Bookmarks are in the depth-first order CollectBookmarks yields, and links keep only those with
  // a page target.
  std::vector<std::pair<std::string, int>> bookmarks;          // title, page (-1 none)
  std::vector<std::vector<std::pair<host::Rect, int>>> links;  // per page: rect, target
};

// Visits each bookmark before its children, so the order is the same for an input and for its
// subtree in the merged file.
void CollectBookmarks(host::PDDoc doc, const host::CosObj& parent, std::vector<std::pair<std::string, int>>& out) {
  for (const host::CosObj& child : Children(parent)) {
    out.push_back({PD().BookmarkGetTitle(child), TargetOf(doc, PD().BookmarkGetAction(doc, child))});
    CollectBookmarks(doc, child, out);
  }
}

std::vector<std::pair<host::Rect, int>> LinksOf(host::PDDoc doc, int page) {
  std::vector<std::pair<host::Rect, int>> links;
  for (int a = 0; a < PD().PageAnnotCount(doc, page); ++a) {
    const host::CosObj annot = PD().PageAnnot(doc, page, a);
    // Non-dictionary entries and annotations other than links are skipped, as are links whose
    // target does not resolve to a page.
    if (Cos().Type(annot) != host::CosType::Dict || PD().AnnotSubtype(annot) != "Link") continue;
    const int target = TargetOf(doc, PD().LinkAnnotGetAction(doc, annot));
    if (target >= 0) links.push_back({PD().AnnotRect(annot), target});
  }
  return links;
}

struct RectOrder {
  // Strict lexicographic order on the four coordinates lets Rect serve as a multimap key; links
  // with equal rectangles stay as separate entries.
  bool operator()(const host::Rect& a, const host::Rect& b) const {
    return std::tie(a.left, a.bottom, a.right, a.top) < std::tie(b.left, b.bottom, b.right, b.top);
  }
};

TEST_F(MergeTest, CorpusOutlinesAndLinksLandOnTheRightPages) {
  const fs::path corpus = fs::path(TESSARIN_CORPUS) / "outlines_links";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
  std::vector<std::string> files;
  // Sorting fixes the input order, so the merged file's input bookmarks line up with files by
  // index.
  for (const auto& item : fs::directory_iterator(corpus)) files.push_back(item.path().string());
  std::sort(files.begin(), files.end());
  std::vector<CCombineEntry> entries;
  std::vector<Expected> expected;
  std::vector<int> offsets;
  int pages = 0;
  for (const std::string& file : files) {
    Opened input(file);
    Expected e;
    CollectBookmarks(input.get(), PD().BookmarkRoot(input.get()), e.bookmarks);
    const int count = PD().DocGetNumPages(input.get());
    for (int page = 0; page < count; ++page) e.links.push_back(LinksOf(input.get(), page));
    expected.push_back(e);
    // offsets holds the page count of all earlier files: with files of 2 and 5 pages, the second
    // starts at 2 and a third would start at 7.
    offsets.push_back(pages);
    pages += count;
    entries.push_back(Entry(file, fs::path(file).filename().string()));
  }
  std::size_t links = 0;
  std::size_t bookmarks = 0;
  for (const Expected& e : expected) {
    bookmarks += e.bookmarks.size();
    for (const auto& page : e.links) links += page.size();
  }
  // What the corpus holds: the checks below are not vacuous.
  EXPECT_GE(links, 540u);
  EXPECT_GE(bookmarks, 150u);
  CombineJob job = Job(entries);
  ASSERT_TRUE(RunCombineJob(job));
  EXPECT_TRUE(job.errors.empty()) << job.errors.front();
  EXPECT_EQ(job.pageCount, pages);
  // pdf20-utf8-test.pdf holds a content stream whose data do not inflate;
  // it is carried over as it is, so qpdf warns about it and about nothing
  // else (the log shows what it said).
  EXPECT_NE(QpdfCheck(job.outputPath), 2);

  Opened merged(job.outputPath);
  const host::PDDoc doc = merged.get();
  const std::vector<host::CosObj> inputs = Children(PD().BookmarkRoot(doc));
  ASSERT_EQ(inputs.size(), files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f]);
    std::vector<std::pair<std::string, int>> got;
    CollectBookmarks(doc, inputs[f], got);
    ASSERT_EQ(got.size(), expected[f].bookmarks.size());
    for (std::size_t b = 0; b < got.size(); ++b) {
      EXPECT_EQ(got[b].first, expected[f].bookmarks[b].first);
      const int want = expected[f].bookmarks[b].second;
      // A bookmark that had no target must still have none, instead of pointing into another
      // input.
      EXPECT_EQ(got[b].second, want < 0 ? -1 : want + offsets[f]) << got[b].first;
    }
    for (std::size_t page = 0; page < expected[f].links.size(); ++page) {
      std::multimap<host::Rect, int, RectOrder> out;
      // Each expected link must find an output link with the same rectangle and the target shifted
      // by offsets[f]. A matched link is erased, so duplicates each need their own match. Output
      // links with no expected counterpart are not checked.
      for (const auto& [rect, target] : LinksOf(doc, static_cast<int>(page) + offsets[f])) out.insert({rect, target});
      for (const auto& [rect, target] : expected[f].links[page]) {
        auto [begin, end] = out.equal_range(rect);
        auto hit = std::find_if(begin, end, [&](const auto& item) { return item.second == target + offsets[f]; });
        EXPECT_NE(hit, end) << "link on page " << page << " to page " << target;
        if (hit != end) out.erase(hit);
      }
    }
  }
}

}  // namespace
}  // namespace tessarin
