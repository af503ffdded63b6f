// The host's to-PDF converters: their unique names and extensions, and the
// conversion of one file into a new host document.
//
// "com.tessarin.mupdf.image" and "com.tessarin.mupdf.html" convert in
// process (see MuPdfConverter); "com.tessarin.office" runs LibreOffice (see
// OfficeConverter) and is offered only while soffice is installed. Plain
// text is not converted here: the program lays it out itself.
//
// Convert writes a temporary PDF, opens it through the PDModel table and
// removes the file; the document it answers is a new one (no path, size 0)
// that the caller owns and closes. Any failure gives nullptr, with a reason
// in LastError; nothing is raised. Not thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/convert/MuPdfConverter.h"
#include "app/convert/OfficeConverter.h"
#include "host/ViewTable.h"

namespace tessarin::app {

class PDModelTableImpl;
class SupportTableImpl;

class ToPdfConverters {
 public:
  static constexpr const char* kImageConverter = "com.tessarin.mupdf.image";
  static constexpr const char* kHtmlConverter = "com.tessarin.mupdf.html";
  static constexpr const char* kOfficeConverter = "com.tessarin.office";

  ToPdfConverters(PDModelTableImpl& pdModel, SupportTableImpl& support,
                  OfficeConverter::Options office = OfficeConverter::Options{});
  ~ToPdfConverters();
  ToPdfConverters(const ToPdfConverters&) = delete;
  ToPdfConverters& operator=(const ToPdfConverters&) = delete;

  std::vector<host::ConverterInfo> Enumerate() const;
  host::PDDoc Convert(const std::string& uniqueName, const std::string& path);
  // Announces the files a job will convert next, so that the office files
  // among them are converted several to one LibreOffice run. Cheap: nothing
  // runs until the first of them is converted.
  void PrepareBatch(const std::vector<std::string>& paths);
  const std::string& LastError() const { return lastError_; }

 private:
  std::string ConvertToFile(const std::string& uniqueName, const std::string& path);
  host::PDDoc OpenAndRemove(const std::string& pdf);
  std::string NewPdfPath();

  PDModelTableImpl& pdModel_;
  SupportTableImpl& support_;
  MuPdfConverter mupdf_;
  OfficeConverter office_;
  std::filesystem::path work_;
  int files_ = 0;
  std::string lastError_;
};

}  // namespace tessarin::app
