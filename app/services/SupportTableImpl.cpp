/*
 * Implements the support table over heap records behind opaque handles. Cabinets are keyed maps of
 * variant values; a nested cabinet is owned by its holder and points back at it through owner.
 * Paths are checked strings, and files and streams wrap POSIX descriptors. A file opened for
 * writing fills a temporary beside its target, and FileClose renames it over the target only when
 * every write succeeded and no error is unwinding. Every failure raises HostError with the code's
 * text followed by a detail.
 */
#include "app/services/SupportTableImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/services/CabinetJson.h"
#include "app/services/TemporaryFiles.h"
#include "app/services/WrittenFiles.h"
#include "util/DeferInterrupts.h"

namespace tessarin::app {

namespace {

// Made by PathFromText, which refuses empty text and text with a NUL, and by PathParent.
struct PathData {
  std::string text;
};

// uncaughtAtOpen is the count of exceptions in flight at the open, so FileClose can tell an unwind
// that began after it.
struct FileData {
  int fd = -1;
  bool writing = false;
  bool failed = false;  // a write failed: the new content is incomplete
  std::string target;
  std::string temp;  // where the new content goes until FileClose
  int uncaughtAtOpen = 0;
};

// Borrows its file; writing must equal the file's direction, which Stream checks on each use.
struct StreamData {
  FileData* file = nullptr;
  bool writing = false;
};

[[noreturn]] void Raise(int code, const std::string& detail) {
  throw host::HostError(code, SupportTableImpl::ErrorText(code) + " " + detail);
}

[[noreturn]] void RaiseErrno(int code, const std::string& subject, int error) {
  Raise(code, subject + ": " + std::strerror(error));
}

// Null raises kSupportErrorBadCabinet; any other handle is taken as a CabinetData without a check.
CabinetData& Cab(host::Cabinet cab) {
  if (!cab) Raise(kSupportErrorBadCabinet, "(no cabinet)");
  return *reinterpret_cast<CabinetData*>(cab);
}

host::Cabinet Handle(std::unique_ptr<CabinetData> cab) { return reinterpret_cast<host::Cabinet>(cab.release()); }

PathData& Path(host::HostPath path) {
  if (!path) Raise(kSupportErrorBadPath, "(no path)");
  return *reinterpret_cast<PathData*>(path);
}

host::HostPath NewPath(std::string text) { return reinterpret_cast<host::HostPath>(new PathData{std::move(text)}); }

FileData& File(host::HostFile file) {
  if (!file) Raise(kSupportErrorBadMode, "(no file)");
  return *reinterpret_cast<FileData*>(file);
}

// Raises when the handle is null, or when a read stream is used to write or a write stream to
// read.
StreamData& Stream(host::HostStream stream, bool writing) {
  if (!stream) Raise(kSupportErrorBadMode, "(no stream)");
  auto& data = *reinterpret_cast<StreamData*>(stream);
  if (data.writing != writing)
    Raise(kSupportErrorBadMode, writing ? "(a read stream cannot write)" : "(a write stream cannot read)");
  return data;
}

// Values that are cabinets point back at the cabinet holding them.
void Adopt(CabinetData& cab) {
  // Needed after values are moved in from a copy, whose nested cabinets still name the copy as
  // owner.
  for (auto& [key, value] : cab.values)
    if (auto* nested = std::get_if<std::unique_ptr<CabinetData>>(&value)) (*nested)->owner = &cab;
}

// Answers null both for a missing key and for a value of another type, so a getter then answers
// its default: an Int stored under a key reads as CabGetBool's default.
template <typename T>
const T* Find(host::Cabinet cab, const std::string& key) {
  auto& values = Cab(cab).values;
  auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

// Replaces a value of any type; a nested cabinet replaced this way is destroyed with its
// unique_ptr.
void Put(host::Cabinet cab, const std::string& key, CabValue value) {
  Cab(cab).values.insert_or_assign(key, std::move(value));
}

std::string FolderOf(const std::string& file) {
  std::string folder = std::filesystem::path(file).parent_path().string();
  // A bare file name has an empty parent: "out.pdf" gives "", which becomes ".".
  return folder.empty() ? "." : folder;
}

// Makes the rename itself survive a crash; the data is already synced.
void SyncFolder(const std::string& folder) {
  // A folder that cannot be opened is skipped, and fsync's answer is not checked.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Drops the new content only; the target itself is not touched.
void Discard(FileData& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  ::unlink(file.temp.c_str());
}

}  // namespace

// random_ is seeded once from random_device and feeds the names that UniqueName tries.
SupportTableImpl::SupportTableImpl(host::CoreTable& core) : core_(core), random_(std::random_device{}()) {}

SupportTableImpl::~SupportTableImpl() = default;

void SupportTableImpl::RegisterTableVersion(host::HostTable* table, std::uint32_t version) {
  versions_[table] = version;
}

std::string SupportTableImpl::ErrorText(int code) {
  switch (code) {
    case kSupportErrorBadCabinet:
      return "Invalid cabinet operation.";
    case kSupportErrorBadCabinetFile:
      return "The file does not hold a readable cabinet.";
    case kSupportErrorBadPath:
      return "Invalid path.";
    case kSupportErrorNoParent:
      return "The path has no parent folder.";
    case kSupportErrorCreateFolder:
      return "The folder could not be created.";
    case kSupportErrorOpenFile:
      return "The file could not be opened.";
    case kSupportErrorBadMode:
      return "Invalid file or stream operation.";
    case kSupportErrorRead:
      return "The file could not be read.";
    case kSupportErrorWrite:
      return "The file could not be written.";
    case kSupportErrorCommit:
      return "The file could not be saved.";
    case kSupportErrorTempName:
      return "No temporary file name is free.";
    default:
      return {};
  }
}

std::int32_t SupportTableImpl::GetTableVersion(host::HostTable* table) {
  auto it = versions_.find(table);
  return it == versions_.end() ? -1 : static_cast<std::int32_t>(it->second);
}

// ---- Cabinets

host::Cabinet SupportTableImpl::CabNew() { return Handle(std::make_unique<CabinetData>()); }

void SupportTableImpl::CabDestroy(host::Cabinet cab) {
  // Null is ignored. A nested cabinet belongs to its holder's unique_ptr, so it cannot be deleted
  // here; deleting a top-level cabinet frees its nested cabinets too.
  if (!cab) return;
  if (Cab(cab).owner) Raise(kSupportErrorBadCabinet, "(the cabinet belongs to another cabinet)");
  delete &Cab(cab);
}

host::Cabinet SupportTableImpl::CabDuplicate(host::Cabinet cab) { return Handle(CopyCabinet(Cab(cab))); }

void SupportTableImpl::CabCopy(host::Cabinet src, host::Cabinet dst) {
  if (src == dst) return;
  // Copy before emptying: src may live inside dst.
  auto copy = CopyCabinet(Cab(src));
  Cab(dst).values = std::move(copy->values);
  Adopt(Cab(dst));
}

void SupportTableImpl::CabMerge(host::Cabinet dst, host::Cabinet src) {
  // Keys of src overwrite the same keys in dst, and dst's other keys stay; src is copied first,
  // then the copy's values are moved in.
  if (src == dst) return;
  auto copy = CopyCabinet(Cab(src));
  auto& target = Cab(dst);
  for (auto& [key, value] : copy->values) target.values.insert_or_assign(key, std::move(value));
  Adopt(target);
}

bool SupportTableImpl::CabKnown(host::Cabinet cab, const std::string& key) { return Cab(cab).values.count(key) != 0; }

host::CabValueType SupportTableImpl::CabGetType(host::Cabinet cab, const std::string& key) {
  auto& values = Cab(cab).values;
  auto it = values.find(key);
  if (it == values.end()) return host::CabValueType::None;
  // The entry at a value's variant index names its type, so the order must follow CabValue's
  // alternatives; the static_assert checks only that the counts agree.
  static constexpr host::CabValueType kTypes[] = {
      host::CabValueType::Bool, host::CabValueType::Int,     host::CabValueType::Atom,   host::CabValueType::Text,
      host::CabValueType::Real, host::CabValueType::Cabinet, host::CabValueType::Pointer};
  static_assert(std::size(kTypes) == std::variant_size_v<CabValue>);
  return kTypes[it->second.index()];
}

void SupportTableImpl::CabRemove(host::Cabinet cab, const std::string& key) { Cab(cab).values.erase(key); }

std::vector<std::string> SupportTableImpl::CabKeys(host::Cabinet cab) {
  std::vector<std::string> keys;
  for (const auto& entry : Cab(cab).values) keys.push_back(entry.first);
  return keys;
}

bool SupportTableImpl::CabGetBool(host::Cabinet cab, const std::string& key, bool defaultValue) {
  const auto* value = Find<bool>(cab, key);
  return value ? *value : defaultValue;
}

std::int32_t SupportTableImpl::CabGetInt(host::Cabinet cab, const std::string& key, std::int32_t defaultValue) {
  const auto* value = Find<std::int32_t>(cab, key);
  return value ? *value : defaultValue;
}

host::ASAtom SupportTableImpl::CabGetAtom(host::Cabinet cab, const std::string& key, host::ASAtom defaultValue) {
  const auto* value = Find<CabAtom>(cab, key);
  return value ? value->atom : defaultValue;
}

std::string SupportTableImpl::CabGetText(host::Cabinet cab, const std::string& key, const std::string& defaultValue) {
  const auto* value = Find<std::string>(cab, key);
  return value ? *value : defaultValue;
}

double SupportTableImpl::CabGetReal(host::Cabinet cab, const std::string& key, double defaultValue) {
  const auto* value = Find<double>(cab, key);
  return value ? *value : defaultValue;
}

host::Cabinet SupportTableImpl::CabGetCab(host::Cabinet cab, const std::string& key) {
  // The holder keeps ownership: owner is set, so CabDestroy refuses this handle, and it lives
  // until its key is replaced or removed or the holder goes.
  const auto* value = Find<std::unique_ptr<CabinetData>>(cab, key);
  return value ? reinterpret_cast<host::Cabinet>(value->get()) : nullptr;
}

void* SupportTableImpl::CabGetPointer(host::Cabinet cab, const std::string& key, void* defaultValue) {
  const auto* value = Find<CabPointer>(cab, key);
  return value ? value->pointer : defaultValue;
}

void SupportTableImpl::CabPutBool(host::Cabinet cab, const std::string& key, bool value) { Put(cab, key, value); }

void SupportTableImpl::CabPutInt(host::Cabinet cab, const std::string& key, std::int32_t value) {
  Put(cab, key, value);
}

void SupportTableImpl::CabPutAtom(host::Cabinet cab, const std::string& key, host::ASAtom value) {
  Put(cab, key, CabAtom{value});
}

void SupportTableImpl::CabPutText(host::Cabinet cab, const std::string& key, const std::string& value) {
  Put(cab, key, value);
}

void SupportTableImpl::CabPutReal(host::Cabinet cab, const std::string& key, double value) { Put(cab, key, value); }

void SupportTableImpl::CabPutPointer(host::Cabinet cab, const std::string& key, void* value) {
  Put(cab, key, CabPointer{value});
}

void SupportTableImpl::CabPutCab(host::Cabinet cab, const std::string& key, host::Cabinet value) {
  auto& holder = Cab(cab);
  auto& nested = Cab(value);
  // Only a top-level cabinet can be put. The walk up from holder through its owners finds loops:
  // with A holding B, putting A into B meets A on the walk B, A and raises. Both checks come
  // before ownership passes, so after a raise the caller still owns value.
  if (nested.owner) Raise(kSupportErrorBadCabinet, "(the cabinet already belongs to another cabinet)");
  for (const CabinetData* c = &holder; c; c = c->owner)
    if (c == &nested) Raise(kSupportErrorBadCabinet, "(a cabinet cannot contain itself)");
  nested.owner = &holder;
  // The holder now owns value, and any previous value under key is destroyed.
  holder.values.insert_or_assign(key, std::unique_ptr<CabinetData>(&nested));
}

host::Cabinet SupportTableImpl::CabReadFromStream(host::HostStream stream) {
  std::string content;
  char buffer[65536];
  while (std::size_t got = StreamRead(stream, buffer, sizeof buffer)) content.append(buffer, got);
  return Handle(ReadCabinetJson(
      content, [this](const std::string& text) { return core_.AtomFromString(text); }, kSupportErrorBadCabinetFile));
}

void SupportTableImpl::CabWriteToStream(host::Cabinet cab, host::HostStream stream) {
  // The direction is checked before serialising, and the JSON is built whole before the first byte
  // is written, so a failed build writes nothing.
  StreamData& target = Stream(stream, true);
  std::string json;
  try {
    json = WriteCabinetJson(Cab(cab), [this](host::ASAtom atom) { return core_.AtomGetString(atom); });
  } catch (...) {
    // An empty file must not replace the stored cabinet.
    target.file->failed = true;
    throw;
  }
  StreamWrite(stream, json.data(), json.size());
}

// ---- Paths

host::HostPath SupportTableImpl::PathFromText(const std::string& kind, const std::string& text) {
  // Both kinds are taken as plain text paths; any other kind raises.
  if (kind != "Cstring" && kind != "ASTextPath") Raise(kSupportErrorBadPath, "(unknown path kind \"" + kind + "\")");
  if (text.empty() || text.find('\0') != std::string::npos) Raise(kSupportErrorBadPath, "\"" + text + "\"");
  return NewPath(text);
}

void SupportTableImpl::ReleasePath(host::HostPath path) { delete reinterpret_cast<PathData*>(path); }

std::string SupportTableImpl::DisplayPath(host::HostPath path) { return Path(path).text; }

host::HostPath SupportTableImpl::PathParent(host::HostPath path) {
  // Trailing slashes are dropped down to one character, so "/a/b/" gives "/a". "/" is its own
  // parent and a bare "name" has none; both raise kSupportErrorNoParent.
  std::string text = Path(path).text;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::string parent = std::filesystem::path(text).parent_path().string();
  if (parent.empty() || parent == text) Raise(kSupportErrorNoParent, "\"" + Path(path).text + "\"");
  return NewPath(parent);
}

void SupportTableImpl::CreateFolder(host::HostPath path, bool recursive) {
  const std::string& text = Path(path).text;
  std::error_code error;
  if (recursive)
    std::filesystem::create_directories(text, error);
  else
    std::filesystem::create_directory(text, error);
  // An existing folder is no error; the is_directory check makes an existing non-folder of that
  // name fail with not_a_directory.
  if (!error && !std::filesystem::is_directory(text, error)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) Raise(kSupportErrorCreateFolder, "\"" + text + "\": " + error.message());
}

bool SupportTableImpl::GetItemProperties(host::HostPath path, host::ItemProperties& properties) {
  struct stat info {};
  // stat follows links, so a link reports on its target; when stat fails, as for a missing item,
  // the answer is false and properties stay untouched.
  if (::stat(Path(path).text.c_str(), &info) != 0) return false;
  properties = {};
  properties.isFolder = S_ISDIR(info.st_mode);
  properties.size = properties.isFolder ? 0 : static_cast<std::uint64_t>(info.st_size);
  properties.hasDate = ::localtime_r(&info.st_mtim.tv_sec, &properties.modificationTime) != nullptr;
  return true;
}

std::string SupportTableImpl::UniqueName(const std::string& folder, const std::string& prefix) {
  // Names have the form folder + "/" + prefix + 16 hex digits + ".tmp". lstat counts a dangling
  // link as taken, and any error other than ENOENT counts as taken too. Only the name is made;
  // after 100 taken names it raises kSupportErrorTempName.
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%016llx.tmp", static_cast<unsigned long long>(random_()));
    std::string name = base + prefix + suffix;
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 && errno == ENOENT) return name;
  }
  Raise(kSupportErrorTempName, "\"" + folder + "\"");
}

std::string SupportTableImpl::TempFileName(host::HostPath folder) {
  if (folder) return UniqueName(Path(folder).text, "tsn");
  // Without a folder, $TMPDIR is used when set and not empty, else /tmp.
  const char* tmp = std::getenv("TMPDIR");
  return UniqueName(tmp && *tmp ? tmp : "/tmp", "tsn");
}

// ---- Files and streams

host::HostFile SupportTableImpl::FileOpen(host::HostPath path, int mode) {
  const std::string& target = Path(path).text;
  auto file = std::make_unique<FileData>();
  file->target = target;
  struct stat info {};
  bool exists = ::stat(target.c_str(), &info) == 0;
  // A folder as target raises EISDIR in either mode.
  if (exists && S_ISDIR(info.st_mode)) RaiseErrno(kSupportErrorOpenFile, "\"" + target + "\"", EISDIR);
  // Reading needs exactly kFileRead and opens the target itself.
  if (mode == host::kFileRead) {
    file->fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) RaiseErrno(kSupportErrorOpenFile, "\"" + target + "\"", errno);
    return reinterpret_cast<host::HostFile>(file.release());
  }
  // Writing needs kFileWrite, may add kFileCreate and nothing else; without kFileCreate the target
  // must already exist.
  if ((mode & ~(host::kFileWrite | host::kFileCreate)) != 0 || !(mode & host::kFileWrite))
    Raise(kSupportErrorBadMode, "(open mode " + std::to_string(mode) + ")");
  if (!exists && !(mode & host::kFileCreate)) RaiseErrno(kSupportErrorOpenFile, "\"" + target + "\"", ENOENT);
  // RemoveStaleTemporaryFiles runs on the target's folder before a temporary is made beside the
  // target; an existing target's permission bits are copied to it with fchmod.
  RemoveStaleTemporaryFiles(FolderOf(target));
  file->fd = CreateTemporaryBeside(target, 0666, file->temp);
  if (file->fd < 0) RaiseErrno(kSupportErrorOpenFile, "\"" + target + "\"", errno);
  if (exists) ::fchmod(file->fd, info.st_mode & 07777);
  file->writing = true;
  file->uncaughtAtOpen = std::uncaught_exceptions();
  return reinterpret_cast<host::HostFile>(file.release());
}

