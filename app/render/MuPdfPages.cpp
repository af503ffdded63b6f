/*
 * Hands a document held by qpdf to MuPDF, which draws and reads its pages. Snap writes the
 * document to memory, with a flat page tree balanced for the write only, and opens those bytes as
 * a Snapshot, or returns the last one when the bytes match. A snapshot keeps the shared MuPDF
 * context alive and caches one page's display list. Draw paints a page over a BGR bitmap with
 * alpha, Words and Text read structured text, and RasterOf pairs a display list with a cloned
 * context for drawing gray bands elsewhere. MuPDF failures become HostError with kErrDamaged;
 * Raster returns them as strings.
 */
#include "app/render/MuPdfPages.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

#include "app/pdf/PDDocData.h"
#include "host/PDModelTable.h"
#include "util/Unicode.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// MuPDF reports errors with setjmp/longjmp: each function below that opens
// an fz_try works on C objects only and hands its result out through
// pointers; the C++ callers build vectors and strings outside any fz_try.

namespace tessarin::app {
namespace {

// The size of every error buffer below; longer MuPDF messages are cut by snprintf.
constexpr std::size_t kErrorSize = 512;

// Installed as the warning and error callback so MuPDF prints nothing; messages are still taken
// from fz_caught_message.
void Quiet(void*, const char*) {}

// error must hold kErrorSize bytes; an empty or missing message becomes a generic one.
void CopyMessage(fz_context* ctx, char* error) {
  const char* message = fz_caught_message(ctx);
  std::snprintf(error, kErrorSize, "%s", message && *message ? message : "The page cannot be read.");
}

[[noreturn]] void Raise(const char* error) { throw host::HostError(host::kErrDamaged, error); }

// MuPDF's shared state (allocator, FreeType, glyph cache) is guarded by
// these while page bands are drawn on several threads.
std::mutex gEngineLocks[FZ_LOCK_MAX];
// lock is the index MuPDF passes, below FZ_LOCK_MAX, so each kind of shared state has its own
// mutex.
void LockEngine(void*, int lock) { gEngineLocks[lock].lock(); }
void UnlockEngine(void*, int lock) { gEngineLocks[lock].unlock(); }
// There is no user pointer, since the mutexes are global and shared by every context in the
// process.
const fz_locks_context kEngineLocks{nullptr, LockEngine, UnlockEngine};

// Called for the base context and again for each drawing clone.
void Silence(fz_context* ctx) {
  fz_set_warning_callback(ctx, Quiet, nullptr);
  fz_set_error_callback(ctx, Quiet, nullptr);
}

// Null when MuPDF cannot allocate the context; every context made from it uses kEngineLocks.
fz_context* NewContext() {
  fz_context* ctx = fz_new_context(nullptr, &kEngineLocks, FZ_STORE_DEFAULT);
  if (!ctx) return nullptr;
  Silence(ctx);
  return ctx;
}

// fz_var keeps stream readable after a longjmp into fz_always, which drops this function's
// reference whether opening succeeded or not.
fz_document* OpenMemory(fz_context* ctx, const unsigned char* data, std::size_t size, char* error) {
  fz_stream* stream = nullptr;
  pdf_document* doc = nullptr;
  fz_var(stream);
  fz_try(ctx) {
    stream = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stream);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stream); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return nullptr;
  }
  // The pdf_document's generic base, which the fz_ calls take.
  return &doc->super;
}

// -1 marks failure, since 0 is a valid page count.
int CountPages(fz_context* ctx, fz_document* doc, char* error) {
  int count = -1;
  fz_try(ctx) { count = fz_count_pages(ctx, doc); }
  fz_catch(ctx) { CopyMessage(ctx, error); }
  return count;
}

