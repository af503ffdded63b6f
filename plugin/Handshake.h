// The handshake in which the plug-in acquires the host's function tables.
#pragma once

#include <cstdint>

#include "host/Handshake.h"
#include "host/Tables.h"

namespace tessarin {

constexpr std::uint32_t kSupportTableVersion = 0x60000;
constexpr std::uint32_t kNewSupportTableVersion = 0x80000;
constexpr std::uint32_t kFormsTableVersion = 0x10002;
constexpr const char* kExtensionName = "ZLQN:Tessarin";

// Versions to try, highest first, when the host cannot tell a table's version.
inline constexpr std::uint32_t kKnownVersions[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                                   0x20003, 0x20002, 0x20001};

// The 13 required tables in the order they are requested.
struct TableRequest {
  const char* name;
  std::uint32_t minimumVersion;
};
inline constexpr TableRequest kTableRequests[13] = {
    {"Core", 0x50000},         {"Cos", 0x60000},        {"PDModel", 0x60000},     {"PDFEditWrite", 0x60000},
    {"PDFEditRead", 0x60000},  {"PDSysFont", 0x40000},  {"PagePDEContent", 0x60000}, {"AcroView", 0x60000},
    {"PDSWrite", 0x60000},     {"PDSRead", 0x60000},    {"Win", 0x50000},         {"ASExtra", 0x60000},
    {"PDMetadata", 0x60000}};

// Acquires the support table, then the 13 tables in order, into tables.
// Stops at the first table it cannot obtain and answers false. Host errors
// raised on the way answer false too.
bool AcquireHostTables(host::CoreTable& core, host::AcquiredTables& tables);

// The handshake function handed to the host by PlugInMain.
bool Handshake(std::uint32_t handshakeVersion, host::HandshakeRecord* record);

// Fills the host's record with the extension's name and its four life-cycle
// callbacks; false unless the record's version is the handshake version.
bool FillHandshakeCallbacks(host::HandshakeCallbacksRecord& record);

}  // namespace tessarin
