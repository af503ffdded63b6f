/*
 * Splits and rebuilds '/'-separated paths as plain strings, makes names usable as file names and
 * picks unused numbered names. MakeValidFileName decodes a name into per-character byte slices
 * marked bad or not, then rebuilds it backwards to merge runs of replacements; SafeFileName builds
 * on it. The unique-name functions share the file-scope oracle set by SetUniqueNameOracle: when
 * installed it is asked first and, when it decides nothing, told the name chosen from FileExists
 * checks. FirstFreeName numbers the same way against a caller's predicate.
 */
#include "util/Paths.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "util/FileOps.h"
#include "util/ModuleLocale.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr char kSeparator = '/';

// The last '.' is kept only when no '/' follows it: "a.b/c" gives npos, so a dot in a folder name
// is never taken as the extension dot.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  const std::size_t slash = path.rfind(kSeparator);
  return (slash == std::string_view::npos || dot > slash) ? dot : std::string_view::npos;
}

// Printability follows the C library's Unicode tables, independent of the
// process locale; without them only control characters count as unprintable.
bool IsPrintable(char32_t cp) {
  // Made on the first call and kept for the module's life; when newlocale returns null, the
  // fallback below is used.
  static const ModuleLocale unicode(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)));
  if (unicode.get()) return iswprint_l(static_cast<wint_t>(cp), unicode.get()) != 0;
  // The fallback counts C0 controls (below 0x20), DEL and C1 controls (0x7F to 0x9F) as
  // unprintable and lets every other code point pass.
  return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
}

bool IsBadCharacter(char32_t cp, bool wellFormed) {
  // cp is not looked at when the bytes were ill-formed.
  if (!wellFormed) return true;
  // The invalid set is ASCII only; the cp < 0x80 test comes first because the cast to char would
  // otherwise map a wider code point onto an ASCII byte.
  if (cp == '\\' || (cp < 0x80 && kInvalidFileNameCharacters.find(static_cast<char>(cp)) !=
                                      std::string_view::npos)) {
    return true;
  }
  return !IsPrintable(cp);
}

// One decoded character: its bytes, a view into the name being split (so that name must stay
// unchanged while these are used), and whether it must be replaced.
struct NameCharacter {
  std::string_view bytes;
  bool bad = false;
};

// At most kMaxValidFileNameLength characters; an ill-formed byte run is one
// bad character, so a cut never falls inside a sequence.
std::vector<NameCharacter> SplitName(std::string_view name) {
  std::vector<NameCharacter> characters;
  char32_t cp = 0;
  // Stops after kMaxValidFileNameLength entries; the bytes after that are dropped, which is the
  // cut MakeValidFileName makes.
  for (std::size_t pos = 0; pos < name.size() && characters.size() < kMaxValidFileNameLength;) {
    const std::size_t start = pos;
    // The decoder advances pos, so the slice from start to pos is exactly the bytes consumed for
    // one character or one ill-formed run.
    const bool wellFormed = NextUtf8CodePoint(name, pos, cp);
    characters.push_back({name.substr(start, pos - start), IsBadCharacter(cp, wellFormed)});
  }
  return characters;
}

// Appends n to base in the chosen style, then the extension: base "a", ext "pdf", n 2 gives
// "a_2.pdf", "a (2).pdf" or "a2.pdf".
std::string Numbered(const std::string& base, const std::string& ext, UniqueNameStyle style,
                     int n) {
  std::string candidate = base;
  switch (style) {
    case UniqueNameStyle::Underscore:
      candidate += "_" + std::to_string(n);
      break;
    case UniqueNameStyle::Parenthesis:
      candidate += " (" + std::to_string(n) + ")";
      break;
    case UniqueNameStyle::Counter:
      candidate += std::to_string(n);
      break;
  }
  if (!ext.empty()) candidate += "." + ext;
  return candidate;
}

}  // namespace

std::string ExtensionOf(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string RemoveExtension(std::string_view path) {
  // With no dot, rfind's npos used as a length keeps the whole path.
  return std::string(path.substr(0, path.rfind('.')));
}

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind(kSeparator);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileTitleOf(std::string_view path) { return RemoveExtension(FileNameOf(path)); }

std::string FolderOf(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t slash = path.rfind(kSeparator);
  // A bare name is taken as a folder: "docs" gives "docs/".
  if (slash == std::string_view::npos) return std::string(path) + kSeparator;
  return std::string(path.substr(0, slash + 1));
}

bool ChangeExtension(std::string& path, std::string_view ext) {
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) {
    path += '.';
    path += ext;
    return false;
  }
  // Everything after the dot is replaced: "a.txt" with "pdf" gives "a.pdf".
  path.replace(dot + 1, std::string::npos, ext);
  return true;
}

bool EnsureTrailingSeparator(std::string& path) {
  if (path.empty()) return false;
  if (path.back() != kSeparator) path += kSeparator;
  return true;
}

bool IsNetworkPath(std::string_view path) { return path.starts_with("//"); }

void CollapseSeparators(std::string& path) {
  if (IsNetworkPath(path)) return;
  std::string collapsed;
  collapsed.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    collapsed += path[i];
    // Only the second '/' of a pair is skipped, so "a///b" becomes "a//b".
    if (path[i] == kSeparator && i + 1 < path.size() && path[i + 1] == kSeparator) ++i;
  }
  path = std::move(collapsed);
}

std::string MakeLongPath(std::string_view path) { return std::string(path); }

