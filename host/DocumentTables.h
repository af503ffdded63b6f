// The document tables. "Cos" and "PDModel" have their own headers; the
// operations of the others (page content, fonts, structure, metadata, forms)
// arrive with the features that use them.
#pragma once

#include "host/CosTable.h"
#include "host/HostTypes.h"
#include "host/PDModelTable.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class PDFEditWriteTable : public HostTable {};
class PDFEditReadTable : public HostTable {};
class PDSysFontTable : public HostTable {};
class PagePDEContentTable : public HostTable {};
class PDSWriteTable : public HostTable {};
class PDSReadTable : public HostTable {};
class PDMetadataTable : public HostTable {};
class FormsTable : public HostTable {};

}  // namespace host
#pragma GCC visibility pop
