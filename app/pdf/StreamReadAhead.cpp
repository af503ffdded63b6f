#include "app/pdf/StreamReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/DeferInterrupts.h"

namespace tessarin::app {
namespace {

struct Block {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};

// Blocks kept from one stream to the next: a fresh block would cost a page
// fault per page and, once freed, the system call that gives it back.
class BlockPool {
 public:
  static std::unique_ptr<char[]> Take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return std::unique_ptr<char[]>(new char[StreamReadAhead::kBlockSize]);
    std::unique_ptr<char[]> bytes = std::move(kept_.back());
    kept_.pop_back();
    return bytes;
  }
  static void Keep(std::unique_ptr<char[]> bytes) {
    std::lock_guard lock(mutex_);
    if (bytes && kept_.size() < StreamReadAhead::kQueuedBlocks) kept_.push_back(std::move(bytes));
  }

 private:
  static inline std::mutex mutex_;
  static inline std::vector<std::unique_ptr<char[]>> kept_;
};

// The blocks between the worker and the caller, at most kQueuedBlocks; back
// to the pool when the stream is done.
class BlockQueue {
 public:
  ~BlockQueue() {
    for (Block& block : empty_) BlockPool::Keep(std::move(block.bytes));
    for (Block& block : full_) BlockPool::Keep(std::move(block.bytes));
  }

  // Worker: an empty block, waiting while every block is in use; an empty
  // result when the caller stopped.
  Block TakeEmpty() {
    std::unique_lock lock(mutex_);
    emptied_.wait(lock, [&] { return stopped_ || !empty_.empty() || made_ < StreamReadAhead::kQueuedBlocks; });
    if (stopped_) return {};
    if (empty_.empty()) {
      ++made_;
      return {BlockPool::Take(), 0};
    }
    Block block = std::move(empty_.back());
    empty_.pop_back();
    block.size = 0;
    return block;
  }
  void PushFull(Block block) {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(block));
    filled_.notify_one();
  }
  // Worker: no more blocks will come; error is what stopped the decoder.
  void Finish(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    error_ = std::move(error);
    filled_.notify_one();
  }

  // Caller: the next full block; false when the worker finished and every
  // block was taken.
  bool TakeFull(Block& block) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] { return finished_ || !full_.empty(); });
    if (full_.empty()) return false;
    block = std::move(full_.front());
    full_.pop_front();
    return true;
  }
  void GiveBack(Block block) {
    std::lock_guard lock(mutex_);
    empty_.push_back(std::move(block));
    emptied_.notify_one();
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    emptied_.notify_one();
  }
  std::exception_ptr Error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  std::deque<Block> full_;
  std::vector<Block> empty_;
  std::size_t made_ = 0;
  bool finished_ = false;
  bool stopped_ = false;
  std::exception_ptr error_;
};

// Runs on the worker: copies the decoder's output into blocks. The bytes of
// a last, partly filled block go to the caller before the decoder's error.
void Produce(const StreamReadAhead::Decoder& decode, BlockQueue& queue) {
  Block block;
  bool stopped = false;
  std::exception_ptr error;
  try {
    decode([&](const char* data, std::size_t size) {
      while (size > 0 && !stopped) {
        if (!block.bytes && !(block = queue.TakeEmpty()).bytes) {
          stopped = true;
          break;
        }
        const std::size_t part = std::min(size, StreamReadAhead::kBlockSize - block.size);
        std::memcpy(block.bytes.get() + block.size, data, part);
        block.size += part;
        data += part;
        size -= part;
        if (block.size == StreamReadAhead::kBlockSize) queue.PushFull(std::move(block));
      }
      return !stopped;
    });
  } catch (...) {
    error = std::current_exception();
  }
  if (block.bytes && block.size > 0)
    queue.PushFull(std::move(block));
  else
    BlockPool::Keep(std::move(block.bytes));
  queue.Finish(std::move(error));
}

}  // namespace

void StreamReadAhead::Run(const Decoder& decode, const host::StreamSink& sink) {
  BlockQueue queue;
  std::thread worker = [&] {
    // Signals go to the reading thread, which may be keeping them waiting.
    const DeferInterrupts mask;
    return std::thread([&] { Produce(decode, queue); });
  }();
  // Stops and joins the worker on every way out, the sink's exceptions too.
  struct Joiner {
    BlockQueue& queue;
    std::thread& worker;
    ~Joiner() {
      queue.Stop();
      worker.join();
    }
  } joiner{queue, worker};
  Block block;
  while (queue.TakeFull(block)) {
    if (!sink(block.bytes.get(), block.size)) return queue.GiveBack(std::move(block));
    queue.GiveBack(std::move(block));
  }
  if (std::exception_ptr error = queue.Error()) std::rethrow_exception(error);
}

}  // namespace tessarin::app