// A CID font without a descriptor is refused by MuPDF, and its text comes
// out as raw bytes; a bare descriptor lets MuPDF pick its built-in font for
// the font's character collection. Fonts of forms are reached a few levels
// deep.
void AddMissingDescriptors(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int depth) {
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  const int count = pdf_dict_len(ctx, fonts);
  for (int i = 0; i < count; ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
    // Only Type0 fonts have descendants; the first DescendantFonts entry is the CID font.
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0))) continue;
    pdf_obj* cid = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
    // Fonts that already have a descriptor, or whose first descendant is not a dictionary, are
    // left alone, so loading the same page again adds nothing.
    if (!pdf_is_dict(ctx, cid) || pdf_dict_get(ctx, cid, PDF_NAME(FontDescriptor))) continue;
    pdf_obj* descriptor = pdf_dict_put_dict(ctx, cid, PDF_NAME(FontDescriptor), 4);
    pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
    pdf_dict_put(ctx, descriptor, PDF_NAME(FontName), pdf_dict_get(ctx, cid, PDF_NAME(BaseFont)));
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 4);
  }
  // Forms nested more than three levels deep are not searched. The limit also ends the recursion
  // for a form that lists itself among its own XObjects.
  if (depth >= 3) return;
  pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  const int forms = pdf_dict_len(ctx, xobjects);
  for (int i = 0; i < forms; ++i) {
    pdf_obj* form = pdf_dict_get_val(ctx, xobjects, i);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form)))
      AddMissingDescriptors(ctx, doc, pdf_dict_get(ctx, form, PDF_NAME(Resources)), depth + 1);
  }
}

// The page and the matrix from its PDF space to MuPDF's (y down, crop box
// at the origin, rotation applied).
fz_page* LoadPage(fz_context* ctx, fz_document* doc, int number, fz_matrix* pageCtm, fz_rect* mediaBox,
                  char* error) {
  fz_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, number);
    pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
    // Descriptors are added before anything runs the page.
    AddMissingDescriptors(ctx, pdfPage->doc, pdf_page_resources(ctx, pdfPage), 0);
    fz_rect shown;
    // shown is the page's area after pageCtm; the matrix is what LoadedPage later inverts.
    pdf_page_transform(ctx, pdfPage, &shown, pageCtm);
    // A missing or empty MediaBox falls back to the shown area.
    fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pdfPage->obj, PDF_NAME(MediaBox)));
    *mediaBox = fz_is_empty_rect(box) ? shown : box;
  }
  fz_catch(ctx) {
    // page is fz_var'd, so it still holds the page when a later step failed, and is dropped here.
    fz_drop_page(ctx, page);
    CopyMessage(ctx, error);
    return nullptr;
  }
  return page;
}

// The device draws at identity, so ctm alone places the page; closing before dropping completes
// the drawing.
bool RunOnPixmap(fz_context* ctx, fz_page* page, fz_pixmap* pixmap, fz_matrix ctm, char* error) {
  fz_device* device = nullptr;
  bool ok = true;
  fz_var(device);
  fz_try(ctx) {
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_run_page(ctx, page, device, ctm, nullptr);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) { fz_drop_device(ctx, device); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    ok = false;
  }
  return ok;
}

// Wraps the caller's samples, width * 4 bytes a row in BGR with alpha, without clearing them, so
// the page is painted over what the bitmap holds; samples stay the caller's when the pixmap is
// dropped.
bool DrawOver(fz_context* ctx, fz_page* page, fz_matrix ctm, int width, int height, unsigned char* samples,
              char* error) {
  fz_pixmap* pixmap = nullptr;
  bool ok = false;
  fz_try(ctx) { pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1, width * 4, samples); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return false;
  }
  ok = RunOnPixmap(ctx, page, pixmap, ctm, error);
  fz_drop_pixmap(ctx, pixmap);
  return ok;
}

// Records the page once, so bands and text can be replayed from the list without running the page
// again.
fz_display_list* NewPageList(fz_context* ctx, fz_page* page, char* error) {
  fz_display_list* list = nullptr;
  fz_try(ctx) { list = fz_new_display_list_from_page(ctx, page); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return nullptr;
  }
  return list;
}

// A context of its own for drawing a page image, so that it can be drawn on
// another thread while this one goes on; anti-aliasing off there only. Null
// when MuPDF cannot make one.
fz_context* NewDrawingContext(fz_context* base) {
  fz_context* ctx = fz_clone_context(base);
  if (!ctx) return nullptr;
  Silence(ctx);
  fz_set_aa_level(ctx, 0);
  return ctx;
}

