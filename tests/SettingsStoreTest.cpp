/*
 * Tests the settings store helpers on their own: list and text entries inside cabinets, whole
 * settings files written and read, and per-section loading and saving through a SettingsRecord
 * subclass. DuplicatePagesRecord's field initialisers differ from the fallbacks its LoadFrom
 * passes. So a test can tell a record left untouched (ignoreCase false, mode 7) from one loaded
 * from a missing section (true, 1). Cabinets made with New or Keep are destroyed in TearDown, and
 * the temporary folder is removed with them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/frame/SettingsStore.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;
using host::Cabinet;
using tessarin::testing::FileSizeLimit;

// The "DuplicatePages" keys with their read defaults.
struct DuplicatePagesRecord : tessarin::SettingsRecord {
  bool ignoreCase = false;
  std::int32_t mode = 7;
  std::vector<std::string> names;

  void LoadFrom(Cabinet section) override {
    // Missing keys give IgnoreCase true and Mode 1, and a missing Names list leaves names empty.
    ignoreCase = host::Tables().support->CabGetBool(section, "IgnoreCase", true);
    mode = host::Tables().support->CabGetInt(section, "Mode", 1);
    tessarin::ReadTextList("Names", section, names);
  }
  void SaveTo(Cabinet section) const override {
    host::Tables().support->CabPutBool(section, "IgnoreCase", ignoreCase);
    host::Tables().support->CabPutInt(section, "Mode", mode);
    tessarin::WriteTextList("Names", section, names);
  }
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // UseRealHost returns the installed tables; only the support table is kept.
    support_ = tessarin::testing::UseRealHost().support;
    std::string pattern = ::testing::TempDir() + "settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The file sits two folders below the temporary folder; SetUp does not make those folders.
    path_ = folder_ + "/Norvane/Tessarin/Tessarin.cfs";
  }
  void TearDown() override {
    for (Cabinet cab : cabinets_) support_->CabDestroy(cab);
    fs::remove_all(folder_);
  }

  // Records the cabinet for TearDown and returns it; emplace_back returns a reference to the
  // stored element.
  Cabinet Keep(Cabinet cab) { return cabinets_.emplace_back(cab); }
  Cabinet New() { return Keep(support_->CabNew()); }

  // Whole file as raw bytes, or an empty string if it cannot be opened.
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Makes the parent folders and writes raw bytes directly, without going through the store.
  static void Put(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  host::SupportTable* support_ = nullptr;
  std::string folder_;
  std::string path_;
  std::vector<Cabinet> cabinets_;
};

TEST_F(SettingsStoreTest, MissingListItemIsSkippedForTextsAndZeroForNumbers) {
  Cabinet cab = New();
  for (const char* key : {"Texts", "Numbers"}) {
    Cabinet list = support_->CabNew();
    // A list cabinet holds NumItems and its items keyed by index as text; item "1" is left out.
    support_->CabPutInt(list, "NumItems", 3);
    support_->CabPutText(list, "0", "7");
    support_->CabPutText(list, "2", "9");
    support_->CabPutCab(cab, key, list);
  }
  std::vector<std::string> texts{"stale"};
  EXPECT_TRUE(tessarin::ReadTextList("Texts", cab, texts));
  // Text reading skips the gap and replaces the stale contents: three items, index 1 missing,
  // gives {"7", "9"}.
  EXPECT_EQ(texts, (std::vector<std::string>{"7", "9"}));
  std::vector<std::uint32_t> numbers{42};
  EXPECT_TRUE(tessarin::ReadNumberList("Numbers", cab, numbers));
  // Number reading parses the text items and puts 0 in the gap: {7, 0, 9}.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{7, 0, 9}));

  // An absent list returns false and still clears the vector.
  EXPECT_FALSE(tessarin::ReadTextList("Absent", cab, texts));
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(tessarin::ReadNumberList("Absent", cab, numbers));
  EXPECT_TRUE(numbers.empty());
}

TEST_F(SettingsStoreTest, DamagedItemCountGivesNoHugeList) {
  Cabinet cab = New();
  Cabinet list = support_->CabNew();
  // NumItems is the largest 32-bit int with no items behind it: the read fails and empties the
  // vector instead of growing it.
  support_->CabPutInt(list, "NumItems", 2147483647);
  support_->CabPutCab(cab, "Numbers", list);
  std::vector<std::uint32_t> numbers{1};
  EXPECT_FALSE(tessarin::ReadNumberList("Numbers", cab, numbers));
  EXPECT_TRUE(numbers.empty());
}

TEST_F(SettingsStoreTest, ListsAndTextsRoundTripThroughTheFile) {
  Cabinet cab = New();
  // Values at both ends of the unsigned 32-bit range and 2^31 must come back unchanged.
  const std::vector<std::uint32_t> numbers{0, 4294967295u, 2147483648u, 12};
  // An empty text, one with quotes and non-ASCII bytes, and one with a newline.
  const std::vector<std::string> texts{"", "C:/Case \"A\"/f\xc3\xbc\x72.pdf", "line\nbreak"};
  tessarin::WriteNumberList("Ordering", cab, numbers);
  tessarin::WriteTextList("Files", cab, texts);
  tessarin::WriteText("Folder", cab, "/out/\xe4\xb8\xad");
  ASSERT_TRUE(tessarin::WriteSettingsFile(path_, cab));

  Cabinet back = Keep(tessarin::ReadSettingsFile(path_));
  ASSERT_NE(back, nullptr);
  std::vector<std::uint32_t> numbersBack;
  std::vector<std::string> textsBack;
  EXPECT_TRUE(tessarin::ReadNumberList("Ordering", back, numbersBack));
  EXPECT_TRUE(tessarin::ReadTextList("Files", back, textsBack));
  EXPECT_EQ(numbersBack, numbers);
  EXPECT_EQ(textsBack, texts);
  EXPECT_EQ(tessarin::ReadText("Folder", back, ""), "/out/\xe4\xb8\xad");
  // A missing text key returns the fallback given.
  EXPECT_EQ(tessarin::ReadText("Other", back, "dflt"), "dflt");
}

TEST_F(SettingsStoreTest, SaveSectionKeepsOtherSectionsAndReplacesItsOwn) {
  Cabinet file = New();
  Cabinet watermark = support_->CabNew();
  support_->CabPutText(watermark, "Text", "CONFIDENTIAL");
  support_->CabPutReal(watermark, "Opacity", 0.35);
  support_->CabPutCab(file, "AddWatermark", watermark);
  Cabinet old = support_->CabNew();
  support_->CabPutInt(old, "Obsolete", 1);
  support_->CabPutCab(file, "DuplicatePages", old);
  ASSERT_TRUE(tessarin::WriteSettingsFile(path_, file));

  DuplicatePagesRecord record;
  record.names = {"a", "b"};
  // SaveSection writes through the record's SaveTo into the existing file.
  ASSERT_TRUE(tessarin::SaveSection(record, path_, "DuplicatePages"));

  Cabinet back = Keep(tessarin::ReadSettingsFile(path_));
  ASSERT_NE(back, nullptr);
  Cabinet watermarkBack = support_->CabGetCab(back, "AddWatermark");
  ASSERT_NE(watermarkBack, nullptr);
  // The other section keeps exactly its own keys and values.
  EXPECT_EQ(support_->CabKeys(watermarkBack), (std::vector<std::string>{"Opacity", "Text"}));
  EXPECT_EQ(support_->CabGetText(watermarkBack, "Text", ""), "CONFIDENTIAL");
  EXPECT_EQ(support_->CabGetReal(watermarkBack, "Opacity", 0), 0.35);
  Cabinet section = support_->CabGetCab(back, "DuplicatePages");
  // The section being saved is replaced, not merged: Obsolete is gone.
  EXPECT_FALSE(support_->CabKnown(section, "Obsolete"));

  DuplicatePagesRecord loaded;
  // ignoreCase false and mode 7 came from the saved record's initialisers through SaveTo, not from
  // the read defaults.
  ASSERT_TRUE(tessarin::LoadSection(loaded, path_, "DuplicatePages"));
  EXPECT_FALSE(loaded.ignoreCase);
  EXPECT_EQ(loaded.mode, 7);
  EXPECT_EQ(loaded.names, record.names);
}

TEST_F(SettingsStoreTest, MissingOrUnparsableFileCountsAsMissing) {
  DuplicatePagesRecord record;
  // A missing file gives null, LoadSection returns false, and the record is left as it was.
  EXPECT_EQ(tessarin::ReadSettingsFile(path_), nullptr);
  EXPECT_FALSE(tessarin::LoadSection(record, path_, "DuplicatePages"));
  EXPECT_FALSE(record.ignoreCase) << "the record keeps its values";

  // The text is cut off before its closing braces, so it does not parse.
  Put(path_, "{\"DuplicatePages\": {\"cabinet\": {\"Mode\": {\"int\": 3}");
  EXPECT_EQ(tessarin::ReadSettingsFile(path_), nullptr);
  EXPECT_FALSE(tessarin::LoadSection(record, path_, "DuplicatePages"));
  EXPECT_EQ(record.mode, 7);

  // Saving starts afresh from an unreadable file.
  ASSERT_TRUE(tessarin::SaveSection(record, path_, "DuplicatePages"));
  Cabinet back = Keep(tessarin::ReadSettingsFile(path_));
  ASSERT_NE(back, nullptr);
  // The new file holds only the one section saved.
  EXPECT_EQ(support_->CabKeys(back), std::vector<std::string>{"DuplicatePages"});
}

TEST_F(SettingsStoreTest, MissingSectionGivesReadDefaults) {
  // The file parses but has no DuplicatePages section; LoadSection still returns true and LoadFrom
  // runs, resetting the stale names.
  Put(path_, "{\"AddWatermark\": {\"cabinet\": {}}}");
  DuplicatePagesRecord record;
  record.names = {"stale"};
  ASSERT_TRUE(tessarin::LoadSection(record, path_, "DuplicatePages"));
  EXPECT_TRUE(record.ignoreCase);
  EXPECT_EQ(record.mode, 1);
  EXPECT_TRUE(record.names.empty());
}

TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFileIntact) {
  Cabinet small = New();
  support_->CabPutText(small, "Kept", "yes");
  ASSERT_TRUE(tessarin::WriteSettingsFile(path_, small));
  std::string before = Content(path_);

  Cabinet big = New();
  support_->CabPutText(big, "Big", std::string(100000, 'x'));
  std::string failure;
  {
    // While the limit is in scope, writes past 4096 bytes fail, so the 100000-byte text cannot be
    // written.
    FileSizeLimit limit(4096);
    EXPECT_FALSE(tessarin::WriteSettingsFile(path_, big, &failure));
  }
  // The failure text names the path followed by the system's error message.
  EXPECT_NE(failure.find(path_ + "\": File too large"), std::string::npos) << failure;
  EXPECT_EQ(Content(path_), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path()))
    names.push_back(entry.path().filename().string());
  // After the failed write the folder holds only the settings file.
  EXPECT_EQ(names, std::vector<std::string>{"Tessarin.cfs"}) << "no temporary file is left";
}

TEST_F(SettingsStoreTest, FolderThatCannotBeMadeFailsTheWrite) {
  // A plain file where the first settings folder should go stops the folder from being made.
  Put(folder_ + "/Norvane", "a file where the folder should be");
  EXPECT_FALSE(tessarin::CreateSettingsFolder(path_));
  EXPECT_FALSE(tessarin::WriteSettingsFile(path_, New()));
  DuplicatePagesRecord record;
  EXPECT_FALSE(tessarin::SaveSection(record, path_, "DuplicatePages"));
}

}  // namespace
