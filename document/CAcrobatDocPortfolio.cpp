// The portfolio operations of CAcrobatDoc: embedded files, file-attachment
// annotations, collection schema and items, extraction to disk.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "util/CVornicMD5.h"
#include "util/DeferInterrupts.h"
#include "util/HostCancel.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/Unicode.h"
#include "util/WrittenOutputs.h"

namespace tessarin {

struct CAcrobatDoc::ExtractTarget {
  std::string folder;  // ends in '/'
  bool uniqueNames = false;
  int depth = 0;  // 0 for the document the caller opened
};

namespace {

constexpr char kEmbeddedFiles[] = "EmbeddedFiles";
constexpr char kFirstKey[] = "Doc";
// A PDF's header must stand within this many bytes.
constexpr std::size_t kPdfHeaderWindow = 1024;

host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }
host::ExtraTable& Extra() { return *host::Tables().extra; }

bool Is(const host::CosObj& obj, host::CosType type) { return !obj.IsNull() && Cos().Type(obj) == type; }

// Per document: the length of its embedded files' "Names" array when it was
// last left in key order; -1 when not known. Reset with the key cache of
// CAcrobatDoc whenever an object starts adding to a document.
int& SortedNamesLength(host::PDDoc doc) {
  static std::unordered_map<host::PDDoc, int> lengths;
  return lengths.try_emplace(doc, -1).first->second;
}

// The sorted insertion of the host's name tree, for a root that is its only
// leaf, found by halving: the host looks for the key and the place by
// walking every entry, which made adding n files quadratic. The key is new.
// The array is checked to be in key order once; as long as its length is
// the one left here, no one else changed it. With deferOrder the pair goes
// to the end and the caller restores the order later. False (nothing
// changed) when root has limits or its array is not in key order.
bool InsertIntoSortedNames(host::PDDoc doc, const host::CosObj& root, const std::string& key,
                           const host::CosObj& value, bool deferOrder) {
  if (Cos().DictKnown(root, "Limits")) return false;
  const host::CosObj names = Cos().DictGet(root, "Names");
  if (!Is(names, host::CosType::Array)) return false;
  const int length = Cos().ArrayLength(names);
  auto keyAt = [&names](int pair) { return Cos().StringBytes(Cos().ArrayGet(names, 2 * pair)); };
  int& sortedLength = SortedNamesLength(doc);
  if (length != sortedLength) {
    if (length % 2) return false;
    for (int pair = 0; pair < length / 2; ++pair)
      if (!Is(Cos().ArrayGet(names, 2 * pair), host::CosType::String) || (pair && keyAt(pair - 1) > keyAt(pair)))
        return false;
  }
  if (deferOrder) {
    Cos().ArrayInsert(names, length, Cos().NewString(doc, key));
    Cos().ArrayInsert(names, length + 1, value);
    sortedLength = length + 2;
    return true;
  }
  // The first entry whose key sorts after key.
  int low = 0;
  int high = length / 2;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (keyAt(middle) > key)
      high = middle;
    else
      low = middle + 1;
  }
  Cos().ArrayInsert(names, 2 * low, Cos().NewString(doc, key));
  Cos().ArrayInsert(names, 2 * low + 1, value);
  sortedLength = length + 2;
  return true;
}

host::CosObj Get(const host::CosObj& dict, const char* key) {
  return Is(dict, host::CosType::Dict) || Is(dict, host::CosType::Stream) ? Cos().DictGet(dict, key) : host::CosObj{};
}

// A PDF text string ("UF", "Desc", collection values) as UTF-8.
std::string TextOf(const host::CosObj& obj) {
  return Is(obj, host::CosType::String) ? Extra().TextFromPDText(Cos().StringBytes(obj)) : std::string{};
}

// A byte-string file name ("F", "Dos"...): the 8-bit code page is UTF-8, but
// producers also put PDF text there.
std::string NameBytesText(const std::string& bytes) {
  const bool utf16 =
      bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF;
  return utf16 || !IsValidUtf8(bytes) ? Extra().TextFromPDText(bytes) : bytes;
}

// The first non-empty string of these keys; false when none is a string.
bool FirstFileName(const host::CosObj& fileSpec, std::initializer_list<const char*> keys, std::string& name) {
  name.clear();
  bool found = false;
  for (const char* key : keys) {
    const host::CosObj value = Get(fileSpec, key);
    if (!Is(value, host::CosType::String)) continue;
    found = true;
    const std::string bytes = Cos().StringBytes(value);
    name = std::string_view(key) == "UF" ? Extra().TextFromPDText(bytes) : NameBytesText(bytes);
    if (!name.empty()) break;
  }
  return found;
}

