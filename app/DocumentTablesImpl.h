// The document tables. Their operations arrive with the document services;
// the tables are offered from the start so that plug-ins can acquire them.
#pragma once

#include "app/CosTableImpl.h"
#include "app/PDModelTableImpl.h"
#include "host/DocumentTables.h"

namespace tessarin::app {

class PDFEditWriteTableImpl : public host::PDFEditWriteTable {};
class PDFEditReadTableImpl : public host::PDFEditReadTable {};
class PDSysFontTableImpl : public host::PDSysFontTable {};
class PagePDEContentTableImpl : public host::PagePDEContentTable {};
class PDSWriteTableImpl : public host::PDSWriteTable {};
class PDSReadTableImpl : public host::PDSReadTable {};
class PDMetadataTableImpl : public host::PDMetadataTable {};
class FormsTableImpl : public host::FormsTable {};

}  // namespace tessarin::app