void SupportTableImpl::FileClose(host::HostFile handle) {
  if (!handle) return;
  // The record is freed on every way out, including a raise.
  std::unique_ptr<FileData> file(&File(handle));
  if (!file->writing) {
    ::close(file->fd);
    return;
  }
  // Closed by a guard while an error raised since the open unwinds: the
  // content is incomplete.
  if (file->failed || std::uncaught_exceptions() > file->uncaughtAtOpen) {
    Discard(*file);
    return;
  }
  // Only a file that replaces another is synced here: the old content must
  // not give way to one that a crash could still lose.
  const bool replaces = ::access(file->target.c_str(), F_OK) == 0;
  if ((replaces && ::fsync(file->fd) != 0) || ::close(std::exchange(file->fd, -1)) != 0) {
    int error = errno;
    Discard(*file);
    RaiseErrno(kSupportErrorCommit, "\"" + file->target + "\"", error);
  }
  // rename puts the new content in the target's place in one step; when it fails, the old target
  // stays and the temporary is removed.
  if (::rename(file->temp.c_str(), file->target.c_str()) != 0) {
    int error = errno;
    Discard(*file);
    RaiseErrno(kSupportErrorCommit, "\"" + file->target + "\"", error);
  }
  // A new file is not synced here; WrittenFiles notes it for a later sync.
  if (replaces)
    SyncFolder(FolderOf(file->target));
  else
    WrittenFiles::Process().Note(file->target);
}