host::CosObj EmbeddedStreamOf(const host::CosObj& fileSpec) {
  const host::CosObj stream = Get(Get(fileSpec, "EF"), "F");
  return Is(stream, host::CosType::Stream) ? stream : host::CosObj{};
}

std::string PlainValueText(const host::CosObj& value, bool& known) {
  known = true;
  char number[64];
  switch (Cos().Type(value)) {
    case host::CosType::Integer:
      std::snprintf(number, sizeof number, "%" PRId64, Cos().IntegerValue(value));
      return number;
    case host::CosType::Real:
      std::snprintf(number, sizeof number, "%f", Cos().RealValue(value));
      return number;
    case host::CosType::Boolean:
      return Cos().BooleanValue(value) ? "yes" : "no";
    case host::CosType::Name:
      return Cos().NameValue(value);
    case host::CosType::String:
      return TextOf(value);
    default:
      known = false;
      return {};
  }
}

// A collection item value as the reports show it; false for types that carry
// no value (arrays, null).
bool MetadataValueText(const host::CosObj& value, std::string& text) {
  if (value.IsNull()) return false;
  bool known = true;
  if (Cos().Type(value) == host::CosType::Dict) {
    const host::CosObj data = Cos().DictGet(value, "D");
    text = TextOf(Cos().DictGet(value, "P")) + (data.IsNull() ? std::string{} : PlainValueText(data, known));
  } else {
    text = PlainValueText(value, known);
    if (!known) return false;
  }
  std::string display;
  if (text.starts_with("D:") && PdfDateToDisplayText(text, display)) text = display;
  return true;
}

void ReadCollectionItem(const host::CosObj& item, CEmbeddedFileInfo& record) {
  if (!Is(item, host::CosType::Dict)) return;
  for (const std::string& key : Cos().DictKeys(item)) {
    if (key.empty()) continue;
    const host::CosObj value = Cos().DictGet(item, key);
    // The dictionary's own type marker is no field of the collection.
    if (key == "Type" && Is(value, host::CosType::Name)) continue;
    std::string text;
    if (MetadataValueText(value, text)) record.SetMetadata(key, text);
  }
}

// The dates and the declared size of the stream's "Params", as they stand.
void ReadStreamParams(const host::CosObj& stream, CEmbeddedFileInfo& record) {
  const host::CosObj params = Get(stream, "Params");
  const host::CosObj creation = Get(params, "CreationDate");
  const host::CosObj modification = Get(params, "ModDate");
  const host::CosObj size = Get(params, "Size");
  if (Is(creation, host::CosType::String)) record.creationDate = Cos().StringBytes(creation);
  if (Is(modification, host::CosType::String)) record.modificationDate = Cos().StringBytes(modification);
  if (Is(size, host::CosType::Integer)) record.declaredSize = Cos().IntegerValue(size);
}

// The size before the content is read: a negative declaration is no size.
void ReadStreamParameters(const host::CosObj& stream, CEmbeddedFileInfo& record) {
  ReadStreamParams(stream, record);
  const bool usable = record.declaredSize && *record.declaredSize >= 0;
  record.size = usable ? *record.declaredSize : Cos().StreamLength(stream);
}

// MD5 text and length of the decoded content, in one pass; false (text
// empty) when it cannot be decoded.
bool DigestStream(const host::CosObj& stream, std::string& text, std::int64_t& length) {
  text.clear();
  length = 0;
  try {
    if (!Is(stream, host::CosType::Stream)) return false;
    CVornicMD5 md5;
    bool ok = true;
    Cos().StreamDecode(stream, [&](const char* data, std::size_t size) {
      length += static_cast<std::int64_t>(size);
      return ok = md5.Update(data, size);
    });
    if (ok) text = md5.FinishText();
  } catch (const host::HostError&) {
    text.clear();
  }
  return !text.empty();
}

// The checksum and the true size, from one reading of the content.
void MeasureContent(const host::CosObj& stream, CEmbeddedFileInfo& record) {
  std::int64_t length = 0;
  if (!DigestStream(stream, record.checksum, length)) return;
  record.size = length;
  record.sizeMeasured = true;
}

