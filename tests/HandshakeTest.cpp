// The handshake against hosts that withhold tables or versions, and the real
// module loaded as the host program loads it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "app/pdf/CosTableImpl.h"
#include "app/pdf/DocumentTablesImpl.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/services/CoreTableImpl.h"
#include "app/services/ExtraTableImpl.h"
#include "app/services/SupportTableImpl.h"
#include "app/services/ViewTableImpl.h"
#include "app/services/WinTableImpl.h"
#include "host/Handshake.h"
#include "plugin/Handshake.h"
#include "plugin/frame/CTessarinApp.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

// A host offering chosen tables at chosen versions; its support table tells
// versions only when asked to.
struct ScriptedHost {
  // Members are built in declaration order, so core must come before the tables whose constructors
  // take it, and support must come before pdModel.
  app::CoreTableImpl core;
  app::SupportTableImpl support{core};
  app::CosTableImpl cos{core};
  app::PDModelTableImpl pdModel{core, support};
  app::PDFEditWriteTableImpl editWrite;
  app::PDFEditReadTableImpl editRead;
  app::PDSysFontTableImpl sysFont;
  app::PagePDEContentTableImpl pageContent;
  app::PDSWriteTableImpl pdsWrite;
  app::PDSReadTableImpl pdsRead;
  app::PDMetadataTableImpl metadata;
  app::ExtraTableImpl extra;
  // The view and win tables of the real host serve as well as any here.
  host::AcquiredTables& real = testing::UseRealHost();

  // Maps each name the handshake asks the core table for to the object offered under it. Being a
  // std::map, it is walked in name order, not in request order.
  std::map<std::string, host::HostTable*> Tables() {
    return {{"Core", &core},           {"AcroSupport", &support}, {"Cos", &cos},
            {"PDModel", &pdModel},     {"PDFEditWrite", &editWrite}, {"PDFEditRead", &editRead},
            {"PDSysFont", &sysFont},   {"PagePDEContent", &pageContent}, {"AcroView", real.view},
            {"PDSWrite", &pdsWrite},   {"PDSRead", &pdsRead},     {"Win", real.win},
            {"ASExtra", &extra},       {"PDMetadata", &metadata}};
  }

  // Offers one table through the core table. When tellsVersion is set, the support table also
  // records its version, so the handshake can be told the version instead of finding it. An
  // unknown name makes at() throw std::out_of_range.
  void Offer(const std::string& name, std::uint32_t version, bool tellsVersion) {
    host::HostTable* table = Tables().at(name);
    core.OfferTable(name, table, version);
    if (tellsVersion) support.RegisterTableVersion(table, version);
  }

  void OfferAll(std::uint32_t version, bool tellsVersion) {
    for (const auto& [name, table] : Tables()) Offer(name, version, tellsVersion);
  }
};

// Every table, the support table included, is offered and reported at 0x90000, so each acquired
// version must equal it.
TEST(HandshakeTest, ModernHostGivesEveryTableItsReportedVersion) {
  ScriptedHost host;
  host.OfferAll(0x90000, true);
  host::AcquiredTables tables;
  ASSERT_TRUE(AcquireHostTables(host.core, tables));
  EXPECT_EQ(tables.supportVersion, 0x90000u);
  for (std::uint32_t version : tables.versions) EXPECT_EQ(version, 0x90000u);
  EXPECT_EQ(tables.pdMetadata, &host.metadata);
}

// Every table but PDMetadata is offered. The first twelve versions are filled in before the
// failure, the thirteenth stays 0 and no metadata pointer is kept.
TEST(HandshakeTest, MissingLastTableFailsAfterTheTwelveBefore) {
  ScriptedHost host;
  for (const auto& [name, table] : host.Tables())
    if (name != "PDMetadata") host.Offer(name, 0x90000, true);
  host::AcquiredTables tables;
  EXPECT_FALSE(AcquireHostTables(host.core, tables));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(tables.versions[i], 0x90000u) << kTableRequests[i].name;
  EXPECT_EQ(tables.versions[12], 0u);
  EXPECT_EQ(tables.pdMetadata, nullptr);
}

