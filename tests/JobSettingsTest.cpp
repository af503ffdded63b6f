/*
 * Tests how CJobSettings is written to and read back from host cabinets, which are key/value
 * stores that can nest further cabinets. Each test fixture first switches to the real host, and
 * cabinets are created through the host support table and owned by a unique_ptr that destroys
 * them. Round trips are checked by saving a record, loading it, saving the loaded copy again and
 * comparing the two cabinets structurally with SameCabinet. Other tests cover the read defaults
 * for empty or null cabinets, the task rules, Copy, and the layout of the InputFiles list
 * including its shared "Ordering".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CJobSettings.h"
#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

// Dereferences the host's support table, so it must only be called after SetUp has run
// UseRealHost; every cabinet helper below goes through it.
host::SupportTable& Support() { return *host::Tables().support; }

struct CabinetDeleter {
  // Lets unique_ptr free a cabinet through the host; a cabinet handed to another cabinet with
  // CabPutCab is release()d first so this deleter does not destroy it.
  void operator()(host::Cabinet cabinet) const { Support().CabDestroy(cabinet); }
};
using Cabinet = std::unique_ptr<host::HostCabinetTag, CabinetDeleter>;

Cabinet NewCabinet() { return Cabinet(Support().CabNew()); }

// Same keys, types and values, nested cabinets included.
bool SameCabinet(host::Cabinet a, host::Cabinet b, std::string& difference) {
  auto keysA = Support().CabKeys(a);
  auto keysB = Support().CabKeys(b);
  std::sort(keysA.begin(), keysA.end());
  std::sort(keysB.begin(), keysB.end());
  if (keysA != keysB) {
    difference = "key sets differ";
    return false;
  }
  for (const auto& key : keysA) {
    const auto type = Support().CabGetType(a, key);
    bool same = type == Support().CabGetType(b, key);
    if (same && type == host::CabValueType::Cabinet) {
      // A nested mismatch fills difference first, and the outer level then leaves it alone, so the
      // innermost key (or "key sets differ") is what gets reported.
      same = SameCabinet(Support().CabGetCab(a, key), Support().CabGetCab(b, key), difference);
    } else if (same) {
      // Reads the value through all four typed getters with the same fallbacks, so no branch on
      // the stored type is needed; equal types were already checked above.
      same = Support().CabGetBool(a, key, false) == Support().CabGetBool(b, key, false) &&
             Support().CabGetInt(a, key, 0) == Support().CabGetInt(b, key, 0) &&
             Support().CabGetText(a, key, "") == Support().CabGetText(b, key, "") &&
             Support().CabGetReal(a, key, 0) == Support().CabGetReal(b, key, 0);
    }
    if (!same) {
      // Keeps a message set by a nested call, and otherwise names the key at this level.
      if (difference.empty()) difference = key;
      return false;
    }
  }
  return true;
}

class JobSettingsTest : public ::testing::Test {
 protected:
  // Every test here and in InputListTest uses the real host, so the cabinet calls exercise the
  // actual storage.
  void SetUp() override { testing::UseRealHost(); }
};

// Every persistent field set away from both its initial value and its read
// default, so that a key that is not written or not read shows up.
CJobSettings UnusualRecord() {
  CJobSettings job;
  job.OutputFolder = "/cases/out/";
  job.RunMinimized = true;
  job.ProcessAttachments = false;
  job.ConvertAttachmentsToPDF = false;
  job.DeleteLinksAndAttachments = true;
  job.ProcessFilesSeparately = true;
  job.AppendToParent = true;
  job.ConvertUnknownFilesAsText = false;
  job.ExpandArchives = false;
  job.MaxExpansionRatio = 250;
  job.MaxArchiveNesting = 4;
  job.RemoveDuplicateAttachments = false;
  job.MSGviaRTF = false;
  job.InsertStubPages = false;
  job.CreateCoverPage = true;
  job.OutputCSVinMasterFileFormat = true;
  job.InsertCoverPages = true;
  job.CoverPageType = CJobSettings::kCoverPageNumber;
  job.CopyDidNotConvertFilesToSpecialFolder = true;
  job.DidNotConvertFolder = "/cases/failed";
  // A non-empty list, so that a loader that drops the list shows up as a difference.
  job.CustomDoNotConvertExtensions = {"exe", "dll"};
  job.ExecuteJavaScript = true;
  job.JavaScriptCode = "app.alert(\"Grüße\");\r\nthis.dirty = false;";
  job.MaxFilenameLength = 120;
  job.Task = CJobSettings::kTaskTIFFAndText;
  job.MergeOutput = true;
  job.IncludeAttachmentsIntoMerge = false;
  job.OpenMergedFilesInViewer = true;
  job.ShowMergeErrors = true;
  job.SaveMergeIntoFile = true;
  job.DeleteExtractedFilesAfterMerge = true;
  job.ConvertToTIFF = true;
  job.ExportPDFToText = true;
  job.ExportConcordance = true;
  job.CreateLoadFile = false;
  job.CreateCasemapLoadFiles = false;
  job.FlattenPDF = true;
  job.MergeFilePath = "/cases/out/Converted To PDF.pdf";
  job.OutputPDFFilename = "Merged.pdf";
  job.OutputReportFilename = "Report.htm";
  job.TIFFFilePrefix = "Pages.pdf";
  job.CaseMapLoadFile = "CaseMap.txt";
  // One input with an ordering, one with none and one holding the largest 32-bit value, so that
  // the widest number survives. The orderings differ, so no shared "Ordering" applies.
  job.InputFiles = {{"/in/a.pdf", {7, 3}}, {"/in/b.pdf", {}}, {"/in/c.pdf", {4294967295u}}};
  job.BatesNumbering = {9, 500, "ABC", "-X"};
  job.RenamingOptions.AutoNumberEmails = true;
  job.RenamingOptions.AutoNumberAttachments = true;
  job.RenamingOptions.StartingNumber = 40;
  job.RenamingOptions.FieldSeparator = "-";
  job.RenamingOptions.PrefixForEmails = "MAIL";
  job.RenamingOptions.PrefixForAttachments = "ATT";
  job.RenamingOptions.RenameFiles = true;
  job.RenamingOptions.RenameAttachments = true;
  job.RenamingOptions.NameParts = {"<Subject>", " from ", "<From>"};
  job.RenamingOptions.DateFormat = 11;
  // All six bookmarking fields are given non-default values, which the reset test below relies on.
  job.BookmarkingOptions = {false, "EXHIBIT", false, "Att.", CBookmarkingOptions::kNameFromFileName, 99};
  return job;
}

TEST_F(JobSettingsTest, EveryPersistentFieldSurvivesSaveAndLoad) {
  const CJobSettings original = UnusualRecord();
  Cabinet first = NewCabinet();
  SaveJobSettings(original, first.get());

  CJobSettings loaded;
  LoadJobSettings(loaded, first.get());
  // These fields are checked directly because a loader that drops them would also be caught by the
  // cabinet comparison, but the message would be less clear.
  EXPECT_EQ(loaded.CoverPageType, CJobSettings::kCoverPageNumber);
  EXPECT_EQ(loaded.JavaScriptCode, original.JavaScriptCode);
  EXPECT_EQ(loaded.InputFiles, original.InputFiles);
  EXPECT_EQ(loaded.BatesNumbering, original.BatesNumbering);
  EXPECT_EQ(loaded.RenamingOptions, original.RenamingOptions);
  EXPECT_EQ(loaded.BookmarkingOptions, original.BookmarkingOptions);

  Cabinet second = NewCabinet();
  // Saving the loaded record again and comparing the two cabinets catches any field that is
  // written but not read, or read into the wrong member.
  SaveJobSettings(loaded, second.get());
  std::string difference;
  EXPECT_TRUE(SameCabinet(first.get(), second.get(), difference)) << difference;
}

TEST_F(JobSettingsTest, SaveEmptiesTheCabinetFirst) {
  Cabinet section = NewCabinet();
  // A key that SaveJobSettings never writes, so it can only disappear if the save clears the
  // cabinet first.
  Support().CabPutInt(section.get(), "Stale", 1);
  SaveJobSettings(CJobSettings(), section.get());
  EXPECT_FALSE(Support().CabKnown(section.get(), "Stale"));
  EXPECT_TRUE(Support().CabKnown(section.get(), "CreateCoverPage"));
}

// Each row pairs a field's constructor value with the value loaded from an empty cabinet. Where
// the two differ, a missing key is not read as the constructor value.
TEST_F(JobSettingsTest, InitialValuesDifferFromReadDefaultsWhereTheTableSaysSo) {
  struct Case {
    const char* name;
    bool CJobSettings::*member;
    bool initial;
    bool read;
  };
  const Case cases[] = {
      {"CreateCoverPage", &CJobSettings::CreateCoverPage, true, false},
      {"ConvertUnknownFilesAsText", &CJobSettings::ConvertUnknownFilesAsText, false, true},
      {"RemoveDuplicateAttachments", &CJobSettings::RemoveDuplicateAttachments, false, true},
      {"DeleteExtractedFilesAfterMerge", &CJobSettings::DeleteExtractedFilesAfterMerge, true, false},
      {"ExportPDFToText", &CJobSettings::ExportPDFToText, true, false},
      {"FlattenPDF", &CJobSettings::FlattenPDF, true, false},
      {"ProcessAttachments", &CJobSettings::ProcessAttachments, true, true},
      {"IncludeAttachmentsIntoMerge", &CJobSettings::IncludeAttachmentsIntoMerge, true, true},
      {"CreateLoadFile", &CJobSettings::CreateLoadFile, true, true},
      {"MergeOutput", &CJobSettings::MergeOutput, false, false},
  };
  const CJobSettings fresh;
  // Loading into the unusual record rather than a fresh one proves that missing keys overwrite
  // fields instead of leaving them as they were.
  CJobSettings read = UnusualRecord();
  Cabinet empty = NewCabinet();
  LoadJobSettings(read, empty.get());
  for (const auto& c : cases) {
    EXPECT_EQ(fresh.*c.member, c.initial) << c.name;
    EXPECT_EQ(read.*c.member, c.read) << c.name;
  }
  EXPECT_EQ(fresh.Task, CJobSettings::kTaskConvertToPDF);
  EXPECT_EQ(read.Task, CJobSettings::kTaskExtractFiles);
  EXPECT_EQ(fresh.BatesNumbering.Prefix, "A");
  EXPECT_EQ(read.BatesNumbering.Prefix, "");
  EXPECT_EQ(read.BatesNumbering.NumDigits, 6);
  EXPECT_EQ(read.CoverPageType, CJobSettings::kCoverPageFileName);
  EXPECT_EQ(read.MaxFilenameLength, 64);
  EXPECT_EQ(read.MaxExpansionRatio, 100);
  EXPECT_EQ(read.MaxArchiveNesting, 16);
  EXPECT_EQ(read.OutputReportFilename, "PDF Portfolio Extraction Report.htm");
  EXPECT_EQ(read.OutputPDFFilename, "Converted To PDF.pdf");
  EXPECT_TRUE(read.InputFiles.empty());
  EXPECT_TRUE(read.CustomDoNotConvertExtensions.empty());
  EXPECT_EQ(read.BookmarkingOptions, CBookmarkingOptions());
  EXPECT_EQ(read.RenamingOptions, CRenamingOptions());

  CJobSettings fromNull = UnusualRecord();
  // A null cabinet is handled like an empty one. The read defaults replace the unusual values, for
  // example Task becomes kTaskExtractFiles.
  LoadJobSettings(fromNull, nullptr);
  EXPECT_FALSE(fromNull.CreateCoverPage);
  EXPECT_EQ(fromNull.Task, CJobSettings::kTaskExtractFiles);
}

TEST_F(JobSettingsTest, MissingBookmarkingCabinetResetsAllSix) {
  CJobSettings job = UnusualRecord();
  Cabinet section = NewCabinet();
  SaveJobSettings(job, section.get());
  // With the whole nested bookmarking cabinet gone, loading must not keep the six unusual values
  // from UnusualRecord.
  Support().CabRemove(section.get(), CBookmarkingOptions::kKey);
  LoadJobSettings(job, section.get());
  EXPECT_EQ(job.BookmarkingOptions, CBookmarkingOptions());

  // A nested cabinet with only some keys keeps the initial values of the rest.
  Cabinet nested = NewCabinet();
  Support().CabPutText(nested.get(), "DocPrefix", "EX");
  // Starts from the unusual values so that a field not reset back to its default would differ from
  // expected.
  CBookmarkingOptions partial = UnusualRecord().BookmarkingOptions;
  partial.LoadFrom(nested.get());
  CBookmarkingOptions expected;
  expected.DocPrefix = "EX";
  EXPECT_EQ(partial, expected);
}

TEST_F(JobSettingsTest, DateFormatOutsideItsRangeReadsAsTheFirst) {
  // 0, 12 and -3 all lie outside the 1 to 11 range; each one reads back as format 1.
  for (const std::int32_t stored : {0, 12, -3}) {
    Cabinet nested = NewCabinet();
    Support().CabPutInt(nested.get(), "DateFormat", stored);
    CRenamingOptions options;
    options.LoadFrom(nested.get());
    EXPECT_EQ(options.DateFormat, 1) << stored;
  }
  EXPECT_STREQ(CRenamingOptions::DateFormatLabel(1), "YYYYMMDD HHMMSS");
  EXPECT_STREQ(CRenamingOptions::DateFormatLabel(11), "YYYYMMDD HHMM");
  // 12 is one past the last label, so no label exists for it.
  EXPECT_EQ(CRenamingOptions::DateFormatLabel(12), nullptr);
}

TEST_F(JobSettingsTest, TaskRules) {
  // 'T' forced true, 'F' forced false, '=' unchanged, 'P' = ProcessAttachments.
  struct Field {
    const char* name;
    bool CJobSettings::*member;
    // One character per task index. For example, CreateLoadFile "FTFT" under task 1 is forced true
    // whatever its starting value was.
    const char* byTask;  // tasks 0 to 3
  };
  const Field fields[] = {
      {"MergeOutput", &CJobSettings::MergeOutput, "TFFF"},
      {"IncludeAttachmentsIntoMerge", &CJobSettings::IncludeAttachmentsIntoMerge, "PFFF"},
      {"ConvertToTIFF", &CJobSettings::ConvertToTIFF, "FFFF"},
      {"CreateLoadFile", &CJobSettings::CreateLoadFile, "FTFT"},
      {"ExportConcordance", &CJobSettings::ExportConcordance, "FFFT"},
      {"DeleteLinksAndAttachments", &CJobSettings::DeleteLinksAndAttachments, "==FF"},
      {"DeleteExtractedFilesAfterMerge", &CJobSettings::DeleteExtractedFilesAfterMerge, "TF=T"},
      {"InsertCoverPages", &CJobSettings::InsertCoverPages, "=F=F"},
      {"AppendToParent", &CJobSettings::AppendToParent, "F=FF"},
      {"ExportPDFToText", &CJobSettings::ExportPDFToText, "FFFF"},
  };
  // Tasks 4 and -1 are outside the table, and the test expects them to leave every field
  // unchanged.
  for (std::int32_t task : {0, 1, 2, 3, 4, -1}) {
    for (const bool start : {false, true}) {
      for (const bool processAttachments : {false, true}) {
        CJobSettings job;
        // Every field starts at the same value, so an '=' rule can be told apart from a forced
        // value.
        for (const auto& field : fields) job.*field.member = start;
        job.ProcessAttachments = processAttachments;
        job.Task = task;
        job.ApplyTaskRules();
        for (const auto& field : fields) {
          const char rule = task >= 0 && task <= 3 ? field.byTask[task] : '=';
          // Example: IncludeAttachmentsIntoMerge under task 0 has rule 'P', so it ends up equal to
          // processAttachments whatever start was.
          const bool expected = rule == 'T' || (rule == '=' && start) || (rule == 'P' && processAttachments);
          EXPECT_EQ(job.*field.member, expected)
              << field.name << " task " << task << " start " << start << " attachments " << processAttachments;
        }
        // The rules read ProcessAttachments but must never change it.
        EXPECT_EQ(job.ProcessAttachments, processAttachments);
      }
    }
  }
}

TEST_F(JobSettingsTest, CopyTakesPersistentFieldsAndInputs) {
  CJobSettings copy;
  copy.Copy(UnusualRecord());
  Cabinet expected = NewCabinet();
  Cabinet actual = NewCabinet();
  // Comparing the saved forms means Copy is checked against exactly the fields SaveJobSettings
  // writes.
  SaveJobSettings(UnusualRecord(), expected.get());
  SaveJobSettings(copy, actual.get());
  std::string difference;
  EXPECT_TRUE(SameCabinet(expected.get(), actual.get(), difference)) << difference;
}

// The input list as a reader that knows one "Ordering" list sees it, and as
// written by such a writer.
class InputListTest : public JobSettingsTest {
 protected:
  // Reads the single "Ordering" number list stored in the nested InputFiles cabinet, or nothing if
  // it is absent.
  static std::vector<std::uint32_t> Shared(host::Cabinet section) {
    std::vector<std::uint32_t> ordering;
    ReadNumberList("Ordering", Support().CabGetCab(section, "InputFiles"), ordering);
    return ordering;
  }
};

TEST_F(InputListTest, SingleOrderingHoldsACommonOrderingOrNothing) {
  CJobSettings job;
  job.InputFiles = {{"/a.pdf", {5, 2}}, {"/b.pdf", {5, 2}}};
  Cabinet same = NewCabinet();
  SaveJobSettings(job, same.get());
  // Both inputs share {5, 2}, so it is stored once as the common ordering.
  EXPECT_EQ(Shared(same.get()), (std::vector<std::uint32_t>{5, 2}));
  host::Cabinet list = Support().CabGetCab(same.get(), "InputFiles");
  EXPECT_EQ(Support().CabGetInt(list, "NumItems", -1), 2);
  // Path keys are zero-based, so Path1 holds the second input.
  EXPECT_EQ(ReadText("Path1", list, ""), "/b.pdf");

  // Another input's object numbers would pick the wrong files; empty means all.
  job.InputFiles[1].ordering = {9};
  Cabinet differing = NewCabinet();
  SaveJobSettings(job, differing.get());
  // Once the orderings differ, the shared list is written empty.
  EXPECT_TRUE(Shared(differing.get()).empty());
}

TEST_F(InputListTest, ListWithOnlyTheSingleOrderingGivesItToEveryInput) {
  Cabinet section = NewCabinet();
  Cabinet list = NewCabinet();
  Support().CabPutInt(list.get(), "NumItems", 3);
  WriteText("Path0", list.get(), "/a.pdf");
  WriteText("Path2", list.get(), "/c.pdf");       // Path1 missing: skipped
  WriteText("Path3", list.get(), "/beyond.pdf");  // past NumItems
  WriteNumberList("Ordering", list.get(), {8, 1});
  // release() hands the list to the section; the section now owns it.
  Support().CabPutCab(section.get(), "InputFiles", list.release());

  CJobSettings job;
  LoadJobSettings(job, section.get());
  // Path1 is missing and Path3 lies past NumItems, so only two inputs load, and each one receives
  // the shared ordering {8, 1}.
  const std::vector<CInputPortfolioDescription> expected = {{"/a.pdf", {8, 1}}, {"/c.pdf", {8, 1}}};
  EXPECT_EQ(job.InputFiles, expected);
}

TEST_F(InputListTest, DamagedCountDoesNotHang) {
  Cabinet section = NewCabinet();
  Cabinet list = NewCabinet();
  // The largest int32 count; the loader has to finish without working through that many indexes.
  Support().CabPutInt(list.get(), "NumItems", 2147483647);
  WriteText("Path0", list.get(), "/a.pdf");
  // "Path00" would be index 0 if its digits were parsed as a number, but the test requires that it
  // is not read as an input.
  WriteText("Path00", list.get(), "/not-an-index.pdf");
  Support().CabPutCab(section.get(), "InputFiles", list.release());

  CJobSettings job;
  LoadJobSettings(job, section.get());
  ASSERT_EQ(job.InputFiles.size(), 1u);
  EXPECT_EQ(job.InputFiles[0].path, "/a.pdf");
}

}  // namespace
}  // namespace tessarin
