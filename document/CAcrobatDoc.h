// The program's handle on one PDF document of the host: opened or created by
// this object (closed when it goes) or borrowed from the viewer (never closed
// by it). Every document operation of the program is a member.
//
// Failures: no host error leaves a member. Each host call runs in a
// try/catch that turns host::HostError into the documented false or empty
// result. Without a document every query answers its empty value (0 pages,
// false, "") without calling the host.
//
// Texts are UTF-8. Single-threaded, like the host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/CCombineEntry.h"
#include "document/CDocumentProperty.h"
#include "document/CEmbeddedFileInfo.h"
#include "host/CosTable.h"
#include "host/PDModelTable.h"
#include "host/ViewTable.h"

namespace tessarin {

class CAcrobatPage;
class CFormField;

class CAcrobatDoc {
 public:
  // Receives every recorded error text and note.
  using MessageSink = void (*)(const std::string& text, void* userData);
  using Metadata = std::vector<std::pair<std::string, std::string>>;

  // Builds a new document in doc from the plain-text file at path, laid out
  // on pages of the given size in points; false when it cannot. The
  // plain-text layout of the page-content layer provides it.
  using TextToPdf = bool (*)(CAcrobatDoc& doc, const std::string& path, double pageWidth, double pageHeight);
  // Stamps text centered on page: Times-Roman 16 points, black, opaque,
  // unrotated. The text stamp of the page-content layer provides it.
  using StampCenteredText = bool (*)(CAcrobatDoc& doc, int page, const std::string& text);
  // Seams the page-content layer installs. While they are null, OpenOrConvert
  // of a text file answers false and DeletePages leaves its blank
  // replacement page unstamped.
  struct PageContentHooks {
    TextToPdf textToPdf = nullptr;
    StampCenteredText stampCenteredText = nullptr;
  };
  static void SetPageContentHooks(const PageContentHooks& hooks);
  // Builds doc from a message file (EML or MSG) through the program's own
  // message rendering, which no converter of the host offers; false when it
  // cannot. The email layer provides it: while it is null, OpenOrConvert
  // never converts messages.
  using MessageToPdf = bool (*)(CAcrobatDoc& doc, const std::string& path);
  // Takes the extensions it renders ("eml", "msg") out of
  // NeverConvertExtensions for OpenOrConvert.
  static void SetMessageHook(MessageToPdf hook);
  // True when OpenOrConvert renders path itself as a message.
  static bool RendersAsMessage(const std::string& path);

  // The four entries SetStandardInfo writes.
  struct StandardInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
  };

  // full save | linearize | remove unused objects
  static constexpr std::uint16_t kDefaultSaveFlags = 37;
  // full save | remove unused objects: for the batch stamps, whose many
  // outputs are read whole, so that linearizing would only cost time.
  static constexpr std::uint16_t kPlainSaveFlags = 33;
  // How many levels of PDFs inside extracted PDFs are opened for their own
  // attachments; deeper files are still extracted, their insides are not
  // (the record's nestingLimitReached tells). Bounds a file that embeds
  // itself.
  static constexpr int kMaxExtractionDepth = 256;
  // File specifications written directly into the name tree have no object
  // number of their own: they are numbered from here in tree order, so that
  // orderings can name them like any other attachment.
  static constexpr std::int64_t kDirectEntryBase = 0x80000000LL;
  // Status a batch command reports when it failed or could not run.
  static constexpr int kCommandFailed = 4;

  // With fromActiveView, borrows the viewer's active document when there is
  // one; otherwise holds no document.
  explicit CAcrobatDoc(bool fromActiveView = false);
  // Wraps doc; neither opened nor (unless told) borrowed, so Close leaves it.
  CAcrobatDoc(host::PDDoc doc, bool borrowed);
  // Closes the document unless it is borrowed.
  virtual ~CAcrobatDoc();
  CAcrobatDoc(const CAcrobatDoc&) = delete;
  CAcrobatDoc& operator=(const CAcrobatDoc&) = delete;

  // --- Lifetime -----------------------------------------------------------

