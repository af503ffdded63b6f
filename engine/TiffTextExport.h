// The TIFF and text export of a conversion job: every PDF of the job page
// by page as a one-page PDF, a TIFF image and a text file, with the
// Summation, Opticon and CaseMap load files and a conversion report.
//
// Layout under the output folder (which ends with '/'):
//   PDF/File_<j>_<title>_Page_<i>.pdf, PDF/LoadFilePDF.txt
//   TIFF and TEXT/File_<j>_<title>_Page_<i>.tif and .txt,
//   TIFF and TEXT/SummationLoadFile.dii, OpticonLoadFile.log,
//   ConversionReport.txt, CasemapLoadFileTIFF.txt, CasemapLoadFileTEXT.txt
// j numbers the job's files from 1 (files that are not PDFs keep their
// number but are skipped), i the pages from 1. The page files, Summation and
// Opticon files of an earlier export into the same folder are replaced; the
// report and the three page load files get unique names.
//
// Images and text come from the host's converters "com.adobe.acrobat.tiff",
// "com.adobe.acrobat.text" (then "com.adobe.acrobat.plain-text"). With OCR
// on (the job's Ocr), a page it picks is recognised by the host while the
// next pages are made: its text file gets the recognised text (as the text
// converter writes it) and its page PDF the same text, invisible, over the
// unchanged page; a page that cannot be recognised keeps its own text and
// is a line of the report. Cost:
// those conversions plus one page copy and one save a page. The host may
// write a page's TIFF and text while the next pages, of this document or
// the next ones, are made; a document's results are all in before its
// report and load file lines are written, in the order of the files.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/CJobOutputFile.h"
#include "engine/CJobSettings.h"
#include "host/ViewTable.h"

namespace tessarin {

class CAcrobatDoc;

class TiffTextExport {
 public:
  // The job's settings supply the numbering, the CaseMap switch and the
  // copy-aside folder; NumDigits outside 1..10 is corrected in them.
  TiffTextExport(CJobSettings& job, const std::string& outputFolder);

  // Exports every file. False when a file of the export as a whole (the
  // Summation, Opticon or report file, a page load file) could not be
  // created or written in full; OutputFailures() says which and why, and
  // nothing is exported when one of the first three cannot be created. A
  // Summation or Opticon file or page load file that fails is removed; the
  // report then ends with a note that it is incomplete. A file that cannot
  // be exported is reported and, when the job says so, copied aside; a page
  // file that cannot be written (or a copy aside) is a line of the report
  // and one of ItemFailures(); the export goes on. The cancel check is asked
  // before each file and each page; a cancel ends the export after the page
  // being written, with the load files and the report listing the pages
  // written so far, and Canceled() true.
  bool ExportForLitigation(const std::vector<std::string>& files, const host::ProgressMonitor* monitor,
                           void* monitorData, const host::CancelCheck* cancel, void* cancelData);
  const std::vector<std::string>& OutputFailures() const { return outputFailures_; }
  const std::vector<std::string>& ItemFailures() const { return itemFailures_; }

  // Prefix, the number zero-padded to digits (taken as 1..10), suffix.
  static std::string DocumentLabel(const std::string& prefix, int digits, long long number,
                                   const std::string& suffix);

  // The pages an export of files labels, as far as opening the files tells.
  static long long PagesToLabel(const std::vector<std::string>& files);

  // Files that could not be exported (each has its report line).
  int FailedFiles() const { return failedFiles_; }
  bool Canceled() const { return canceled_; }
  const std::vector<std::string>& PagePdfs() const { return pagePdfs_; }
  const std::vector<std::string>& TiffPages() const { return tiffPages_; }
  const std::vector<std::string>& TextPages() const { return textPages_; }

  // One exported document, kept when the job asks for a DAT load file: its
  // first and last labels (Bates numbers where its pages carry them, else
  // the Summation label and the one of its last page), its pages and the
  // text file of its first page, its author and title.
  struct ExportedDocument {
    std::string path;
    std::string begin;
    std::string end;
    int pages = 0;
    std::string firstText;
    std::string author;
    std::string title;
  };
  const std::vector<ExportedDocument>& Documents() const { return documents_; }

