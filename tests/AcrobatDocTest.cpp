/*
 * Tests CAcrobatDoc against the real test host: detecting PDF files, opening or converting other
 * files, page editing, document info, saving and borrowed handles. Each test gets its own
 * temporary folder. ConverterView replaces the host's view table for a single test so the test can
 * choose the converters and record which ones were called. The static HookLog records what the
 * page-content hooks were asked to do. SetUp clears that log and TearDown removes the hooks, so
 * neither the log nor the hooks carry over into the next test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// These helpers dereference the global host tables, so they are only valid after SetUp has
// installed the real host.
host::CosTable& Cos() { return *host::Tables().cos; }
host::PDModelTable& PD() { return *host::Tables().pdModel; }

// The real view with converters of the test's choosing; every other call
// goes to the real view.
class ConverterView : public host::ViewTable {
 public:
  // Every method except the two converter methods forwards to the wrapped view. The test can
  // therefore point host::Tables().view at this object without breaking menus, alerts or document
  // handling.
  explicit ConverterView(host::ViewTable& real) : real_(real) {}

  std::vector<host::ConverterInfo> toPdf;
  std::vector<std::string> converted;  // unique names, in call order
  std::string failing;                 // this converter answers no document
  int enumerations = 0;

  // Each call is counted, so a test can prove that some paths never look for converters at all.
  std::vector<host::ConverterInfo> EnumToPDFConverters() override {
    ++enumerations;
    return toPdf;
  }
  // A successful conversion answers a new one-page 300 x 400 document. The name is recorded first,
  // so failed attempts also appear in converted.
  host::PDDoc ConvertToPDF(const std::string& name, const std::string&) override {
    converted.push_back(name);
    if (name == failing) return nullptr;
    host::PDDoc doc = PD().DocCreate();
    PD().DocCreatePage(doc, -1, host::Rect{0, 0, 300, 400});
    return doc;
  }

  host::MenuBar GetMenuBar() override { return real_.GetMenuBar(); }
  host::Menu MenuBarAcquireMenuByName(host::MenuBar bar, const std::string& name) override {
    return real_.MenuBarAcquireMenuByName(bar, name);
  }
  host::Menu MenuNew(const std::string& title, const std::string& name, host::ExtensionID owner) override {
    return real_.MenuNew(title, name, owner);
  }
  host::MenuItem MenuItemNew(const std::string& title, const std::string& name, host::Menu submenu,
                             host::ExtensionID owner) override {
    return real_.MenuItemNew(title, name, submenu, owner);
  }
  void MenuItemSetExecuteProc(host::MenuItem item, host::HostCallback proc, void* data) override {
    real_.MenuItemSetExecuteProc(item, std::move(proc), data);
  }
  void MenuAddMenuItem(host::Menu menu, host::MenuItem item, int position) override {
    real_.MenuAddMenuItem(menu, item, position);
  }
  void MenuRelease(host::Menu menu) override { real_.MenuRelease(menu); }
  void MenuItemRelease(host::MenuItem item) override { real_.MenuItemRelease(item); }
  void Alert(const std::string& message) override { real_.Alert(message); }
  bool Confirm(const std::string& message) override { return real_.Confirm(message); }
  void SetWaitCursor(bool on) override { real_.SetWaitCursor(on); }
  bool IsModal() override { return real_.IsModal(); }
  void GetVersion(int& major, int& minor) override { real_.GetVersion(major, minor); }
  host::ASAtom GetLanguage() override { return real_.GetLanguage(); }
  std::string GetAppName() override { return real_.GetAppName(); }
  std::int32_t GetPreference(int number) override { return real_.GetPreference(number); }
  const host::ProgressMonitor* GetDocProgressMonitor(void** data) override { return real_.GetDocProgressMonitor(data); }
  const host::CancelCheck* GetCancelCheck(void** data) override { return real_.GetCancelCheck(data); }
  bool OpenFileInViewer(const std::string& path) override { return real_.OpenFileInViewer(path); }
  host::PDDoc GetActiveDoc() override { return real_.GetActiveDoc(); }
  void ShowDoc(host::PDDoc doc, const std::string& title) override { real_.ShowDoc(doc, title); }
  std::vector<host::ConverterInfo> EnumFromPDFConverters() override { return real_.EnumFromPDFConverters(); }
  void PrepareToPDFBatch(const std::vector<std::string>& paths) override { real_.PrepareToPDFBatch(paths); }
  bool ConvertFromPDF(const std::string& name, host::PDDoc doc, const std::string& path) override {
    return real_.ConvertFromPDF(name, doc, path);
  }
  void SetCommandStatus(host::CommandStatus status) override { real_.SetCommandStatus(status); }

 private:
  host::ViewTable& real_;
};

// What the page-content hooks were asked to do.
struct HookLog {
  // Each entry is the page number and the text joined by a colon, for example "1:All pages from
  // this document have been deleted".
  std::vector<std::string> stamps;  // "page:text"
  double textWidth = 0;
  double textHeight = 0;
};
// This is a function-local static because the plain function pointers used as hooks cannot carry
// state. SetUp resets it before each test.
HookLog& Log() {
  static HookLog log;
  return log;
}

// Stands in for the text layout hook. It records the requested page size and attaches a blank page
// of that size to the document, so OpenOrConvert sees a successful conversion.
bool FakeTextToPdf(CAcrobatDoc& doc, const std::string&, double width, double height) {
  Log().textWidth = width;
  Log().textHeight = height;
  host::PDDoc made = PD().DocCreate();
  PD().DocCreatePage(made, -1, host::Rect{0, 0, width, height});
  return doc.Attach(made, false);
}

bool FakeStamp(CAcrobatDoc&, int page, const std::string& text) {
  Log().stamps.push_back(std::to_string(page) + ":" + text);
  return true;
}

class AcrobatDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real host must be installed before any table is used, including the PD() calls made by
    // the helpers.
    testing::UseRealHost();
    // mkdtemp replaces the trailing XXXXXX in the writable buffer. dir_ then ends in a slash, so
    // the names passed to Write can be appended directly.
    std::string pattern = ::testing::TempDir() + "acrobatdoc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    Log() = HookLog{};
  }
  void TearDown() override {
    // Resets the hooks to none, because the hooks are static and one test's fakes would otherwise
    // change the next test's results.
    CAcrobatDoc::SetPageContentHooks({});
    fs::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::string& content) {
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(dir_ + name, std::ios::binary) << content;
    return dir_ + name;
  }

  // A new document whose pages are width x 500 for each width.
  static void MakePages(CAcrobatDoc& doc, const std::vector<double>& widths) {
    ASSERT_TRUE(doc.CreateNew());
    ASSERT_TRUE(doc.HasDocument());
    // CreateNew starts with no pages, so the first index is -1, which puts the page at the front.
    // After that, each page goes after the current last page. For widths {50, 51} the pages are 50
    // then 51.
    for (double width : widths) PD().DocCreatePage(doc.GetDoc(), doc.GetPageCount() - 1, host::Rect{0, 0, width, 500});
  }
  static std::vector<double> Widths(const CAcrobatDoc& doc) {
    std::vector<double> widths;
    // Only the right edge of the media box is read. That edge equals the width because every page
    // here starts at x = 0.
    for (int i = 0; i < doc.GetPageCount(); ++i) widths.push_back(PD().PageMediaBox(doc.GetDoc(), i).right);
    return widths;
  }

  std::string dir_;
};

// Only the start of the file decides the answer. A %PDF- header that appears after other bytes
// fails, while the PostScript header and the %XRX header pass.
TEST_F(AcrobatDocTest, IsPdfFileLooksOnlyAtTheFirstBytes) {
  const struct {
    const char* content;
    bool pdf;
  } cases[] = {
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", true},
      {"%!PS-Adobe-3.0\n%%Creator: x\n", true},
      {"%XRXbegin: 001.0300\n", true},
      {"junk%PDF-1.4\n", false},
      {"%PDF-2.0\n", true},
      {"", false},
      {"PK\x03\x04", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CAcrobatDoc::IsPdfFile(Write("sniff.bin", test.content)), test.pdf) << test.content;
  }
  // A file that cannot be read answers false rather than failing.
  EXPECT_FALSE(CAcrobatDoc::IsPdfFile(dir_ + "missing.pdf"));
}

TEST_F(AcrobatDocTest, WithoutDocumentEveryQueryIsEmpty) {
  CAcrobatDoc doc;
  std::string text;
  // Both values start at 9 so the test can show that GetVersion zeroes them even when it fails.
  std::uint16_t major = 9;
  std::uint16_t minor = 9;
  EXPECT_FALSE(doc.HasDocument());
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_FALSE(doc.GetVersion(major, minor));
  EXPECT_EQ(major + minor, 0);
  EXPECT_FALSE(doc.GetDocumentID(text));
  EXPECT_FALSE(doc.GetInfo("Title", text));
  EXPECT_EQ(doc.RequestPermission(1, 4), -1);
  EXPECT_EQ(doc.GetFileSize(), 0u);
  EXPECT_EQ(doc.GetFilePath(), "");
  EXPECT_FALSE(doc.DeletePages({0}, true));
  EXPECT_FALSE(doc.Open(dir_ + "missing.pdf"));
  EXPECT_FALSE(doc.Open(Write("not.pdf", "plain words")));
  EXPECT_FALSE(doc.IsOpened());

  // This constructor takes the viewer's active document. The test host shows none, so the object
  // has no document and borrows nothing.
  CAcrobatDoc active(true);  // the test host's viewer shows nothing
  EXPECT_FALSE(active.HasDocument());
  EXPECT_FALSE(active.IsBorrowed());
  EXPECT_FALSE(doc.RunCommand("WaterBackCmd"));
  // Without a document, the script is not run and the failure constant comes back.
  EXPECT_EQ(doc.RunDocumentScript("this.closeDoc();"), CAcrobatDoc::kCommandFailed);
}

TEST_F(AcrobatDocTest, OpenOrConvertRefusesArchivesWithoutAskingConverters) {
  ConverterView view(*host::Tables().view);
  view.toPdf = {{"Everything", {"zip", "ZIP", "doc", "eml", "rtf"}}};
  host::ViewTable* real = host::Tables().view;
  // The view table is swapped for this test only and is restored at its end, so later tests use
  // the real view again.
  host::Tables().view = &view;
  CAcrobatDoc doc;
  // The extension check ignores case: .ZIP and .Eml are refused before any converter is
  // enumerated. That is why enumerations stays at 0.
  EXPECT_FALSE(doc.OpenOrConvert(Write("archive.ZIP", "PK\x03\x04 data")));
  EXPECT_FALSE(doc.OpenOrConvert(Write("mail.Eml", "From: a")));
  // An extension named in the third argument's list is refused in the same way, before converters
  // are asked.
  EXPECT_FALSE(doc.OpenOrConvert(Write("letter.rtf", "{\\rtf1}"), {}, {"RTF"}));
  EXPECT_EQ(view.enumerations, 0);
  EXPECT_TRUE(view.converted.empty());

  // .DOC matches the "doc" listed by the Everything converter once case is ignored, and the fake
  // conversion gives a document with one page.
  EXPECT_TRUE(doc.OpenOrConvert(Write("memo.DOC", "words")));
  EXPECT_TRUE(doc.IsOpened());
  EXPECT_EQ(doc.GetPageCount(), 1);
  host::Tables().view = real;
}

TEST_F(AcrobatDocTest, OpenOrConvertStopsAtAFailingConverterThenTriesTheFallback) {
  ConverterView view(*host::Tables().view);
  view.toPdf = {{"Broken", {"xyz"}}, {"Unused", {"xyz"}}, {"Images", {"png"}}};
  view.failing = "Broken";
  host::ViewTable* real = host::Tables().view;
  host::Tables().view = &view;
  CAcrobatDoc doc;
  // The failing converter is tried once and the search stops there. "Unused" is never called even
  // though it also lists xyz.
  EXPECT_FALSE(doc.OpenOrConvert(Write("data.xyz", "x")));
  EXPECT_EQ(view.converted, std::vector<std::string>{"Broken"});
  // The second argument is a fallback extension. After Broken fails again, the png converter
  // Images is tried and succeeds, which gives the recorded order Broken, Broken, Images.
  EXPECT_TRUE(doc.OpenOrConvert(Write("data2.xyz", "x"), "png"));
  EXPECT_EQ(view.converted, (std::vector<std::string>{"Broken", "Broken", "Images"}));
  host::Tables().view = real;
}

TEST_F(AcrobatDocTest, TextFilesNeedTheTextLayoutAndGetLetterPages) {
  CAcrobatDoc doc;
  const std::string text = Write("NOTES.TXT", "Hello\n");
  // Without page-content hooks, a text file cannot be laid out, so opening it fails.
  EXPECT_FALSE(doc.OpenOrConvert(text));

  CAcrobatDoc::SetPageContentHooks({&FakeTextToPdf, &FakeStamp});
  ASSERT_TRUE(doc.OpenOrConvert(text));
  // The text hook is asked for 612 x 792 pages.
  EXPECT_EQ(Log().textWidth, 612);
  EXPECT_EQ(Log().textHeight, 792);
  // An unknown extension is treated as text when the fallback names TXT.
  EXPECT_TRUE(doc.OpenOrConvert(Write("notes.unknown", "Hi"), "TXT"));
}

TEST_F(AcrobatDocTest, OpenOrConvertOpensPdfContentWhateverTheExtension) {
  CAcrobatDoc made;
  MakePages(made, {200});
  ASSERT_TRUE(made.SaveAs(dir_ + "real.pdf"));
  // The copy has PDF content but a .zip name. Opening it shows that the content check comes before
  // the archive refusal.
  fs::copy_file(dir_ + "real.pdf", dir_ + "real.zip");
  CAcrobatDoc doc;
  EXPECT_TRUE(doc.OpenOrConvert(dir_ + "real.zip"));
  EXPECT_EQ(doc.GetPageCount(), 1);
  // GetFileName(false) drops the extension, and GetFileName(true) keeps it.
  EXPECT_EQ(doc.GetFileName(false), "real");
  EXPECT_EQ(doc.GetFileName(true), "real.zip");
  EXPECT_EQ(doc.GetFileSize(), fs::file_size(dir_ + "real.zip"));
}

TEST_F(AcrobatDocTest, BlankPagesCopyTheirNeighbourOrStartAt612By828) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreateNew());
  // In an empty document, a blank page falls back to 612 x 828.
  ASSERT_TRUE(doc.AddBlankPage(-1));
  const host::Rect first = PD().PageMediaBox(doc.GetDoc(), 0);
  EXPECT_EQ(first.right - first.left, 612);
  EXPECT_EQ(first.top - first.bottom, 828);

  PD().DocCreatePage(doc.GetDoc(), 0, host::Rect{0, 0, 300, 500});
  // The pages are {612, 300}. AddBlankPage(0) copies page 0's size and goes after it, giving {612,
  // 612, 300}.
  ASSERT_TRUE(doc.AddBlankPage(0));   // copies page 0, goes after it
  // An index past the end means after the last page, and the new page copies that page's size:
  // 300.
  ASSERT_TRUE(doc.AddBlankPage(99));  // out of range: after the last
  EXPECT_EQ(Widths(doc), (std::vector<double>{612, 612, 300, 300}));
}

TEST_F(AcrobatDocTest, InsertPagesCutsTheCountToTheSource) {
  CAcrobatDoc source;
  MakePages(source, {100, 101, 102, 103, 104});
  CAcrobatDoc doc;
  MakePages(doc, {50, 51});
  // After page 0 of doc, starting at source page 3 and asking for 10 pages: only source pages 3
  // and 4 (widths 103 and 104) exist, so the count is cut to 2.
  EXPECT_TRUE(doc.InsertPages(source, 0, 3, 10));
  EXPECT_EQ(Widths(doc), (std::vector<double>{50, 103, 104, 51}));
  // Starting at 5, past the source's last page, inserts nothing but still answers true.
  EXPECT_TRUE(doc.InsertPages(source, -1, 5, 1));  // nothing from the source's end
  // -1 inserts before the first page, so source page 0 (width 100) becomes the new front.
  EXPECT_TRUE(doc.InsertPages(source, -1, 0, 1));
  EXPECT_EQ(Widths(doc), (std::vector<double>{100, 50, 103, 104, 51}));
}

TEST_F(AcrobatDocTest, ReverseRangeAndMovePage) {
  CAcrobatDoc doc;
  MakePages(doc, {100, 101, 102, 103, 104});
  // The bounds are inclusive: reversing pages 1..3 of 100..104 swaps 101 and 103, and 102 stays in
  // the middle.
  EXPECT_TRUE(doc.ReverseRange(1, 3));
  EXPECT_EQ(Widths(doc), (std::vector<double>{100, 103, 102, 101, 104}));
  EXPECT_TRUE(doc.ReverseRange(0, 4));
  EXPECT_EQ(Widths(doc), (std::vector<double>{104, 101, 102, 103, 100}));
  // A bound below 0 or past the last page (5 of 5 pages) is refused.
  EXPECT_FALSE(doc.ReverseRange(-1, 2));
  EXPECT_FALSE(doc.ReverseRange(2, 5));
  // Page 4, which has width 100 after the full reversal, moves before the first page.
  EXPECT_TRUE(doc.MovePage(-1, 4));
  EXPECT_EQ(Widths(doc).front(), 100);
}

TEST_F(AcrobatDocTest, DeletingEveryPageLeavesANotedBlankPageOfTheLastSize) {
  CAcrobatDoc::SetPageContentHooks({&FakeTextToPdf, &FakeStamp});
  CAcrobatDoc doc;
  MakePages(doc, {200, 300, 400});
  struct Progress {
    std::vector<int> values;
    int duration = 0, begun = 0, ended = 0;
    std::string text;
  } progress;
  host::ProgressMonitor monitor;
  monitor.beginOperation = [](void* p) { ++static_cast<Progress*>(p)->begun; };
  monitor.endOperation = [](void* p) { ++static_cast<Progress*>(p)->ended; };
  monitor.setDuration = [](std::int32_t d, void* p) { static_cast<Progress*>(p)->duration = d; };
  monitor.setCurrValue = [](std::int32_t v, void* p) { static_cast<Progress*>(p)->values.push_back(v); };
  monitor.setText = [](const std::string& t, void* p) { static_cast<Progress*>(p)->text = t; };
  doc.SetProgressMonitor(&monitor, &progress);

  // Index 7 does not exist. The progress duration still counts all 4 entries, one step per entry.
  EXPECT_TRUE(doc.DeletePages({0, 1, 2, 7}, true));
  // When no page is left, one blank page is added; here it is 200 wide.
  EXPECT_EQ(Widths(doc), std::vector<double>{200});
  // The stamp hook writes the note on page 1 of the blank page.
  EXPECT_EQ(Log().stamps, std::vector<std::string>{"1:All pages from this document have been deleted"});
  EXPECT_EQ(progress.duration, 4);
  EXPECT_EQ(progress.values, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(progress.text, "Deleting pages...");
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.ended, 1);

  CAcrobatDoc marked;
  MakePages(marked, {100, 101, 102, 103});
  // Indices 1 and 3 remove widths 101 and 103. The out-of-range 9 is ignored.
  EXPECT_TRUE(marked.DeleteMarkedPages({1, 3, 9}, false));
  EXPECT_EQ(Widths(marked), (std::vector<double>{100, 102}));
}

TEST_F(AcrobatDocTest, DocumentIdBytesBelowSixteenGiveOneDigit) {
  CAcrobatDoc doc;
  MakePages(doc, {100});
  const host::CosObj id = Cos().NewArray(doc.GetDoc());
  // Each byte prints in lowercase hex with no leading zero: 0A gives "a", 00 gives "0", FF gives
  // "ff", 10 gives "10". The result is "a0ff10".
  Cos().ArrayInsert(id, 0, Cos().NewString(doc.GetDoc(), std::string("\x0A\x00\xFF\x10", 4)));
  // Only the first string of the ID array is used; this second entry does not appear in the
  // result.
  Cos().ArrayInsert(id, 1, Cos().NewString(doc.GetDoc(), "other"));
  Cos().DictPut(PD().DocGetTrailer(doc.GetDoc()), "ID", id);
  std::string text;
  ASSERT_TRUE(doc.GetDocumentID(text));
  EXPECT_EQ(text, "a0ff10");
}

TEST_F(AcrobatDocTest, InformationRoundTripsThroughSaveWithFoldersMade) {
  CAcrobatDoc doc;
  MakePages(doc, {100});
  ASSERT_TRUE(doc.SetStandardInfo({"Title One", "Ann", "Subject", "k1, k2"}));
  ASSERT_TRUE(doc.SetInfoText("Producer", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"));
  const std::string path = dir_ + "deep/er/out.pdf";
  // The folders deep/er do not exist yet; SaveAs creates them.
  ASSERT_TRUE(doc.SaveAs(path));
  EXPECT_TRUE(doc.GetErrors().empty());

  CAcrobatDoc reopened;
  ASSERT_TRUE(reopened.Open(path));
  std::string value;
  EXPECT_TRUE(reopened.GetInfo("Author", value));
  EXPECT_EQ(value, "Ann");
  EXPECT_TRUE(reopened.GetInfoText("Producer", value));
  EXPECT_EQ(value, "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_TRUE(reopened.GetInfo("Producer", value));
  // The raw value from GetInfo starts with the bytes FE FF, whereas GetInfoText hands back the
  // text it was given.
  EXPECT_EQ(value.substr(0, 2), "\xFE\xFF");
  EXPECT_FALSE(reopened.GetInfo("Missing", value));
  // A value of 3000 characters is stored and read back at full length.
  ASSERT_TRUE(reopened.SetInfo("Keywords", std::string(3000, 'k')));
  EXPECT_TRUE(reopened.GetInfo("Keywords", value));
  EXPECT_EQ(value.size(), 3000u);
  EXPECT_EQ(reopened.GetFilePath(), path);
  // SetFilePath only changes the path that is reported; nothing is moved on disk.
  reopened.SetFilePath("/elsewhere/x.pdf");
  EXPECT_EQ(reopened.GetFilePath(), "/elsewhere/x.pdf");
  EXPECT_EQ(reopened.RequestPermission(host::kPermDocument, host::kPermOpModify), 0);
}

TEST_F(AcrobatDocTest, SaveKeepsTheDocumentsOwnVersion) {
  CAcrobatDoc doc;
  MakePages(doc, {100});
  ASSERT_TRUE(doc.SaveAs(dir_ + "plain.pdf"));
  // Raise the header as an editor would; the save must keep it.
  std::string bytes;
  {
    std::ifstream in(dir_ + "plain.pdf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
  // This overwrites the three characters after "%PDF-". The test assumes a version such as "1.4"
  // sits there.
  bytes.replace(5, 3, "1.7");
  Write("v17.pdf", bytes);
  CAcrobatDoc opened;
  ASSERT_TRUE(opened.Open(dir_ + "v17.pdf"));
  ASSERT_TRUE(opened.SaveAs(dir_ + "again.pdf"));
  CAcrobatDoc again;
  ASSERT_TRUE(again.Open(dir_ + "again.pdf"));
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  ASSERT_TRUE(again.GetVersion(major, minor));
  EXPECT_EQ(major, 1);
  // The saved copy keeps at least the raised version, 1.7.
  EXPECT_GE(minor, 7);
}

TEST_F(AcrobatDocTest, SaveFailuresAreRecordedAndSentToTheSink) {
  std::vector<std::string> seen;
  CAcrobatDoc empty;
  empty.SetMessageSink(
      [](const std::string& text, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(text); },
      &seen);
  // A wrapper without a document fails and records the invalid-input message.
  EXPECT_FALSE(empty.SaveAs(dir_ + "x.pdf"));
  CAcrobatDoc doc;
  MakePages(doc, {100});
  Write("file", "a file, not a folder");
  // The path runs through a regular file, so the host cannot create the folder and the save fails.
  EXPECT_FALSE(doc.SaveAs(dir_ + "file/under.pdf"));
  // Then the host's reason, which names what stood in the way.
  ASSERT_EQ(doc.GetErrors().size(), 2u);
  EXPECT_EQ(doc.GetErrors()[0], "SaveAs() failed during PDDocSave call.");
  EXPECT_NE(doc.GetErrors()[1].find(dir_ + "file"), std::string::npos) << doc.GetErrors()[1];
  EXPECT_EQ(empty.GetErrors(), std::vector<std::string>{"SaveAs() failed, input document is invalid."});
  EXPECT_EQ(seen, empty.GetErrors());
  // Note passes text to the sink only. It is not added to GetErrors().
  empty.Note("only to the sink");
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(empty.GetErrors().size(), 1u);
}

TEST_F(AcrobatDocTest, UsageRightsAndFormDictionary) {
  CAcrobatDoc doc;
  MakePages(doc, {100});
  const host::CosObj catalog = PD().DocGetCatalog(doc.GetDoc());
  EXPECT_FALSE(doc.HasUsageRights());
  const host::CosObj perms = Cos().NewDict(doc.GetDoc());
  // Only the presence of UR3 inside /Perms is checked.
  Cos().DictPut(perms, "UR3", Cos().NewDict(doc.GetDoc()));
  Cos().DictPut(catalog, "Perms", perms);
  EXPECT_TRUE(doc.HasUsageRights());

  // Without /AcroForm there is nothing to remove, so the call answers false.
  EXPECT_FALSE(doc.RemoveFormDictionary());
  Cos().DictPut(catalog, "AcroForm", Cos().NewDict(doc.GetDoc()));
  EXPECT_TRUE(doc.RemoveFormDictionary());
  EXPECT_FALSE(Cos().DictKnown(catalog, "AcroForm"));
}

TEST_F(AcrobatDocTest, BorrowedDocumentsOutliveTheirWrapper) {
  CAcrobatDoc owner;
  MakePages(owner, {100, 200});
  {
    // A borrowed wrapper neither owns nor opened the handle, so destroying it leaves the owner's
    // document open.
    CAcrobatDoc borrowed(owner.GetDoc(), true);
    EXPECT_TRUE(borrowed.IsBorrowed());
    EXPECT_FALSE(borrowed.IsOpened());
    EXPECT_EQ(borrowed.GetPageCount(), 2);
  }
  {
    CAcrobatDoc wrapped;
    // Attach with true borrows the document. Close drops the handle but leaves the document open,
    // and the wrapper still reports itself as borrowed.
    wrapped.Attach(owner.GetDoc(), true);
    wrapped.Close();
    EXPECT_TRUE(wrapped.IsBorrowed());
    EXPECT_FALSE(wrapped.HasDocument());
  }
  EXPECT_EQ(owner.GetPageCount(), 2);
  // Detach hands the document to the caller and empties the wrapper, so the test has to close it
  // itself.
  host::PDDoc handed = owner.Detach();
  EXPECT_FALSE(owner.HasDocument());
  EXPECT_EQ(PD().DocGetNumPages(handed), 2);
  PD().DocClose(handed);
}

TEST_F(AcrobatDocTest, SavesUnderPathsLongerThan259Characters) {
  CAcrobatDoc doc;
  MakePages(doc, {100});
  std::string path = dir_;
  while (path.size() < 300) path += std::string(60, 'd') + "/";
  path += "long.pdf";
  ASSERT_TRUE(doc.SaveAs(path));
  CAcrobatDoc reopened;
  EXPECT_TRUE(reopened.Open(path));
  EXPECT_EQ(reopened.GetPageCount(), 1);
}

}  // namespace
}  // namespace tessarin