// samples must hold one gray byte for each pixel of band, with no alpha. The band's own y0 places
// it within the page, so one ctm serves every band.
bool DrawBand(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect band, unsigned char* samples,
              char* error) {
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  bool ok = true;
  fz_var(pixmap);
  fz_var(device);
  fz_try(ctx) {
    pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_gray(ctx), band, nullptr, 0, samples);
    // Cleared to white first, since drawing only paints marks.
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    // The band rectangle is the scissor, so objects outside it are skipped.
    fz_run_display_list(ctx, list, device, ctm, fz_rect_from_irect(band), nullptr);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    ok = false;
  }
  return ok;
}

fz_stext_page* ReadText(fz_context* ctx, fz_page* page, char* error) {
  fz_stext_page* text = nullptr;
  fz_stext_options options{};
  // Characters outside the media box are left out.
  options.flags = FZ_STEXT_MEDIABOX_CLIP;
  fz_try(ctx) { text = fz_new_stext_page_from_page(ctx, page, &options); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return nullptr;
  }
  return text;
}

fz_stext_page* ReadListText(fz_context* ctx, fz_display_list* list, char* error) {
  fz_stext_page* text = nullptr;
  fz_stext_options options{};
  options.flags = FZ_STEXT_MEDIABOX_CLIP;
  fz_try(ctx) { text = fz_new_stext_page_from_display_list(ctx, list, &options); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return nullptr;
  }
  return text;
}

fz_buffer* TextBuffer(fz_context* ctx, fz_stext_page* text, char* error) {
  fz_buffer* buffer = nullptr;
  fz_try(ctx) { buffer = fz_new_buffer_from_stext_page(ctx, text); }
  fz_catch(ctx) {
    CopyMessage(ctx, error);
    return nullptr;
  }
  return buffer;
}

// Space, tab, no-break space, ideographic space and U+2000 to U+200B count as word breaks.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }

host::Quad ToPageSpace(const fz_quad& quad, fz_matrix toPage) {
  // The corner order of host::Quad: lower left, lower right, upper left, upper right.
  const fz_point points[4] = {quad.ll, quad.lr, quad.ul, quad.ur};
  host::Quad result;
  for (int i = 0; i < 4; ++i) {
    const fz_point point = fz_transform_point(points[i], toPage);
    result.x[i] = point.x;
    result.y[i] = point.y;
  }
  return result;
}

// The words of one line: runs of non-blank characters, one quad a word.
void LineWords(const fz_stext_line* line, fz_matrix toPage, std::vector<host::Word>& words) {
  // first tells whether this line added any word, for the last-of-line flag.
  const std::size_t first = words.size();
  host::Word* word = nullptr;
  fz_quad quad{};
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    // A blank closes the open word, storing its quad and marking the space after it; further
    // blanks find no word and do nothing. Example: "ab  c" gives "ab" with a space after it, and
    // "c" last of line.
    if (IsBlank(ch->c)) {
      if (word) word->attributes |= host::kWordSpaceAfter;
      if (word) word->quads.push_back(ToPageSpace(quad, toPage));
      word = nullptr;
      continue;
    }
    if (!word) {
      // word points into words only until the next emplace_back, which happens only after word is
      // reset to null.
      word = &words.emplace_back();
      quad = ch->quad;
    } else {
      // Later characters widen the word's quad to their right edge; the left edge stays the first
      // character's.
      quad.ur = ch->quad.ur;
      quad.lr = ch->quad.lr;
    }
    AppendUtf8(word->text, static_cast<char32_t>(ch->c));
  }
  if (word) word->quads.push_back(ToPageSpace(quad, toPage));
  if (words.size() > first) words.back().attributes |= host::kWordLastOfLine;
}

}  // namespace

