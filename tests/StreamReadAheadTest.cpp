// Decoding ahead on a worker thread: the caller sees the same bytes, the same
// error at the same point and the same early stop as decoding in line, and
// the worker never gets further ahead than the queue allows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "app/pdf/StreamReadAhead.h"
#include "host/HostTypes.h"
#include "host/PDModelTable.h"

namespace tessarin::app {
namespace {

constexpr std::size_t kQueueBytes = StreamReadAhead::kQueuedBlocks * StreamReadAhead::kBlockSize;

// Several queues' worth of bytes, in pieces of odd sizes, with a pattern
// that shows a lost, repeated or reordered piece.
struct PatternDecoder {
  std::size_t total = 3 * kQueueBytes + 12345;
  std::size_t failAt = 0;  // raise after this many bytes; 0: never
  std::atomic<std::size_t> produced{0};
  std::atomic<bool> returned{false};
  std::atomic<bool> toldToStop{false};

  static char At(std::size_t i) { return static_cast<char>((i * 131 + i / 7919) % 253); }

  void operator()(const host::StreamSink& output) {
    struct Mark {
      std::atomic<bool>& flag;
      ~Mark() { flag = true; }
    } mark{returned};
    std::string piece;
    const std::size_t end = failAt ? failAt : total;
    for (std::size_t at = 0, size = 1; at < end; at += size, size = size * 7 % 100003 + 1) {
      size = std::min(size, end - at);
      piece.resize(size);
      for (std::size_t i = 0; i < size; ++i) piece[i] = At(at + i);
      if (!output(piece.data(), size)) {
        toldToStop = true;
        return;
      }
      produced += size;
    }
    if (failAt) throw host::HostError(host::kErrDamaged, "damaged at " + std::to_string(failAt));
  }
};

struct Received {
  std::string bytes;
  std::size_t largestBlock = 0;
  std::size_t furthestAhead = 0;
};

// A sink that keeps what it gets and how far the decoder had got meanwhile.
host::StreamSink Keep(Received& received, const PatternDecoder& decoder, std::size_t stopAfter = 0) {
  return [&received, &decoder, stopAfter](const char* data, std::size_t size) {
    received.furthestAhead = std::max(received.furthestAhead, decoder.produced - received.bytes.size());
    received.largestBlock = std::max(received.largestBlock, size);
    received.bytes.append(data, size);
    return stopAfter == 0 || received.bytes.size() < stopAfter;
  };
}

void ExpectPattern(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != PatternDecoder::At(i)) return ADD_FAILURE() << "byte " << i << " differs";
}

TEST(StreamReadAhead, PassesEveryByteInOrderWithinTheQueueBound) {
  PatternDecoder decoder;
  Received received;
  StreamReadAhead::Run(std::ref(decoder), Keep(received, decoder));
  EXPECT_EQ(received.bytes.size(), decoder.total);
  ExpectPattern(received.bytes);
  EXPECT_LE(received.largestBlock, StreamReadAhead::kBlockSize);
  // Every byte decoded and not yet taken sits in one of the queue's blocks.
  EXPECT_LE(received.furthestAhead, kQueueBytes);
  EXPECT_GT(received.furthestAhead, 0u);
  EXPECT_TRUE(decoder.returned);
}

TEST(StreamReadAhead, RaisesTheDecodersErrorAfterEveryByteBeforeIt) {
  for (std::size_t failAt : {std::size_t{1}, StreamReadAhead::kBlockSize, kQueueBytes + 777, 2 * kQueueBytes + 1}) {
    PatternDecoder decoder;
    decoder.failAt = failAt;
    Received received;
    try {
      StreamReadAhead::Run(std::ref(decoder), Keep(received, decoder));
      ADD_FAILURE() << "no error for a fault at " << failAt;
    } catch (const host::HostError& error) {
      EXPECT_EQ(error.Code(), host::kErrDamaged);
      EXPECT_EQ(std::string(error.what()), "damaged at " + std::to_string(failAt));
    }
    EXPECT_EQ(received.bytes.size(), failAt);
    ExpectPattern(received.bytes);
  }
}

TEST(StreamReadAhead, AnEarlyStopOrASinkErrorStopsAndJoinsTheWorker) {
  {
    PatternDecoder decoder;
    Received received;
    StreamReadAhead::Run(std::ref(decoder), Keep(received, decoder, 2 * StreamReadAhead::kBlockSize));
    EXPECT_EQ(received.bytes.size(), 2 * StreamReadAhead::kBlockSize);
    EXPECT_TRUE(decoder.returned);
    EXPECT_TRUE(decoder.toldToStop);
    EXPECT_LT(decoder.produced, decoder.total);
  }
  {
    PatternDecoder decoder;
    std::size_t calls = 0;
    EXPECT_THROW(StreamReadAhead::Run(std::ref(decoder),
                                      [&](const char*, std::size_t) -> bool {
                                        if (++calls == 3) throw std::runtime_error("disk full");
                                        return true;
                                      }),
                 std::runtime_error);
    EXPECT_TRUE(decoder.returned);
    EXPECT_EQ(calls, 3u);
  }
  {
    // The decoder fails after the sink stopped: the stop wins, as in line.
    PatternDecoder decoder;
    decoder.failAt = kQueueBytes;
    Received received;
    StreamReadAhead::Run(std::ref(decoder), Keep(received, decoder, 1));
    EXPECT_EQ(received.bytes.size(), StreamReadAhead::kBlockSize);
    EXPECT_TRUE(decoder.returned);
  }
}

}  // namespace
}  // namespace tessarin::app
