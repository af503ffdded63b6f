/*
 * Runs the extraction tasks. RunJob applies the task rules and hands the convert, extract and TIFF
 * tasks to CExtractionJob, which runs every input as one job or, in separate mode, one sub-job per
 * input in its own folder. One job resets its state, prepares the report, load file and DAT
 * outputs, then runs ProcessInput for each input of its range, then AfterAllInputs to merge and
 * export, and always ends in CleanUp. ProcessInput extracts a PDF's or a message's files and
 * passes each top-level file with its flattened attachments through ProcessTopLevelFile and
 * ProcessAttachment. These fill shared state: counters, allExtractedFiles_, mergeList_,
 * appendList_ and the DAT family. A cancel becomes a host error, thrown by RaiseCancel and caught
 * in RunExtraction.
 */
#include "engine/CExtractionJob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "document/CombineJob.h"
#include "engine/CompoundFiles.h"
#include "engine/CoverPage.h"
#include "engine/FileRenamer.h"
#include "engine/InputTables.h"
#include "engine/LoadFile.h"
#include "engine/MessageInput.h"
#include "engine/MetadataExport.h"
#include "engine/OverviewReport.h"
#include "engine/TiffTextExport.h"
#include "engine/ShardNames.h"
#include "engine/distribute/ShardContext.h"
#include "host/Tables.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StepHostProgress.h"
#include "util/Checksums.h"
#include "util/FileOps.h"
#include "util/HostCancel.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"
#include "util/SystemPlaces.h"
#include "util/TextEncoders.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

// Also the text RunExtraction compares a caught host error against to tell a cancel from other
// stops, and the first line EndQuestion puts in place when a job was canceled.
constexpr const char* kCancelText = "Processing has been canceled by user.";
// Logged and written as a khaki row for an input the document layer could only read after
// repairing it.
constexpr const char* kRepairedInput =
    "The file is damaged: it was read from a repaired copy; the file itself is unchanged";
// Write failures named one by one at the end of a job; the rest are counted.
constexpr std::size_t kWriteFailuresShown = 10;

// Pre-order: each child followed by its own children; parents gets the
// index in out of each one's parent, parent for the list's own.
void Flatten(std::vector<CEmbeddedFileInfo>& children, std::vector<CEmbeddedFileInfo*>& out, std::vector<int>& parents,
             int parent = -1) {
  // Example: children A (holding A1) and B give out [A, A1, B] and parents [-1, 0, -1]. Each
  // parent's index is taken before its children are pushed, so it points at that parent's own
  // slot.
  for (CEmbeddedFileInfo& child : children) {
    const int index = static_cast<int>(out.size());
    out.push_back(&child);
    parents.push_back(parent);
    Flatten(child.children, out, parents, index);
  }
}

// Counts every descendant but not the owners of the list: A holding A1, which holds A2, gives
// CountTree([A]) = 1 + (1 + 0) + ... = 3. An empty list gives 0.
int CountTree(const std::vector<CEmbeddedFileInfo>& children) {
  int count = 0;
  for (const CEmbeddedFileInfo& child : children) count += 1 + CountTree(child.children);
  return count;
}

// The error string is registered with the host before raising, so the host can show the cancel
// text. The throw after it keeps the function from returning even when the host's raise returns.
[[noreturn]] void RaiseCancel() {
  host::CoreTable& core = *host::Tables().core;
  const int code = core.RegisterErrorString(1, kCancelText);
  core.RaiseError(code);
  throw host::HostError(code, kCancelText);  // for a host whose raise returns
}

}  // namespace

// A shard's own local folder comes first. Without one, the local application data folder is used.
// An empty result means there is no temporary folder: EmptyTemporaryFolder then does nothing, and
// PrepareOutputs keeps extraction in the output folder.
std::string TemporaryFolder() {
  if (const std::string shard = distribute::ShardLocalFolder(); !shard.empty()) return shard + "Norvane/TSTemp/";
  std::string local;
  if (!LocalAppDataFolder(local) || local.empty()) return {};
  EnsureTrailingSeparator(local);
  return local + "Norvane/TSTemp/";
}

// Failed when the job itself failed or every input failed. With inputs = 3: failedInputs = 3 gives
// Failed, and failedInputs = 1 gives Partial. With no inputs counted, only success and the failure
// counts decide.
host::CommandStatus CJobResult::Status() const {
  if (!success || (inputs > 0 && failedInputs >= inputs)) return host::CommandStatus::Failed;
  if (failedInputs > 0 || failedItems > 0) return host::CommandStatus::Partial;
  return host::CommandStatus::Succeeded;
}

// On a cancel, only the first line of the question is replaced. "Done.\nOpen the report?" becomes
// the cancel text followed by "\nOpen the report?". A question without a newline comes back
// unchanged.
std::string CJobResult::EndQuestion(const std::string& question) const {
  const std::size_t lineEnd = question.find('\n');
  if (!canceled || lineEnd == std::string::npos) return question;
  return kCancelText + question.substr(lineEnd);
}

// Folds one sub-job's result into the separate-mode total. inputsReached grows by at most one per
// sub-job, and failedInputs by exactly one for a sub-job that failed or lost its input. inputs and
// success are left for RunSeparately to set.
void CJobResult::Add(const CJobResult& other) {
  totalFiles += other.totalFiles;
  totalAttachments += other.totalAttachments;
  failedItems += other.failedItems;
  canceled = canceled || other.canceled;
  inputsReached += other.inputsReached > 0 ? 1 : 0;
  // An input whose own job failed is an input not done.
  if (!other.success || other.failedInputs > 0) ++failedInputs;
}

// Task rules are applied before the switch, so they can change the task itself. An unknown task
// returns a default result without running anything.
CJobResult RunJob(CJobSettings& settings) {
  settings.ApplyTaskRules();
  switch (settings.Task) {
    case CJobSettings::kTaskConvertToPDF:
    case CJobSettings::kTaskExtractFiles:
    case CJobSettings::kTaskTIFFAndText: {
      CExtractionJob job(settings);
      return job.Run();
    }
    case CJobSettings::kTaskExportMetadata:
      return ExportPortfolioMetadata(settings);
    default:
      return CJobResult{};
  }
}

CExtractionJob::CExtractionJob(CJobSettings& settings) : settings_(settings) {}
CExtractionJob::~CExtractionJob() = default;

// inputs is the whole input list, even when a shard ran only a part of it. Status then compares
// failedInputs against that full count.
CJobResult CExtractionJob::Run() {
  if (settings_.ProcessFilesSeparately) return RunSeparately();
  CJobResult result;
  result.success = RunExtraction();
  result.totalFiles = totalFiles_;
  result.totalAttachments = totalAttachments_;
  result.inputs = static_cast<int>(settings_.InputFiles.size());
  result.failedInputs = failedInputs_;
  result.failedItems = failedItems_;
  result.canceled = canceled_;
  result.inputsReached = inputsReached_;
  result.reportPath = report_.HtmlPath();
  return result;
}

// Brings every counter and list back to its start, so nothing carries over from an earlier run.
// appendList_ is cleared per top-level file instead.
void CExtractionJob::Reset() {
  totalFiles_ = totalAttachments_ = 0;
  converted_ = notConverted_ = notInsertable_ = duplicates_ = 0;
  coverPageCounter_ = 0;
  entriesBefore_ = 0;
  // A shard numbers on from the documents of the shards before it.
  if (const distribute::ShardContext* shard = distribute::ShardContext::Current()) {
    coverPageCounter_ = static_cast<int>(shard->Before().covers);
    entriesBefore_ = static_cast<long long>(shard->Before().entries);
  }
  allExtractedFiles_.clear();
  compoundFiles_.clear();
  datFamily_.clear();
  datFamilies_.clear();
  datDocuments_ = 0;
  // Bates numbers in the DAT file continue from the documents the shards before this one labeled.
  if (const distribute::ShardContext* shard = distribute::ShardContext::Current())
    datDocuments_ = static_cast<decltype(datDocuments_)>(shard->Before().documents);
  mergeList_.clear();
  result_ = true;
  failedInputs_ = failedItems_ = 0;
  outputFailures_.clear();
  itemFailures_.clear();
  loadFileWritten_ = false;
  progressValue_ = 0;
  canceled_ = false;
  inputsReached_ = 0;
}

