/*
 * Turns embedded-file records into DAT rows and writes them one family at a time. DatDocumentOf
 * maps one record to a DatDocument. DatFamilyLines fills the family columns and formats every row
 * through DatLine and DatValue. CDatLoadFile writes the header once in Open, then writes each
 * family's lines as one write followed by a flush.
 */
#include "engine/DatLoadFile.h"

#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr const char* kSeparator = "\x14";
constexpr const char* kQualifier = "\xC3\xBE";  // U+00FE
constexpr const char* kNewline = "\xC2\xAE";    // U+00AE

// Empty when date is no PDF date: the reports' "time of writing" stand-in is
// no date of the file.
std::string IsoOfPdfDate(const std::string& date) {
  // PdfDateToTime answers this fallback on an unparsable date, so -1 marks the absence of a date
  // here.
  constexpr std::time_t kNoDate = -1;
  const std::time_t time = PdfDateToTime(date, kNoDate);
  return time == kNoDate ? std::string() : IsoDateTime(time);
}

}  // namespace

const std::vector<std::string>& DatFields() {
  static const std::vector<std::string> fields = {
      "BEGBATES", "ENDBATES",   "BEGATTACH", "ENDATTACH", "PARENTID", "ATTACHIDS", "CUSTODIAN",   "FILENAME",
      "FILEEXT",  "FILESIZE",   "MD5HASH",   "NATIVEPATH", "TEXTPATH", "PAGECOUNT", "FROM",        "TO",
      "CC",       "BCC",        "SUBJECT",   "DATESENT",  "DATECREATED", "DATEMODIFIED", "AUTHOR", "TITLE"};
  return fields;
}

std::string RelativePath(const std::string& path, const std::string& folder) {
  std::string base = folder;
  EnsureTrailingSeparator(base);
  // A path equal to the folder, or one that only shares its start, gives an empty result. Because
  // base always ends in a separator, "/out/ab" does not count as lying under "/out/a".
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return {};
  return path.substr(base.size());
}

DatDocument DatDocumentOf(const CEmbeddedFileInfo& record, const std::string& folder) {
  DatDocument document;
  // A record without a name falls back to the file name of its path.
  document.fileName = record.name.empty() ? FileNameOf(record.path) : record.name;
  document.fileSize = std::to_string(static_cast<long long>(record.size));
  document.md5 = record.checksum;
  document.nativePath = RelativePath(record.path, folder);
  document.pageCount = record.Metadata("Number of Pages");
  document.dateCreated = IsoOfPdfDate(record.creationDate);
  document.dateModified = IsoOfPdfDate(record.modificationDate);
  document.author = record.Metadata("Author");
  document.title = record.Metadata("Title");
  document.message = record.message;
  return document;
}

// Example: "a\r\nbþ" becomes þa®bþþþ. The CR LF collapses to one ®, the inner þ is doubled, and
// one þ wraps each side. A lone CR or a lone LF also becomes one ®.
std::string DatValue(std::string_view value) {
  // Invalid UTF-8 is repaired first, so the two-byte comparison below only meets whole characters.
  const std::string valid = ValidUtf8(value);
  std::string out = kQualifier;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one line break.
      if (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
      out += kNewline;
    } else if (valid.compare(i, 2, kQualifier) == 0) {
      out += kQualifier;
      out += kQualifier;
      ++i;
    } else {
      out += c;
    }
  }
  return out + kQualifier;
}

std::string DatLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += kSeparator;
    line += DatValue(values[i]);
  }
  return line + "\r\n";
}

std::string DatFamilyLines(const std::vector<DatDocument>& family, const std::string& custodian) {
  if (family.empty()) return {};
  // Holds ATTACHIDS for each document, indexed like family. Only direct attachments are collected.
  // Example: parents {-1, 0, 1} with IDs A, B, C give A "B", B "C" and C an empty value.
  std::vector<std::string> attachIds(family.size());
  for (const DatDocument& document : family) {
    // A parent index outside the family is ignored here and below, so such a document is written
    // like a head, without PARENTID.
    if (document.parent < 0 || document.parent >= static_cast<int>(family.size())) continue;
    std::string& ids = attachIds[static_cast<std::size_t>(document.parent)];
    ids += (ids.empty() ? "" : ";") + document.begBates;
  }
  // BEGATTACH and ENDATTACH come from the first and last documents, so the family must be in order
  // for them to span it.
  const std::string& begAttach = family.front().begBates;
  const std::string& endAttach = family.back().endBates;
  std::string lines;
  for (std::size_t i = 0; i < family.size(); ++i) {
    const DatDocument& d = family[i];
    const bool hasParent = d.parent >= 0 && d.parent < static_cast<int>(family.size());
    // Documents without a message header get empty values from FROM through DATESENT.
    const MessageHeader none;
    const MessageHeader& m = d.message ? *d.message : none;
    std::string extension = ExtensionOf(d.fileName);
    // The values follow the order of DatFields, so adding a column means changing both lists
    // together.
    lines += DatLine({d.begBates, d.endBates, begAttach, endAttach,
                      hasParent ? family[static_cast<std::size_t>(d.parent)].begBates : std::string(), attachIds[i],
                      custodian, d.fileName, extension, d.fileSize, d.md5, d.nativePath, d.textPath, d.pageCount,
                      m.from, m.to, m.cc, m.bcc, m.subject, m.sent, d.dateCreated, d.dateModified, d.author,
                      d.title});
  }
  return lines;
}

bool CDatLoadFile::Open(const std::string& path, bool withHeader) {
  if (!file_.Open(path)) return false;
  // The header row is made of the field names, run through the same escaping as any values.
  if (withHeader) file_.Write(DatLine(DatFields()));
  // Flushing after the header and after each family pushes every completed part out before the
  // next is written.
  file_.Flush();
  return true;
}

void CDatLoadFile::WriteFamily(const std::vector<DatDocument>& family, const std::string& custodian) {
  file_.Write(DatFamilyLines(family, custodian));
  file_.Flush();
}

// Answers the output file's result; Failure() then holds its reason.
bool CDatLoadFile::Close() { return file_.Close(); }

}  // namespace tessarin
