// Decodes a stream on a worker thread, ahead of the caller: while the
// caller's sink works on one block (hashing it, writing it), the worker
// already decodes the next ones.
//
// Memory: at most kQueuedBlocks blocks of kBlockSize bytes are held, whatever
// the stream's size; the worker waits while they are all full.
// Order and errors: the sink gets the decoded bytes in order, on the calling
// thread, in blocks of at most kBlockSize bytes. What the decoder raises is
// raised to the caller only after every byte decoded before the failure went
// to the sink, as when decoding on the calling thread. When the sink answers
// false or raises, the worker is stopped at its next block and joined before
// Run returns (or raises what the sink raised).
// Threading: the decoder runs on the worker while the sink runs on the
// calling thread, so the sink must not use what the decoder uses (for qpdf:
// the stream's document and the documents it reads from).
#pragma once

#include <cstddef>
#include <functional>

#include "host/CosTable.h"

namespace tessarin::app {

class StreamReadAhead {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kQueuedBlocks = 8;

  // Pushes the decoded data to its argument; returns when done, raises when
  // the data cannot be decoded. It must stop when its argument answers false.
  using Decoder = std::function<void(const host::StreamSink& output)>;

  static void Run(const Decoder& decode, const host::StreamSink& sink);
};

}  // namespace tessarin::app
