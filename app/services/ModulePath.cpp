/*
 * Picks the plug-in module's path from the environment, else from the running program's real
 * folder.
 */
#include "app/services/ModulePath.h"

#include <cstdlib>
#include <filesystem>

namespace tessarin::app {

std::string PlugInModulePath(const char* argv0) {
  if (const char* path = std::getenv("TESSARIN_PLUGIN"); path && *path) return path;
  std::error_code error;
  // /proc/self/exe gives the program's file even when it was started through a link; argv0, made
  // absolute against the current folder, is used only when the link cannot be read.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) exe = std::filesystem::absolute(argv0);
  const std::filesystem::path folder = exe.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / "Tessarin.API", folder / ".." / "lib" / "tessarin" / "Tessarin.API"})
    if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
  return (folder / "Tessarin.API").string();
}

}  // namespace tessarin::app
