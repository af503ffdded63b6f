/*
 * Opens, creates, saves and closes qpdf documents behind the host's PDDoc handles, and answers
 * document, page, label, permission and name-tree queries. A PDDoc is a PDDocData pointer. DocData
 * applies page deletions queued by DocDeletePages before other work, while DocDataAsIs,
 * DocChangeCount, DocGetNumPages and DocDeletePages see the data as is, so consecutive deletions
 * pile up. Saving writes through TempFile and DescriptorPipeline to a file beside the target, then
 * renames it into place. A second read-and-linearize pass runs when a linearized save could lose
 * form appearances qpdf generates. Name trees are walked iteratively with loop detection, and new
 * keys go in at their sorted position, widening Limits along the path.
 */
#include "app/pdf/PDModelTableImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <utility>
#include <vector>

#include "app/pdf/CosObjImpl.h"
#include "app/pdf/FileReadSource.h"
#include "app/pdf/MuPdfRepair.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"
#include "app/services/TemporaryFiles.h"
#include "app/services/WrittenFiles.h"

namespace fs = std::filesystem;

namespace tessarin::app {

PDDocData& DocDataAsIs(host::PDDoc doc) {
  // A null handle raises; pending deletions are not applied.
  if (!doc) throw host::HostError(kErrQpdfOperation, "No document.");
  return *reinterpret_cast<PDDocData*>(doc);
}

namespace {

// Makes the pending deletions as qpdf's removePage would one by one: the
// first deletion flattens the tree (inherited attributes pushed to the
// pages), the rest only shorten the root's Kids, which is set once here.
void FlushPageEdits(PDDocData& data) {
  // The pending list is moved out of data before the work, so the deletions are applied at most
  // once and data reads as flushed afterwards.
  if (!data.pendingDeletions) return;
  const std::unique_ptr<PDDocData::PendingDeletions> pending = std::move(data.pendingDeletions);
  if (pending->removed.empty()) return;
  QPDF& qpdf = *data.qpdf;
  CallQpdf([&] {
    // For example, with 10 pages and pages 2 to 4 deleted: page 2 goes through removePage, then
    // Kids is set to the 7 kept pages and Count to 7.
    qpdf.removePage(pending->removed.front());
    if (pending->removed.size() == 1) return;
    QPDFObjectHandle tree = qpdf.getRoot().getKey("/Pages");
    // Assumes that after the flattening removePage the root's Kids lists every page directly, so
    // the kept list replaces it whole.
    tree.getKey("/Kids").setArrayFromVector(pending->pages);
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pending->pages.size())));
    // Refreshes qpdf's page cache so getAllPages matches the new Kids.
    qpdf.updateAllPagesCache();
  });
}

}  // namespace

PDDocData& DocData(host::PDDoc doc) {
  // Every method that goes through here sees deferred deletions already applied.
  PDDocData& data = DocDataAsIs(doc);
  FlushPageEdits(data);
  return data;
}

QPDF& DocQpdf(host::PDDoc doc) { return *DocData(doc).qpdf; }