bool MakeValidFileName(std::string& name) {
  const std::vector<NameCharacter> characters = SplitName(name);
  // Built from the end, so back() is the character that follows the one looked at.
  std::vector<std::string_view> reversed;
  bool clean = true;
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
    if (!it->bad) {
      reversed.push_back(it->bytes);
      continue;
    }
    clean = false;
    if (reversed.empty() || reversed.back() != "_") reversed.push_back("_");
  }
  std::string result;
  result.reserve(name.size());
  // Reading reversed backwards restores the order; the views point into name, so name is
  // overwritten only once the copy into result is complete.
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) result += *it;
  name = std::move(result);
  return clean;
}

namespace {
// Installed through SetUniqueNameOracle; null means the unique-name functions look only at the
// disk.
UniqueNameOracle* uniqueNameOracle = nullptr;
}  // namespace

void SetUniqueNameOracle(UniqueNameOracle* oracle) { uniqueNameOracle = oracle; }

std::string FirstFreeName(const std::string& path, UniqueNameStyle style, bool folder,
                          const std::function<bool(const std::string&)>& taken) {
  if (!taken(path)) return path;
  const std::string ext = folder ? std::string() : ExtensionOf(path);
  // An empty ext means no extension dot after the last '/', so the whole path is the base and the
  // number goes at its end.
  const std::string base = ext.empty() ? path : RemoveExtension(path);
  for (int n = 1;; ++n) {
    // A folder is always numbered "_n" whatever style says: "out" gives "out_1", "out_2", and so
    // on.
    std::string candidate = folder ? path + "_" + std::to_string(n) : Numbered(base, ext, style, n);
    if (!taken(candidate)) return candidate;
  }
}

bool MakeUniqueFileName(std::string& path, UniqueNameStyle style, int* next) {
  std::string decided;
  // A decided name is taken as it is, without a disk check, and Chosen is not called for it.
  if (uniqueNameOracle && uniqueNameOracle->Decide(path, false, decided)) {
    path = std::move(decided);
    return true;
  }
  // Copied before path is replaced, so Chosen receives both the requested and the chosen name.
  const std::string requested = path;
  if (FileExists(path)) {
    const std::string ext = ExtensionOf(path);
    const std::string base = ext.empty() ? path : RemoveExtension(path);
    std::string candidate;
    // max turns a stored *next of 0 or below into 1, so no candidate is numbered 0 or negative.
    int n = next ? std::max(*next, 1) : 1;
    for (;; ++n) {
      candidate = Numbered(base, ext, style, n);
      if (!FileExists(candidate)) break;
    }
    // *next changes only when the requested path existed: *next 3 with name_3 taken and name_4
    // free gives path name_4 and *next 5.
    if (next) *next = n + 1;
    path = std::move(candidate);
  }
  // Called also when the requested name was free; chosen then equals requested.
  if (uniqueNameOracle) uniqueNameOracle->Chosen(requested, false, style, path);
  return true;
}

void MakeUniqueFolderName(std::string& folder) {
  // Only one trailing '/' is removed; the oracle and the candidates see the name without it.
  if (!folder.empty() && folder.back() == kSeparator) folder.pop_back();
  std::string decided;
  if (uniqueNameOracle && uniqueNameOracle->Decide(folder, true, decided)) {
    // A decided name gets the trailing '/' the same way as one chosen from the disk.
    folder = decided + kSeparator;
    return;
  }
  std::string candidate = folder;
  // Numbering starts at 1 on every call: with "out" existing and "out_1" free the result is
  // "out_1/".
  for (int n = 1; FileExists(candidate); ++n) candidate = folder + "_" + std::to_string(n);
  if (uniqueNameOracle) uniqueNameOracle->Chosen(folder, true, UniqueNameStyle::Underscore, candidate);
  folder = candidate + kSeparator;
}

std::string SafeFileName(const std::string& name, const std::string& whenEmpty) {
  // Linux refuses longer names (bytes, not characters); the rest is room for
  // the "_%d" of a unique name.
  constexpr std::size_t kMaxFileNameBytes = 255;
  constexpr std::size_t kUniqueSuffixRoom = 12;
  std::string clean = name;
  MakeValidFileName(clean);
  while (!clean.empty() && std::isspace(static_cast<unsigned char>(clean.back()))) clean.pop_back();
  // whenEmpty is used as given, without validation.
  if (clean.empty()) clean = whenEmpty;
  if (!clean.empty() && clean.front() == '.') clean = "Unnamed" + clean;
  // The limit is 255 - 12 = 243 bytes.
  if (clean.size() > kMaxFileNameBytes - kUniqueSuffixRoom) {
    const std::string ext = ExtensionOf(clean);
    // The extension with its dot is kept only when that is under 32 bytes; a longer extension is
    // cut along with the rest.
    const std::size_t keep = ext.size() + 1 < 32 ? ext.size() + 1 : 0;
    std::string title = clean.substr(0, clean.size() - keep);
    // cut starts at 243 minus the kept bytes and steps back over UTF-8 continuation bytes
    // (10xxxxxx), so a character is never split: a 300-byte name ending in ".pdf" keeps 4 bytes
    // and at most 239 bytes of title.
    std::size_t cut = kMaxFileNameBytes - kUniqueSuffixRoom - keep;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    clean = title.substr(0, cut) + clean.substr(clean.size() - keep);
  }
  return clean;
}

}  // namespace tessarin
