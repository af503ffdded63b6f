// The watermark command's settings: one host cabinet that is both the
// parameter set of the host's watermark command and what the plug-in stores
// under "AddWatermark" in the settings file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "host/HostTypes.h"

namespace tessarin {

// Writes the base values of every key, then the watermark defaults over them.
// Raises host errors.
void MakeDefaultWatermarkSettings(host::Cabinet settings);

class CWatermarkSettings {
 public:
  static constexpr const char* kKey = "AddWatermark";

  // The settings as the dialog and the stamping read them; keys absent from
  // the cabinet take the read defaults given here.
  struct Values {
    std::string srcText;
    std::string fontName = "Arial";
    double fontSize = 9;
    std::string colorSpace = "DeviceRGB";
    double color[4] = {0, 0, 0, 0};
    std::int32_t units = 1;  // 0 points, 1 inches, 2 millimetres, 3 centimetres
    double horizValue = 0;
    double vertValue = 0;
    std::int32_t horizAlign = 0;  // 0 left, 1 centre, 2 right
    std::int32_t vertAlign = 2;   // 0 top, 1 centre, 2 bottom
    std::int32_t rotation = 0;    // degrees
    double opacity = 1;
    bool background = false;
    bool annot = false;
    bool replace = false;
    std::string outputFolder;
    bool saveIntoInputFiles = false;
  };
  // Raises host errors.
  static Values Read(host::Cabinet settings);

  CWatermarkSettings();
  ~CWatermarkSettings();
  CWatermarkSettings(const CWatermarkSettings&) = delete;
  CWatermarkSettings& operator=(const CWatermarkSettings&) = delete;

  bool Exists() const;
  // The settings, made with the defaults when none exist yet; they stay owned
  // by this object. Raises host errors.
  host::Cabinet Settings();
  // Takes ownership of settings (the dialog's copy accepted with OK).
  void Replace(host::Cabinet settings);

  // Makes the defaults when no settings exist yet, then copies the keys of
  // the file's "AddWatermark" section over them. False when the file cannot
  // be read or the host raises; the settings then keep what they had.
  bool Load(const std::string& path);
  // Puts the settings under "AddWatermark", keeping every other section.
  // While the settings are as loaded, the section is written back exactly as
  // it was read, so keys the plug-in never set are not added. False when the
  // file cannot be written or the host raises.
  bool Save(const std::string& path) const;
  // The same into the cabinet of the whole settings file.
  void PutInto(host::Cabinet file) const;
  // Gives the cabinets back to the host, which must still be there: the
  // plug-in calls it as it unloads, not at exit, when the host is gone.
  void Release();

 private:
  struct CabinetDeleter {
    void operator()(host::Cabinet cabinet) const;
  };
  using OwnedCabinet = std::unique_ptr<std::remove_pointer_t<host::Cabinet>, CabinetDeleter>;

  bool UnchangedSinceLoad() const;

  OwnedCabinet settings_;
  OwnedCabinet loadedSection_;   // the section as found in the file
  OwnedCabinet loadedSettings_;  // settings_ right after that load
};

}  // namespace tessarin
