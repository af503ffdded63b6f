/*
 * Exports a job's PDFs page by page: each page is copied into its own one-page document, saved as
 * a PDF and handed to the host's converters for a TIFF and a text file, with recognised text used
 * instead when OCR is on. ExportForLitigation drives the run: ExportPage starts a page and queues
 * it as a PendingPage, and FinishPage completes the oldest once more than kPagesInFlight are
 * queued. FileDocuments then writes the report and load-file lines of the front documents whose
 * pages are all finished, so output keeps file order. The running pagesLabelled_ counter ties
 * RecordDocument's labels to WriteSummationRecord's, and a shard's earlier counts seed it and the
 * file numbers.
 */
#include "engine/TiffTextExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "engine/LoadFile.h"
#include "engine/distribute/ShardContext.h"
#include "host/Tables.h"
#include "util/FileOps.h"
#include "util/HostHold.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// The host's reason, which names the file, or one of our own.
std::string WriteFailure(const std::string& reason, const std::string& path) {
  return reason.empty() ? "Cannot write " + path + "." : reason;
}

constexpr const char* kTiffConverter = "com.adobe.acrobat.tiff";
constexpr const char* kTextConverter = "com.adobe.acrobat.text";
constexpr const char* kPlainTextConverter = "com.adobe.acrobat.plain-text";
constexpr int kMinDigits = 1;
// Digit counts are clamped to these bounds, both in the job settings and again for each label.
constexpr int kMaxDigits = 10;

bool IsPdfName(const std::string& path) {
  std::string ext = ExtensionOf(path);
  // Only the extension decides, in any letter case: "a.PDF" matches, while a PDF file with another
  // extension is skipped by the export and by PagesToLabel.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "pdf";
}

void WriteFlushed(CJobOutputFile& file, const std::string& text) {
  // Each write is flushed at once, so report and load-file lines are pushed out line by line
  // rather than only at Close.
  file.Write(text);
  file.Flush();
}

std::string IncompleteConversionReportNote(const std::string& reason) {
  // Handed to the report's Open, which builds its incompleteness note from the write failure's
  // reason.
  return "This report is incomplete: the rest of it could not be written (" + reason + ").\n";
}

}  // namespace

TiffTextExport::TiffTextExport(CJobSettings& job, const std::string& outputFolder)
    : job_(job), outputFolder_(outputFolder) {
  // The separator goes first, so the subfolder names below can be appended directly.
  EnsureTrailingSeparator(outputFolder_);
  pdfFolder_ = outputFolder_ + "PDF/";
  tiffFolder_ = outputFolder_ + "TIFF and TEXT/";
  CBatesNumberingOptions& numbering = job_.BatesNumbering;
  // For example, 0 becomes 1 and 12 becomes 10, written back into the job's own settings.
  numbering.NumDigits = std::clamp(numbering.NumDigits, kMinDigits, kMaxDigits);
  // A shard numbers on from where the files before its own end.
  if (const distribute::ShardContext* shard = distribute::ShardContext::Current()) {
    // For example, a shard whose earlier shards held 40 files and 900 pages numbers its first file
    // 41 and labels from StartingNumber + 900.
    filesBefore_ = static_cast<long long>(shard->Before().files);
    pagesLabelled_ = static_cast<long long>(shard->Before().pages);
  }
}

long long TiffTextExport::PagesToLabel(const std::vector<std::string>& files) {
  // Counts only the files the export itself would convert: .pdf names that open and allow page
  // copying; any other file adds nothing.
  long long pages = 0;
  for (const std::string& path : files) {
    CAcrobatDoc source;
    if (IsPdfName(path) && source.Open(path) && source.RequestPermission(host::kPermPage, host::kPermOpCopy) == 0)
      pages += source.GetPageCount();
  }
  return pages;
}

std::string TiffTextExport::DocumentLabel(const std::string& prefix, int digits, long long number,
                                          const std::string& suffix) {
  digits = std::clamp(digits, kMinDigits, kMaxDigits);
  // %0*lld takes its width from digits and never cuts a wider number: prefix "ABC", 6 digits,
  // number 42 and an empty suffix give "ABC000042".
  return prefix + StringPrintf("%0*lld", digits, number) + suffix;
}

