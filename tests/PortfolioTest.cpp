/*
 * Exercises CAcrobatDoc's portfolio support on the real host. The areas covered are creating
 * collections and their schemas, adding and listing embedded files with their metadata, and
 * extracting them to disk under sanitised, unique names. Each test gets a fresh temporary folder
 * with an "in" subfolder for inputs. The fixture helpers write inputs, build and save portfolios,
 * and read the embedded-files name tree back through the host's Cos and PDModel tables. Extraction
 * is checked for content, digests, nesting, progress callbacks, damaged streams and symbolic
 * links. A corpus test also compares results with the qpdf command-line tool when it is installed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestHost.h"
#include "util/Checksums.h"
#include "util/PdfDates.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// Short accessors for the host's Cos object table and PD model table, through which every helper
// and test inspects documents.
host::CosTable& Cos() { return *host::Tables().cos; }
host::PDModelTable& PD() { return *host::Tables().pdModel; }

// Reads a whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PortfolioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    std::string pattern = ::testing::TempDir() + "portfolio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    // Inputs live under "in/", apart from the output folders the tests create directly under dir_.
    fs::create_directories(dir_ + "in");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the full path of the written input so it can be passed straight to AttachFile or
  // SavePortfolio.
  std::string Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "in/" + name, std::ios::binary) << content;
    return dir_ + "in/" + name;
  }

  // A portfolio of the files, saved and opened again as a reader would.
  std::string SavePortfolio(const std::string& name, const std::vector<std::string>& files,
                            const std::vector<std::string>& fields = {"Subject"}) {
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.CreatePortfolio(fields));
    for (const std::string& file : files)
      EXPECT_TRUE(doc.AttachFile(file, "about " + fs::path(file).filename().string()));
    EXPECT_TRUE(doc.SaveAs(dir_ + "in/" + name));
    return dir_ + "in/" + name;
  }

  // The file specifications named in the root's "Names", in array order.
  static std::vector<std::string> RootKeys(const CAcrobatDoc& doc) {
    const host::CosObj names = Cos().DictGet(PD().NameTreeRoot(doc.GetDoc(), "EmbeddedFiles"), "Names");
    std::vector<std::string> keys;
    // The "Names" array alternates key and value, so stepping by 2 reads only the keys. Only the
    // root node's own array is read.
    for (int i = 0; i < Cos().ArrayLength(names); i += 2) keys.push_back(Cos().StringBytes(Cos().ArrayGet(names, i)));
    return keys;
  }

  static std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    // Collects every file and folder path below the folder, used to tell which entries an
    // extraction added.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.insert(entry.path().string());
    return files;
  }

  std::string dir_;
};

// Fields get order 1 and 2 in the order given, and the first field becomes the sort key. View "D"
// shows the entry "Doc", the key the first added file takes.
TEST_F(PortfolioTest, CreatedPortfolioHasTheCollectionStructures) {
  const std::string path = SavePortfolio("p.pdf", {}, {"Sender", "Sent On"});
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(path));
  EXPECT_EQ(doc.GetPageCount(), 1);
  const host::CosObj collection = Cos().DictGet(PD().DocGetCatalog(doc.GetDoc()), "Collection");
  EXPECT_EQ(Cos().NameValue(Cos().DictGet(collection, "Type")), "Collection");
  EXPECT_EQ(Cos().NameValue(Cos().DictGet(collection, "View")), "D");
  EXPECT_EQ(Cos().StringBytes(Cos().DictGet(collection, "D")), "Doc");
  const host::CosObj sort = Cos().DictGet(collection, "Sort");
  // Sort's "S" entry is a PDF text string, so it is decoded with TextFromPDText before comparing.
  EXPECT_EQ(host::Tables().extra->TextFromPDText(Cos().StringBytes(Cos().DictGet(sort, "S"))), "Sender");

  std::map<std::string, CSchemaField> schema;
  ASSERT_TRUE(doc.ReadSchema(schema));
  ASSERT_EQ(schema.size(), 2u);
  EXPECT_EQ(schema["Sent On"].displayName, "Sent On");
  EXPECT_EQ(schema["Sender"].order, 1);
  EXPECT_EQ(schema["Sent On"].order, 2);
  EXPECT_TRUE(schema["Sent On"].visible);
  const host::CosObj field = Cos().DictGet(Cos().DictGet(collection, "Schema"), "Sender");
  EXPECT_EQ(Cos().NameValue(Cos().DictGet(field, "Subtype")), "S");
}

TEST_F(PortfolioTest, SchemaDefaultsAndBorrowedDocuments) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreatePortfolio({"Full"}));
  const host::PDDoc pd = doc.GetDoc();
  const host::CosObj schema = Cos().DictGet(Cos().DictGet(PD().DocGetCatalog(pd), "Collection"), "Schema");
  // A schema entry with no keys must still be read, while the "Type" name entry is not a field.
  // That leaves two fields.
  Cos().DictPut(schema, "Bare", Cos().NewDict(pd));
  Cos().DictPut(schema, "Type", Cos().NewName(pd, "CollectionSchema"));

  std::map<std::string, CSchemaField> fields;
  ASSERT_TRUE(doc.ReadSchema(fields));
  ASSERT_EQ(fields.size(), 2u);
  // Missing keys fall back to order -1, not visible, and an empty display name.
  EXPECT_EQ(fields["Bare"].order, -1);
  EXPECT_FALSE(fields["Bare"].visible);
  EXPECT_EQ(fields["Bare"].displayName, "");

  // A document constructed from another's PDDoc with true fails ReadSchema and empties the output
  // map, which held two fields before.
  CAcrobatDoc borrowed(pd, true);
  EXPECT_FALSE(borrowed.ReadSchema(fields));
  EXPECT_TRUE(fields.empty());
  CAcrobatDoc plain;
  plain.CreateNew();
  // A plain document has no "Collection", so it has no schema to read.
  EXPECT_FALSE(plain.ReadSchema(fields));
}

// With the append flag true, keys Doc, Doc1, Doc2, … go to the end of the root array in the order
// added, so Doc10 follows Doc9.
TEST_F(PortfolioTest, AppendingKeepsTheOrderOfAdding) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreatePortfolio({}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(doc.AddEmbeddedFile("f.txt", "", Cos().NewStream(doc.GetDoc(), "x"), true));
  EXPECT_EQ(RootKeys(doc), (std::vector<std::string>{"Doc", "Doc1", "Doc2"}));
  for (int i = 3; i < 12; ++i) ASSERT_TRUE(doc.AddEmbeddedFile("f.txt", "", Cos().NewStream(doc.GetDoc(), "x"), true));
  const std::vector<std::string> keys = RootKeys(doc);
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[10], "Doc10");
  EXPECT_EQ(keys[11], "Doc11");

  CAcrobatDoc sorted;
  ASSERT_TRUE(sorted.CreatePortfolio({}));
  for (int i = 0; i < 11; ++i)
    ASSERT_TRUE(sorted.AddEmbeddedFile("f.txt", "", Cos().NewStream(sorted.GetDoc(), "x"), false));
  std::vector<std::string> treeOrder;
  // With false, keys are placed in sorted string order, so "Doc10" lands third, right after "Doc"
  // and "Doc1".
  PD().NameTreeEnumerate(sorted.GetDoc(), "EmbeddedFiles", [&](const std::string& key, const host::CosObj&) {
    treeOrder.push_back(key);
    return true;
  });
  ASSERT_EQ(treeOrder.size(), 11u);
  EXPECT_EQ(treeOrder[2], "Doc10");
  EXPECT_EQ(sorted.CountEmbeddedFiles(), 11);
  // A null stream is refused and the count stays at 11.
  EXPECT_FALSE(sorted.AddEmbeddedFile("none.txt", "", host::CosObj{}, true));
  EXPECT_EQ(sorted.CountEmbeddedFiles(), 11);
}

// The listing path keeps UTF-8 names. Size 13 is the length of "alpha content". The checksum
// equals the source file's MD5, and the date is in PDF format. Metadata is keyed by field display
// name, and "Original Filename" holds the name without its extension.
TEST_F(PortfolioTest, ListingReadsNamesSizesDatesChecksumsAndMetadata) {
  const std::string a = Write("alpha \xE6\x97\xA5.txt", "alpha content");
  const std::string b = Write("beta.csv", "1,2,3\n");
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({"Subject"}));
  ASSERT_TRUE(made.AttachFile(a, "first file", {{"Subject", "Greek letters"}}));
  ASSERT_TRUE(made.AttachFile(b, ""));
  ASSERT_TRUE(made.SaveAs(dir_ + "list.pdf"));

  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "list.pdf"));
  EXPECT_TRUE(doc.HasEmbeddedFiles());
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ListAllAttachments(list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, "alpha \xE6\x97\xA5.txt");
  EXPECT_EQ(list[0].description, "first file");
  EXPECT_EQ(list[0].size, 13);
  std::string digest;
  ASSERT_TRUE(MD5OfFile(a, digest));
  EXPECT_EQ(list[0].checksum, digest);
  EXPECT_TRUE(IsPdfDate(list[0].modificationDate)) << list[0].modificationDate;
  EXPECT_EQ(list[0].Metadata("Subject"), "Greek letters");  // display name of the field "Subject"
  EXPECT_EQ(list[0].Metadata("Original Filename"), "alpha \xE6\x97\xA5");
  EXPECT_NE(list[0].objectNumber, 0);
  EXPECT_EQ(list[1].path, "beta.csv");
  EXPECT_EQ(list[1].description, "");
  EXPECT_EQ(doc.CountEmbeddedFiles(), 2);
}

// Listing renders values as follows: reals with six decimals, booleans as "yes" or "no", integers
// and names as text, and date strings as display text. Dictionaries join their "P" prefix to their
// "D" value. The "Type" entry is not metadata, and a field appears under its display name "Total
// Amount" rather than its key "Amount".
TEST_F(PortfolioTest, MetadataValuesTakeTheirDisplayForms) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreatePortfolio({"Amount"}));
  const host::PDDoc pd = doc.GetDoc();
  ASSERT_TRUE(doc.AddEmbeddedFile("m.txt", "", Cos().NewStream(pd, "m"), true, {{"Amount", "x"}}));
  // Display name differs from the key, as in portfolios made elsewhere.
  const host::CosObj schema = Cos().DictGet(Cos().DictGet(PD().DocGetCatalog(pd), "Collection"), "Schema");
  Cos().DictPut(Cos().DictGet(schema, "Amount"), "N", Cos().NewString(pd, "Total Amount"));

  // The only file added has the key "Doc", so its file specification and its "CI" item dictionary
  // can be looked up directly.
  const host::CosObj fileSpec = PD().NameTreeLookup(pd, "EmbeddedFiles", "Doc");
  const host::CosObj item = Cos().DictGet(fileSpec, "CI");
  Cos().DictPut(item, "Amount", Cos().NewReal(pd, 3.5));
  Cos().DictPut(item, "Flag", Cos().NewBoolean(pd, true));
  Cos().DictPut(item, "Off", Cos().NewBoolean(pd, false));
  Cos().DictPut(item, "Count", Cos().NewInteger(pd, 42));
  Cos().DictPut(item, "Kind", Cos().NewName(pd, "Memo"));
  Cos().DictPut(item, "Sent", Cos().NewString(pd, "D:20240102030405+01'00'"));
  Cos().DictPut(item, "Type", Cos().NewName(pd, "CollectionItem"));
  const host::CosObj sub = Cos().NewDict(pd);
  Cos().DictPut(sub, "P", Cos().NewString(pd, "Re: "));
  Cos().DictPut(sub, "D", Cos().NewString(pd, "Budget"));
  Cos().DictPut(item, "Topic", sub);

  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ListAllAttachments(list));
  ASSERT_EQ(list.size(), 1u);
  const CEmbeddedFileInfo& record = list[0];
  std::string date;
  // The expected date is produced by the same conversion, so the test does not depend on the
  // display format.
  ASSERT_TRUE(PdfDateToDisplayText("D:20240102030405+01'00'", date));
  EXPECT_EQ(record.Metadata("Total Amount"), "3.500000");
  EXPECT_FALSE(record.HasMetadata("Amount"));
  EXPECT_EQ(record.Metadata("Flag"), "yes");
  EXPECT_EQ(record.Metadata("Off"), "no");
  EXPECT_EQ(record.Metadata("Count"), "42");
  EXPECT_EQ(record.Metadata("Kind"), "Memo");
  EXPECT_EQ(record.Metadata("Sent"), date);
  EXPECT_EQ(record.Metadata("Topic"), "Re: Budget");
  EXPECT_FALSE(record.HasMetadata("Type"));
}

// Names are sanitised before writing. An empty name falls back to "Doc", and names that are only
// an extension or only dots get an "Unnamed" prefix. Separators become underscores, so
// "../../evil.sh" and "/etc/passwd" stay inside the output folder. Trailing spaces are dropped,
// and reserved characters become underscores.
TEST_F(PortfolioTest, ExtractedFilesEqualTheOriginalsAndNamesStayInTheFolder) {
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({}));
  const host::PDDoc pd = made.GetDoc();
  const struct {
    const char* stored;
    const char* written;
  } names[] = {
      {".pdf", "Unnamed.pdf"},
      {"", "Doc"},
      {"..", "Unnamed.."},
      {".", "Unnamed."},
      {"../../evil.sh", "Unnamed.._.._evil.sh"},
      {"/etc/passwd", "_etc_passwd"},
      {"trail.txt  ", "trail.txt"},
      {"a:b?.txt", "a_b_.txt"},
  };
  for (const auto& name : names)
    ASSERT_TRUE(
        made.AddEmbeddedFile(name.stored, "", Cos().NewStream(pd, std::string("data of ") + name.stored), true));
  ASSERT_TRUE(made.SaveAs(dir_ + "names.pdf"));

  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "names.pdf"));
  // Snapshot of everything under dir_, so that new entries can be checked after extraction.
  const std::set<std::string> before = FilesUnder(dir_);
  const std::string out = dir_ + "out/";
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(out, true, list));
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, names[i].written);
    EXPECT_EQ(list[i].path, out + names[i].written);
    EXPECT_EQ(ReadAll(list[i].path), std::string("data of ") + names[i].stored);
  }
  // Only the output folder and what it holds are new.
  std::set<std::string> added;
  for (const std::string& file : FilesUnder(dir_))
    if (!before.count(file)) added.insert(file);
  for (const std::string& file : added) EXPECT_EQ(file.rfind(dir_ + "out", 0), 0u) << file;
  // One file per attachment, plus the "out" folder itself.
  EXPECT_EQ(added.size(), std::size(names) + 1);
}

// With unique names on, the second "same.txt" goes to "same_1.txt". Its record keeps the stored
// name, while "Original Filename" follows the written stem. With unique names off, the second file
// overwrites the first.
TEST_F(PortfolioTest, UniqueNamesNumberCollisionsOtherwiseTheLastWins) {
  const std::string first = Write("same.txt", "first");
  fs::create_directories(dir_ + "two");
  std::ofstream(dir_ + "two/same.txt") << "second";
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({}));
  ASSERT_TRUE(made.AttachFile(first, ""));
  ASSERT_TRUE(made.AttachFile(dir_ + "two/same.txt", ""));
  ASSERT_TRUE(made.SaveAs(dir_ + "same.pdf"));
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "same.pdf"));

  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "u", true, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].path, dir_ + "u/same_1.txt");
  EXPECT_EQ(list[1].name, "same.txt");
  EXPECT_EQ(list[1].Metadata("Original Filename"), "same_1");
  EXPECT_EQ(ReadAll(list[1].path), "second");

  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "o", false, list));
  EXPECT_EQ(list[1].path, dir_ + "o/same.txt");
  EXPECT_EQ(ReadAll(dir_ + "o/same.txt"), "second");
}

// The output folder already holds a symbolic link named after the attachment that points outside.
// Extraction must leave the target's content intact and report no record; its return value is not
// checked.
TEST_F(PortfolioTest, ExtractionDoesNotFollowALinkPlantedInTheFolder) {
  const std::string outside = Write("victim.txt", "keep me");
  const std::string file = Write("victim-source.txt", "attacker bytes");
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({}));
  ASSERT_TRUE(made.AddEmbeddedFile("victim.txt", "", Cos().NewStream(made.GetDoc(), ReadAll(file)), true));
  ASSERT_TRUE(made.SaveAs(dir_ + "link.pdf"));
  fs::create_directories(dir_ + "out");
  fs::create_symlink(outside, dir_ + "out/victim.txt");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "link.pdf"));
  std::vector<CEmbeddedFileInfo> list;
  doc.ExtractAllAttachments(dir_ + "out", false, list);
  EXPECT_EQ(ReadAll(outside), "keep me");
  EXPECT_TRUE(list.empty());
}

// "Params" "Size" is the producer's word: reading the content, lazily for
// the grid or while listing, replaces it by the decoded length.
TEST_F(PortfolioTest, ReadingTheContentReplacesTheDeclaredSize) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreatePortfolio({}));
  const host::PDDoc pd = doc.GetDoc();
  // The declared sizes are huge, negative, absent, and correct. Every stream holds 10 bytes:
  // "012345678" plus one digit.
  const std::vector<std::optional<std::int64_t>> declared = {1'000'000'000'000LL, -1, std::nullopt, 10};
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const host::CosObj stream = Cos().NewStream(pd, "012345678" + std::to_string(i));
    const host::CosObj params = Cos().NewDict(pd);
    if (declared[i]) Cos().DictPut(params, "Size", Cos().NewInteger(pd, *declared[i]));
    Cos().DictPut(Cos().StreamDict(stream), "Params", params);
    ASSERT_TRUE(doc.AddEmbeddedFile("f" + std::to_string(i) + ".txt", "", stream, true));
  }

  std::vector<CEmbeddedFileInfo> lazy;
  // With false, the content is not read, so a nonnegative declared size is kept unmeasured. A
  // negative one is not reported as the size.
  ASSERT_TRUE(doc.ListAllAttachments(lazy, false));
  ASSERT_EQ(lazy.size(), declared.size());
  EXPECT_EQ(lazy[0].size, 1'000'000'000'000LL);  // nothing better known yet
  EXPECT_NE(lazy[1].size, -1);
  EXPECT_FALSE(lazy[0].sizeMeasured);
  std::vector<CEmbeddedFileInfo> eager;
  ASSERT_TRUE(doc.ListAllAttachments(eager, true));
  // FillChecksums reads the lazy records' content. Afterwards both lists agree on 10 measured
  // bytes, while declaredSize keeps the raw "Params" value or nullopt.
  ASSERT_TRUE(doc.FillChecksums(lazy));
  for (std::size_t i = 0; i < declared.size(); ++i) {
    for (const CEmbeddedFileInfo* record : {&lazy[i], &eager[i]}) {
      EXPECT_EQ(record->size, 10) << i;
      EXPECT_TRUE(record->sizeMeasured) << i;
      EXPECT_EQ(record->declaredSize, declared[i]) << i;
    }
    EXPECT_EQ(lazy[i].checksum, eager[i].checksum) << i;
  }
}

TEST_F(PortfolioTest, ADamagedStreamLeavesNoFileAndTheOthersGoOn) {
  // In memory, and read back from a file in a size the host decodes ahead.
  for (const std::size_t size : {std::size_t{5000}, std::size_t{3 * 1024 * 1024}}) {
    SCOPED_TRACE(size);
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.CreatePortfolio({}));
    const host::PDDoc pd = doc.GetDoc();
    const host::CosObj broken = Cos().NewStream(pd, std::string(size, 'z'));
    // The bytes are plain 'z's, so a stream marked FlateDecode cannot be decoded. Extraction still
    // succeeds, skips that file without leaving a partial file, and writes the other.
    Cos().DictPut(Cos().StreamDict(broken), "Filter", Cos().NewName(pd, "FlateDecode"));
    ASSERT_TRUE(doc.AddEmbeddedFile("broken.bin", "", broken, true));
    ASSERT_TRUE(doc.AddEmbeddedFile("fine.txt", "", Cos().NewStream(pd, "fine"), true));
    if (size > 5000) {
      ASSERT_TRUE(doc.SaveAs(dir_ + "damaged.pdf"));
      ASSERT_TRUE(doc.Open(dir_ + "damaged.pdf"));
      const host::CosObj names = Cos().DictGet(PD().NameTreeRoot(doc.GetDoc(), "EmbeddedFiles"), "Names");
      // Index 1 of "Names" is the value paired with the first key, the broken file. Its stored
      // length shows the bytes reached the saved file undecoded.
      const host::CosObj stored = Cos().DictGet(Cos().DictGet(Cos().ArrayGet(names, 1), "EF"), "F");
      ASSERT_EQ(Cos().StreamLength(stored), std::int64_t(size));
    }
    std::vector<CEmbeddedFileInfo> list;
    EXPECT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "fine.txt");
    EXPECT_FALSE(fs::exists(dir_ + "out/broken.bin"));
  }
}

TEST_F(PortfolioTest, BigAttachmentExtractsWithTheRightDigest) {
  // 20 MiB of pseudo-random bytes from fixed seed 7, filled four bytes at a time, so the content
  // is reproducible and does not compress.
  std::string big(20 * 1024 * 1024, '\0');
  std::mt19937 random(7);
  for (std::size_t i = 0; i < big.size(); i += 4) {
    const std::uint32_t value = random();
    std::memcpy(&big[i], &value, 4);
  }
  const std::string source = Write("big.bin", big);
  // Frees the 20 MiB before the portfolio is built.
  big.clear();
  const std::string portfolio = SavePortfolio("big.pdf", {source});
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(portfolio));
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
  ASSERT_EQ(list.size(), 1u);
  std::string digest;
  ASSERT_TRUE(MD5OfFile(source, digest));
  EXPECT_EQ(list[0].checksum, digest);
  EXPECT_EQ(list[0].size, 20 * 1024 * 1024);
  EXPECT_EQ(list[0].description, "about big.bin");
  std::string written;
  ASSERT_TRUE(MD5OfFile(list[0].path, written));
  EXPECT_EQ(written, digest);
}

// An attachment that is itself a portfolio is opened, and its attachments are extracted as its
// children. It also gains "Number of Pages" and "Document ID" metadata, which a text file gets
// neither of.
TEST_F(PortfolioTest, PdfAttachmentsAreOpenedForTheirOwnChildren) {
  const std::string inner = SavePortfolio("inner.pdf", {Write("one.txt", "1"), Write("two.txt", "22")});
  const std::string outer = SavePortfolio("outer.pdf", {inner, Write("plain.txt", "p")});
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(outer));
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(list[0].children.size(), 2u);
  EXPECT_EQ(list[0].children[1].name, "two.txt");
  EXPECT_EQ(ReadAll(list[0].children[1].path), "22");
  EXPECT_EQ(list[0].Metadata("Number of Pages"), "1");
  EXPECT_FALSE(list[0].documentId.empty());
  EXPECT_EQ(list[0].Metadata("Document ID"), list[0].documentId);
  EXPECT_TRUE(list[1].children.empty());
  EXPECT_FALSE(list[1].HasMetadata("Number of Pages"));

  // An empty object-number list still yields both top-level records. The final false stops descent
  // into PDF attachments, so the inner files are neither listed as children nor written.
  ASSERT_TRUE(doc.ExtractByObjectNumbers(dir_ + "flat", true, {}, list, false));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].children.empty());
  EXPECT_FALSE(fs::exists(dir_ + "flat/one.txt"));
}

TEST_F(PortfolioTest, DeepNestingStopsAtTheDepthLimitAndSaysSo) {
  const std::string deepest =
      Write("deep.pdf", testing::NestedPortfolioPdf(CAcrobatDoc::kMaxExtractionDepth + 4, "leaf.txt", "leaf"));
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(deepest));
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
  int depth = 0;
  const CEmbeddedFileInfo* record = &list.at(0);
  // Following the first child, exactly kMaxExtractionDepth records have children, and none of them
  // is flagged.
  for (; !record->children.empty(); record = &record->children[0]) {
    EXPECT_FALSE(record->nestingLimitReached) << depth;
    ++depth;
  }
  EXPECT_EQ(depth, CAcrobatDoc::kMaxExtractionDepth);
  // The last file written still carries a portfolio, left packed.
  EXPECT_TRUE(record->nestingLimitReached);
  EXPECT_EQ(record->Metadata("Number of Pages"), "1");
}

// A FileAttachment annotation is built by hand on page 0. Its file specification has "F" set to
// "annotated.txt" and "UF" set to "other-name.txt". The listing puts tree files first, then
// annotation files. The annotation file's path is "annotated.txt", not the "UF" value, and its
// description comes from the annotation's "Contents".
TEST_F(PortfolioTest, FileAttachmentAnnotationsFollowTheEmbeddedFiles) {
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({}));
  const host::PDDoc pd = made.GetDoc();
  ASSERT_TRUE(made.AttachFile(Write("embedded.txt", "e"), "in the tree"));
  const host::CosObj stream = CAcrobatDoc::CreateEmbeddedStream(pd, Write("annotated.txt", "annotated bytes"));
  ASSERT_FALSE(stream.IsNull());
  const host::CosObj files = Cos().NewDict(pd);
  Cos().DictPut(files, "F", stream);
  const host::CosObj fileSpec = Cos().NewDict(pd);
  Cos().DictPut(fileSpec, "Type", Cos().NewName(pd, "Filespec"));
  Cos().DictPut(fileSpec, "F", Cos().NewString(pd, "annotated.txt"));
  Cos().DictPut(fileSpec, "UF", Cos().NewString(pd, "other-name.txt"));
  Cos().DictPut(fileSpec, "EF", files);
  // Made indirect so the annotation is a numbered object rather than an inline dictionary.
  const host::CosObj annot = Cos().MakeIndirect(pd, Cos().NewDict(pd));
  Cos().DictPut(annot, "Type", Cos().NewName(pd, "Annot"));
  Cos().DictPut(annot, "Subtype", Cos().NewName(pd, "FileAttachment"));
  Cos().DictPut(annot, "Contents", Cos().NewString(pd, "a note"));
  Cos().DictPut(annot, "FS", fileSpec);
  const host::CosObj rect = Cos().NewArray(pd);
  for (int i = 0; i < 4; ++i) Cos().ArrayInsert(rect, i, Cos().NewInteger(pd, i * 10));
  Cos().DictPut(annot, "Rect", rect);
  const host::CosObj annots = Cos().NewArray(pd);
  Cos().ArrayInsert(annots, 0, annot);
  Cos().DictPut(PD().PageObject(pd, 0), "Annots", annots);
  ASSERT_TRUE(made.SaveAs(dir_ + "annot.pdf"));

  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "annot.pdf"));
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ListAllAttachments(list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, "embedded.txt");
  EXPECT_EQ(list[1].path, "annotated.txt");
  EXPECT_EQ(list[1].description, "a note");

  std::vector<CEmbeddedFileInfo> extracted;
  // Extracting by one object number yields exactly that record, with the same object number.
  ASSERT_TRUE(doc.ExtractByObjectNumbers(dir_ + "out", true, {list[1].objectNumber}, extracted));
  ASSERT_EQ(extracted.size(), 1u);
  EXPECT_EQ(extracted[0].name, "annotated.txt");
  EXPECT_EQ(extracted[0].objectNumber, list[1].objectNumber);
  EXPECT_EQ(ReadAll(extracted[0].path), "annotated bytes");

  CEmbeddedFileInfo one;
  EXPECT_TRUE(doc.ExtractObject(list[0].objectNumber, dir_ + "one", false, true, one));
  EXPECT_EQ(one.checksum, list[0].checksum);
  // An object number that does not exist makes ExtractObject return false.
  EXPECT_FALSE(doc.ExtractObject(1 << 30, dir_ + "one", false, true, one));

  // Only the annotation's file disappears; the entry in the embedded-files tree is still listed.
  ASSERT_TRUE(doc.RemoveLinksAndAttachments());
  ASSERT_TRUE(doc.ListAllAttachments(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, "embedded.txt");
}

TEST_F(PortfolioTest, ExtractionDrivesTheLentProgressMonitor) {
  const std::string path = SavePortfolio("three.pdf", {Write("1.txt", "1"), Write("2.txt", "2"), Write("3.txt", "3")});
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(path));
  struct Progress {
    int duration = 0;
    std::vector<int> values;
  } progress;
  host::ProgressMonitor monitor;
  monitor.setDuration = [](std::int32_t d, void* p) { static_cast<Progress*>(p)->duration = d; };
  monitor.setCurrValue = [](std::int32_t v, void* p) { static_cast<Progress*>(p)->values.push_back(v); };
  // The pointer given here comes back as the callbacks' void* argument. The duration is set to the
  // file count, and the current value steps 1, 2, 3, once per file.
  doc.SetProgressMonitor(&monitor, &progress);
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(progress.duration, 3);
  EXPECT_EQ(progress.values, (std::vector<int>{1, 2, 3}));
}

TEST_F(PortfolioTest, LongNamesAreCutToWhatTheFileSystemTakes) {
  std::string name;
  // The name is 150 three-byte characters plus ".txt", which is 154 code points but 454 bytes. The
  // 240-code-point cut would keep it whole, so a cut by bytes must bring it within 255 while
  // keeping the extension.
  for (int i = 0; i < 150; ++i) name += "\xE6\x97\xA5";  // 450 bytes
  name += ".txt";
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreatePortfolio({}));
  ASSERT_TRUE(made.AddEmbeddedFile(name, "", Cos().NewStream(made.GetDoc(), "long"), true));
  std::vector<CEmbeddedFileInfo> list;
  ASSERT_TRUE(made.SaveAs(dir_ + "long.pdf"));
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(dir_ + "long.pdf"));
  ASSERT_TRUE(doc.ExtractAllAttachments(dir_ + "out", true, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_LE(list[0].name.size(), 255u);
  EXPECT_EQ(list[0].name.substr(list[0].name.size() - 4), ".txt");
  EXPECT_EQ(ReadAll(list[0].path), "long");
}

// Output of a command; ok when it succeeded, with or without warnings (qpdf
// exits with 3 after warnings).
std::string CommandOutput(const std::string& command, bool& ok) {
  // The unique_ptr closes the pipe on the early return. It is released before the explicit pclose
  // so the pipe is not closed twice.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  ok = false;
  if (!pipe) return output;
  char buffer[65536];
  // Appends each chunk until fread returns 0, so binary output with zero bytes survives.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  const int status = pclose(pipe.release());
  // A process ended by a signal counts as failed.
  ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
  return output;
}

// Wraps text in single quotes for the shell; each quote inside becomes '\'' so "it's" turns into
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Every file qpdf finds in the embedded-files tree is among the extracted
// files, byte for byte (compared by digest).
TEST_F(PortfolioTest, CorpusPortfoliosExtractWhatQpdfShows) {
  const std::string corpus = std::string(TESSARIN_CORPUS) + "/portfolio";
  // The corpus folder comes from the build-time TESSARIN_CORPUS path, and the test is skipped when
  // the folder is absent.
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    CAcrobatDoc doc;
    // Files that do not open are skipped rather than failed.
    if (!doc.Open(file)) continue;
    std::vector<CEmbeddedFileInfo> listed;
    doc.ListAllAttachments(listed);
    std::vector<CEmbeddedFileInfo> list;
    const std::string out = dir_ + "corpus/" + entry.path().stem().string();
    EXPECT_TRUE(doc.ExtractAllAttachments(out, true, list));
    std::set<std::string> digests;
    for (const CEmbeddedFileInfo& record : list) {
      digests.insert(record.checksum);
      std::string written;
      EXPECT_TRUE(MD5OfFile(record.path, written));
      EXPECT_EQ(written, record.checksum);
      // Every written file sits directly in its output folder, with none in subfolders.
      EXPECT_EQ(fs::path(record.path).parent_path(), fs::path(out));
    }
    std::size_t listedWithStream = 0;
    // Listed records with a checksum had a stream, and extraction must write at least that many
    // files.
    for (const CEmbeddedFileInfo& record : listed) listedWithStream += !record.checksum.empty();
    EXPECT_GE(list.size(), listedWithStream);

    bool ok = false;
    const std::string keys = CommandOutput("qpdf --list-attachments " + Quoted(file) + " 2>/dev/null", ok);
    if (!ok) continue;
    std::size_t start = 0;
    // Only unindented lines containing " -> " name an attachment key. Each key's bytes come from
    // --show-attachment and must match the MD5 of some extracted file.
    for (std::size_t end; (end = keys.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = keys.substr(start, end - start);
      const std::size_t arrow = line.find(" -> ");
      if (line.empty() || line[0] == ' ' || arrow == std::string::npos) continue;
      const std::string key = line.substr(0, arrow);
      const std::string bytes =
          CommandOutput("qpdf --show-attachment=" + Quoted(key) + " " + Quoted(file) + " 2>/dev/null", ok);
      if (!ok) continue;
      std::string digest;
      ASSERT_TRUE(MD5OfString(bytes, digest));
      EXPECT_TRUE(digests.count(digest)) << "attachment " << key;
      ++compared;
    }
  }
  bool haveQpdf = false;
  CommandOutput("qpdf --version >/dev/null 2>&1", haveQpdf);
  // The count of compared attachments is demanded only when qpdf is installed, since otherwise no
  // comparisons run.
  if (haveQpdf) {
    EXPECT_GT(compared, 10);
  }
}

}  // namespace
}  // namespace tessarin