namespace {

using host::CosObj;

constexpr int kPermDenied = -1;

// Parts that fail to parse keep the defaults, so "1.4" gives (1, 4), "2" gives (2, 0) and
// unparsable text gives (1, 0).
std::pair<int, int> ParseVersion(const std::string& text) {
  int major = 1;
  int minor = 0;
  std::sscanf(text.c_str(), "%d.%d", &major, &minor);
  return {major, minor};
}

// Compares major first, then minor, so (1, 7) is below (2, 0).
bool VersionBelow(int major, int minor, int otherMajor, int otherMinor) {
  return major < otherMajor || (major == otherMajor && minor < otherMinor);
}

std::shared_ptr<QPDF> NewQpdf() {
  auto qpdf = std::make_shared<QPDF>();
  // qpdf warnings are not printed; damaged input shows up only through exceptions.
  qpdf->setSuppressWarnings(true);
  return qpdf;
}

const std::vector<QPDFObjectHandle>& Pages(QPDF& qpdf) {
  // Returns a reference into qpdf's page cache, valid until the page list changes.
  return CallQpdf([&]() -> const std::vector<QPDFObjectHandle>& { return qpdf.getAllPages(); });
}

QPDFObjectHandle PageAt(QPDF& qpdf, int index) {
  const auto& pages = Pages(qpdf);
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
    throw host::HostError(kErrQpdfOperation, "There is no page " + std::to_string(index) + ".");
  return pages[index];
}

// qpdf's output, buffered, written to a descriptor with every write checked.
// qpdf finishes pipelines in destructors, where nothing may be thrown: a
// failed write (a full disk) is kept, what follows is dropped, and the save
// asks Error() once qpdf is done.
class DescriptorPipeline : public Pipeline {
 public:
  // There is no next pipeline; this is the end of qpdf's output chain.
  explicit DescriptorPipeline(int fd) : Pipeline("save", nullptr), fd_(fd) {}
  void write(unsigned char const* data, size_t len) override {
    // Once a write has failed, all later data is dropped, so Error reports the first failure.
    if (error_) return;
    // Example with a 64 KiB buffer: if 10 KiB is buffered and 70 KiB arrives, the 10 KiB is
    // drained and the 70 KiB written directly, which keeps bytes in order.
    if (buffer_.size() + len > kBufferSize) Drain();
    if (len >= kBufferSize)
      WriteAll(data, len);
    else
      buffer_.append(reinterpret_cast<const char*>(data), len);
  }
  // qpdf calls finish at the end of a write; data still buffered reaches the descriptor only here.
  void finish() override { Drain(); }
  // The system's error code of the first write that failed; 0 when none has.
  int Error() const { return error_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  void Drain() {
    WriteAll(reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size());
    buffer_.clear();
  }
  void WriteAll(const unsigned char* data, std::size_t size) {
    while (size > 0 && !error_) {
      const ssize_t written = ::write(fd_, data, size);
      // A write interrupted by a signal is retried; a partial write advances the pointer and
      // loops.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // A write that returns 0 is recorded as EIO, so the loop cannot spin without making
        // progress.
        error_ = written < 0 ? errno : EIO;
        return;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// A temporary file beside target that qpdf writes; MoveTo puts it in place
// once its data is on disk. Removed unless moved onto target, so a failed
// save leaves target as it was.
class TempFile {
 public:
  // Members are initialized in the declared order target_, path_, fd_, output_. path_ exists
  // before Create fills it in, and output_ receives the descriptor only after Create returns.
  explicit TempFile(const fs::path& target) : target_(target), fd_(Create(target, path_)), output_(fd_) {
    // A saved document keeps the mode of the file it replaces.
    struct stat info {};
    // Only the permission bits are copied; with no existing target the file keeps the mode it was
    // created with.
    if (::stat(target.c_str(), &info) == 0) ::fchmod(fd_, info.st_mode & 07777);
  }
  ~TempFile() {
    // Closes the descriptor if it is still owned, and removes the temporary file unless MoveTo has
    // cleared path_.
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  Pipeline& Output() { return output_; }
  // Raises the write error of what qpdf wrote, if any.
  void CheckWritten() const {
    // errno is set from the pipeline so that Fail's strerror names the write error.
    errno = output_.Error();
    if (errno) Fail(target_);
  }
  // A save over an existing file (a document modified in place) is synced
  // before it replaces it; a new file is left to the job's durability pass.
  void MoveTo() {
    // A failed write stops the move before the target is touched.
    CheckWritten();
    // Whether the target exists decides both the fsync before the rename and the folder sync after
    // it.
    const bool replaces = ::access(target_.c_str(), F_OK) == 0;
    if (replaces && ::fsync(fd_) != 0) Fail(target_);
    // fd_ is reset before close, so the destructor never closes the descriptor a second time, even
    // when close fails.
    const int fd = std::exchange(fd_, -1);
    // When close or rename fails, path_ is still set, so the destructor removes the temporary file
    // and the target stays as it was.
    if (::close(fd) != 0 || ::rename(path_.c_str(), target_.c_str()) != 0) Fail(target_);
    path_.clear();
    if (replaces)
      SyncFolder(target_);
    else
      WrittenFiles::Process().Note(target_.string());
  }

 private:
  static int Create(const fs::path& target, std::string& path) {
    // Stale temporary files in the folder are cleared before a new one is made beside the target.
    RemoveStaleTemporaryFiles(FolderOf(target));
    const int fd = CreateTemporaryBeside(target.string(), 0666, path);
    if (fd < 0) Fail(target);
    return fd;
  }
  static std::string FolderOf(const fs::path& target) {
    // A bare file name resolves to the current directory.
    return target.parent_path().empty() ? "." : target.parent_path().string();
  }
  [[noreturn]] static void Fail(const fs::path& target) {
    // Reads errno when called, so it must follow the failing call directly.
    RaiseDocError(host::kErrCannotWrite, target.string() + ": " + std::strerror(errno));
  }
  // Makes the rename itself survive a crash.
  static void SyncFolder(const fs::path& target) {
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped; the rename has already happened.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  fs::path target_;
  std::string path_;
  int fd_ = -1;
  DescriptorPipeline output_;
};

// Forwards qpdf's percentages to the host monitor, scaled into a share of
// the whole save.
class MonitorReporter : public QPDFWriter::ProgressReporter {
 public:
  MonitorReporter(const host::ProgressMonitor* monitor, void* data, int from, int to)
      : monitor_(monitor), data_(data), from_(from), to_(to) {}
  void reportProgress(int percent) override {
    // Integer scaling. With from 50, to 100 and percent 40, the host sees 50 + 50 * 40 / 100 = 70.
    if (monitor_ && monitor_->setCurrValue) monitor_->setCurrValue(from_ + (to_ - from_) * percent / 100, data_);
  }

 private:
  const host::ProgressMonitor* monitor_;
  void* data_;
  int from_;
  int to_;
};

// Keeps the begin and end calls of the monitor paired.
class MonitorOperation {
 public:
  MonitorOperation(const host::ProgressMonitor* monitor, void* data) : monitor_(monitor), data_(data) {
    if (!monitor_) return;
    if (monitor_->beginOperation) monitor_->beginOperation(data_);
    // A duration of 100 matches the 0 to 100 range the reporters scale into.
    if (monitor_->setDuration) monitor_->setDuration(100, data_);
  }
  ~MonitorOperation() {
    // Runs when the save unwinds with an error too, so endOperation always follows beginOperation.
    if (monitor_ && monitor_->endOperation) monitor_->endOperation(data_);
  }
  MonitorOperation(const MonitorOperation&) = delete;
  MonitorOperation& operator=(const MonitorOperation&) = delete;

 private:
  const host::ProgressMonitor* monitor_;
  void* data_;
};

void WriteQpdf(QPDF& qpdf, TempFile& file, const std::string& minVersion, bool linearize,
               std::shared_ptr<QPDFWriter::ProgressReporter> reporter) {
  QPDFWriter writer(qpdf);
  writer.setOutputPipeline(&file.Output());
  // The output version is at least minVersion.
  writer.setMinimumPDFVersion(minVersion);
  writer.setLinearization(linearize);
  if (reporter) writer.registerProgressReporter(reporter);
  writer.write();
}

// Only the presence of AcroForm in the catalog counts.
bool HasForm(QPDF& qpdf) { return qpdf.getRoot().hasKey("/AcroForm"); }

// Appearances qpdf generates for form fields are filled in by filters that
// run once per write; a linearized write runs twice and loses them. Only a
// document that has or had a form can hold such appearances, also after
// flattening has removed the form.
bool MayHoldGeneratedAppearances(const PDDocData& data) { return data.hadForm || HasForm(*data.qpdf); }

// Greedy subtraction, so 1994 gives "mcmxciv". Zero or a negative value gives an empty string, and
// large values repeat "m".
std::string RomanNumeral(long long value) {
  static const std::pair<int, const char*> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string text;
  for (const auto& [amount, digits] : kDigits)
    for (; value >= amount; value -= amount) text += digits;
  return text;
}

// Letters style: a..z, then aa..zz, then aaa...
std::string LetterNumeral(long long value) {
  if (value < 1) return {};
  return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), static_cast<char>('a' + (value - 1) % 26));
}

// Reads prefix P, number St (default 1) and style S of the label qpdf computes for one page.
std::string LabelText(QPDFObjectHandle label) {
  std::string prefix = label.getKey("/P").isString() ? label.getKey("/P").getStringValue() : "";
  long long number = label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1;
  std::string style = label.getKey("/S").isName() ? label.getKey("/S").getName() : "";
  // Numbers above 100000 are written in decimal whatever the style, which keeps Roman and letter
  // numerals short.
  if (number > 100000) return prefix + std::to_string(number);
  if (style == "/D") return prefix + std::to_string(number);
  if (style == "/r") return prefix + RomanNumeral(number);
  if (style == "/a") return prefix + LetterNumeral(number);
  // Uppercase styles are built in lowercase and then uppercased; a missing or unknown style yields
  // the prefix alone.
  std::string text = style == "/R" ? RomanNumeral(number) : style == "/A" ? LetterNumeral(number) : "";
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return prefix + text;
}

}  // namespace

PDModelTableImpl::PDModelTableImpl(CoreTableImpl& core, SupportTableImpl& support) : core_(core), support_(support) {
  // Registers the text for each document error code, so errors raised here can be described by the
  // core.
  for (int code : {host::kErrFileNotFound, host::kErrDamaged, host::kErrNeedsPassword, host::kErrCannotWrite,
                   host::kErrCancelled, kErrQpdfOperation})
    core_.RegisterErrorStringAt(code, DocErrorText(code));
}

host::PDDoc PDModelTableImpl::DocOpen(host::HostPath path, bool repair) {
  std::string file = support_.DisplayPath(path);
  std::error_code error;
  // The error_code overload avoids a throw; a missing path, or one that is not a regular file,
  // raises file-not-found.
  if (!fs::is_regular_file(file, error)) RaiseDocError(host::kErrFileNotFound, file);
  if (openObserver_) openObserver_(file);
  auto data = std::make_unique<PDDocData>();
  data->path = file;
  // On failure this overload returns the maximum value of uintmax_t rather than throwing.
  data->fileSize = fs::file_size(file, error);
  std::string failure;
  try {
    ReadDocument(*data, file, repair);
  } catch (const QPDFExc& exc) {
    // A password error raises at once and skips repair; any other qpdf error leaves failure empty.
    if (exc.getErrorCode() == qpdf_e_password) RaiseDocError(host::kErrNeedsPassword, file);
  } catch (const std::exception& exc) {
    failure = std::string(": ") + exc.what();
  }
  // data->qpdf is set only when a read completed. Without repair, or when the repaired copy also
  // fails, the open raises a damaged-document error with the reason appended.
  if (!data->qpdf && (!repair || !ReadRepairedCopy(*data, file))) RaiseDocError(host::kErrDamaged, file + failure);
  // The file's own version becomes the minimum, so a save never writes a lower version.
  std::tie(data->minMajor, data->minMinor) = ParseVersion(data->qpdf->getPDFVersion());
  return PDDocData::Handle(data.release());
}

void PDModelTableImpl::ReadDocument(PDDocData& data, const std::string& file, bool repair) {
  std::shared_ptr<QPDF> qpdf = NewQpdf();
  // With repair, qpdf's own recovery is tried before any repaired copy.
  qpdf->setAttemptRecovery(repair);
  qpdf->processInputSource(std::make_shared<FileReadSource>(file), "");
  // Reading the page tree now turns a broken one into an open failure.
  qpdf->getRoot();
  qpdf->getAllPages();
  data.hadForm = HasForm(*qpdf);
  // Assigned last, so a read that throws leaves data->qpdf null, which DocOpen tests.
  data.qpdf = std::move(qpdf);
}

bool PDModelTableImpl::ReadRepairedCopy(PDDocData& data, const std::string& file) {
  std::error_code error;
  std::string copy = (fs::temp_directory_path(error) / "tessarin-repaired-XXXXXX").string();
  // mkstemp reserves a unique name in the temporary folder; without a temporary folder there is no
  // repair.
  const int descriptor = error ? -1 : mkstemp(copy.data());
  if (descriptor < 0) return false;
  // Only the name is needed; the repair writes the copy under it.
  close(descriptor);
  std::string reason;
  // The copy is read with recovery on; a read error turns the repair into a failure.
  bool read = WriteRepairedCopy(file, copy, reason);
  if (read) {
    try {
      ReadDocument(data, copy, true);
    } catch (const std::exception& exc) {
      reason = exc.what();
      read = false;
    }
  }
  // The document's source keeps the copy open while the document lives: the
  // name can go now, so that no copy is left behind whatever happens later.
  fs::remove(copy, error);
  if (!read) return false;
  data.repaired = true;
  return true;
}

// Goes through DocData, so pending deletions are applied by this query too.
bool PDModelTableImpl::DocWasRepaired(host::PDDoc doc) { return DocData(doc).repaired; }

host::PDDoc PDModelTableImpl::DocCreate() {
  auto data = std::make_unique<PDDocData>();
  data->qpdf = NewQpdf();
  // emptyPDF gives a document with no pages.
  CallQpdf([&] { data->qpdf->emptyPDF(); });
  data->minMajor = 1;
  // New documents save as at least 1.7.
  data->minMinor = 7;
  return PDDocData::Handle(data.release());
}

// Deletes the data directly, so queued page deletions are dropped with it.
void PDModelTableImpl::DocClose(host::PDDoc doc) { delete reinterpret_cast<PDDocData*>(doc); }

void PDModelTableImpl::DocSave(host::PDDoc doc, std::uint16_t saveFlags, host::HostPath path,
                               const host::ProgressMonitor* monitor, void* monitorData, int major, int minor) {
  PDDocData& data = DocData(doc);
  fs::path target = support_.DisplayPath(path);
  int wantMajor = data.minMajor;
  int wantMinor = data.minMinor;
  // The requested version applies only when it is above the document's minimum, and a major of 0
  // or less asks for nothing. Minimum 1.4 with a request of 1.7 saves 1.7; minimum 1.7 with a
  // request of 1.5 saves 1.7.
  if (major > 0 && VersionBelow(wantMajor, wantMinor, major, minor)) std::tie(wantMajor, wantMinor) = {major, minor};
  std::string version = std::to_string(wantMajor) + "." + std::to_string(wantMinor);
  // Constructed before the try, so the monitor is closed after a failed save as well.
  MonitorOperation operation(monitor, monitorData);
  try {
    TempFile written(target);
    const bool linearize = (saveFlags & host::kSaveLinearized) != 0;
    // Only linearized saves of documents that have or had a form take the two-pass path.
    const bool viaReread = linearize && MayHoldGeneratedAppearances(data);
    WriteQpdf(*data.qpdf, written, version, linearize && !viaReread,
              std::make_shared<MonitorReporter>(monitor, monitorData, 0, viaReread ? 50 : 100));
    if (viaReread) {
      // Linearizing the document itself would drop generated appearances:
      // linearize a fresh read of what was written instead.
      written.CheckWritten();
      // The first temporary file is removed by its destructor when the try block ends, after the
      // linearized one is in place.
      TempFile linearized(target);
      auto reread = NewQpdf();
      reread->processInputSource(std::make_shared<FileReadSource>(written.Path()), "");
      WriteQpdf(*reread, linearized, version, true, std::make_shared<MonitorReporter>(monitor, monitorData, 50, 100));
      linearized.MoveTo();
    } else {
      written.MoveTo();
    }
  } catch (const host::HostError&) {
    // Host errors pass through unchanged; any other exception becomes a cannot-write error that
    // names the target.
    throw;
  } catch (const std::exception& exc) {
    RaiseDocError(host::kErrCannotWrite, target.string() + ": " + exc.what());
  }
  std::error_code error;
  // Path and size change only after a successful move, so a failed save leaves them as they were.
  data.path = target.string();
  data.fileSize = fs::file_size(target, error);
}

// No flush here, so deferred deletions still count as changes.
std::uint64_t PDModelTableImpl::DocChangeCount(host::PDDoc doc) { return DocDataAsIs(doc).changes; }

int PDModelTableImpl::DocGetNumPages(host::PDDoc doc) {
  const PDDocData& data = DocDataAsIs(doc);
  // Counts the kept list while deletions are queued, so the count is current without applying
  // them.
  if (data.pendingDeletions) return static_cast<int>(data.pendingDeletions->pages.size());
  return static_cast<int>(Pages(*data.qpdf).size());
}

void PDModelTableImpl::DocGetVersion(host::PDDoc doc, int& major, int& minor) {
  PDDocData& data = DocData(doc);
  std::tie(major, minor) = ParseVersion(data.qpdf->getPDFVersion());
  // Reports the higher of the header version and the document's minimum.
  if (VersionBelow(major, minor, data.minMajor, data.minMinor)) std::tie(major, minor) = {data.minMajor, data.minMinor};
}

std::string PDModelTableImpl::DocGetID(host::PDDoc doc, int element) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle id = qpdf.getTrailer().getKey("/ID");
    // Any element outside the ID array, or a document without ID, gives an empty string.
    if (!id.isArray() || element < 0 || element >= id.getArrayNItems()) return std::string();
    QPDFObjectHandle bytes = id.getArrayItem(element);
    return bytes.isString() ? bytes.getStringValue() : std::string();
  });
}

std::string PDModelTableImpl::DocGetPath(host::PDDoc doc) { return DocData(doc).path; }

std::uint64_t PDModelTableImpl::DocGetFileSize(host::PDDoc doc) { return DocData(doc).fileSize; }

std::string PDModelTableImpl::DocGetInfo(host::PDDoc doc, const std::string& key) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    // key is given without a slash. Strings come back as raw bytes, names without their slash, and
    // anything else as empty.
    QPDFObjectHandle value = qpdf.getTrailer().getKey("/Info").getKey("/" + key);
    if (value.isString()) return value.getStringValue();
    if (value.isName()) return value.getName().substr(1);
    return std::string();
  });
}

