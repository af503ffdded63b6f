/*
 * Unpacks ZIP archives and Outlook messages found among extracted files, and puts the resulting
 * file records into the list in their place. ExpandCompoundFiles walks the list through
 * ExpandList, which gives each compound file a Budget linked to the budget of the archive it came
 * out of. Allowance takes the fewest bytes left along that chain, and Charge adds what was written
 * to every budget in it. ExpandCompoundFile makes the target folder, then hands a ZIP to
 * UnzipInto, which places entries through EntryFolders and streams each through WriteEntry, or
 * hands a message to ExpandMessage. The problems of each expansion become report rows and
 * failed-item counts.
 */
#include "engine/CompoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "document/CAcrobatDoc.h"
#include "email/CMSGFile.h"
#include "email/ConvertMSGToFiles.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StepHostProgress.h"
#include "util/Checksums.h"
#include "util/DeferInterrupts.h"
#include "util/FileOps.h"
#include "util/HostCancel.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/TextEncoders.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

// Entries stream through this much memory, whatever their size.
constexpr std::size_t kEntryBufferSize = 65536;

// The extension is lowercased before the comparison, so the argument must be lowercase; "ZIP" and
// "Zip" both match "zip".
bool HasExtension(const std::string& path, const char* extension) {
  return ToLowerUtf8(ExtensionOf(path)) == extension;
}

// Reads errno, so it must be called right after the failing system call, before anything else can
// change errno.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The entry's name as safe names of folders and a file inside the folder: no
// root, no "." or ".." parts, no empty parts, nothing hidden.
std::vector<std::string> SafeParts(const std::string& name) {
  // Trace: "/../a//b\c" splits at both separators into "", "..", "a", "", "b", "c". The empty and
  // ".." parts are dropped, leaving "a", "b", "c", each passed through SafeFileName.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The "<=" makes one more pass after the last separator, so the text after it, or the whole name
  // when there is no separator, is taken. An empty name gives one empty part and so an empty
  // result.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") parts.push_back(SafeFileName(part, "Unnamed"));
    start = end + 1;
  }
  return parts;
}