 private:
  // One document's exported pages: TIFF and text paths, Bates numbers by
  // saved page ("" when none), and why page files could not be written.
  struct DocumentPages {
    std::vector<std::string> tiffs;
    std::vector<std::string> texts;
    std::vector<std::string> bates;
    std::vector<std::string> failures;
    // The document's, when the job asks for a DAT load file.
    std::string author;
    std::string title;
  };

  // A document of the export whose pages may still be pending: its results
  // are filed once they are all in, in the order of the job's files.
  struct PendingDocument {
    std::string path;
    int number = 0;
    bool exported = false;
    bool canceled = false;
    // All its pages are started.
    bool started = false;
    std::size_t unfinished = 0;
    DocumentPages pages;
    // With OCR on, its pages' documents copy from it until they are saved.
    std::unique_ptr<CAcrobatDoc> source;
  };

  // A page whose TIFF and text the host may still be writing, with the
  // failures of its PDF in the order they happened.
  struct PendingPage {
    PendingDocument* document = nullptr;
    std::vector<std::string> failures;
    std::string tiffPath;
    // The page document's last error once the TIFF was started: the reason
    // given when the conversion itself gives none.
    std::string reasonSoFar;
    host::FromPDFConversion tiff = nullptr;
    host::FromPDFConversion text = nullptr;
    // With OCR on, the page's PDF and text are written once its text is
    // recognised (or found not to need it), in page order: the page
    // document waits here until then.
    std::unique_ptr<CAcrobatDoc> single;
    host::Recognition recognition = nullptr;
    std::string pdfPath;
    std::string textPath;
    std::string bates;
  };
  // Pages whose TIFFs and text the host may write while the next pages,
  // of the same document or the next ones, are made.
  static constexpr std::size_t kPagesInFlight = 3;

  // Starts the document's pages, finishing older pages as more are
  // started; false when it cannot be opened or a page cannot be copied.
  bool ExportPages(PendingDocument& document, std::deque<PendingPage>& pending);
  bool CheckCancel();
  void ExportPage(CAcrobatDoc& source, int page, const std::string& base, PendingDocument& document,
                  std::deque<PendingPage>& pending);
  // Waits for the oldest pending page's TIFF and text and files its results.
  void FinishPage(std::deque<PendingPage>& pending);
  // Saves the page's PDF and writes its text: with words, laid over the
  // page and written as its text, otherwise the page's own text, which the
  // host may write after this returns (FinishPage takes it).
  void WritePageFiles(PendingPage& page, DocumentPages& pages, const std::vector<host::Word>* words);
  // Files the documents at the front whose pages are all in: report lines,
  // load file lines.
  void FileDocuments(std::deque<PendingDocument>& documents, CJobOutputFile& summation, CJobOutputFile& opticon,
                     CJobOutputFile& report);
  bool NeedsRecognition(CAcrobatDoc& single) const;
  void WriteOpticonLines(CJobOutputFile& opticon, const DocumentPages& pages);
  void WriteSummationRecord(CJobOutputFile& summation, const std::string& path, const DocumentPages& pages);
  void RecordDocument(const std::string& path, const DocumentPages& pages);
  void WritePageLoadFile(const std::string& path, const std::vector<std::string>& pages);
  // Empty when copied or not asked for; otherwise why the copy failed.
  std::string CopyAside(const std::string& path) const;

  CJobSettings& job_;
  std::string outputFolder_;
  std::string pdfFolder_;
  std::string tiffFolder_;
  long long pagesLabelled_ = 0;
  // The job's files before the first of this export (a shard's).
  long long filesBefore_ = 0;
  int failedFiles_ = 0;
  bool canceled_ = false;
  const host::CancelCheck* cancel_ = nullptr;
  void* cancelData_ = nullptr;
  std::vector<std::string> pagePdfs_;
  std::vector<std::string> tiffPages_;
  std::vector<std::string> textPages_;
  std::vector<std::string> outputFailures_;
  std::vector<std::string> itemFailures_;
  std::vector<ExportedDocument> documents_;
};

}  // namespace tessarin
