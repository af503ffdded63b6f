// "Flatten Form Fields...": the file list, then for each file its form
// fields and other annotations drawn into the pages and the form removed
// (CAcrobatDoc::FlattenFormFields), saved as a new file beside the input
// with ".flattened.pdf" added to its full name. The inputs themselves are
// never written, whatever the list's instruction text says: the closing
// note tells where the copies are.
//
// A file that does not open or whose form may not be changed or cannot be
// flattened is skipped (logged); a failed save shows the host's reason and
// the next file goes on. The command's status: succeeded when every file
// was flattened, failed when none was, partial otherwise; refused when the
// list was cancelled.
#pragma once

#include <string>

namespace tessarin {

void FlattenFormFieldsCommand();

// The path of the flattened copy of input: input + ".flattened.pdf".
std::string FlattenedCopyPath(const std::string& input);

}  // namespace tessarin
