// The document tables. Those with operations have their own headers; the
// others (structure, metadata) arrive with the features that use them.
#pragma once

#include "host/CosTable.h"
#include "host/FormsTable.h"
#include "host/HostTypes.h"
#include "host/PDFEditReadTable.h"
#include "host/PDFEditWriteTable.h"
#include "host/PDModelTable.h"
#include "host/PDSysFontTable.h"
#include "host/PagePDEContentTable.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class PDSWriteTable : public HostTable {};
class PDSReadTable : public HostTable {};
class PDMetadataTable : public HostTable {};

}  // namespace host
#pragma GCC visibility pop
