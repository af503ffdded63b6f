/*
 * Prints the hidden help-export options: IsHelpExport recognises them and ExportHelp writes the
 * option table, the manual page or the bash completion. The description table is built from the
 * settings as they stand. The manual and completion first create a FactorySettings, which points
 * the XDG variables at a new temporary folder, so the descriptions are walked without any user
 * choice. Its destructor removes that folder when ExportHelp returns.
 */
#include "app/cli/HelpExport.h"

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <vector>

#include "app/cli/BashCompletion.h"
#include "app/cli/CommandCatalog.h"
#include "app/cli/ManualPage.h"

namespace tessarin::app {
namespace {

namespace fs = std::filesystem;

// Exit statuses shared by the commands: 1 for a failure, 2 for a usage error.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kDescribe = "--describe-options";

// Points the XDG folders into a fresh temporary folder for as long as it
// lives; empty when none could be made.
class FactorySettings {
 public:
  FactorySettings() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "tessarin-help-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in pattern's buffer in place. On any failure folder_ stays
    // empty, so Made() reports false and the caller stops with status 1.
    if (error || !mkdtemp(pattern.data())) return;
    folder_ = pattern;
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder_ + "/documents").c_str(), 1);
  }
  ~FactorySettings() {
    std::error_code error;
    if (!folder_.empty()) fs::remove_all(folder_, error);
  }
  FactorySettings(const FactorySettings&) = delete;
  FactorySettings& operator=(const FactorySettings&) = delete;
  bool Made() const { return !folder_.empty(); }

 private:
  std::string folder_;
};

}  // namespace

bool IsHelpExport(const std::string& argument) {
  // rfind at position 0 is a prefix test, so any "--describe-options=…" counts, including an
  // unknown format that ExportHelp later rejects.
  return argument == "--manual" || argument == "--completion" || argument == kDescribe ||
         argument.rfind(std::string(kDescribe) + "=", 0) == 0;
}

int ExportHelp(const std::string& argument, const std::string& modulePath, std::ostream& out, std::ostream& err) {
  std::vector<CommandDescription> commands;
  std::string error;
  if (argument.rfind(kDescribe, 0) == 0) {
    // "--describe-options" alone gives json; "--describe-options=csv" gives "csv";
    // "--describe-options=" gives an empty format and status 2.
    const std::string format = argument == kDescribe ? "json" : argument.substr(argument.find('=') + 1);
    if (format != "json" && format != "csv" && format != "text") {
      err << kDescribe << " takes json, csv or text.\n";
      return kExitUsage;
    }
    if (!DescribeCommands(modulePath, commands, error)) {
      err << error << "\n";
      return kExitFailed;
    }
    out << DescriptionTable(commands, format);
    return 0;
  }
  // Must exist before DescribeCommands runs, so the dialogs read the temporary folders.
  FactorySettings factory;
  if (!factory.Made()) {
    err << "Cannot make a temporary folder for the factory settings.\n";
    return kExitFailed;
  }
  if (!DescribeCommands(modulePath, commands, error)) {
    err << error << "\n";
    return kExitFailed;
  }
  out << (argument == "--manual" ? ManualPage(commands, TESSARIN_VERSION) : BashCompletion(commands));
  return 0;
}

}  // namespace tessarin::app
