#include "plugin/CSettingsRegistry.h"

#include "host/Tables.h"
#include "plugin/SettingsStore.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

// A host error in one step must not keep the others from running.
template <class Step>
bool RunStep(Step step) {
  try {
    return step();
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace

bool CSettingsRegistry::LoadAtStart(const std::string& settingsPath) {
  bool ok = EnsureParentFolder(settingsPath);
  ok &= RunStep([&] { return LoadSection(portfolioJob, settingsPath, kPortfolioJobKey); });
  ok &= RunStep([&] { return LoadSection(metadataJob, settingsPath, kMetadataJobKey); });
  ok &= watermark.Load(settingsPath);
  ok &= RunStep([&] { return LoadSection(duplicatePages, settingsPath, CDuplicatePagesOptions::kKey); });
  return ok;
}

bool CSettingsRegistry::SaveAtUnload(const std::string& settingsPath) {
  bool ok = EnsureParentFolder(settingsPath);
  ok &= RunStep([&] { return SaveSection(portfolioJob, settingsPath, kPortfolioJobKey); });
  ok &= RunStep([&] { return SaveSection(metadataJob, settingsPath, kMetadataJobKey); });
  ok &= RunStep([&] { return SaveSection(duplicatePages, settingsPath, CDuplicatePagesOptions::kKey); });
  ok &= watermark.Save(settingsPath);
  return ok;
}

CSettingsRegistry& Settings() {
  static CSettingsRegistry registry;
  return registry;
}

}  // namespace tessarin
