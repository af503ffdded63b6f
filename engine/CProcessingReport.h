// The HTML processing report of a conversion job and its CSV twin, written
// as the job goes. A report whose disk fills up drops what is written to it
// and the job goes on: the HTML report then ends with a line saying it is
// incomplete (or is removed when even that cannot be written), and the CSV
// twin, which has no place for such a line, is removed. Failures() says
// which file failed and why.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobOutputFile.h"

namespace tessarin {

// Status row colours.
inline constexpr const char* kRowLightYellow = "LightYellow";
inline constexpr const char* kRowGold = "Gold";
inline constexpr const char* kRowGreenYellow = "GreenYellow";
inline constexpr const char* kRowTomato = "Tomato";
inline constexpr const char* kRowKhaki = "Khaki";
inline constexpr const char* kRowRed = "Red";

// The build date the reports show.
std::string BuildDate();

// "%H hours, %M minutes, %S seconds" of an elapsed time, hours counted in full.
std::string ElapsedText(std::int64_t seconds);

// The end of an HTML report that could not be written in full, given the
// system's reason.
std::string IncompleteReportNote(const std::string& reason);

// A record's PDF date as the report prints it: the locale's date and time,
// the time of writing when the text is not a PDF date.
std::string ReportDate(const std::string& pdfDate, std::time_t now);

class CProcessingReport {
 public:
  // Opens the HTML report at htmlPath and the CSV report beside it (".htm"
  // replaced by ".csv"); both names must be free. False when the HTML report
  // cannot be opened (Failures() says why).
  bool Open(const std::string& htmlPath);
  const std::string& HtmlPath() const { return htmlPath_; }
  const std::string& CsvPath() const { return csvPath_; }

  void WriteHeading(int inputCount, const std::string& outputFolder, bool withLoadFile,
                    const std::string& loadFilePath);
  void WriteInputHeading(const std::string& inputPath, std::uint64_t inputSize);
  void WriteFilesTableHeading();
  // One row per record: top-level files and attachments. Files that stay on
  // disk are linked relative to the report's folder.
  void WriteFileRow(const CEmbeddedFileInfo& record, bool attachment, bool filesKept, const std::string& inputPath,
                    const std::string& parentPath, int attachmentCount);
  void WriteStatusRow(const char* colour, const std::string& text);
  void WriteCounters(int converted, int notConverted, int notInsertable, int duplicates);
  void WriteEnd(std::int64_t elapsedSeconds);

  // Raw report text, already encoded.
  void Write(const std::string& html);
  void Flush();
  void Close();

  // One text per report file that could not be created or written in full,
  // naming the file and the system's reason.
  std::vector<std::string> Failures() const;

 private:
  std::string htmlPath_;
  std::string csvPath_;
  CJobOutputFile html_;
  CJobOutputFile csv_;
};

}  // namespace tessarin