// Fails the whole job: the report, load file, DAT file and tables are the job's outputs.
// ItemFailed only counts, which leaves the status at Partial.
void CExtractionJob::OutputFailed(const std::string& failure) {
  result_ = false;
  outputFailures_.push_back(failure);
  LogValue("Output failed", failure);
}

// One extracted or converted file that could not be written or processed. It is counted for the
// Partial status and listed at the end.
void CExtractionJob::ItemFailed(const std::string& failure) {
  ++failedItems_;
  itemFailures_.push_back(failure);
  LogValue("Item failed", failure);
}

// One message for the whole job, so that a full disk is not one alert per
// file; the job's own outputs come first, as they decide its result.
void CExtractionJob::ShowWriteFailures() {
  // Both lists are emptied before returning, so a second call does not alert again. CleanUp and
  // RunSeparately's finish both call this.
  std::vector<std::string> failures = std::move(outputFailures_);
  failures.insert(failures.end(), itemFailures_.begin(), itemFailures_.end());
  outputFailures_.clear();
  itemFailures_.clear();
  if (failures.empty()) return;
  std::string message = "These files could not be written:";
  // Example: 13 failures list the first 10 and add "(and 3 more)".
  for (std::size_t i = 0; i < failures.size() && i < kWriteFailuresShown; ++i) message += "\n" + failures[i];
  if (failures.size() > kWriteFailuresShown)
    message += StringPrintf("\n(and %d more)", static_cast<int>(failures.size() - kWriteFailuresShown));
  host::Tables().view->Alert(message);
}

// Deleting the whole tree comes first. If that fails, every file the search returns is deleted one
// by one, so one locked file does not keep the rest on disk.
void CExtractionJob::EmptyTemporaryFolder() {
  const std::string temporary = TemporaryFolder();
  if (temporary.empty()) return;
  if (!DeleteFolderTree(temporary)) {
    std::vector<std::string> files;
    CollectFiles(temporary, "*", files, true);
    for (const std::string& file : files) DeleteFileLong(file);
  }
}

// An empty input list fails before Reset or any folder is made. The temporary folder is emptied
// before shard names are set up in it. Once outputs are prepared, CleanUp always runs, whether the
// loop finished, was canceled or failed to prepare.
bool CExtractionJob::RunExtraction() {
  if (settings_.InputFiles.empty()) return false;
  Reset();
  outputFolder_ = Trim(settings_.OutputFolder);
  EnsureTrailingSeparator(outputFolder_);
  CreateFolderTree(outputFolder_);
  EmptyTemporaryFolder();
  shardNames_ = ShardNames::ForCurrentShard(outputFolder_, TemporaryFolder());
  started_ = std::time(nullptr);
  // Only the part that writes the head of the output writes the cover page, so shards do not write
  // it once each.
  if (settings_.CreateCoverPage && distribute::WritesOutputHead()) WriteCoverPage();
  if (settings_.RunMinimized) MinimizeHostWindow();

  host::ViewTable& view = *host::Tables().view;
  monitor_ = view.GetDocProgressMonitor(&monitorData_);
  cancel_ = view.GetCancelCheck(&cancelData_);
  if (monitor_ && monitor_->beginOperation) monitor_->beginOperation(monitorData_);
  // One progress step per input. ProcessInput steps to index + 1.
  SetProgressDuration(static_cast<std::int32_t>(settings_.InputFiles.size()));
  SetProgressText("Initializing...");
  StepProgress(0, false);

  if (PrepareOutputs()) {
    try {
      // The half-open range [first, end) of input indexes that this run processes.
      const auto [first, end] = distribute::ShardInputs(settings_.InputFiles.size());
      for (std::size_t i = first; i < end; ++i) ProcessInput(i);
      AfterAllInputs();
    } catch (const host::HostError& error) {
      result_ = false;
      if (std::strcmp(error.what(), kCancelText) == 0) canceled_ = true;
      report_.Write("<h3>" + HtmlEncode(error.what()) + "</h3>\n");
      LogValue("Job stopped", error.what());
    }
  } else {
    result_ = false;
  }
  CleanUp();
  return result_;
}

bool CExtractionJob::PrepareOutputs() {
  // Extracted files go to the temporary folder only when they are deleted after the merge and that
  // folder can be created. Otherwise they land in the output folder itself.
  const std::string temporary = TemporaryFolder();
  extractionFolder_ = outputFolder_;
  if (settings_.DeleteExtractedFilesAfterMerge && !temporary.empty() && CreateFolderTree(temporary))
    extractionFolder_ = temporary;

  std::string reportPath = outputFolder_ + settings_.OutputReportFilename;
  // An existing report is never overwritten; MakeUniqueFileName gives a new name instead.
  MakeUniqueFileName(reportPath, UniqueNameStyle::Underscore);
  loadFilePath_.clear();
  if (settings_.CreateLoadFile) {
    loadFilePath_ = outputFolder_ + "LoadFile.txt";
    MakeUniqueFileName(loadFilePath_, UniqueNameStyle::Underscore);
    // Shards decide the name alike only while none of them holds it.
    if (!distribute::ShardContext::Current()) CreateEmptyFile(loadFilePath_);
  }
  // Only the extract task opens the DAT file here. The TIFF and text task opens it in
  // WriteExportedDat, once the export has labeled the pages.
  if (WritesDat() && settings_.Task == CJobSettings::kTaskExtractFiles) OpenDat(outputFolder_);
  // Without a report the job cannot run. The alert shows the report's first failure, and false
  // skips all inputs.
  if (!report_.Open(reportPath)) {
    const std::vector<std::string> failures = report_.Failures();
    host::Tables().view->Alert("Cannot create the processing report " + reportPath + "." +
                               (failures.empty() ? std::string() : "\n" + failures.front()));
    return false;
  }
  if (distribute::WritesOutputHead())
    report_.WriteHeading(static_cast<int>(settings_.InputFiles.size()), outputFolder_, settings_.CreateLoadFile,
                         loadFilePath_);
  report_.Flush();
  return true;
}

void CExtractionJob::SetProgressText(const std::string& text) {
  if (monitor_ && monitor_->setText) monitor_->setText(text, monitorData_);
}

void CExtractionJob::SetProgressDuration(std::int32_t duration) {
  if (monitor_ && monitor_->setDuration) monitor_->setDuration(duration, monitorData_);
}

// The value is stored even without a monitor. ProcessInput resets it, and ProcessTopLevelFile
// counts on from it.
void CExtractionJob::StepProgress(std::int32_t value, bool withCancel) {
  progressValue_ = value;
  if (withCancel && CheckCancel()) RaiseCancel();
  StepHostProgress(monitor_, value, monitorData_, nullptr, nullptr);
}

bool CExtractionJob::CheckCancel() {
  // Sticky: once canceled, the host's check is not asked again. The test also covers a host that
  // gives no check at all.
  if (!canceled_ && cancel_ && *cancel_ && (*cancel_)(cancelData_)) canceled_ = true;
  return canceled_;
}