std::string JoinedParts(const std::vector<std::string>& parts) {
  std::string joined;
  // Joins with '/' only between parts. UnzipInto compares the result with the raw name to see
  // whether an entry's name was changed.
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

std::string PdfDateOf(std::time_t time) {
  std::tm local{};
  // Formats in local time. When the text does not fit, strftime returns 0, which gives an empty
  // string.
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
  // The checksum and size stay unset when the file cannot be read, and both dates stay unset when
  // stat fails; the record is returned either way.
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

// The folders on disk of the entries' folders, by their names in the
// archive. A folder whose name is taken, by a file or by another folder,
// gets a unique name that every later entry under it follows.
class EntryFolders {
 public:
  explicit EntryFolders(std::string root) : root_(std::move(root)) { EnsureTrailingSeparator(root_); }

  // The folder on disk for the first count parts, created as needed; empty
  // with a reason when it cannot be created.
  std::string Place(const std::vector<std::string>& parts, std::size_t count, std::string& error) {
    // key is the archive path of the folders so far, ending in '/', such as "a/" and then "a/b/".
    // A folder of the same name under different parents therefore gets separate entries.
    std::string key;
    std::string folder = root_;
    for (std::size_t i = 0; i < count; ++i) {
      key += parts[i] + '/';
      const auto known = onDisk_.find(key);
      // A folder that was already placed is reused under whatever unique name it got, so every
      // later entry under "a/" lands in that same folder.
      if (known != onDisk_.end()) {
        folder = known->second;
        continue;
      }
      std::string made = folder + parts[i];
      // When the name is already taken on disk, by a file from an earlier entry or by another
      // folder, this picks a different name, and the map keeps it for later entries.
      MakeUniqueFolderName(made);
      if (::mkdir(made.c_str(), 0755) != 0) {
        error = SystemError("cannot create folder " + made);
        return {};
      }
      folder = onDisk_[key] = made;
    }
    return folder;
  }

 private:
  std::string root_;
  // Maps each archive folder path, with its trailing '/', to the folder created for it on disk.
  std::map<std::string, std::string> onDisk_;
};

enum class EntryOutcome { Written, OverAllowance, Failed };

// Streams one entry into a new file at target, writing at most allowance
// bytes; written counts what reached the file. Whatever stops the entry
// removes its partial file.
EntryOutcome WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& target, std::uint64_t allowance,
                        std::vector<char>& buffer, std::uint64_t& written, std::string& error) {
  // Reset first so that a failure to open the entry still reports zero bytes to the caller, which
  // adds written to its total.
  written = 0;
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
  if (!entry) {
    error = zip_strerror(archive);
    return EntryOutcome::Failed;
  }
  // A scope guard kept to the end of the function, so it spans creating the file, the copy loop,
  // and the close and the unlink or note.
  const DeferInterrupts whole;
  // O_EXCL: an entry never replaces a file already there (a second entry of
  // the same name, or a link planted by an earlier one).
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = SystemError("cannot create " + target);
    return EntryOutcome::Failed;
  }
  EntryOutcome outcome = EntryOutcome::Written;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (got < 0) {
      error = zip_file_strerror(entry.get());
      outcome = EntryOutcome::Failed;
      break;
    }
    if (got == 0) break;
    const auto size = static_cast<std::uint64_t>(got);
    // Checked before writing, so a chunk that would pass the allowance is never written. With an
    // allowance of 100000 and 65536 already written, a second 65536-byte chunk exceeds the 34464
    // left and stops the entry. written never exceeds allowance, so the subtraction cannot wrap.
    if (size > allowance - written) {
      outcome = EntryOutcome::OverAllowance;
      break;
    }
    if (::write(fd, buffer.data(), size) != got) {
      error = SystemError("cannot write " + target);
      outcome = EntryOutcome::Failed;
      break;
    }
    written += size;
  }
  // A close error only turns a success into a failure; an earlier failure keeps its own message.
  if (::close(fd) != 0 && outcome == EntryOutcome::Written) {
    error = SystemError("cannot write " + target);
    outcome = EntryOutcome::Failed;
  }
  // Only complete files stay on disk and are noted as written; the partial file of a refused or
  // failed entry is removed.
  if (outcome != EntryOutcome::Written)
    ::unlink(target.c_str());
  else
    NoteWrittenFile(target);
  return outcome;
}

std::string ZipOpenError(int code) {
  zip_error_t zipError;
  // zip_open reports a failure as a numeric code, so the code is wrapped in a zip_error_t only to
  // get its text, and then released.
  zip_error_init_with_code(&zipError, code);
  std::string text = zip_error_strerror(&zipError);
  zip_error_fini(&zipError);
  return text;
}

// Recipients by kind, each as "name <address>" or whichever of them it has.
MessageHeader HeaderOf(const CMSGFile& message) {
  // Collapses to one part when either part is missing or both are equal. An empty name gives the
  // address; an empty address, or a name equal to the address, gives the name.
  const auto person = [](const std::string& name, const std::string& address) {
    if (name.empty() || address.empty() || name == address) return name.empty() ? address : name;
    return name + " <" + address + ">";
  };
  MessageHeader header;
  header.from = person(message.senderName, message.senderEmailAddress);
  header.subject = message.subject;
  // A negative submit time means none is known, and sent stays empty.
  if (message.submitTime >= 0) header.sent = IsoDateTime(static_cast<std::time_t>(message.submitTime));
  for (const CMSGFileRecipient& recipient : message.recipients) {
    // Recipients of any type other than CC or BCC go to the To list.
    std::string* list = recipient.recipientType == CMSGFileRecipient::kCC    ? &header.cc
                        : recipient.recipientType == CMSGFileRecipient::kBCC ? &header.bcc
                                                                              : &header.to;
    *list += (list->empty() ? "" : "; ") + person(recipient.displayName, recipient.emailAddress);
  }
  // When there are no To recipients, the message's own display text for To is used instead.
  if (header.to.empty()) header.to = message.displayTo;
  return header;
}