void PDModelTableImpl::DocSetInfo(host::PDDoc doc, const std::string& key, const std::string& bytes) {
  QPDF& qpdf = DocQpdf(doc);
  // The change count is bumped before the edit is made.
  ++DocData(doc).changes;
  CallQpdf([&] {
    QPDFObjectHandle trailer = qpdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A missing Info dictionary is created as an indirect object and linked from the trailer.
    if (!info.isDictionary()) {
      info = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    // The bytes are stored as a raw PDF string, with no text encoding applied.
    info.replaceKey("/" + key, QPDFObjectHandle::newString(bytes));
  });
}

CosObj PDModelTableImpl::DocGetCatalog(host::PDDoc doc) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] { return CosTableImpl::Wrap(qpdf.getRoot()); });
}

CosObj PDModelTableImpl::DocGetTrailer(host::PDDoc doc) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] { return CosTableImpl::Wrap(qpdf.getTrailer()); });
}

int PDModelTableImpl::DocPermRequest(host::PDDoc doc, int objectClass, int operation) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    // An unencrypted document allows everything.
    if (!qpdf.isEncrypted()) return 0;
    // Combinations not listed below are allowed.
    bool allowed = true;
    if (objectClass == host::kPermBookmarks) {
      allowed = qpdf.allowModifyOther();
    } else if (objectClass == host::kPermForm && operation == host::kPermOpModify) {
      allowed = qpdf.allowModifyForm();
    } else if (objectClass == host::kPermDocument) {
      switch (operation) {
        case host::kPermOpModify:
          allowed = qpdf.allowModifyOther();
          break;
        case host::kPermOpCopy:
          allowed = qpdf.allowExtractAll();
          break;
        case 3:  // deleting pages
          allowed = qpdf.allowModifyAssembly();
          break;
        case 9:  // changing security
          allowed = qpdf.ownerPasswordMatched();
          break;
        case 10:  // printing at full resolution
          allowed = qpdf.allowPrintHighRes();
          break;
        case 11:
          allowed = qpdf.allowPrintLowRes();
          break;
      }
    } else if (objectClass == host::kPermPage) {
      switch (operation) {
        case 2:  // inserting
        case 3:  // deleting
        case host::kPermOpAssemble:
          allowed = qpdf.allowModifyAssembly();
          break;
        case host::kPermOpCopy:
          allowed = qpdf.allowExtractAll();
          break;
      }
    }
    // Returns 0 when allowed and kPermDenied (-1) when not.
    return allowed ? 0 : kPermDenied;
  });
}