bool TiffTextExport::ExportForLitigation(const std::vector<std::string>& files, const host::ProgressMonitor* monitor,
                                         void* monitorData, const host::CancelCheck* cancel, void* cancelData) {
  std::string reportPath = tiffFolder_ + "ConversionReport.txt";
  CreateFolderTree(tiffFolder_);
  MakeUniqueFileName(reportPath, UniqueNameStyle::Underscore);
  CJobOutputFile summation;
  CJobOutputFile opticon;
  CJobOutputFile report;
  // An export into a folder that holds an earlier one never replaces its files.
  std::string summationPath = tiffFolder_ + "SummationLoadFile.dii";
  std::string opticonPath = tiffFolder_ + "OpticonLoadFile.log";
  MakeUniqueFileName(summationPath, UniqueNameStyle::Underscore);
  MakeUniqueFileName(opticonPath, UniqueNameStyle::Underscore);
  outputFailures_.clear();
  itemFailures_.clear();
  // Each file opens through ShardPartPath, so a shard writes its own part; on any failure nothing
  // is exported and the false result reports it.
  if (!summation.Open(distribute::ShardPartPath(summationPath)) ||
      !opticon.Open(distribute::ShardPartPath(opticonPath)) ||
      !report.Open(distribute::ShardPartPath(reportPath), &IncompleteConversionReportNote)) {
    // Short-circuiting leaves the later files unopened, so only those with Failed() set add a
    // reason.
    for (CJobOutputFile* file : {&summation, &opticon, &report})
      if (file->Failed()) outputFailures_.push_back(file->Failure());
    return false;
  }

  // Progress runs over all files, PDF or not, so skipped files still advance it.
  if (monitor && monitor->setDuration) monitor->setDuration(static_cast<std::int32_t>(files.size()), monitorData);
  if (monitor && monitor->setText) monitor->setText("Exporting documents...", monitorData);
  // Kept for CheckCancel, which ExportPages also asks between pages.
  cancel_ = cancel;
  cancelData_ = cancelData;
  canceled_ = false;
  std::deque<PendingDocument> documents;
  std::deque<PendingPage> pending;
  // FileDocuments runs after every file, so finished documents are written while later pages are
  // still in flight; the loop stops at the first cancel.
  for (std::size_t index = 0; index < files.size() && !CheckCancel(); ++index) {
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(static_cast<std::int32_t>(index + 1), monitorData);
    const std::string& path = files[index];
    if (!IsPdfName(path)) continue;
    PendingDocument& document = documents.emplace_back();
    document.path = path;
    // The number counts every job file, PDF or not: with a.pdf, b.doc and c.pdf, c.pdf is number
    // 3.
    document.number = static_cast<int>(filesBefore_ + static_cast<long long>(index) + 1);
    document.exported = ExportPages(document, pending);
    // Recorded per document, so FileDocuments reports a partial conversion for the one a cancel
    // interrupted.
    document.canceled = canceled_;
    document.started = true;
    FileDocuments(documents, summation, opticon, report);
  }
  while (!pending.empty()) FinishPage(pending);
  FileDocuments(documents, summation, opticon, report);
  if (canceled_) WriteFlushed(report, "Processing has been canceled by user.\n");
  // All three files are closed even after a cancel; a failed close counts as an output failure.
  for (CJobOutputFile* file : {&summation, &opticon, &report})
    if (!file->Close()) outputFailures_.push_back(file->Failure());
  // The PDF page load file is always written, the two others only with CreateCasemapLoadFiles.
  WritePageLoadFile(pdfFolder_ + "LoadFilePDF.txt", pagePdfs_);
  if (job_.CreateCasemapLoadFiles) {
    WritePageLoadFile(tiffFolder_ + "CasemapLoadFileTIFF.txt", tiffPages_);
    WritePageLoadFile(tiffFolder_ + "CasemapLoadFileTEXT.txt", textPages_);
  }
  return outputFailures_.empty();
}

