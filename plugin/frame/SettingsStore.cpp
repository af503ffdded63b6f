/*
 * Reads and writes settings files through the host's support table. Paths, files, streams and
 * cabinets are wrapped in Owned, so each one goes back through the table even while a HostError
 * unwinds. The file-level routines catch HostError and answer false or nullptr; the list and text
 * routines let it pass. Saving a section reads the whole file, replaces one nested cabinet and
 * writes the whole file back.
 */
#include "plugin/frame/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

#include "host/Tables.h"

namespace tessarin {

namespace {

host::SupportTable& Support() {
  host::SupportTable* support = host::Tables().support;
  // Throwing turns a missing table into a host failure, which the callers' catch blocks already
  // handle.
  if (!support) throw host::HostError(-1, "The host's support table is not available.");
  return *support;
}

// A host object released through its table when the scope ends, also while a
// host error unwinds it. Close() releases at once so that a failure reaches
// the caller's exception frame.
template <typename Handle>
class Owned {
 public:
  using Releaser = void (host::SupportTable::*)(Handle);
  Owned(Handle handle, Releaser release) : handle_(handle), release_(release) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (!handle_) return;
    // Errors from releasing are swallowed here, because a destructor that throws while unwinding
    // would end the program.
    try {
      (Support().*release_)(handle_);
    } catch (const host::HostError&) {
      // Already failing: the first error is the one reported.
    }
  }
  Handle Get() const { return handle_; }
  // After Release the destructor does nothing, and the handle is the caller's.
  Handle Release() { return std::exchange(handle_, nullptr); }
  // The handle is cleared before the release call, so a release that throws is not repeated by the
  // destructor.
  void Close() { (Support().*release_)(Release()); }

 private:
  Handle handle_;
  Releaser release_;
};

using OwnedPath = Owned<host::HostPath>;
using OwnedFile = Owned<host::HostFile>;
using OwnedStream = Owned<host::HostStream>;
using OwnedCabinet = Owned<host::Cabinet>;

OwnedPath HostPathOf(const std::string& path) {
  return OwnedPath(Support().PathFromText("Cstring", path), &host::SupportTable::ReleasePath);
}

// The list's nested cabinet and its item count; count < 0 when the list is
// absent or damaged.
std::pair<host::Cabinet, std::int32_t> ListCabinet(const std::string& key, host::Cabinet cabinet) {
  host::Cabinet list = Support().CabGetCab(cabinet, key);
  if (!list) return {nullptr, -1};
  std::int32_t count = Support().CabGetInt(list, "NumItems", 0);
  // A NumItems of 1048577 marks the list damaged, while 1048576 is accepted; a negative count
  // reads as an empty list.
  if (count > kMaxSettingsListItems) return {nullptr, -1};
  return {list, std::max(count, 0)};
}

// Base-10 text as written by WriteNumberList; too large saturates, no digits read 0.
std::uint32_t ParseNumber(const std::string& text) {
  std::uint32_t value = 0;
  // Parsing stops at the first non-digit: "12x" gives 12, "-5" and "" give 0, and "4294967296"
  // gives 4294967295.
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint32_t>::max();
  return result.ec == std::errc() ? value : 0;
}

template <typename Item, typename PutItem>
void WriteList(const std::string& key, host::Cabinet cabinet, const std::vector<Item>& items, PutItem put) {
  host::SupportTable& support = Support();
  // If a put throws, the list is destroyed here. After CabPutCab it is released, and the code then
  // treats it as held by cabinet.
  OwnedCabinet list(support.CabNew(), &host::SupportTable::CabDestroy);
  // The count is written first, followed by items keyed "0", "1" and so on.
  support.CabPutInt(list.Get(), "NumItems", static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) put(list.Get(), std::to_string(i), items[i]);
  support.CabPutCab(cabinet, key, list.Get());
  list.Release();
}

}  // namespace