CosObj PDModelTableImpl::PageObject(host::PDDoc doc, int index) {
  return CosTableImpl::Wrap(PageAt(DocQpdf(doc), index));
}

host::Rect PDModelTableImpl::PageMediaBox(host::PDDoc doc, int index) {
  QPDFObjectHandle page = PageAt(DocQpdf(doc), index);
  return CallQpdf([&] {
    QPDFObjectHandle box = QPDFPageObjectHelper(page).getMediaBox();
    // A page without a rectangular MediaBox reports 612 by 792.
    if (!box.isRectangle()) return host::Rect{0, 0, 612, 792};
    QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // Corners are normalized as in AnnotRect.
    return host::Rect{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  });
}

void PDModelTableImpl::DocCreatePage(host::PDDoc doc, int after, const host::Rect& mediaBox) {
  QPDF& qpdf = DocQpdf(doc);
  ++DocData(doc).changes;
  // after is zero-based; -1 inserts the new page first, and any other index is checked by PageAt.
  QPDFObjectHandle reference = after < 0 ? QPDFObjectHandle() : PageAt(qpdf, after);
  CallQpdf([&] {
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                     mediaBox.left, mediaBox.bottom, mediaBox.right, mediaBox.top)));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page = qpdf.makeIndirectObject(page);
    // Inserted after the reference page, or at the front when there is none.
    if (reference.isInitialized())
      qpdf.addPageAt(page, false, reference);
    else
      qpdf.addPage(page, true);
  });
}