void CExtractionJob::ProcessInput(std::size_t index) {
  const CInputPortfolioDescription& input = settings_.InputFiles[index];
  SetProgressText("Extracting files...");
  // Input progress is 1-based. A cancel found here raises before anything of this input is opened
  // or reported.
  StepProgress(static_cast<std::int32_t>(index + 1), true);
  inputsReached_ = static_cast<int>(index + 1);
  // These counters are per input, for WriteCounters below. Totals and failure counts run on over
  // the whole job.
  converted_ = notConverted_ = notInsertable_ = 0;
  struct NamingInput {
    ShardNames* names;
    // Marks shard naming as busy with an input for exactly this call. The destructor also clears
    // the mark when RaiseCancel throws out of the function.
    explicit NamingInput(ShardNames* shardNames) : names(shardNames) {
      if (names) names->SetProcessingInput(true);
    }
    ~NamingInput() {
      if (names) names->SetProcessingInput(false);
    }
    NamingInput(const NamingInput&) = delete;
    NamingInput& operator=(const NamingInput&) = delete;
  } naming(shardNames_.get());

  // A message stands in for a portfolio holding just that message.
  const bool message = IsMessageFile(input.path);
  CAcrobatDoc document;
  std::vector<CEmbeddedFileInfo> files;
  std::string messageError;
  const bool opened =
      message ? ExtractMessageFile(input.path, extractionFolder_, files, messageError) : document.Open(input.path);
  // Size 0 for an input that did not open. For a message, the size of its first extracted record.
  // For a PDF, the document's file size.
  report_.WriteInputHeading(input.path, !opened   ? 0
                                        : message ? static_cast<std::uint64_t>(files[0].size)
                                                  : document.GetFileSize());
  LogSeparator();
  LogTime("Start processing at");
  LogValue("Processing portfolio", input.path);
  FlushLog();

  std::vector<std::string> unwritten;
  bool extracted = false;
  bool repaired = false;
  // Each of the two open failures counts one failed input and leaves extracted false, so no file
  // table is written.
  if (!opened && message) {
    ++failedInputs_;
    report_.Write("<h3>An error occured while trying to open MSG file.</h3>\n");
    report_.Write("<p>" + HtmlEncode(messageError) + "</p>\n");
    LogValue("Cannot open", input.path);
    LogLine(messageError);
  } else if (!opened) {
    ++failedInputs_;
    report_.Write("<h3>Error occured while trying to process this PDF document.</h3>\n");
    for (const std::string& error : document.GetErrors()) report_.Write("<p>" + HtmlEncode(error) + "</p>\n");
    LogValue("Cannot open", input.path);
  } else if (message) {
    extracted = true;
    ExpandAndRename(files);
    CheckCancel();
  } else {
    repaired = document.WasRepaired();
    if (repaired) LogValue(kRepairedInput, input.path);
    // The document's error list only grows. Errors from before the extraction are not write
    // failures of this input.
    const std::size_t errorsBefore = document.GetErrors().size();
    extracted = ExtractInput(document, input, files);
    CheckCancel();
    if (!extracted) ++failedInputs_;
    // Files that could not be written are left out of the list: each is a
    // failed item with its reason.
    unwritten.assign(document.GetErrors().begin() + static_cast<std::ptrdiff_t>(errorsBefore),
                     document.GetErrors().end());
    for (const std::string& failure : unwritten) ItemFailed(failure);
    // Embedded files beyond the nesting limit count as failed items. The report names them.
    failedItems_ += ReportNestingLimitReached(files, report_);
    // After a cancel, expansion and renaming are skipped, but the files already extracted are
    // still reported below.
    if (!canceled_) ExpandAndRename(files);
    CheckCancel();
    // A PDF with no embedded files, or with more than one page, is a document itself. A 3-page PDF
    // holding 2 files becomes one top-level copy whose children are those 2 files.
    if (!document.HasEmbeddedFiles() || document.GetPageCount() > 1) MakeInputTheOnlyFile(document, input.path, files);
    document.Close();
  }

  // Example: top-level files X (holding 2 attachments) and Y give n = 2 and a = 2, reported as 4
  // in total. a stays 0 when attachments are not processed.
  if (opened && extracted) {
    InputTables tables(settings_, outputFolder_, input.path, files);
    columns_ = MetadataColumns(files);
    const int n = static_cast<int>(files.size());
    int a = 0;
    if (settings_.ProcessAttachments)
      for (const CEmbeddedFileInfo& file : files) a += CountTree(file.children);
    totalFiles_ += n;
    totalAttachments_ += a;
    report_.Write("<p>");
    report_.Write(StringPrintf("Total number of extracted files (first level files plus attachments): %d<br />", n + a));
    report_.Write(StringPrintf("Number of extracted files: %d<br />", n));
    report_.Write(StringPrintf("Number of extracted attachments: %d<br />", a));
    report_.Write("</p>");
    report_.WriteFilesTableHeading();
    if (repaired) report_.WriteStatusRow(kRowKhaki, HtmlEncode(kRepairedInput));
    for (const std::string& failure : unwritten) report_.WriteStatusRow(kRowTomato, HtmlEncode(failure));
    unwritten.clear();
    LogNumber("Number of extracted files", n);
    LogNumber("Number of extracted attachments", a);
    FlushLog();
    // The progress bar now runs over this input's files. ProcessTopLevelFile and its attachment
    // loop step once per file, starting again at 1.
    SetProgressDuration(n + a);
    SetProgressText("Processing files...");
    progressValue_ = 0;
    for (CEmbeddedFileInfo& file : files) ProcessTopLevelFile(file, input.path, tables);
    tables.Close();
    // The tables are outputs of the job, so a table that could not be written fails the job.
    for (const std::string& failure : tables.Failures()) OutputFailed(failure);
  }
  // unwritten is cleared once its rows are in the file table. It still holds failures only when
  // the input was not extracted, and they are then written as paragraphs.
  for (const std::string& failure : unwritten) report_.Write("<p>" + HtmlEncode(failure) + "</p>\n");
  report_.Write("</table>\n");
  report_.WriteCounters(converted_, notConverted_, notInsertable_, duplicates_);
  report_.Flush();
  // The report of this input is complete and flushed before the cancel escapes to RunExtraction.
  if (canceled_) RaiseCancel();
}

void CExtractionJob::ExpandAndRename(std::vector<CEmbeddedFileInfo>& files) {
  // Archives are expanded before renaming, so the renaming also covers the expanded files. The
  // limits on ratio and nesting come from the settings.
  if (settings_.ExpandArchives)
    failedItems_ += ExpandCompoundFiles(files, report_, compoundFiles_,
                                        {settings_.MaxExpansionRatio, settings_.MaxArchiveNesting, settings_.MSGviaRTF},
                                        monitor_, monitorData_);
  if (settings_.RenamingOptions.AutoNumberEmails || settings_.RenamingOptions.RenameFiles)
    RenameExtractedFiles(settings_, files, settings_.RenamingOptions, true, monitor_, monitorData_);
}

bool CExtractionJob::ExtractInput(CAcrobatDoc& document, const CInputPortfolioDescription& input,
                                  std::vector<CEmbeddedFileInfo>& files) {
  document.SetProgressMonitor(monitor_, monitorData_);
  // The input's ordering holds the object numbers of the embedded files to extract, in the order
  // they are wanted.
  std::vector<std::int64_t> numbers(input.ordering.begin(), input.ordering.end());
  const bool ok =
      document.ExtractByObjectNumbers(extractionFolder_, true, numbers, files, settings_.ProcessAttachments);
  // The monitor is detached again, so later calls on the document do not report progress on this
  // bar.
  document.SetProgressMonitor(nullptr, nullptr);
  return ok;
}

void CExtractionJob::MakeInputTheOnlyFile(CAcrobatDoc& document, const std::string& inputPath,
                                          std::vector<CEmbeddedFileInfo>& files) {
  std::string path = extractionFolder_ + FileNameOf(inputPath);
  MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  CEmbeddedFileInfo record;
  const std::size_t errorsBefore = document.GetErrors().size();
  // The job never changes the input, so its own bytes are the file: a copy
  // keeps the user's file as it is and costs no rewrite. Only when the copy
  // fails does the document write itself, and say why that failed too.
  int copyError = 0;
  // SaveAs runs only when the copy failed. When both fail, files keeps the extracted list
  // unchanged, and the failure is counted as an item.
  if (!CopyFileLong(inputPath, path, copyError) && !document.SaveAs(path)) {
    ItemFailed(document.LastError());
    for (std::size_t i = errorsBefore; i < document.GetErrors().size(); ++i)
      report_.Write("<p>" + HtmlEncode(document.GetErrors()[i]) + "</p>\n");
    return;
  }
  record.path = path;
  record.name = FileNameOf(path);
  record.size = static_cast<std::int64_t>(document.GetFileSize());
  std::string description;
  // The Title is the description, and the Subject is used when the Title is missing or empty.
  if (!document.GetInfoText("Title", description) || description.empty()) document.GetInfoText("Subject", description);
  record.description = description;
  std::string digest;
  if (MD5OfFile(path, digest)) record.checksum = digest;
  record.SetMetadata("Original Filename", FileTitleOf(path));
  // The files extracted so far become the children of the input's copy, which is then the only
  // top-level file.
  record.children = std::move(files);
  files.clear();
  files.push_back(std::move(record));
}

