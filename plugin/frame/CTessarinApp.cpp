/*
 * Builds the plug-in's application object. The constructor derives the help, settings and log
 * paths from the module path and the application-data folder. The first object made becomes the
 * one TheApp returns, until that object is destroyed. AskSettingsPlace may later swap the settings
 * path for one the host names. ProbeRegistryWrite tests whether a small settings file under the
 * data folder can be written.
 */
#include "plugin/frame/CTessarinApp.h"

#include "host/Tables.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/SettingsStore.h"
#include "util/SystemPlaces.h"

namespace tessarin {
namespace {

// Set only by the first Initialise while empty, and cleared only by that same object's destructor;
// later objects leave it as it is.
CTessarinApp* gApp = nullptr;

constexpr const char* kRegistrySection = "Software/Norvane/Tessarin";

}  // namespace

CTessarinApp* TheApp() { return gApp; }

std::string HelpFileForModule(const std::string& modulePath) {
  std::string help = modulePath;
  std::size_t at = help.find(".API");
  // Every occurrence is replaced, and the search resumes after each replacement, so
  // "/p/Tessarin.API" becomes "/p/Tessarin.CHM".
  while (at != std::string::npos) {
    help.replace(at, 4, ".CHM");
    at = help.find(".API", at + 4);
  }
  return help;
}

CTessarinApp::CTessarinApp() {
  std::string appData;
  tessarin::AppDataFolder(appData);
  Initialise(tessarin::ModulePath(), appData);
}

CTessarinApp::CTessarinApp(const std::string& modulePath, const std::string& appDataFolder) {
  Initialise(modulePath, appDataFolder);
}

CTessarinApp::~CTessarinApp() {
  // Only the registered object closes the log, so destroying a second object leaves the first
  // one's log open.
  if (gApp == this) {
    CloseLog();
    gApp = nullptr;
  }
}

void CTessarinApp::Initialise(const std::string& modulePath, const std::string& appDataFolder) {
  registryArea_ = "Norvane";
  modulePath_ = modulePath;
  helpFile_ = HelpFileForModule(modulePath);
  appDataFolder_ = appDataFolder;
  std::string folder = appDataFolder;
  // One trailing slash is dropped, so "/u/data/" and "/u/data" both give
  // "/u/data/Norvane/Tessarin/Tessarin.cfs".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  settingsFile_ = folder + "/Norvane/Tessarin/Tessarin.cfs";
  logFile_ = folder + "/Norvane/Tessarin/Tessarin.txt";
  if (!gApp) gApp = this;
}

void CTessarinApp::AskSettingsPlace() {
  host::ViewTable* view = host::Tables().view;
  if (!view) return;
  try {
    host::SettingsPlace place = view->GetSettingsPlace(settingsFile_);
    settingsFile_ = std::move(place.file);
    // Keeping needs both the host's consent and a named file. An empty name means nothing of this
    // run is saved.
    keepSettings_ = place.keep && !settingsFile_.empty();
  } catch (const host::HostError&) {
    // The plug-in's own file, as without a host that answers.
  }
}

bool CTessarinApp::ProbeRegistryWrite() const {
  host::SupportTable* support = host::Tables().support;
  // The emptiness check must come first, because back() below needs at least one character.
  if (!support || appDataFolder_.empty()) return false;
  std::string folder = appDataFolder_;
  if (folder.back() == '/') folder.pop_back();
  const std::string path = folder + "/" + registryArea_ + "/Registry.cfs";
  host::Cabinet registry = ReadSettingsFile(path);
  // A missing or unreadable file starts as an empty cabinet. A readable one keeps its other
  // sections when it is written back.
  if (!registry) registry = support->CabNew();
  host::Cabinet section = support->CabGetCab(registry, kRegistrySection);
  if (!section) {
    support->CabPutCab(registry, kRegistrySection, support->CabNew());
    // The section is fetched back from registry after the put, and that fetched handle receives
    // the value.
    section = support->CabGetCab(registry, kRegistrySection);
  }
  support->CabPutInt(section, "ProtectedView", 0);
  bool written = WriteSettingsFile(path, registry);
  // The cabinet is destroyed whether or not the write succeeded.
  support->CabDestroy(registry);
  return written;
}

}  // namespace tessarin
