// "Find and Delete Duplicate Pages...": on the viewer's document, the
// comparison options, the search, the review of the duplicates found and the
// deletion of the pages left ticked.
#pragma once

namespace tessarin {

// Tells the user and reports a failed command when there is no document,
// page deletion is not permitted or the document has one page. Cancelling
// a dialog reports a refused command, a cancelled or failed search a failed
// one, both without a message. Finding no duplicate is a success.
void FindDuplicatePagesCommand();

}  // namespace tessarin
