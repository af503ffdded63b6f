/*
 * Resolves the XDG folders from the environment with a default under the home folder, creating
 * them when missing. It finds this module's file through dladdr on a local function, with
 * /proc/self/exe as the fallback. The home folder prefers HOME to the password entry, while the
 * user name prefers the password entry to USER and LOGNAME.
 */
#include "util/SystemPlaces.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util/Paths.h"

namespace tessarin {
namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

// Relative values of the XDG variables are to be ignored, as for unset ones.
std::string XdgFolder(const char* variable, const char* defaultUnderHome) {
  std::string folder = Environment(variable);
  // Only absolute values are taken; a relative or empty value falls back to home plus the default,
  // such as "<home>/.local/share".
  if (!folder.empty() && folder.front() == '/') return folder;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + defaultUnderHome;
}

bool ExistingFolder(std::string candidate, std::string& folder) {
  folder.clear();
  while (candidate.size() > 1 && candidate.back() == '/') candidate.pop_back();
  if (candidate.empty()) return false;
  std::error_code ec;
  // The creation error is collected in ec and not checked. The is_directory test decides the
  // result, so an existing folder passes even when creation reported an error.
  fs::create_directories(candidate, ec);
  if (!fs::is_directory(candidate, ec)) return false;
  folder = std::move(candidate);
  return true;
}

// Its address lets dladdr identify the module that this code is linked into.
void ModuleAnchor() {}

}  // namespace

bool LocalAppDataFolder(std::string& folder) {
  return ExistingFolder(XdgFolder("XDG_DATA_HOME", ".local/share"), folder);
}

bool AppDataFolder(std::string& folder) {
  return ExistingFolder(XdgFolder("XDG_CONFIG_HOME", ".config"), folder);
}

bool DocumentsFolder(std::string& folder) {
  return ExistingFolder(XdgFolder("XDG_DOCUMENTS_DIR", "Documents"), folder);
}

std::string ModulePath() {
  Dl_info info{};
  std::string path;
  if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) && info.dli_fname) {
    path = info.dli_fname;
  }
  std::error_code ec;
  // The main program's entry may carry its bare name; the link names it.
  if (path.empty() || path.find('/') == std::string::npos) {
    path = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
  }
  const fs::path absolute = fs::weakly_canonical(path, ec);
  return ec ? path : absolute.string();
}

std::string ModuleFolder() {
  const std::string path = ModulePath();
  return path.empty() ? std::string() : FolderOf(path);
}

std::string ComputerName() {
  std::vector<char> name(HOST_NAME_MAX + 1, '\0');
  // The buffer is zero-filled and its last byte is withheld from gethostname, so the name ends in
  // a null even when truncated.
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

std::string UserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry && entry->pw_name) return entry->pw_name;
  std::string name = Environment("USER");
  return name.empty() ? Environment("LOGNAME") : name;
}

}  // namespace tessarin
