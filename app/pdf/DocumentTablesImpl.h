// The document tables. Their operations arrive with the document services;
// the tables are offered from the start so that plug-ins can acquire them.
#pragma once

#include "app/pdf/CosTableImpl.h"
#include "app/pdf/FormsTableImpl.h"
#include "app/pdf/PDFEditReadTableImpl.h"
#include "app/pdf/PDFEditWriteTableImpl.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/pdf/PagePDEContentTableImpl.h"
#include "app/pdf/fonts/PDSysFontTableImpl.h"
#include "host/DocumentTables.h"

namespace tessarin::app {

class PDSWriteTableImpl : public host::PDSWriteTable {};
class PDSReadTableImpl : public host::PDSReadTable {};
class PDMetadataTableImpl : public host::PDMetadataTable {};

}  // namespace tessarin::app