  // Closes the host document when this object opened or created it; then
  // holds none. The borrowed flag stays.
  void Close();
  // A new empty document (no pages). Always true; when the host refuses, the
  // object simply holds no document.
  bool CreateNew();
  // Takes doc; opened (closed by this object) unless borrowed. True.
  bool Attach(host::PDDoc doc, bool borrowed);
  // Hands the document over without closing it (to the viewer, say); the
  // object then holds none. Null when it held none.
  host::PDDoc Detach();
  // Opens the PDF at path (repair allowed). False when the file is missing
  // or the host cannot open it.
  bool Open(const std::string& path);
  // True when the host read the open document from a repaired copy of its
  // damaged file; the file itself is unchanged.
  bool WasRepaired() const;
  // Opens a PDF (by extension "pdf" or content), or converts another file to
  // a new PDF with the viewer's converters. False for the never-converted
  // extensions, for excludedExtensions, and when nothing converts the file;
  // fallbackExtension chooses a converter when the own extension found none.
  bool OpenOrConvert(const std::string& path, const std::string& fallbackExtension = {},
                     const std::vector<std::string>& excludedExtensions = {});

  // True for "%PDF-1.", "%PDF-2.", "%XRXbegin" or "%!PS-Adobe" at byte 0 (reads at most
  // 28 bytes). False when the file cannot be read.
  static bool IsPdfFile(const std::string& path);
  // Extensions that are never converted (archives, programs, messages...).
  static const std::vector<std::string>& NeverConvertExtensions();

  // --- State --------------------------------------------------------------

  host::PDDoc GetDoc() const { return doc_; }
  bool HasDocument() const { return doc_ != nullptr; }
  bool IsOpened() const { return opened_; }
  bool IsBorrowed() const { return borrowed_; }
  void SetMessageSink(MessageSink sink, void* userData);
  // The monitor stays the caller's; null means the viewer's document monitor.
  void SetProgressMonitor(const host::ProgressMonitor* monitor, void* clientData);
  std::uint16_t GetSaveFlags() const { return saveFlags_; }
  void SetSaveFlags(std::uint16_t flags) { saveFlags_ = flags; }
  // Remembered path that GetFilePath answers instead of the host's.
  void SetFilePath(const std::string& path) { path_ = path; }

  // --- Questions ------------------------------------------------------------

  int GetPageCount() const;
  bool GetVersion(std::uint16_t& major, std::uint16_t& minor) const;
  // Bytes of the permanent identifier as "%x" each (0x0A gives "a").
  bool GetDocumentID(std::string& text) const;
  // Information entry as its raw bytes, whatever its length; true when not
  // empty.
  bool GetInfo(const std::string& key, std::string& value) const;
  // Information entry decoded from PDF text; true when not empty.
  bool GetInfoText(const std::string& key, std::string& value) const;
  // Writes the bytes as they are.
  bool SetInfo(const std::string& key, const std::string& value);
  // Writes the text as UTF-16BE with byte-order mark.
  bool SetInfoText(const std::string& key, const std::string& value);
  // "Title", "Author", "Subject", "Keywords" through SetInfo; false when any
  // write failed.
  bool SetStandardInfo(const StandardInfo& info);
  // A catalog "Perms" dictionary with "UR" or "UR3".
  bool HasUsageRights() const;
  // True when the catalog had an "AcroForm" entry and it was removed.
  bool RemoveFormDictionary();
  // The host's status: 0 permitted; -1 without a document or on a host error.
  int RequestPermission(int objectClass, int operation) const;
  // The remembered path, else the host's path of the file.
  std::string GetFilePath() const;
  std::string GetFileName(bool withExtension) const;
  std::uint64_t GetFileSize() const;

  // --- Pages (0-based) ----------------------------------------------------

  // Inserts up to count pages of source from first after page after (-1:
  // before the first). True without inserting when first is past the source.
  bool InsertPages(const CAcrobatDoc& source, int after, int first, int count);
  bool MovePage(int after, int page);
  // Puts pages first..last in reverse order; false for a range outside.
  bool ReverseRange(int first, int last);
  // A page with the media box of page after (out of range: the last) right
  // after it; the first page of an empty document is 612 x 828 points.
  bool AddBlankPage(int after);
  bool DeletePageRange(int first, int last);
  // Deletes the listed pages (ascending; entries outside the document are
  // skipped). The last remaining page is never deleted without a blank page
  // noting "All pages from this document have been deleted" taking its
  // place. False on a host error, which ends the walk.
  bool DeletePages(const std::vector<int>& pages, bool showProgress);
  bool DeleteMarkedPages(const std::set<int>& marked, bool showProgress);
  // Removes every "Link" and "FileAttachment" annotation of every page; the
  // embedded files stay. False on a host error.
  bool RemoveLinksAndAttachments();