void TiffTextExport::FileDocuments(std::deque<PendingDocument>& documents, CJobOutputFile& summation,
                                   CJobOutputFile& opticon, CJobOutputFile& report) {
  // A document is filed only when all its pages are started and none is unfinished; the loop stops
  // at the first that is not, so later finished documents wait and lines keep file order.
  while (!documents.empty() && documents.front().started && documents.front().unfinished == 0) {
    PendingDocument& document = documents.front();
    const int number = document.number;
    const std::string& path = document.path;
    DocumentPages& pages = document.pages;
    if (document.exported) {
      if (document.canceled)
        WriteFlushed(report, StringPrintf("%d - File %s: %d page(s) converted to TIFF/TEXT format before processing "
                                          "was canceled by user.\n",
                                          number, path.c_str(), static_cast<int>(pages.tiffs.size())));
      else
        WriteFlushed(report,
                     StringPrintf("%d - File %s has been converted to TIFF/TEXT format.\n", number, path.c_str()));
      // Only exported documents feed the TIFF and text page lists.
      tiffPages_.insert(tiffPages_.end(), pages.tiffs.begin(), pages.tiffs.end());
      textPages_.insert(textPages_.end(), pages.texts.begin(), pages.texts.end());
      WriteOpticonLines(opticon, pages);
      if (job_.CreateDatLoadFile) RecordDocument(path, pages);
      WriteSummationRecord(summation, path, pages);
    } else {
      // An unexported document is counted, copied aside when the job asks, and its TIFF and text
      // pages join none of the page lists.
      ++failedFiles_;
      const std::string copyFailure = CopyAside(path);
      if (!copyFailure.empty()) pages.failures.push_back(copyFailure);
      WriteFlushed(report, StringPrintf("%d - File %s cannot be converted to TIFF/TEXT format due to document security "
                                  "restrictions.\n",
                                  number, path.c_str()));
    }
    // Failures of the pages and of the copy aside become numbered report lines and item failures.
    for (const std::string& failure : pages.failures) {
      WriteFlushed(report, StringPrintf("%d - ", number) + failure + "\n");
      itemFailures_.push_back(failure);
    }
    documents.pop_front();
  }
}

bool TiffTextExport::CheckCancel() {
  // Once set, canceled_ stays true and the callback is not asked again.
  if (!canceled_ && cancel_ && *cancel_ && (*cancel_)(cancelData_)) canceled_ = true;
  return canceled_;
}

void TiffTextExport::WritePageLoadFile(const std::string& path, const std::vector<std::string>& pages) {
  // The page folders exist only once a page was written there; a load file
  // of no pages still says so.
  CreateFolderTree(FolderOf(path));
  std::string failure;
  // A failed page load file counts as an output failure, so ExportForLitigation returns false.
  if (!WriteLoadFile(path, pages, true, &failure)) outputFailures_.push_back(failure);
}

bool TiffTextExport::ExportPages(PendingDocument& document, std::deque<PendingPage>& pending) {
  // Held in a unique_ptr so that, with OCR on, it can move into the document and outlive this
  // call.
  auto source = std::make_unique<CAcrobatDoc>();
  // A refused copy permission counts like a failed open: the caller reports the file as not
  // exported.
  if (!source->Open(document.path) || source->RequestPermission(host::kPermPage, host::kPermOpCopy) != 0)
    return false;
  source->FlattenFormFields();
  if (job_.CreateDatLoadFile) {
    source->GetInfoText("Author", document.pages.author);
    source->GetInfoText("Title", document.pages.title);
  }
  // Document 3 gives "File_3_<title>" and its first page "File_3_<title>_Page_1".
  const std::string prefix = StringPrintf("File_%d_", document.number) + FileTitleOf(document.path);
  const int count = source->GetPageCount();
  bool exported = true;
  // After each page, the oldest queued pages, of any document, are finished until at most
  // kPagesInFlight remain.
  for (int page = 0; page < count && !CheckCancel(); ++page) {
    try {
      ExportPage(*source, page, prefix + StringPrintf("_Page_%d", page + 1), document, pending);
    } catch (const host::HostError&) {
      // A page that cannot be copied ends the document; the pages already queued still finish.
      exported = false;
      break;
    }
    while (pending.size() > kPagesInFlight) FinishPage(pending);
  }
  // Pages started before a failure are finished too: they stay on disk.
  // Their documents copy from the source until they are saved.
  if (job_.Ocr.On()) document.source = std::move(source);
  return exported;
}

