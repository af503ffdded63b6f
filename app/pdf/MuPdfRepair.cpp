#include "app/pdf/MuPdfRepair.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdio>

// MuPDF reports errors with setjmp/longjmp: the functions that open an
// fz_try work on C objects only.

namespace tessarin::app {
namespace {

constexpr std::size_t kReasonSize = 512;

void Quiet(void*, const char*) {}

// A node of the old page tree still to visit, with the attributes its
// ancestors pass down.
struct PendingNode {
  pdf_obj* node;
  pdf_obj* inherited[4];
};

// Copies to the page each inheritable attribute it lacks.
void Inherit(fz_context* ctx, pdf_obj* page, pdf_obj* const inherited[4]) {
  pdf_obj* const keys[4] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
  for (int i = 0; i < 4; ++i)
    if (inherited[i] && !pdf_dict_get(ctx, page, keys[i])) pdf_dict_put(ctx, page, keys[i], inherited[i]);
}

// Walks the old tree depth first without recursion (its depth is the
// file's to choose), each indirect node once, and appends its pages in order
// to kids. stack and seen are the caller's, freed by it.
void CollectPages(fz_context* ctx, pdf_document* doc, pdf_obj* pages, pdf_obj* kids, PendingNode** stack,
                  unsigned char** seen) {
  pdf_obj* const keys[4] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
  const int objects = pdf_xref_len(ctx, doc);
  *seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<std::size_t>(objects) + 1, 1));
  std::size_t capacity = 64;
  std::size_t size = 0;
  *stack = static_cast<PendingNode*>(fz_malloc_array(ctx, capacity, PendingNode));
  (*stack)[size++] = PendingNode{pages, {nullptr, nullptr, nullptr, nullptr}};
  while (size > 0) {
    PendingNode current = (*stack)[--size];
    pdf_obj* node = current.node;
    if (!pdf_is_dict(ctx, node)) continue;
    if (pdf_is_indirect(ctx, node)) {
      const int number = pdf_to_num(ctx, node);
      if (number <= 0 || number > objects || (*seen)[number]) continue;
      (*seen)[number] = 1;
    }
    pdf_obj* children = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
    if (pdf_name_eq(ctx, type, PDF_NAME(Page)) ||
        (!pdf_is_array(ctx, children) && !pdf_name_eq(ctx, type, PDF_NAME(Pages)))) {
      Inherit(ctx, node, current.inherited);
      pdf_dict_put(ctx, node, PDF_NAME(Parent), pages);
      pdf_array_push(ctx, kids, node);
      continue;
    }
    for (int i = 0; i < 4; ++i)
      if (pdf_obj* own = pdf_dict_get(ctx, node, keys[i])) current.inherited[i] = own;
    const int count = pdf_array_len(ctx, children);
    if (size + static_cast<std::size_t>(count) > capacity) {
      capacity = (size + static_cast<std::size_t>(count)) * 2;
      *stack = static_cast<PendingNode*>(fz_realloc_array(ctx, *stack, capacity, PendingNode));
    }
    // Pushed last first, so that pages come out in the tree's order.
    for (int i = count - 1; i >= 0; --i)
      (*stack)[size++] =
          PendingNode{pdf_array_get(ctx, children, i),
                      {current.inherited[0], current.inherited[1], current.inherited[2], current.inherited[3]}};
  }
}

// Reads every object once, so that a repair MuPDF starts when it meets a
// broken one happens now, not while the page tree is walked.
void LoadEveryObject(fz_context* ctx, pdf_document* doc) {
  for (int number = 1; number < pdf_xref_len(ctx, doc); ++number) {
    pdf_obj* object = nullptr;
    fz_var(object);
    fz_try(ctx) { object = pdf_load_object(ctx, doc, number); }
    fz_always(ctx) { pdf_drop_obj(ctx, object); }
    fz_catch(ctx) {
      // A broken object stays broken; the page tree walk skips it.
    }
  }
}

void RebuildPageTree(fz_context* ctx, pdf_document* doc) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (!pdf_is_dict(ctx, root)) fz_throw(ctx, FZ_ERROR_GENERIC, "The document has no catalog.");
  pdf_obj* oldPages = pdf_dict_get(ctx, root, PDF_NAME(Pages));
  pdf_obj* pages = nullptr;
  pdf_obj* kids = nullptr;
  PendingNode* stack = nullptr;
  unsigned char* seen = nullptr;
  fz_var(pages);
  fz_var(kids);
  fz_var(stack);
  fz_var(seen);
  fz_try(ctx) {
    pages = pdf_add_new_dict(ctx, doc, 3);
    kids = pdf_new_array(ctx, doc, 16);
    if (oldPages) CollectPages(ctx, doc, oldPages, kids, &stack, &seen);
    pdf_dict_put(ctx, pages, PDF_NAME(Type), PDF_NAME(Pages));
    pdf_dict_put_int(ctx, pages, PDF_NAME(Count), pdf_array_len(ctx, kids));
    pdf_dict_put(ctx, pages, PDF_NAME(Kids), kids);
    pdf_dict_put(ctx, root, PDF_NAME(Pages), pages);
  }
  fz_always(ctx) {
    fz_free(ctx, stack);
    fz_free(ctx, seen);
    pdf_drop_obj(ctx, kids);
    pdf_drop_obj(ctx, pages);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

bool Repair(fz_context* ctx, const char* damaged, const char* repaired, char* reason) {
  pdf_document* doc = nullptr;
  bool written = false;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, damaged);
    if (pdf_needs_password(ctx, doc)) fz_throw(ctx, FZ_ERROR_GENERIC, "The document is password protected.");
    LoadEveryObject(ctx, doc);
    RebuildPageTree(ctx, doc);
    pdf_write_options options = pdf_default_write_options;
    pdf_save_document(ctx, doc, repaired, &options);
    written = true;
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) {
    const char* message = fz_caught_message(ctx);
    std::snprintf(reason, kReasonSize, "%s", message && *message ? message : "MuPDF cannot read it either.");
  }
  return written;
}

}  // namespace

bool WriteRepairedCopy(const std::string& damaged, const std::string& repaired, std::string& reason) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) {
    reason = "MuPDF cannot start (out of memory).";
    return false;
  }
  fz_set_warning_callback(ctx, Quiet, nullptr);
  fz_set_error_callback(ctx, Quiet, nullptr);
  char text[kReasonSize] = "";
  const bool written = Repair(ctx, damaged.c_str(), repaired.c_str(), text);
  fz_drop_context(ctx);
  if (!written) reason = text;
  return written;
}

}  // namespace tessarin::app