// A MuPDF document opened over bytes_, which it keeps, and the shared context, held so the context
// outlives the document.
class MuPdfPages::Snapshot {
 public:
  Snapshot(std::shared_ptr<fz_context> context, std::shared_ptr<Buffer> bytes)
      : context_(std::move(context)), bytes_(std::move(bytes)) {
    char error[kErrorSize] = {};
    doc_ = OpenMemory(context_.get(), bytes_->getBuffer(), bytes_->getSize(), error);
    // Bytes MuPDF cannot open raise here, so a Snapshot always has a document.
    if (!doc_) Raise(error);
  }
  ~Snapshot() {
    fz_drop_display_list(context_.get(), list_);
    // The cached list is dropped before its document.
    fz_drop_document(context_.get(), doc_);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  // Lets Snap reuse this snapshot, and its cached list, when a new write gives identical bytes.
  bool SameBytes(const Buffer& other) const {
    return other.getSize() == bytes_->getSize() &&
           std::memcmp(other.getBuffer(), bytes_->getBuffer(), other.getSize()) == 0;
  }
  fz_context* Context() const { return context_.get(); }
  fz_document* Document() const { return doc_; }
  // The page's content as a display list, kept until another page is
  // asked for. Raises when the page cannot be read.
  fz_display_list* List(int page);

 private:
  std::shared_ptr<fz_context> context_;
  std::shared_ptr<Buffer> bytes_;
  fz_document* doc_ = nullptr;
  fz_display_list* list_ = nullptr;
  // -1 until a list is cached.
  int listPage_ = -1;
};

namespace {

// A loaded page, dropped on every path.
class LoadedPage {
 public:
  // Raises when the page cannot be loaded, so page_ is never null afterwards.
  LoadedPage(MuPdfPages::Snapshot& snapshot, int number) : ctx_(snapshot.Context()) {
    char error[kErrorSize] = {};
    page_ = LoadPage(ctx_, snapshot.Document(), number, &ctm_, &mediaBox_, error);
    if (!page_) Raise(error);
  }
  ~LoadedPage() { fz_drop_page(ctx_, page_); }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;

  fz_context* Context() const { return ctx_; }
  fz_page* Page() const { return page_; }
  // PDF page space to MuPDF's space and back.
  fz_matrix PageCtm() const { return ctm_; }
  // MuPDF space back to PDF page space, undoing the rotation and the crop box shift.
  fz_matrix ToPageSpace() const { return fz_invert_matrix(ctm_); }
  fz_rect MediaBox() const { return mediaBox_; }

 private:
  fz_context* ctx_;
  fz_page* page_ = nullptr;
  fz_matrix ctm_ = fz_identity;
  fz_rect mediaBox_{};
};

// MuPDF finds page i by walking the page tree from its root, and a flat
// Kids array (qpdf flattens the tree as it edits pages) makes that a walk
// over every earlier page. For the snapshot's write only, the pages of a
// flat tree hang under nodes of at most kFanout kids, which inherit what
// the root gives; the tree is put back as it was afterwards.
class BalancedPageTree {
 public:
  explicit BalancedPageTree(QPDF& qpdf) {
    root_ = qpdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = root_.getKey("/Kids");
    // Left alone unless the root is an indirect object with more than kFanout direct kids.
    if (!root_.isIndirect() || !kids.isArray() || kids.getArrayNItems() <= kFanout) return;
    std::vector<QPDFObjectHandle> level = kids.getArrayAsVector();
    // Every kid must be a leaf page whose Parent is the root; any other shape leaves the tree
    // untouched.
    for (QPDFObjectHandle& page : level)
      if (!page.isDictionary() || page.hasKey("/Kids") || page.getKey("/Parent").getObjGen() != root_.getObjGen())
        return;
    // Saved before Build, so Restore can undo even a partly built tree.
    pages_ = level;
    try {
      Build(qpdf, std::move(level), kids);
    } catch (...) {
      Restore();
      throw;
    }
  }
  // Restore errors are swallowed, since a destructor must not throw.
  ~BalancedPageTree() {
    try {
      Restore();
    } catch (const std::exception&) {
    }
  }
  BalancedPageTree(const BalancedPageTree&) = delete;
  BalancedPageTree& operator=(const BalancedPageTree&) = delete;