std::string CExtractionJob::CoverPageText(const CEmbeddedFileInfo& file) {
  // The counter grows on every call, also for blank and file-name covers, so "DOCUMENT n" counts
  // every entry given a cover text.
  ++coverPageCounter_;
  switch (settings_.CoverPageType) {
    case CJobSettings::kCoverPageBlank:
      return {};
    case CJobSettings::kCoverPageFileName:
      return FileNameOf(file.path);
    default:
      return StringPrintf("DOCUMENT %d", coverPageCounter_);
  }
}

std::string CExtractionJob::BookmarkTitle(const CEmbeddedFileInfo& file) const {
  const CBookmarkingOptions& options = settings_.BookmarkingOptions;
  std::string title;
  // Example: prefix "DOC", entry number 4 and offset 10 start the title with "DOC14" and a tab
  // before the name.
  if (options.AddDocCounter) title = options.DocPrefix + std::to_string(NextEntryNumber() + options.Offset) + "\t";
  // Naming 1 always takes the file title. Otherwise the description is used, and the file title is
  // used only when the description is empty.
  if (options.Naming == 1 || file.description.empty())
    title += FileTitleOf(file.path);
  else
    title += file.description;
  return Trim(title);
}

void CExtractionJob::ReportUnprocessed(const std::vector<CEmbeddedFileInfo*>& attachments, std::size_t from,
                                       const CEmbeddedFileInfo& parent, const std::string& inputPath,
                                       InputTables& tables) {
  // Rows for attachments that were never processed, from position from on. kept tells the report
  // whether the files stay on disk.
  const bool kept = !settings_.DeleteExtractedFilesAfterMerge;
  for (std::size_t i = from; i < attachments.size(); ++i) {
    const int children = CountTree(attachments[i]->children);
    report_.WriteFileRow(*attachments[i], true, kept, inputPath, parent.path, children);
    tables.AddRow(*attachments[i], inputPath, parent.path, children);
  }
  report_.Flush();
}

void CExtractionJob::ProcessTopLevelFile(CEmbeddedFileInfo& file, const std::string& inputPath, InputTables& tables) {
  // Each top-level file is one progress step, and a cancel is only noted here, never raised. The
  // file is still reported before the function returns.
  StepProgress(++progressValue_, false);
  CheckCancel();
  std::vector<CEmbeddedFileInfo*> attachments;
  std::vector<int> parents;
  Flatten(file.children, attachments, parents);
  allExtractedFiles_.push_back(file.path);
  // The same number is this file's Sequence ID, its File ID and the note of its merge entry. It is
  // taken before that entry joins mergeList_.
  const std::string number = StringPrintf("DOC%lld", NextEntryNumber());
  file.SetMetadata("Sequence ID", number);
  file.SetMetadata("File ID", number);

  const bool kept = !settings_.DeleteExtractedFilesAfterMerge;
  const int attachmentCount = static_cast<int>(attachments.size());
  report_.WriteFileRow(file, false, kept, inputPath, "", attachmentCount);
  tables.AddRow(file, inputPath, "", attachmentCount);
  // Each top-level file starts a new DAT family and is its first document, with parent -1 and
  // index 0.
  datFamily_.clear();
  AddDatDocument(file, -1);
  report_.Flush();
  // After a cancel, the remaining attachments still get rows, and the DAT family is closed. The
  // file gets no merge entry.
  if (canceled_) {
    if (settings_.ProcessAttachments) ReportUnprocessed(attachments, 0, file, inputPath, tables);
    EndDatFamily();
    return;
  }

  CCombineEntry entry = MergeEntry(file.path, number, BookmarkTitle(file));
  entry.coverPageText = CoverPageText(file);
  mergeList_.push_back(entry);
  // Collects only this file's attachments that are to be appended to it.
  appendList_.clear();

  // Counted with the top-level file already in, so AppendAttachmentsToParent can drop the
  // attachments' paths and keep the parent's.
  const std::size_t extractedBefore = allExtractedFiles_.size();
  std::map<std::string, std::string> digests;
  // Each attachment's place in the DAT family; a skipped one's attachments
  // go to its nearest ancestor there.
  std::vector<int> datIndex(attachments.size(), -1);
  // Example: attachments A0 (parent -1), A1 (parent 0) and A2 (parent 1), with A1 skipped. A2
  // walks 1 to 0 and takes datIndex[0] = 1. With no ancestor in the family, the top-level document
  // at 0 is the parent.
  const auto datParent = [&](std::size_t i) {
    int at = parents[i];
    while (at >= 0 && datIndex[static_cast<std::size_t>(at)] < 0) at = parents[static_cast<std::size_t>(at)];
    return at < 0 ? 0 : datIndex[static_cast<std::size_t>(at)];
  };
  if (!attachments.empty() && settings_.ProcessAttachments) {
    if (settings_.ConvertAttachmentsToPDF) {
      // Converters with a high start cost take the whole set in few runs.
      std::vector<std::string> paths;
      for (const CEmbeddedFileInfo* attachment : attachments) paths.push_back(attachment->path);
      host::Tables().view->PrepareToPDFBatch(paths);
    }
    report_.WriteStatusRow(kRowLightYellow, "Attachments:");
    for (std::size_t i = 0; i < attachments.size(); ++i) {
      StepProgress(++progressValue_, false);
      // A cancel during the loop reports this attachment and every later one as unprocessed.
      if (CheckCancel()) {
        ReportUnprocessed(attachments, i, file, inputPath, tables);
        break;
      }
      // Duplicates are found by MD5 within one top-level file only, and the first one is kept.
      // Attachments without a checksum are never treated as duplicates.
      if (settings_.RemoveDuplicateAttachments && !attachments[i]->checksum.empty()) {
        auto [at, inserted] = digests.emplace(attachments[i]->checksum, attachments[i]->path);
        if (!inserted) {
          report_.WriteStatusRow(kRowLightYellow,
                                 "Duplicate attachment skipped: " + HtmlEncode(FileNameOf(attachments[i]->path)) +
                                     " (MD5: " + attachments[i]->checksum + ")");
          // The skipped duplicate's own attachments stay in the list and are processed, each under
          // its nearest ancestor in the family.
          DeleteFolderTree(attachments[i]->path);
          ++duplicates_;
          continue;
        }
      }
      const std::size_t datBefore = datFamily_.size();
      ProcessAttachment(*attachments[i], i, file, inputPath, tables, datParent(i));
      // The attachment got a DAT entry only when the family grew. exportPath then takes its path
      // after processing, which may be its converted PDF or a stub. WriteExportedDat matches
      // exported documents by that path.
      if (datFamily_.size() > datBefore) {
        datIndex[i] = static_cast<int>(datBefore);
        datFamily_[datBefore].exportPath = attachments[i]->path;
      }
    }
  }
  if (canceled_) {
    EndDatFamily();
    report_.Flush();
    return;
  }
  // The attachments are appended only when the loop finished and something was collected to
  // append.
  if (settings_.AppendToParent && settings_.ProcessAttachments && !appendList_.empty())
    AppendAttachmentsToParent(file, entry, extractedBefore);
  EndDatFamily();
  // The script runs on the top-level file after any appending. An empty parent path marks it as
  // top level.
  if (settings_.ExecuteJavaScript && !settings_.JavaScriptCode.empty()) RunScript(file, "", attachmentCount);
  report_.Flush();
}

bool CExtractionJob::IsExcluded(const std::string& extension) const {
  // Extensions are compared case-insensitively, so "DOCX" matches an excluded "docx".
  return std::any_of(settings_.CustomDoNotConvertExtensions.begin(), settings_.CustomDoNotConvertExtensions.end(),
                     [&](const std::string& excluded) { return EqualsIgnoringCase(excluded, extension); });
}

bool CExtractionJob::CopyAside(const CEmbeddedFileInfo& attachment, std::string& target, int& error) const {
  target.clear();
  error = 0;
  // Returns false with error 0 and an empty target when copying aside is off or the folder is
  // missing. ReportCopyAside then cannot tell these cases apart from a copy that failed without a
  // system error.
  if (!settings_.CopyDidNotConvertFilesToSpecialFolder || settings_.DidNotConvertFolder.empty() ||
      !FolderExists(settings_.DidNotConvertFolder))
    return false;
  std::string folder = settings_.DidNotConvertFolder;
  EnsureTrailingSeparator(folder);
  target = folder + FileNameOf(attachment.path);
  MakeUniqueFileName(target, UniqueNameStyle::Underscore);
  return CopyFileLong(attachment.path, target, error);
}

