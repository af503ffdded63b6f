/*
 * Runs the plug-in's handshake with the host. It checks the handshake version and records the
 * extension and the core table, then acquires the support table and the thirteen tables of
 * kTableRequests into host::Tables(). Each table is first taken at its minimum version and its
 * real version asked of the support table; otherwise the known versions are walked. Any failing
 * step makes the handshake answer false, and on success a callback is registered through which the
 * host later collects the lifecycle callbacks.
 */
#include "plugin/Handshake.h"

#include "plugin/Lifecycle.h"

namespace tessarin {
namespace {

struct Acquired {
  host::HostTable* table = nullptr;
  std::uint32_t version = 0;
};

// The walk over known versions, stopping at the first entry below minimum.
// Answers the hit, or no table with the entry at which the walk stopped.
Acquired WalkKnownVersions(host::CoreTable& core, host::ASAtom name, std::uint32_t minimum) {
  for (std::uint32_t entry : kKnownVersions) {
    // If the list held 9, 7 and 5 and the minimum were 7, the walk would try 9 and 7, then answer
    // no table with version 5.
    if (entry < minimum) return Acquired{nullptr, entry};
    if (host::HostTable* table = core.GetTable(name, entry)) return Acquired{table, entry};
  }
  // An exhausted list answers version 0, which AcquireHostTables treats as failure.
  return Acquired{};
}

Acquired AcquireTable(host::CoreTable& core, host::SupportTable* support, std::uint32_t supportVersion,
                      const TableRequest& request) {
  host::ASAtom name = core.AtomFromString(request.name);
  host::HostTable* direct = nullptr;
  // The direct request and the version query are used only with a support table of at least
  // kSupportTableVersion.
  if (supportVersion >= kSupportTableVersion && support) {
    direct = core.GetTable(name, request.minimumVersion);
    if (direct) {
      std::int32_t version = support->GetTableVersion(direct);
      // -1 is taken as no answer, and the walk is tried instead.
      if (version != -1) return Acquired{direct, static_cast<std::uint32_t>(version)};
    }
  }
  Acquired walked = WalkKnownVersions(core, name, request.minimumVersion);
  if (walked.table) return walked;
  // A table found directly but not by the walk keeps the version at which the walk stopped, or 0
  // when the list ran out, and 0 then fails the acquisition.
  if (direct) return Acquired{direct, walked.version};
  return Acquired{};
}

bool AcquireSupportTable(host::CoreTable& core, host::AcquiredTables& tables) {
  host::ASAtom name = core.AtomFromString("AcroSupport");
  auto* first = dynamic_cast<host::SupportTable*>(core.GetTable(name, kSupportTableVersion));
  std::uint32_t firstVersion = 0;
  if (first) {
    std::int32_t version = first->GetTableVersion(first);
    // A negative version counts as 0.
    firstVersion = version < 0 ? 0 : static_cast<std::uint32_t>(version);
  }
  host::SupportTable* newer = nullptr;
  std::uint32_t newerVersion = 0;
  if (first && firstVersion >= kSupportTableVersion) {
    // The newer table's version is asked of the first table.
    newer = dynamic_cast<host::SupportTable*>(core.GetTable(name, kNewSupportTableVersion));
    if (newer) {
      std::int32_t version = first->GetTableVersion(newer);
      newerVersion = version < 0 ? 0 : static_cast<std::uint32_t>(version);
    }
  } else {
    // Without a first table at or above kSupportTableVersion, the newer table comes only from
    // known versions at or above kNewSupportTableVersion.
    Acquired walked = WalkKnownVersions(core, name, kNewSupportTableVersion);
    newer = dynamic_cast<host::SupportTable*>(walked.table);
    newerVersion = walked.version;
  }
  if (!newer) {
    tables.support = nullptr;
    tables.supportVersion = 0;
    return false;
  }
  tables.support = newer;
  tables.supportVersion = newerVersion;
  return true;
}

template <class Table>
bool StoreAs(Table*& slot, host::HostTable* table) {
  slot = dynamic_cast<Table*>(table);
  return slot != nullptr;
}

// A table of the wrong kind under a known name is as good as none.
bool Store(host::AcquiredTables& tables, int index, host::HostTable* table) {
  // The index is the position in kTableRequests, so that array's order must match these cases;
  // case 0 replaces the core table taken from the handshake record.
  switch (index) {
    case 0: return StoreAs(tables.core, table);
    case 1: return StoreAs(tables.cos, table);
    case 2: return StoreAs(tables.pdModel, table);
    case 3: return StoreAs(tables.pdfEditWrite, table);
    case 4: return StoreAs(tables.pdfEditRead, table);
    case 5: return StoreAs(tables.pdSysFont, table);
    case 6: return StoreAs(tables.pagePDEContent, table);
    case 7: return StoreAs(tables.view, table);
    case 8: return StoreAs(tables.pdsWrite, table);
    case 9: return StoreAs(tables.pdsRead, table);
    case 10: return StoreAs(tables.win, table);
    case 11: return StoreAs(tables.extra, table);
    case 12: return StoreAs(tables.pdMetadata, table);
    default: return false;
  }
}

}  // namespace

bool AcquireHostTables(host::CoreTable& core, host::AcquiredTables& tables) {
  try {
    if (!AcquireSupportTable(core, tables)) return false;
    for (int i = 0; i < 13; ++i) {
      // This reads tables.support and supportVersion, so the support table must be acquired before
      // the loop.
      Acquired acquired = AcquireTable(core, tables.support, tables.supportVersion, kTableRequests[i]);
      tables.versions[i] = acquired.version;
      if (acquired.version == 0 || !Store(tables, i, acquired.table)) return false;
    }
  } catch (const host::HostError&) {
    return false;
  }
  return true;
}

bool Handshake(std::uint32_t handshakeVersion, host::HandshakeRecord* record) {
  // Both the argument and the record must carry kHandshakeVersion, and the record must hold a core
  // table.
  if (handshakeVersion != host::kHandshakeVersion || !record ||
      record->handshakeVersion != host::kHandshakeVersion || !record->coreTable)
    return false;
  host::AcquiredTables& tables = host::Tables();
  tables.extension = record->extensionID;
  // The record's core table is stored first; acquiring index 0 may replace it with the table found
  // under the core name.
  tables.core = record->coreTable;
  if (!AcquireHostTables(*record->coreTable, tables)) return false;
  try {
    record->handshakeCallbacks = tables.core->MakeCallback(tables.extension, [](void* clientData) {
      return FillHandshakeCallbacks(*static_cast<host::HandshakeCallbacksRecord*>(clientData));
    });
  } catch (const host::HostError&) {
    return false;
  }
  return true;
}

bool FillHandshakeCallbacks(host::HandshakeCallbacksRecord& record) {
  if (record.handshakeVersion != host::kHandshakeVersion) return false;
  host::AcquiredTables& tables = host::Tables();
  host::CoreTable& core = *tables.core;
  record.extensionName = core.AtomFromString(kExtensionName);
  record.exportTables = core.MakeCallback(tables.extension, [](void*) { return ExportTables(); });
  record.importReplaceAndRegister = core.MakeCallback(tables.extension, [](void*) { return ImportReplaceAndRegister(); });
  record.init = core.MakeCallback(tables.extension, [](void*) { return PluginInit(); });
  record.unload = core.MakeCallback(tables.extension, [](void*) { return PluginUnload(); });
  // A HostError from any MakeCallback leaves this function before accepted is set.
  record.accepted = true;
  return true;
}

}  // namespace tessarin
