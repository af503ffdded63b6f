/*
 * Turns image files and HTML, XHTML or SVG files into PDF with MuPDF. MuPdfConverter makes one
 * fz_context on first use and keeps it. ConvertImage and ConvertMarkup each choose a writer
 * function, which does all MuPDF work inside one fz_try, copies any caught message into a fixed
 * buffer and answers false. The local Finish template runs that writer and removes the partial PDF
 * when it fails. Markup is first measured with MarkupDepth and refused when it nests too deep.
 * HTML reads its linked files through a folder archive that only resolves relative names within
 * the source's folder.
 */
#include "app/convert/MuPdfConverter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/convert/MarkupDepth.h"

extern "C" {
#include <mupdf/fitz.h>
}

// MuPDF reports errors with setjmp/longjmp: the functions below that open an
// fz_try are plain C in spirit (raw pointers, fixed buffers) so that no C++
// destructor is skipped and no C++ exception crosses a MuPDF frame.

namespace tessarin::app {
namespace fs = std::filesystem;
namespace {

// Letter size in points: 8.5 x 11 inches at 72 points an inch.
constexpr float kLetterWidth = 612.0f;
constexpr float kLetterHeight = 792.0f;
// A 0.75 inch margin on each side leaves a story area of 504 x 684 points.
constexpr float kMargin = 54.0f;
// Passed to fz_new_story as the default font size.
constexpr float kEm = 12.0f;
// A story that keeps asking for pages past this is not making progress.
constexpr int kMaxStoryPages = 20000;
constexpr const char* kWriterOptions = "compress,compress-images,compress-fonts";
// CopyMessage truncates longer messages to this size.
constexpr std::size_t kErrorSize = 512;

// Installed as the warning and error callback so that MuPDF prints nothing.
void Quiet(void*, const char*) {}

void CopyMessage(const char* message, char* error) {
  std::snprintf(error, kErrorSize, "%s", message ? message : "unknown MuPDF error");
}

// Linked resources of an HTML file: only plain relative names inside its
// folder. MuPDF hands over names already joined and cleaned ("a/b.png"); a
// remote address arrives as "http:/host/..." and is refused for its colon.
struct FolderArchive {
  // It must be the first member so that the fz_archive pointer MuPDF hands back can be cast to
  // FolderArchive.
  fz_archive super;
  // The copy is made with fz_strdup and freed in FolderDrop.
  char* folder;
};

// The name is refused when empty, absolute, or when it holds a colon, a backslash or a ".."
// component; "img/../x.png" fails, while "a..b/c.png" passes.
bool IsLocalName(const char* name) {
  if (!name || !*name || name[0] == '/' || std::strchr(name, ':') || std::strchr(name, '\\')) return false;
  for (const char* part = name; *part;) {
    const char* end = std::strchr(part, '/');
    std::size_t length = end ? static_cast<std::size_t>(end - part) : std::strlen(part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!end) break;
    part = end + 1;
  }
  return true;
}

void FolderEntryPath(fz_context* ctx, fz_archive* archive, const char* name, char* path, std::size_t size) {
  // Throwing through MuPDF's error mechanism makes the read fail inside the caller's fz_try.
  if (!IsLocalName(name)) fz_throw(ctx, FZ_ERROR_GENERIC, "refused to load resource '%s'", name ? name : "");
  std::snprintf(path, size, "%s/%s", reinterpret_cast<FolderArchive*>(archive)->folder, name);
}

int FolderHasEntry(fz_context* ctx, fz_archive* archive, const char* name) {
  // Here a refused name answers "no such entry" instead of throwing.
  if (!IsLocalName(name)) return 0;
  // snprintf truncates a joined path longer than the buffer.
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%s", reinterpret_cast<FolderArchive*>(archive)->folder, name);
  return fz_file_exists(ctx, path);
}

fz_buffer* FolderReadEntry(fz_context* ctx, fz_archive* archive, const char* name) {
  char path[4096];
  FolderEntryPath(ctx, archive, name, path, sizeof path);
  return fz_read_file(ctx, path);
}

fz_stream* FolderOpenEntry(fz_context* ctx, fz_archive* archive, const char* name) {
  char path[4096];
  FolderEntryPath(ctx, archive, name, path, sizeof path);
  return fz_open_file(ctx, path);
}

void FolderDrop(fz_context* ctx, fz_archive* archive) {
  fz_free(ctx, reinterpret_cast<FolderArchive*>(archive)->folder);
}

fz_archive* NewFolderArchive(fz_context* ctx, const char* folder) {
  auto* archive = reinterpret_cast<FolderArchive*>(fz_new_archive_of_size(ctx, nullptr, sizeof(FolderArchive)));
  archive->super.format = "folder";
  archive->super.drop_archive = FolderDrop;
  archive->super.has_entry = FolderHasEntry;
  archive->super.read_entry = FolderReadEntry;
  archive->super.open_entry = FolderOpenEntry;
  // If the copy fails, the half-built archive is dropped and the error goes on to the caller's
  // fz_try.
  fz_try(ctx) { archive->folder = fz_strdup(ctx, folder); }
  fz_catch(ctx) {
    fz_drop_archive(ctx, &archive->super);
    fz_rethrow(ctx);
  }
  return &archive->super;
}

// Page size of an image: its physical size, upright, shrunk into Letter.
fz_rect ImagePageSize(fz_context* ctx, fz_image* image) {
  int xres = 0;
  int yres = 0;
  fz_image_resolution(image, &xres, &yres);
  // A resolution of 0 or less counts as 96 dpi. At 96 dpi, 900 x 1200 pixels give 675 x 900
  // points; scale min(1, 612/675, 792/900) = 0.88 gives 594 x 792.
  float width = image->w * 72.0f / static_cast<float>(xres > 0 ? xres : 96);
  float height = image->h * 72.0f / static_cast<float>(yres > 0 ? yres : 96);
  std::uint8_t orientation = fz_image_orientation(ctx, image);
  // A nonzero even orientation value swaps the sides, so the page is sized for the upright image.
  if (orientation != 0 && orientation % 2 == 0) std::swap(width, height);
  // A landscape image gets a landscape box of 792 x 612.
  float boxWidth = width > height ? kLetterHeight : kLetterWidth;
  float boxHeight = width > height ? kLetterWidth : kLetterHeight;
  // The scale is capped at 1, so small images are never enlarged.
  float scale = std::min({1.0f, boxWidth / width, boxHeight / height});
  return fz_make_rect(0, 0, width * scale, height * scale);
}

void WriteImagePage(fz_context* ctx, fz_document_writer* writer, fz_image* image) {
  fz_rect page = ImagePageSize(ctx, image);
  fz_device* device = fz_begin_page(ctx, writer, page);
  // The image is drawn in the unit square, so the orientation matrix is applied first and then
  // scaled to the page's width and height.
  fz_matrix placement = fz_concat(fz_image_orientation_matrix(ctx, image), fz_scale(page.x1, page.y1));
  fz_fill_image(ctx, device, image, placement, 1.0f, fz_default_color_params);
  fz_end_page(ctx, writer);
}

bool IsTiff(fz_context* ctx, fz_buffer* buffer) {
  // Fewer than 8 bytes throws before format detection reads the header.
  if (buffer->len < 8) fz_throw(ctx, FZ_ERROR_GENERIC, "not an image");
  return fz_recognize_image_format(ctx, buffer->data) == FZ_IMAGE_TIFF;
}

fz_image* LoadTiffPage(fz_context* ctx, fz_buffer* buffer, int index) {
  fz_pixmap* pixmap = fz_load_tiff_subimage(ctx, buffer->data, buffer->len, index);
  fz_image* image = nullptr;
  fz_try(ctx) { image = fz_new_image_from_pixmap(ctx, pixmap, nullptr); }
  // The pixmap is dropped whether wrapping it succeeds or fails.
  fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return image;
}

bool WriteImagePdf(fz_context* ctx, const char* source, const char* pdfPath, char* error) {
  fz_buffer* buffer = nullptr;
  fz_document_writer* writer = nullptr;
  fz_image* image = nullptr;
  bool ok = true;
  // fz_var keeps values set inside fz_try valid after a longjmp, so fz_always drops what was made.
  fz_var(buffer);
  fz_var(writer);
  fz_var(image);
  fz_try(ctx) {
    buffer = fz_read_file(ctx, source);
    bool tiff = IsTiff(ctx, buffer);
    // A TIFF gives one page per subimage; any other format gives a single page from the whole
    // buffer.
    int count = tiff ? fz_load_tiff_subimage_count(ctx, buffer->data, buffer->len) : 1;
    if (count < 1) fz_throw(ctx, FZ_ERROR_GENERIC, "the image file holds no image");
    writer = fz_new_pdf_writer(ctx, pdfPath, kWriterOptions);
    for (int index = 0; index < count; ++index) {
      image = tiff ? LoadTiffPage(ctx, buffer, index) : fz_new_image_from_buffer(ctx, buffer);
      WriteImagePage(ctx, writer, image);
      fz_drop_image(ctx, image);
      // Reset so that fz_always does not drop the same image a second time.
      image = nullptr;
    }
    // Closing inside the try catches a failure while finishing the file.
    fz_close_document_writer(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_image(ctx, image);
    fz_drop_document_writer(ctx, writer);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    CopyMessage(fz_caught_message(ctx), error);
    ok = false;
  }
  return ok;
}

void WriteStoryPages(fz_context* ctx, fz_story* story, fz_document_writer* writer) {
  const fz_rect page = fz_make_rect(0, 0, kLetterWidth, kLetterHeight);
  const fz_rect where = fz_make_rect(kMargin, kMargin, kLetterWidth - kMargin, kLetterHeight - kMargin);
  int more = 1;
  // One page is made per pass until fz_place_story answers 0, meaning all content has been placed.
  for (int pages = 0; more; ++pages) {
    // After 20000 pages the layout is abandoned with an error.
    if (pages == kMaxStoryPages) fz_throw(ctx, FZ_ERROR_GENERIC, "the HTML layout does not end");
    fz_rect filled;
    fz_device* device = fz_begin_page(ctx, writer, page);
    more = fz_place_story(ctx, story, where, &filled);
    fz_draw_story(ctx, story, device, fz_identity);
    fz_end_page(ctx, writer);
  }
}

bool WriteHtmlPdf(fz_context* ctx, const char* source, const char* folder, const char* pdfPath, char* error) {
  fz_buffer* buffer = nullptr;
  fz_archive* archive = nullptr;
  fz_story* story = nullptr;
  fz_document_writer* writer = nullptr;
  bool ok = true;
  fz_var(buffer);
  fz_var(archive);
  fz_var(story);
  fz_var(writer);
  fz_try(ctx) {
    buffer = fz_read_file(ctx, source);
    archive = NewFolderArchive(ctx, folder);
    // Linked images and styles come through the folder archive.
    story = fz_new_story(ctx, buffer, nullptr, kEm, archive);
    writer = fz_new_pdf_writer(ctx, pdfPath, kWriterOptions);
    WriteStoryPages(ctx, story, writer);
    fz_close_document_writer(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_document_writer(ctx, writer);
    fz_drop_story(ctx, story);
    fz_drop_archive(ctx, archive);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    CopyMessage(fz_caught_message(ctx), error);
    ok = false;
  }
  return ok;
}

// Opened from a stream, the SVG document has no folder to read linked files
// from.
bool WriteSvgPdf(fz_context* ctx, const char* source, const char* pdfPath, char* error) {
  fz_stream* stream = nullptr;
  fz_document* document = nullptr;
  fz_page* page = nullptr;
  fz_document_writer* writer = nullptr;
  bool ok = true;
  fz_var(stream);
  fz_var(document);
  fz_var(page);
  fz_var(writer);
  fz_try(ctx) {
    stream = fz_open_file(ctx, source);
    document = fz_open_document_with_stream(ctx, "image/svg+xml", stream);
    // Only the first page is drawn.
    page = fz_load_page(ctx, document, 0);
    writer = fz_new_pdf_writer(ctx, pdfPath, kWriterOptions);
    // The PDF page takes the SVG page's bounds as its size.
    fz_device* device = fz_begin_page(ctx, writer, fz_bound_page(ctx, page));
    fz_run_page(ctx, page, device, fz_identity, nullptr);
    fz_end_page(ctx, writer);
    fz_close_document_writer(ctx, writer);
  }
  fz_always(ctx) {
    fz_drop_document_writer(ctx, writer);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, document);
    fz_drop_stream(ctx, stream);
  }
  fz_catch(ctx) {
    CopyMessage(fz_caught_message(ctx), error);
    ok = false;
  }
  return ok;
}

fz_context* NewContext() {
  // Null here makes Context report that the engine cannot start.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return nullptr;
  fz_set_warning_callback(ctx, Quiet, nullptr);
  fz_set_error_callback(ctx, Quiet, nullptr);
  bool ok = true;
  fz_try(ctx) { fz_register_document_handlers(ctx); }
  fz_catch(ctx) { ok = false; }
  if (ok) return ctx;
  // A context whose document handlers fail to register is dropped, not kept.
  fz_drop_context(ctx);
  return nullptr;
}

std::string LowerExtension(const std::string& path) {
  // "Photo.SVG" gives "svg"; a name without an extension gives "".
  std::string extension = fs::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The layout and drawing engines recurse once per level of nesting: markup
// nested deeper than they can take on the stack is refused before they see it.
bool ShallowEnough(const std::string& source, std::string& error) {
  // An unreadable file gives empty text and depth 0, so it passes here and the writer reports the
  // failure.
  std::ifstream in(source, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // MarkupDepth stops counting once it passes the limit.
  if (MarkupDepth(text) <= kMaxMarkupDepth) return true;
  error = "The markup of " + fs::path(source).filename().string() + " nests more than " +
          std::to_string(kMaxMarkupDepth) + " levels deep, deeper than conversion to PDF takes.";
  return false;
}

// Runs one writer and removes what a failed one left behind.
template <typename Write>
bool Finish(Write write, const std::string& pdfPath, std::string& error) {
  char message[kErrorSize] = {};
  if (write(message)) return true;
  error = message;
  std::error_code ignored;
  // The error_code overload keeps a missing file from throwing.
  fs::remove(pdfPath, ignored);
  return false;
}

}  // namespace

void MuPdfConverter::ContextDeleter::operator()(fz_context* context) const { fz_drop_context(context); }

MuPdfConverter::MuPdfConverter() = default;
MuPdfConverter::~MuPdfConverter() = default;

const std::vector<std::string>& MuPdfConverter::ImageExtensions() {
  static const std::vector<std::string> extensions{"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff"};
  return extensions;
}

const std::vector<std::string>& MuPdfConverter::MarkupExtensions() {
  static const std::vector<std::string> extensions{"htm", "html", "xhtml", "xht", "svg"};
  return extensions;
}

fz_context* MuPdfConverter::Context(std::string& error) {
  // The context is made once and reused; if creation failed, the next call tries again.
  if (!context_) context_.reset(NewContext());
  if (!context_) error = "The PDF engine cannot start.";
  return context_.get();
}

bool MuPdfConverter::ConvertImage(const std::string& source, const std::string& pdfPath, std::string& error) {
  fz_context* ctx = Context(error);
  if (!ctx) return false;
  return Finish([&](char* message) { return WriteImagePdf(ctx, source.c_str(), pdfPath.c_str(), message); }, pdfPath,
                error);
}

bool MuPdfConverter::ConvertMarkup(const std::string& source, const std::string& pdfPath, std::string& error) {
  fz_context* ctx = Context(error);
  if (!ctx) return false;
  // The depth check comes before any engine work, for SVG and HTML alike.
  if (!ShallowEnough(source, error)) return false;
  if (LowerExtension(source) == "svg")
    return Finish([&](char* message) { return WriteSvgPdf(ctx, source.c_str(), pdfPath.c_str(), message); }, pdfPath,
                  error);
  // Made absolute so that a relative source path still gives the archive a full folder.
  std::string folder = fs::absolute(fs::path(source)).parent_path().string();
  return Finish(
      [&](char* message) { return WriteHtmlPdf(ctx, source.c_str(), folder.c_str(), pdfPath.c_str(), message); },
      pdfPath, error);
}

}  // namespace tessarin::app
