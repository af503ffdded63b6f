// The remembered choices on the command line. A command-line run starts
// from the factory defaults plus its options, and neither reads nor writes
// what the window remembers, unless --settings says otherwise:
// "--settings=saved" runs as the window does (reads the remembered choices
// and keeps the run's own), "--settings=FILE" starts from the choices that
// 'tessarin settings export' wrote to FILE (the file is only read).
// 'tessarin settings' shows, exports, imports and resets the remembered
// choices: every settings file ("*.cfs") in the plug-in's settings folder.
//
// Exported form: one typed-JSON cabinet (app/services/CabinetJson.h) holding
// each settings file as a nested cabinet under its file name.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/services/ViewTableImpl.h"

namespace tessarin::app {

class SettingsForRun {
 public:
  SettingsForRun() = default;
  ~SettingsForRun();
  SettingsForRun(const SettingsForRun&) = delete;
  SettingsForRun& operator=(const SettingsForRun&) = delete;

  // Takes the value of --settings (none: the factory defaults). False, with
  // the reason, when a file is named that is not exported settings.
  bool Choose(const std::string& value, std::string& error);
  bool Chosen() const { return chosen_; }
  // Answers the plug-in's question through view for as long as this lives:
  // exported settings are unpacked into a temporary folder of their own,
  // removed when this goes.
  void Apply(ViewTableImpl& view);

 private:
  host::SettingsPlace Place(const std::string& ownFile);

  bool chosen_ = false;
  bool saved_ = false;
  std::string exported_;  // the JSON of --settings=FILE
  std::string folder_;    // where it was unpacked
};

// 'tessarin settings ACTION [FILE]' on the settings folder; the exit status.
int RunSettingsCommand(const std::vector<std::string>& args, const std::string& settingsFolder, std::ostream& out,
                       std::ostream& err);
// What 'tessarin settings --help' explains after the usage line.
void PrintSettingsHelp(std::ostream& out);
extern const char* const kSettingsSynopsis;

}  // namespace tessarin::app
