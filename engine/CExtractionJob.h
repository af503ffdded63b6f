// One conversion job from start to end: every input is opened, its files and
// attachments are extracted and reported, and at the end the job merges,
// exports and writes its load file as its task asks, then cleans up.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/CCombineEntry.h"
#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobSettings.h"
#include "engine/CProcessingReport.h"
#include "engine/DatLoadFile.h"
#include "engine/TiffTextExport.h"
#include "host/ViewTable.h"

namespace tessarin {

class CAcrobatDoc;
class InputTables;
class ShardNames;

// What the command handlers read after a run.
struct CJobResult {
  // The job went to its end and wrote its job-wide outputs (reports, load
  // file, merged PDF); false when it could not start, one of those failed,
  // or it was cancelled.
  bool success = false;
  int totalFiles = 0;
  int totalAttachments = 0;
  int inputs = 0;
  // Inputs that could not be opened or processed at all.
  int failedInputs = 0;
  // Files, attachments or outputs that failed while the job went on; each
  // has its report row.
  int failedItems = 0;
  // Stopped by the cancel check; inputsReached inputs were begun, and the
  // totals count what they gave.
  bool canceled = false;
  int inputsReached = 0;
  std::string reportPath;

  // Failed when the job did not succeed or no input could be done, Partial
  // when some inputs or items failed, Succeeded otherwise.
  host::CommandStatus Status() const;
  void Add(const CJobResult& other);
  // The inputs an end message counts: those reached when cancelled.
  int InputsDone(int inputs) const { return canceled ? inputsReached : inputs; }
  // question, the failure form of an end message ("An error occured...\n
  // counts..."), with its first line saying the job was cancelled when it
  // was.
  std::string EndQuestion(const std::string& question) const;
};

// Runs the job of the record's task: extraction for tasks 0, 1 and 3.
// Answers the result; a host error or a cancel ends the job at its clean-up
// with success false.
CJobResult RunJob(CJobSettings& settings);

// The temporary folder of the conversion jobs ("Norvane/TSTemp/" under the
// local application-data folder), with a trailing '/'; empty when unknown.
std::string TemporaryFolder();

class CExtractionJob {
 public:
  explicit CExtractionJob(CJobSettings& settings);
  ~CExtractionJob();
  CExtractionJob(const CExtractionJob&) = delete;
  CExtractionJob& operator=(const CExtractionJob&) = delete;

  CJobResult Run();