host::HostStream SupportTableImpl::ReadStreamOpen(host::HostFile file) {
  // The stream takes its direction from the file and keeps a pointer to it, so the file must stay
  // open while the stream is used.
  if (File(file).writing) Raise(kSupportErrorBadMode, "(the file is open for writing)");
  return reinterpret_cast<host::HostStream>(new StreamData{&File(file), false});
}

host::HostStream SupportTableImpl::WriteStreamOpen(host::HostFile file) {
  if (!File(file).writing) Raise(kSupportErrorBadMode, "(the file is open for reading)");
  return reinterpret_cast<host::HostStream>(new StreamData{&File(file), true});
}

void SupportTableImpl::StreamClose(host::HostStream stream) { delete reinterpret_cast<StreamData*>(stream); }

std::size_t SupportTableImpl::StreamRead(host::HostStream stream, char* buffer, std::size_t size) {
  FileData& file = *Stream(stream, false).file;
  std::size_t total = 0;
  // Short reads repeat until size is filled or the file ends, and EINTR retries, so fewer than
  // size bytes means the end: a 100-byte file read with size 64 answers 64, then 36, then 0.
  while (total < size) {
    ssize_t got = ::read(file.fd, buffer + total, size - total);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(kSupportErrorRead, "\"" + file.target + "\"", errno);
    }
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void SupportTableImpl::StreamWrite(host::HostStream stream, const char* data, std::size_t size) {
  FileData& file = *Stream(stream, true).file;
  // A failure is sticky: after one, every later write raises, and FileClose discards the content.
  if (file.failed) Raise(kSupportErrorWrite, "\"" + file.target + "\" (an earlier write failed)");
  std::size_t total = 0;
  while (total < size) {
    ssize_t put = ::write(file.fd, data + total, size - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      file.failed = true;
      RaiseErrno(kSupportErrorWrite, "\"" + file.target + "\"", errno);
    }
    total += static_cast<std::size_t>(put);
  }
}

// The atomic counter hands each index from 0 to count-1 to exactly one run of take, and the call
// returns after all of them have run. With 8 processors and count 3, two helpers start and the
// calling thread is the third worker; a count of 0 or 1 starts none.
void SupportTableImpl::RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = count > 1 ? std::min(processors, count) - 1 : 0;
  std::vector<std::thread> threads;
  {
    // Interrupts reach the calling thread, which checks for a cancel.
    const DeferInterrupts mask;
    try {
      // Helpers start inside the mask's scope; the calling thread's own share runs after that
      // scope ends.
      for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(take);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: the calling thread takes up the rest.
    }
  }
  take();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace tessarin::app