void ReadStreamDetails(const host::CosObj& stream, const host::CosObj& item, CEmbeddedFileInfo& record,
                       bool withChecksum) {
  ReadCollectionItem(item, record);
  ReadStreamParameters(stream, record);
  if (withChecksum) MeasureContent(stream, record);
  record.SetMetadata("Original Filename", FileTitleOf(record.path));
}

CEmbeddedFileInfo RecordFromFileSpec(const host::CosObj& fileSpec, bool withChecksum) {
  CEmbeddedFileInfo record;
  const host::CosObj stream = EmbeddedStreamOf(fileSpec);
  if (stream.IsNull()) return record;
  record.objectNumber = Cos().ObjNumber(fileSpec);
  FirstFileName(fileSpec, {"UF", "F", "Dos", "Mac", "Unix"}, record.path);
  record.description = TextOf(Cos().DictGet(fileSpec, "Desc"));
  ReadStreamDetails(stream, Cos().DictGet(fileSpec, "CI"), record, withChecksum);
  return record;
}

// The item of an annotation is its own "CI", else its file specification's.
host::CosObj AnnotationItem(const host::CosObj& annot, const host::CosObj& fileSpec) {
  const host::CosObj own = Get(annot, "CI");
  return own.IsNull() ? Get(fileSpec, "CI") : own;
}

bool IsFileAttachment(const host::CosObj& annot) {
  const host::CosObj subtype = Get(annot, "Subtype");
  return Is(subtype, host::CosType::Name) && Cos().NameValue(subtype) == "FileAttachment" &&
         !EmbeddedStreamOf(Get(annot, "FS")).IsNull();
}

CEmbeddedFileInfo RecordFromAnnotation(const host::CosObj& annot, bool withChecksum) {
  CEmbeddedFileInfo record;
  const host::CosObj fileSpec = Cos().DictGet(annot, "FS");
  record.objectNumber = Cos().ObjNumber(annot);
  FirstFileName(fileSpec, {"F", "UF", "Dos", "Mac", "Unix"}, record.path);
  record.description = TextOf(Cos().DictGet(annot, "Contents"));
  ReadStreamDetails(EmbeddedStreamOf(fileSpec), AnnotationItem(annot, fileSpec), record, withChecksum);
  return record;
}

// The number that identifies an attachment: its object number, or for a
// file specification without one its place in the name tree.
std::int64_t EntryNumber(const host::CosObj& obj, std::int64_t treeIndex) {
  const std::int64_t number = Cos().ObjNumber(obj);
  return number != 0 || treeIndex < 0 ? number : CAcrobatDoc::kDirectEntryBase + treeIndex;
}

// Visits every file-specification dictionary of the name tree, then every
// file-attachment annotation, in listing order, with its number.
void ForEachAttachment(host::PDDoc doc, const std::function<void(const host::CosObj&, std::int64_t)>& visit) {
  if (PD().NameTreeExists(doc, kEmbeddedFiles)) {
    std::int64_t index = 0;
    PD().NameTreeEnumerate(doc, kEmbeddedFiles, [&](const std::string&, const host::CosObj& value) {
      if (Is(value, host::CosType::Dict)) visit(value, EntryNumber(value, index++));
      return true;
    });
  }
  const int pages = PD().DocGetNumPages(doc);
  for (int page = 0; page < pages; ++page) {
    const int count = PD().PageAnnotCount(doc, page);
    for (int i = 0; i < count; ++i) {
      const host::CosObj annot = PD().PageAnnot(doc, page, i);
      if (Is(annot, host::CosType::Dict) && IsFileAttachment(annot)) visit(annot, Cos().ObjNumber(annot));
    }
  }
}

// The attachment a number names: an indirect object, or a direct entry of
// the name tree; the null object when there is none.
host::CosObj AttachmentByNumber(host::PDDoc doc, std::int64_t number) {
  if (number < CAcrobatDoc::kDirectEntryBase) return Cos().ObjFromNumber(doc, number);
  host::CosObj found;
  if (!PD().NameTreeExists(doc, kEmbeddedFiles)) return found;
  std::int64_t index = 0;
  PD().NameTreeEnumerate(doc, kEmbeddedFiles, [&](const std::string&, const host::CosObj& value) {
    if (!Is(value, host::CosType::Dict)) return true;
    if (CAcrobatDoc::kDirectEntryBase + index++ != number) return true;
    found = value;
    return false;
  });
  return found;
}

