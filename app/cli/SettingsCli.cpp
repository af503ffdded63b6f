/*
 * Moves the plug-in's remembered choices between its settings folder and one exported typed-JSON
 * text. Each read goes through ReadCabinetJson with an AtomTexts table, and the matching write
 * goes through WriteCabinetJson with that same table, so every atom made while reading turns back
 * into its text. RunSettingsCommand serves show, export, import and reset on the folder.
 * SettingsForRun serves --settings for one run: Choose checks the value, Apply hooks Place into
 * the view, and Place unpacks an export into a temporary folder that the destructor removes. Files
 * are written through ReplaceFile, and errors come back as false with a message.
 */
#include "app/cli/SettingsCli.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "app/services/CabinetJson.h"
#include "app/services/TemporaryFiles.h"

namespace tessarin::app {
namespace {

namespace fs = std::filesystem;

// A command that fails returns 1; a malformed command line, or an import FILE that holds no
// export, returns 2.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kSettingsExtension = ".cfs";

// Atoms of the cabinets read here, kept as their texts.
class AtomTexts {
 public:
  // Each call appends, so a text read twice gets two atoms. Atoms are 1-based positions: the third
  // text stored is atom 3.
  host::ASAtom ToAtom(const std::string& text) {
    texts_.push_back(text);
    return static_cast<host::ASAtom>(texts_.size());
  }
  std::string FromAtom(host::ASAtom atom) const {
    const auto index = static_cast<std::size_t>(atom);
    // Atom 0, or one past the table, gives an empty text rather than an out-of-range access.
    return index > 0 && index <= texts_.size() ? texts_[index - 1] : std::string();
  }

 private:
  std::vector<std::string> texts_;
};

using Cabinets = std::map<std::string, std::unique_ptr<CabinetData>>;

// A file that opens and reads to its end succeeds, even when empty; the message takes errno from
// the failed open or read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    error = "Cannot read " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  content = text.str();
  return true;
}

// Writes content to path through a temporary file beside it, so that path
// holds its old or its whole new content.
bool ReplaceFile(const std::string& path, const std::string& content, std::string& error) {
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, 0644, temporary);
  // reason keeps the first errno. Each later step runs only while it is zero, except close, which
  // runs whenever a descriptor exists so it is never left open.
  int reason = fd < 0 ? errno : 0;
  // write may take fewer bytes than asked, so the loop resumes at done; a write of zero bytes
  // counts as EIO so the loop cannot spin.
  for (std::size_t done = 0; !reason && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0)
      reason = n < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(n);
  }
  // fsync before rename puts the new bytes on disk before the name points at them.
  if (!reason && ::fsync(fd) != 0) reason = errno;
  if (fd >= 0 && ::close(fd) != 0 && !reason) reason = errno;
  if (!reason && ::rename(temporary.c_str(), path.c_str()) != 0) reason = errno;
  if (!reason) return true;
  error = "Cannot write " + path + ": " + std::strerror(reason) + ".";
  // On failure the temporary is removed and path keeps its old content.
  if (fd >= 0) ::unlink(temporary.c_str());
  return false;
}

// "view.cfs" passes. ".cfs" (no name), ".view.cfs" (hidden) and "a/view.cfs" (not a bare name)
// fail.
bool IsSettingsFileName(const std::string& name) {
  return name.size() > std::strlen(kSettingsExtension) && name.ends_with(kSettingsExtension) &&
         name.find('/') == std::string::npos && name[0] != '.';
}

// Errors are swallowed, so a missing or unreadable folder gives an empty list. Sorting keeps the
// export's order stable.
std::vector<std::string> SettingsFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && IsSettingsFileName(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The settings files of folder as one exported text.
bool ExportFolder(const std::string& folder, std::string& json, std::string& error) {
  // One atom table serves every file, because all of them are written out together at the end.
  AtomTexts atoms;
  CabinetData all;
  for (const std::string& name : SettingsFilesIn(folder)) {
    std::string text;
    if (!ReadWholeFile(folder + "/" + name, text, error)) return false;
    try {
      std::unique_ptr<CabinetData> cabinet = ReadCabinetJson(
          text, [&](const std::string& atom) { return atoms.ToAtom(atom); }, 1);
      // Each file becomes a nested cabinet of all, keyed by its file name.
      cabinet->owner = &all;
      all.values.emplace(name, std::move(cabinet));
    } catch (const host::HostError&) {
      // One file that ReadCabinetJson rejects stops the whole export, and json is left as it was.
      error = "The settings file " + folder + "/" + name + " is damaged.";
      return false;
    }
  }
  json = WriteCabinetJson(all, [&](host::ASAtom atom) { return atoms.FromAtom(atom); });
  return true;
}

// Each settings file of an exported text as its own file text, by name.
bool UnpackExport(const std::string& json, const std::string& from, std::map<std::string, std::string>& files,
                  std::string& error) {
  AtomTexts atoms;
  std::unique_ptr<CabinetData> all;
  try {
    all = ReadCabinetJson(
        json, [&](const std::string& atom) { return atoms.ToAtom(atom); }, 1);
  } catch (const host::HostError&) {
    error = from + " holds no exported settings ('tessarin settings export' writes them).";
    return false;
  }
  for (const auto& [name, value] : all->values) {
    // An entry is accepted only when its value is a nested cabinet and its key passes
    // IsSettingsFileName, so a key with a '/' can never name a file outside the folder.
    const auto* cabinet = std::get_if<std::unique_ptr<CabinetData>>(&value);
    if (!IsSettingsFileName(name) || !cabinet) {
      error = from + " holds \"" + name + "\", which is no settings file.";
      return false;
    }
    files[name] = WriteCabinetJson(**cabinet, [&](host::ASAtom atom) { return atoms.FromAtom(atom); });
  }
  return true;
}

bool WriteFiles(const std::map<std::string, std::string>& files, const std::string& folder, std::string& error) {
  std::error_code made;
  // A failure to create the folder is left for ReplaceFile to report. Files already replaced stay
  // replaced when a later one fails.
  fs::create_directories(folder, made);
  for (const auto& [name, text] : files)
    if (!ReplaceFile(folder + "/" + name, text, error)) return false;
  return true;
}

// Removes the settings files of folder that keep does not name.
bool RemoveOthers(const std::string& folder, const std::map<std::string, std::string>& keep, std::string& error) {
  // Names in keep are skipped; the first file that cannot be removed ends the pass.
  for (const std::string& name : SettingsFilesIn(folder)) {
    std::error_code removed;
    if (keep.count(name) || fs::remove(folder + "/" + name, removed)) continue;
    error = "Cannot remove " + folder + "/" + name + ": " + removed.message() + ".";
    return false;
  }
  return true;
}

int Fail(std::ostream& err, const std::string& error) {
  err << error << "\n";
  return kExitFailed;
}

}  // namespace