  // --- Page content and forms (document/CAcrobatDocPages.cpp) ------------

  // Fills page with page index of this document; false without a document
  // or for an index outside it.
  bool AcquirePage(int index, CAcrobatPage& page);
  // A new page with mediaBox after page after (-1: first), filled into page.
  bool CreatePage(int after, const host::Rect& mediaBox, CAcrobatPage& page);
  // The terminal fields of the catalog's "AcroForm" "Fields", descending
  // through "Kids" (each field once, however the tree loops). False when
  // there is no "AcroForm" or "Fields", or on a host error (list keeps what
  // was read).
  bool ListFormFields(std::vector<CFormField>& list) const;
  int CountFormFields() const;
  bool HasFormFields() const;
  // The catalog's "AcroForm" has an "XFA" entry.
  bool IsXfaForm() const;
  // Draws every field widget into its page and removes the widgets and the
  // "AcroForm" entry. False when form changes are not permitted, or a page
  // failed. An XFA form is flattened by script; where the host runs no
  // scripts, a form that also has widget fields is flattened by its
  // widgets (the XFA data goes with the form dictionary), and one without
  // is refused.
  bool FlattenFormFields();
  // Runs "this.flattenPages(first,last);"; false when refused or failed.
  bool FlattenPagesByScript(int first, int last);
  // The widgets of fields on page drawn into its content and removed.
  bool FlattenPageWidgets(int page);

  // --- Document text (document/CAcrobatDocText.cpp) ------------------------

  // Which pages' texts give way to recognised text: those for which wants
  // holds of the page's own text, recognised in languages ("eng+deu").
  struct TextRecognition {
    std::function<bool(const std::string& pageText)> wants;
    std::string languages;
  };

  // What ExtractDocumentText fills: the near-duplicate finder's text
  // fingerprint, or any other collector of a document's text.
  class TextCollector {
   public:
    virtual ~TextCollector() = default;
    virtual void Clear() = 0;
    virtual void SetPageCount(int count) = 0;
    virtual void AddText(const std::string& text) = 0;
  };
  // Called before each page (document file name, page from 0, page count);
  // false stops the page loop.
  using PageProgress = std::function<bool(const std::string& name, int page, int count)>;
  // Clears fingerprint and sets its page count, then adds the text of all
  // pages (CAcrobatPage::PageText with region and includeNotes), the pages
  // after the first each preceded by pageSeparator, as one text; with
  // bookmarks then every bookmark title, one AddText each. One word finder
  // serves the whole document. False without a document or on a host
  // error; what was read by then is added.
  // With recognition, the pages it wants are recognised first (see
  // RecogniseTexts).
  bool ExtractDocumentText(TextCollector& fingerprint, const host::Rect* region, bool includeNotes,
                           const std::string& pageSeparator, bool withBookmarks, const PageProgress& progress,
                           const TextRecognition* recognition = nullptr);

  // --- Properties (document/CAcrobatDocProperties.cpp) ------------------------

  // Clears list; without a document false. Otherwise the 23 properties of
  // GetPropertyNames with this document's values (names and file data from
  // its file, information entries as UTF-8 text, dates in display form,
  // first page size in the viewer's page units, restrictions in force) and
  // true. A value that cannot be read is empty (or "Unknown" where the
  // list says so), never an error.
  bool GetProperties(CDocumentPropertyList& list) const;
  // The restrictions in force as the property list names them, joined by
  // "," without blanks; empty when there is none.
  std::string SecurityRestrictions() const;

  // Replaces each word in braces ("{filename}", "{Author}"), its name taken
  // without regard to case, by the document's value for page (from 0):
  // filename, filenamenoext, page, page6, page4 (page + 1, zero-padded to 6
  // or 4), label, Bates, auto (autoText), time, date, year, month,
  // BatesStart, BatesEnd, NumBookmarks, NumPages, or else the information
  // entry of that name; a token whose entry is empty stays as it is. One
  // pass: values are not expanded again. Always true.
  bool ExpandTextTokens(std::string& text, int page = 0, const std::string& autoText = "");