// Host errors leave through the caller's frame.
void TiffTextExport::ExportPage(CAcrobatDoc& source, int page, const std::string& pageBase,
                                PendingDocument& document, std::deque<PendingPage>& pending) {
  // The three files of a page share one free base name, so that an earlier
  // export in the same folder is never replaced.
  std::string base = pageBase;
  // If File_1_X_Page_2.tif exists, the base becomes File_1_X_Page_2_1, then _2, until none of the
  // three names is taken.
  for (int n = 1; FileExists(pdfFolder_ + base + ".pdf") || FileExists(tiffFolder_ + base + ".txt") ||
                  FileExists(tiffFolder_ + base + ".tif");
       ++n)
    base = pageBase + "_" + std::to_string(n);
  PendingPage next;
  next.document = &document;
  // Each page gets its own document, kept in the PendingPage so its conversions can run after this
  // returns.
  next.single = std::make_unique<CAcrobatDoc>();
  CAcrobatDoc& single = *next.single;
  single.CreateNew();
  // Pages count from 0 here; the message counts them from 1.
  if (!single.HasDocument() || !single.InsertPages(source, -1, page, 1))
    throw host::HostError(host::kErrDamaged, "Cannot copy page " + std::to_string(page + 1) + ".");
  next.pdfPath = pdfFolder_ + base + ".pdf";
  next.textPath = tiffFolder_ + base + ".txt";
  next.tiffPath = tiffFolder_ + base + ".tif";
  CreateFolderTree(pdfFolder_);
  CreateFolderTree(tiffFolder_);

  {
    CAcrobatPage first;
    // Only page 0 exists in the single document; a page without a Bates number leaves next.bates
    // empty.
    if (single.AcquirePage(0, first)) first.ReadBatesNumber(next.bates);
  }
  {
    // The host reads the page once for its text, image and recognition.
    const HostHold<host::PDDoc> unchanged = HoldUnchangedDoc(single.GetDoc());
    // Without OCR, the PDF and text are started now; with OCR, they wait for FinishPage, after
    // recognition if NeedsRecognition asks for it.
    if (!job_.Ocr.On())
      WritePageFiles(next, document.pages, nullptr);
    else if (NeedsRecognition(single))
      next.recognition = single.StartRecognition(0, job_.Ocr.Languages);
    next.tiff = single.StartExportWithConverter(next.tiffPath, kTiffConverter);
  }
  // Kept because the TIFF conversion may end without a reason of its own; FinishPage then reports
  // this one.
  next.reasonSoFar = single.LastError();
  // Without OCR, the page document is released; FinishPage then skips WritePageFiles because
  // single is null.
  if (!job_.Ocr.On()) next.single.reset();
  pending.push_back(std::move(next));
  // FinishPage decrements it, and the document is filed only once it reaches zero.
  ++document.unfinished;
}

bool TiffTextExport::NeedsRecognition(CAcrobatDoc& single) const {
  // Mode kAll recognises every page; otherwise a page whose text cannot be read or throws is
  // recognised too, else Recognises decides from the text.
  if (job_.Ocr.Mode == COcrOptions::kAll) return true;
  std::string text;
  try {
    const HostHold<host::WordFinder> finder = HoldWordFinder(single.GetDoc());
    CAcrobatPage first;
    if (!single.AcquirePage(0, first) || !first.PageText(finder.get(), nullptr, false, text)) return true;
  } catch (const host::HostError&) {
    return true;
  }
  return job_.Ocr.Recognises(text);
}