// A file descriptor closed on every path.
class OutputFile {
 public:
  // Does not follow a symbolic link at path, so nothing is written outside
  // the folder through one.
  explicit OutputFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)),
        error_(fd_ < 0 ? errno : 0) {}
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The system's error code of the open, write or close that failed; 0 when none has.
  int Error() const { return error_; }
  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : EIO;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) == 0) return true;
    if (!error_) error_ = errno;
    return false;
  }

 private:
  int fd_;
  int error_;
};

struct WrittenFile {
  std::int64_t size = 0;
  std::string checksum;
  std::string head;  // the first bytes, to tell a PDF without reading again
};

// Decodes the stream into path, hashing as it writes, in one pass. A partial
// file is removed on failure; writeError then holds the system's error code
// when the file could not be written (0 when the stream could not be read).
bool WriteDecoded(const host::CosObj& stream, const std::string& path, WrittenFile& result, int& writeError) {
  const DeferInterrupts whole;
  OutputFile file(path);
  writeError = file.Error();
  if (!file.IsOpen()) return false;
  CVornicMD5 md5;
  bool ok = true;
  try {
    Cos().StreamDecode(stream, [&](const char* data, std::size_t size) {
      if (result.head.size() < kPdfHeaderWindow)
        result.head.append(data, std::min(size, kPdfHeaderWindow - result.head.size()));
      ok = file.Write(data, size) && md5.Update(data, size);
      result.size += static_cast<std::int64_t>(size);
      return ok;
    });
  } catch (const host::HostError&) {
    ok = false;
  }
  ok = file.Close() && ok;
  writeError = file.Error();
  if (ok) result.checksum = md5.FinishText();
  if (!ok || result.checksum.empty()) {
    ::unlink(path.c_str());
    return false;
  }
  NoteWrittenFile(path);
  return true;
}

std::string PdfDateOf(const std::tm& time) {
  char text[40];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

host::CosObj TextString(host::PDDoc doc, const std::string& text) {
  return Cos().NewString(doc, Extra().UTF16BEFromText(text));
}

host::CosObj NewIndirectDict(host::PDDoc doc) { return Cos().MakeIndirect(doc, Cos().NewDict(doc)); }

}  // namespace

// --- Reading ------------------------------------------------------------------

