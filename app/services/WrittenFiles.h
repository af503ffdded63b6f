// The files a job has written, made durable together instead of one fsync a
// file. Every writer of the process notes a finished file here; Sync makes
// all of them durable in one pass. Batches are synced ahead on a worker
// thread as they fill (the job does not wait for them, and the list stays
// small on jobs of millions of files); the rest at Sync. A pass first starts
// the writeback of every file of its batch (sync_file_range), then fsyncs
// each file and each folder, so the journal commits about once a batch.
// A file gone by then (a work file the job deleted) is skipped.
//
// Thread-safe: writers on any thread may note files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/OutputsTable.h"

namespace tessarin::app {

class WrittenFiles {
 public:
  // The one registry of the process.
  static WrittenFiles& Process();

  explicit WrittenFiles(std::size_t batchSize = 2048);
  ~WrittenFiles();
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  void Note(std::string path);
  // Makes every file noted so far durable; answers "path: reason" for each
  // file that could not be, since the last Sync.
  std::vector<std::string> Sync();

  // For tests: called with each path before its fsync; a non-zero answer is
  // taken as the fsync's errno. Empty to restore.
  using Fault = std::function<int(const std::string& path)>;
  void SetFaultForTesting(Fault fault);

 private:
  void Work();
  void SyncBatch(const std::vector<std::string>& batch);
  void Fail(const std::string& path, int error);

  const std::size_t batchSize_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::string> pending_;
  std::deque<std::vector<std::string>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::vector<std::string> failures_;
  Fault fault_;
  std::thread worker_;
};

// The host's "TSOutputs" table over WrittenFiles::Process().
host::OutputsTable& OutputsTableOfProcess();

}  // namespace tessarin::app
