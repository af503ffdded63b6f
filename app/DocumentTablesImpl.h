// The document tables. Their operations arrive with the document services;
// the tables are offered from the start so that plug-ins can acquire them.
#pragma once

#include "app/CosTableImpl.h"
#include "app/FormsTableImpl.h"
#include "app/PDFEditReadTableImpl.h"
#include "app/PDFEditWriteTableImpl.h"
#include "app/PDSysFontTableImpl.h"
#include "app/PagePDEContentTableImpl.h"
#include "app/PDModelTableImpl.h"
#include "host/DocumentTables.h"

namespace tessarin::app {

class PDSWriteTableImpl : public host::PDSWriteTable {};
class PDSReadTableImpl : public host::PDSReadTable {};
class PDMetadataTableImpl : public host::PDMetadataTable {};

}  // namespace tessarin::app