bool CAcrobatDoc::HasEmbeddedFiles() const {
  if (!doc_) return false;
  try {
    return PD().NameTreeExists(doc_, kEmbeddedFiles);
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::ReadSchema(std::map<std::string, CSchemaField>& schema) const {
  schema.clear();
  if (!doc_ || !opened_) return false;
  try {
    const host::CosObj fields = Get(Get(PD().DocGetCatalog(doc_), "Collection"), "Schema");
    if (!Is(fields, host::CosType::Dict)) return false;
    for (const std::string& key : Cos().DictKeys(fields)) {
      const host::CosObj value = Cos().DictGet(fields, key);
      if (!Is(value, host::CosType::Dict)) continue;
      CSchemaField field;
      field.key = key;
      field.displayName = TextOf(Cos().DictGet(value, "N"));
      const host::CosObj order = Cos().DictGet(value, "O");
      if (Is(order, host::CosType::Integer)) field.order = static_cast<int>(Cos().IntegerValue(order));
      const host::CosObj visible = Cos().DictGet(value, "V");
      if (Is(visible, host::CosType::Boolean)) field.visible = Cos().BooleanValue(visible);
      schema[key] = field;
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::ListEmbeddedFiles(std::vector<CEmbeddedFileInfo>& list, bool withChecksums) const {
  list.clear();
  if (!doc_) return false;
  try {
    if (!PD().NameTreeExists(doc_, kEmbeddedFiles)) return true;
    std::int64_t index = 0;
    PD().NameTreeEnumerate(doc_, kEmbeddedFiles, [&](const std::string&, const host::CosObj& value) {
      if (!Is(value, host::CosType::Dict)) return true;
      list.push_back(RecordFromFileSpec(value, withChecksums));
      list.back().objectNumber = EntryNumber(value, index++);
      return true;
    });
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

int CAcrobatDoc::CountEmbeddedFiles() const {
  if (!doc_) return 0;
  int count = 0;
  try {
    if (!PD().NameTreeExists(doc_, kEmbeddedFiles)) return 0;
    PD().NameTreeEnumerate(doc_, kEmbeddedFiles, [&](const std::string&, const host::CosObj& value) {
      if (Is(value, host::CosType::Dict)) ++count;
      return true;
    });
  } catch (const host::HostError&) {
    return 0;
  }
  return count;
}

bool CAcrobatDoc::ListAllAttachments(std::vector<CEmbeddedFileInfo>& list, bool withChecksums) const {
  list.clear();
  if (!doc_) return false;
  bool ok = ListEmbeddedFiles(list, withChecksums);
  try {
    const int pages = PD().DocGetNumPages(doc_);
    for (int page = 0; page < pages; ++page) {
      const int count = PD().PageAnnotCount(doc_, page);
      for (int i = 0; i < count; ++i) {
        const host::CosObj annot = PD().PageAnnot(doc_, page, i);
        if (Is(annot, host::CosType::Dict) && IsFileAttachment(annot))
          list.push_back(RecordFromAnnotation(annot, withChecksums));
      }
    }
  } catch (const host::HostError&) {
    ok = false;
  }
  RenameMetadataKeys(list);
  return ok;
}

bool CAcrobatDoc::FillChecksums(std::vector<CEmbeddedFileInfo>& list) const {
  if (!doc_) return false;
  bool ok = true;
  for (CEmbeddedFileInfo& record : list) {
    if (!record.checksum.empty()) continue;
    try {
      host::CosObj obj = AttachmentByNumber(doc_, record.objectNumber);
      if (!Is(obj, host::CosType::Dict)) continue;
      const host::CosObj stream = Cos().DictKnown(obj, "FS") ? EmbeddedStreamOf(Get(obj, "FS")) : EmbeddedStreamOf(obj);
      if (!stream.IsNull()) MeasureContent(stream, record);
    } catch (const host::HostError&) {
      ok = false;
    }
  }
  return ok;
}

// Keys of the schema become their display names, in place; a field without
// display name keeps its key.
void CAcrobatDoc::RenameMetadataKeys(std::vector<CEmbeddedFileInfo>& list) const {
  std::map<std::string, CSchemaField> schema;
  if (!ReadSchema(schema)) return;
  for (CEmbeddedFileInfo& record : list) {
    for (std::size_t i = 0; i < record.metadata.size();) {
      const auto field = schema.find(record.metadata[i].first);
      const std::string& display = field == schema.end() ? std::string{} : field->second.displayName;
      if (display.empty() || display == record.metadata[i].first) {
        ++i;
      } else if (record.HasMetadata(display)) {
        record.SetMetadata(display, record.metadata[i].second);
        record.metadata.erase(record.metadata.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        record.metadata[i++].first = display;
      }
    }
  }
}

// --- Extraction -----------------------------------------------------------------

bool CAcrobatDoc::ExtractAllAttachments(const std::string& folder, bool uniqueNames,
                                        std::vector<CEmbeddedFileInfo>& list) {
  return ExtractByObjectNumbers(folder, uniqueNames, {}, list, true);
}

bool CAcrobatDoc::ExtractByObjectNumbers(const std::string& folder, bool uniqueNames,
                                         const std::vector<std::int64_t>& numbers, std::vector<CEmbeddedFileInfo>& list,
                                         bool recurse) {
  ExtractTarget target{folder, uniqueNames, 0};
  EnsureTrailingSeparator(target.folder);
  return ExtractList(target, numbers, recurse, list);
}

bool CAcrobatDoc::ExtractObject(std::int64_t number, const std::string& folder, bool recurse, bool uniqueNames,
                                CEmbeddedFileInfo& record) {
  record = CEmbeddedFileInfo{};
  if (!doc_ || folder.empty()) return false;
  ExtractTarget target{folder, uniqueNames, 0};
  EnsureTrailingSeparator(target.folder);
  try {
    if (!ExtractOne(AttachmentByNumber(doc_, number), target, recurse, record)) return false;
    record.objectNumber = number;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// Extracts the objects (every attachment when numbers is empty). A file that
// fails is left out and the others go on; a host error while finding the
// objects ends the walk. The host's cancel check is asked before each file,
// at every depth: a cancel ends the walk with the files written so far
// listed (each whole); the caller learns of it from the same check.
bool CAcrobatDoc::ExtractList(const ExtractTarget& target, const std::vector<std::int64_t>& numbers, bool recurse,
                              std::vector<CEmbeddedFileInfo>& list) {
  list.clear();
  if (!doc_ || target.folder.empty()) return false;
  bool ok = true;
  try {
    std::vector<std::pair<host::CosObj, std::int64_t>> objects;
    if (numbers.empty()) {
      ForEachAttachment(doc_, [&](const host::CosObj& obj, std::int64_t number) { objects.emplace_back(obj, number); });
    } else {
      for (std::int64_t number : numbers) objects.emplace_back(AttachmentByNumber(doc_, number), number);
    }
    void* data = nullptr;
    const host::ProgressMonitor* monitor = target.depth == 0 ? ActiveMonitor(data) : nullptr;
    if (monitor && monitor->setDuration) monitor->setDuration(static_cast<std::int32_t>(objects.size()), data);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (HostCancelRequested()) break;
      if (monitor && monitor->setCurrValue) monitor->setCurrValue(static_cast<std::int32_t>(i + 1), data);
      CEmbeddedFileInfo record;
      bool extracted = false;
      try {
        extracted = ExtractOne(objects[i].first, target, recurse, record);
        record.objectNumber = objects[i].second;
      } catch (const host::HostError&) {
        extracted = false;
      }
      if (extracted) list.push_back(std::move(record));
    }
  } catch (const host::HostError&) {
    ok = false;
  }
  RenameMetadataKeys(list);
  return ok;
}

bool CAcrobatDoc::ExtractOne(const host::CosObj& obj, const ExtractTarget& target, bool recurse,
                             CEmbeddedFileInfo& record) {
  if (!Is(obj, host::CosType::Dict)) return false;
  record.objectNumber = Cos().ObjNumber(obj);
  std::string name;
  host::CosObj stream;
  if (Cos().DictKnown(obj, "FS")) {
    const host::CosObj fileSpec = Cos().DictGet(obj, "FS");
    FirstFileName(fileSpec, {"F", "UF", "Dos", "Mac"}, name);
    record.description = TextOf(Cos().DictGet(obj, "Contents"));
    ReadCollectionItem(AnnotationItem(obj, fileSpec), record);
    stream = EmbeddedStreamOf(fileSpec);
  } else {
    if (!Cos().DictKnown(obj, "EF") || !FirstFileName(obj, {"UF", "F", "Dos", "Mac"}, name)) return false;
    ReadCollectionItem(Cos().DictGet(obj, "CI"), record);
    record.description = TextOf(Cos().DictGet(obj, "Desc"));
    stream = EmbeddedStreamOf(obj);
  }
  if (stream.IsNull()) return false;
  return ExtractStream(stream, name, target, recurse, record);
}

bool CAcrobatDoc::ExtractStream(const host::CosObj& stream, const std::string& name, const ExtractTarget& target,
                                bool recurse, CEmbeddedFileInfo& record) {
  const std::string fileName = SafeFileName(name, kFirstKey);
  std::error_code error;
  std::filesystem::create_directories(target.folder, error);
  std::string path = target.folder + fileName;
  if (target.uniqueNames) MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  record.name = fileName;
  WrittenFile written;
  int writeError = 0;
  if (!WriteDecoded(stream, path, written, writeError)) {
    if (writeError) AddError("Cannot write " + path + ": " + std::strerror(writeError));
    return false;
  }
  record.path = path;
  record.size = written.size;
  record.sizeMeasured = true;
  record.checksum = written.checksum;
  ReadStreamParams(stream, record);
  record.SetMetadata("Original Filename", FileTitleOf(path));
  if (recurse) ExtractChildren(target, written.head, record);
  return true;
}

// Opens an extracted PDF for its own attachments, down to kMaxExtractionDepth
// levels; a file that embeds itself or nests without end stops there, and
// the record says so when attachments were left inside.
void CAcrobatDoc::ExtractChildren(const ExtractTarget& target, const std::string& head, CEmbeddedFileInfo& record) {
  if (head.find("%PDF-") == std::string::npos) return;
  CAcrobatDoc child;
  if (!child.Open(record.path)) return;
  record.SetMetadata("Number of Pages", std::to_string(child.GetPageCount()));
  child.GetDocumentID(record.documentId);
  record.SetMetadata("Document ID", record.documentId);
  if (target.depth >= kMaxExtractionDepth) {
    record.nestingLimitReached = child.HasAttachments();
    return;
  }
  ExtractTarget inner = target;
  ++inner.depth;
  const std::size_t errorsBefore = child.GetErrors().size();
  child.ExtractList(inner, {}, true, record.children);
  // Files of the child that could not be written are this extraction's too.
  for (std::size_t i = errorsBefore; i < child.GetErrors().size(); ++i) AddError(child.GetErrors()[i]);
}

bool CAcrobatDoc::HasAttachments() const {
  if (!doc_) return false;
  bool found = false;
  try {
    ForEachAttachment(doc_, [&](const host::CosObj&, std::int64_t) { found = true; });
  } catch (const host::HostError&) {
    return found;
  }
  return found;
}

bool CAcrobatDoc::StreamChecksum(const host::CosObj& stream, std::string& text) {
  std::int64_t length = 0;
  return DigestStream(stream, text, length);
}

// --- Writing --------------------------------------------------------------------

bool CAcrobatDoc::CreatePortfolio(const std::vector<std::string>& fieldNames) {
  Close();
  CreateNew();
  if (!doc_ || !AddBlankPage(-1)) return false;
  try {
    const host::CosObj schema = NewIndirectDict(doc_);
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
      const host::CosObj field = NewIndirectDict(doc_);
      Cos().DictPut(field, "Subtype", Cos().NewName(doc_, "S"));
      Cos().DictPut(field, "N", TextString(doc_, fieldNames[i]));
      Cos().DictPut(field, "V", Cos().NewBoolean(doc_, true));
      Cos().DictPut(field, "O", Cos().NewInteger(doc_, static_cast<std::int64_t>(i + 1)));
      Cos().DictPut(schema, fieldNames[i], field);
    }
    const host::CosObj sort = Cos().NewDict(doc_);
    if (!fieldNames.empty()) Cos().DictPut(sort, "S", TextString(doc_, fieldNames.front()));
    const host::CosObj collection = NewIndirectDict(doc_);
    Cos().DictPut(collection, "Type", Cos().NewName(doc_, "Collection"));
    Cos().DictPut(collection, "View", Cos().NewName(doc_, "D"));
    Cos().DictPut(collection, "D", Cos().NewString(doc_, kFirstKey));
    Cos().DictPut(collection, "Schema", schema);
    Cos().DictPut(collection, "Sort", sort);
    Cos().DictPut(PD().DocGetCatalog(doc_), "Collection", collection);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::AddEmbeddedFile(const std::string& fileName, const std::string& description,
                                  const host::CosObj& stream, bool append, const Metadata& metadata) {
  if (!doc_) return false;
  try {
    if (!Is(stream, host::CosType::Stream)) return false;
    const host::CosObj files = NewIndirectDict(doc_);
    Cos().DictPut(files, "F", stream);
    const host::CosObj fileSpec = NewIndirectDict(doc_);
    Cos().DictPut(fileSpec, "Type", Cos().NewName(doc_, "Filespec"));
    Cos().DictPut(fileSpec, "EF", files);
    Cos().DictPut(fileSpec, "F", Cos().NewString(doc_, fileName));
    Cos().DictPut(fileSpec, "UF", TextString(doc_, fileName));
    if (!description.empty()) Cos().DictPut(fileSpec, "Desc", TextString(doc_, description));
    if (!metadata.empty()) {
      const host::CosObj item = NewIndirectDict(doc_);
      for (const auto& [key, value] : metadata) Cos().DictPut(item, key, TextString(doc_, value));
      Cos().DictPut(fileSpec, "CI", item);
    }
    const std::string key = NextFreeEmbeddedKey();
    const host::CosObj root = PD().NameTreeRoot(doc_, kEmbeddedFiles);
    // A root with kids is no leaf: appending to its "Names" would hide the
    // file, so such a tree takes the sorted insertion.
    if (!append || Cos().DictKnown(root, "Kids")) {
      const bool defer = batchDoc_ == doc_;
      if (Cos().DictKnown(root, "Kids") || !InsertIntoSortedNames(doc_, root, key, fileSpec, defer))
        PD().NameTreePut(doc_, kEmbeddedFiles, key, fileSpec);
      else if (defer)
        batchUnsorted_ = true;
      return true;
    }
    const host::CosObj names = Cos().DictGet(root, "Names");
    if (Is(names, host::CosType::Array)) {
      const int end = Cos().ArrayLength(names);
      Cos().ArrayInsert(names, end, Cos().NewString(doc_, key));
      Cos().ArrayInsert(names, end + 1, fileSpec);
    } else {
      const host::CosObj array = Cos().NewArray(doc_);
      Cos().ArrayInsert(array, 0, Cos().NewString(doc_, key));
      Cos().ArrayInsert(array, 1, fileSpec);
      Cos().DictPut(root, "Names", array);
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

void CAcrobatDoc::BeginEmbeddedFileBatch() {
  if (batchDoc_ != doc_) EndEmbeddedFileBatch();
  batchDoc_ = doc_;
}

bool CAcrobatDoc::EndEmbeddedFileBatch() {
  const host::PDDoc doc = batchDoc_;
  const bool unsorted = batchUnsorted_;
  batchDoc_ = nullptr;
  batchUnsorted_ = false;
  if (!doc || !unsorted) return true;
  try {
    // Only pairs with string keys were ever appended, to a root without kids.
    const host::CosObj root = PD().NameTreeRoot(doc, kEmbeddedFiles);
    const host::CosObj names = Cos().DictGet(root, "Names");
    const int pairs = Cos().ArrayLength(names) / 2;
    std::vector<std::pair<std::string, host::CosObj>> entries;
    entries.reserve(static_cast<std::size_t>(pairs));
    for (int pair = 0; pair < pairs; ++pair)
      entries.emplace_back(Cos().StringBytes(Cos().ArrayGet(names, 2 * pair)), Cos().ArrayGet(names, 2 * pair + 1));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int pair = 0; pair < pairs; ++pair) {
      Cos().ArrayPut(names, 2 * pair, Cos().NewString(doc, entries[static_cast<std::size_t>(pair)].first));
      Cos().ArrayPut(names, 2 * pair + 1, entries[static_cast<std::size_t>(pair)].second);
    }
    SortedNamesLength(doc) = 2 * pairs;
    return true;
  } catch (const host::HostError& error) {
    SortedNamesLength(doc) = -1;
    AddError(std::string("The embedded files could not be put in key order: ") + error.what());
    return false;
  }
}

// Keys are only ever added, so the first free one never moves back: the
// tree's keys are read once and the search goes on from where it stopped,
// which keeps adding n files linear rather than a walk of the tree per try.
std::string CAcrobatDoc::NextFreeEmbeddedKey() {
  if (keysDoc_ != doc_) {
    embeddedKeys_.clear();
    nextKeyNumber_ = 0;
    SortedNamesLength(doc_) = -1;
    if (PD().NameTreeExists(doc_, kEmbeddedFiles))
      PD().NameTreeEnumerate(doc_, kEmbeddedFiles, [this](const std::string& key, const host::CosObj&) {
        embeddedKeys_.insert(key);
        return true;
      });
    keysDoc_ = doc_;
  }
  auto keyOf = [](int n) { return n == 0 ? std::string(kFirstKey) : kFirstKey + std::to_string(n); };
  while (embeddedKeys_.count(keyOf(nextKeyNumber_))) ++nextKeyNumber_;
  std::string key = keyOf(nextKeyNumber_);
  embeddedKeys_.insert(key);
  return key;
}

bool CAcrobatDoc::AttachFile(const std::string& path, const std::string& description, const Metadata& metadata) {
  if (!doc_ || !std::filesystem::is_regular_file(path)) return false;
  const bool append = RequestPermission(host::kPermDocument, host::kPermOpModify) != 0;
  const host::CosObj stream = CreateEmbeddedStream(doc_, path);
  if (stream.IsNull()) return false;
  return AddEmbeddedFile(FileNameOf(path), description, stream, append, metadata);
}

host::CosObj CAcrobatDoc::CreateEmbeddedStream(host::PDDoc doc, const std::string& path) {
  try {
    host::ItemProperties properties;
    bool known = false;
    if (const HostPathPtr hostPath = HostPathFromFileName(path))
      known = host::Tables().support->GetItemProperties(hostPath.get(), properties);
    const host::CosObj stream = Cos().NewStreamFromFile(doc, path);
    const host::CosObj params = NewIndirectDict(doc);
    const std::int64_t size = known ? static_cast<std::int64_t>(properties.size) : Cos().StreamLength(stream);
    Cos().DictPut(params, "Size", Cos().NewInteger(doc, size));
    if (known && properties.hasDate) {
      Cos().DictPut(params, "ModDate", Cos().NewString(doc, PdfDateOf(properties.modificationTime)));
    }
    Cos().DictPut(Cos().StreamDict(stream), "Params", params);
    return stream;
  } catch (const host::HostError&) {
    return {};
  }
}

}  // namespace tessarin
