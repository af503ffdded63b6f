/*
 * Checks that OCR language data is installed and runs recognition jobs on worker threads, each
 * thread with one Engine of its own. Recognize passes RunJobBody a call into that thread's Engine.
 * The Engine restarts Tesseract only when the job's languages differ from those of its last
 * successful start, then draws the whole raster in gray into a reused buffer. It recognises that
 * image and turns each word into a host::Word whose quad the raster maps back to page space.
 * Unavailable is a separate static check of names and data folders, with no engine involved.
 */
#include "app/render/PageRecognizers.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>


namespace tessarin::app {
namespace {

// Where Debian's packages put the language data, newest first; a
// TESSDATA_PREFIX of the user's comes before them, as the engine reads it.
std::vector<std::filesystem::path> DataFolders() {
  std::vector<std::filesystem::path> folders;
  // An unset or empty TESSDATA_PREFIX adds nothing; a set one is tried both as the folder itself
  // and with tessdata under it.
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
    folders.emplace_back(prefix);
    folders.emplace_back(std::filesystem::path(prefix) / "tessdata");
  }
  folders.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
  folders.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
  return folders;
}

std::vector<std::string> SplitLanguages(const std::string& languages) {
  std::vector<std::string> names;
  std::string name;
  // The appended '+' closes the last name, so "eng+deu" gives eng and deu, while "" gives one
  // empty name and "eng++deu" an empty name in the middle; empty names then fail IsLanguageName.
  for (char c : languages + "+") {
    if (c != '+') {
      name += c;
    } else {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

bool IsLanguageName(const std::string& name) {
  // Only ASCII letters, digits and '_' pass, so a name cannot carry '/' or '.' into the path built
  // from it.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Debian names the pack of chi_sim "tesseract-ocr-chi-sim".
std::string PackageOf(const std::string& name) {
  std::string package = "tesseract-ocr-";
  for (char c : name) package += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return package;
}

struct TextDeleter {
  // GetUTF8Text hands back an array made with new[], which the caller frees.
  void operator()(char* text) const { delete[] text; }
};

}  // namespace

std::string PageRecognizers::Unavailable(const std::string& languages) {
  const std::vector<std::string> names = SplitLanguages(languages);
  for (const std::string& name : names) {
    // The first bad name refuses the whole string, quoted as given.
    if (!IsLanguageName(name)) return "\"" + languages + "\" is not a list of OCR languages such as eng+deu.";
    // With the error_code overload, a folder that cannot be read counts as not holding the file,
    // instead of throwing.
    std::error_code error;
    const std::vector<std::filesystem::path> folders = DataFolders();
    const bool found = std::any_of(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
      return std::filesystem::is_regular_file(folder / (name + ".traineddata"), error);
    });
    if (!found)
      return "The OCR language " + name + " is not installed. Install the package " + PackageOf(name) + ".";
  }
  return {};
}

// One thread's engine, started again only when the languages change.
class PageRecognizers::Engine {
 public:
  bool Recognize(Job& job) {
    if (!Start(job.languages, job.error)) return false;
    const MuPdfPages::Raster& raster = *job.raster;
    const int width = raster.Width();
    const int height = raster.Height();
    // The buffer is kept between pages; a page of the same size reuses its memory.
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!raster.DrawRows(0, height, pixels_.data(), job.error)) return false;
    // One byte per pixel and width bytes per row, the layout DrawRows fills.
    api_.SetImage(pixels_.data(), width, height, 1, width);
    // The dpi is truncated: 299.9 gives 299.
    api_.SetSourceResolution(static_cast<int>(job.dpi));
    if (api_.Recognize(nullptr) != 0) {
      job.error = "The page's text cannot be recognised.";
      return false;
    }
    const std::unique_ptr<tesseract::ResultIterator> words(api_.GetIterator());
    job.words.clear();
    // Without an iterator the job still succeeds, with no words.
    if (words) ReadWords(*words, raster, job.words);
    api_.Clear();
    return true;
  }

 private:
  bool Start(const std::string& languages, std::string& error) {
    // started_ is dropped before Init, so a failed start forces a new Init on the next job even
    // for the same languages.
    if (started_ && languages == languages_) return true;
    started_ = false;
    if (api_.Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
      error = "The OCR engine cannot start with the languages " + languages + ".";
      return false;
    }
    api_.SetPageSegMode(tesseract::PSM_AUTO);
    started_ = true;
    languages_ = languages;
    return true;
  }

  static void ReadWords(tesseract::ResultIterator& it, const MuPdfPages::Raster& raster,
                        std::vector<host::Word>& words) {
    constexpr auto kWord = tesseract::RIL_WORD;
    do {
      const std::unique_ptr<char, TextDeleter> text(it.GetUTF8Text(kWord));
      int left = 0, top = 0, right = 0, bottom = 0;
      // Empty words and words without a box are skipped; continue in a do-while still goes on to
      // the Next test.
      if (!text || !*text || !it.BoundingBox(kWord, &left, &top, &right, &bottom)) continue;
      host::Word& word = words.emplace_back();
      word.text = text.get();
      word.quads.push_back(raster.PageQuad(left, top, right, bottom));
      word.attributes = it.IsAtFinalElement(tesseract::RIL_TEXTLINE, kWord) ? host::kWordLastOfLine
                                                                              : host::kWordSpaceAfter;
    } while (it.Next(kWord));
    // The page's last word always ends a line.
    if (!words.empty()) words.back().attributes = host::kWordLastOfLine;
  }

  tesseract::TessBaseAPI api_;
  bool started_ = false;
  std::string languages_;
  std::vector<std::uint8_t> pixels_;
};

// Each thread calls Recognize with a job and that thread's own Engine.
PageRecognizers::PageRecognizers(int threads) : threads_(threads, &PageRecognizers::Recognize) {}

PageRecognizers::~PageRecognizers() = default;

void PageRecognizers::Recognize(Job& job, Engine& engine) noexcept {
  RunJobBody(job, [&job, &engine] { return engine.Recognize(job); });
}

}  // namespace tessarin::app
