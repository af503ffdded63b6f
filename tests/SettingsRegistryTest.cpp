/*
 * Tests how a CSettingsRegistry loads its sections from a settings file at start and writes them
 * back at unload. A first start with no file or folder keeps the initial values, makes the folder,
 * and saving writes all four sections. When a file exists, its keys override the read defaults
 * section by section, and a watermark key the registry never writes survives the round trip.
 * Cabinets read from disk are wrapped in a unique_ptr with CabinetDeleter so each test frees them.
 * Each test gets its own temporary root, which TearDown deletes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Tables.h"
#include "plugin/CSettingsRegistry.h"
#include "plugin/frame/SettingsStore.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// Shorthand for the host support table; it is used only after SetUp has called UseRealHost.
host::SupportTable& Support() { return *host::Tables().support; }

// Lets unique_ptr destroy host cabinets: the deleter receives the raw pointer as a host::Cabinet
// and hands it to CabDestroy.
struct CabinetDeleter {
  void operator()(host::Cabinet cabinet) const { Support().CabDestroy(cabinet); }
};
using Cabinet = std::unique_ptr<host::HostCabinetTag, CabinetDeleter>;

// Sorted so comparisons do not depend on the order in which the host lists keys.
std::vector<std::string> SortedKeys(host::Cabinet cabinet) {
  auto keys = Support().CabKeys(cabinet);
  std::sort(keys.begin(), keys.end());
  return keys;
}

class SettingsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    // mkdtemp replaces the XXXXXX suffix in place, so it needs a writable buffer; a null result
    // fails SetUp.
    std::string pattern = ::testing::TempDir() + "settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The folder does not exist yet: loading must make it.
    path_ = (root_ / "Norvane" / "Tessarin" / "Tessarin.cfs").string();
  }
  // Removes the whole temporary root, including the settings folders made below it.
  void TearDown() override { fs::remove_all(root_); }

  // Reads the file at path_ afresh each time; a missing or unparsable file gives null, which
  // callers check with ASSERT_TRUE.
  Cabinet ReadFile() const { return Cabinet(ReadSettingsFile(path_)); }

  // A settings file holding only a partial "AddWatermark" section, with a key
  // the plug-in never writes.
  void WriteWatermarkOnlyFile() const {
    fs::create_directories(fs::path(path_).parent_path());
    Cabinet file(Support().CabNew());
    host::Cabinet section = Support().CabNew();
    // Two watermark keys get values that differ from the defaults, plus HostOnlyKey, which later
    // tests expect to be kept on save.
    Support().CabPutText(section, "SRCTEXT", "Exhibit {filename}");
    Support().CabPutReal(section, "FONT_SIZE", 12);
    Support().CabPutInt(section, "HostOnlyKey", 7);
    Support().CabPutCab(file.get(), "AddWatermark", section);
    ASSERT_TRUE(WriteSettingsFile(path_, file.get()));
  }

  fs::path root_;
  std::string path_;
};

TEST_F(SettingsRegistryTest, FirstStartKeepsInitialValuesAndWritesEverySection) {
  CSettingsRegistry registry;
  // The result of the load is not checked here: with no file present, the test checks only the
  // initial values and that the folder was made.
  registry.LoadAtStart(path_);
  EXPECT_TRUE(fs::is_directory(fs::path(path_).parent_path()));
  EXPECT_TRUE(registry.portfolioJob.CreateCoverPage);
  EXPECT_EQ(registry.portfolioJob.Task, CJobSettings::kTaskConvertToPDF);
  EXPECT_EQ(registry.metadataJob.BatesNumbering.Prefix, "A");
  // The initial duplicate-page options equal a default-constructed CDuplicatePagesOptions:
  // IgnoreCase on, IgnoreLines and IgnorePunt off, MaxDiff 0, Mode 1.
  EXPECT_EQ(registry.duplicatePages, CDuplicatePagesOptions());
  EXPECT_TRUE(registry.duplicatePages.IgnoreCase);
  EXPECT_FALSE(registry.duplicatePages.IgnoreLines || registry.duplicatePages.IgnorePunt);
  EXPECT_EQ(registry.duplicatePages.MaxDiff, 0);
  EXPECT_EQ(registry.duplicatePages.Mode, 1);
  ASSERT_TRUE(registry.watermark.Exists());
  const auto values = CWatermarkSettings::Read(registry.watermark.Settings());
  EXPECT_EQ(values.srcText, "{filename} <<filecounter>>");
  EXPECT_EQ(values.fontSize, 10);
  EXPECT_EQ(values.units, 2);

  // Saving writes all four sections even though no file was read.
  EXPECT_TRUE(registry.SaveAtUnload(path_));
  Cabinet file = ReadFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(SortedKeys(file.get()),
            (std::vector<std::string>{"AddWatermark", "DuplicatePages", "ExtractMetadata", "PDFPortfolioCommand"}));

  // The next start reads the initial values back, not the read defaults.
  CSettingsRegistry next;
  // A second registry loads the saved file and gets back the initial values, not the read defaults
  // that WatermarkOnlyFile shows (no cover page, extract-files task).
  EXPECT_TRUE(next.LoadAtStart(path_));
  EXPECT_TRUE(next.portfolioJob.CreateCoverPage);
  EXPECT_EQ(next.portfolioJob.Task, CJobSettings::kTaskConvertToPDF);
  EXPECT_EQ(next.duplicatePages, CDuplicatePagesOptions());
}

// Keys missing from a present section read as on; a missing section starts
// with line breaks and punctuation significant.
TEST_F(SettingsRegistryTest, DuplicatePageOptionsReadMissingKeysDifferentlyFromMissingSection) {
  fs::create_directories(fs::path(path_).parent_path());
  Cabinet file(Support().CabNew());
  host::Cabinet section = Support().CabNew();
  // The section is present but holds only Mode = 0.
  Support().CabPutInt(section, "Mode", 0);
  Support().CabPutCab(file.get(), CDuplicatePagesOptions::kKey, section);
  ASSERT_TRUE(WriteSettingsFile(path_, file.get()));
  CSettingsRegistry registry;
  ASSERT_TRUE(registry.LoadAtStart(path_));
  EXPECT_EQ(registry.duplicatePages.Mode, 0);
  // Missing Ignore keys in a present section read as true, whereas the initial values have
  // IgnoreLines and IgnorePunt off.
  EXPECT_TRUE(registry.duplicatePages.IgnoreCase && registry.duplicatePages.IgnoreLines &&
              registry.duplicatePages.IgnorePunt);
}

TEST_F(SettingsRegistryTest, WatermarkOnlyFileKeepsItsSectionThroughLoadAndSave) {
  WriteWatermarkOnlyFile();
  CSettingsRegistry registry;
  EXPECT_TRUE(registry.LoadAtStart(path_));
  // The file has no PDFPortfolioCommand or ExtractMetadata section, so those jobs take their read
  // defaults (no cover page, extract-files task, empty prefix) rather than the initial values of a
  // first start.
  EXPECT_FALSE(registry.portfolioJob.CreateCoverPage);
  EXPECT_EQ(registry.portfolioJob.Task, CJobSettings::kTaskExtractFiles);
  EXPECT_EQ(registry.metadataJob.BatesNumbering.Prefix, "");
  // A missing DuplicatePages section still gives the default-constructed options.
  EXPECT_EQ(registry.duplicatePages, CDuplicatePagesOptions());
  // The loaded keys count over the defaults.
  const auto values = CWatermarkSettings::Read(registry.watermark.Settings());
  EXPECT_EQ(values.srcText, "Exhibit {filename}");
  EXPECT_EQ(values.fontSize, 12);
  // units is not in the file, so it keeps its default of 2.
  EXPECT_EQ(values.units, 2);

  EXPECT_TRUE(registry.SaveAtUnload(path_));
  Cabinet file = ReadFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(SortedKeys(file.get()),
            (std::vector<std::string>{"AddWatermark", "DuplicatePages", "ExtractMetadata", "PDFPortfolioCommand"}));
  host::Cabinet section = Support().CabGetCab(file.get(), "AddWatermark");
  ASSERT_NE(section, nullptr);
  // The unchanged section is written back with exactly the three keys it was loaded with;
  // read-default keys such as units are not added.
  EXPECT_EQ(SortedKeys(section), (std::vector<std::string>{"FONT_SIZE", "HostOnlyKey", "SRCTEXT"}));
  EXPECT_EQ(Support().CabGetText(section, "SRCTEXT", ""), "Exhibit {filename}");
  EXPECT_EQ(Support().CabGetReal(section, "FONT_SIZE", 0), 12);
  EXPECT_EQ(Support().CabGetInt(section, "HostOnlyKey", 0), 7);
}

TEST_F(SettingsRegistryTest, ChangedWatermarkSettingsAreSavedWhole) {
  WriteWatermarkOnlyFile();
  CSettingsRegistry registry;
  registry.LoadAtStart(path_);
  // Edits a copy of the loaded settings and hands it to Replace.
  host::Cabinet edited = Support().CabDuplicate(registry.watermark.Settings());
  Support().CabPutReal(edited, "FONT_SIZE", 20);
  registry.watermark.Replace(edited);
  ASSERT_TRUE(registry.SaveAtUnload(path_));

  Cabinet file = ReadFile();
  ASSERT_TRUE(file);
  host::Cabinet section = Support().CabGetCab(file.get(), "AddWatermark");
  ASSERT_NE(section, nullptr);
  const auto values = CWatermarkSettings::Read(section);
  EXPECT_EQ(values.fontSize, 20);
  EXPECT_EQ(values.srcText, "Exhibit {filename}");
  EXPECT_EQ(Support().CabGetInt(section, "HostOnlyKey", 0), 7);
  // After Replace the section is written whole: ROTATION, absent from the file, reads 0 rather
  // than the -5 fallback. HostOnlyKey survives because the edited copy was duplicated from the
  // loaded section.
  EXPECT_EQ(Support().CabGetInt(section, "ROTATION", -5), 0);
}

TEST_F(SettingsRegistryTest, RecordsSurviveARestart) {
  CSettingsRegistry registry;
  registry.LoadAtStart(path_);
  // Each input file carries a list of numbers, one of them empty, to check that empty lists also
  // survive.
  registry.portfolioJob.InputFiles = {{"/in/a.pdf", {12, 4, 9}}, {"/in/b.pdf", {}}, {"/in/c.pdf", {31}}};
  registry.portfolioJob.CoverPageType = CJobSettings::kCoverPageNumber;
  registry.metadataJob.Task = CJobSettings::kTaskExportMetadata;
  registry.metadataJob.OutputFolder = "/out/metadata/";
  registry.duplicatePages.IgnoreLines = false;
  registry.duplicatePages.MaxDiff = 5;
  registry.duplicatePages.Mode = CDuplicatePagesOptions::kModeText;
  ASSERT_TRUE(registry.SaveAtUnload(path_));

  CSettingsRegistry next;
  ASSERT_TRUE(next.LoadAtStart(path_));
  EXPECT_EQ(next.portfolioJob.InputFiles, registry.portfolioJob.InputFiles);
  EXPECT_EQ(next.portfolioJob.CoverPageType, CJobSettings::kCoverPageNumber);
  EXPECT_EQ(next.metadataJob.Task, CJobSettings::kTaskExportMetadata);
  EXPECT_EQ(next.metadataJob.OutputFolder, "/out/metadata/");
  // The metadata job's input files were never set, so they read back empty.
  EXPECT_TRUE(next.metadataJob.InputFiles.empty());
  EXPECT_EQ(next.duplicatePages, registry.duplicatePages);
}

TEST_F(SettingsRegistryTest, UnreadableFileLeavesInitialValues) {
  fs::create_directories(fs::path(path_).parent_path());
  {
    // Bytes that do not parse as a settings file.
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fputs("not a cabinet", f);
    std::fclose(f);
  }
  CSettingsRegistry registry;
  registry.LoadAtStart(path_);
  EXPECT_TRUE(registry.portfolioJob.CreateCoverPage);
  EXPECT_EQ(registry.portfolioJob.Task, CJobSettings::kTaskConvertToPDF);
  EXPECT_EQ(registry.duplicatePages, CDuplicatePagesOptions());
  EXPECT_TRUE(registry.watermark.Exists());

  // Unloading replaces the unreadable file with a whole one.
  EXPECT_TRUE(registry.SaveAtUnload(path_));
  Cabinet file = ReadFile();
  ASSERT_TRUE(file);
  // The whole file holds all four sections.
  EXPECT_EQ(SortedKeys(file.get()).size(), 4u);
}

}  // namespace
}  // namespace tessarin
