// The HTML processing report of a conversion job and its CSV twin. A report
// that cannot be opened, or whose disk fills up, drops what is written to it:
// the job goes on.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "document/CEmbeddedFileInfo.h"
#include "util/CTextFileWrite.h"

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

// A record's PDF date as the report prints it: the locale's date and time,
// the time of writing when the text is not a PDF date.
std::string ReportDate(const std::string& pdfDate, std::time_t now);

class CProcessingReport {
 public:
  // Opens the HTML report at htmlPath and the CSV report beside it (".htm"
  // replaced by ".csv"); both names must be free. False when the HTML report
  // cannot be opened.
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

 private:
  void Guarded(CTextFileWrite& file, const std::string& text);

  std::string htmlPath_;
  std::string csvPath_;
  CTextFileWrite html_;
  CTextFileWrite csv_;
};

}  // namespace tessarin
