/*
 * Gathers the paths of written files and makes them durable in batches. Note collects paths in
 * pending_, and each full batch moves to queue_, where one worker thread, started at the first
 * full batch, syncs it. Sync takes the partial batch, waits until the queue is empty and the
 * worker is idle, syncs that batch on the calling thread, and hands back the failures gathered
 * since the last Sync. mutex_ guards every shared field, while the disk calls run outside it.
 */
#include "app/services/WrittenFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

namespace tessarin::app {
namespace {

// A bare name such as "a.txt" has an empty parent, so "." is synced instead.
std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

WrittenFiles& WrittenFiles::Process() {
  // The instance is allocated and never deleted, so its destructor never runs.
  static WrittenFiles& files = *[] {
    auto* made = new WrittenFiles;
    // Fault injection for the end-to-end tests: a sync of every file whose
    // path holds this text fails as a failing disk would.
    if (const char* part = std::getenv("TESSARIN_TEST_SYNC_FAULT"); part && *part)
      made->SetFaultForTesting([text = std::string(part)](const std::string& path) {
        // For example, with "out/b" set, "/x/out/b.txt" gets EIO and every other path gets 0.
        return path.find(text) == std::string::npos ? 0 : EIO;
      });
    return made;
  }();
  return files;
}

// A batch size of 0 becomes 1, so each Note then queues a batch.
WrittenFiles::WrittenFiles(std::size_t batchSize) : batchSize_(batchSize == 0 ? 1 : batchSize) {}

// The worker returns only once the queue is empty, so batches queued before destruction are still
// synced before join returns.
WrittenFiles::~WrittenFiles() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// With 2048, the 2048th Note moves all 2048 paths to queue_ and pending_ starts over empty.
void WrittenFiles::Note(std::string path) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(path));
  if (pending_.size() < batchSize_) return;
  queue_.push_back(std::exchange(pending_, {}));
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  wake_.notify_one();
}

// Notes that arrive during the wait fall into the next Sync. failures_ is emptied as it is
// returned, so each failure is answered once.
std::vector<std::string> WrittenFiles::Sync() {
  std::vector<std::string> rest;
  {
    std::unique_lock lock(mutex_);
    rest = std::exchange(pending_, {});
    // Batches already queued are older: they finish first.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  if (!rest.empty()) SyncBatch(rest);
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

void WrittenFiles::SetFaultForTesting(Fault fault) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

// busy_ covers a batch that has left queue_ but is still syncing, so Sync's wait cannot pass while
// that last batch is in flight.
void WrittenFiles::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::vector<std::string> batch = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    SyncBatch(batch);
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

// fault_ is copied under the lock, so a concurrent SetFaultForTesting cannot change it during the
// pass.
void WrittenFiles::SyncBatch(const std::vector<std::string>& batch) {
  Fault fault;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
  }
  struct Open {
    const std::string* path;
    int fd;
  };
  std::vector<Open> open;
  open.reserve(batch.size());
  std::set<std::string> folders;
  for (const std::string& path : batch) {
    // O_NOFOLLOW makes a symlink fail to open with ELOOP, and that is recorded. ENOENT means the
    // file was deleted after it was noted, so it is skipped.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno != ENOENT) Fail(path, errno);
      continue;
    }
    // Starts the writeback of every file before waiting for any.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    open.push_back({&path, fd});
    folders.insert(FolderOf(path));
  }
  for (const Open& file : open) {
    // A non-zero fault answer skips the real fsync. The descriptor is still closed, and close's
    // error counts only when there is no earlier one.
    int error = fault ? fault(*file.path) : 0;
    if (!error && ::fsync(file.fd) != 0) error = errno;
    if (::close(file.fd) != 0 && !error) error = errno;
    if (error) Fail(*file.path, error);
  }
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors on folders are ignored; only files reach failures_.
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
}

namespace {

class OutputsTableImpl final : public host::OutputsTable {
 public:
  void NoteWrittenFile(const std::string& path) override { WrittenFiles::Process().Note(path); }
  std::vector<std::string> SyncWrittenFiles() override { return WrittenFiles::Process().Sync(); }
};

}  // namespace

host::OutputsTable& OutputsTableOfProcess() {
  static OutputsTableImpl table;
  return table;
}

void WrittenFiles::Fail(const std::string& path, int error) {
  std::lock_guard lock(mutex_);
  // EIO, for example, yields "a/b.txt: Input/output error".
  failures_.push_back(path + ": " + std::strerror(error));
}

}  // namespace tessarin::app
