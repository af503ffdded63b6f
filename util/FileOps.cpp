/*
 * Copies, moves, writes, deletes and lists files with POSIX calls and std::filesystem, reporting
 * errors as errno values. CopyContent is the single byte copier: CopyFileLong calls it directly,
 * and the move functions fall back to it through CopyThenDelete when rename reports EXDEV. Targets
 * that were written or moved are passed to NoteWrittenFile. WriteFileWhole writes a hidden
 * temporary named by TemporaryPathBeside and puts it in place with MoveFileReplace. CollectFiles
 * walks folders through CollectInto with an explicit stack, reading each folder with ReadFolder.
 */
#include "util/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "util/DeferInterrupts.h"
#include "util/Paths.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace fs = std::filesystem;

namespace {

// Sets the out error and returns the result, so each failure path fits in one return statement.
bool Fail(int code, int& error) {
  error = code;
  return false;
}

bool Succeed(int& error) {
  error = 0;
  return true;
}

// Closes on destruction; the close result is what CreateEmptyFile reports.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Marks the descriptor closed whatever close returns, so the destructor never closes it twice,
  // and reports the close's own result.
  bool Close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

bool SyncPath(const std::string& path, int flags) {
  FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
  // The close counts toward the result, since an error from earlier writes can show up only at
  // close.
  return fd.Valid() && ::fsync(fd.Get()) == 0 && fd.Close();
}

bool SyncFileAndFolder(const std::string& path) {
  std::error_code ec;
  // Made absolute so that a bare file name still has a folder to sync.
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return false;
  const std::string folder = FolderOf(absolute.string());
  // Syncing the folder makes the file's directory entry durable, not only its data.
  return SyncPath(path, O_RDONLY) && SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// rename(2) replaces silently; RENAME_NOREPLACE makes the check atomic where
// the file system supports it.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors mean the flag is unsupported; the existence check and the rename are then
  // two separate steps.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (FileExists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Copies a regular file's bytes and permissions into to, created with
// createFlags (O_TRUNC or O_EXCL); every read, write and the close are
// checked. A target that was not written in full is removed. 0 or the
// system's error code.
int CopyContent(const std::string& from, const std::string& to, int createFlags) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!in.Valid() || ::fstat(in.Get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  struct stat existing {};
  // Same device and inode means the target is the source itself, possibly reached by another name.
  if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == info.st_dev && existing.st_ino == info.st_ino)
    return EINVAL;  // a file copied onto itself would be emptied first
  // Held until return, so SIGINT and SIGTERM wait through the copy and through the unlink of a
  // partial target.
  const DeferInterrupts whole;
  // Only permission bits are passed; they apply when the file is created, not to an existing
  // target truncated with O_TRUNC.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | createFlags, info.st_mode & 07777));
  if (!out.Valid()) return errno;
  std::vector<char> buffer(1 << 17);
  int result = 0;
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // 0 is end of file; a negative count other than EINTR ends the copy with that error.
    if (got <= 0) {
      if (got < 0) result = errno;
      break;
    }
    for (ssize_t done = 0; done < got && !result;) {
      const ssize_t put = ::write(out.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A write of 0 bytes would loop forever, so it counts as EIO.
      if (put <= 0)
        result = put < 0 ? errno : EIO;
      else
        done += put;
    }
    if (result) break;
  }
  // A close error is kept only when nothing failed before it.
  if (!out.Close() && !result) result = errno;
  if (result) ::unlink(to.c_str());
  return result;
}

// Copy and delete for a move between volumes.
bool CopyThenDelete(const std::string& from, const std::string& to, int createFlags, int& error) {
  // A non-regular source cannot be copied, so the rename's EXDEV is reported as it was.
  if (!IsRegularFile(from)) return Fail(EXDEV, error);
  if (const int result = CopyContent(from, to, createFlags)) return Fail(result, error);
  // The copy and its folder entry are on disk before the source goes, so a crash cannot lose both.
  if (!SyncFileAndFolder(to)) return Fail(errno, error);
  if (::unlink(from.c_str()) != 0) return Fail(errno, error);
  return Succeed(error);
}

bool MatchesExtension(const std::string& name, const std::string& extension) {
  if (extension == "*") return true;
  // An empty extension matches only names with no dot at all.
  if (extension.empty()) return name.find('.') == std::string::npos;
  if (name.size() <= extension.size()) return false;
  // Example: "a.TXT" against "txt" gives dot = 5 - 3 - 1 = 1; name[1] is '.', and "TXT" matches
  // "txt" ignoring case.
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  return std::equal(
      extension.begin(), extension.end(), name.begin() + dot + 1,
      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

struct FolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

// Visible entries of one folder, sorted by name; unreadable entries are left out.
FolderEntries ReadFolder(const std::string& folder) {
  FolderEntries entries;
  std::error_code ec;
  // An iteration error ends the listing and keeps the entries read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    std::error_code typeError;
    // A link never counts as a folder: a link to a regular file is listed as a file, and a link to
    // a folder is skipped.
    if (it->is_symlink(typeError) || !it->is_directory(typeError)) {
      if (it->is_regular_file(typeError)) entries.files.push_back(name);
    } else {
      entries.folders.push_back(name);
    }
  }
  std::sort(entries.files.begin(), entries.files.end());
  std::sort(entries.folders.begin(), entries.folders.end());
  return entries;
}

// A folder's files, then each subfolder's in turn; without recursion, as
// unpacked archives may nest folders as deep as paths go.
void CollectInto(const std::string& top, const std::string& extension, std::vector<std::string>& list,
                 std::set<std::string>& known, bool recursive) {
  std::vector<std::string> pending = {top};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    EnsureTrailingSeparator(dir);
    const FolderEntries entries = ReadFolder(dir);
    for (const std::string& name : entries.files) {
      if (!MatchesExtension(name, extension)) continue;
      std::string path = dir + name;
      // known holds paths already in list or found earlier, so each path is added once.
      if (known.insert(path).second) list.push_back(std::move(path));
    }
    if (!recursive) continue;
    // Pushed in reverse so that popping takes subfolders in name order, depth first.
    for (auto name = entries.folders.rbegin(); name != entries.folders.rend(); ++name) pending.push_back(dir + *name);
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link still counts as existing.
  return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool CopyFileLong(const std::string& from, const std::string& to, int& error) {
  const int result = CopyContent(from, to, O_TRUNC);
  if (result) return Fail(result, error);
  NoteWrittenFile(to);
  return Succeed(error);
}

bool MoveFileLong(const std::string& from, const std::string& to, int& error) {
  const int result = RenameNoReplace(from, to);
  if (result == 0) {
    // A file the job wrote under the old name is made durable under the new.
    NoteWrittenFile(to);
    return Succeed(error);
  }
  if (result != EXDEV) return Fail(result, error);
  // O_EXCL makes the copy fail with EEXIST rather than replace a target that appeared meanwhile.
  return CopyThenDelete(from, to, O_EXCL, error);
}

bool MoveFileReplace(const std::string& from, const std::string& to, int& error) {
  // What is there already is only replaced by a durable file; a new file is
  // made durable with the job's other outputs, at its end.
  if (FileExists(to)) {
    // Only the replacing case syncs first, so existing data is never swapped for data not yet on
    // disk.
    if (!SyncPath(from, O_RDONLY)) return Fail(errno, error);
  }
  // On one volume rename replaces the target in a single step.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (errno != EXDEV) return Fail(errno, error);
    return CopyThenDelete(from, to, O_TRUNC, error);
  }
  NoteWrittenFile(to);
  return Succeed(error);
}

std::string TemporaryPathBeside(const std::string& target) {
  // Room for the marker in a file name of at most 255 bytes, cut at a
  // character boundary.
  constexpr std::size_t kMaxNameBytes = 200;
  std::string name = FileNameOf(target);
  if (name.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  // A bare name gives an empty folder, so the temporary goes to the current directory, as the
  // target does.
  const std::string folder = target.find('/') == std::string::npos ? std::string() : FolderOf(target);
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random()));
    const std::string path = folder + "." + name + ".~tessarin-" + hex + ".tmp";
    struct stat info {};
    // Only a name that lstat reports as absent is returned; after 100 taken names the result is
    // empty.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return path;
  }
  return {};
}