// Deferred: the deletion is made with the next operation on the document.
void PDModelTableImpl::DocDeletePages(host::PDDoc doc, int first, int last) {
  // DocDataAsIs keeps earlier queued deletions queued, so ranges pile up unapplied.
  PDDocData& data = DocDataAsIs(doc);
  if (first > last) throw host::HostError(kErrQpdfOperation, "The page range is empty.");
  // Indices refer to the numbering left by earlier queued deletions. With 10 pages, deleting 0..1
  // and then 0..0 removes what was originally page 2.
  const std::vector<QPDFObjectHandle>& pages = data.pendingDeletions ? data.pendingDeletions->pages : Pages(*data.qpdf);
  for (const int index : {first, last})
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
      throw host::HostError(kErrQpdfOperation, "There is no page " + std::to_string(index) + ".");
  if (!data.pendingDeletions) {
    auto pending = std::make_unique<PDDocData::PendingDeletions>();
    // The first deletion snapshots qpdf's page list, and later calls edit the snapshot.
    pending->pages = pages;
    data.pendingDeletions = std::move(pending);
  }
  auto& kept = data.pendingDeletions->pages;
  auto& removed = data.pendingDeletions->removed;
  // Removed pages are collected in call order; FlushPageEdits passes the first one to removePage.
  removed.insert(removed.end(), kept.begin() + first, kept.begin() + last + 1);
  kept.erase(kept.begin() + first, kept.begin() + last + 1);
  ++data.changes;
}