// The records of an output tree: a node with a path is a record of that
// file with its children under it; a node without one gives its children.
void AppendRecords(const CMSGOutputFileEntry& entry, std::vector<CEmbeddedFileInfo>& out) {
  if (entry.path.empty()) {
    for (const CMSGOutputFileEntry& child : entry.children) AppendRecords(child, out);
    return;
  }
  CEmbeddedFileInfo record = RecordOfFile(entry.path);
  // Only nodes that carry a message get a header; it is built once and held through a shared
  // pointer.
  if (entry.message) record.message = std::make_shared<const MessageHeader>(HeaderOf(*entry.message));
  for (const CMSGOutputFileEntry& child : entry.children) AppendRecords(child, record.children);
  out.push_back(std::move(record));
}

// Writes the message's files into folder; false when it cannot be read or
// its body cannot be written.
bool ExpandMessage(const std::string& path, const std::string& folder, std::uint64_t allowance, bool viaRtf,
                   std::vector<CEmbeddedFileInfo>& out, UnzipResult& result) {
  LogValue("Processing MSG attachment", path);
  FlushLog();
  CMSGFile message;
  std::string error;
  if (!message.Open(path, error)) {
    LogValue("Error loading MSG attachment", path);
    LogLine(error);
    FlushLog();
    // Setting readWhole to false makes Complete() false, so the caller keeps the .msg file itself
    // out of compoundFiles.
    result.readWhole = false;
    result.errors.push_back("The message cannot be read (" + error + ").");
    return false;
  }
  message.preferFormattedBody = viaRtf;
  CMSGOutputFileEntry entry;
  std::vector<std::string> lines;
  MSGWriteAllowance budget;
  // ConvertMSGToFiles writes within budget.left. It reports back, through the same struct, the
  // bytes written, any cancel, the refused items and the problems.
  budget.left = allowance;
  const bool written = ConvertMSGToFiles(message, folder, entry, lines, &budget);
  for (const std::string& line : lines) {
    LogLine(line);
    FlushLog();
  }
  result.bytesWritten = budget.written;
  result.canceled = budget.canceled;
  result.refused = budget.refused;
  // The conversion's own lines become the errors, followed by the allowance's problems.
  result.errors = lines;
  result.errors.insert(result.errors.end(), budget.problems.begin(), budget.problems.end());
  // Records are appended even when the body was not written, so whatever did reach the folder is
  // still listed.
  AppendRecords(entry, out);
  return written;
}

}  // namespace

bool IsCompoundFile(const std::string& path) { return HasExtension(path, "zip") || HasExtension(path, "msg"); }

UnzipResult UnzipInto(const std::string& archivePath, const std::string& folder, std::uint64_t allowance) {
  UnzipResult result;
  int code = 0;
  // zip_discard closes the archive without writing back, which fits an archive opened read-only.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &code),
                                                         &zip_discard);
  if (!archive) {
    result.readWhole = false;
    result.errors.push_back("The archive cannot be read (" + ZipOpenError(code) + ").");
    return result;
  }
  EntryFolders folders(folder);
  std::vector<char> buffer(kEntryBufferSize);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Cancel is checked only between entries, so the entry being written is finished first, and
    // everything already unpacked stays.
    if (HostCancelRequested()) {
      result.canceled = true;
      break;
    }
    const auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    // An unreadable name counts against readWhole, but the loop goes on with the next entry.
    if (!rawName) {
      result.readWhole = false;
      result.errors.push_back("Entry " + std::to_string(i + 1) + " cannot be read (" + zip_strerror(archive.get()) +
                              ").");
      continue;
    }
    const std::string name = rawName;
    // A name ending in a separator is a folder entry. Nothing is written for it, because Place
    // creates folders when a file needs them.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // folders are made as needed
    std::vector<std::string> parts = SafeParts(name);
    // A name made only of separators, "." and ".." still yields a file, named "Unnamed".
    if (parts.empty()) parts.push_back("Unnamed");
    // Logs every name that was changed, such as "../x" written as "x".
    if (JoinedParts(parts) != name) LogValue("ZIP entry kept inside the folder", name);
    std::string error;
    // All parts but the last are folders, and the last is the file name. For a one-part name the
    // count is 0, and the root folder itself is returned.
    std::string target = folders.Place(parts, parts.size() - 1, error);
    std::uint64_t written = 0;
    EntryOutcome outcome = EntryOutcome::Failed;
    if (!target.empty()) {
      target += parts.back();
      MakeUniqueFileName(target, UniqueNameStyle::Underscore);
      // The allowance shrinks by what earlier entries wrote, so the limit holds for the archive as
      // a whole rather than for each entry.
      outcome = WriteEntry(archive.get(), index, target, allowance - result.bytesWritten, buffer, written, error);
    }
    // Added whatever the outcome, as the result counts the bytes of removed entries too.
    result.bytesWritten += written;
    if (outcome == EntryOutcome::OverAllowance) result.refused.push_back(name);
    if (outcome == EntryOutcome::Failed) result.errors.push_back("Not extracted: " + name + " (" + error + ").");
  }
  return result;
}

