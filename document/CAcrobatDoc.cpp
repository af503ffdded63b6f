/*
 * Implements CAcrobatDoc, a wrapper around one host PDF document handle, through the PD model,
 * Cos, view and support tables of host::Tables(). A document is either owned (opened_ is set by
 * Open, CreateNew, Attach or a converter, and Close and the destructor close it) or borrowed (from
 * the active view or a caller) and only forgotten. OpenOrConvert reaches a document from other
 * files by trying, in order, the message hook, the text hook and the host's converters. Most
 * members catch host::HostError into false, 0 or an empty result. Failures worth reporting go to
 * errors_ and the message sink through AddError.
 */
#include "document/CAcrobatDoc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/Tables.h"
#include "util/HostHold.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

// Process-wide statics shared by every CAcrobatDoc. They stay empty, and the features they serve
// do nothing, until SetPageContentHooks or SetMessageHook is called.
CAcrobatDoc::PageContentHooks& Hooks() {
  static CAcrobatDoc::PageContentHooks hooks;
  return hooks;
}

CAcrobatDoc::MessageToPdf& MessageHook() {
  static CAcrobatDoc::MessageToPdf hook = nullptr;
  return hook;
}

bool ContainsIgnoringCase(const std::vector<std::string>& list, std::string_view item) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& entry) { return EqualsIgnoringCase(entry, item); });
}

constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
// The first page of an empty document is taller than Letter on purpose: the
// portfolio cover page has always had this size.
constexpr double kFirstBlankPageHeight = 828;
constexpr char kDeletedNote[] = "All pages from this document have been deleted";

// A file opened for reading through the host, closed on every path.
class HostReadFile {
 public:
  HostReadFile() = default;
  ~HostReadFile() {
    try {
      if (stream_) host::Tables().support->StreamClose(stream_);
      if (file_) host::Tables().support->FileClose(file_);
    } catch (const host::HostError&) {
    }
  }
  HostReadFile(const HostReadFile&) = delete;
  HostReadFile& operator=(const HostReadFile&) = delete;

  // Raises when the file cannot be opened; the destructor closes what was.
  void Open(const std::string& path) {
    host::SupportTable* support = host::Tables().support;
    if (!support) return;
    path_ = HostPathFromFileName(path);
    if (!path_) return;
    file_ = support->FileOpen(path_.get(), host::kFileRead);
    stream_ = support->ReadStreamOpen(file_);
  }
  std::size_t Read(char* buffer, std::size_t size) {
    return stream_ ? host::Tables().support->StreamRead(stream_, buffer, size) : 0;
  }

 private:
  HostPathPtr path_;
  host::HostFile file_ = nullptr;
  host::HostStream stream_ = nullptr;
};

// The "UIPolicy" under which a batch runs without asking the user anything.
constexpr std::int32_t kNoUserInterface = 3;

}  // namespace

void CAcrobatDoc::SetPageContentHooks(const PageContentHooks& hooks) { Hooks() = hooks; }

void CAcrobatDoc::SetMessageHook(MessageToPdf hook) { MessageHook() = hook; }

// Example: "a.EML" renders as a message only while a message hook is set.
bool CAcrobatDoc::RendersAsMessage(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return MessageHook() && (EqualsIgnoringCase(ext, "eml") || EqualsIgnoringCase(ext, "msg"));
}

// An active-view document is borrowed: opened_ stays false, and the destructor leaves it open.
CAcrobatDoc::CAcrobatDoc(bool fromActiveView) {
  if (!fromActiveView || !host::Tables().view) return;
  try {
    doc_ = host::Tables().view->GetActiveDoc();
  } catch (const host::HostError&) {
    doc_ = nullptr;
  }
  borrowed_ = doc_ != nullptr;
}

CAcrobatDoc::CAcrobatDoc(host::PDDoc doc, bool borrowed) : doc_(doc), borrowed_(borrowed) {}

CAcrobatDoc::~CAcrobatDoc() {
  if (!borrowed_) Close();
}

