// The tables a plug-in acquired in its handshake, for every part of it to
// call. Filled by the handshake; empty pointers before it.
#pragma once

#include <cstdint>

#include "host/CoreTable.h"
#include "host/DocumentTables.h"
#include "host/ExtraTable.h"
#include "host/SupportTable.h"
#include "host/ViewTable.h"
#include "host/WinTable.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

struct AcquiredTables {
  ExtensionID extension = nullptr;
  CoreTable* core = nullptr;
  SupportTable* support = nullptr;
  std::uint32_t supportVersion = 0;
  CosTable* cos = nullptr;
  PDModelTable* pdModel = nullptr;
  PDFEditWriteTable* pdfEditWrite = nullptr;
  PDFEditReadTable* pdfEditRead = nullptr;
  PDSysFontTable* pdSysFont = nullptr;
  PagePDEContentTable* pagePDEContent = nullptr;
  ViewTable* view = nullptr;
  PDSWriteTable* pdsWrite = nullptr;
  PDSReadTable* pdsRead = nullptr;
  WinTable* win = nullptr;
  ExtraTable* extra = nullptr;
  PDMetadataTable* pdMetadata = nullptr;
  FormsTable* forms = nullptr;  // may stay empty
  std::uint32_t versions[13] = {};
};

// The plug-in's one set of tables.
AcquiredTables& Tables();

}  // namespace host
#pragma GCC visibility pop
