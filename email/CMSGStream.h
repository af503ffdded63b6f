// The bytes of one stream inside an open message file, read on demand so
// that large attachment data never has to sit in memory whole. A copy shares
// the stream; the message file stays open while any copy lives. One thread
// at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tessarin {

class CMSGStream {
 public:
  // No stream: size 0, reads nothing.
  CMSGStream();
  ~CMSGStream();
  CMSGStream(const CMSGStream&);
  CMSGStream& operator=(const CMSGStream&);

  // The size the file's directory gives the stream.
  std::uint64_t Size() const;
  bool Empty() const { return Size() == 0; }

  // Hands the stream to sink from its start in pieces of at most 64 KiB.
  // False when the file cannot be read to the stream's end, or when sink
  // answers false (it then gets nothing more).
  bool Read(const std::function<bool(std::string_view)>& sink) const;
  // The whole stream; false (bytes holding what was read) when it is cut short.
  bool ReadAll(std::string& bytes) const;

  // Takes a reference on a stream of the container library (its input
  // object); used by the reader only.
  static CMSGStream FromInput(void* input);

 private:
  struct Source;
  std::shared_ptr<Source> source_;
};

}  // namespace tessarin