void PDModelTableImpl::DocMovePage(host::PDDoc doc, int after, int page) {
  QPDF& qpdf = DocQpdf(doc);
  // Both indices are checked against the current order before anything moves, and the reference is
  // held as a page object, so removing the moving page does not shift it.
  QPDFObjectHandle moving = PageAt(qpdf, page);
  QPDFObjectHandle reference = after < 0 ? QPDFObjectHandle() : PageAt(qpdf, after);
  // Moving a page after itself does nothing and is not counted as a change.
  if (page == after) return;
  ++DocData(doc).changes;
  CallQpdf([&] {
    qpdf.removePage(moving);
    if (reference.isInitialized())
      qpdf.addPageAt(moving, false, reference);
    else
      qpdf.addPage(moving, true);
  });
}

void PDModelTableImpl::DocInsertPages(host::PDDoc doc, int after, host::PDDoc source, int first, int count) {
  PDDocData& target = DocData(doc);
  PDDocData& from = DocData(source);
  QPDF& qpdf = *target.qpdf;
  QPDFObjectHandle reference = after < 0 ? QPDFObjectHandle() : PageAt(qpdf, after);
  const auto& sourcePages = Pages(*from.qpdf);
  // A first index out of range, or a count of zero or less, inserts nothing.
  if (first < 0 || count <= 0 || static_cast<std::size_t>(first) >= sourcePages.size()) return;
  // The count is clamped to the pages available: with 5 source pages, first 3 and count 10, two
  // pages are copied.
  count = std::min<int>(count, static_cast<int>(sourcePages.size()) - first);
  ++target.changes;
  CallQpdf([&] {
    // Copies carry only what the pages hold themselves.
    from.qpdf->pushInheritedAttributesToPage();
    std::vector<QPDFObjectHandle> taken(sourcePages.begin() + first, sourcePages.begin() + first + count);
    for (auto& page : taken) {
      QPDFObjectHandle copy =
          from.qpdf == target.qpdf ? qpdf.makeIndirectObject(page.shallowCopy()) : qpdf.copyForeignObject(page);
      if (reference.isInitialized())
        qpdf.addPageAt(copy, false, reference);
      else
        qpdf.addPage(copy, true);
      // Each copy becomes the next reference, so the inserted pages keep the source order.
      reference = copy;
    }
  });
  if (from.qpdf != target.qpdf) {
    // Freed with the source otherwise, so that a merge holds one input at a time.
    if (from.providesStreamData) {
      // When from itself holds pages copied from other documents, target keeps from's qpdf and
      // every qpdf that from keeps.
      target.sources.push_back(from.qpdf);
      target.sources.insert(target.sources.end(), from.sources.begin(), from.sources.end());
    }
    // Marks target as holding copies, so inserting its pages elsewhere later keeps this chain of
    // documents alive.
    target.providesStreamData = true;
  }
  // A form carried in from the source sends linearized saves of target through the reread path.
  target.hadForm = target.hadForm || from.hadForm;
  auto [major, minor] = ParseVersion(from.qpdf->getPDFVersion());
  // Target's minimum version rises to the source's file version when that is higher.
  if (VersionBelow(target.minMajor, target.minMinor, major, minor))
    std::tie(target.minMajor, target.minMinor) = {major, minor};
}

int PDModelTableImpl::DocPageLabelToIndex(host::PDDoc doc, const std::string& label) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    int count = static_cast<int>(qpdf.getAllPages().size());
    QPDFPageLabelDocumentHelper labels(qpdf);
    bool hasLabels = labels.hasPageLabels();
    for (int index = 0; index < count; ++index) {
      // Without page labels, pages are labelled "1", "2" and so on. The scan is linear and the
      // first match wins; -1 means no page has this label.
      std::string text = hasLabels ? LabelText(labels.getLabelForPage(index)) : std::to_string(index + 1);
      if (text == label) return index;
    }
    return -1;
  });
}