 private:
  static constexpr int kFanout = 32;

  // Each pass groups a level into nodes of at most kFanout kids and sums their counts, until
  // kFanout or fewer remain for the root. Example: 1000 pages give 31 nodes of 32 and one of 8, 32
  // in all, which become the root's Kids.
  void Build(QPDF& qpdf, std::vector<QPDFObjectHandle> level, QPDFObjectHandle& kids) {
    std::vector<long long> counts(level.size(), 1);
    while (level.size() > kFanout) {
      std::vector<QPDFObjectHandle> up;
      std::vector<long long> upCounts;
      for (std::size_t first = 0; first < level.size(); first += kFanout) {
        const std::size_t end = std::min(level.size(), first + kFanout);
        QPDFObjectHandle node = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        long long count = 0;
        for (std::size_t i = first; i < end; ++i) {
          level[i].replaceKey("/Parent", node);
          count += counts[i];
        }
        node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        node.replaceKey("/Kids", QPDFObjectHandle::newArray(
                                     std::vector<QPDFObjectHandle>(level.begin() + static_cast<std::ptrdiff_t>(first),
                                                                   level.begin() + static_cast<std::ptrdiff_t>(end))));
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
        up.push_back(node);
        upCounts.push_back(count);
      }
      level = std::move(up);
      counts = std::move(upCounts);
    }
    // The top nodes hang from the root, so inherited keys still reach every page.
    for (QPDFObjectHandle& node : level) node.replaceKey("/Parent", root_);
    kids.setArrayFromVector(level);
  }
  // Puts the original Kids and Parent links back; pages_ is cleared, so a second call does
  // nothing.
  void Restore() {
    if (pages_.empty()) return;
    root_.getKey("/Kids").setArrayFromVector(pages_);
    for (QPDFObjectHandle& page : pages_) page.replaceKey("/Parent", root_);
    pages_.clear();
  }