bool ExpandCompoundFile(const CEmbeddedFileInfo& record, std::vector<CEmbeddedFileInfo>& out,
                        std::vector<std::string>& compoundFiles, std::uint64_t allowance, UnzipResult& result,
                        bool messagesViaRtf) {
  // Reset first so that a non-compound path returns an empty result.
  result = UnzipResult{};
  if (!IsCompoundFile(record.path)) return false;
  std::string folder = record.path + ".fld";
  // The ".fld" folder sits beside the file and is made unique, so an existing folder is never
  // reused. A failure to create it is not checked here.
  MakeUniqueFolderName(folder);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // The folder is listed for clean-up even when nothing can be unpacked into it; the compound file
  // itself is listed only after a complete expansion.
  compoundFiles.push_back(folder);
  if (HasExtension(record.path, "msg")) {
    const bool written = ExpandMessage(record.path, folder, allowance, messagesViaRtf, out, result);
    if (written && result.Complete()) compoundFiles.push_back(record.path);
    return written;
  }
  LogValue("Expaning ZIP attachment", record.path);
  FlushLog();
  result = UnzipInto(record.path, folder, allowance);
  std::vector<std::string> files;
  // Records come from a recursive scan of the folder rather than from the entry list, so refused
  // or failed entries, whose files were removed, are absent.
  CollectFiles(folder, "*", files, true);
  for (const std::string& file : files) out.push_back(RecordOfFile(file));
  if (result.Complete()) compoundFiles.push_back(record.path);
  return result.Complete();
}

namespace {

// One archive under expansion: what it may write, the expansions of the
// archives found inside it included.
struct Budget {
  std::string archive;
  // The archive's size times maxRatio, computed by TimesSize.
  std::uint64_t limit = 0;
  // Through Charge, this also counts what the archives inside this one wrote.
  std::uint64_t written = 0;
  int outer = -1;  // the budget of the archive it came out of
  // Archives taken directly from the list passed to ExpandCompoundFiles are level 1.
  int level = 1;
};

struct Expansion {
  CProcessingReport& report;
  std::vector<std::string>& compoundFiles;
  ExpansionLimits limits;
  std::vector<Budget> budgets;
  // One count per refused entry, per error text and per archive left packed.
  int failedItems = 0;
};

std::uint64_t TimesSize(const std::string& path, std::int32_t ratio) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  std::uint64_t product = 0;
  // A size that cannot be read gives a limit of 0. A product that overflows is clamped to the
  // maximum instead of wrapping.
  if (error) return 0;
  if (__builtin_mul_overflow(size, static_cast<std::uint64_t>(ratio), &product))
    return std::numeric_limits<std::uint64_t>::max();
  return product;
}