bool CreateSettingsFolder(const std::string& path) {
  try {
    OwnedPath file = HostPathOf(path);
    // Only the parent folder is created; the file itself is not.
    OwnedPath folder(Support().PathParent(file.Get()), &host::SupportTable::ReleasePath);
    Support().CreateFolder(folder.Get(), true);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

host::Cabinet ReadSettingsFile(const std::string& path) {
  try {
    host::SupportTable& support = Support();
    OwnedPath hostPath = HostPathOf(path);
    OwnedFile file(support.FileOpen(hostPath.Get(), host::kFileRead), &host::SupportTable::FileClose);
    OwnedStream stream(support.ReadStreamOpen(file.Get()), &host::SupportTable::StreamClose);
    OwnedCabinet cabinet(support.CabReadFromStream(stream.Get()), &host::SupportTable::CabDestroy);
    // Closing explicitly inside the try lets a close failure still be caught. The cabinet is then
    // destroyed during unwinding, and nullptr is returned.
    stream.Close();
    file.Close();
    return cabinet.Release();
  } catch (const host::HostError&) {
    return nullptr;
  }
}

bool WriteSettingsFile(const std::string& path, host::Cabinet cabinet, std::string* failure) {
  // A null cabinet fails without setting failure.
  if (!cabinet) return false;
  if (!CreateSettingsFolder(path)) {
    if (failure) *failure = "Cannot create the folder of " + path + ".";
    return false;
  }
  try {
    host::SupportTable& support = Support();
    OwnedPath hostPath = HostPathOf(path);
    OwnedFile file(support.FileOpen(hostPath.Get(), host::kFileWrite | host::kFileCreate),
                   &host::SupportTable::FileClose);
    OwnedStream stream(support.WriteStreamOpen(file.Get()), &host::SupportTable::StreamClose);
    support.CabWriteToStream(cabinet, stream.Get());
    // The stream is closed before the file, so everything written reaches it first. If any step
    // throws, the Owned members release what is still open.
    stream.Close();
    // Puts the new file in place; until then the old one stands.
    file.Close();
    return true;
  } catch (const host::HostError& error) {
    if (failure) *failure = error.what();
    return false;
  }
}

void SettingsRecord::LoadWithoutSection() {
  // The empty cabinet lives only while LoadFrom reads it.
  OwnedCabinet empty(Support().CabNew(), &host::SupportTable::CabDestroy);
  LoadFrom(empty.Get());
}

bool LoadSection(SettingsRecord& record, const std::string& path, const std::string& key) {
  try {
    OwnedCabinet file(ReadSettingsFile(path), &host::SupportTable::CabDestroy);
    if (!file.Get()) return false;
    // The section is a handle inside the file's cabinet, so it is used only while that cabinet is
    // alive.
    if (host::Cabinet section = Support().CabGetCab(file.Get(), key)) {
      record.LoadFrom(section);
      return true;
    }
    record.LoadWithoutSection();
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool SaveSection(const SettingsRecord& record, const std::string& path, const std::string& key, std::string* failure) {
  try {
    host::SupportTable& support = Support();
    host::Cabinet stored = ReadSettingsFile(path);
    // A missing or unreadable file starts empty, so the file written back then holds only this
    // section.
    OwnedCabinet file(stored ? stored : support.CabNew(), &host::SupportTable::CabDestroy);
    OwnedCabinet section(support.CabNew(), &host::SupportTable::CabDestroy);
    record.SaveTo(section.Get());
    support.CabPutCab(file.Get(), key, section.Get());
    section.Release();
    // WriteSettingsFile handles its own host errors and sets failure itself.
    return WriteSettingsFile(path, file.Get(), failure);
  } catch (const host::HostError& error) {
    if (failure) *failure = error.what();
    return false;
  }
}

bool ReadTextList(const std::string& key, host::Cabinet cabinet, std::vector<std::string>& list) {
  // Clearing first means every false answer leaves the list empty.
  list.clear();
  auto [items, count] = ListCabinet(key, cabinet);
  if (count < 0) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string itemKey = std::to_string(i);
    // Items that are not text are skipped. For example, NumItems 3 with item "1" holding a number
    // gives a list of two.
    if (Support().CabGetType(items, itemKey) == host::CabValueType::Text)
      list.push_back(Support().CabGetText(items, itemKey, {}));
  }
  return true;
}

void WriteTextList(const std::string& key, host::Cabinet cabinet, const std::vector<std::string>& list) {
  WriteList(key, cabinet, list, [](host::Cabinet items, const std::string& itemKey, const std::string& item) {
    Support().CabPutText(items, itemKey, item);
  });
}

bool ReadNumberList(const std::string& key, host::Cabinet cabinet, std::vector<std::uint32_t>& list) {
  list.clear();
  auto [items, count] = ListCabinet(key, cabinet);
  if (count < 0) return false;
  for (std::int32_t i = 0; i < count; ++i)
    list.push_back(ParseNumber(Support().CabGetText(items, std::to_string(i), {})));
  return true;
}

void WriteNumberList(const std::string& key, host::Cabinet cabinet, const std::vector<std::uint32_t>& list) {
  WriteList(key, cabinet, list, [](host::Cabinet items, const std::string& itemKey, std::uint32_t item) {
    Support().CabPutText(items, itemKey, std::to_string(item));
  });
}

std::string ReadText(const std::string& key, host::Cabinet cabinet, const std::string& defaultValue) {
  // Host errors are not caught here and reach the caller.
  return Support().CabGetText(cabinet, key, defaultValue);
}

void WriteText(const std::string& key, host::Cabinet cabinet, const std::string& value) {
  Support().CabPutText(cabinet, key, value);
}

}  // namespace tessarin
