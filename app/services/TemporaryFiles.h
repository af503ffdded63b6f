// The temporary files a save writes beside its target before renaming them
// onto it: ".<name>.~tessarin-<16 hex digits>.tmp", hidden, and marked so
// that no file of a user's matches. While the save runs, its temporary file
// is open and locked (flock); a process killed mid-save leaves it behind
// unlocked, and the next save into that folder by a later process removes
// it.
#pragma once

#include <string>
#include <string_view>

namespace tessarin::app {

// Creates a new, empty temporary file beside target (in target's folder)
// with the given mode (less the umask), open for writing (and reading with
// readable), locked. Answers its descriptor and sets path; -1 with errno set
// when it cannot.
int CreateTemporaryBeside(const std::string& target, unsigned mode, std::string& path, bool readable = false);

// True for a file name of the form above.
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files left in folder by earlier runs: regular files
// whose names IsTemporaryFileName accepts, last modified before this process
// started (less two seconds for the coarse start time the system gives),
// and locked by no one. Looks at each folder once per process, so a batch of
// saves into one folder reads it once. Problems are ignored: a file that
// cannot be removed stays.
void RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace tessarin::app