// What the archive of budget index may still write: the least that it and
// the archives around it have left; binding names whose limit that is.
std::uint64_t Allowance(const std::vector<Budget>& budgets, int index, int& binding) {
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
  // Walks outward through the outer links until it reaches -1. Example: an outer 1000-byte archive
  // with ratio 100 has a limit of 100000, of which 90000 is written; an inner 500-byte archive has
  // a limit of 50000 and nothing written. The allowance is 10000, and binding names the outer
  // archive.
  for (int i = index; i >= 0; i = budgets[i].outer) {
    const std::uint64_t left = budgets[i].limit - budgets[i].written;
    if (left < least) {
      least = left;
      binding = i;
    }
  }
  return least;
}

void Charge(std::vector<Budget>& budgets, int index, std::uint64_t bytes) {
  // Charging every enclosing budget is what makes an outer archive's limit cover everything
  // unpacked from the archives inside it.
  for (int i = index; i >= 0; i = budgets[i].outer) budgets[i].written += bytes;
}

// Rows outside the table of files, which comes later in the report.
void WriteProblemRows(CProcessingReport& report, const char* logName, const std::vector<std::string>& texts) {
  // An empty list writes nothing, not even an empty table.
  if (texts.empty()) return;
  report.Write("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
  for (const std::string& text : texts) {
    report.WriteStatusRow(kRowTomato, HtmlEncode(text));
    LogValue(logName, text);
  }
  report.Write("</table>\n");
  report.Flush();
  FlushLog();
}

void ReportUnzipProblems(Expansion& expansion, const std::string& archive, const UnzipResult& result,
                         const Budget& binding) {
  std::vector<std::string> refused;
  // Each row names the binding archive, whose limit stopped the entry; that may be an outer
  // archive rather than the one being unpacked.
  for (const std::string& name : result.refused)
    refused.push_back(archive + ": Not extracted: " + name + ". Expanding " + binding.archive +
                      " would write more than " + std::to_string(expansion.limits.maxRatio) + " times its size (" +
                      std::to_string(binding.limit) + " bytes). The option \"" + kMaxExpansionRatioCaption +
                      "\" raises this limit.");
  std::vector<std::string> errors;
  for (const std::string& error : result.errors) errors.push_back(archive + ": " + error);
  const bool message = HasExtension(archive, "msg");
  WriteProblemRows(expansion.report, message ? "MSG item refused" : "ZIP entry refused", refused);
  WriteProblemRows(expansion.report, message ? "MSG Error" : "ZIP Error", errors);
  // One failed item for each refused entry and each error text.
  expansion.failedItems += static_cast<int>(refused.size() + errors.size());
}

void ReportTooDeep(Expansion& expansion, const std::string& archive, int level) {
  WriteProblemRows(
      expansion.report, "ZIP archive left packed",
      {archive + ": Not expanded: it lies " + std::to_string(level) +
       " levels deep in archives, and archives are expanded " + std::to_string(expansion.limits.maxNesting) +
       " levels deep at most. The option \"" + kMaxArchiveNestingCaption + "\" raises this limit."});
  ++expansion.failedItems;
}

// within: the budget of the compound file the list came out of (-1 for none):
// files under a message's body came out of the message.
void ExpandList(Expansion& expansion, std::vector<CEmbeddedFileInfo>& list, const host::ProgressMonitor* monitor,
                void* monitorData, int within) {
  // The budget of the archive each entry came out of.
  std::vector<int> source(list.size(), within);
  // j advances only past an entry that stays. After an expansion the first spliced part sits at j
  // and is examined next, which is how archives inside archives get expanded.
  for (std::size_t j = 0; j < list.size() && !HostCancelRequested();) {
    if (monitor) StepHostProgress(monitor, static_cast<std::int32_t>(j + 1), monitorData);
    CEmbeddedFileInfo& entry = list[j];
    if (!IsCompoundFile(entry.path)) {
      LogValue("Processing item MD5", entry.checksum);
      FlushLog();
      // Children of a record that is not compound, such as the attachments under a message's body
      // file, take this record's source budget.
      ExpandList(expansion, entry.children, nullptr, nullptr, source[j]);
      ++j;
      continue;
    }
    const int outer = source[j];
    // Example: an archive listed directly is level 1, and a ZIP unpacked from it is level 2. With
    // maxNesting 1, that second archive is reported and left packed.
    const int level = outer < 0 ? 1 : expansion.budgets[static_cast<std::size_t>(outer)].level + 1;
    if (level > expansion.limits.maxNesting) {
      ReportTooDeep(expansion, entry.path, level);
      ++j;
      continue;
    }
    expansion.report.Write("<ul><li>Expanding a compound file: " + HtmlEncode(entry.path) + " (" +
                           std::to_string(entry.size / 1024) + " KB, path length " + std::to_string(entry.path.size()) +
                           " chars)</li></ul>\n");
    // budgets only grows, so the indices kept in source and in outer stay valid for the whole
    // walk.
    expansion.budgets.push_back({entry.path, TimesSize(entry.path, expansion.limits.maxRatio), 0, outer, level});
    const int budget = static_cast<int>(expansion.budgets.size()) - 1;
    // Starts as this budget, since Allowance changes binding only when a budget in the chain has
    // less than the maximum left.
    int binding = budget;
    const std::uint64_t allowance = Allowance(expansion.budgets, budget, binding);
    std::vector<CEmbeddedFileInfo> parts;
    UnzipResult result;
    if (!ExpandCompoundFile(entry, parts, expansion.compoundFiles, allowance, result,
                            expansion.limits.messagesViaRtf) &&
        !result.canceled)
      expansion.report.Write("<p>Unpacking failed...</p>.");
    // Charged whether or not the expansion succeeded, because the bytes of removed entries count
    // too.
    Charge(expansion.budgets, budget, result.bytesWritten);
    ReportUnzipProblems(expansion, entry.path, result, expansion.budgets[static_cast<std::size_t>(binding)]);
    // An expansion that produced no files leaves the compound file in its place, and the walk
    // moves past it.
    if (!parts.empty()) {
      const auto at = static_cast<std::ptrdiff_t>(j);
      list.erase(list.begin() + at);
      list.insert(list.begin() + at, parts.begin(), parts.end());
      source.erase(source.begin() + at);
      source.insert(source.begin() + at, parts.size(), budget);
      continue;
    }
    ++j;
  }
}

void CollectNestingLimitRows(const std::vector<CEmbeddedFileInfo>& list, std::vector<std::string>& rows) {
  for (const CEmbeddedFileInfo& record : list) {
    if (record.nestingLimitReached)
      rows.push_back(record.path +
                     ": Its attachments were not extracted: it lies deeper in PDFs inside PDFs than the " +
                     std::to_string(CAcrobatDoc::kMaxExtractionDepth) + " levels that extraction opens.");
    CollectNestingLimitRows(record.children, rows);
  }
}

}  // namespace

