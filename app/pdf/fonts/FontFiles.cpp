/*
 * Maps a font name a user picks to an installed TrueType file. The name is folded to lower-case
 * letters and digits and looked up in a fixed table of keys. The result is the first file of that
 * entry that exists on disk.
 */
#include "app/pdf/fonts/FontFiles.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace tessarin::app {
namespace {

constexpr char kLiberation[] = "/usr/share/fonts/truetype/liberation2/";
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";
constexpr char kNoto[] = "/usr/share/fonts/truetype/noto/";

struct FontChoice {
  const char* key;  // the name folded by Folded
  std::vector<std::string> files;
};

// Keeps only letters and digits, lower-cased: "Sans-Bold, 2" becomes "sansbold2". Each byte is
// read as unsigned char before the ctype calls.
std::string Folded(const std::string& name) {
  std::string key;
  for (unsigned char c : name)
    if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
  return key;
}

// The table is a function-local static built on the first call. The path strings before it are
// rebuilt on each call, but only that first build reads them.
const std::vector<FontChoice>& Choices() {
  const std::string sans = std::string(kLiberation) + "LiberationSans-";
  const std::string serif = std::string(kLiberation) + "LiberationSerif-";
  const std::string mono = std::string(kLiberation) + "LiberationMono-";
  const std::string carlito = "/usr/share/fonts/truetype/crosextra/Carlito-";
  // DejaVu Sans draws Arabic and Hebrew too, when Noto is missing.
  const std::string dejaVuSans = std::string(kDejaVu) + "DejaVuSans.ttf";
  static const std::vector<FontChoice> choices = {
      {"arial", {sans + "Regular.ttf"}},
      {"arialbold", {sans + "Bold.ttf"}},
      {"arialitalic", {sans + "Italic.ttf"}},
      {"arialbolditalic", {sans + "BoldItalic.ttf"}},
      {"arialblack", {sans + "Bold.ttf"}},
      {"arialnarrow", {sans + "Regular.ttf"}},
      {"helvetica", {sans + "Regular.ttf"}},
      {"impact", {sans + "Bold.ttf"}},
      {"calibri", {carlito + "Regular.ttf"}},
      {"calibribold", {carlito + "Bold.ttf"}},
      {"century", {serif + "Regular.ttf"}},
      {"timesnewroman", {serif + "Regular.ttf"}},
      {"timesnewromanbold", {serif + "Bold.ttf"}},
      {"times", {serif + "Regular.ttf"}},
      {"couriernew", {mono + "Regular.ttf"}},
      {"courier", {mono + "Regular.ttf"}},
      {"lucidaconsole", {std::string(kDejaVu) + "DejaVuSansMono.ttf"}},
      {"verdana", {dejaVuSans}},
      {"verdanabold", {std::string(kDejaVu) + "DejaVuSans-Bold.ttf"}},
      {"tahoma", {dejaVuSans}},
      {"adobearabicregular", {std::string(kNoto) + "NotoSansArabic-Regular.ttf", dejaVuSans}},
      {"adobehebrewregular", {std::string(kNoto) + "NotoSansHebrew-Regular.ttf", dejaVuSans}},
      {"adobethairegular", {std::string(kNoto) + "NotoSansThai-Regular.ttf"}},
      {"adobemingstdl", {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}},
  };
  return choices;
}

}  // namespace

std::string FontFileForName(const std::string& name) {
  const std::string key = Folded(name);
  for (const FontChoice& choice : Choices()) {
    // Only the first entry with an equal key counts, and its files are tried in order. A
    // filesystem error counts as a missing file. When none exists the result is empty, without
    // looking at later entries.
    if (key != choice.key) continue;
    for (const std::string& file : choice.files) {
      std::error_code error;
      if (std::filesystem::is_regular_file(file, error)) return file;
    }
    return {};
  }
  return {};
}

}  // namespace tessarin::app