// Only documents this object opened are closed. Borrowed ones are just forgotten, and the
// embedded-file batch state is reset with them.
void CAcrobatDoc::Close() {
  if (opened_ && doc_) {
    try {
      PD().DocClose(doc_);
    } catch (const host::HostError&) {
    }
  }
  doc_ = nullptr;
  keysDoc_ = nullptr;
  batchDoc_ = nullptr;
  batchUnsorted_ = false;
  opened_ = false;
}

bool CAcrobatDoc::CreateNew() {
  Close();
  try {
    doc_ = PD().DocCreate();
    opened_ = doc_ != nullptr;
  } catch (const host::HostError&) {
    doc_ = nullptr;
  }
  return true;
}

// The previous document is closed first. A borrowed document is never closed by this object.
bool CAcrobatDoc::Attach(host::PDDoc doc, bool borrowed) {
  Close();
  doc_ = doc;
  borrowed_ = borrowed;
  opened_ = !borrowed;
  return true;
}

// Hands the handle to the caller without closing it, so the caller becomes responsible for it.
host::PDDoc CAcrobatDoc::Detach() {
  host::PDDoc doc = doc_;
  doc_ = nullptr;
  keysDoc_ = nullptr;
  batchDoc_ = nullptr;
  batchUnsorted_ = false;
  opened_ = false;
  return doc;
}

bool CAcrobatDoc::Open(const std::string& path) {
  Close();
  // A missing file returns false without adding an error entry; only host errors are recorded.
  if (!FileExists(path)) return false;
  try {
    const HostPathPtr hostPath = HostPathFromFileName(path);
    if (hostPath) doc_ = PD().DocOpen(hostPath.get(), true);
    opened_ = doc_ != nullptr;
  } catch (const host::HostError& error) {
    // Kept so that a batch can say why the file did not open.
    AddError(error.what());
    doc_ = nullptr;
    opened_ = false;
  }
  borrowed_ = false;
  return opened_;
}

bool CAcrobatDoc::WasRepaired() const {
  if (!doc_) return false;
  try {
    return PD().DocWasRepaired(doc_);
  } catch (const host::HostError&) {
    return false;
  }
}

// "msg" and "eml" appear here, but OpenOrConvert asks RendersAsMessage first, so those files are
// refused only when no message hook is set.
const std::vector<std::string>& CAcrobatDoc::NeverConvertExtensions() {
  static const std::vector<std::string> list = {"exe", "com", "zip",   "gzip", "tar", "gz",  "rar", "z",   "arc",
                                                "lha", "lzh", "bzip2", "cab",  "dmg", "dll", "bin", "jar", "ocx",
                                                "vbx", "lib", "iso",   "ttf",  "fdf", "pdx", "msg", "xdp", "eml"};
  return list;
}

bool CAcrobatDoc::OpenOrConvert(const std::string& path, const std::string& fallbackExtension,
                                const std::vector<std::string>& excludedExtensions) {
  Close();
  if (!FileExists(path)) return false;
  const std::string ext = ExtensionOf(path);
  // The content test also catches PDFs with other extensions: a ".dat" file starting "%PDF-1." is
  // opened directly.
  if (EqualsIgnoringCase(ext, "pdf") || IsPdfFile(path)) return Open(path);
  // The caller's exclusions come before the message hook, so they can keep messages out.
  if (!ext.empty() && ContainsIgnoringCase(excludedExtensions, ext)) return false;
  if (RendersAsMessage(path)) return MessageHook()(*this, path) && doc_ != nullptr;
  if (!ext.empty() && ContainsIgnoringCase(NeverConvertExtensions(), ext)) return false;
  if (EqualsIgnoringCase(ext, "txt")) return BuildFromText(path);
  // The fallback extension is tried only when the first converter attempt left no document; its
  // result is not checked separately, because doc_ decides.
  if (!ConvertWithConverters(path, ext) && !doc_ && !fallbackExtension.empty()) {
    if (EqualsIgnoringCase(fallbackExtension, "txt"))
      BuildFromText(path);
    else
      ConvertWithConverters(path, fallbackExtension);
  }
  return doc_ != nullptr;
}

