// A private folder tree for one fuzzing process, removed when it ends. The
// input file sits at the top and the output folder a few levels below it, so
// that a name climbing out of the output folder lands where Check sees it.
// A broken promise aborts the process with a message: libFuzzer then keeps
// the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarin::fuzz {

class FuzzWorkspace {
 public:
  // Makes the tree under TMPDIR (or /tmp) and points the user's settings,
  // log and documents folders into it.
  FuzzWorkspace();
  ~FuzzWorkspace();
  FuzzWorkspace(const FuzzWorkspace&) = delete;
  FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;

  // Empties the output folder and writes prefix then data as the input file
  // called name. Its path.
  std::string WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size,
                         std::string_view prefix = {});
  // With a trailing '/'.
  const std::string& OutputFolder() const { return output_; }

  // Aborts when anything in the tree is neither the input file, a folder on
  // the way to the output folder nor inside the output folder, or when
  // anything is a symbolic link.
  void CheckContained() const;
  // Aborts unless path, taken literally, names something inside the output
  // folder.
  void CheckInside(const std::string& path) const;

 private:
  std::string root_;
  std::string output_;
  std::string input_;
};

// The one workspace of this process, made on first use.
FuzzWorkspace& Workspace();

// Prints what and aborts.
[[noreturn]] void Fail(const std::string& what);

}  // namespace tessarin::fuzz