  QPDFObjectHandle root_;
  std::vector<QPDFObjectHandle> pages_;
};

// The document is written with the tree balanced; the tree is put back when balanced goes out of
// scope after the write.
std::shared_ptr<Buffer> WriteToMemory(host::PDDoc doc) {
  try {
    BalancedPageTree balanced(DocQpdf(doc));
    QPDFWriter writer(DocQpdf(doc));
    writer.setOutputMemory();
    // A static ID makes writes of an unchanged document byte-identical, which Snap's SameBytes
    // check relies on.
    writer.setStaticID(true);
    // Unencrypted output, with streams written as stored: neither decoded nor compressed, and no
    // object streams.
    writer.setPreserveEncryption(false);
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    return writer.getBufferSharedPointer();
  } catch (const host::HostError&) {
    throw;
  } catch (const std::exception& error) {
    throw host::HostError(host::kErrDamaged, error.what());
  }
}

}  // namespace

MuPdfPages::MuPdfPages() = default;
// last_ is released here, before the other members.
MuPdfPages::~MuPdfPages() { last_.reset(); }

std::shared_ptr<MuPdfPages::Snapshot> MuPdfPages::Snap(host::PDDoc doc) {
  // The document is written on every call; only the MuPDF open is skipped when the bytes match.
  std::shared_ptr<Buffer> bytes = WriteToMemory(doc);
  if (last_ && last_->SameBytes(*bytes)) return last_;
  // One context, made on first use, is shared by every snapshot and dropped with fz_drop_context
  // when the last holder lets go.
  if (!context_) {
    fz_context* ctx = NewContext();
    if (!ctx) Raise("The PDF engine cannot start.");
    context_.reset(ctx, fz_drop_context);
  }
  // The old snapshot is let go before the new document opens, so this object never holds two;
  // Rasters may still hold the old one.
  last_.reset();
  last_ = std::make_shared<Snapshot>(context_, std::move(bytes));
  return last_;
}

int MuPdfPages::PageCount(Snapshot& snapshot) {
  char error[kErrorSize] = {};
  const int count = CountPages(snapshot.Context(), snapshot.Document(), error);
  if (count < 0) Raise(error);
  return count;
}

void MuPdfPages::Draw(Snapshot& snapshot, int page, double scale, host::Bitmap& bitmap) {
  // An empty bitmap draws nothing.
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  if (bitmap.pixels.size() < static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
    throw host::HostError(host::kErrDamaged, "The bitmap is smaller than its size.");
  LoadedPage loaded(snapshot, page);
  const fz_rect box = loaded.MediaBox();
  const float s = static_cast<float>(scale);
  // Maps PDF space, y up, to bitmap pixels, y down: x' = s (x - x0), y' = s (y1 - y). Example:
  // media box 0 0 612 792 at scale 2 maps (0, 792) to (0, 0) and (612, 0) to (1224, 1584).
  const fz_matrix toBitmap = fz_make_matrix(s, 0, 0, -s, -s * box.x0, s * box.y1);
  // ToPageSpace undoes the page transform that running the page applies, so the bitmap follows the
  // unrotated media box.
  const fz_matrix ctm = fz_concat(loaded.ToPageSpace(), toBitmap);
  char error[kErrorSize] = {};
  if (!DrawOver(loaded.Context(), loaded.Page(), ctm, bitmap.width, bitmap.height,
                reinterpret_cast<unsigned char*>(bitmap.pixels.data()), error))
    Raise(error);
}

fz_display_list* MuPdfPages::Snapshot::List(int page) {
  // Only one page is cached; asking for it again returns the same list.
  if (list_ && listPage_ == page) return list_;
  LoadedPage loaded(*this, page);
  char error[kErrorSize] = {};
  fz_display_list* list = NewPageList(Context(), loaded.Page(), error);
  if (!list) Raise(error);
  // The new list is made before the old one is dropped, so a failure keeps the old cache.
  fz_drop_display_list(Context(), list_);
  list_ = list;
  listPage_ = page;
  return list_;
}

struct MuPdfPages::Raster::State {
  ~State() {
    // The clone's list reference is dropped before the clone itself.
    fz_drop_display_list(ctx, list);
    fz_drop_context(ctx);
  }
  // Released last: it holds the context the others were cloned from.
  std::shared_ptr<Snapshot> snapshot;
  // A clone from NewDrawingContext, owned by this State.
  fz_context* ctx = nullptr;
  // A reference of its own, taken with fz_keep_display_list, so the snapshot's cache can move on
  // to another page.
  fz_display_list* list = nullptr;
  fz_matrix ctm = fz_identity;
  fz_irect box{};
  // Pixels of the band space to PDF page space.
  fz_matrix toPage = fz_identity;
};

MuPdfPages::Raster::Raster(std::unique_ptr<State> state) : state_(std::move(state)) {}

MuPdfPages::Raster::~Raster() = default;

int MuPdfPages::Raster::Width() const { return state_->box.x1 - state_->box.x0; }
int MuPdfPages::Raster::Height() const { return state_->box.y1 - state_->box.y0; }

// Draws rows first to first + count of the raster into pixels, Width() gray bytes a row; a failure
// comes back in error instead of raising.
bool MuPdfPages::Raster::DrawRows(int first, int count, std::uint8_t* pixels, std::string& error) const {
  fz_irect band = state_->box;
  band.y0 += first;
  band.y1 = band.y0 + count;
  char message[kErrorSize] = {};
  if (DrawBand(state_->ctx, state_->list, state_->ctm, band, pixels, message)) return true;
  error = message;
  return false;
}

// Coordinates are raster pixels. They are shifted by the box origin into zoomed MuPDF space, then
// mapped by toPage; without pageSpace, toPage is the identity and the result stays in that zoomed
// space.
host::Quad MuPdfPages::Raster::PageQuad(int x0, int y0, int x1, int y1) const {
  const fz_irect& box = state_->box;
  const fz_quad quad =
      fz_quad_from_rect(fz_make_rect(static_cast<float>(x0 + box.x0), static_cast<float>(y0 + box.y0),
                                     static_cast<float>(x1 + box.x0), static_cast<float>(y1 + box.y0)));
  return ToPageSpace(quad, state_->toPage);
}

std::unique_ptr<MuPdfPages::Raster> MuPdfPages::RasterOf(const std::shared_ptr<Snapshot>& snapshot, int page,
                                                         double dpi, bool pageSpace) {
  fz_context* ctx = snapshot->Context();
  fz_display_list* list = snapshot->List(page);
  // Points are 1/72 inch. Example: 300 dpi gives zoom 4.1667, and a 612 by 792 box becomes 2550 by
  // 3300 pixels.
  const float zoom = static_cast<float>(dpi / 72.0);
  const fz_matrix ctm = fz_scale(zoom, zoom);
  const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_display_list(ctx, list), ctm));
  // A page without area raises instead of making an empty raster.
  if (box.x1 <= box.x0 || box.y1 <= box.y0) Raise("The page has no area.");
  auto state = std::make_unique<Raster::State>();
  state->snapshot = snapshot;
  state->ctm = ctm;
  state->box = box;
  // Raster pixels to PDF space: undo the zoom, then the page transform; the page is loaded only
  // for its matrix.
  if (pageSpace) state->toPage = fz_concat(fz_invert_matrix(ctm), LoadedPage(*snapshot, page).ToPageSpace());
  state->ctx = NewDrawingContext(ctx);
  if (!state->ctx) Raise("The PDF engine cannot start.");
  // Kept with the base context, the one that made the list.
  state->list = fz_keep_display_list(ctx, list);
  return std::unique_ptr<Raster>(new Raster(std::move(state)));
}