  // --- Saving and output --------------------------------------------------

  // Writes the whole document to path (creating missing folders) with the
  // save flags, the progress monitor and the document's own PDF version.
  // On failure records "SaveAs() failed during PDDocSave call." and then the
  // host's reason (which names the file, and for a failed write the system's
  // reason); path keeps what it held before.
  bool SaveAs(const std::string& path);
  // Converts the document with the viewer's from-PDF converter named
  // converterName, or (name empty) the first that writes the path's
  // extension. False when none matches or the conversion fails; a failed
  // conversion records the viewer's reason.
  bool ExportWithConverter(const std::string& path, const std::string& converterName);
  // The same conversion, which the host may finish after this returns while
  // the caller goes on; it converts the document as it is now. Null when no
  // converter matches or on a host error (recorded). Each one started is
  // ended by FinishExport.
  host::FromPDFConversion StartExportWithConverter(const std::string& path, const std::string& converterName);
  // Waits for a started conversion: true when its file was written;
  // otherwise false, with the host's reason in failure (empty when it gave
  // none, or for a null conversion).
  static bool FinishExport(host::FromPDFConversion conversion, std::string& failure);

  // --- Text recognition (CAcrobatDocRecognition.cpp) ----------------------

  // Has the host recognise the text of page as it is now while the caller
  // goes on (see host::ViewTable::StartRecognition); null without a
  // document. Each one started is ended by FinishRecognition.
  host::Recognition StartRecognition(int page, const std::string& languages);
  // Waits for it: the words, or false with the host's reason in failure.
  static bool FinishRecognition(host::Recognition recognition, std::vector<host::Word>& words,
                                std::string& failure);
  // Lays words (page space) over page as invisible text, so that the page
  // can be searched and its text extracted; what the page shows does not
  // change. Text outside WinAnsi becomes '?'. Host errors raise.
  void AddInvisibleText(int page, const std::vector<host::Word>& words);
  // The words as text: a space between words, '\n' after each line.
  static std::string TextOfWords(const std::vector<host::Word>& words);
  // texts holds the text of each page from page 0; the wanted ones are
  // replaced by their recognised text, several pages recognised at once. A
  // page that cannot be recognised keeps its text; answers how many could
  // not. The document must not change meanwhile.
  int RecogniseTexts(std::vector<std::string>& texts, const TextRecognition& recognition);
  // Host batch commands (host/ViewTable.h). RunCommand gives command its
  // inputs from this document (SetCommandInputs with GetFilePath) and
  // executes it: false when the status is kCommandFailed or there is no
  // document. The name form makes the command, runs it with no
  // configuration or parameters and destroys it; false also when the host
  // has no command of that name.
  bool RunCommand(host::BatchCommand command);
  bool RunCommand(const std::string& name);
  // Gives command the inputs "BaseFileName", "OrigExtension" and
  // "BaseFileNameASText" (taken from filePath) and "PDDoc" (doc). The
  // host's status; kCommandFailed on a host error.
  int SetCommandInputs(host::BatchCommand command, host::PDDoc doc, const std::string& filePath);
  // Runs script on the document through the host's "JavaScript" command,
  // without user interface. The command's status; kCommandFailed when it
  // cannot be made, a host error occurs or there is no document. On
  // kCommandFailed, failure (when given) receives the host's reason.
  int RunDocumentScript(const std::string& script, std::string* failure = nullptr);

  // --- Errors -------------------------------------------------------------

  // Appends to the error list and passes it to the message sink.
  void AddError(const std::string& text);
  // Passes the text to the message sink only.
  void Note(const std::string& text) const;
  const std::vector<std::string>& GetErrors() const { return errors_; }
  // The last error recorded; empty when there is none.
  std::string LastError() const { return errors_.empty() ? std::string() : errors_.back(); }

  // --- Portfolio ----------------------------------------------------------