// The copy aside of a file that could not go into the output, when asked
// for; a copy that fails is a failed item.
void CExtractionJob::ReportCopyAside(const std::string& original, const CEmbeddedFileInfo& attachment) {
  std::string target;
  int error = 0;
  if (CopyAside(attachment, target, error)) {
    report_.WriteStatusRow(kRowGreenYellow,
                           "Attachment " + HtmlEncode(original) + " has been copied to " + HtmlEncode(target));
  } else if (settings_.CopyDidNotConvertFilesToSpecialFolder) {
    // Only a copy that failed with a system error counts as a failed item. A missing folder gives
    // a red row with an empty target and no count.
    const std::string reason = error ? std::string(": ") + std::strerror(error) : std::string();
    report_.WriteStatusRow(kRowTomato,
                           "Could not copy " + HtmlEncode(original) + " to " + HtmlEncode(target) + HtmlEncode(reason));
    if (error) ItemFailed("Could not copy " + original + " to " + target + reason);
  }
}

void CExtractionJob::ReportStubFailure(const std::string& failure) {
  // Writes the failure as a red row and counts it as a failed item.
  report_.WriteStatusRow(kRowTomato, HtmlEncode(failure));
  ItemFailed(failure);
}

bool CExtractionJob::ProcessAttachment(CEmbeddedFileInfo& attachment, std::size_t position,
                                       const CEmbeddedFileInfo& parent, const std::string& inputPath,
                                       InputTables& tables, int datParent) {
  // The extension is checked first. A file without ".pdf" can still be a PDF, and is then renamed
  // below.
  bool isPdf = EqualsIgnoringCase(ExtensionOf(attachment.path), "pdf");
  if (!isPdf && CAcrobatDoc::IsPdfFile(attachment.path)) {
    // Example: "scan.dat" holding a PDF becomes "scan.dat.pdf". When the move fails, it stays
    // treated as not a PDF.
    std::string renamed = attachment.path + ".pdf";
    MakeUniqueFileName(renamed, UniqueNameStyle::Underscore);
    int error = 0;
    if (MoveFileLong(attachment.path, renamed, error)) {
      attachment.path = renamed;
      isPdf = true;
    }
  }
  // The attachment's own path is recorded here. A converted PDF or a stub made below is recorded
  // again under its own path.
  allExtractedFiles_.push_back(attachment.path);
  const bool kept = !settings_.DeleteExtractedFilesAfterMerge;
  const int childCount = CountTree(attachment.children);
  report_.WriteFileRow(attachment, true, kept, inputPath, parent.path, childCount);
  AddDatDocument(attachment, datParent);

  // Inherits all of the parent's metadata, then clears the inherited File ID. Only a PDF gets a
  // new one, on the next line but one.
  for (const auto& [key, value] : parent.metadata) attachment.SetMetadata(key, value);
  attachment.SetMetadata("File ID", "");
  if (settings_.OutputCSVinMasterFileFormat) attachment.SetMetadata("Subject", FileNameOf(attachment.path));
  if (isPdf) attachment.SetMetadata("File ID", StringPrintf("DOC%lld", NextEntryNumber()));
  tables.AddRow(attachment, inputPath, parent.path, childCount);
  if (isPdf && settings_.ExecuteJavaScript && !settings_.JavaScriptCode.empty())
    RunScript(attachment, parent.path, childCount);

  // False means the attachment was only recorded: it is not merged, appended or converted.
  if (!settings_.AppendToParent && !settings_.IncludeAttachmentsIntoMerge && !settings_.ConvertAttachmentsToPDF)
    return false;
  if (!isPdf) {
    bool convertedNow = false;
    bool unwritten = false;
    if (settings_.ConvertAttachmentsToPDF) {
      CAcrobatDoc converted;
      // When asked, unknown file types are converted as text.
      if (converted.OpenOrConvert(attachment.path, settings_.ConvertUnknownFilesAsText ? "txt" : "",
                                  settings_.CustomDoNotConvertExtensions)) {
        std::string target = attachment.path;
        ChangeExtension(target, "pdf");
        MakeUniqueFileName(target, UniqueNameStyle::Underscore);
        if (converted.SaveAs(target)) {
          // The converted PDF gets its own report and table row. The row of the original was
          // written above.
          CEmbeddedFileInfo copy = attachment;
          copy.path = target;
          copy.name = FileNameOf(target);
          std::string id;
          if (converted.GetDocumentID(id)) copy.SetMetadata("Document ID", id);
          copy.SetMetadata("Number of Pages", std::to_string(converted.GetPageCount()));
          copy.SetMetadata("File ID", StringPrintf("DOC%lld", NextEntryNumber()));
          copy.SetMetadata("Parent Document", parent.path);
          if (settings_.OutputCSVinMasterFileFormat) copy.SetMetadata("Subject", FileNameOf(target));
          converted.Close();
          allExtractedFiles_.push_back(target);
          std::uint64_t size = 0;
          std::string digest;
          if (MD5OfFile(target, digest, false, &size)) {
            copy.checksum = digest;
            copy.size = static_cast<std::int64_t>(size);
          }
          report_.WriteFileRow(copy, true, kept, inputPath, parent.path, 0);
          tables.AddRow(copy, inputPath, parent.path, 0);
          ++converted_;
          // From here on, the attachment stands for its PDF, so any merge or append entry uses the
          // converted file.
          attachment.path = target;
          convertedNow = true;
        } else {
          unwritten = true;
          report_.WriteStatusRow(kRowTomato, HtmlEncode(converted.LastError()));
          ItemFailed(converted.LastError());
        }
      }
    }
    if (!convertedNow) {
      report_.WriteStatusRow(kRowGold, "Attachment " + HtmlEncode(attachment.path) + " is not converted to PDF format");
      ++notConverted_;
      // A failure when a document the job makes lacks the content: an
      // extraction alone still delivers the file itself, and files left
      // unconverted by the user's choice are no failure. One whose PDF could
      // not be written has failed already.
      const bool contentMissing = settings_.MergeOutput || settings_.AppendToParent || settings_.ExportConcordance;
      // Example: converting with a merge wanted, an unconverted ".xyz" file counts as a failed
      // item unless ".xyz" is excluded or its PDF failed to save.
      if (settings_.ConvertAttachmentsToPDF && contentMissing && !IsExcluded(ExtensionOf(attachment.path)) &&
          !unwritten)
        ++failedItems_;
      ReportCopyAside(attachment.path, attachment);
      // Without a merge or append, nothing else is done with the unconverted file.
      if (!settings_.IncludeAttachmentsIntoMerge && !settings_.AppendToParent) return true;
      if (!settings_.InsertStubPages || IsExcluded(ExtensionOf(attachment.path))) return true;
      std::string stub = attachment.path;
      ChangeExtension(stub, "pdf");
      std::string failure;
      // On success the stub stands in for the attachment. On failure the path is emptied, so
      // ReplaceIfNotInsertable is not run on it.
      if (CreateStubPage(attachment, stub, true, failure)) {
        allExtractedFiles_.push_back(stub);
        attachment.path = stub;
      } else {
        ReportStubFailure(failure);
        attachment.path.clear();
      }
    }
  }
  // Only files that go into a merged or appended document are checked for insertability.
  if ((settings_.IncludeAttachmentsIntoMerge || settings_.AppendToParent) && !attachment.path.empty())
    ReplaceIfNotInsertable(attachment);
  CCombineEntry entry = MergeEntry(attachment.path, StringPrintf("DOC%lld", NextEntryNumber()),
                                   AttachmentBookmarkTitle(attachment, position));
  entry.coverPageText = CoverPageText(attachment);
  // The same entry can go both into the final merge and into the parent's append list.
  if (settings_.IncludeAttachmentsIntoMerge) mergeList_.push_back(entry);
  if (settings_.AppendToParent) appendList_.push_back(entry);
  return true;
}