std::string PDModelTableImpl::DocPageIndexToLabel(host::PDDoc doc, int index) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    // An index out of range raises through the core rather than as a document error.
    if (index < 0 || index >= static_cast<int>(qpdf.getAllPages().size())) core_.Raise("No such page.");
    QPDFPageLabelDocumentHelper labels(qpdf);
    return labels.hasPageLabels() ? LabelText(labels.getLabelForPage(index)) : std::to_string(index + 1);
  });
}

namespace {

// Called with a leaf's "Names" array and the index of one key in it;
// answers false to stop the walk.
using LeafVisit = std::function<bool(QPDFObjectHandle& names, int keyIndex)>;

QPDFObjectHandle TreeRoot(QPDF& qpdf, const std::string& tree) {
  QPDFObjectHandle names = qpdf.getRoot().getKey("/Names");
  // A catalog without Names gives null, which IsValidTree rejects.
  return names.isDictionary() ? names.getKey("/" + tree) : QPDFObjectHandle::newNull();
}

bool IsValidTree(QPDFObjectHandle root) {
  // A tree counts only when its root has a Names or Kids array.
  return root.isDictionary() && (root.getKey("/Names").isArray() || root.getKey("/Kids").isArray());
}

// A node not met before on this walk; loops in a damaged tree are cut here.
// Direct kids cannot loop, so only indirect nodes are remembered.
bool FirstVisit(QPDFObjectHandle& node, std::set<QPDFObjGen>& seen) {
  return !node.isIndirect() || seen.insert(node.getObjGen()).second;
}

// Walks the entries in array order, not by key: trees whose keys were
// appended out of order are read as written. Depth first without recursion,
// so a tree of any depth is read whole; its own nodes bound the work.
bool WalkTree(QPDFObjectHandle root, const LeafVisit& visit) {
  // Each stack entry is one node's Kids array and the index of the next kid to enter.
  struct Pending {
    QPDFObjectHandle kids;
    int next = 0;
  };
  std::set<QPDFObjGen> seen;
  std::vector<Pending> stack;
  // Visits one node's own entries and queues its kids; false to stop.
  auto enter = [&](QPDFObjectHandle node) {
    // Non-dictionaries and nodes met before are skipped without stopping the walk.
    if (!node.isDictionary() || !FirstVisit(node, seen)) return true;
    QPDFObjectHandle names = node.getKey("/Names");
    if (names.isArray()) {
      // Only string keys with a value after them are visited, so a trailing key without a value is
      // skipped.
      for (int i = 0; i + 1 < names.getArrayNItems(); i += 2)
        if (names.getArrayItem(i).isString() && !visit(names, i)) return false;
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    // Kids are entered after this node's own names, giving a pre-order walk.
    if (kids.isArray()) stack.push_back({kids, 0});
    return true;
  };
  if (!enter(root)) return false;
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next >= top.kids.getArrayNItems()) {
      stack.pop_back();
      continue;
    }
    QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
    if (!enter(kid)) return false;
  }
  return true;
}

void WidenLimits(QPDFObjectHandle node, const std::string& key) {
  QPDFObjectHandle limits = node.getKey("/Limits");
  // Only a two-item Limits array is widened; a node without Limits is left as is.
  if (!limits.isArray() || limits.getArrayNItems() != 2) return;
  QPDFObjectHandle low = limits.getArrayItem(0);
  QPDFObjectHandle high = limits.getArrayItem(1);
  // Keys compare bytewise as std::string values; a bound that is not a string is replaced by the
  // key.
  if (!low.isString() || key < low.getStringValue()) limits.setArrayItem(0, QPDFObjectHandle::newString(key));
  if (!high.isString() || key > high.getStringValue()) limits.setArrayItem(1, QPDFObjectHandle::newString(key));
}

void InsertInLeaf(QPDFObjectHandle leaf, const std::string& key, QPDFObjectHandle value) {
  QPDFObjectHandle names = leaf.getKey("/Names");
  if (!names.isArray()) {
    names = QPDFObjectHandle::newArray();
    leaf.replaceKey("/Names", names);
  }
  // Defaults to the end of the whole pairs, so an odd array of 5 items inserts at 4.
  int at = names.getArrayNItems() - names.getArrayNItems() % 2;
  for (int i = 0; i + 1 < names.getArrayNItems(); i += 2) {
    QPDFObjectHandle other = names.getArrayItem(i);
    // The first key greater than the new one fixes the position; for keys b and d, a new c goes in
    // at index 2.
    if (other.isString() && other.getStringValue() > key) {
      at = i;
      break;
    }
  }
  if (at >= names.getArrayNItems()) {
    names.appendItem(QPDFObjectHandle::newString(key));
    names.appendItem(value);
  } else {
    // The value is inserted first and the key then at the same index, so the key ends up in front
    // of its value.
    names.insertItem(at, value);
    names.insertItem(at, QPDFObjectHandle::newString(key));
  }
  WidenLimits(leaf, key);
}

// The kid whose range holds key or is the first past it; the last kid
// when key sorts after all.
QPDFObjectHandle KidFor(QPDFObjectHandle kids, const std::string& key) {
  QPDFObjectHandle chosen;
  for (auto& kid : kids.aitems()) {
    // Kids that are not dictionaries are skipped; when no kid is a dictionary, the result is
    // uninitialized.
    if (!kid.isDictionary()) continue;
    chosen = kid;
    QPDFObjectHandle limits = kid.getKey("/Limits");
    // A kid without usable Limits is kept as the candidate while the search goes on.
    if (limits.isArray() && limits.getArrayNItems() == 2 && limits.getArrayItem(1).isString() &&
        key <= limits.getArrayItem(1).getStringValue())
      break;
  }
  return chosen;
}