  bool HasEmbeddedFiles() const;
  // The "Collection" "Schema" fields by key. Only for a document this object
  // opened or created; false otherwise or when there is no schema.
  bool ReadSchema(std::map<std::string, CSchemaField>& schema) const;
  // One record per "EmbeddedFiles" entry in tree order; with checksums it
  // reads every stream once for its checksum and true size. False on a host
  // error, keeping what was read.
  bool ListEmbeddedFiles(std::vector<CEmbeddedFileInfo>& list, bool withChecksums = true) const;
  int CountEmbeddedFiles() const;
  // True when the document carries an embedded file or a file-attachment
  // annotation; reads no file's content.
  bool HasAttachments() const;
  // Embedded files, then file-attachment annotations page by page, with the
  // metadata keys renamed to the schema's display names.
  // Without checksums the listing reads no file's content: each would
  // otherwise be decoded once to list it.
  bool ListAllAttachments(std::vector<CEmbeddedFileInfo>& list, bool withChecksums = true) const;
  // Reads the content a listing without checksums left unread, once per
  // record: its checksum and its true size, which replaces the declared one.
  bool FillChecksums(std::vector<CEmbeddedFileInfo>& list) const;
  // Extracts every attachment into folder, recursing into extracted PDFs.
  // Names come from the document but never leave folder.
  bool ExtractAllAttachments(const std::string& folder, bool uniqueNames, std::vector<CEmbeddedFileInfo>& list);
  // Extracts the objects with these numbers (all attachments when empty);
  // the records that succeeded go to list, a file that fails is left out
  // (one that could not be written records "Cannot write <path>: <reason>",
  // also for the attachments of extracted PDFs, and leaves no file).
  // With recurse, extracted PDFs give their own attachments as children.
  // Drives the progress monitor. False when a host error ended the walk.
  bool ExtractByObjectNumbers(const std::string& folder, bool uniqueNames, const std::vector<std::int64_t>& numbers,
                              std::vector<CEmbeddedFileInfo>& list, bool recurse = true);
  // Extracts the file specification or file-attachment annotation with that
  // object number. True when its file was written.
  bool ExtractObject(std::int64_t number, const std::string& folder, bool recurse, bool uniqueNames,
                     CEmbeddedFileInfo& record);

  // Replaces the document by a new portfolio: one blank page and a details
  // view with these text fields, in this order.
  bool CreatePortfolio(const std::vector<std::string>& fieldNames);
  // Adds a file specification of stream under the first free key "Doc",
  // "Doc1", ... With append the key goes to the end of the root's "Names"
  // (order of adding), otherwise into key order.
  bool AddEmbeddedFile(const std::string& fileName, const std::string& description, const host::CosObj& stream,
                       bool append, const Metadata& metadata = {});
  // Between these calls, files added in key order to a root that is its only
  // leaf go to the end of its "Names", which is put in key order once, at
  // the end or at a save: the host's array insertion costs the array's
  // length, so adding n files one at a time was quadratic. Nothing reads
  // the tree in between. End is false when the order could not be restored.
  void BeginEmbeddedFileBatch();
  bool EndEmbeddedFileBatch();
  // Embeds the file at path under its file name.
  bool AttachFile(const std::string& path, const std::string& description, const Metadata& metadata = {});
  // An embedded file stream of doc whose data are read from the file when
  // the document is saved (the file must stay until then), with "Params"
  // "Size" and "ModDate". The null object on failure.
  static host::CosObj CreateEmbeddedStream(host::PDDoc doc, const std::string& path);
  // MD5 of the stream's decoded data; one pass, constant memory.
  static bool StreamChecksum(const host::CosObj& stream, std::string& text);

  // --- Merging, links and bookmarks (CAcrobatDocMerge.cpp) ------------------

  // Pages for ProcessLinks: first below 0 means 0, a last outside the
  // document the last page; selection is handed to the page test; mode 1
  // takes the viewer's current page, which this host does not show, so the
  // first page.
  struct LinkRange {
    int first = 0;
    int last = -1;
    int selection = 0;
    int mode = 0;
  };
  // Called for a "Link" or "Widget" annotation; isLast is set for the last
  // one visited on its page. Answers false to stop the walk.
  using LinkVisitor = std::function<bool(int page, int index, bool isLast, const host::CosObj& annot, void* data)>;
  // Answers false to skip the page.
  using PageTest = std::function<bool(int page, int selection, void* data)>;
  // A bookmark that leads to a page of this document.
  struct BookmarkPage {
    std::string title;
    int page = 0;
  };

