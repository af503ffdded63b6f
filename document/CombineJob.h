// The merge of many documents into one new PDF: options, inputs, results
// and errors, and RunCombineJob, which runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "document/CCombineEntry.h"
#include "host/ViewTable.h"

namespace tessarin {

struct CombineJob {
  // Save the result to outputPath.
  bool save = false;
  std::string outputPath;
  std::vector<CCombineEntry> entries;
  // Title, Author, Subject and Keywords of the result.
  CAcrobatDoc::StandardInfo info;
  // View of the inputs' bookmarks: 1 "Fit", 2 "FitH", 3 "FitBH", 4 "XYZ" at
  // 100%, other "XYZ" keeping the viewer's zoom.
  int bookmarkView = 0;
  // Delete the PDF files made from non-PDF inputs after merging.
  bool deleteConvertedFiles = true;
  // Write the ".DocPageIndex.txt" page index beside the output.
  bool writePageIndex = false;
  // Inputs converted to PDF take their bookmark title from the file name.
  bool titlesFromFileNames = true;
  // The host's page mode of a result with bookmarks (3 shows them).
  std::int16_t pageMode = 3;
  // Results.
  int mergedCount = 0;
  int pageCount = 0;
  // Every problem, in order.
  std::vector<std::string> errors;
  // Flatten the form of each input before inserting; otherwise with
  // renameFields the fields of input i become "doc<i>_<name>".
  bool flatten = false;
  bool renameFields = true;
  // Receives every note and error.
  CAcrobatDoc::MessageSink messageSink = nullptr;
  void* sinkData = nullptr;
  // Lent to the output document while merging; null uses the viewer's.
  const host::ProgressMonitor* progressMonitor = nullptr;
  void* progressClientData = nullptr;

  // Appends text to errors and passes it to the message sink.
  void AddJobError(const std::string& text);
};

// Runs the whole job: converts non-PDF inputs, merges, sets the document
// information, the bookmarks' state and the page mode, saves, writes the
// page index. True when a result with pages was made and every file asked
// for was written (a save that fails leaves no file at the output path);
// every problem is in job.errors. Each PDF input is opened once: the open
// that checks it may be merged is the one it is merged from. The inputs to
// convert are announced to the host's converters together first, so slow
// converters take them in few runs.
bool RunCombineJob(CombineJob& job);

// Writes "<output path>.DocPageIndex.txt" (made unique as "name (n).ext"),
// UTF-8 with byte-order mark: one line "title<TAB>page" (page from 1) per
// bookmark of doc that leads to one of its pages, depth first. The file
// appears whole or not at all: false when it cannot be written, with
// failure (when given) naming the file and the reason.
bool WritePageIndex(const CAcrobatDoc& doc, const std::string& outputPath, std::string* failure = nullptr);

}  // namespace tessarin
