/*
 * Builds the host's tables and offers each to the core table by name. It then drives one plug-in
 * module through its life: dlopen, PlugInMain, the handshake and its callbacks, then export,
 * import and init, and at the end unload and dlclose. Every plug-in callback goes through Call, so
 * a HostError from it becomes a false answer. After each command, files written so far are synced
 * and any failures reach the front end as one alert.
 */
#include "app/services/Host.h"

#include <dlfcn.h>
#include <malloc.h>

#include "app/services/WrittenFiles.h"
#include "host/Handshake.h"
#include "host/TableNames.h"

namespace tessarin::app {
namespace {

// Each loaded module gets an identity of its own.
host::ExtensionTag* NewExtensionID() {
  // Hands out the address of the next of sixteen static bytes, wrapping to the first after the
  // sixteenth; only the address serves as the tag.
  static char tags[16];
  static int next = 0;
  return reinterpret_cast<host::ExtensionTag*>(&tags[next++ % 16]);
}

// An empty callback answers false without a call; a HostError from the callback also answers
// false, while any other exception passes on to the caller.
bool Call(const host::HostCallback& callback, void* clientData) {
  try {
    return callback && callback.proc(clientData);
  } catch (const host::HostError&) {
    return false;
  }
}

// Every stream a save compresses takes a deflate state of about 256 KiB and
// gives it back: with the allocator's default thresholds each such block
// went back to the system and was faulted in again, and returning memory
// stops the host's worker threads too. A few MiB held at the top of the heap
// cost less than that; blocks from 4 MiB still get mappings of their own.
void KeepFreedBlocks() {
  // The static initialiser applies these settings once per process, however many hosts are built:
  // blocks from 4 MiB (4 << 20) are mapped on their own, and free memory at the heap top is
  // returned only past 64 MiB (64 << 20).
  static const bool set = [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)set;
}

}  // namespace

Host::Host(FrontEnd& frontEnd, const std::vector<std::string>& barMenus)
    : frontEnd_(frontEnd),
      menus_(barMenus),
      support_(core_),
      view_(core_, menus_, frontEnd, win_, converters_),
      win_(frontEnd),
      cos_(core_),
      pdModel_(core_, support_),
      converters_(pdModel_, support_) {
  KeepFreedBlocks();
  // Every file the PD model opens is passed on to the front end's Reading.
  pdModel_.SetOpenObserver([this](const std::string& file) { frontEnd_.Reading(file); });
  OfferTables();
}

Host::~Host() { UnloadPlugIn(); }

void Host::OfferTables() {
  struct Offer {
    const char* name;
    host::HostTable* table;
  };
  // Each table is offered under its name and its version is recorded with the support table, whose
  // GetTableVersion then answers kHostTableVersion for it; the outputs table is the process's
  // shared one, not a member.
  const Offer offers[] = {{host::kCoreTable, &core_},
                          {host::kSupportTable, &support_},
                          {host::kCosTable, &cos_},
                          {host::kPDModelTable, &pdModel_},
                          {host::kPDFEditWriteTable, &pdfEditWrite_},
                          {host::kPDFEditReadTable, &pdfEditRead_},
                          {host::kPDSysFontTable, &pdSysFont_},
                          {host::kPagePDEContentTable, &pagePDEContent_},
                          {host::kViewTable, &view_},
                          {host::kPDSWriteTable, &pdsWrite_},
                          {host::kPDSReadTable, &pdsRead_},
                          {host::kWinTable, &win_},
                          {host::kExtraTable, &extra_},
                          {host::kPDMetadataTable, &pdMetadata_},
                          {host::kFormsTable, &forms_},
                          {host::kOutputsTable, &OutputsTableOfProcess()}};
  for (const Offer& offer : offers) {
    core_.OfferTable(offer.name, offer.table, kHostTableVersion);
    support_.RegisterTableVersion(offer.table, kHostTableVersion);
  }
}

bool Host::LoadPlugIn(const std::string& modulePath, std::string& error) {
  // A host holds one module at a time, so a loaded one is unloaded first. RTLD_NOW resolves every
  // symbol now, so a missing one fails here; RTLD_LOCAL keeps the module's symbols from later
  // modules.
  UnloadPlugIn();
  module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    const char* reason = dlerror();
    error = "Cannot load the plug-in " + modulePath + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  auto plugInMain = reinterpret_cast<host::PlugInMainProc>(dlsym(module_, "PlugInMain"));
  std::uint32_t accepted = 0;
  host::HandshakeProc handshake = nullptr;
  if (!plugInMain || !plugInMain(host::kHandshakeVersion, &accepted, &handshake) || !handshake) {
    error = "The plug-in " + modulePath + " has no entry point.";
    UnloadPlugIn();
    return false;
  }
  // The handshake fills record, including handshakeCallbacks, which Call then runs to fill
  // callbacks_; the module must also set callbacks_.accepted.
  host::HandshakeRecord record;
  record.handshakeVersion = host::kHandshakeVersion;
  record.extensionID = NewExtensionID();
  record.coreTable = &core_;
  core_.AddExtension(record.extensionID);
  callbacks_ = host::HandshakeCallbacksRecord{};
  callbacks_.handshakeVersion = host::kHandshakeVersion;
  if (!handshake(accepted, &record) || !Call(record.handshakeCallbacks, &callbacks_) || !callbacks_.accepted) {
    error = "The plug-in " + modulePath + " refused to load.";
    UnloadPlugIn();
    return false;
  }
  // These run in this order and stop at the first false; initialised_ is set only after init, so a
  // failed start closes the module without its unload step.
  if (!Call(callbacks_.exportTables, nullptr) || !Call(callbacks_.importReplaceAndRegister, nullptr) ||
      !Call(callbacks_.init, nullptr)) {
    error = "The plug-in " + modulePath + " failed to start.";
    UnloadPlugIn();
    return false;
  }
  initialised_ = true;
  return true;
}

void Host::UnloadPlugIn() {
  // Commands and visibility callbacks point into the module's code, so they are forgotten before
  // dlclose.
  if (initialised_) Call(callbacks_.unload, nullptr);
  initialised_ = false;
  callbacks_ = host::HandshakeCallbacksRecord{};
  menus_.ReleaseCommands();
  if (module_) dlclose(module_);
  module_ = nullptr;
}

bool Host::RunCommand(const std::string& name, std::string& error) {
  MenuItemNode* item = menus_.FindItem(name);
  if (!item) {
    error = "There is no menu item named " + name + ".";
    return false;
  }
  if (!item->command) {
    error = "The menu item " + name + " runs no command.";
    return false;
  }
  // A cancel left over from an earlier command must not stop this one; the command's own answer,
  // and any HostError it raises, are dropped.
  frontEnd_.ClearCancel();
  Call(item->command, item->clientData);
  // The jobs make their outputs durable before they report; this covers
  // what a command wrote after that, or without a job of its own.
  const std::vector<std::string> failures = OutputsTableOfProcess().SyncWrittenFiles();
  // Failed writes still answer true: they reach the user as one alert with one file per line, and
  // as a Failed command status.
  if (!failures.empty()) {
    std::string message = "These files could not be written:";
    for (const std::string& failure : failures) message += "\n" + failure;
    frontEnd_.Alert(message);
    view_.SetCommandStatus(host::CommandStatus::Failed);
  }
  return true;
}

bool Host::ItemVisible(const MenuItemNode& item) { return !item.visible || Call(item.visible, item.visibleData); }

void Host::InstallInto(host::AcquiredTables& tables) {
  // Each call takes a fresh tag, and every entry of versions is set to kHostTableVersion.
  tables.extension = NewExtensionID();
  core_.AddExtension(tables.extension);
  tables.core = &core_;
  tables.support = &support_;
  tables.supportVersion = kHostTableVersion;
  tables.cos = &cos_;
  tables.pdModel = &pdModel_;
  tables.pdfEditWrite = &pdfEditWrite_;
  tables.pdfEditRead = &pdfEditRead_;
  tables.pdSysFont = &pdSysFont_;
  tables.pagePDEContent = &pagePDEContent_;
  tables.view = &view_;
  tables.pdsWrite = &pdsWrite_;
  tables.pdsRead = &pdsRead_;
  tables.win = &win_;
  tables.extra = &extra_;
  tables.pdMetadata = &pdMetadata_;
  tables.forms = &forms_;
  for (std::uint32_t& version : tables.versions) version = kHostTableVersion;
}

}  // namespace tessarin::app
