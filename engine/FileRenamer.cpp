/*
 * Renames extracted files on disk in two passes. ComposeName first builds each name from literal
 * text and "<field>" components filled from metadata, and NumberFiles then prefixes sequence
 * numbers. Both passes move files through MoveToFreeName, which sets the target to the free
 * variant it moves to, and a record's path changes only after a successful move.
 * RenameExtractedFiles runs the composed pass with host progress and then the numbering.
 */
#include "engine/FileRenamer.h"

#include <algorithm>
#include <ctime>

#include "engine/JobDialogHelpers.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StepHostProgress.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/SlashDates.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// A component written "<name>" names a metadata field; "<>" names the empty field.
bool IsFieldComponent(const std::string& part) { return part.size() >= 2 && part.front() == '<' && part.back() == '>'; }

std::string FieldValue(const std::string& field, const CEmbeddedFileInfo& record, const CEmbeddedFileInfo* parent) {
  std::string value = record.Metadata(field);
  // A value the record lacks is taken from the parent, one level up only.
  if (value.empty() && parent) value = parent->Metadata(field);
  return value;
}

// The first count code points of text.
std::string CutToCodePoints(const std::string& text, std::size_t count) {
  // Cutting on code point boundaries keeps multi-byte characters whole. A bad sequence ends the
  // cut at that point.
  std::size_t pos = 0;
  char32_t cp = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
    if (!NextUtf8CodePoint(text, pos, cp)) break;
  return text.substr(0, pos);
}

// Moves from to a free variant of to; true with to set to where it went.
bool MoveToFreeName(const std::string& from, std::string& to) {
  // The same path counts as moved without touching the disk.
  if (to == from) return true;
  MakeUniqueFileName(to, UniqueNameStyle::Parenthesis);
  int error = 0;
  return MoveFileLong(from, to, error);
}

// Each callback is optional, and a null monitor shows nothing.
void ShowProgress(const host::ProgressMonitor* monitor, void* clientData, std::int32_t duration) {
  if (!monitor) return;
  if (monitor->setDuration) monitor->setDuration(duration, clientData);
  if (monitor->setText) monitor->setText("Renaming files...", clientData);
}

}  // namespace

std::string FormatNameDate(const std::string& value, std::int32_t dateFormat) {
  // Formats out of range, empty values and unparsable dates come back unchanged, so a field that
  // only looks like a date stays as written.
  if (value.empty() || dateFormat < CRenamingOptions::kFirstDateFormat ||
      dateFormat > CRenamingOptions::kLastDateFormat)
    return value;
  std::time_t time = 0;
  if (IsPdfDate(value)) {
    time = PdfDateToTime(value, 0);
  } else if (!SlashDateToTime(value, time)) {
    return value;
  }
  std::tm local{};
  if (!localtime_r(&time, &local)) return value;
  char text[64];
  // Formats are numbered from 1, while the table is indexed from 0.
  const std::size_t length = std::strftime(text, sizeof text, kSlashDateFormats[dateFormat - 1], &local);
  if (length == 0) return value;
  std::string formatted(text, length);
  // The labels separate time parts with '_': a colon cannot stand in a name.
  std::replace(formatted.begin(), formatted.end(), ':', '_');
  return formatted;
}

std::string ComposedFileName(const CEmbeddedFileInfo& record, const CEmbeddedFileInfo* parent,
                             const CRenamingOptions& options, std::int32_t maxFilenameLength) {
  std::string name;
  for (const std::string& part : options.NameParts) {
    if (!IsFieldComponent(part)) {
      name += part;
      continue;
    }
    name += FormatNameDate(FieldValue(part.substr(1, part.size() - 2), record, parent), options.DateFormat);
  }
  // Blanks are trimmed before the name is made valid.
  name = TrimBlanks(name);
  if (name.empty()) return name;
  MakeValidFileName(name);
  // A length of zero or less means no cut. The cut applies to the name without its extension, so
  // the full file name can be longer than maxFilenameLength.
  if (maxFilenameLength > 0) name = CutToCodePoints(name, static_cast<std::size_t>(maxFilenameLength));
  return name;
}

void ComposeName(CEmbeddedFileInfo& record, const CEmbeddedFileInfo* parent, const CRenamingOptions& options,
                 std::int32_t maxFilenameLength) {
  const std::string name = ComposedFileName(record, parent, options, maxFilenameLength);
  if (name.empty()) return;
  const std::string extension = ExtensionOf(record.path);
  // The file stays in its folder and keeps its old extension.
  std::string target = FolderOf(record.path) + name + (extension.empty() ? "" : "." + extension);
  if (!MoveToFreeName(record.path, target)) return;
  record.name = record.path;
  record.path = target;
  // Attachments are renamed only when their parent moved, and each uses the renamed record as the
  // parent for missing fields.
  if (options.RenameAttachments)
    for (CEmbeddedFileInfo& child : record.children) ComposeName(child, &record, options, maxFilenameLength);
}

void NumberFiles(std::vector<CEmbeddedFileInfo>& list, const CRenamingOptions& options, bool topLevel,
                 std::int64_t parentNumber) {
  const std::string& separator = options.FieldSeparator;
  for (std::size_t d = 0; d < list.size(); ++d) {
    CEmbeddedFileInfo& record = list[d];
    // Example: take StartingNumber 100, separator "_", email prefix "E" and attachment prefix "A".
    // The second top-level file "x.msg" becomes "101_E_x.msg", and its first attachment "y.pdf"
    // becomes "101_1_A_y.pdf". Deeper attachments keep the top-level number, because number is
    // passed on unchanged.
    const std::int64_t number = topLevel ? options.StartingNumber + static_cast<std::int64_t>(d) : parentNumber;
    const std::string prefix = topLevel ? std::to_string(number) + separator + options.PrefixForEmails + separator
                                        : std::to_string(parentNumber) + separator + std::to_string(d + 1) + separator +
                                              options.PrefixForAttachments + separator;
    std::string fileName = FileNameOf(record.path);
    // When the path has no file name, the file name from record.name is used instead.
    if (fileName.empty()) fileName = FileNameOf(record.name);
    const std::string wanted = FolderOf(record.path) + prefix + fileName;
    std::string target = wanted;
    if (!MoveToFreeName(record.path, target)) {
      LogLine("Error renaming file: " + record.path + " to " + wanted);
      continue;
    }
    record.path = target;
    // Only the children of a moved file are numbered, using that file's number.
    if (options.AutoNumberAttachments) NumberFiles(record.children, options, false, number);
  }
}

bool RenameExtractedFiles(const CJobSettings& job, std::vector<CEmbeddedFileInfo>& files,
                          const CRenamingOptions& options, bool topLevel, const host::ProgressMonitor* monitor,
                          void* clientData) {
  if (options.RenameFiles) {
    ShowProgress(monitor, clientData, static_cast<std::int32_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Steps run from 1 to files.size(), matching the duration set above.
      StepHostProgress(monitor, static_cast<std::int32_t>(i + 1), clientData);
      ComposeName(files[i], nullptr, options, job.MaxFilenameLength);
    }
  }
  // Numbering runs after composition, so the number ends up in front of the composed name.
  if (options.AutoNumberEmails) NumberFiles(files, options, topLevel, 0);
  return true;
}

bool RenameExtractedFiles(const CJobSettings& job, std::vector<CEmbeddedFileInfo>& files,
                          const host::ProgressMonitor* monitor, void* clientData) {
  return RenameExtractedFiles(job, files, job.RenamingOptions, true, monitor, clientData);
}

}  // namespace tessarin