namespace {

// Structured text of a page, dropped on every path.
class PageText {
 public:
  explicit PageText(const LoadedPage& page) : ctx_(page.Context()) {
    char error[kErrorSize] = {};
    text_ = ReadText(ctx_, page.Page(), error);
    if (!text_) Raise(error);
  }
  PageText(fz_context* ctx, fz_display_list* list) : ctx_(ctx) {
    char error[kErrorSize] = {};
    text_ = ReadListText(ctx_, list, error);
    if (!text_) Raise(error);
  }
  ~PageText() { fz_drop_stext_page(ctx_, text_); }
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;
  const fz_stext_page* Get() const { return text_; }
  fz_stext_page* Get() { return text_; }

 private:
  fz_context* ctx_;
  fz_stext_page* text_ = nullptr;
};

}  // namespace

std::vector<host::Word> MuPdfPages::Words(Snapshot& snapshot, int page) {
  // The page itself is loaded rather than the cached list, so the snapshot's cache stays as it is.
  LoadedPage loaded(snapshot, page);
  PageText text(loaded);
  const fz_matrix toPage = loaded.ToPageSpace();
  std::vector<host::Word> words;
  for (const fz_stext_block* block = text.Get()->first_block; block; block = block->next) {
    // Image blocks are skipped; lines are read in MuPDF's block order.
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) LineWords(line, toPage, words);
  }
  return words;
}

namespace {

std::string ListText(fz_context* ctx, fz_display_list* list) {
  PageText text(ctx, list);
  char error[kErrorSize] = {};
  fz_buffer* buffer = TextBuffer(ctx, text.Get(), error);
  if (!buffer) Raise(error);
  unsigned char* data = nullptr;
  // The text is copied out before the buffer is dropped.
  const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
  std::string result(reinterpret_cast<const char*>(data), size);
  fz_drop_buffer(ctx, buffer);
  return result;
}

}  // namespace

std::string MuPdfPages::Text(Snapshot& snapshot, int page) {
  // Uses, and may replace, the snapshot's cached list.
  return ListText(snapshot.Context(), snapshot.List(page));
}

// Reads from the raster's own context and list, not the snapshot's; a HostError comes back as a
// message.
bool MuPdfPages::Raster::ReadText(std::string& text, std::string& error) const {
  try {
    text = ListText(state_->ctx, state_->list);
    return true;
  } catch (const host::HostError& failure) {
    error = failure.what();
  }
  return false;
}

}  // namespace tessarin::app