 private:
  CJobResult RunSeparately();
  bool RunExtraction();
  void Reset();
  bool PrepareOutputs();
  void ProcessInput(std::size_t index);
  // Expands compound files and renames, as the settings ask.
  void ExpandAndRename(std::vector<CEmbeddedFileInfo>& files);
  bool ExtractInput(CAcrobatDoc& document, const CInputPortfolioDescription& input,
                    std::vector<CEmbeddedFileInfo>& files);
  void MakeInputTheOnlyFile(CAcrobatDoc& document, const std::string& inputPath, std::vector<CEmbeddedFileInfo>& files);
  void ProcessTopLevelFile(CEmbeddedFileInfo& file, const std::string& inputPath, InputTables& tables);
  bool ProcessAttachment(CEmbeddedFileInfo& attachment, std::size_t position, const CEmbeddedFileInfo& parent,
                         const std::string& inputPath, InputTables& tables, int datParent);
  void ReplaceIfNotInsertable(CEmbeddedFileInfo& attachment);
  bool CreateStubPage(const CEmbeddedFileInfo& attachment, std::string& path, bool didNotConvert, std::string& failure);
  void ReportStubFailure(const std::string& failure);
  CCombineEntry MergeEntry(const std::string& path, const std::string& number, const std::string& bookmarkTitle) const;
  std::string AttachmentBookmarkTitle(const CEmbeddedFileInfo& attachment, std::size_t position) const;
  void AppendAttachmentsToParent(const CEmbeddedFileInfo& parent, const CCombineEntry& parentEntry,
                                 std::size_t extractedBefore);
  void RunScript(const CEmbeddedFileInfo& file, const std::string& parentPath, int attachments);
  void MergeAll();
  void AfterAllInputs();
  void CleanUp();
  void StepProgress(std::int32_t value, bool withCancel);
  // Asks the cancel check once a cancel has not been seen yet; true from
  // then on.
  bool CheckCancel();
  // Rows for extracted files left unprocessed by a cancel: on disk, so
  // listed, but neither converted nor merged.
  void ReportUnprocessed(const std::vector<CEmbeddedFileInfo*>& attachments, std::size_t from,
                         const CEmbeddedFileInfo& parent, const std::string& inputPath, InputTables& tables);
  void SetProgressText(const std::string& text);
  void SetProgressDuration(std::int32_t duration);
  void WriteLoadFile();
  // The DAT load file: documents join the current family as their report
  // rows are written; an extraction writes each family when it ends, a TIFF
  // and text export keeps them until its pages have labelled them.
  bool WritesDat() const;
  void AddDatDocument(const CEmbeddedFileInfo& record, int parent);
  void EndDatFamily();
  void WriteExportedDat(const std::vector<TiffTextExport::ExportedDocument>& exported);
  bool OpenDat(const std::string& folder);
  void WriteCoverPage();
  std::string BookmarkTitle(const CEmbeddedFileInfo& file) const;
  std::string CoverPageText(const CEmbeddedFileInfo& file);
  bool CopyAside(const CEmbeddedFileInfo& attachment, std::string& target, int& error) const;
  void ReportCopyAside(const std::string& original, const CEmbeddedFileInfo& attachment);
  // A job-wide output (report, table, load file, cover page, export file)
  // could not be written: the job fails. An item's output (an extracted or
  // converted file, a page file) could not be written: the item fails and
  // the job goes on. Both are named on the log and, at the end, to the user.
  void OutputFailed(const std::string& failure);
  void ItemFailed(const std::string& failure);
  void ShowWriteFailures();
  bool IsExcluded(const std::string& extension) const;
  void EmptyTemporaryFolder();

  CJobSettings& settings_;
  // Run-time state.
  std::string outputFolder_;
  std::string extractionFolder_;
  std::string loadFilePath_;
  int totalFiles_ = 0;
  int totalAttachments_ = 0;
  int converted_ = 0;
  int notConverted_ = 0;
  int notInsertable_ = 0;
  int duplicates_ = 0;
  int coverPageCounter_ = 0;
  // The merge entries of the inputs before the first of this run's (a
  // shard's): document numbers go on from them.
  long long entriesBefore_ = 0;
  long long NextEntryNumber() const { return entriesBefore_ + static_cast<long long>(mergeList_.size()) + 1; }
  std::vector<std::string> allExtractedFiles_;
  std::vector<std::string> compoundFiles_;
  std::vector<CCombineEntry> mergeList_;
  // The current top-level file's converted attachments to append to it.
  std::vector<CCombineEntry> appendList_;
  std::vector<std::string> columns_;
  CProcessingReport report_;
  // In a shard: the names its inputs' files take.
  std::unique_ptr<ShardNames> shardNames_;
  std::time_t started_ = 0;
  bool result_ = true;
  int failedInputs_ = 0;
  int failedItems_ = 0;
  // Once set, the job lists what is on disk and stops after the input.
  bool canceled_ = false;
  int inputsReached_ = 0;
  // Files that could not be written, each naming the file and the reason:
  // the job's own outputs, then the items'.
  std::vector<std::string> outputFailures_;
  std::vector<std::string> itemFailures_;
  bool loadFileWritten_ = false;
  struct DatEntry {
    DatDocument document;
    // What the TIFF and text export takes for it: the PDF it became.
    std::string exportPath;
  };
  std::vector<DatEntry> datFamily_;
  std::vector<std::vector<DatEntry>> datFamilies_;
  CDatLoadFile dat_;
  long long datDocuments_ = 0;
  std::int32_t progressValue_ = 0;
  const host::ProgressMonitor* monitor_ = nullptr;
  void* monitorData_ = nullptr;
  const host::CancelCheck* cancel_ = nullptr;
  void* cancelData_ = nullptr;
};

}  // namespace tessarin
