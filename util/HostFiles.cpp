/*
 * Wraps the host's support table for file work: host path objects owned by HostPathPtr, folder
 * checks and creation, whole-file writes, temporary names and comparing modification times. Each
 * function reads the table afresh through Support(), so before the handshake it sees null and
 * fails. Most functions catch host::HostError and turn it into false or a failure text. Files and
 * streams are held in HostHold guards, so a raised error still closes them, the stream before the
 * file.
 */
#include "util/HostFiles.h"

#include <algorithm>
#include <cstdint>

#include "host/SupportTable.h"
#include "host/Tables.h"
#include "util/HostHold.h"

namespace tessarin {
namespace {

host::SupportTable* Support() { return host::Tables().support; }

// Properties of the file at path; false when the host has none or raises.
bool ItemPropertiesOf(const std::string& path, host::ItemProperties& properties) {
  try {
    const HostPathPtr hostPath = HostPathFromFileName(path);
    // A null hostPath stops the && before Support() is dereferenced.
    return hostPath && Support()->GetItemProperties(hostPath.get(), properties);
  } catch (const host::HostError&) {
    return false;
  }
}

// Days since 1970-01-01 in the proleptic Gregorian calendar: year 1970, month 3, day 1 gives 59,
// the 31 + 28 days of January and February.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day falls at the end of a counted year; January and
  // February belong to the year before.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // (153 * m + 2) / 5 is the number of days before month m counted from March: m = 0 (March) gives
  // 0, m = 1 (April) gives 155 / 5 = 31.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Wall-clock seconds since 1970 of a local time with every field clamped to its
// range. Both times are local, so no zone offset is needed to order them.
std::int64_t ClampedSeconds(const std::tm& time) {
  // Clamping keeps out-of-range tm fields from moving the result far; a day 31 in a 30-day month
  // simply counts as the first day of the next month.
  const int year = std::clamp(time.tm_year + 1900, 1970, 9999);
  const int month = std::clamp(time.tm_mon + 1, 1, 12);
  const int day = std::clamp(time.tm_mday, 1, 31);
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * 86400 + std::clamp(time.tm_hour, 0, 23) * 3600 +
         std::clamp(time.tm_min, 0, 59) * 60 + std::clamp(time.tm_sec, 0, 59);
}

}  // namespace

void HostPathRelease::operator()(host::HostPath path) const noexcept {
  // The deleter is noexcept, so a host error while releasing is swallowed rather than allowed to
  // escape.
  if (!path || !Support()) return;
  try {
    Support()->ReleasePath(path);
  } catch (const host::HostError&) {
  }
}

HostPathPtr HostPathFromFileName(const std::string& path) {
  if (!Support()) return nullptr;
  // The returned object is owned by the HostPathPtr and goes back to the host through
  // HostPathRelease.
  return HostPathPtr(Support()->PathFromText("ASTextPath", path));
}

bool FolderExists(const std::string& path) {
  host::ItemProperties properties;
  return ItemPropertiesOf(path, properties) && properties.isFolder;
}

bool EnsureParentFolder(const std::string& path) {
  if (!Support()) return false;
  try {
    const HostPathPtr hostPath = HostPathFromFileName(path);
    // The parent path is owned as well, so both path objects are released whether CreateFolder
    // succeeds or raises.
    const HostPathPtr parent(Support()->PathParent(hostPath.get()));
    Support()->CreateFolder(parent.get(), true);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool WriteFileThroughHost(const std::string& path, std::string_view content, std::string& failure) {
  failure.clear();
  try {
    const HostPathPtr hostPath = HostPathFromFileName(path);
    if (!hostPath) {
      failure = "The host's file service is not available.";
      return false;
    }
    // Closed by the guard only while an error unwinds: the host then drops
    // the incomplete file.
    HostHold<host::HostFile> file(Support()->FileOpen(hostPath.get(), host::kFileWrite | host::kFileCreate),
                                  [](host::HostFile handle) { Support()->FileClose(handle); });
    {
      // The inner block closes the stream before the file is closed, so the stream never outlives
      // the file it writes to.
      HostHold<host::HostStream> stream(Support()->WriteStreamOpen(file.get()),
                                        [](host::HostStream handle) { Support()->StreamClose(handle); });
      Support()->StreamWrite(stream.get(), content.data(), content.size());
    }
    // release() takes the handle out of the guard, so it is closed once, here, and a raise from
    // this close still reaches the catch below.
    Support()->FileClose(file.release());
    return true;
  } catch (const host::HostError& error) {
    failure = error.what();
    return false;
  }
}

bool HostTempFileName(std::string& name) {
  name.clear();
  if (!Support()) return false;
  try {
    name = Support()->TempFileName(nullptr);
  } catch (const host::HostError&) {
    name.clear();
  }
  // An empty name from the host also counts as failure.
  return !name.empty();
}

bool CompareModificationTimes(const std::string& a, const std::string& b, int& order) {
  // Set first, so every false return leaves -2.
  order = -2;
  host::ItemProperties first;
  host::ItemProperties second;
  if (!ItemPropertiesOf(a, first) || !ItemPropertiesOf(b, second)) return false;
  if (!first.hasDate || !second.hasDate) return false;
  const std::int64_t difference =
      ClampedSeconds(first.modificationTime) - ClampedSeconds(second.modificationTime);
  // Only the sign of the difference is kept: a file 3600 seconds newer gives 1.
  order = difference > 0 ? 1 : (difference < 0 ? -1 : 0);
  return true;
}

}  // namespace tessarin
