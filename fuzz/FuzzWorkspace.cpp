/*
 * Gives one fuzzing process a private temporary tree: the constructor makes a unique root with a
 * deep output folder and a home folder, and points the XDG settings, data and documents variables
 * into that home folder. WriteInput must run before each case; it clears the output folder and
 * replaces the one input file at the root. CheckContained then walks the whole tree, and
 * CheckInside tests one reported path. Any broken rule goes through Fail, which aborts.
 */
#include "fuzz/FuzzWorkspace.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tessarin::fuzz {
namespace {

namespace fs = std::filesystem;

// Deep enough that "../" runs of every length a reader might let through
// stay inside the tree.
constexpr const char* kOutputBelowRoot = "a/b/c/d/out/";

bool IsWithin(const fs::path& path, const fs::path& folder) {
  // Purely lexical, with no links resolved: "root/a/b/c/d/out/../x" normalizes to
  // "root/a/b/c/d/x", which relative to the output folder is "../x", so it is rejected.
  const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

FuzzWorkspace& Workspace() {
  static FuzzWorkspace workspace;
  return workspace;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

FuzzWorkspace::FuzzWorkspace() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessarin-fuzz-XXXXXX";
  // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the folder it made.
  if (!mkdtemp(pattern.data())) Fail("cannot make a temporary folder under " + pattern);
  root_ = pattern + "/";
  output_ = root_ + kOutputBelowRoot;
  fs::create_directories(output_);
  fs::create_directories(root_ + "home");
  setenv("XDG_CONFIG_HOME", (root_ + "home/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "home/data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (root_ + "home/Documents").c_str(), 1);
  setenv("TESSARIN_OPENER", "true", 1);
}

FuzzWorkspace::~FuzzWorkspace() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string FuzzWorkspace::WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size,
                                      std::string_view prefix) {
  std::error_code error;
  // Clears the previous case's files so that the checks and size counts see only this run's
  // writing.
  for (const auto& entry : fs::directory_iterator(output_)) fs::remove_all(entry.path(), error);
  if (error) Fail("cannot empty " + output_ + ": " + error.message());
  // Removes the previous input so that a different name leaves no stray file for CheckContained to
  // flag.
  if (!input_.empty()) fs::remove(input_, error);
  input_ = root_ + std::string(name);
  std::ofstream out(input_, std::ios::binary | std::ios::trunc);
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) Fail("cannot write " + input_);
  return input_;
}

void FuzzWorkspace::CheckContained() const {
  const fs::path output = output_;
  for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (it->is_symlink()) Fail("symbolic link written: " + path.string());
    if (path == fs::path(input_) || IsWithin(path, output)) continue;
    const fs::path relative = path.lexically_relative(root_);
    if (*relative.begin() == "home") continue;  // settings and log
    // Accepts only folders on the way to the output folder: "a/b" gives "a/b/", a prefix of
    // "a/b/c/d/out/", but "a/x" does not.
    if (it->is_directory() && std::string_view(kOutputBelowRoot).starts_with(relative.string() + "/")) continue;
    Fail("written outside the output folder: " + path.string());
  }
}

void FuzzWorkspace::CheckInside(const std::string& path) const {
  if (!IsWithin(path, output_)) Fail("path outside the output folder: " + path);
}

}  // namespace tessarin::fuzz
