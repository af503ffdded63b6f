/*
 * Moves the deduplication preferences between a DedupSettings value and a host cabinet, and
 * between that cabinet and a settings file. Load and Save read or build the cabinet and hand it to
 * LoadFrom or SaveTo. CabinetPtr destroys each cabinet this code holds when it leaves scope, also
 * when a host error is thrown. Host errors become a false result, with the error's text in failure
 * for Save.
 */
#include "dedup/DedupSettings.h"

#include <memory>

#include "host/Tables.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {
namespace {

host::SupportTable& Support() { return *host::Tables().support; }

// Deleter for CabinetPtr: gives the cabinet back to the host's CabDestroy.
struct CabinetRelease {
  void operator()(host::HostCabinetTag* cabinet) const { Support().CabDestroy(cabinet); }
};
using CabinetPtr = std::unique_ptr<host::HostCabinetTag, CabinetRelease>;

}  // namespace

void DedupSettings::LoadFrom(host::Cabinet cabinet) {
  // Defaults come from a freshly built value, so the default for each key is its member
  // initialiser in the header.
  const DedupSettings defaults;
  host::SupportTable& support = Support();
  HeaderRegex = support.CabGetText(cabinet, "HeaderRegex", defaults.HeaderRegex);
  ExtraRegex = support.CabGetText(cabinet, "ExtraRegex", defaults.ExtraRegex);
  MinProbability = support.CabGetReal(cabinet, "MinProbability", defaults.MinProbability);
  MatchCase = support.CabGetBool(cabinet, "MatchCase", defaults.MatchCase);
  RemoveNonWordSymbols = support.CabGetBool(cabinet, "RemoveNonWordSymbols", defaults.RemoveNonWordSymbols);
  RemoveStopWords = support.CabGetBool(cabinet, "RemoveStopWords", defaults.RemoveStopWords);
  AllowAnyTextOrder = support.CabGetBool(cabinet, "AllowAnyTextOrder", defaults.AllowAnyTextOrder);
  AlwaysRecomputeFingerprints =
      support.CabGetBool(cabinet, "AlwaysRecomputeFingerprints", defaults.AlwaysRecomputeFingerprints);
  RequireSamePageCount = support.CabGetBool(cabinet, "RequireSamePageCount", defaults.RequireSamePageCount);
  RequireSameWordCount = support.CabGetBool(cabinet, "RequireSameWordCount", defaults.RequireSameWordCount);
  Ocr.LoadFrom(support.CabGetCab(cabinet, COcrOptions::kKey));
}

void DedupSettings::SaveTo(host::Cabinet cabinet) const {
  host::SupportTable& support = Support();
  support.CabPutText(cabinet, "HeaderRegex", HeaderRegex);
  support.CabPutText(cabinet, "ExtraRegex", ExtraRegex);
  support.CabPutReal(cabinet, "MinProbability", MinProbability);
  support.CabPutBool(cabinet, "MatchCase", MatchCase);
  support.CabPutBool(cabinet, "RemoveNonWordSymbols", RemoveNonWordSymbols);
  support.CabPutBool(cabinet, "RemoveStopWords", RemoveStopWords);
  support.CabPutBool(cabinet, "AllowAnyTextOrder", AllowAnyTextOrder);
  support.CabPutBool(cabinet, "AlwaysRecomputeFingerprints", AlwaysRecomputeFingerprints);
  support.CabPutBool(cabinet, "RequireSamePageCount", RequireSamePageCount);
  support.CabPutBool(cabinet, "RequireSameWordCount", RequireSameWordCount);
  // Held in a CabinetPtr until it is handed to CabPutCab, so a throw from Ocr.SaveTo does not
  // leave it behind.
  CabinetPtr ocr(support.CabNew());
  Ocr.SaveTo(ocr.get());
  support.CabPutCab(cabinet, COcrOptions::kKey, ocr.release());
}

bool DedupSettings::Load(const std::string& path) {
  try {
    CabinetPtr cabinet(ReadSettingsFile(path));
    // A null cabinet means no readable file: false, with every field left as it was.
    if (!cabinet) return false;
    LoadFrom(cabinet.get());
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool DedupSettings::Save(const std::string& path, std::string* failure) const {
  try {
    CabinetPtr cabinet(Support().CabNew());
    SaveTo(cabinet.get());
    return WriteSettingsFile(path, cabinet.get(), failure);
  } catch (const host::HostError& error) {
    if (failure) *failure = error.what();
    return false;
  }
}

std::string DedupSettingsPath() {
  const CTessarinApp* app = TheApp();
  // Without an application object or a settings file, the result is empty.
  if (!app || app->SettingsFile().empty()) return {};
  const std::string& settings = app->SettingsFile();
  // Keeps the settings file's folder along with its slash: "/data/app/Prefs.cfs" gives
  // "/data/app/TessarinDeduplication.cfs". A name with no '/' gives npos + 1, which wraps to 0, so
  // only the file name remains.
  return settings.substr(0, settings.find_last_of('/') + 1) + kDedupSettingsFileName;
}

}  // namespace tessarin
