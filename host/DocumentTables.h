// The document tables: object model, pages, page content, fonts, structure,
// metadata and forms. Their operations land with the document services; the
// tables exist from the start so that the handshake acquires all of them.
#pragma once

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class CosTable : public HostTable {};
class PDModelTable : public HostTable {};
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
