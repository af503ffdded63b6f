// The module's application object: the plug-in's well-known paths, worked
// out once when the module is loaded.
#pragma once

#include <string>

namespace tessarin {

class CTessarinApp {
 public:
  // Paths from the module's own file and the user's roaming application-data
  // folder (created when missing).
  CTessarinApp();
  // For tests: paths from the given places.
  CTessarinApp(const std::string& modulePath, const std::string& appDataFolder);
  // Closes the log when it is open.
  ~CTessarinApp();
  CTessarinApp(const CTessarinApp&) = delete;
  CTessarinApp& operator=(const CTessarinApp&) = delete;

  const std::string& ModulePath() const { return modulePath_; }
  // Empty when the host gives the plug-in no settings file this run.
  const std::string& SettingsFile() const { return settingsFile_; }
  // Whether the choices of this run go back to the settings file at unload.
  bool KeepsSettings() const { return keepSettings_; }
  // Asks the host where the settings are kept this run (the host may name
  // another file, or none, than the plug-in's own).
  void AskSettingsPlace();
  const std::string& LogFile() const { return logFile_; }
  const std::string& AppDataFolder() const { return appDataFolder_; }
  const std::string& HelpFile() const { return helpFile_; }
  const std::string& RegistryArea() const { return registryArea_; }

  // The protected-mode probe: writes 0 under "ProtectedView" in the
  // application's per-user registry area; false when the write fails.
  bool ProbeRegistryWrite() const;

 private:
  void Initialise(const std::string& modulePath, const std::string& appDataFolder);

  std::string registryArea_;
  std::string modulePath_;
  std::string helpFile_;
  std::string appDataFolder_;
  std::string settingsFile_;
  bool keepSettings_ = true;
  std::string logFile_;
};

// The one application object of the loaded module; nullptr while none exists.
CTessarinApp* TheApp();

// The help file for a module path: ".API" replaced by ".CHM", exact case.
std::string HelpFileForModule(const std::string& modulePath);

}  // namespace tessarin