// A PDF that cannot be opened or may not be changed goes into the merge as a
// stub page saying so; the file itself is copied aside when asked.
void CExtractionJob::ReplaceIfNotInsertable(CEmbeddedFileInfo& attachment) {
  CAcrobatDoc document;
  // A permission answer of 0 to the modify request lets the PDF go into the output unchanged.
  if (document.Open(attachment.path) && document.RequestPermission(host::kPermDocument, host::kPermOpModify) == 0)
    return;
  document.Close();
  std::string stub = attachment.path;
  // The stub gets a name of its own next to the PDF, and is made unique again in CreateStubPage.
  ChangeExtension(stub, "stub.pdf");
  const std::string original = attachment.path;
  std::string failure;
  const bool stubbed = CreateStubPage(attachment, stub, false, failure);
  if (stubbed) allExtractedFiles_.push_back(stub);
  report_.WriteStatusRow(kRowGold, "Attachment " + HtmlEncode(original) +
                                       " cannot be inserted into output document due to security settings or format");
  // An uninsertable file is counted both here and as a failed item. A stub that could not be made
  // counts once more through ReportStubFailure.
  ++notInsertable_;
  ++failedItems_;
  if (!stubbed) ReportStubFailure(failure);
  ReportCopyAside(original, attachment);
  // With no stub, the path is emptied, which leaves the attachment's entry without a file.
  attachment.path = stubbed ? stub : std::string();
}

// A one-page Letter document whose text says why the attachment is not in
// the output. path is made unique and becomes where it was saved.
bool CExtractionJob::CreateStubPage(const CEmbeddedFileInfo& attachment, std::string& path, bool didNotConvert,
                                    std::string& failure) {
  const std::string name = FileNameOf(attachment.path);
  const auto size = static_cast<unsigned long long>(attachment.size);
  const std::string text =
      didNotConvert ? StringPrintf("Attachment %s (%llu Bytes) cannot be converted to PDF format.", name.c_str(), size)
                    : StringPrintf("Security settings or invalid file format do not permit using %s (%llu Bytes).",
                                   name.c_str(), size);
  MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  // Set in advance, so each early return carries a message. It is cleared on success and replaced
  // by the save error when only the save fails.
  failure = "Cannot make the stub page " + path + ".";
  CAcrobatDoc stub;
  if (!stub.CreateNew()) return false;
  try {
    // 612 by 792 points is 8.5 by 11 inches at 72 points per inch. A host failure in making the
    // page counts as a failed stub.
    host::Tables().pdModel->DocCreatePage(stub.GetDoc(), -1, host::Rect{0, 0, 612, 792});
  } catch (const host::HostError&) {
    return false;
  }
  CAcrobatPage::StampText(stub, false, 0, text, 12, 0, 0, 1.0, false);
  if (stub.SaveAs(path)) {
    failure.clear();
    return true;
  }
  failure = stub.LastError();
  return false;
}

CCombineEntry CExtractionJob::MergeEntry(const std::string& path, const std::string& number,
                                         const std::string& bookmarkTitle) const {
  CCombineEntry entry;
  entry.path = path;
  entry.note = number;
  entry.bookmarkTitle = bookmarkTitle;
  // Whether each entry gets a cover page follows InsertCoverPages. AppendAttachmentsToParent turns
  // it off for its own merge.
  entry.coverPage = settings_.InsertCoverPages;
  entry.lastPage = -1;
  entry.transferBookmarks = true;
  return entry;
}

// Example: document prefix "D", entry number 7 with offset 0, attachment prefix "A" and position 2
// give "D7", a tab, "A3", a tab and the file name. position is 0-based in the flattened list.
std::string CExtractionJob::AttachmentBookmarkTitle(const CEmbeddedFileInfo& attachment, std::size_t position) const {
  const CBookmarkingOptions& options = settings_.BookmarkingOptions;
  std::string title;
  if (options.AddDocCounter) title = options.DocPrefix + std::to_string(NextEntryNumber() + options.Offset) + "\t";
  if (options.AddAttachmentCounter) title += options.AttachmentPrefix + std::to_string(position + 1) + "\t";
  return Trim(title + FileNameOf(attachment.path));
}

// The parent's converted attachments are merged into the parent itself; the
// PDF attachments appended are then deleted from the output.
void CExtractionJob::AppendAttachmentsToParent(const CEmbeddedFileInfo& parent, const CCombineEntry& parentEntry,
                                               std::size_t extractedBefore) {
  // The parent's entry comes first and its saved output is the parent's own path, so the
  // attachments follow its pages. No cover pages are used inside the parent.
  CombineJob merge;
  merge.save = true;
  merge.outputPath = parent.path;
  merge.entries.push_back(parentEntry);
  merge.entries.insert(merge.entries.end(), appendList_.begin(), appendList_.end());
  for (CCombineEntry& entry : merge.entries) entry.coverPage = false;
  // When the append fails, the parent and the attachment files stay as they were. The last merge
  // error is given as the reason.
  if (!RunCombineJob(merge)) {
    report_.WriteStatusRow(
        kRowRed, "An error occured while appending attachments to " + HtmlEncode(FileNameOf(parent.path)) + ".");
    const std::string reason = merge.errors.empty() ? std::string() : merge.errors.back();
    if (!reason.empty()) report_.WriteStatusRow(kRowTomato, HtmlEncode(reason));
    ItemFailed("An error occured while appending attachments to " + parent.path +
               (reason.empty() ? "." : ": " + reason));
    return;
  }
  for (const CCombineEntry& entry : appendList_) {
    // Only PDF files are deleted, and stubs are PDFs too.
    if (!EqualsIgnoringCase(ExtensionOf(entry.path), "pdf")) continue;
    if (DeleteFolderTree(entry.path)) {
      report_.WriteStatusRow(kRowKhaki, HtmlEncode(FileNameOf(entry.path)) +
                                            " have been appended to main document and deleted from disk.");
      // Its content is in the parent now: no file of its own to load.
      const std::string deleted = RelativePath(entry.path, outputFolder_);
      // DAT entries hold paths relative to the output folder, so the comparison uses the same
      // relative form.
      for (DatEntry& dat : datFamily_)
        if (dat.document.nativePath == deleted) dat.document.nativePath.clear();
    } else {
      report_.WriteStatusRow(kRowTomato, "Cannot delete " + HtmlEncode(FileNameOf(entry.path)) + " from disk.");
    }
  }
  // Drops every path recorded after the parent, so link removal, the load file and the TIFF export
  // no longer see the appended files.
  allExtractedFiles_.resize(extractedBefore);
  appendList_.clear();
}

// Runs the processing script on a PDF with its metadata in a "Metadata"
// object, then saves the document in place.
void CExtractionJob::RunScript(const CEmbeddedFileInfo& file, const std::string& parentPath, int attachments) {
  CAcrobatDoc document;
  if (!document.Open(file.path)) return;
  // Makes a value fit inside a single-quoted script string. "O'Neil" becomes O\'Neil, and each
  // line break becomes \n.
  auto quote = [](std::string value) {
    std::string out;
    for (char c : value) {
      if (c == '\'')
        out += "\\'";
      else if (c == '\n' || c == '\r')
        out += "\\n";
      else
        out += c;
    }
    return out;
  };
  std::string script = "var Metadata = new Object();\n";
  // Every metadata column of this input's files is set, with an empty value where the file has
  // none.
  for (const std::string& column : columns_)
    script += "Metadata['" + quote(column) + "']='" + quote(file.Metadata(column)) + "';\n";
  // The script sees the file's File ID under the name 'Document ID'.
  script += "Metadata['Document ID']='" + quote(file.Metadata("File ID")) + "';\n";
  script += "Metadata['Attachments']='" + std::to_string(attachments) + "';\n";
  script += "Metadata['MD5']='" + quote(file.checksum) + "';\n";
  script += "Metadata['Description']='" + quote(file.description) + "';\n";
  script += "Metadata['Parent Document']='" + quote(parentPath) + "';\n";
  script += "Metadata['Original Filename']='" + quote(file.Metadata("Original Filename")) + "';\n";
  script += settings_.JavaScriptCode;
  std::string failure;
  // A script that fails is counted and reported, but not listed in the end-of-job alert, and the
  // file is not saved.
  if (document.RunDocumentScript(script, &failure) == CAcrobatDoc::kCommandFailed) {
    ++failedItems_;
    report_.WriteStatusRow(kRowRed, "The processing script could not run on " + HtmlEncode(FileNameOf(file.path)) +
                                        (failure.empty() ? "." : ": " + HtmlEncode(failure)));
    return;
  }
  // Saved through a temporary file: a failed save leaves the file as it was.
  if (!document.SaveAs(file.path)) {
    report_.WriteStatusRow(kRowRed, "The changes of the processing script could not be saved to " +
                                        HtmlEncode(FileNameOf(file.path)) + ": " + HtmlEncode(document.LastError()));
    ItemFailed(document.LastError());
  }
}

