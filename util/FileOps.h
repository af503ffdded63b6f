// File operations on the local file system. Paths are UTF-8 with '/'
// separators. Results report failure; nothing here shows a message or throws.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

// True when anything (file, folder, even a dangling link) is at path.
bool FileExists(const std::string& path);

// Copies a regular file, replacing an existing target. On failure false and
// the system's error code (errno) in error; 0 on success. A copy that fails
// part-way (a full disk) leaves no target behind.
bool CopyFileLong(const std::string& from, const std::string& to, int& error);
// Moves or renames; a file may move to another volume (copy, then delete;
// a copy that fails leaves the source and no target).
// Fails with EEXIST when something is at the target, leaving both alone.
bool MoveFileLong(const std::string& from, const std::string& to, int& error);
// Moves, replacing an existing target, across volumes too. An existing
// target is only replaced once the new data are on disk; the target is made
// durable (with its folder entry) by the job's pass at its end.
bool MoveFileReplace(const std::string& from, const std::string& to, int& error);
// A free name beside target (in its folder) for a file that is to become
// target once written whole: hidden, in the form the host's own saves use,
// so that a process killed while writing leaves nothing a user would take
// for an output, and a later save into the folder clears it away. Empty
// when no free name was found.
std::string TemporaryPathBeside(const std::string& target);
// Writes content to a file beside path and moves it onto path: the file
// appears whole, replacing what was there, or not at all. On failure false
// and the system's error code in error.
bool WriteFileWhole(const std::string& path, const std::string& content, int& error);
// Deletes one file (not a folder).
bool DeleteFileLong(const std::string& path);
// Creates the file, truncating an existing one, and closes it at once; true
// when both the open and the close succeed. Reserves a name just made unique.
bool CreateEmptyFile(const std::string& path);
// This platform has no short names: shortPath is path; true unless empty.
bool ShortPathOf(const std::string& path, std::string& shortPath);

// Creates the folder with every missing parent; true when it exists after.
bool CreateFolderTree(const std::string& path);

// Deletes a folder with everything in it (or a single file) without asking;
// symbolic links are removed, never followed. False when nothing was at path
// or something could not be deleted.
bool DeleteFolderTree(const std::string& path);
// Renames a folder; fails when something is at the target.
bool RenameFolder(const std::string& from, const std::string& to);
// Copies one file, replacing an existing target.
bool ShellCopyFile(const std::string& from, const std::string& to);

// Appends to list the path (folder + '/' + name) of every file in folder whose
// name ends in "." + extension, compared case-insensitively ("*" takes every
// file). Skips names beginning with '.' and paths already in list. Files of a
// folder come before those of its subfolders; entries are sorted by name
// within each folder; recursion, depth first, does not follow symbolic links
// to folders. Nothing happens when folder is not a folder.
void CollectFiles(const std::string& folder, const std::string& extension,
                  std::vector<std::string>& list, bool recursive);

}  // namespace tessarin
