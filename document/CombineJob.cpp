/*
 * Runs a merge job. BuildMergeList turns the job's entries into the merge list, opening each PDF
 * to check modify permission and converting other files to a PDF beside the original. A new output
 * document, which starts with a scratch page, then takes them all through MergeDocuments. The
 * scratch page is deleted afterwards, and the document information, bookmark state and page mode
 * are set. Then the file is saved and after it the page index is written. Converted PDFs are
 * deleted after merging when the job asks for it.
 */
#include "document/CombineJob.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "host/Tables.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Strings.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// The temporary first page of a new output: the smallest the host makes,
// removed after merging.
constexpr double kScratchPageSide = 1000000.0 / 65536.0;

// Every host converter's extensions, concatenated; empty without a view table or on a host error.
std::vector<std::string> ConverterExtensions() {
  std::vector<std::string> extensions;
  if (!host::Tables().view) return extensions;
  try {
    for (const host::ConverterInfo& converter : host::Tables().view->EnumToPDFConverters())
      extensions.insert(extensions.end(), converter.extensions.begin(), converter.extensions.end());
  } catch (const host::HostError&) {
  }
  return extensions;
}

// The document opened from path when it may be merged, else null.
std::unique_ptr<CAcrobatDoc> OpenToMerge(const std::string& path) {
  // The host must answer 0 to the modify request; any other answer, or a failed open, drops the
  // input.
  auto doc = std::make_unique<CAcrobatDoc>();
  if (!doc->Open(path) || doc->RequestPermission(host::kPermDocument, host::kPermOpModify) != 0) return nullptr;
  return doc;
}

bool CanConvert(const std::string& path, const std::vector<std::string>& extensions) {
  const std::string ext = ExtensionOf(path);
  // Plain text is laid out and messages are rendered by the program itself.
  if (EqualsIgnoringCase(ext, "txt") || CAcrobatDoc::RendersAsMessage(path)) return true;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& candidate) { return EqualsIgnoringCase(candidate, ext); });
}

// Converts entry's file to a PDF beside it and points the entry at it.
bool ConvertEntry(CombineJob& job, CCombineEntry& entry, std::vector<std::string>& converted) {
  CAcrobatDoc doc;
  if (!doc.OpenOrConvert(entry.path)) return false;
  // The PDF goes beside the source under its name with a pdf extension, made unique in underscore
  // style.
  std::string target = entry.path;
  ChangeExtension(target, "pdf");
  MakeUniqueFileName(target, UniqueNameStyle::Underscore);
  if (!doc.SaveAs(target)) {
    job.AddJobError(doc.LastError());
    return false;
  }
  // The title is taken from the original file name before path switches to the PDF, and it
  // replaces any title already set.
  if (job.titlesFromFileNames) entry.bookmarkTitle = FileTitleOf(entry.path);
  entry.path = target;
  entry.pageCount = doc.GetPageCount();
  // Kept so the job can delete these files after merging.
  converted.push_back(target);
  return true;
}

bool TakenAsPdf(const std::string& path) {
  // By name as well: the content test knows no "%PDF-2.0" header.
  return CAcrobatDoc::IsPdfFile(path) || EqualsIgnoringCase(ExtensionOf(path), "pdf");
}

// Converters with a high start cost take the whole set in few runs instead
// of one run per file.
void AnnounceConversions(const std::vector<CCombineEntry>& entries, const std::vector<std::string>& extensions) {
  // Only inputs that will be converted are collected, and a single one is not announced; host
  // errors are ignored because each conversion still runs on its own.
  if (!host::Tables().view) return;
  std::vector<std::string> paths;
  for (const CCombineEntry& entry : entries)
    if (!entry.path.empty() && !TakenAsPdf(entry.path) && CanConvert(entry.path, extensions))
      paths.push_back(entry.path);
  if (paths.size() < 2) return;
  try {
    host::Tables().view->PrepareToPDFBatch(paths);
  } catch (const host::HostError&) {
  }
}

// The inputs to merge, in order. A PDF input stays open (in opened, at its
// place in the list) from the check that it may be merged to its merge:
// every input is held open until the result is written anyway.
std::vector<CCombineEntry> BuildMergeList(CombineJob& job, std::vector<std::string>& converted,
                                          std::vector<std::unique_ptr<CAcrobatDoc>>& opened) {
  const std::vector<std::string> extensions = ConverterExtensions();
  AnnounceConversions(job.entries, extensions);
  std::vector<CCombineEntry> list;
  // Each entry is copied, so resetting failed and lastOutputPage leaves job.entries untouched;
  // entries with an empty path are skipped without an error.
  for (CCombineEntry entry : job.entries) {
    if (entry.path.empty()) continue;
    entry.failed = false;
    entry.lastOutputPage = 0;
    if (TakenAsPdf(entry.path)) {
      if (std::unique_ptr<CAcrobatDoc> doc = OpenToMerge(entry.path)) {
        list.push_back(entry);
        // Growing opened to the list's size leaves null at the places of converted inputs and puts
        // each PDF's document at its own index, so list[i] and opened[i] always match.
        opened.resize(list.size());
        opened.back() = std::move(doc);
      } else {
        job.AddJobError("File cannot be merged: " + entry.path + ", verify document access permissions.");
      }
    } else if (!CanConvert(entry.path, extensions)) {
      job.AddJobError("File cannot be merged: " + entry.path + ". Please verify document access permissions.");
    } else if (ConvertEntry(job, entry, converted)) {
      list.push_back(entry);
    } else {
      job.AddJobError("File cannot be converted to PDF: " + entry.path);
    }
  }
  return list;
}