void CExtractionJob::AfterAllInputs() {
  // Runs over every file still recorded, attachments and converted PDFs included. A file that does
  // not open or has nothing removed is left alone without a report line.
  if (settings_.DeleteLinksAndAttachments) {
    report_.Write("<div>Deleting links and attachments from the files...</div><ol>\n");
    for (const std::string& path : allExtractedFiles_) {
      report_.Write("<li>" + HtmlEncode(path) + "</li>\n");
      report_.Flush();
      CAcrobatDoc document;
      if (document.Open(path) && document.RemoveLinksAndAttachments()) {
        // A full save writes the whole file again after links and attachments are removed.
        document.SetSaveFlags(host::kSaveFull);
        if (!document.SaveAs(path)) {
          report_.Write("<li>" + HtmlEncode(document.LastError()) + "</li>\n");
          ItemFailed(document.LastError());
        }
      }
    }
    report_.Write("</ol>\n");
  }
  // The merge runs after link removal, so the merged document is built from the cleaned files.
  if (settings_.MergeOutput) MergeAll();
  // A shard in its counting phase records its counts and returns. The export and the load file are
  // left for a later phase.
  if (const distribute::ShardContext* shard = distribute::ShardContext::Current(); shard && shard->Counting()) {
    // What the shards after this one number on from.
    distribute::ShardCounts counts;
    counts.files = allExtractedFiles_.size();
    counts.entries = mergeList_.size();
    counts.covers = static_cast<std::uint64_t>(coverPageCounter_);
    counts.documents = static_cast<std::uint64_t>(datDocuments_);
    // Pages are counted only when a TIFF and text export will label them.
    counts.pages = settings_.ExportConcordance ? TiffTextExport::PagesToLabel(allExtractedFiles_) : 0;
    if (!shard->RecordCounts(counts) || (shardNames_ && !shardNames_->Record()))
      OutputFailed("Cannot write the counts of " + shard->Phase() + ".");
    return;
  }
  if (settings_.ExportConcordance) {
    TiffTextExport exporter(settings_, outputFolder_);
    if (!exporter.ExportForLitigation(allExtractedFiles_, monitor_, monitorData_, cancel_, cancelData_))
      report_.Write(
          "<h3>The load files and the conversion report of the TIFF and text export cannot be "
          "written.</h3>\n");
    failedItems_ += exporter.FailedFiles();
    // The DAT file of the TIFF task is written only after the export, from the documents it
    // labeled.
    if (WritesDat()) WriteExportedDat(exporter.Documents());
    for (const std::string& failure : exporter.ItemFailures()) ItemFailed(failure);
    for (const std::string& failure : exporter.OutputFailures()) OutputFailed(failure);
    // A cancel during the export raises like any other cancel, and the load file is not written.
    if (exporter.Canceled()) {
      canceled_ = true;
      RaiseCancel();
    }
  }
  // loadFilePath_ is empty when no name was reserved in PrepareOutputs.
  if (settings_.CreateLoadFile && !loadFilePath_.empty()) WriteLoadFile();
}

namespace {

// Matches the merge's message callback: report is the processing report passed as sinkData, and
// each message becomes a list item written at once.
void ReportSink(const std::string& text, void* report) {
  auto& processing = *static_cast<CProcessingReport*>(report);
  processing.Write("<li>" + HtmlEncode(text) + "</li>\n");
  processing.Flush();
}

}  // namespace

void CExtractionJob::MergeAll() {
  // The merged file never overwrites an existing one. Its final path is stored in the settings, so
  // CleanUp can open it in the viewer.
  std::string merged = outputFolder_ + settings_.OutputPDFFilename;
  MakeUniqueFileName(merged, UniqueNameStyle::Underscore);
  settings_.MergeFilePath = merged;
  settings_.SaveMergeIntoFile = true;
  report_.Write("<h3>Merging Files:</h3><ul>\n");
  CombineJob merge;
  merge.save = true;
  merge.outputPath = merged;
  merge.entries = mergeList_;
  // The merge also writes a page index and flattens the entries.
  merge.writePageIndex = true;
  merge.flatten = true;
  merge.messageSink = &ReportSink;
  merge.sinkData = &report_;
  merge.progressMonitor = monitor_;
  merge.progressClientData = monitorData_;
  const bool combined = RunCombineJob(merge);
  // Files the merge had to leave out are missing from the output.
  if (combined && merge.mergedCount < static_cast<int>(merge.entries.size()))
    failedItems_ += static_cast<int>(merge.entries.size()) - merge.mergedCount;
  // A merge that fails fails the job. The alert is shown only when merge errors are to be shown,
  // while the report lists them either way.
  if (!combined) {
    result_ = false;
    if (settings_.ShowMergeErrors) {
      // The last error is what stopped the merge: a save that failed comes last.
      const std::string reason = merge.errors.empty() ? std::string() : merge.errors.back();
      host::Tables().view->Alert("An error occured while merging documents: " + reason);
    }
  }
  report_.Write("</ul>");
  if (!merge.errors.empty()) {
    report_.Write("<hr><strong>The following errors occured while merging documents:</strong>\n<ol>\n");
    for (const std::string& error : merge.errors) report_.Write("<li>" + HtmlEncode(error) + "</li>\n");
    report_.Write("</ol><hr>\n");
  }
  report_.Flush();
}

void CExtractionJob::WriteLoadFile() {
  std::vector<std::string> pdfs;
  for (const std::string& path : allExtractedFiles_)
    if (path.size() >= 4 && EqualsIgnoringCase(path.substr(path.size() - 4), ".pdf")) pdfs.push_back(path);
  std::string failure;
  loadFileWritten_ = tessarin::WriteLoadFile(loadFilePath_, pdfs, false, &failure);
  // A failed load file is a failed output. CleanUp then deletes the empty file reserved for it.
  if (!loadFileWritten_) OutputFailed(failure);
}

bool CExtractionJob::WritesDat() const {
  // DAT files are written only for the extract and the TIFF and text tasks, and only when asked.
  return settings_.CreateDatLoadFile &&
         (settings_.Task == CJobSettings::kTaskExtractFiles || settings_.Task == CJobSettings::kTaskTIFFAndText);
}

bool CExtractionJob::OpenDat(const std::string& folder) {
  std::string path = folder + "ConcordanceLoadFile.dat";
  MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  // Each shard writes its own part path. Only the part that writes the output head writes the
  // header line.
  if (dat_.Open(distribute::ShardPartPath(path), distribute::WritesOutputHead())) return true;
  OutputFailed(dat_.Failure());
  return false;
}

void CExtractionJob::AddDatDocument(const CEmbeddedFileInfo& record, int parent) {
  if (!WritesDat()) return;
  // parent is the index of the parent within the current family, and -1 for its first document.
  DatEntry entry{DatDocumentOf(record, outputFolder_), record.path};
  entry.document.parent = parent;
  // Every extracted file has its digest from being written, but for a file
  // whose writer could not give one.
  if (entry.document.md5.empty()) MD5OfFile(record.path, entry.document.md5);
  datFamily_.push_back(std::move(entry));
}

void CExtractionJob::EndDatFamily() {
  if (datFamily_.empty()) return;
  // The TIFF task keeps the family whole, because its Bates labels come from the export's pages.
  if (settings_.Task == CJobSettings::kTaskTIFFAndText) {
    datFamilies_.push_back(std::move(datFamily_));
    datFamily_.clear();
    return;
  }
  const CBatesNumberingOptions& numbering = settings_.BatesNumbering;
  std::vector<DatDocument> family;
  for (DatEntry& entry : datFamily_) {
    // Example: starting number 100 with 4 documents labeled before gives 104. Beginning and end
    // are the same single label.
    entry.document.begBates = entry.document.endBates = TiffTextExport::DocumentLabel(
        numbering.Prefix, numbering.NumDigits, numbering.StartingNumber + datDocuments_++, numbering.Suffix);
    family.push_back(std::move(entry.document));
  }
  datFamily_.clear();
  // The family is still numbered when the DAT file could not be opened, so later labels stay the
  // same.
  if (dat_.IsOpen()) dat_.WriteFamily(family, settings_.Custodian);
}