void TiffTextExport::WritePageFiles(PendingPage& page, DocumentPages& pages, const std::vector<host::Word>* words) {
  CAcrobatDoc& single = *page.single;
  // Uses the page document's last error, or WriteFailure's own message when that is empty.
  const auto failed = [&](const std::string& path) {
    page.failures.push_back(WriteFailure(single.LastError(), path));
  };
  if (words) {
    try {
      single.AddInvisibleText(0, *words);
    } catch (const host::HostError& error) {
      page.failures.push_back("Cannot add the recognised text to " + page.pdfPath + ": " + error.what());
    }
  }
  single.SetSaveFlags(host::kSaveFull);
  // Bates numbers are recorded only for saved PDFs, so entry k belongs to the k-th saved page.
  if (single.SaveAs(page.pdfPath)) {
    pagePdfs_.push_back(page.pdfPath);
    pages.bates.push_back(page.bates);
  } else {
    failed(page.pdfPath);
  }
  if (words) {
    // As the text converter writes: UTF-8 with byte-order mark, CR LF.
    std::string text = "\xEF\xBB\xBF";
    // Words giving "a\nb" are written after the mark as "a", CR, LF, "b".
    for (char c : CAcrobatDoc::TextOfWords(*words)) {
      if (c == '\n') text += '\r';
      text += c;
    }
    std::string failure;
    if (WriteFileThroughHost(page.textPath, text, failure))
      pages.texts.push_back(page.textPath);
    else
      page.failures.push_back(WriteFailure(failure, page.textPath));
  } else {
    page.text = single.StartExportWithConverter(page.textPath, kTextConverter);
    // The plain-text converter is tried only when the text converter could not be started.
    if (!page.text) page.text = single.StartExportWithConverter(page.textPath, kPlainTextConverter);
    if (!page.text) failed(page.textPath);
  }
}

void TiffTextExport::FinishPage(std::deque<PendingPage>& pending) {
  PendingPage& page = pending.front();
  DocumentPages& pages = page.document->pages;
  std::string failure;
  // With OCR on, the page's PDF and text are written only here, in queue order.
  const bool written = CAcrobatDoc::FinishExport(page.tiff, failure);
  if (page.single) {
    std::vector<host::Word> words;
    std::string reason;
    // Without a recognition, or when it fails, words stays null and WritePageFiles falls back to
    // the converted text.
    const bool recognised = page.recognition && CAcrobatDoc::FinishRecognition(page.recognition, words, reason);
    if (page.recognition && !recognised)
      page.failures.push_back("Cannot recognise the text of " + page.pdfPath + ": " + reason);
    WritePageFiles(page, pages, recognised ? &words : nullptr);
  }
  if (page.text) {
    std::string textFailure;
    if (CAcrobatDoc::FinishExport(page.text, textFailure))
      pages.texts.push_back(page.textPath);
    else
      page.failures.push_back(WriteFailure(textFailure, page.textPath));
  }
  // The page's own failures go first, before the TIFF's, keeping the order they happened.
  pages.failures.insert(pages.failures.end(), page.failures.begin(), page.failures.end());
  if (written) {
    pages.tiffs.push_back(page.tiffPath);
  } else {
    // A conversion that gives no reason reports reasonSoFar, and if that is empty too,
    // WriteFailure's own message.
    pages.failures.push_back(WriteFailure(failure.empty() ? page.reasonSoFar : failure, page.tiffPath));
  }
  --page.document->unfinished;
  pending.pop_front();
}