  // Appends every entry after page start (see CombineJob.h for what each
  // entry's fields do). Problems of an entry are recorded and the next one
  // goes on; false only when a host error (cancelling included) ended the
  // merge, keeping what was merged. Clears this document's errors first.
  bool MergeDocuments(int start, std::vector<CCombineEntry>& entries, int bookmarkView, bool flatten,
                      bool renameFields);
  // The same, where opened[i], when set, is entry i already opened from its
  // path: the merge takes it over instead of opening the file again, and
  // closes it. opened is as long as entries or empty.
  bool MergeDocuments(int start, std::vector<CCombineEntry>& entries, int bookmarkView, bool flatten, bool renameFields,
                      std::vector<std::unique_ptr<CAcrobatDoc>>& opened);
  // Opens entry in input, unless input already holds it, and computes its
  // page range. False when it cannot be used: marked failed (with an error
  // recorded here) when it does not open or forbids page extraction, not
  // marked when the range is empty.
  bool PrepareEntry(CCombineEntry& entry, CAcrobatDoc& input);
  // Re-creates the go-to links of input's pages first..last whose target
  // lies in that range as links of this document, whose page index is the
  // input's plus offset. Other links stay as page insertion left them.
  bool CopyLinks(const CAcrobatDoc& input, int first, int last, int offset);
  // Copies input's bookmark tree under parent (a bookmark of this
  // document), down to the entry's bookmark depth; go-to targets inside the
  // entry's pages move by offset, those outside lose their destination.
  bool TransferBookmarks(const CAcrobatDoc& input, const host::CosObj& parent, int offset, const CCombineEntry& entry);
  // Visits the link and widget annotations of the pages in range, each page
  // from its last annotation to its first. False on a host error.
  bool ProcessLinks(const LinkRange& range, const LinkVisitor& visit, const PageTest& pageTest, void* data) const;
  bool HasBookmarks() const;
  // Every bookmark at every level.
  bool SetAllBookmarksOpen(bool open);
  // The host's page mode (3 shows the bookmarks).
  bool SetPageMode(int mode);
  // Depth first in outline order. False on a host error, keeping what was
  // read.
  bool ListBookmarkPages(std::vector<BookmarkPage>& list) const;

 private:
  struct ExtractTarget;

  const host::ProgressMonitor* ActiveMonitor(void*& clientData) const;
  bool ConvertWithConverters(const std::string& path, const std::string& ext);
  // The from-PDF converter named converterName, or (empty) the first that
  // writes path's extension; empty when none.
  std::string FromPdfConverterFor(const std::string& path, const std::string& converterName) const;
  bool BuildFromText(const std::string& path);
  void StampDeletedNote(int page);

  void RenameMetadataKeys(std::vector<CEmbeddedFileInfo>& list) const;
  bool ExtractList(const ExtractTarget& target, const std::vector<std::int64_t>& numbers, bool recurse,
                   std::vector<CEmbeddedFileInfo>& list);
  bool ExtractOne(const host::CosObj& obj, const ExtractTarget& target, bool recurse, CEmbeddedFileInfo& record);
  bool ExtractStream(const host::CosObj& stream, const std::string& name, const ExtractTarget& target, bool recurse,
                     CEmbeddedFileInfo& record);
  void ExtractChildren(const ExtractTarget& target, const std::string& head, CEmbeddedFileInfo& record);
  // The first key "Doc", "Doc1", ... not yet in the embedded files, taken.
  std::string NextFreeEmbeddedKey();

  MessageSink sink_ = nullptr;
  void* sinkData_ = nullptr;
  void* progressData_ = nullptr;
  host::PDDoc doc_ = nullptr;
  bool opened_ = false;
  std::string path_;
  std::uint16_t saveFlags_ = kDefaultSaveFlags;
  const host::ProgressMonitor* monitor_ = nullptr;
  bool borrowed_ = false;
  std::vector<std::string> errors_;
  // The embedded files' keys of keysDoc_, read at the first addition.
  host::PDDoc keysDoc_ = nullptr;
  std::unordered_set<std::string> embeddedKeys_;
  int nextKeyNumber_ = 0;
  // The document of the open batch, and whether its "Names" wait for sorting.
  host::PDDoc batchDoc_ = nullptr;
  bool batchUnsorted_ = false;
};

}  // namespace tessarin