bool AddScratchPage(CAcrobatDoc& output) {
  if (!output.HasDocument()) return false;
  // An output that already has a page keeps it and gets no scratch page.
  if (output.GetPageCount() > 0) return true;
  try {
    host::Tables().pdModel->DocCreatePage(output.GetDoc(), -1, host::Rect{0, 0, kScratchPageSide, kScratchPageSide});
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

void FinishDocument(CAcrobatDoc& output, const CombineJob& job) {
  output.SetStandardInfo(job.info);
  // Bookmarks are all closed; the page mode is set only when the result has bookmarks.
  output.SetAllBookmarksOpen(false);
  if (output.HasBookmarks()) output.SetPageMode(job.pageMode);
}

bool Save(CAcrobatDoc& output, const CombineJob& job) {
  void* data = job.progressClientData;
  const host::ProgressMonitor* monitor = job.progressMonitor;
  // The job's monitor is used when set; otherwise the viewer's document monitor is fetched, which
  // also fills data.
  if (!monitor && host::Tables().view) monitor = host::Tables().view->GetDocProgressMonitor(&data);
  if (monitor && monitor->setText) monitor->setText("Saving file...", data);
  return output.SaveAs(job.outputPath);
}

}  // namespace

void CombineJob::AddJobError(const std::string& text) {
  errors.push_back(text);
  if (messageSink) messageSink(text, sinkData);
}

bool RunCombineJob(CombineJob& job) {
  job.mergedCount = 0;
  job.pageCount = 0;
  CAcrobatDoc output;
  output.CreateNew();
  // This check runs before errors are cleared, so an empty job returns false with job.errors as
  // they were.
  if (!AddScratchPage(output) || job.entries.empty()) return false;
  job.errors.clear();
  std::vector<std::string> converted;
  std::vector<std::unique_ptr<CAcrobatDoc>> opened;
  std::vector<CCombineEntry> list = BuildMergeList(job, converted, opened);
  if (list.empty()) {
    job.AddJobError(
        "No input documents are available for merging. Please verify input parameters and document access "
        "permissions.");
    return false;
  }
  output.SetMessageSink(job.messageSink, job.sinkData);
  output.SetProgressMonitor(job.progressMonitor, job.progressClientData);
  const bool merged = output.MergeDocuments(0, list, job.bookmarkView, job.flatten, job.renameFields, opened);
  // Inputs are closed right after merging, before the output is saved.
  opened.clear();
  output.SetProgressMonitor(nullptr, nullptr);
  if (job.deleteConvertedFiles)
    for (const std::string& path : converted) DeleteFileLong(path);
  FinishDocument(output, job);
  // Removes page 0, the scratch page.
  output.DeletePageRange(0, 0);
  if (!merged || output.GetPageCount() < 1) {
    // On a failed merge the output's errors replace the conversion errors gathered so far.
    job.errors = output.GetErrors();
    return false;
  }
  // The page index describes the saved file: written only once that exists.
  const bool saved = !job.save || job.outputPath.empty() || Save(output, job);
  std::string indexFailure;
  const bool indexed = !saved || !job.writePageIndex || WritePageIndex(output, job.outputPath, &indexFailure);
  // The output's errors follow those from conversion.
  job.errors.insert(job.errors.end(), output.GetErrors().begin(), output.GetErrors().end());
  if (!indexed) job.AddJobError(indexFailure);
  // An input counts as merged only when it did not fail and its last output page index is above 0.
  job.mergedCount = static_cast<int>(std::count_if(
      list.begin(), list.end(), [](const CCombineEntry& entry) { return !entry.failed && entry.lastOutputPage > 0; }));
  job.pageCount = output.GetPageCount();
  return saved && indexed;
}

bool WritePageIndex(const CAcrobatDoc& doc, const std::string& outputPath, std::string* failure) {
  std::vector<CAcrobatDoc::BookmarkPage> pages;
  doc.ListBookmarkPages(pages);
  std::string path = outputPath + ".DocPageIndex.txt";
  MakeUniqueFileName(path, UniqueNameStyle::Parenthesis);
  // A UTF-8 byte-order mark first; for example, a bookmark "Intro" on page index 0 gives the line
  // "Intro", a tab, "1" and CR LF.
  std::string content = "\xEF\xBB\xBF";
  for (const CAcrobatDoc::BookmarkPage& page : pages)
    content += ValidUtf8(page.title) + "\t" + std::to_string(page.page + 1) + "\r\n";
  std::string reason;
  if (WriteFileThroughHost(path, content, reason)) return true;
  if (failure) *failure = "Cannot write the page index " + path + ": " + reason;
  return false;
}

}  // namespace tessarin
