// "Find and Delete Duplicate Pages...": on the viewer's document, the
// comparison options, the search, the review of the duplicates found and the
// deletion of the pages left ticked.
#pragma once

#include "dedup/CDuplicatePagesOptions.h"

namespace tessarin {

// Tells the user and reports a failed command when there is no document,
// page deletion is not permitted or the document has one page. Cancelling
// a dialog reports a refused command, a cancelled or failed search a failed
// one, both without a message. Finding no duplicate is a success. options
// are the stored ones: the dialog starts from them and keeps its choices
// there on OK.
void FindDuplicatePagesCommand(CDuplicatePagesOptions& options);

}  // namespace tessarin