int ExpandCompoundFiles(std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report,
                        std::vector<std::string>& compoundFiles, const ExpansionLimits& limits,
                        const host::ProgressMonitor* monitor, void* monitorData) {
  // The progress duration is the size of the top-level list; nested calls pass no monitor, so only
  // top-level steps advance it.
  if (monitor && monitor->setDuration) monitor->setDuration(static_cast<std::int32_t>(list.size()), monitorData);
  if (monitor && monitor->setText) monitor->setText("Expanding compound files...", monitorData);
  // A limit below 1 would keep every archive packed or empty.
  const ExpansionLimits bounded{std::max(limits.maxRatio, 1), std::max(limits.maxNesting, 1), limits.messagesViaRtf};
  Expansion expansion{report, compoundFiles, bounded, {}, 0};
  ExpandList(expansion, list, monitor, monitorData, -1);
  return expansion.failedItems;
}

int ReportNestingLimitReached(const std::vector<CEmbeddedFileInfo>& list, CProcessingReport& report) {
  std::vector<std::string> rows;
  CollectNestingLimitRows(list, rows);
  WriteProblemRows(report, "Attachments left inside", rows);
  // Answers the number of rows, which is one per record with the nesting limit reached.
  return static_cast<int>(rows.size());
}

}  // namespace tessarin
