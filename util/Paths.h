// Taking paths apart and building them. The separator is '/'. Apart from the
// unique-name functions, which look at the disk, these are pure string
// operations and cost one pass over the path.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessarin {

// Characters that may not stand in a file name, besides '\\' (kept apart so
// the dialogs that check typed names can show this set as it is).
inline constexpr std::string_view kInvalidFileNameCharacters = "\"/*?<>:|\t\n\r";

// Paths longer than this count as long.
inline constexpr std::size_t kMaxShortPathLength = 259;
// MakeValidFileName keeps at most this many code points.
inline constexpr std::size_t kMaxValidFileNameLength = 240;

// The text after the last '.', when that dot stands after the last '/';
// otherwise empty. Without the dot.
std::string ExtensionOf(std::string_view path);
// The text before the last '.' anywhere in the path (a dot in a folder name
// counts); the whole path when there is no dot.
std::string RemoveExtension(std::string_view path);
// The text after the last '/'; the whole path when there is none.
std::string FileNameOf(std::string_view path);
// FileNameOf(path) without its last '.' and what follows.
std::string FileTitleOf(std::string_view path);
// The text up to and including the last '/'; without a '/', the path with
// '/' appended; empty for an empty path.
std::string FolderOf(std::string_view path);
// Replaces the extension (see ExtensionOf) by ext and returns true; when the
// path has none, appends '.' and ext and returns false.
bool ChangeExtension(std::string& path, std::string_view ext);
// Appends '/' unless the path ends in one; false (unchanged) for an empty path.
bool EnsureTrailingSeparator(std::string& path);
// True for "//server/share/..." paths.
bool IsNetworkPath(std::string_view path);
// Unless a network path, replaces each "//" by "/" (one pass, left to right).
void CollapseSeparators(std::string& path);
// Extended-length form for the system's file calls; this platform needs no
// prefix, so the path comes back as it is.
std::string MakeLongPath(std::string_view path);

// Cuts the name to kMaxValidFileNameLength code points, then replaces bad
// characters (the invalid set, '\\', non-printable characters, bytes that are
// not UTF-8) by '_', scanning backwards so that a run of bad characters and
// any '_' right after it become one '_'. True when no character was bad.
bool MakeValidFileName(std::string& name);

// A name taken from a document or an archive made safe as one file name
// inside a folder: valid (MakeValidFileName), without trailing white space,
// whenEmpty when nothing is left, never hidden ("Unnamed" put in front of a
// leading '.', so ".txt" becomes "Unnamed.txt"), and short enough in bytes for
// the file system with room for a unique-name number; a shortened name keeps
// a short extension.
std::string SafeFileName(const std::string& name, const std::string& whenEmpty);

enum class UniqueNameStyle {
  Underscore,   // "name_1.ext"
  Parenthesis,  // "name (1).ext"
  Counter,      // "name1.ext"
};

// When something exists at path, replaces it by the first free numbered
// candidate (n = 1, 2, ...); a name without extension gets the number at its
// end ("name_1"). One existence check per candidate. Always true. With
// next, the numbering starts at *next and *next is left past the number
// taken: a caller naming many files alike in one folder resumes the search
// instead of checking every earlier number again.
bool MakeUniqueFileName(std::string& path, UniqueNameStyle style, int* next = nullptr);
// Strips one trailing '/', numbers the folder "folder_n" until nothing exists
// at the candidate, and returns it with a trailing '/'.
void MakeUniqueFolderName(std::string& folder);

// The first of path, then its numbered candidates, for which taken answers
// false: the names the two functions above choose when taken tells what
// exists (folder: numbered as MakeUniqueFolderName numbers, no trailing '/').
std::string FirstFreeName(const std::string& path, UniqueNameStyle style, bool folder,
                          const std::function<bool(const std::string&)>& taken);

// A shard of a distributed run writes into a folder that other shards fill
// at the same time: what exists there says nothing about the names a single
// run would choose. While one is installed, it is asked first and told what
// was chosen otherwise.
class UniqueNameOracle {
 public:
  virtual ~UniqueNameOracle() = default;
  // True with chosen set when the name for path is decided beforehand.
  virtual bool Decide(const std::string& path, bool folder, std::string& chosen) = 0;
  virtual void Chosen(const std::string& path, bool folder, UniqueNameStyle style, const std::string& chosen) = 0;
};
// Null uninstalls; the caller keeps it alive while installed.
void SetUniqueNameOracle(UniqueNameOracle* oracle);

}  // namespace tessarin
