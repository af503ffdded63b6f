#include "plugin/CSettingsRegistry.h"

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"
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

bool CSettingsRegistry::SaveAtUnload(const std::string& settingsPath, std::string* failure) {
  std::string reason;
  bool ok = EnsureParentFolder(settingsPath);
  // The first reason is kept: a full disk fails every later step the same way.
  const auto save = [&](const SettingsRecord& record, const char* key) {
    return RunStep([&] { return SaveSection(record, settingsPath, key, reason.empty() ? &reason : nullptr); });
  };
  ok &= save(portfolioJob, kPortfolioJobKey);
  ok &= save(metadataJob, kMetadataJobKey);
  ok &= save(duplicatePages, CDuplicatePagesOptions::kKey);
  ok &= watermark.Save(settingsPath);
  if (failure) *failure = reason;
  return ok;
}

CSettingsRegistry& Settings() {
  static CSettingsRegistry registry;
  return registry;
}

}  // namespace tessarin