void TiffTextExport::WriteOpticonLines(CJobOutputFile& opticon, const DocumentPages& pages) {
  // Only a document's first line carries "Y" and the page count: with 2 pages and no Bates
  // numbers, the lines are "<title>,VOLUME,<tiff>,Y,,,2" and "<title>,VOLUME,<tiff>,,,,".
  const std::string count = std::to_string(pages.tiffs.size());
  for (std::size_t k = 0; k < pages.tiffs.size(); ++k) {
    const std::string& tiff = pages.tiffs[k];
    const bool hasBates = k < pages.bates.size() && !pages.bates[k].empty();
    const std::string key = hasBates ? pages.bates[k] : FileTitleOf(tiff);
    WriteFlushed(opticon, key + ",VOLUME," + tiff + "," + (k == 0 ? "Y" : "") + ",,," + (k == 0 ? count : "") + "\n");
  }
}

void TiffTextExport::WriteSummationRecord(CJobOutputFile& summation, const std::string& path,
                                          const DocumentPages& pages) {
  const CBatesNumberingOptions& numbering = job_.BatesNumbering;
  const int count = static_cast<int>(pages.tiffs.size());
  // Numbers the document's first page as StartingNumber plus the pages labelled so far: start 1
  // after 12 pages gives 13.
  const std::string label = DocumentLabel(numbering.Prefix, numbering.NumDigits,
                                          numbering.StartingNumber + pagesLabelled_,
                                          numbering.Suffix);
  std::string record = "; Input file name: " + path + "\n";
  record += "@FULLTEXT PAGE\n";
  record += "; Edit a record number that comes after @T tag to match your database\n";
  record += StringPrintf("@T %s %d\n", label.c_str(), count);
  record += "@D " + outputFolder_ + "TIFF and TEXT\n";
  record += "@C HASIMAGE YES\n";
  for (const std::string& tiff : pages.tiffs) record += FileNameOf(tiff) + "\n";
  record += "\n";
  WriteFlushed(summation, record);
  // Only pages with a written TIFF count, so a page whose TIFF failed takes no number.
  pagesLabelled_ += count;
}

// Before WriteSummationRecord, which counts the document's pages as labelled.
void TiffTextExport::RecordDocument(const std::string& path, const DocumentPages& pages) {
  const CBatesNumberingOptions& numbering = job_.BatesNumbering;
  const long long first = numbering.StartingNumber + pagesLabelled_;
  const int count = static_cast<int>(pages.tiffs.size());
  const auto label = [&](long long number) {
    return DocumentLabel(numbering.Prefix, numbering.NumDigits, number, numbering.Suffix);
  };
  ExportedDocument document;
  document.path = path;
  document.pages = count;
  // Bates numbers win when the first page has one; the end falls back to the begin when the last
  // TIFF page's entry is missing or empty.
  const bool firstBates = !pages.bates.empty() && !pages.bates.front().empty();
  const bool lastBates = count > 0 && static_cast<std::size_t>(count) <= pages.bates.size() &&
                         !pages.bates[static_cast<std::size_t>(count - 1)].empty();
  if (firstBates) {
    document.begin = pages.bates.front();
    document.end = lastBates ? pages.bates[static_cast<std::size_t>(count - 1)] : document.begin;
  } else {
    document.begin = label(first);
    // A first number of 13 with 3 pages gives 13 to 15; no pages give 13 to 13.
    document.end = label(first + std::max(count - 1, 0));
  }
  if (!pages.texts.empty()) document.firstText = pages.texts.front();
  document.author = pages.author;
  document.title = pages.title;
  documents_.push_back(std::move(document));
}

std::string TiffTextExport::CopyAside(const std::string& path) const {
  // Nothing is copied when copying is off or the folder is unset or missing, and that counts as no
  // failure.
  if (!job_.CopyDidNotConvertFilesToSpecialFolder || job_.DidNotConvertFolder.empty() ||
      !FolderExists(job_.DidNotConvertFolder))
    return {};
  std::string target = job_.DidNotConvertFolder;
  EnsureTrailingSeparator(target);
  target += FileNameOf(path);
  MakeUniqueFileName(target, UniqueNameStyle::Underscore);
  int error = 0;
  if (CopyFileLong(path, target, error)) return {};
  // strerror turns CopyFileLong's error number into text.
  return "Could not copy " + path + " to " + target + ": " + std::strerror(error);
}

}  // namespace tessarin
