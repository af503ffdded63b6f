// Settings files: one host cabinet per file, sections as nested cabinets,
// lists encoded inside cabinets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostTypes.h"

namespace tessarin {

// A record that lives in one section of a settings file.
class SettingsRecord {
 public:
  virtual ~SettingsRecord() = default;
  // Fills the record from its section; keys that are absent take their read
  // defaults.
  virtual void LoadFrom(host::Cabinet section) = 0;
  // Fills the record when the file has no section for it: as from an empty
  // section, unless the record starts differently then.
  virtual void LoadWithoutSection();
  // Puts every field into the (empty) section.
  virtual void SaveTo(host::Cabinet section) const = 0;
};

// Makes the folder that holds the settings file at path, with its parents;
// false when it cannot be made.
bool CreateSettingsFolder(const std::string& path);

// The cabinet stored in the file, or nullptr when it is missing or unreadable.
// The caller destroys it.
host::Cabinet ReadSettingsFile(const std::string& path);
// Writes the whole cabinet, making the folder first; a failure never leaves a
// half-written file (the file keeps what it held) and gives failure, when
// asked for, the host's reason (which names the file and the system's
// reason, such as a full disk).
bool WriteSettingsFile(const std::string& path, host::Cabinet cabinet, std::string* failure = nullptr);

// Fills the record from the section under key; false when the file cannot be
// read (the record is then unchanged). A missing section gives read defaults.
bool LoadSection(SettingsRecord& record, const std::string& path, const std::string& key);
// Replaces the section under key, keeping every other section of the file;
// failure as WriteSettingsFile gives it.
bool SaveSection(const SettingsRecord& record, const std::string& path, const std::string& key,
                 std::string* failure = nullptr);

// Lists inside a cabinet: a nested cabinet with "NumItems" and items "0", "1", ...
// A reader answers false and leaves the list empty when the nested cabinet is
// absent, or when its "NumItems" exceeds kMaxSettingsListItems (a damaged file).
inline constexpr std::int32_t kMaxSettingsListItems = 1 << 20;
bool ReadTextList(const std::string& key, host::Cabinet cabinet, std::vector<std::string>& list);
void WriteTextList(const std::string& key, host::Cabinet cabinet, const std::vector<std::string>& list);
bool ReadNumberList(const std::string& key, host::Cabinet cabinet, std::vector<std::uint32_t>& list);
void WriteNumberList(const std::string& key, host::Cabinet cabinet, const std::vector<std::uint32_t>& list);
std::string ReadText(const std::string& key, host::Cabinet cabinet, const std::string& defaultValue);
void WriteText(const std::string& key, host::Cabinet cabinet, const std::string& value);

}  // namespace tessarin