// The first converter that takes ext decides; false when none takes it, it
// fails, or the host raises (which leaves the object closed).
bool CAcrobatDoc::ConvertWithConverters(const std::string& path, const std::string& ext) {
  host::ViewTable* view = host::Tables().view;
  if (!view) return false;
  try {
    for (const host::ConverterInfo& converter : view->EnumToPDFConverters()) {
      if (!ContainsIgnoringCase(converter.extensions, ext)) continue;
      host::PDDoc converted = view->ConvertToPDF(converter.uniqueName, path);
      if (!converted) return false;
      // Attach with borrowed false makes this object own and later close the converted document.
      return Attach(converted, false);
    }
  } catch (const host::HostError&) {
    Close();
  }
  return false;
}

// The hook receives Letter size and must leave a document in doc_; a hook that returns true
// without one still fails.
bool CAcrobatDoc::BuildFromText(const std::string& path) {
  if (!Hooks().textToPdf) return false;
  return Hooks().textToPdf(*this, path, kLetterWidth, kLetterHeight) && doc_ != nullptr;
}

bool CAcrobatDoc::IsPdfFile(const std::string& path) {
  char buffer[30] = {};
  try {
    HostReadFile file;
    file.Open(path);
    // Reads at most 28 bytes into a zeroed 30-byte buffer, so the head is NUL-terminated. strlen
    // stops at the first zero byte. A file that cannot be opened leaves the buffer empty and gives
    // false.
    file.Read(buffer, 28);
  } catch (const host::HostError&) {
    return false;
  }
  const std::string_view head(buffer, std::strlen(buffer));
  // PDF 2.0 files are PDF files too.
  return head.starts_with("%PDF-1.") || head.starts_with("%PDF-2.") || head.starts_with("%XRXbegin") ||
         head.starts_with("%!PS-Adobe");
}

void CAcrobatDoc::SetMessageSink(MessageSink sink, void* userData) {
  sink_ = sink;
  sinkData_ = userData;
}

void CAcrobatDoc::SetProgressMonitor(const host::ProgressMonitor* monitor, void* clientData) {
  monitor_ = monitor;
  progressData_ = clientData;
}

// A monitor set by SetProgressMonitor wins, with its own data. Otherwise the view's document
// monitor is asked, and it writes its data into clientData. Null when there is neither.
const host::ProgressMonitor* CAcrobatDoc::ActiveMonitor(void*& clientData) const {
  clientData = progressData_;
  if (monitor_) return monitor_;
  if (!host::Tables().view) return nullptr;
  try {
    return host::Tables().view->GetDocProgressMonitor(&clientData);
  } catch (const host::HostError&) {
    return nullptr;
  }
}

// --- Questions --------------------------------------------------------------

int CAcrobatDoc::GetPageCount() const {
  if (!doc_) return 0;
  try {
    return PD().DocGetNumPages(doc_);
  } catch (const host::HostError&) {
    return 0;
  }
}