TEST(HandshakeTest, UnreportedVersionsComeFromTheKnownVersionWalk) {
  ScriptedHost host;
  // Tables are offered without reporting versions. Only the support table then reports its own, so
  // the versions of the others must be found.
  host.OfferAll(0x90000, false);
  host.support.RegisterTableVersion(&host.support, 0x90000);
  // Offered again at a lower version than the rest; the walk is expected to find exactly 0x40005.
  host.Offer("PDSysFont", 0x40005, false);
  host::AcquiredTables tables;
  ASSERT_TRUE(AcquireHostTables(host.core, tables));
  EXPECT_EQ(tables.versions[5], 0x40005u);  // found by the walk
  // Found at their minimum, but the walk stops at once below it.
  EXPECT_EQ(tables.versions[1], 0x50001u);
}

TEST(HandshakeTest, NoSupportTableAtTheNewVersionFails) {
  ScriptedHost host;
  host.OfferAll(0x90000, true);
  // The support table is offered again at 0x70000, which the handshake refuses, so supportVersion
  // stays 0.
  host.Offer("AcroSupport", 0x70000, true);
  host::AcquiredTables tables;
  EXPECT_FALSE(AcquireHostTables(host.core, tables));
  EXPECT_EQ(tables.supportVersion, 0u);
}

TEST(HandshakeTest, HandshakeRequiresItsOwnVersion) {
  ScriptedHost host;
  host.OfferAll(0x90000, true);
  host::HandshakeRecord record;
  record.handshakeVersion = host::kHandshakeVersion;
  record.coreTable = &host.core;
  // The caller's version 0x10000 is refused, then a record claiming 0x30000 is refused. Below, the
  // callbacks record is refused at 0x10000 too.
  EXPECT_FALSE(Handshake(0x10000, &record));
  record.handshakeVersion = 0x30000;
  EXPECT_FALSE(Handshake(host::kHandshakeVersion, &record));
  host::HandshakeCallbacksRecord callbacks;
  callbacks.handshakeVersion = 0x10000;
  EXPECT_FALSE(FillHandshakeCallbacks(callbacks));
}

TEST(HandshakeTest, ModuleAnswersTheSmallerHandshakeVersion) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps the
  // module's symbols out of the global scope.
  void* module = dlopen(TESSARIN_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto plugInMain = reinterpret_cast<host::PlugInMainProc>(dlsym(module, "PlugInMain"));
  ASSERT_NE(plugInMain, nullptr);
  struct Case {
    std::uint32_t offered;
    std::uint32_t accepted;
  };
  // The accepted version is the smaller of the offered one and 0x20000: offering 0x30000 gets
  // 0x20000, and offering 0x10000 gets 0x10000.
  for (Case c : {Case{0x30000, 0x20000}, Case{0x10000, 0x10000}, Case{0x20000, 0x20000}}) {
    std::uint32_t accepted = 0;
    host::HandshakeProc handshake = nullptr;
    EXPECT_TRUE(plugInMain(c.offered, &accepted, &handshake));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_NE(handshake, nullptr);
  }
  // Nothing but the entry point is exported.
  EXPECT_EQ(dlsym(module, "_ZN8tessarin9HandshakeEjPN4host15HandshakeRecordE"), nullptr);
  dlclose(module);
}

TEST(HandshakeTest, HostWithoutHelpMenuStillGetsTheCommandsAndAbout) {
  std::ostringstream out, err;
  app::CliFrontEnd frontEnd(out, err, app::Answer::No, false, false);
  // The host is given only these two menus and no help menu, so the help item must be left out
  // while the other items are still added.
  app::Host host(frontEnd, {"Extensions", "AboutExtensions"});
  std::string error;
  ASSERT_TRUE(host.LoadPlugIn(TESSARIN_MODULE, error)) << error;
  EXPECT_NE(host.Menus().FindItem("ZLQN:TessarinExtract"), nullptr);
  EXPECT_NE(host.Menus().FindItem("ZLQN:AboutTessarin"), nullptr);
  EXPECT_EQ(host.Menus().FindItem("ZLQN:TessarinHelp"), nullptr);
  host.UnloadPlugIn();
}

TEST(HandshakeTest, HelpFileReplacesTheExactCaseModuleExtension) {
  // Only an extension of exactly .API is swapped for .CHM; a lower-case .api is returned
  // unchanged.
  EXPECT_EQ(HelpFileForModule("/opt/t/Tessarin.API"), "/opt/t/Tessarin.CHM");
  EXPECT_EQ(HelpFileForModule("/opt/t/Tessarin.api"), "/opt/t/Tessarin.api");
}

}  // namespace
}  // namespace tessarin
