/*
 * Turns an image, markup or office file into a new host document. The file is converted to a PDF
 * on disk, opened through the PDModel table, and the PDF is deleted at once. In-process
 * conversions write into a private temporary folder, made on first use, with one new name per
 * call; the office path names its own output. A failure answers nullptr and leaves a reason in
 * lastError_, which each Convert call clears first.
 */
#include "app/convert/ToPdfConverters.h"

#include <unistd.h>

#include "app/pdf/PDDocData.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/services/SupportTableImpl.h"

namespace tessarin::app {
namespace fs = std::filesystem;

ToPdfConverters::ToPdfConverters(PDModelTableImpl& pdModel, SupportTableImpl& support, OfficeConverter::Options office)
    : pdModel_(pdModel), support_(support), office_(std::move(office)) {}

ToPdfConverters::~ToPdfConverters() {
  std::error_code ignored;
  // The work folder exists only once NewPdfPath has made it; removing it also drops any PDFs left
  // behind.
  if (!work_.empty()) fs::remove_all(work_, ignored);
}

std::vector<host::ConverterInfo> ToPdfConverters::Enumerate() const {
  std::vector<host::ConverterInfo> converters{{kImageConverter, MuPdfConverter::ImageExtensions()},
                                              {kHtmlConverter, MuPdfConverter::MarkupExtensions()}};
  // The office converter is listed only when a program for it was found.
  if (!office_.Program().empty()) converters.push_back({kOfficeConverter, OfficeConverter::Extensions()});
  return converters;
}

host::PDDoc ToPdfConverters::Convert(const std::string& uniqueName, const std::string& path) {
  lastError_.clear();
  std::string pdf = ConvertToFile(uniqueName, path);
  return pdf.empty() ? nullptr : OpenAndRemove(pdf);
}

void ToPdfConverters::PrepareBatch(const std::vector<std::string>& paths) { office_.PrepareBatch(paths); }

std::string ToPdfConverters::ConvertToFile(const std::string& uniqueName, const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    lastError_ = "The file does not exist: " + path;
    return {};
  }
  // Office conversion answers its own PDF path, so it takes no name in the work folder.
  if (uniqueName == kOfficeConverter) return office_.Convert(path, lastError_);
  std::string pdf = NewPdfPath();
  if (pdf.empty()) {
    lastError_ = "Cannot create a temporary folder.";
    return {};
  }
  bool converted = false;
  if (uniqueName == kImageConverter)
    converted = mupdf_.ConvertImage(path, pdf, lastError_);
  else if (uniqueName == kHtmlConverter)
    converted = mupdf_.ConvertMarkup(path, pdf, lastError_);
  else
    lastError_ = "There is no converter named " + uniqueName + ".";
  return converted ? pdf : std::string();
}

// The document keeps the file open, so the name can go at once; the
// document then looks like a new one.
host::PDDoc ToPdfConverters::OpenAndRemove(const std::string& pdf) {
  host::PDDoc doc = nullptr;
  host::HostPath path = nullptr;
  try {
    path = support_.PathFromText("Cstring", pdf);
    doc = pdModel_.DocOpen(path, false);
  } catch (const host::HostError& error) {
    lastError_ = std::string("The converted file does not open: ") + error.what();
  }
  // The path handle is released and the PDF removed whether DocOpen succeeded, failed or threw.
  if (path) support_.ReleasePath(path);
  std::error_code ignored;
  fs::remove(pdf, ignored);
  if (doc) {
    DocData(doc).path.clear();
    DocData(doc).fileSize = 0;
  }
  return doc;
}

std::string ToPdfConverters::NewPdfPath() {
  if (work_.empty()) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // string. The fallback base is used when no temporary directory can be found.
    std::string pattern = ((error ? fs::path("/tmp") : base) / "tessarin-convert-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    work_ = pattern;
  }
  // Each call takes the next number (converted1.pdf, converted2.pdf, and so on), so no name
  // repeats within one folder.
  return (work_ / ("converted" + std::to_string(++files_) + ".pdf")).string();
}

}  // namespace tessarin::app
