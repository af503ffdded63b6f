/*
 * Keeps the watermark settings as host cabinets: the live settings, made from defaults on first
 * use, and, after a load that found the section, the section as read plus a snapshot of the
 * settings right after merging it. Save and PutInto write the section back as read while the live
 * settings still equal that snapshot, otherwise a duplicate of the live settings, otherwise fresh
 * defaults. Each cabinet sits in a unique_ptr whose deleter hands it back to the host, so Release
 * must run while the host tables exist. Load and Save turn a HostError into false; the other
 * methods let it pass.
 */
#include "tools/CWatermarkSettings.h"

#include <algorithm>
#include <vector>

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {
namespace {

host::SupportTable& Support() { return *host::Tables().support; }

host::ASAtom Atom(const char* text) { return host::Tables().core->AtomFromString(text); }

// Gives a value to every key the command reads; WriteWatermarkDefaults then overwrites only some
// of them, so keys written only here, such as OPACITY, SCALE and the page-range keys set to -1,
// keep these base values.
void WriteBaseValues(host::Cabinet settings) {
  auto& support = Support();
  support.CabPutText(settings, "SRCTEXT", "");
  support.CabPutAtom(settings, "FONT_NAME", Atom("Arial"));
  support.CabPutReal(settings, "FONT_SIZE", 35);
  support.CabPutAtom(settings, "FONT_TYPE", Atom("TrueType"));
  support.CabPutAtom(settings, "FONT_ENCODING", Atom("WinAnsiEncoding"));
  support.CabPutAtom(settings, "FONT_CHARSET", Atom(""));
  support.CabPutAtom(settings, "COLORSPACE", Atom("DeviceRGB"));
  support.CabPutReal(settings, "COLOR1", 0);
  support.CabPutReal(settings, "COLOR2", 0);
  support.CabPutReal(settings, "COLOR3", 0);
  support.CabPutReal(settings, "COLOR4", 1);
  support.CabPutInt(settings, "UNITS", 1);
  support.CabPutReal(settings, "HORIZ_VALUE", 0);
  support.CabPutReal(settings, "VERT_VALUE", 0);
  support.CabPutInt(settings, "HORIZ_ALIGN", 1);
  support.CabPutInt(settings, "VERT_ALIGN", 1);
  support.CabPutInt(settings, "ROTATION", 45);
  support.CabPutReal(settings, "OPACITY", 1);
  support.CabPutReal(settings, "SCALE", 1);
  for (const char* key : {"BACKGROUND", "ANNOT", "REPLACE", "FIXED_PRINT", "FROM_FILE", "Underline"})
    support.CabPutBool(settings, key, false);
  for (const char* key : {"WATERMARK", "ON_SCREEN", "ON_PRINT", "EVEN", "ODD"}) support.CabPutBool(settings, key, true);
  for (const char* key : {"START", "END", "SRCPAGE"}) support.CabPutInt(settings, key, -1);
  support.CabPutInt(settings, "TEXT_ALIGN", 0);
  support.CabPutText(settings, "NORVANE_OUTPUT_FOLDER", "");
  support.CabPutBool(settings, "NORVANE_SAVE_INTO_INPUT_FILES", false);
}

// Runs after WriteBaseValues and overwrites only the keys it names: FONT_SIZE 35 becomes 10 and
// ROTATION 45 becomes 0, while FONT_TYPE and COLORSPACE keep the base atoms.
void WriteWatermarkDefaults(host::Cabinet settings) {
  auto& support = Support();
  support.CabPutText(settings, "SRCTEXT", "{filename} <<filecounter>>");
  support.CabPutAtom(settings, "FONT_NAME", Atom("Arial"));
  support.CabPutReal(settings, "FONT_SIZE", 10);
  support.CabPutInt(settings, "UNITS", 2);
  support.CabPutReal(settings, "HORIZ_VALUE", 18);
  support.CabPutReal(settings, "VERT_VALUE", 10);
  support.CabPutInt(settings, "HORIZ_ALIGN", 0);
  support.CabPutInt(settings, "VERT_ALIGN", 2);
  support.CabPutInt(settings, "ROTATION", 0);
}

// A name is an atom in the settings the host's command reads; a text under
// the same key is taken as well.
std::string ReadName(host::Cabinet settings, const char* key, const std::string& defaultValue) {
  auto& support = Support();
  // Only an atom or a text is read; any other type gives the default without reading the key.
  switch (support.CabGetType(settings, key)) {
    case host::CabValueType::Atom:
      return host::Tables().core->AtomGetString(support.CabGetAtom(settings, key, host::kNullAtom));
    case host::CabValueType::Text:
      return support.CabGetText(settings, key, defaultValue);
    default:
      return defaultValue;
  }
}

// Declared ahead because it and CabinetsEqual call each other to compare nested cabinets.
bool ValuesEqual(host::Cabinet a, host::Cabinet b, const std::string& key);

// The key lists are sorted so insertion order does not matter; a list that differs by one name
// returns false before any value is compared.
bool CabinetsEqual(host::Cabinet a, host::Cabinet b) {
  auto keysA = Support().CabKeys(a);
  auto keysB = Support().CabKeys(b);
  std::sort(keysA.begin(), keysA.end());
  std::sort(keysB.begin(), keysB.end());
  if (keysA != keysB) return false;
  return std::all_of(keysA.begin(), keysA.end(), [&](const std::string& key) { return ValuesEqual(a, b, key); });
}

bool ValuesEqual(host::Cabinet a, host::Cabinet b, const std::string& key) {
  auto& support = Support();
  // Differing types count as unequal, so an atom and a text holding the same string do not match.
  const host::CabValueType type = support.CabGetType(a, key);
  if (type != support.CabGetType(b, key)) return false;
  switch (type) {
    case host::CabValueType::Bool:
      return support.CabGetBool(a, key, false) == support.CabGetBool(b, key, false);
    case host::CabValueType::Int:
      return support.CabGetInt(a, key, 0) == support.CabGetInt(b, key, 0);
    case host::CabValueType::Atom:
      return support.CabGetAtom(a, key, host::kNullAtom) == support.CabGetAtom(b, key, host::kNullAtom);
    case host::CabValueType::Text:
      return support.CabGetText(a, key, "") == support.CabGetText(b, key, "");
    case host::CabValueType::Real:
      return support.CabGetReal(a, key, 0) == support.CabGetReal(b, key, 0);
    case host::CabValueType::Cabinet:
      // Nested cabinets recurse; atoms and pointers compare by handle and address, reals exactly,
      // so 10 and 10.000001 differ.
      return CabinetsEqual(support.CabGetCab(a, key), support.CabGetCab(b, key));
    case host::CabValueType::Pointer:
      return support.CabGetPointer(a, key, nullptr) == support.CabGetPointer(b, key, nullptr);
    case host::CabValueType::None:
      return true;
  }
  return false;
}

}  // namespace

void MakeDefaultWatermarkSettings(host::Cabinet settings) {
  WriteBaseValues(settings);
  WriteWatermarkDefaults(settings);
}

// Each key falls back to the field's current value, so a key absent from the cabinet keeps the
// Values initializer, not the value MakeDefaultWatermarkSettings writes (font size 9 here, 10
// there).
CWatermarkSettings::Values CWatermarkSettings::Read(host::Cabinet settings) {
  auto& support = Support();
  Values values;
  values.srcText = support.CabGetText(settings, "SRCTEXT", values.srcText);
  values.fontName = ReadName(settings, "FONT_NAME", values.fontName);
  values.fontSize = support.CabGetReal(settings, "FONT_SIZE", values.fontSize);
  values.colorSpace = ReadName(settings, "COLORSPACE", values.colorSpace);
  for (int i = 0; i < 4; ++i)
    values.color[i] = support.CabGetReal(settings, "COLOR" + std::to_string(i + 1), values.color[i]);
  values.units = support.CabGetInt(settings, "UNITS", values.units);
  values.horizValue = support.CabGetReal(settings, "HORIZ_VALUE", values.horizValue);
  values.vertValue = support.CabGetReal(settings, "VERT_VALUE", values.vertValue);
  values.horizAlign = support.CabGetInt(settings, "HORIZ_ALIGN", values.horizAlign);
  values.vertAlign = support.CabGetInt(settings, "VERT_ALIGN", values.vertAlign);
  values.rotation = support.CabGetInt(settings, "ROTATION", values.rotation);
  values.opacity = support.CabGetReal(settings, "OPACITY", values.opacity);
  values.background = support.CabGetBool(settings, "BACKGROUND", values.background);
  values.annot = support.CabGetBool(settings, "ANNOT", values.annot);
  values.replace = support.CabGetBool(settings, "REPLACE", values.replace);
  values.outputFolder = support.CabGetText(settings, "NORVANE_OUTPUT_FOLDER", values.outputFolder);
  values.saveIntoInputFiles = support.CabGetBool(settings, "NORVANE_SAVE_INTO_INPUT_FILES", values.saveIntoInputFiles);
  return values;
}

void CWatermarkSettings::CabinetDeleter::operator()(host::Cabinet cabinet) const {
  // The tables are gone once the host has let the module go.
  host::SupportTable* support = host::Tables().support;
  if (!support) return;
  try {
    support->CabDestroy(cabinet);
  } catch (const host::HostError&) {
    // Nothing is left to release when the host refuses.
  }
}

CWatermarkSettings::CWatermarkSettings() = default;
CWatermarkSettings::~CWatermarkSettings() = default;

bool CWatermarkSettings::Exists() const { return settings_ != nullptr; }

// Each reset passes its cabinet to CabinetDeleter; afterwards Exists and UnchangedSinceLoad are
// false until Settings or Load runs again.
void CWatermarkSettings::Release() {
  settings_.reset();
  loadedSection_.reset();
  loadedSettings_.reset();
}

host::Cabinet CWatermarkSettings::Settings() {
  if (!settings_) {
    // The cabinet is owned before the defaults are written, so a host error while writing them
    // destroys it and leaves settings_ empty for a later call to retry.
    OwnedCabinet fresh(Support().CabNew());
    MakeDefaultWatermarkSettings(fresh.get());
    settings_ = std::move(fresh);
  }
  return settings_.get();
}

// The previous settings go through the deleter; the load snapshots stay, so a replacement equal to
// the loaded settings still counts as unchanged.
void CWatermarkSettings::Replace(host::Cabinet settings) { settings_.reset(settings); }

bool CWatermarkSettings::Load(const std::string& path) {
  try {
    // Makes sure settings_ exists as the merge target; they stay created even when the file then
    // cannot be read.
    Settings();
    OwnedCabinet file(ReadSettingsFile(path));
    if (!file) return false;
    host::Cabinet section = Support().CabGetCab(file.get(), kKey);
    // A file without the section is still a successful load; the load snapshots are left as they
    // were.
    if (!section) return true;
    // Copied before the merge so the section is kept exactly as found in the file.
    OwnedCabinet asRead(Support().CabDuplicate(section));
    Support().CabMerge(settings_.get(), section);
    loadedSettings_.reset(Support().CabDuplicate(settings_.get()));
    loadedSection_ = std::move(asRead);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CWatermarkSettings::UnchangedSinceLoad() const {
  // loadedSection_ and loadedSettings_ are only set together in Load, so testing the one covers
  // both.
  return loadedSection_ && settings_ && CabinetsEqual(settings_.get(), loadedSettings_.get());
}

bool CWatermarkSettings::Save(const std::string& path) const {
  try {
    // Reading the whole file first keeps its other sections; a file that cannot be read starts
    // from an empty cabinet.
    OwnedCabinet file(ReadSettingsFile(path));
    if (!file) file.reset(Support().CabNew());
    PutInto(file.get());
    return WriteSettingsFile(path, file.get());
  } catch (const host::HostError&) {
    return false;
  }
}

void CWatermarkSettings::PutInto(host::Cabinet file) const {
  OwnedCabinet section;
  // Example: a section holding only FONT_SIZE 12 is merged over the defaults; if nothing changes
  // afterwards, the file gets back just that one key rather than every default key.
  if (UnchangedSinceLoad()) {
    section.reset(Support().CabDuplicate(loadedSection_.get()));
  } else if (settings_) {
    section.reset(Support().CabDuplicate(settings_.get()));
  } else {
    section.reset(Support().CabNew());
    MakeDefaultWatermarkSettings(section.get());
  }
  Support().CabPutCab(file, kKey, section.get());
  section.release();  // the file cabinet owns it now
}

}  // namespace tessarin