bool WriteFileWhole(const std::string& path, const std::string& content, int& error) {
  const std::string temporary = TemporaryPathBeside(path);
  if (temporary.empty()) return Fail(EEXIST, error);
  // O_EXCL fails if the name was taken after the check, rather than writing into someone else's
  // file.
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.Valid()) return Fail(errno, error);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(fd.Get(), content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const int code = count < 0 ? errno : EIO;
      ::unlink(temporary.c_str());
      return Fail(code, error);
    }
    written += static_cast<std::size_t>(count);
  }
  int code = 0;
  // The close result is checked before the move, so a file whose last data failed to reach disk
  // never replaces the target.
  if (!fd.Close())
    code = errno;
  else
    MoveFileReplace(temporary, path, code);
  if (code == 0) return Succeed(error);
  ::unlink(temporary.c_str());
  return Fail(code, error);
}

bool DeleteFileLong(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateEmptyFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  return fd.Valid() && fd.Close();
}

bool ShortPathOf(const std::string& path, std::string& shortPath) {
  shortPath = path;
  return !shortPath.empty();
}

bool DeleteFolderTree(const std::string& path) {
  std::error_code ec;
  // remove_all returns the number removed, 0 when nothing was at path, so that case also gives
  // false.
  return fs::remove_all(path, ec) > 0 && !ec;
}

bool RenameFolder(const std::string& from, const std::string& to) {
  return RenameNoReplace(from, to) == 0;
}

bool ShellCopyFile(const std::string& from, const std::string& to) {
  int error = 0;
  return CopyFileLong(from, to, error);
}

void CollectFiles(const std::string& folder, const std::string& extension,
                  std::vector<std::string>& list, bool recursive) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  // Seeded with the caller's list so that paths already present are not added again.
  std::set<std::string> known(list.begin(), list.end());
  CollectInto(folder, extension, list, known, recursive);
}

bool CreateFolderTree(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // create_directories reports false for a folder that already exists, so success is judged by
  // whether a folder is there afterwards.
  return std::filesystem::is_directory(path, error);
}

}  // namespace tessarin