const char* const kSettingsSynopsis = "show | export FILE | import FILE | reset";

void PrintSettingsHelp(std::ostream& out) {
  out << "The choices the window remembers (a command-line run uses them only with --settings=saved):\n"
         "  show          print them, as typed JSON\n"
         "  export FILE   write them to FILE, for --settings=FILE or a later import\n"
         "  import FILE   replace them by those FILE holds\n"
         "  reset         forget them: the window starts from the factory defaults\n";
}

// Only a folder that Place created is removed, with the files unpacked into it; errors are
// ignored.
SettingsForRun::~SettingsForRun() {
  std::error_code error;
  if (!folder_.empty()) fs::remove_all(folder_, error);
}

bool SettingsForRun::Choose(const std::string& value, std::string& error) {
  // chosen_ is set even when the value is refused.
  chosen_ = true;
  if (value == "saved") {
    saved_ = true;
    return true;
  }
  std::map<std::string, std::string> files;
  if (value.empty()) {
    error = "--settings takes saved or a file that 'tessarin settings export' wrote.";
    return false;
  }
  // The export is unpacked here only to refuse a bad file early. The texts are dropped, and Place
  // unpacks exported_ again.
  return ReadWholeFile(value, exported_, error) && UnpackExport(exported_, value, files, error);
}

void SettingsForRun::Apply(ViewTableImpl& view) {
  // The placer keeps this, so the object must outlive every call that view makes through it.
  view.SetSettingsPlacer([this](const std::string& ownFile) { return Place(ownFile); });
}

host::SettingsPlace SettingsForRun::Place(const std::string& ownFile) {
  // saved_ hands back the plug-in's own path unchanged; without an export the answer is an empty
  // path.
  if (saved_) return {ownFile, true};
  if (exported_.empty()) return {"", false};
  // The plug-in reads the exported files under their own names, from a
  // folder of this run's own.
  std::error_code error;
  // mkdtemp replaces the six X's with a unique suffix and creates the folder.
  std::string folder = (fs::temp_directory_path(error) / "tessarin-settings-XXXXXX").string();
  std::map<std::string, std::string> files;
  std::string failure;
  if (error || !mkdtemp(folder.data())) return {"", false};
  // folder_ is set before unpacking, so the destructor removes the folder even when writing the
  // files fails.
  folder_ = folder;
  if (!UnpackExport(exported_, "", files, failure) || !WriteFiles(files, folder_, failure)) return {"", false};
  // ownFile ".../view.cfs" becomes "<temp>/tessarin-settings-ab12Cd/view.cfs". If the export holds
  // no view.cfs, that file does not exist.
  return {folder_ + "/" + fs::path(ownFile).filename().string(), false};
}

int RunSettingsCommand(const std::vector<std::string>& args, const std::string& settingsFolder, std::ostream& out,
                       std::ostream& err) {
  const std::string action = args.empty() ? "" : args.front();
  const bool withFile = action == "export" || action == "import";
  // show and reset take no FILE, while export and import take exactly one. {"import"} or {"show",
  // "x"} prints the usage and returns 2.
  if ((action != "show" && action != "reset" && !withFile) || args.size() != (withFile ? 2u : 1u)) {
    err << "Usage: tessarin settings " << kSettingsSynopsis << "\n";
    return kExitUsage;
  }
  std::string error;
  std::string json;
  if (action == "show" || action == "export") {
    if (!ExportFolder(settingsFolder, json, error)) return Fail(err, error);
    if (action == "show") {
      out << json;
      return 0;
    }
    // export also goes through ReplaceFile, so FILE holds either its old content or the complete
    // export.
    if (!ReplaceFile(args[1], json, error)) return Fail(err, error);
    out << "The remembered choices were written to " << args[1] << ".\n";
    return 0;
  }
  std::map<std::string, std::string> files;
  // An unreadable FILE, or one that holds no export, is a usage error (2) rather than a failure.
  if (action == "import" && (!ReadWholeFile(args[1], json, error) || !UnpackExport(json, args[1], files, error))) {
    err << error << "\n";
    return kExitUsage;
  }
  // reset arrives with files empty: WriteFiles writes nothing and RemoveOthers deletes every
  // settings file. For import, the new files are written before the others are removed, so a
  // failed write leaves every file not yet replaced in place.
  if (!WriteFiles(files, settingsFolder, error) || !RemoveOthers(settingsFolder, files, error)) return Fail(err, error);
  out << (action == "import" ? "The remembered choices are now those of " + args[1] + "."
                             : std::string("The remembered choices are forgotten: the window starts from the "
                                           "factory defaults."))
      << "\n";
  return 0;
}

}  // namespace tessarin::app
