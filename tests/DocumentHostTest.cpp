/*
 * Checks the host's document layer against real files: opening and its error codes, permissions,
 * saving (including over the file being read), page edits and merges, page labels, name trees,
 * stream decoding, file-backed streams, Cos objects, damaged corpus files and deferred page
 * deletions. The DocumentHost fixture takes the real host's tables and a fresh temporary folder
 * for each test. It holds each document in a unique_ptr that closes it through the model table
 * when it leaves scope. Inputs are built with the host's own calls or written by qpdf directly, so
 * that reading is checked apart from the host's writer. Results are checked by reopening saved
 * files, decoding streams, or comparing saved bytes with the file identifier cut out.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/pdf/PDDocData.h"
#include "host/PDModelTable.h"
#include "host/SupportTable.h"
#include "host/ViewTable.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;

// Deleter for Doc: it closes the document through the model table it carries, so that table must
// outlive every Doc made with it; the fixture sets it from pd_ after SetUp.
struct DocCloser {
  host::PDModelTable* pdModel;
  // unique_ptr calls this only for a non-null pointer, so an empty Doc never reaches DocClose.
  void operator()(host::PDDocTag* doc) const { pdModel->DocClose(doc); }
};
using Doc = std::unique_ptr<host::PDDocTag, DocCloser>;

// Each test gets pointers to the real host's tables and its own temporary folder, and TearDown
// deletes that folder with everything the test wrote into it.
class DocumentHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the model, Cos and support tables are kept; every host call in the tests goes through
    // these three pointers, and the view table is fetched where it is used.
    host::AcquiredTables& tables = tessarin::testing::UseRealHost();
    pd_ = tables.pdModel;
    cos_ = tables.cos;
    support_ = tables.support;
    std::string pattern = ::testing::TempDir() + "dochostXXXXXX";
    // mkdtemp fills in the trailing XXXXXX of the buffer in place, so pattern then holds the name
    // of the folder it made; a fatal failure here skips the test body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The name is joined without any check, so a name such as "no-such-folder/x.pdf" gives a path
  // under a folder that does not exist.
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // Runs op with a host path made from text.
  template <typename Op>
  auto WithPath(const std::string& text, Op op) {
    // The host path is released by the deleter when op returns or throws, so tests that expect an
    // error do not leave the path behind.
    std::unique_ptr<host::HostPathTag, std::function<void(host::HostPath)>> path(
        support_->PathFromText("Cstring", text), [this](host::HostPath p) { support_->ReleasePath(p); });
    // Returns whatever op returns, so the same helper serves calls that yield a document and calls
    // that yield nothing.
    return op(path.get());
  }
  Doc Open(const std::string& file) {
    // Any HostError from DocOpen reaches the caller after the path has been released; on success
    // the Doc owns the document.
    return Doc(WithPath(file, [&](host::HostPath p) { return pd_->DocOpen(p, true); }), DocCloser{pd_});
  }
  // A created document has no pages, no path and no file identifier until it is saved and
  // reopened.
  Doc Create() { return Doc(pd_->DocCreate(), DocCloser{pd_}); }
  // The progress monitor and the following pointer are passed as null and the two trailing numbers
  // as zero; the version test passes them itself.
  void Save(host::PDDoc doc, const std::string& file, std::uint16_t flags = 0x25) {
    WithPath(file, [&](host::HostPath p) { pd_->DocSave(doc, flags, p, nullptr, nullptr, 0, 0); });
  }
  // Gives the code of the HostError that Open throws, or 0 when the open succeeds; the document
  // then opened is a temporary closed at once. Exceptions of other types are not caught and fail
  // the test.
  int ErrorOfOpen(const std::string& file) {
    try {
      Open(file);
    } catch (const host::HostError& error) {
      return error.Code();
    }
    return 0;
  }
  // Pages are told apart by the widths of their media boxes.
  std::vector<int> Widths(host::PDDoc doc) {
    std::vector<int> widths;
    // The right edge is cut to an int; pages start at x 0 in these tests, so it equals the width,
    // e.g. Rect{0, 0, 300, 792} gives 300. Any query like this also carries out page deletions
    // still pending on the document.
    for (int i = 0; i < pd_->DocGetNumPages(doc); ++i) widths.push_back(int(pd_->PageMediaBox(doc, i).right));
    return widths;
  }
  void AddPages(host::PDDoc doc, std::vector<int> widths) {
    for (int width : widths)
      pd_->DocCreatePage(doc, pd_->DocGetNumPages(doc) - 1, host::Rect{0, 0, double(width), 792});
  }
  std::string Decode(const host::CosObj& stream) {
    std::string data;
    // The sink returns true to ask for the next block; a HostError raised by decoding passes
    // through Decode to the caller.
    cos_->StreamDecode(stream, [&](const char* bytes, std::size_t size) {
      data.append(bytes, size);
      return true;
    });
    return data;
  }
  std::vector<std::string> TreeKeys(host::PDDoc doc, const std::string& tree) {
    std::vector<std::string> keys;
    // Keys come back in the order NameTreeEnumerate visits them, which the name tree tests compare
    // against.
    pd_->NameTreeEnumerate(doc, tree, [&](const std::string& key, const host::CosObj&) {
      keys.push_back(key);
      return true;
    });
    return keys;
  }

  // The tables belong to the host; the fixture only borrows them and never frees them.
  host::PDModelTable* pd_ = nullptr;
  host::CosTable* cos_ = nullptr;
  host::SupportTable* support_ = nullptr;
  fs::path dir_;
};

// Writes a one-page PDF with qpdf itself, so that reading does not depend
// on the host's own writer.
void WriteWithQpdf(const std::string& file, const std::function<void(QPDFWriter&)>& configure = {}) {
  QPDF qpdf;
  qpdf.emptyPDF();
  auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 400] /Resources << >> >>");
  // The false argument to addPage appends the page, here as the only page.
  QPDFPageDocumentHelper(qpdf).addPage(QPDFPageObjectHelper(qpdf.makeIndirectObject(page)), false);
  QPDFWriter writer(qpdf, file.c_str());
  // configure runs after the writer exists and before it writes, so it can set encryption or the
  // PDF version.
  if (configure) configure(writer);
  writer.write();
}

TEST_F(DocumentHost, OpenFailuresHaveTheirCodes) {
  EXPECT_EQ(ErrorOfOpen(File("missing.pdf")), host::kErrFileNotFound);
  // A folder path reports file-not-found just as a missing file does.
  EXPECT_EQ(ErrorOfOpen(dir_.string()), host::kErrFileNotFound);

  // The temporary ofstream is flushed and closed at the end of the statement, before the open
  // below reads the file.
  std::ofstream(File("junk.pdf")) << "this is not a PDF at all";
  EXPECT_EQ(ErrorOfOpen(File("junk.pdf")), host::kErrDamaged);

  WriteWithQpdf(File("locked.pdf"), [](QPDFWriter& writer) {
    // The non-empty user password is what makes the open below fail with needs-password.
    writer.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  });
  EXPECT_EQ(ErrorOfOpen(File("locked.pdf")), host::kErrNeedsPassword);
  // The message is checked only if Open throws; if it does not, the check above has already
  // failed.
  try {
    Open(File("locked.pdf"));
  } catch (const host::HostError& error) {
    EXPECT_NE(std::string(error.what()).find("The document is password protected."), std::string::npos);
  }
}

TEST_F(DocumentHost, PermissionsOfAnEncryptedFileThatAllowsOnlyPrinting) {
  WriteWithQpdf(File("print-only.pdf"), [](QPDFWriter& writer) {
    // The empty user password lets the file open without one; the six false arguments refuse those
    // rights, while qpdf_r3p_full keeps full printing.
    writer.setR6EncryptionParameters("", "owner", false, false, false, false, false, false, qpdf_r3p_full, true);
  });
  Doc doc = Open(File("print-only.pdf"));
  struct Case {
    int objectClass, operation;
    bool permitted;
  } cases[] = {{1, 4, false}, {1, 5, false}, {2, 5, false}, {2, 21, false}, {7, 4, false},
               {4, 4, false}, {1, 11, true}, {1, 10, true}, {1, 9, false},  {3, 99, true}};
  // DocPermRequest returns 0 when the request is allowed, so comparing with 0 turns the result
  // into the expected flag; the message names the failing pair.
  for (const Case& c : cases)
    EXPECT_EQ(pd_->DocPermRequest(doc.get(), c.objectClass, c.operation) == 0, c.permitted)
        << c.objectClass << "," << c.operation;

  WriteWithQpdf(File("plain.pdf"));
  Doc plain = Open(File("plain.pdf"));
  // The same file without encryption allows every pair, including those the print-only file
  // refuses.
  for (const Case& c : cases) EXPECT_EQ(pd_->DocPermRequest(plain.get(), c.objectClass, c.operation), 0);
}

TEST_F(DocumentHost, SaveRoundTripAndSaveOverTheSourceFile) {
  Doc doc = Create();
  AddPages(doc.get(), {100, 200, 300});
  host::CosObj content = cos_->NewStream(doc.get(), "BT /F1 12 Tf (kept) Tj ET");
  // The content goes on page 1; once page 0 is deleted further down, it is page 0, which is where
  // the reopened file is checked.
  cos_->DictPut(pd_->PageObject(doc.get(), 1), "Contents", content);
  // The seven bytes hold a non-ASCII byte and a NUL; building the string with an explicit length
  // keeps the NUL, which a C-string constructor would cut off.
  pd_->DocSetInfo(doc.get(), "Title", std::string("T\xe9tre\0x", 7));
  EXPECT_TRUE(pd_->DocGetID(doc.get(), 0).empty());
  EXPECT_TRUE(pd_->DocGetPath(doc.get()).empty());
  Save(doc.get(), File("a.pdf"));
  // The created document is closed before its saved file is reopened into the same Doc.
  doc.reset();

  doc = Open(File("a.pdf"));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(pd_->DocGetInfo(doc.get(), "Title"), std::string("T\xe9tre\0x", 7));
  EXPECT_EQ(pd_->DocGetInfo(doc.get(), "Author"), "");
  int major = 0, minor = 0;
  pd_->DocGetVersion(doc.get(), major, minor);
  // The version is folded into one number, so 1.7 gives 17.
  EXPECT_EQ(major * 10 + minor, 17);
  std::string id = pd_->DocGetID(doc.get(), 0);
  // Identifier 0 of the saved file is 16 bytes long and is checked again after two later saves.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(pd_->DocGetPath(doc.get()), File("a.pdf"));
  EXPECT_EQ(pd_->DocGetFileSize(doc.get()), fs::file_size(File("a.pdf")));

  // Save over the file being read; the page content not yet loaded must survive.
  pd_->DocDeletePages(doc.get(), 0, 0);
  // The deletion is still pending when this save writes over the file the document reads from, and
  // the document must still give the right pages after it.
  Save(doc.get(), File("a.pdf"));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{200, 300}));
  // A second save over the same file, with flags 0 this time.
  Save(doc.get(), File("a.pdf"), 0);
  doc.reset();
  doc = Open(File("a.pdf"));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{200, 300}));
  EXPECT_EQ(Decode(cos_->DictGet(pd_->PageObject(doc.get(), 0), "Contents")), "BT /F1 12 Tf (kept) Tj ET");
  // The saves over the file keep identifier 0 that the first save gave it.
  EXPECT_EQ(pd_->DocGetID(doc.get(), 0), id);
  std::size_t leftovers = 0;
  // Counts every entry other than a.pdf, so a temporary file left by the saves would show;
  // plain.txt is written only after the count.
  for (auto& entry : fs::directory_iterator(dir_)) leftovers += entry.path().filename() != "a.pdf";
  EXPECT_EQ(leftovers, 0u);
  // Saved files get the mode of files made the ordinary way, not 0600.
  std::ofstream(File("plain.txt")) << "x";
  // An ofstream-made file takes the process's usual mode, so both files must have the same
  // permissions.
  EXPECT_EQ(fs::status(File("a.pdf")).permissions(), fs::status(File("plain.txt")).permissions());
}

TEST_F(DocumentHost, SaveHonoursVersionAndReportsProgressAndFailure) {
  Doc doc = Create();
  AddPages(doc.get(), {100});
  int began = 0, ended = 0, last = -1;
  host::ProgressMonitor monitor;
  monitor.beginOperation = [&](void*) { ++began; };
  monitor.endOperation = [&](void*) { ++ended; };
  // The last value the monitor receives is kept and must be 100 when the save ends.
  monitor.setCurrValue = [&](std::int32_t value, void*) { last = value; };
  // The monitor is passed, and 2 as the first trailing number; the reopened file reports major
  // version 2.
  WithPath(File("v.pdf"), [&](host::HostPath p) { pd_->DocSave(doc.get(), 0x25, p, &monitor, nullptr, 2, 0); });
  EXPECT_EQ(began, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(last, 100);
  Doc reread = Open(File("v.pdf"));
  int major = 0, minor = 0;
  pd_->DocGetVersion(reread.get(), major, minor);
  EXPECT_EQ(major, 2);

  try {
    // ADD_FAILURE runs only if the save into a missing folder does not throw.
    Save(doc.get(), File("no-such-folder/x.pdf"));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.Code(), host::kErrCannotWrite);
  }
  EXPECT_EQ(ended, 1);
}

TEST_F(DocumentHost, PageOperationsRenumberAtOnce) {
  Doc doc = Create();
  EXPECT_EQ(pd_->DocGetNumPages(doc.get()), 0);
  // Inserting after -1 puts the page first each time, so 102 then 101 end up as 101, 102.
  pd_->DocCreatePage(doc.get(), -1, host::Rect{0, 0, 102, 792});
  pd_->DocCreatePage(doc.get(), -1, host::Rect{0, 0, 101, 792});
  AddPages(doc.get(), {103, 104, 105});
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{101, 102, 103, 104, 105}));

  // The page at index 0 (101) goes after the page at index 3 (104): {101,102,103,104,105} becomes
  // {102,103,104,101,105}.
  pd_->DocMovePage(doc.get(), 3, 0);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{102, 103, 104, 101, 105}));
  // After -1 means to the front: page 4 (105) moves first.
  pd_->DocMovePage(doc.get(), -1, 4);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{105, 102, 103, 104, 101}));
  // The range is inclusive: indices 1 to 3 remove 102, 103 and 104, leaving {105, 101}.
  pd_->DocDeletePages(doc.get(), 1, 3);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{105, 101}));

  Doc source = Create();
  AddPages(source.get(), {201, 202, 203, 204, 205});
  // Source page 4 (width 205) gets its own content, checked in the merged file.
  cos_->DictPut(pd_->PageObject(source.get(), 4), "Contents", cos_->NewStream(source.get(), "q Q"));
  // Ten pages are asked for from index 3 but only 204 and 205 exist, so two pages go in after 105.
  pd_->DocInsertPages(doc.get(), 0, source.get(), 3, 10);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{105, 204, 205, 101}));
  pd_->DocInsertPages(doc.get(), -1, source.get(), 0, 1);
  // Index 5 is past the source's last page (4), so nothing is inserted, as the widths that follow
  // show.
  pd_->DocInsertPages(doc.get(), 0, source.get(), 5, 1);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{201, 105, 204, 205, 101}));
  // The document is its own source: copies of pages 0 and 1 (201, 105) go in after index 4.
  pd_->DocInsertPages(doc.get(), 4, doc.get(), 0, 2);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{201, 105, 204, 205, 101, 201, 105}));

  // The source may be closed before the target is written.
  source.reset();
  // The source was closed just above, so the save must find the copied pages' data without it.
  Save(doc.get(), File("merged.pdf"));
  Doc merged = Open(File("merged.pdf"));
  EXPECT_EQ(Widths(merged.get()), (std::vector<int>{201, 105, 204, 205, 101, 201, 105}));
  // Page 3 of the merged file is the copy of 205, whose content came from the closed source.
  EXPECT_EQ(Decode(cos_->DictGet(pd_->PageObject(merged.get(), 3), "Contents")), "q Q");

  // Bad ranges: a negative first page, a last page past the seven pages (0 to 6), first after
  // last, and both past the end.
  for (auto bad : {std::pair{-1, 0}, std::pair{0, 7}, std::pair{3, 2}, std::pair{7, 7}})
    EXPECT_THROW(pd_->DocDeletePages(doc.get(), bad.first, bad.second), host::HostError);
  // Index 7 is one past the last page; neither this nor the failed deletions change the count of
  // 7.
  EXPECT_THROW(pd_->PageObject(doc.get(), 7), host::HostError);
  EXPECT_EQ(pd_->DocGetNumPages(doc.get()), 7);
}

TEST_F(DocumentHost, InsertedPagesRaiseTheWrittenVersion) {
  WriteWithQpdf(File("new.pdf"), [](QPDFWriter& writer) { writer.setMinimumPDFVersion("1.6"); });
  // forcePDFVersion writes 1.3 even though qpdf would pick another version on its own.
  WriteWithQpdf(File("old.pdf"), [](QPDFWriter& writer) { writer.forcePDFVersion("1.3"); });
  Doc target = Open(File("old.pdf"));
  Doc source = Open(File("new.pdf"));
  pd_->DocInsertPages(target.get(), 0, source.get(), 0, 1);
  Save(target.get(), File("out.pdf"));
  Doc out = Open(File("out.pdf"));
  int major = 0, minor = 0;
  pd_->DocGetVersion(out.get(), major, minor);
  // The target was 1.3; after a page from the 1.6 file goes in, the saved file reads as 1.6, i.e.
  // 16.
  EXPECT_EQ(major * 10 + minor, 16);
}

// A merge frees each input once its pages are copied: what the copies
// need must outlive it, whether their data lies in the input's file, in a
// file the input read when written, or in a document the input copied from.
TEST_F(DocumentHost, CopiedPagesKeepTheirContentWhenTheSourceIsClosed) {
  const std::string text = "BT /F1 12 Tf 10 10 Td (From the file) Tj ET";
  {
    // The qpdf objects live only in this block, so source.pdf is fully written and released before
    // the host opens it.
    QPDF qpdf;
    qpdf.emptyPDF();
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 400] /Resources << >> >>");
    page.replaceKey("/Contents", qpdf.newStream(text));
    QPDFPageDocumentHelper(qpdf).addPage(QPDFPageObjectHelper(qpdf.makeIndirectObject(page)), false);
    QPDFWriter(qpdf, File("source.pdf").c_str()).write();
  }
  // 70000 bytes of 'p' read from payload.bin when the document holding the stream is saved.
  const std::string payload(70000, 'p');
  std::ofstream(File("payload.bin"), std::ios::binary) << payload;
  struct Case {
    const char* what;
    std::function<Doc()> source;  // a document of one page whose content is `content`
    std::string content;
  };
  // One case for each kind of data named in the comment above the test.
  const std::vector<Case> cases = {
      {"opened from a file", [&] { return Open(File("source.pdf")); }, text},
      {"copied from a file that is closed",
       [&] {
         Doc copy = Create();
         // The opened source is a temporary closed at the end of this statement, before the copy
         // is returned and merged again.
         pd_->DocInsertPages(copy.get(), -1, Open(File("source.pdf")).get(), 0, 1);
         return copy;
       },
       text},
      {"read from a file when written",
       [&] {
         Doc doc = Create();
         AddPages(doc.get(), {300});
         cos_->DictPut(pd_->PageObject(doc.get(), 0), "Contents",
                       cos_->NewStreamFromFile(doc.get(), File("payload.bin")));
         return doc;
       },
       payload},
  };
  for (const Case& c : cases) {
    Doc target = Create();
    // The source Doc is a temporary closed at the end of this statement, before the target is
    // saved.
    pd_->DocInsertPages(target.get(), -1, c.source().get(), 0, 1);
    Save(target.get(), File("merged.pdf"));
    // The target is closed before the merged file is read back, so only the file's bytes are
    // checked.
    target.reset();
    Doc merged = Open(File("merged.pdf"));
    // ASSERT ends the case on a wrong page count, before PageObject is asked for page 0.
    ASSERT_EQ(pd_->DocGetNumPages(merged.get()), 1) << c.what;
    EXPECT_EQ(Decode(cos_->DictGet(pd_->PageObject(merged.get(), 0), "Contents")), c.content) << c.what;
  }
}

TEST_F(DocumentHost, PageLabels) {
  Doc doc = Create();
  AddPages(doc.get(), {1, 2, 3, 4, 5});
  // With no PageLabels entry a page's label is its number from 1: "3" is index 2, and "6" is past
  // the five pages, so -1.
  EXPECT_EQ(pd_->DocPageLabelToIndex(doc.get(), "3"), 2);
  EXPECT_EQ(pd_->DocPageLabelToIndex(doc.get(), "6"), -1);

  host::CosObj nums = cos_->NewArray(doc.get());
  // Appends a start index and its label dict to Nums; inserting at 1000 appends since the array is
  // shorter. S and P are written only when given, St only when it is not 1.
  auto range = [&](int start, const char* style, const char* prefix, int first) {
    host::CosObj label = cos_->NewDict(doc.get());
    if (style) cos_->DictPut(label, "S", cos_->NewName(doc.get(), style));
    if (prefix) cos_->DictPut(label, "P", cos_->NewString(doc.get(), prefix));
    if (first != 1) cos_->DictPut(label, "St", cos_->NewInteger(doc.get(), first));
    cos_->ArrayInsert(nums, 1000, cos_->NewInteger(doc.get(), start));
    cos_->ArrayInsert(nums, 1000, label);
  };
  // Pages 0-1 are lowercase roman from 1 (i, ii); pages 2-3 are decimal with prefix A- from 8
  // (A-8, A-9); page 4 uses letters from 27, which after Z gives AA.
  range(0, "r", nullptr, 1);
  range(2, "D", "A-", 8);
  range(4, "A", nullptr, 27);
  host::CosObj labels = cos_->NewDict(doc.get());
  cos_->DictPut(labels, "Nums", nums);
  cos_->DictPut(pd_->DocGetCatalog(doc.get()), "PageLabels", labels);
  // "3" was a label only before the labels were set, so it now finds no page.
  const std::pair<const char*, int> cases[] = {{"i", 0}, {"ii", 1}, {"A-8", 2}, {"A-9", 3}, {"AA", 4}, {"3", -1}};
  for (const auto& [label, index] : cases) EXPECT_EQ(pd_->DocPageLabelToIndex(doc.get(), label), index) << label;
}

TEST_F(DocumentHost, NameTreesKeepKeyOrderAndFindAppendedKeys) {
  Doc doc = Create();
  // A tree never written to is reported as missing, looks up to null and enumerates nothing.
  EXPECT_FALSE(pd_->NameTreeExists(doc.get(), "EmbeddedFiles"));
  EXPECT_TRUE(pd_->NameTreeLookup(doc.get(), "EmbeddedFiles", "Doc").IsNull());
  EXPECT_TRUE(TreeKeys(doc.get(), "EmbeddedFiles").empty());

  // Keys go in out of order and come back in byte order: "Doc" < "Doc1" < "Doc10" < "Doc2", and
  // the two-byte UTF-8 key sorts last because its first byte is above ASCII.
  for (const char* key : {"Doc2", "Doc", "Doc10", "Doc1", "\xc3\xa9"})
    pd_->NameTreePut(doc.get(), "EmbeddedFiles", key, cos_->NewString(doc.get(), std::string("v") + key));
  EXPECT_TRUE(pd_->NameTreeExists(doc.get(), "EmbeddedFiles"));
  EXPECT_EQ(TreeKeys(doc.get(), "EmbeddedFiles"),
            (std::vector<std::string>{"Doc", "Doc1", "Doc10", "Doc2", "\xc3\xa9"}));
  // A put on an existing key replaces the value, so the key count stays 5.
  pd_->NameTreePut(doc.get(), "EmbeddedFiles", "Doc1", cos_->NewInteger(doc.get(), 7));
  EXPECT_EQ(TreeKeys(doc.get(), "EmbeddedFiles").size(), 5u);
  EXPECT_EQ(cos_->IntegerValue(pd_->NameTreeLookup(doc.get(), "EmbeddedFiles", "Doc1")), 7);

  // Appending to the root's array, as a portfolio does to keep files in the
  // order added, leaves keys out of order; they must still be found.
  host::CosObj names = cos_->DictGet(pd_->NameTreeRoot(doc.get(), "Other"), "Names");
  // Keys are appended in numeric order Doc, Doc1 ... Doc11, so Doc10 and Doc11 land after Doc9
  // although in byte order they come before Doc2.
  for (int i = 0; i <= 11; ++i) {
    std::string key = i ? "Doc" + std::to_string(i) : "Doc";
    cos_->ArrayInsert(names, 1000, cos_->NewString(doc.get(), key));
    cos_->ArrayInsert(names, 1000, cos_->NewInteger(doc.get(), i));
  }
  for (int i = 0; i <= 11; ++i) {
    host::CosObj value = pd_->NameTreeLookup(doc.get(), "Other", i ? "Doc" + std::to_string(i) : "Doc");
    ASSERT_FALSE(value.IsNull()) << i;
    EXPECT_EQ(cos_->IntegerValue(value), i);
  }
  // Index 10 in byte order would be Doc8; Doc10 here shows enumeration walks the array as stored.
  EXPECT_EQ(TreeKeys(doc.get(), "Other")[10], "Doc10");
  int visited = 0;
  // The callback returns false on its third call, so enumeration stops there instead of visiting
  // all 12 keys.
  pd_->NameTreeEnumerate(doc.get(), "Other", [&](const std::string&, const host::CosObj&) { return ++visited < 3; });
  EXPECT_EQ(visited, 3);
}

TEST_F(DocumentHost, NameTreeWithKidsSurvivesPutAndLoops) {
  Doc doc = Create();
  host::PDDoc d = doc.get();
  // Builds an indirect leaf mapping each key to key + "!", with Limits set from the first and last
  // key, so keys must be given sorted.
  auto leaf = [&](std::vector<std::string> keys) {
    host::CosObj node = cos_->MakeIndirect(d, cos_->NewDict(d));
    host::CosObj names = cos_->NewArray(d);
    for (const std::string& key : keys) {
      cos_->ArrayInsert(names, 1000, cos_->NewString(d, key));
      cos_->ArrayInsert(names, 1000, cos_->NewString(d, key + "!"));
    }
    host::CosObj limits = cos_->NewArray(d);
    cos_->ArrayInsert(limits, 0, cos_->NewString(d, keys.front()));
    cos_->ArrayInsert(limits, 1, cos_->NewString(d, keys.back()));
    cos_->DictPut(node, "Names", names);
    cos_->DictPut(node, "Limits", limits);
    return node;
  };
  host::CosObj root = pd_->NameTreeRoot(d, "Dests");
  // The root loses its Names array and gets Kids with two leaves covering b-d and m-p.
  cos_->DictRemove(root, "Names");
  host::CosObj kids = cos_->NewArray(d);
  cos_->ArrayInsert(kids, 0, leaf({"b", "d"}));
  cos_->ArrayInsert(kids, 1, leaf({"m", "p"}));
  cos_->DictPut(root, "Kids", kids);
  EXPECT_TRUE(pd_->NameTreeExists(d, "Dests"));

  // The keys fall before the first leaf (a), inside it (c), inside the second (n) and after both
  // (z); the sorted enumeration shows each put kept the order across the kids.
  for (const char* key : {"a", "c", "n", "z"}) pd_->NameTreePut(d, "Dests", key, cos_->NewString(d, "x"));
  EXPECT_EQ(TreeKeys(d, "Dests"), (std::vector<std::string>{"a", "b", "c", "d", "m", "n", "p", "z"}));
  // A key already in the second leaf keeps its value through the puts.
  EXPECT_EQ(cos_->StringBytes(pd_->NameTreeLookup(d, "Dests", "p")), "p!");

  // A kid that refers back to the root must not hang the walk.
  cos_->ArrayInsert(kids, 1000, root);
  // The walk skips the kid that leads back to the root and still counts 8 keys.
  EXPECT_EQ(TreeKeys(d, "Dests").size(), 8u);
  // A lookup for a key that is absent ends with null instead of following the loop.
  EXPECT_TRUE(pd_->NameTreeLookup(d, "Dests", "q").IsNull());
}

// Word salad of a few MiB: compresses about 3:1, so that qpdf stores it in
// far more than the blocks and the queue that decoding goes through.
std::string Prose(std::size_t size) {
  // Twelve words, the last ending in a newline, so the text comes in lines.
  static const char* const kWords[] = {"the ",     "exhibit ", "counsel ", "of ",     "deposition ", "and ",
                                       "payment ", "to ",      "witness ", "agreed ", "in ",         "schedule\n"};
  std::string text;
  // A fixed seed makes the same text on every run, so its compressed size is the same each time.
  std::uint32_t state = 12345;
  while (text.size() < size) {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, which is defined behaviour.
    state = state * 1103515245u + 12345u;
    // The bits from 16 up are used because the low bits of this kind of generator repeat in short
    // cycles.
    text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
  }
  // Cut to exactly size bytes; the last word may be cut short.
  text.resize(size);
  return text;
}

// What qpdf alone pipes out of the stream before it stops, and whether it
// decoded it all: the bytes the host must hand over, decoding ahead or not.
std::pair<std::string, bool> DecodedByQpdf(const std::string& file, const std::string& key) {
  QPDF qpdf;
  // The damaged stream would otherwise make qpdf print warnings while reading.
  qpdf.setSuppressWarnings(true);
  qpdf.processFile(file.c_str());
  Pl_Buffer buffer("decoded");
  bool complete = false;
  try {
    // Encode flags 0 and full decoding; the result says whether decoding finished. An exception is
    // swallowed, so the bytes piped before it are still returned, with complete false.
    complete = qpdf.getRoot().getKey(key).pipeStreamData(&buffer, 0, qpdf_dl_all, true);
  } catch (const std::exception&) {
  }
  // finish must come before the buffer's contents are taken.
  buffer.finish();
  auto bytes = buffer.getBufferSharedPointer();
  return {std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()), complete};
}

TEST_F(DocumentHost, StreamsDecodeInBoundedBlocks) {
  Doc doc = Create();
  AddPages(doc.get(), {100});
  // Five MiB of text, far larger than one block.
  const std::string data = Prose(5 * 1024 * 1024);
  host::CosObj stream = cos_->NewStream(doc.get(), data);
  // Stored under the catalog key Big so the saved stream can be found after reopening.
  cos_->DictPut(pd_->DocGetCatalog(doc.get()), "Big", stream);
  Save(doc.get(), File("big.pdf"));

  Doc reread = Open(File("big.pdf"));
  host::CosObj saved = cos_->DictGet(pd_->DocGetCatalog(reread.get()), "Big");
  EXPECT_EQ(cos_->NameValue(cos_->DictGet(saved, "Filter")), "FlateDecode");
  // The saved stream is compressed, yet still larger than 256 KiB and smaller than the text.
  EXPECT_GT(cos_->StreamLength(saved), std::int64_t(256 * 1024));
  EXPECT_LT(cos_->StreamLength(saved), std::int64_t(data.size()));
  std::size_t largest = 0, calls = 0;
  std::string decoded;
  cos_->StreamDecode(saved, [&](const char* bytes, std::size_t size) {
    largest = std::max(largest, size);
    ++calls;
    decoded.append(bytes, size);
    return true;
  });
  EXPECT_TRUE(decoded == data);
  // No block handed to the sink is larger than 256 KiB.
  EXPECT_LE(largest, 256u * 1024);

  // An exception thrown by the sink leaves StreamDecode as a HostError; the next call checks its
  // code is kept.
  EXPECT_THROW(
      cos_->StreamDecode(saved,
                         [&](const char*, std::size_t) -> bool { throw host::HostError(host::kErrCancelled, "stop"); }),
      host::HostError);
  try {
    cos_->StreamDecode(saved,
                       [&](const char*, std::size_t) -> bool { throw host::HostError(host::kErrCancelled, "c"); });
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.Code(), host::kErrCancelled);
  }

  std::size_t stoppedAfter = 0;
  // The sink returns false on its second call, so decoding stops after exactly two blocks.
  cos_->StreamDecode(saved, [&](const char*, std::size_t) { return ++stoppedAfter < 2; });
  EXPECT_EQ(stoppedAfter, 2u);
  // The document is still usable after a stop: nothing of the cut decoding
  // is left running on it.
  EXPECT_TRUE(Decode(saved) == data);
}

// zlib data of text whose deflate data turn invalid after the first `valid`
// bytes: a final block of the reserved type follows a full flush there.
std::string FlateDamagedAfter(const std::string& text, std::size_t valid) {
  z_stream zlib{};
  // deflateInit writes the zlib header that FlateDecode expects.
  EXPECT_EQ(deflateInit(&zlib, Z_DEFAULT_COMPRESSION), Z_OK);
  std::string out;
  // Feeds size bytes with the given flush mode, draining the output in 64 KiB pieces; a full
  // buffer means deflate may have more to give, so it loops until one is not filled.
  auto deflateInto = [&](const char* data, std::size_t size, int flush) {
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zlib.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    do {
      zlib.next_out = reinterpret_cast<Bytef*>(buffer);
      zlib.avail_out = sizeof buffer;
      deflate(&zlib, flush);
      out.append(buffer, sizeof buffer - zlib.avail_out);
    } while (zlib.avail_out == 0);
  };
  // A full flush after the valid bytes makes them decodable on their own and ends byte-aligned, so
  // the byte appended next starts a new block header.
  deflateInto(text.data(), valid, Z_FULL_FLUSH);
  out += '\x07';
  // The rest of the text follows the bad header; a decoder stops at that header and never reads
  // it.
  deflateInto(text.data() + valid, text.size() - valid, Z_FINISH);
  deflateEnd(&zlib);
  return out;
}

// A fault in the middle of a large compressed stream: the sink gets exactly
// the bytes qpdf decodes before the fault, then the damaged error.
TEST_F(DocumentHost, ADamagedLargeStreamFailsAfterTheBytesBeforeTheFault) {
  const std::string data = Prose(6 * 1024 * 1024);
  {
    QPDF qpdf;
    qpdf.emptyPDF();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&qpdf);
    // The fault sits a little past 3 MiB into the 6 MiB text, so decoding passes many blocks
    // before it reaches it.
    stream.replaceStreamData(FlateDamagedAfter(data, 3 * 1024 * 1024 + 4321), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    qpdf.getRoot().replaceKey("/Big", stream);
    // qpdf keeps the name, not a copy of it.
    const std::string path = File("damaged.pdf");
    QPDFWriter writer(qpdf, path.c_str());
    // Preserve mode writes the stream bytes as given instead of decoding and recompressing them.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
  }
  // qpdf's own result is the reference: it must stop short, after more than 2 MiB, with bytes that
  // are a prefix of the text.
  const auto [expected, complete] = DecodedByQpdf(File("damaged.pdf"), "/Big");
  ASSERT_FALSE(complete);
  ASSERT_GT(expected.size(), 2u * 1024 * 1024);
  ASSERT_TRUE(expected == data.substr(0, expected.size()));

  Doc damaged = Open(File("damaged.pdf"));
  const host::CosObj big = cos_->DictGet(pd_->DocGetCatalog(damaged.get()), "Big");
  // The stored stream is larger than one block, so the fault is met after several blocks were
  // handed over.
  ASSERT_GT(cos_->StreamLength(big), std::int64_t(256 * 1024));
  std::string decoded;
  try {
    cos_->StreamDecode(big, [&](const char* bytes, std::size_t size) {
      decoded.append(bytes, size);
      return true;
    });
    // Reached only if decoding finishes without an error.
    ADD_FAILURE() << "decoded";
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.Code(), host::kErrDamaged) << error.what();
  }
  // The sink received exactly the prefix qpdf decoded, with no bytes dropped or added before the
  // error.
  EXPECT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected);
}

TEST_F(DocumentHost, UndecodableStreamsRaiseDamaged) {
  Doc doc = Create();
  // One stream holds data that is not zlib under FlateDecode; the other names a filter that does
  // not exist; both must raise damaged.
  host::CosObj corrupt = cos_->NewStream(doc.get(), "definitely not zlib data");
  cos_->DictPut(corrupt, "Filter", cos_->NewName(doc.get(), "FlateDecode"));
  host::CosObj unknown = cos_->NewStream(doc.get(), "abc");
  cos_->DictPut(unknown, "Filter", cos_->NewName(doc.get(), "NoSuchDecode"));
  for (const host::CosObj& stream : {corrupt, unknown}) {
    try {
      Decode(stream);
      ADD_FAILURE() << "decoded";
    } catch (const host::HostError& error) {
      EXPECT_EQ(error.Code(), host::kErrDamaged) << error.what();
    }
  }
  // Replacing the data removes the Filter key, so the new bytes decode as they are.
  cos_->StreamReplace(corrupt, "now plain");
  EXPECT_FALSE(cos_->DictKnown(corrupt, "Filter"));
  EXPECT_EQ(Decode(corrupt), "now plain");
}

TEST_F(DocumentHost, StreamFromFileIsReadAtSave) {
  std::string content(300000, 'x');
  // Every 97th byte is set to i % 256, so the file holds NULs and high bytes, not only 'x'.
  for (std::size_t i = 0; i < content.size(); i += 97) content[i] = static_cast<char>(i % 256);
  std::ofstream(File("payload.bin"), std::ios::binary) << content;
  Doc doc = Create();
  AddPages(doc.get(), {100});
  host::CosObj stream = cos_->NewStreamFromFile(doc.get(), File("payload.bin"));
  // The length is known when the stream is made, from the file's size, though the bytes are read
  // at save.
  EXPECT_EQ(cos_->StreamLength(stream), std::int64_t(content.size()));
  // A stream made from a file is already indirect.
  EXPECT_NE(cos_->ObjNumber(stream), 0);
  pd_->NameTreePut(doc.get(), "EmbeddedFiles", "Doc", stream);
  Save(doc.get(), File("with-file.pdf"));

  Doc reread = Open(File("with-file.pdf"));
  EXPECT_TRUE(Decode(pd_->NameTreeLookup(reread.get(), "EmbeddedFiles", "Doc")) == content);
  // A file that does not exist fails at once, when the stream is made.
  EXPECT_THROW(cos_->NewStreamFromFile(doc.get(), File("absent.bin")), host::HostError);

  // A file gone by the time of the save makes the save fail, not write a hole.
  host::CosObj gone = cos_->NewStreamFromFile(doc.get(), File("payload.bin"));
  cos_->DictPut(pd_->DocGetCatalog(doc.get()), "Gone", gone);
  // The second stream's file is removed after the stream is made and before the save that must
  // read it.
  fs::remove(File("payload.bin"));
  EXPECT_THROW(Save(doc.get(), File("with-file.pdf")), host::HostError);
  // The failed save over with-file.pdf leaves the earlier file whole: it still opens with its one
  // page.
  Doc still = Open(File("with-file.pdf"));
  EXPECT_EQ(pd_->DocGetNumPages(still.get()), 1);
}

TEST_F(DocumentHost, CosObjectsValuesAndTypeChecks) {
  Doc doc = Create();
  host::PDDoc d = doc.get();
  host::CosObj dict = cos_->NewDict(d);
  cos_->DictPut(dict, "I", cos_->NewInteger(d, 42));
  cos_->DictPut(dict, "R", cos_->NewReal(d, 2.5));
  cos_->DictPut(dict, "B", cos_->NewBoolean(d, true));
  cos_->DictPut(dict, "N", cos_->NewName(d, "Name With Space"));
  // Four bytes with a NUL; the explicit length keeps all of them.
  cos_->DictPut(dict, "S", cos_->NewString(d, std::string("\xfe\xff\0A", 4)));
  // Keys come back sorted, not in the order they were put.
  EXPECT_EQ(cos_->DictKeys(dict), (std::vector<std::string>{"B", "I", "N", "R", "S"}));
  EXPECT_EQ(cos_->IntegerValue(cos_->DictGet(dict, "I")), 42);
  // RealValue accepts an integer and converts it, while IntegerValue on a real throws.
  EXPECT_DOUBLE_EQ(cos_->RealValue(cos_->DictGet(dict, "I")), 42.0);
  EXPECT_DOUBLE_EQ(cos_->RealValue(cos_->DictGet(dict, "R")), 2.5);
  EXPECT_TRUE(cos_->BooleanValue(cos_->DictGet(dict, "B")));
  EXPECT_EQ(cos_->NameValue(cos_->DictGet(dict, "N")), "Name With Space");
  EXPECT_EQ(cos_->StringBytes(cos_->DictGet(dict, "S")), std::string("\xfe\xff\0A", 4));
  EXPECT_TRUE(cos_->DictGet(dict, "Absent").IsNull());
  EXPECT_EQ(cos_->Type(cos_->DictGet(dict, "Absent")), host::CosType::Null);
  EXPECT_THROW(cos_->IntegerValue(cos_->DictGet(dict, "R")), host::HostError);
  EXPECT_THROW(cos_->StringBytes(cos_->DictGet(dict, "N")), host::HostError);
  // DictGet on an integer and ArrayLength on a dict throw instead of returning null.
  EXPECT_THROW(cos_->DictGet(cos_->DictGet(dict, "I"), "X"), host::HostError);
  EXPECT_THROW(cos_->ArrayLength(dict), host::HostError);
  cos_->DictRemove(dict, "B");
  EXPECT_FALSE(cos_->DictKnown(dict, "B"));

  host::CosObj array = cos_->NewArray(d);
  // Inserting at 5 into an empty array appends, giving [1]; inserting at 0 gives [0, 1]; ArrayPut
  // at 3 grows it to four with null at index 2.
  cos_->ArrayInsert(array, 5, cos_->NewInteger(d, 1));
  cos_->ArrayInsert(array, 0, cos_->NewInteger(d, 0));
  cos_->ArrayPut(array, 3, cos_->NewInteger(d, 3));
  EXPECT_EQ(cos_->ArrayLength(array), 4);
  EXPECT_TRUE(cos_->ArrayGet(array, 2).IsNull());
  // A get past the end gives null instead of throwing.
  EXPECT_TRUE(cos_->ArrayGet(array, 9).IsNull());
  // After removing index 0 the array is [1, null, 3]; index 3 is then past the end, so removing it
  // throws.
  cos_->ArrayRemove(array, 0);
  EXPECT_EQ(cos_->IntegerValue(cos_->ArrayGet(array, 0)), 1);
  EXPECT_THROW(cos_->ArrayRemove(array, 3), host::HostError);

  // Indirect objects: numbers, identity, copies into another document.
  EXPECT_EQ(cos_->ObjNumber(dict), 0);
  host::CosObj indirect = cos_->MakeIndirect(d, dict);
  std::int64_t number = cos_->ObjNumber(indirect);
  EXPECT_GT(number, 0);
  EXPECT_TRUE(cos_->Same(cos_->ObjFromNumber(d, number), indirect));
  // Numbers that name no object, and negative ones, give null.
  EXPECT_TRUE(cos_->ObjFromNumber(d, 99999).IsNull());
  EXPECT_TRUE(cos_->ObjFromNumber(d, -1).IsNull());
  // The array is nested in the dict, so the copy below takes it along.
  cos_->DictPut(indirect, "Self", array);
  Doc other = Create();
  host::CosObj copy = cos_->CopyToDoc(indirect, other.get());
  // The copy belongs to the other document and is a different object from the original.
  EXPECT_FALSE(cos_->Same(copy, indirect));
  EXPECT_EQ(cos_->IntegerValue(cos_->DictGet(copy, "I")), 42);
  host::CosObj directCopy = cos_->CopyToDoc(array, other.get());
  // A direct array is copied too, keeping its three entries.
  EXPECT_EQ(cos_->ArrayLength(directCopy), 3);
  // A null document raises HostError instead of being used.
  EXPECT_THROW(pd_->DocGetNumPages(nullptr), host::HostError);
}

TEST_F(DocumentHost, CorpusFilesAreRepairedOrRefusedWithTheRightCode) {
  // A value of 0 or more is the page count the open must give; a negative value is the negated
  // error code it must raise.
  const std::pair<const char*, int> expected[] = {
      {"damaged/bad-xref-entry.pdf", 1},
      {"damaged/append-page-content-damaged.pdf", 30},
      {"damaged/testPDF_bad_page_303226.pdf", 19},
      {"damaged/issue-335a.pdf", -host::kErrDamaged},
      // Read through a repaired copy: its page tree lists itself.
      {"damaged/pages-loop.pdf", 1},
      {"encrypted/V4-aes.pdf", 30},
      {"encrypted/rc4-128.pdf", -host::kErrNeedsPassword},
      {"encrypted/testUnicodePassword.pdf", -host::kErrNeedsPassword},
  };
  for (const auto& [file, pagesOrError] : expected) {
    // TESSARIN_CORPUS is a path given at build time.
    std::string path = (fs::path(TESSARIN_CORPUS) / file).string();
    if (pagesOrError < 0) {
      EXPECT_EQ(ErrorOfOpen(path), -pagesOrError) << file;
    } else {
      Doc doc = Open(path);
      EXPECT_EQ(pd_->DocGetNumPages(doc.get()), pagesOrError) << file;
    }
  }
}

TEST_F(DocumentHost, CorpusFilesOpenOrRaiseWithoutHanging) {
  for (const char* folder : {"damaged", "encrypted"}) {
    // Each file is opened and walked through permissions, pages, annotations, embedded files and a
    // save; a HostError is accepted only with a non-empty message.
    for (const auto& entry : fs::directory_iterator(fs::path(TESSARIN_CORPUS) / folder)) {
      auto start = std::chrono::steady_clock::now();
      try {
        Doc doc = Open(entry.path().string());
        // The answer is ignored; the call only has to return or raise.
        pd_->DocPermRequest(doc.get(), 1, 4);
        for (int i = 0; i < pd_->DocGetNumPages(doc.get()); ++i) {
          pd_->PageMediaBox(doc.get(), i);
          for (int a = 0; a < pd_->PageAnnotCount(doc.get(), i); ++a) pd_->PageAnnot(doc.get(), i, a);
        }
        TreeKeys(doc.get(), "EmbeddedFiles");
        // Every file saves over the same resaved.pdf.
        Save(doc.get(), File("resaved.pdf"));
      } catch (const host::HostError& error) {
        EXPECT_NE(std::string(error.what()), "") << entry.path();
      }
      // Each file must be done within 20 seconds, whether it succeeded or raised.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << entry.path();
    }
  }
}

// With 8 kids per node, 70 pages make 9 nodes, the last with 6 pages.
constexpr int kPages = 70;

// kPages pages told apart by their text and their width, under a tree of
// nodes of 8 kids; each node gives its pages their resources and crop box,
// which the deletions must push down to the pages.
void WriteNestedTree(const std::string& file) {
  QPDF qpdf;
  qpdf.emptyPDF();
  QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
  // One font object shared by the resources of every node.
  QPDFObjectHandle font =
      qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  std::vector<QPDFObjectHandle> nodes;
  for (int first = 0; first < kPages; first += 8) {
    QPDFObjectHandle node = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Pages /CropBox [0 0 90 " + std::to_string(200 + first) + "] >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", font}}));
    node.replaceKey("/Resources", resources);
    std::vector<QPDFObjectHandle> kids;
    for (int i = first; i < std::min(kPages, first + 8); ++i) {
      const std::string text = "BT /F1 12 Tf 20 20 Td (Page" + std::to_string(i) + ") Tj ET";
      QPDFObjectHandle page = qpdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(100 + i) + " 300] >>"));
      page.replaceKey("/Contents", qpdf.newStream(text));
      page.replaceKey("/Parent", node);
      kids.push_back(page);
    }
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    // Count must equal the kids placed under each node for the tree to be valid.
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
    node.replaceKey("/Parent", root);
    nodes.push_back(node);
  }
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(nodes));
  // The root's count covers all 70 pages across the 9 nodes.
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(kPages));
  QPDFWriter writer(qpdf, file.c_str());
  writer.write();
}

// One set of deletions; the name becomes the test name's suffix.
struct Deletions {
  const char* name;
  // Ranges are inclusive and applied in order, each index counting pages left by the earlier
  // deletions.
  std::vector<std::pair<int, int>> ranges;  // first, last
};

// A saved file's bytes without its identifier, which is new each save.
std::string WithoutFileId(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The identifier array is replaced by an empty one, so two saves of the same pages compare
  // equal.
  return std::regex_replace(bytes, std::regex("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"), "/ID []");
}

// Page deletions wait for the next operation on the document and are then
// made in one edit of the page tree: the result must be what deleting page
// by page gave.
class PageTreeEdits : public DocumentHost, public ::testing::WithParamInterface<Deletions> {
 protected:
  void SetUp() override {
    DocumentHost::SetUp();
    // Every parameter starts from a freshly written nested tree.
    WriteNestedTree(File("in.pdf"));
  }
  std::string SavedBytes(host::PDDoc doc, const std::string& name) {
    // Both documents are saved in full so their bytes can be compared.
    Save(doc, File(name), host::kSaveFull);
    return WithoutFileId(File(name));
  }
};

TEST_P(PageTreeEdits, DeferredDeletionsSaveAsDeletingPageByPage) {
  Doc deferred = Open(File("in.pdf"));
  Doc oneByOne = Open(File("in.pdf"));
  std::vector<int> expected;
  for (int i = 0; i < kPages; ++i) expected.push_back(100 + i);
  for (const auto& [first, last] : GetParam().ranges) {
    pd_->DocDeletePages(deferred.get(), first, last);
    // The page count already drops by the range size, though the deletion itself waits.
    EXPECT_EQ(pd_->DocGetNumPages(deferred.get()), pd_->DocGetNumPages(oneByOne.get()) - (last - first + 1));
    pd_->DocDeletePages(oneByOne.get(), first, last);
    Widths(oneByOne.get());  // makes this deletion before the next
    // The expected widths follow the same ranges, e.g. FromTheFront's {0,0} twice removes 100 then
    // 101.
    expected.erase(expected.begin() + first, expected.begin() + last + 1);
  }
  // One edit of the tree must save byte for byte what the deletions made one by one save.
  EXPECT_EQ(SavedBytes(deferred.get(), "deferred.pdf"), SavedBytes(oneByOne.get(), "one-by-one.pdf"));
  EXPECT_EQ(Widths(deferred.get()), expected);
  Doc reopened = Open(File("deferred.pdf"));
  EXPECT_EQ(Widths(reopened.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, PageTreeEdits,
                         ::testing::Values(Deletions{"OnePage", {{5, 5}}},
                                           Deletions{"FromTheBack", {{69, 69}, {40, 40}, {12, 12}, {0, 0}}},
                                           Deletions{"FromTheFront", {{0, 0}, {0, 0}, {7, 7}, {30, 30}}},
                                           Deletions{"Ranges", {{10, 25}, {0, 2}, {40, 50}}},
                                           Deletions{"AllButOne", {{1, 69}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading the pages through MuPDF, with the tree rebuilt for it, finds
// every page where it is, and leaves the document's own tree as it was.
TEST_F(DocumentHost, PagesReadThroughTheSnapshotAreTheDocumentsPages) {
  WriteNestedTree(File("in.pdf"));
  Doc doc = Open(File("in.pdf"));
  pd_->DocDeletePages(doc.get(), 3, 3);  // flattens the tree: 69 pages in one Kids array
  // The saved bytes before any reading through the view are kept for comparison.
  Save(doc.get(), File("before.pdf"), host::kSaveFull);
  // The view table comes from the same real host as the model table.
  host::ViewTable& view = *tessarin::testing::UseRealHost().view;
  host::WordFinder finder = view.WordFinderNew(doc.get());
  for (int i = 0; i < 69; ++i) {
    const std::vector<host::Word> words = view.WordFinderPageWords(finder, i);
    ASSERT_EQ(words.size(), 1u) << i;
    // Index 3 was deleted, so from index 3 on each page shows the text of the next original page,
    // e.g. index 3 shows Page4.
    EXPECT_EQ(words.front().text, "Page" + std::to_string(i < 3 ? i : i + 1));
  }
  view.WordFinderRelease(finder);
  Save(doc.get(), File("after.pdf"), host::kSaveFull);
  // Reading through the view left the document's bytes as they were before.
  EXPECT_EQ(WithoutFileId(File("after.pdf")), WithoutFileId(File("before.pdf")));
  // DocQpdf gives the qpdf object behind the document, to inspect its tree directly.
  QPDF& qpdf = tessarin::app::DocQpdf(doc.get());
  QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
  // The root still holds all 69 pages in one Kids array, as the deletion left it.
  EXPECT_EQ(root.getKey("/Kids").getArrayNItems(), 69);
  // Every page still names the root as its parent, so the tree built for the view did not replace
  // the document's own.
  for (QPDFObjectHandle page : qpdf.getAllPages()) EXPECT_EQ(page.getKey("/Parent").getObjGen(), root.getObjGen());
}

}  // namespace
