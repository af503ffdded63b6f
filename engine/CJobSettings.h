// The job record: everything that decides what a conversion job does, as
// remembered between runs. Two live while the host runs (the portfolio
// commands' and the metadata export's); each command edits a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CBatesNumberingOptions.h"
#include "engine/CBookmarkingOptions.h"
#include "engine/CInputPortfolioDescription.h"
#include "engine/CRenamingOptions.h"
#include "plugin/frame/COcrOptions.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {

class CJobSettings : public SettingsRecord {
 public:
  static constexpr std::int32_t kTaskConvertToPDF = 0;
  static constexpr std::int32_t kTaskExtractFiles = 1;
  static constexpr std::int32_t kTaskExportMetadata = 2;
  static constexpr std::int32_t kTaskTIFFAndText = 3;

  static constexpr std::int32_t kCoverPageBlank = 0;
  static constexpr std::int32_t kCoverPageFileName = 1;
  static constexpr std::int32_t kCoverPageNumber = 2;

  // Persistent fields, named by their keys, holding their initial values (a
  // new installation's). Reading an existing section uses other defaults
  // for some of them (see LoadJobSettings).
  std::string OutputFolder;
  bool RunMinimized = false;
  bool ProcessAttachments = true;
  bool ConvertAttachmentsToPDF = true;
  bool DeleteLinksAndAttachments = false;
  bool ProcessFilesSeparately = false;
  bool AppendToParent = false;
  bool ConvertUnknownFilesAsText = false;
  bool ExpandArchives = true;
  // Bounds on expanding archives: the bytes one archive may unpack to, as a
  // multiple of its size, and how many levels of archives in archives are
  // opened.
  std::int32_t MaxExpansionRatio = 100;
  std::int32_t MaxArchiveNesting = 16;
  bool RemoveDuplicateAttachments = false;
  bool MSGviaRTF = true;
  bool InsertStubPages = true;
  bool CreateCoverPage = true;
  bool OutputCSVinMasterFileFormat = false;
  bool InsertCoverPages = false;
  std::int32_t CoverPageType = kCoverPageFileName;
  bool CopyDidNotConvertFilesToSpecialFolder = false;
  std::string DidNotConvertFolder;
  std::vector<std::string> CustomDoNotConvertExtensions;  // without the dot
  bool ExecuteJavaScript = false;
  std::string JavaScriptCode;
  std::int32_t MaxFilenameLength = 64;
  std::int32_t Task = kTaskConvertToPDF;
  bool MergeOutput = false;
  bool IncludeAttachmentsIntoMerge = true;
  bool OpenMergedFilesInViewer = false;
  bool ShowMergeErrors = false;
  bool SaveMergeIntoFile = false;
  bool DeleteExtractedFilesAfterMerge = true;
  bool ConvertToTIFF = false;
  bool ExportPDFToText = true;
  bool ExportConcordance = false;
  bool CreateLoadFile = true;
  bool CreateCasemapLoadFiles = true;
  bool FlattenPDF = true;
  // A DAT load file of the documents, with the custodian it names (extract
  // and TIFF/text).
  bool CreateDatLoadFile = false;
  std::string Custodian;
  std::string MergeFilePath;
  std::string OutputPDFFilename = "Converted To PDF.pdf";
  std::string OutputReportFilename = "PDF Portfolio Extraction Report.htm";
  std::string TIFFFilePrefix = "TIFF Export.pdf";
  std::string CaseMapLoadFile = "CaseMapLoadFile.txt";
  std::vector<CInputPortfolioDescription> InputFiles;
  CBatesNumberingOptions BatesNumbering;
  COcrOptions Ocr;  // TIFF and text export
  CRenamingOptions RenamingOptions;
  CBookmarkingOptions BookmarkingOptions;

  // Copies every persistent field and the input list from `from`; run-time
  // state stays as it is.
  void Copy(const CJobSettings& from);

  // Forces the fields that depend on Task; a task outside 0 to 3 changes
  // nothing.
  void ApplyTaskRules();

  void LoadFrom(host::Cabinet section) override;
  void SaveTo(host::Cabinet section) const override;
};

// Fills record from a job section; every absent key takes its read default,
// and a null section reads as an empty one. Raises host errors.
void LoadJobSettings(CJobSettings& record, host::Cabinet cabinet);

// Empties cabinet, then puts every persistent field into it, the nested
// records as nested cabinets. The input list keeps one ordering per input
// ("Ordering%d") besides the single "Ordering" list, which holds the orderings
// when all inputs share one and is empty otherwise, so that a reader that
// knows only "Ordering" processes every file rather than the wrong ones.
// Raises host errors.
void SaveJobSettings(const CJobSettings& record, host::Cabinet cabinet);

}  // namespace tessarin
