/*
 * Loads and saves the process-wide settings records against one settings file, running most steps
 * under RunStep so that a host error in one section only turns the overall answer false.
 * Settings() hands out the single registry that the commands read and change while the host runs.
 */
#include "plugin/CSettingsRegistry.h"

#include <memory>

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

// A host error in one step must not keep the others from running.
template <class Step>
bool RunStep(Step step) {
  try {
    // Only host::HostError is caught here; any other exception leaves RunStep.
    return step();
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace

bool CSettingsRegistry::LoadAtStart(const std::string& settingsPath) {
  bool ok = EnsureParentFolder(settingsPath);
  // The &= operator does not short-circuit, so every later step still runs after one answered
  // false.
  ok &= RunStep([&] { return LoadSection(portfolioJob, settingsPath, kPortfolioJobKey); });
  ok &= RunStep([&] { return LoadSection(metadataJob, settingsPath, kMetadataJobKey); });
  ok &= watermark.Load(settingsPath);
  ok &= RunStep([&] { return LoadSection(duplicatePages, settingsPath, CDuplicatePagesOptions::kKey); });
  return ok;
}

bool CSettingsRegistry::SaveAtUnload(const std::string& settingsPath, std::string* failure) {
  std::string reason;
  bool ok = EnsureParentFolder(settingsPath);
  // Every section goes into the file's cabinet, and the file is written once.
  ok &= RunStep([&] {
    host::SupportTable& support = *host::Tables().support;
    // Reading the existing file first keeps any keys outside these sections; with no file, a new
    // cabinet is started instead.
    host::Cabinet stored = ReadSettingsFile(settingsPath);
    // The deleter destroys the cabinet on every exit from the step, including when a call inside
    // it throws.
    const std::unique_ptr<host::HostCabinetTag, void (*)(host::Cabinet)> file(
        stored ? stored : support.CabNew(), [](host::Cabinet cab) { host::Tables().support->CabDestroy(cab); });
    const std::pair<const SettingsRecord*, const char*> sections[] = {{&portfolioJob, kPortfolioJobKey},
                                                                      {&metadataJob, kMetadataJobKey},
                                                                      {&duplicatePages, CDuplicatePagesOptions::kKey}};
    for (const auto& [record, key] : sections) {
      support.CabPutCab(file.get(), key, support.CabNew());
      record->SaveTo(support.CabGetCab(file.get(), key));
    }
    watermark.PutInto(file.get());
    return WriteSettingsFile(settingsPath, file.get(), &reason);
  });
  // reason is only set by WriteSettingsFile, so it stays empty when an earlier call threw.
  if (failure) *failure = reason;
  return ok;
}

CSettingsRegistry& Settings() {
  static CSettingsRegistry registry;
  return registry;
}

}  // namespace tessarin