bool CAcrobatDoc::GetVersion(std::uint16_t& major, std::uint16_t& minor) const {
  major = minor = 0;
  if (!doc_) return false;
  try {
    int hostMajor = 0;
    int hostMinor = 0;
    PD().DocGetVersion(doc_, hostMajor, hostMinor);
    major = static_cast<std::uint16_t>(hostMajor);
    minor = static_cast<std::uint16_t>(hostMinor);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::GetDocumentID(std::string& text) const {
  text.clear();
  if (!doc_) return false;
  try {
    // Uses the first element of the ID, cut to 256 bytes, and appends each byte in lower-case hex.
    const std::string id = PD().DocGetID(doc_, 0).substr(0, 256);
    char hex[4];
    for (unsigned char byte : id) {
      std::snprintf(hex, sizeof hex, "%x", byte);
      text += hex;
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// Returns raw bytes. An entry that exists but is empty also gives false.
bool CAcrobatDoc::GetInfo(const std::string& key, std::string& value) const {
  value.clear();
  if (!doc_) return false;
  try {
    value = PD().DocGetInfo(doc_, key);
  } catch (const host::HostError&) {
    value.clear();
  }
  return !value.empty();
}

bool CAcrobatDoc::GetInfoText(const std::string& key, std::string& value) const {
  value.clear();
  if (!doc_ || !host::Tables().extra) return false;
  try {
    const std::string bytes = PD().DocGetInfo(doc_, key);
    if (bytes.empty()) return false;
    value = host::Tables().extra->TextFromPDText(bytes);
    return true;
  } catch (const host::HostError&) {
    value.clear();
    return false;
  }
}

bool CAcrobatDoc::SetInfo(const std::string& key, const std::string& value) {
  if (!doc_) return false;
  try {
    PD().DocSetInfo(doc_, key, value);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// The value is stored in the UTF-16BE form the extra table makes; without that table nothing is
// written.
bool CAcrobatDoc::SetInfoText(const std::string& key, const std::string& value) {
  if (!doc_ || !host::Tables().extra) return false;
  try {
    PD().DocSetInfo(doc_, key, host::Tables().extra->UTF16BEFromText(value));
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// Putting the call before && ok makes all four writes run even after one fails; the result is true
// only if all succeed.
bool CAcrobatDoc::SetStandardInfo(const StandardInfo& info) {
  bool ok = SetInfo("Title", info.title);
  ok = SetInfo("Author", info.author) && ok;
  ok = SetInfo("Subject", info.subject) && ok;
  return SetInfo("Keywords", info.keywords) && ok;
}

// Usage rights mean a "UR" or "UR3" entry in the catalog's "Perms" dictionary.
bool CAcrobatDoc::HasUsageRights() const {
  if (!doc_) return false;
  try {
    const host::CosObj perms = Cos().DictGet(PD().DocGetCatalog(doc_), "Perms");
    if (perms.IsNull() || Cos().Type(perms) != host::CosType::Dict) return false;
    return Cos().DictKnown(perms, "UR") || Cos().DictKnown(perms, "UR3");
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::RemoveFormDictionary() {
  if (!doc_) return false;
  try {
    const host::CosObj catalog = PD().DocGetCatalog(doc_);
    // False when the catalog has no form dictionary to remove.
    if (!Cos().DictKnown(catalog, "AcroForm")) return false;
    Cos().DictRemove(catalog, "AcroForm");
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

int CAcrobatDoc::RequestPermission(int objectClass, int operation) const {
  if (!doc_) return -1;
  try {
    return PD().DocPermRequest(doc_, objectClass, operation);
  } catch (const host::HostError&) {
    return -1;
  }
}

std::string CAcrobatDoc::GetFilePath() const {
  // A non-empty path_ takes precedence over the host's path.
  if (!path_.empty() || !doc_) return path_;
  try {
    return PD().DocGetPath(doc_);
  } catch (const host::HostError&) {
    return {};
  }
}

std::string CAcrobatDoc::GetFileName(bool withExtension) const {
  if (!doc_) return {};
  try {
    const std::string path = PD().DocGetPath(doc_);
    return withExtension ? FileNameOf(path) : FileTitleOf(path);
  } catch (const host::HostError&) {
    return {};
  }
}

std::uint64_t CAcrobatDoc::GetFileSize() const {
  if (!doc_) return 0;
  try {
    return PD().DocGetFileSize(doc_);
  } catch (const host::HostError&) {
    return 0;
  }
}

// --- Pages ------------------------------------------------------------------

bool CAcrobatDoc::InsertPages(const CAcrobatDoc& source, int after, int first, int count) {
  if (!doc_ || !source.doc_ || first < 0) return false;
  // The count is clipped to the source: 10 pages, first 8 and count 5 give available 2, so 2 pages
  // go in. A first beyond the end inserts nothing and still returns true.
  const int available = source.GetPageCount() - first;
  if (available <= 0) return true;
  count = std::min(count, available);
  if (count <= 0) return true;
  try {
    PD().DocInsertPages(doc_, after, source.doc_, first, count);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::MovePage(int after, int page) {
  if (!doc_) return false;
  try {
    PD().DocMovePage(doc_, after, page);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::ReverseRange(int first, int last) {
  if (first < 0 || last >= GetPageCount()) return false;
  for (int i = 0; i < last - first; ++i)
    if (!MovePage(first + i - 1, last)) return false;
  return true;
}

bool CAcrobatDoc::AddBlankPage(int after) {
  if (!doc_) return false;
  try {
    const int count = PD().DocGetNumPages(doc_);
    // An out-of-range after means the last page, and the new page copies that page's media box. An
    // empty document gets a first page of 612 x 828 instead.
    if (after < 0 || after >= count) after = count - 1;
    if (count == 0) {
      PD().DocCreatePage(doc_, -1, host::Rect{0, 0, kLetterWidth, kFirstBlankPageHeight});
    } else {
      PD().DocCreatePage(doc_, after, PD().PageMediaBox(doc_, after));
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::DeletePageRange(int first, int last) {
  if (!doc_) return false;
  try {
    PD().DocDeletePages(doc_, first, last);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

void CAcrobatDoc::StampDeletedNote(int page) {
  if (Hooks().stampCenteredText) Hooks().stampCenteredText(*this, page, kDeletedNote);
}

// Pages are deleted from the back of the list, so with ascending indices (as DeleteMarkedPages
// makes them), earlier indices stay valid. Indices outside the current page range are skipped.
bool CAcrobatDoc::DeletePages(const std::vector<int>& pages, bool showProgress) {
  if (!doc_) return false;
  void* data = nullptr;
  const host::ProgressMonitor* monitor = showProgress ? ActiveMonitor(data) : nullptr;
  // Ends the monitor on every path, the host's errors included.
  struct MonitorScope {
    const host::ProgressMonitor* monitor;
    void* data;
    ~MonitorScope() {
      if (monitor && monitor->endOperation) monitor->endOperation(data);
    }
  } scope{monitor, data};
  bool ok = true;
  try {
    if (monitor && monitor->beginOperation) monitor->beginOperation(data);
    if (monitor && monitor->setDuration) monitor->setDuration(static_cast<std::int32_t>(pages.size()), data);
    if (monitor && monitor->setText) monitor->setText("Deleting pages...", data);
    std::int32_t walked = 0;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      if (monitor && monitor->setCurrValue) monitor->setCurrValue(++walked, data);
      const int count = PD().DocGetNumPages(doc_);
      if (*it < 0 || *it >= count) continue;
      // The document must never lose its last page. A blank page is added after it (index 1),
      // stamped with kDeletedNote, and then the old page is deleted, leaving the note as page 0.
      if (count == 1) {
        if (!AddBlankPage(-1)) return false;
        StampDeletedNote(1);
      }
      PD().DocDeletePages(doc_, *it, *it);
    }
  } catch (const host::HostError&) {
    ok = false;
  }
  return ok;
}

// Marked indices outside 0..count-1 are dropped, and the rest come out ascending, as DeletePages
// needs.
bool CAcrobatDoc::DeleteMarkedPages(const std::set<int>& marked, bool showProgress) {
  std::vector<int> pages;
  const int count = GetPageCount();
  for (int i = 0; i < count; ++i)
    if (marked.count(i)) pages.push_back(i);
  return DeletePages(pages, showProgress);
}

bool CAcrobatDoc::RemoveLinksAndAttachments() {
  if (!doc_) return false;
  try {
    const int pages = PD().DocGetNumPages(doc_);
    for (int page = 0; page < pages; ++page) {
      const host::CosObj annots = Cos().DictGet(PD().PageObject(doc_, page), "Annots");
      if (annots.IsNull() || Cos().Type(annots) != host::CosType::Array) continue;
      // Walks the array backwards, so removing an entry does not shift the entries still to be
      // visited.
      for (int i = Cos().ArrayLength(annots) - 1; i >= 0; --i) {
        const host::CosObj annot = Cos().ArrayGet(annots, i);
        if (annot.IsNull() || Cos().Type(annot) != host::CosType::Dict) continue;
        const host::CosObj subtype = Cos().DictGet(annot, "Subtype");
        if (subtype.IsNull() || Cos().Type(subtype) != host::CosType::Name) continue;
        const std::string name = Cos().NameValue(subtype);
        if (name == "Link" || name == "FileAttachment") Cos().ArrayRemove(annots, i);
      }
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// --- Saving and output ------------------------------------------------------

bool CAcrobatDoc::SaveAs(const std::string& path) {
  if (!doc_) {
    AddError("SaveAs() failed, input document is invalid.");
    return false;
  }
  // A batch open on this document is ended before the save, which stops the save if ending fails,
  // and is begun again so that callers can go on adding.
  if (batchDoc_ == doc_) {
    const bool ordered = EndEmbeddedFileBatch();
    BeginEmbeddedFileBatch();
    if (!ordered) return false;
  }
  HostPathPtr hostPath;
  try {
    hostPath = HostPathFromFileName(path);
  } catch (const host::HostError&) {
  }
  if (!hostPath) {
    AddError("Cannot create output path name for " + path);
    return false;
  }
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  // The document's own version is passed to DocSave. The output folder is created before saving.
  GetVersion(major, minor);
  try {
    const HostPathPtr parent(host::Tables().support->PathParent(hostPath.get()));
    host::Tables().support->CreateFolder(parent.get(), true);
    void* data = nullptr;
    const host::ProgressMonitor* monitor = ActiveMonitor(data);
    PD().DocSave(doc_, saveFlags_, hostPath.get(), monitor, data, major, minor);
  } catch (const host::HostError& error) {
    AddError("SaveAs() failed during PDDocSave call.");
    // The host's own words name the file and the system's reason.
    AddError(error.what());
    return false;
  }
  return true;
}

// A non-empty converterName selects by unique name; otherwise the first converter listing the
// path's extension is used. Callers check the view table first.
std::string CAcrobatDoc::FromPdfConverterFor(const std::string& path, const std::string& converterName) const {
  const std::string ext = ExtensionOf(path);
  for (const host::ConverterInfo& converter : host::Tables().view->EnumFromPDFConverters()) {
    const bool matches =
        converterName.empty() ? ContainsIgnoringCase(converter.extensions, ext) : converter.uniqueName == converterName;
    if (matches) return converter.uniqueName;
  }
  return {};
}

bool CAcrobatDoc::ExportWithConverter(const std::string& path, const std::string& converterName) {
  host::ViewTable* view = host::Tables().view;
  if (!doc_ || path.empty() || !view) return false;
  try {
    const std::string converter = FromPdfConverterFor(path, converterName);
    if (converter.empty()) return false;
    if (view->ConvertFromPDF(converter, doc_, path)) return true;
    const std::string failure = view->ConversionFailure();
    if (!failure.empty()) AddError(failure);
  } catch (const host::HostError& error) {
    AddError(error.what());
  }
  return false;
}

// The handle returned here must be completed by FinishExport, which fills failure with the
// converter's or host's text.
host::FromPDFConversion CAcrobatDoc::StartExportWithConverter(const std::string& path,
                                                              const std::string& converterName) {
  host::ViewTable* view = host::Tables().view;
  if (!doc_ || path.empty() || !view) return nullptr;
  try {
    const std::string converter = FromPdfConverterFor(path, converterName);
    if (!converter.empty()) return view->StartConvertFromPDF(converter, doc_, path);
  } catch (const host::HostError& error) {
    AddError(error.what());
  }
  return nullptr;
}

bool CAcrobatDoc::FinishExport(host::FromPDFConversion conversion, std::string& failure) {
  failure.clear();
  host::ViewTable* view = host::Tables().view;
  if (!conversion || !view) return false;
  try {
    return view->FinishConvertFromPDF(conversion, failure);
  } catch (const host::HostError& error) {
    failure = error.what();
  }
  return false;
}

bool CAcrobatDoc::RunCommand(host::BatchCommand command) {
  if (!doc_ || !command || !host::Tables().view) return false;
  // The document's inputs must be set before the command runs; failing that, it is not executed.
  if (SetCommandInputs(command, doc_, GetFilePath()) == kCommandFailed) return false;
  try {
    return host::Tables().view->BatchCommandExecute(command) != kCommandFailed;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::RunCommand(const std::string& name) {
  if (!doc_) return false;
  try {
    // HostHold gives the command back to the host when it leaves scope.
    const HostHold<host::BatchCommand> command = HoldBatchCommand(name);
    return RunCommand(command.get());
  } catch (const host::HostError&) {
    return false;
  }
}

// Example: "/a/b/report.pdf" gives BaseFileName "report" and OrigExtension "pdf". The same title
// goes in both as plain text and in the "ASText" key.
int CAcrobatDoc::SetCommandInputs(host::BatchCommand command, host::PDDoc doc, const std::string& filePath) {
  if (!command || !host::Tables().view || !host::Tables().support) return kCommandFailed;
  host::SupportTable& support = *host::Tables().support;
  try {
    const HostHold<host::Cabinet> inputs = HoldNewCabinet();
    const std::string baseName = FileTitleOf(filePath);
    support.CabPutText(inputs.get(), "BaseFileName", baseName);
    support.CabPutText(inputs.get(), "OrigExtension", ExtensionOf(filePath));
    support.CabPutText(inputs.get(), "BaseFileNameASText", baseName);
    support.CabPutPointer(inputs.get(), "PDDoc", doc);
    return host::Tables().view->BatchCommandSetInputs(command, inputs.get());
  } catch (const host::HostError&) {
    return kCommandFailed;
  }
}

// Runs script as the host's "JavaScript" batch command with no user interface. On kCommandFailed,
// the command's or host's failure text goes into failure when a pointer is given.
int CAcrobatDoc::RunDocumentScript(const std::string& script, std::string* failure) {
  if (!doc_ || !host::Tables().view || !host::Tables().support) return kCommandFailed;
  host::ViewTable& view = *host::Tables().view;
  host::SupportTable& support = *host::Tables().support;
  try {
    const HostHold<host::BatchCommand> command = HoldBatchCommand("JavaScript");
    if (!command.get()) return kCommandFailed;
    const HostHold<host::Cabinet> config = HoldNewCabinet();
    support.CabPutInt(config.get(), "UIPolicy", kNoUserInterface);
    view.BatchCommandSetConfig(command.get(), config.get());
    const HostHold<host::Cabinet> params = HoldNewCabinet();
    support.CabPutText(params.get(), "ScriptCode", script);
    support.CabPutText(params.get(), "ScriptName", "");
    view.BatchCommandSetParams(command.get(), params.get());
    int status = SetCommandInputs(command.get(), doc_, GetFilePath());
    if (status != kCommandFailed) status = view.BatchCommandExecute(command.get());
    if (status == kCommandFailed && failure) *failure = view.BatchCommandFailure(command.get());
    return status;
  } catch (const host::HostError& error) {
    if (failure) *failure = error.what();
    return kCommandFailed;
  }
}

// --- Errors -----------------------------------------------------------------

void CAcrobatDoc::AddError(const std::string& text) {
  errors_.push_back(text);
  Note(text);
}

// Without a sink, notes are dropped.
void CAcrobatDoc::Note(const std::string& text) const {
  if (sink_) sink_(text, sinkData_);
}

}  // namespace tessarin
