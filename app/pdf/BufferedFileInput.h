// qpdf's file input with a larger stdio buffer than the default 4 KB, so
// that stream data and objects are read in few large reads instead of many
// small reads and seeks.
//
// Memory: kBufferSize bytes for as long as qpdf keeps the input, which is
// as long as any document that reads from it (a merge keeps its sources
// open until it is written): that is why the buffer is not larger.
// Failure: opening raises what qpdf raises for a file it cannot open.
#pragma once

#include <cstddef>
#include <memory>
#include <qpdf/FileInputSource.hh>

namespace tessarin::app {

namespace detail {
// A base constructed before and destroyed after FileInputSource, so that the
// buffer outlives the FILE that uses it.
struct InputBuffer {
  explicit InputBuffer(std::size_t size) : bytes(new char[size]) {}
  std::unique_ptr<char[]> bytes;
};
}  // namespace detail

class BufferedFileInput : private detail::InputBuffer, public FileInputSource {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit BufferedFileInput(const char* path);
};

}  // namespace tessarin::app