// Descends to the leaf whose range takes key, widening the limits of every
// node on the way; a path that loops is a damaged tree.
void InsertSorted(QPDFObjectHandle node, const std::string& key, QPDFObjectHandle value) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> path;
  for (;;) {
    if (!FirstVisit(node, seen)) RaiseDocError(host::kErrDamaged, "The name tree is damaged.");
    QPDFObjectHandle kids = node.getKey("/Kids");
    // A node that has both Names and Kids is treated as a leaf.
    if (!kids.isArray() || node.getKey("/Names").isArray()) break;
    QPDFObjectHandle kid = KidFor(kids, key);
    // A Kids array without a dictionary kid cannot take the key and is reported as damage.
    if (!kid.isInitialized()) RaiseDocError(host::kErrDamaged, "The name tree is damaged.");
    path.push_back(node);
    node = kid;
  }
  InsertInLeaf(node, key, value);
  // The leaf's limits are widened in InsertInLeaf and the ancestors' here, so every range on the
  // path covers the key.
  for (QPDFObjectHandle& above : path) WidenLimits(above, key);
}

}  // namespace

bool PDModelTableImpl::NameTreeExists(host::PDDoc doc, const std::string& tree) {
  QPDF& qpdf = DocQpdf(doc);
  // Only reads; a missing tree does not create one.
  return CallQpdf([&] { return IsValidTree(TreeRoot(qpdf, tree)); });
}

CosObj PDModelTableImpl::NameTreeLookup(host::PDDoc doc, const std::string& tree, const std::string& key) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    CosObj found;
    // The first match in array order wins; a missing tree gives a null CosObj.
    WalkTree(TreeRoot(qpdf, tree), [&](QPDFObjectHandle& names, int i) {
      if (names.getArrayItem(i).getStringValue() != key) return true;
      found = CosTableImpl::Wrap(names.getArrayItem(i + 1));
      return false;
    });
    return found;
  });
}

void PDModelTableImpl::NameTreePut(host::PDDoc doc, const std::string& tree, const std::string& key,
                                   const CosObj& value) {
  // NameTreeRoot creates the tree when it is missing, so a put always has a root to write to.
  QPDFObjectHandle root = CosTableImpl::Unwrap(NameTreeRoot(doc, tree));
  QPDFObjectHandle handle = CosTableImpl::Unwrap(value);
  CallQpdf([&] {
    bool replaced = false;
    // An existing key keeps its place and only its first occurrence gets the new value; otherwise
    // the key goes in at its sorted position.
    WalkTree(root, [&](QPDFObjectHandle& names, int i) {
      if (names.getArrayItem(i).getStringValue() != key) return true;
      names.setArrayItem(i + 1, handle);
      replaced = true;
      return false;
    });
    if (!replaced) InsertSorted(root, key, handle);
  });
}

void PDModelTableImpl::NameTreeEnumerate(
    host::PDDoc doc, const std::string& tree,
    const std::function<bool(const std::string& key, const CosObj& value)>& visit) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    WalkTree(TreeRoot(qpdf, tree), [&](QPDFObjectHandle& names, int i) {
      // The walk stops as soon as visit returns false.
      return visit(names.getArrayItem(i).getStringValue(), CosTableImpl::Wrap(names.getArrayItem(i + 1)));
    });
  });
}

CosObj PDModelTableImpl::NameTreeRoot(host::PDDoc doc, const std::string& tree) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle catalog = qpdf.getRoot();
    QPDFObjectHandle names = catalog.getKey("/Names");
    if (!names.isDictionary()) {
      names = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      catalog.replaceKey("/Names", names);
    }
    QPDFObjectHandle root = names.getKey("/" + tree);
    if (!root.isDictionary()) {
      root = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      names.replaceKey("/" + tree, root);
    }
    // A root that exists but has neither Names nor Kids gets an empty Names array, which makes it
    // a valid leaf.
    if (!IsValidTree(root)) root.replaceKey("/Names", QPDFObjectHandle::newArray());
    return CosTableImpl::Wrap(root);
  });
}

int PDModelTableImpl::PageAnnotCount(host::PDDoc doc, int page) {
  QPDFObjectHandle object = PageAt(DocQpdf(doc), page);
  return CallQpdf([&] {
    QPDFObjectHandle annots = object.getKey("/Annots");
    // A page without an Annots array reports 0.
    return annots.isArray() ? annots.getArrayNItems() : 0;
  });
}

CosObj PDModelTableImpl::PageAnnot(host::PDDoc doc, int page, int index) {
  QPDFObjectHandle object = PageAt(DocQpdf(doc), page);
  return CallQpdf([&] {
    QPDFObjectHandle annots = object.getKey("/Annots");
    // Any index outside Annots raises, as in PageRemoveAnnot.
    if (!annots.isArray() || index < 0 || index >= annots.getArrayNItems())
      throw host::HostError(kErrQpdfOperation, "There is no annotation " + std::to_string(index) + ".");
    return CosTableImpl::Wrap(annots.getArrayItem(index));
  });
}

}  // namespace tessarin::app