// Documents the export did not label (not PDFs, or not exported) are left
// out; their attachments go to their nearest ancestor that stays, and one
// left without any heads a family of its own.
void CExtractionJob::WriteExportedDat(const std::vector<TiffTextExport::ExportedDocument>& exported) {
  std::map<std::string, const TiffTextExport::ExportedDocument*> byPath;
  for (const TiffTextExport::ExportedDocument& document : exported) byPath.emplace(document.path, &document);
  // The DAT file of the TIFF export goes into its "TIFF and TEXT" folder. If it cannot be opened,
  // the families are kept and nothing is written.
  if (!OpenDat(outputFolder_ + "TIFF and TEXT/")) return;
  for (std::vector<DatEntry>& entries : datFamilies_) {
    std::vector<int> kept(entries.size(), -1);
    std::vector<DatDocument> family;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto found = byPath.find(entries[i].exportPath);
      if (found == byPath.end()) continue;
      DatDocument document = std::move(entries[i].document);
      int parent = document.parent;
      while (parent >= 0 && kept[static_cast<std::size_t>(parent)] < 0)
        parent = entries[static_cast<std::size_t>(parent)].document.parent;
      // A kept document with no kept ancestor starts a new family. The family built so far is
      // written first, and an empty one is not.
      if (parent < 0 && !family.empty()) {
        dat_.WriteFamily(family, settings_.Custodian);
        family.clear();
      }
      kept[i] = static_cast<int>(family.size());
      document.parent = parent < 0 ? -1 : kept[static_cast<std::size_t>(parent)];
      const TiffTextExport::ExportedDocument& pages = *found->second;
      document.begBates = pages.begin;
      document.endBates = pages.end;
      document.pageCount = std::to_string(pages.pages);
      document.textPath = RelativePath(pages.firstText, outputFolder_);
      if (document.author.empty()) document.author = pages.author;
      if (document.title.empty()) document.title = pages.title;
      family.push_back(std::move(document));
    }
    // The last family of each group is written here, and may be empty when none of its documents
    // were exported.
    dat_.WriteFamily(family, settings_.Custodian);
  }
  datFamilies_.clear();
}

void CExtractionJob::CleanUp() {
  // A shard other than the last leaves the report's closing lines to it.
  const bool tail = distribute::WritesOutputTail();
  if (settings_.DeleteExtractedFilesAfterMerge) {
    SetProgressText("Deleting temporary files...");
    SetProgressDuration(static_cast<std::int32_t>(allExtractedFiles_.size()));
    // Progress is set to half of the files while deleting, since the deletion reports no steps.
    StepHostProgress(monitor_, static_cast<std::int32_t>(allExtractedFiles_.size() / 2), monitorData_);
    if (tail) report_.Write("<div>Deleting temporary files...</div>\n");
    EmptyTemporaryFolder();
    if (tail) report_.Write("<div>Deleting compound files...</div>\n");
    std::vector<std::string> failed;
    for (const std::string& path : compoundFiles_)
      if (FileExists(path) && !DeleteFolderTree(path)) failed.push_back(path);
    compoundFiles_.clear();
    if (failed.empty()) {
      if (tail) report_.Write("<hr>All temporary files have been successfully deleted after processing.<hr>\n");
    } else {
      report_.Write("<hr><strong>The following files could not be deleted after processing:</strong>\n<ol>\n");
      for (const std::string& path : failed) report_.Write("<li>" + HtmlEncode(path) + "</li>\n");
      report_.Write("</ol><hr>\n");
    }
  }
  if (monitor_ && monitor_->endOperation) monitor_->endOperation(monitorData_);
  // A DAT file that fails to close is a failed output of the job.
  if (dat_.IsOpen() && !dat_.Close()) OutputFailed(dat_.Failure());
  // The outputs are durable before the report says the job is finished, and
  // the report before the job's result is known.
  for (const std::string& failure : MakeWrittenFilesDurable()) OutputFailed(failure);
  if (tail) report_.WriteEnd(static_cast<std::int64_t>(std::time(nullptr) - started_));
  report_.Close();
  for (const std::string& failure : report_.Failures()) OutputFailed(failure);
  // The name reserved at the start stays only with the list in it.
  for (const std::string& failure : MakeWrittenFilesDurable()) OutputFailed(failure);
  // A load file reserved by its empty file but never written is removed again.
  if (!loadFilePath_.empty() && !loadFileWritten_) DeleteFileLong(loadFilePath_);
  LogTime("Processing completed");
  FlushLog();
  // Alerts after the log is flushed, with the output failures of the steps above included.
  ShowWriteFailures();
  // Opens the merged document only when a merge gave it a path and the file exists.
  if (settings_.OpenMergedFilesInViewer && !settings_.MergeFilePath.empty() && FileExists(settings_.MergeFilePath))
    host::Tables().view->OpenFileInViewer(settings_.MergeFilePath);
}

CJobResult CExtractionJob::RunSeparately() {
  CJobResult result;
  Reset();
  if (settings_.InputFiles.empty()) return result;
  outputFolder_ = Trim(settings_.OutputFolder);
  EnsureTrailingSeparator(outputFolder_);
  CreateFolderTree(outputFolder_);
  // The parent job writes the one cover page, and every sub-job runs with cover pages off.
  if (settings_.CreateCoverPage) WriteCoverPage();
  OverviewReport overview;
  std::string overviewPath = outputFolder_ + "Processing Report.htm";
  MakeUniqueFileName(overviewPath, UniqueNameStyle::Underscore);
  overview.Open(overviewPath, static_cast<int>(settings_.InputFiles.size()), outputFolder_);
  // Outputs of this job as a whole; each sub-job tells its own.
  const auto finish = [&] {
    if (!overview.Close()) OutputFailed(overview.Failure());
    ShowWriteFailures();
    for (const std::string& failure : MakeWrittenFilesDurable()) OutputFailed(failure);
  };
  result.reportPath = overviewPath;
  for (std::size_t i = 0; i < settings_.InputFiles.size(); ++i) {
    const CInputPortfolioDescription& input = settings_.InputFiles[i];
    overview.WriteInput(static_cast<int>(i + 1), input.path);
    CJobSettings sub;
    sub.Copy(settings_);
    sub.InputFiles = {input};
    // Example: input "Case.pdf" gets the folder "Case/" under the output folder, made unique when
    // it already exists.
    std::string folder = outputFolder_ + FileTitleOf(input.path) + "/";
    MakeUniqueFolderName(folder);
    CreateFolderTree(folder);
    sub.OutputFolder = folder;
    // Example: a merged file named "Merged.pdf" becomes "Case Merged.pdf" for that input.
    sub.OutputPDFFilename = FileTitleOf(input.path) + " " + settings_.OutputPDFFilename;
    sub.CreateCoverPage = false;
    // The sub-job runs as one ordinary job and opens no viewer.
    sub.ProcessFilesSeparately = false;
    sub.OpenMergedFilesInViewer = false;
    CExtractionJob job(sub);
    CJobResult subResult = job.Run();
    result.Add(subResult);
    overview.WriteSubJob(folder, subResult.reportPath, subResult.totalFiles, subResult.totalAttachments);
    // A cancel in a sub-job or at the host stops before the next input. The total keeps the full
    // input count.
    if (subResult.canceled || HostCancelRequested()) {
      result.canceled = true;
      result.inputs = static_cast<int>(settings_.InputFiles.size());
      finish();
      return result;
    }
  }
  finish();
  result.inputs = static_cast<int>(settings_.InputFiles.size());
  result.success = result_;
  return result;
}

void CExtractionJob::WriteCoverPage() {
  std::vector<std::string> inputs;
  for (const CInputPortfolioDescription& input : settings_.InputFiles) inputs.push_back(input.path);
  std::string failure;
  WriteJobCoverPage(outputFolder_, inputs, &failure);
  // Any failure text from writing the cover page is a failed output of the job.
  if (!failure.empty()) OutputFailed(failure);
}

}  // namespace tessarin
