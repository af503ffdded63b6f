#include "engine/CompoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "plugin/Log.h"
#include "plugin/StepHostProgress.h"
#include "util/Checksums.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/TextEncoders.h"

namespace tessarin {
namespace {

bool HasExtension(const std::string& path, const char* extension) {
  return ToLowerUtf8(ExtensionOf(path)) == extension;
}

// The entry's name as a path inside the folder: no root, no "." or ".."
// parts, no empty parts. Empty when nothing is left.
std::string SafeRelativePath(const std::string& name) {
  std::string result;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      MakeValidFileName(part);
      if (!result.empty()) result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result;
}

std::string PdfDateOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local));
}

CEmbeddedFileInfo RecordOfFile(const std::string& path) {
  CEmbeddedFileInfo record;
  record.path = path;
  record.name = FileNameOf(path);
  std::string digest;
  std::uint64_t size = 0;
  if (MD5OfFile(path, digest, false, &size)) {
    record.checksum = digest;
    record.size = static_cast<std::int64_t>(size);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    record.modificationDate = PdfDateOf(info.st_mtime);
    record.creationDate = PdfDateOf(info.st_ctime);
  }
  record.SetMetadata("Original Filename", FileTitleOf(path));
  return record;
}

bool WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& target, std::string& error) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
  if (!entry) {
    error = zip_strerror(archive);
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
  // O_EXCL: an entry never replaces a file already there (a second entry of
  // the same name, or a link planted by an earlier one).
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot create " + target;
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
    if (got < 0) {
      error = zip_file_strerror(entry.get());
      ok = false;
      break;
    }
    if (got == 0) break;
    if (::write(fd, buffer, static_cast<std::size_t>(got)) != got) {
      error = "cannot write " + target;
      ok = false;
      break;
    }
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool IsCompoundFile(const std::string& path) { return HasExtension(path, "zip") || HasExtension(path, "msg"); }

bool UnzipInto(const std::string& archivePath, const std::string& folder, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    error = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return false;
  }
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!rawName) continue;
    const std::string name = rawName;
    const std::string relative = SafeRelativePath(name);
    if (relative.empty() || name.back() == '/') continue;  // folders are made as needed
    if (relative != name) LogValue("ZIP entry kept inside the folder", name);
    std::string target = folder + relative;
    if (FileExists(target)) MakeUniqueFileName(target, UniqueNameStyle::Underscore);
    std::string entryError;
    if (!WriteEntry(archive, static_cast<zip_uint64_t>(i), target, entryError)) {
      ok = false;
      error = name + ": " + entryError;
    }
  }
  zip_discard(archive);
  return ok;
}

bool ExpandCompoundFile(const CEmbeddedFileInfo& record, std::vector<CEmbeddedFileInfo>& out,
                        std::vector<std::string>& compoundFiles) {
  // Messages need the message reader; until then they stay as they are.
  if (!HasExtension(record.path, "zip")) return false;
  std::string folder = record.path + ".fld";
  MakeUniqueFolderName(folder);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  compoundFiles.push_back(folder);
  LogValue("Expaning ZIP attachment", record.path);
  FlushLog();
  std::string error;
  const bool ok = UnzipInto(record.path, folder, error);
  if (!ok) LogValue("ZIP Error", error);
  std::vector<std::string> files;
  CollectFiles(folder, "*", files, true);
  for (const std::string& file : files) out.push_back(RecordOfFile(file));
  if (ok) compoundFiles.push_back(record.path);
  return ok;
}

namespace {

void ExpandList(std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report,
                std::vector<std::string>& compoundFiles, const host::ProgressMonitor* monitor, void* monitorData) {
  // How many archives each entry came out of; deeper nests stay packed.
  constexpr int kMaxNesting = 16;
  std::vector<int> nesting(list.size(), 0);
  for (std::size_t j = 0; j < list.size();) {
    if (monitor) StepHostProgress(monitor, static_cast<std::int32_t>(j + 1), monitorData);
    CEmbeddedFileInfo& entry = list[j];
    if (nesting[j] < kMaxNesting && HasExtension(entry.path, "zip")) {
      report.Write("<ul><li>Expanding a compound file: " + HtmlEncode(entry.path) + " (" +
                   std::to_string(entry.size / 1024) + " KB, path length " + std::to_string(entry.path.size()) +
                   " chars)</li></ul>\n");
      std::vector<CEmbeddedFileInfo> parts;
      if (!ExpandCompoundFile(entry, parts, compoundFiles)) report.Write("<p>Unpacking failed...</p>.");
      if (!parts.empty()) {
        const int level = nesting[j] + 1;
        const auto at = static_cast<std::ptrdiff_t>(j);
        list.erase(list.begin() + at);
        list.insert(list.begin() + at, parts.begin(), parts.end());
        nesting.erase(nesting.begin() + at);
        nesting.insert(nesting.begin() + at, parts.size(), level);
        continue;
      }
      ++j;
      continue;
    }
    LogValue("Processing item MD5", entry.checksum);
    FlushLog();
    ExpandList(entry.children, report, compoundFiles, nullptr, nullptr);
    ++j;
  }
}

}  // namespace

void ExpandCompoundFiles(std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report,
                         std::vector<std::string>& compoundFiles, const host::ProgressMonitor* monitor,
                         void* monitorData) {
  if (monitor && monitor->setDuration) monitor->setDuration(static_cast<std::int32_t>(list.size()), monitorData);
  if (monitor && monitor->setText) monitor->setText("Expanding compound files...", monitorData);
  ExpandList(list, report, compoundFiles, monitor, monitorData);
}

}  // namespace tessarin
