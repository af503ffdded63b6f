/*
 * Appends the pages of each combine entry to an open output document, one entry at a time.
 * MergeDocuments checks for cancel and hands each entry to MergeEntry, which opens or adopts the
 * input, clamps its page range, optionally adds a stamped cover page, flattens or renames form
 * fields, inserts the pages, retargets internal links, adds a bookmark for the input and copies
 * its outline, then drops unselected pages and may reverse the rest. The insertion point after is
 * passed by reference through every entry, so each input lands behind the previous one. Host
 * failures arrive as host::HostError: one inside an entry is recorded and ends only that entry,
 * while a cancel escapes to MergeDocuments and ends the whole merge. Outline walks share a set of
 * seen object numbers and a depth cap so that a looping outline still ends.
 */
#include <algorithm>
#include <cstdio>
#include <set>

#include "document/CAcrobatAction.h"
#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "document/CFormField.h"
#include "host/Tables.h"

namespace tessarin {
namespace {

// Shorthands for the host's page-model and object function tables, looked up again on each call.
host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

// Media box of an inserted cover page, with its lower left corner at the origin.
constexpr double kCoverWidth = 612;
constexpr double kCoverHeight = 792;
constexpr double kCoverTextSize = 12;
// Deeper than any real outline: a deeper walk is a loop of a damaged file.
constexpr int kMaxBookmarkDepth = 256;

// The pattern must contain %s, and only its first occurrence is replaced, so % signs in text go in
// unchanged; Format("Cannot open input file: %s", "a.pdf") gives "Cannot open input file: a.pdf".
std::string Format(const char* pattern, const std::string& text) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, text);
  return out;
}

// The null test comes first so that the host is never asked for the type of a null object.
bool IsDict(const host::CosObj& obj) { return !obj.IsNull() && Cos().Type(obj) == host::CosType::Dict; }

// --- Forms and cover pages ------------------------------------------------------

bool StampCoverText(CAcrobatDoc& doc, int page, const std::string& text) {
  return CAcrobatPage::StampText(doc, false, page, text, kCoverTextSize, 0, 0, 1.0, false);
}

// Renames every terminal field to prefix + full name, so that the fields of
// different inputs keep apart in the merged form. False on a host error.
bool RenameFormFields(CAcrobatDoc& input, const std::string& prefix, const std::string& suffix) {
  std::vector<CFormField> fields;
  // A document whose fields cannot be listed counts as having nothing to rename and reports
  // success.
  if (!input.ListFormFields(fields)) return true;
  bool ok = true;
  // Rename is called before ok is read, so one failure does not stop the remaining fields from
  // being renamed; prefix "doc2_" turns field "name" into "doc2_name".
  for (CFormField& field : fields) ok = field.Rename(input.GetDoc(), prefix + field.fullName + suffix) && ok;
  return ok;
}

// --- Merging ------------------------------------------------------------------

[[noreturn]] void RaiseRegistered(const std::string& text) {
  // Registers the text as a host error string and raises it, so that the host reports it too; the
  // throw then carries the same text to the catch blocks in this file.
  host::CoreTable& core = *host::Tables().core;
  core.RaiseError(core.RegisterErrorString(1, text));
  throw host::HostError(0, text);  // the host's own raise does not return
}

void CheckCancel(CAcrobatDoc& output) {
  void* data = nullptr;
  const host::CancelCheck* check = host::Tables().view ? host::Tables().view->GetCancelCheck(&data) : nullptr;
  // Returns quietly when there is no view table, no check, an empty check, or the check answers
  // false.
  if (!check || !*check || !(*check)(data)) return;
  output.AddError("Processing canceled by the user");
  output.Note("---------------------Processing canceled by the user-------------------------");
  // Thrown outside MergeEntry's catch, so MergeDocuments catches it and stops before any later
  // entry.
  RaiseRegistered("Processing has been canceled by user.");
}

struct View {
  const char* fitType;
  double zoom;
};

// Code 4 gives XYZ at zoom 1.0; any code other than 1 to 4 gives XYZ with zoom 0.
View BookmarkView(int code) {
  switch (code) {
    case 1:
      return {"Fit", 0};
    case 2:
      return {"FitH", 0};
    case 3:
      return {"FitBH", 0};
    case 4:
      return {"XYZ", 1.0};
    default:
      return {"XYZ", 0};
  }
}

// Walks down level times to the last child, then once more with nest under
// last; the input's bookmark goes under what it reaches.
host::CosObj InputBookmarkParent(host::PDDoc doc, const CCombineEntry& entry) {
  host::CosObj parent = PD().BookmarkRoot(doc);
  for (int level = 0; level < entry.bookmarkLevel; ++level) {
    const host::CosObj last = PD().BookmarkLastChild(parent);
    // The walk stops early on a shallower outline: with bookmarkLevel 2 and a root whose last
    // child has no children, parent ends at that child.
    if (last.IsNull()) break;
    parent = last;
  }
  if (entry.nestUnderLast) {
    const host::CosObj last = PD().BookmarkLastChild(parent);
    if (!last.IsNull()) parent = last;
  }
  return parent;
}

// The input's own bookmark, closed, leading to page with the bookmark view;
// without a title the place it would have had.
host::CosObj AddInputBookmark(CAcrobatDoc& output, const CCombineEntry& entry, int page, int bookmarkView) {
  const host::PDDoc doc = output.GetDoc();
  const host::CosObj parent = InputBookmarkParent(doc, entry);
  if (entry.bookmarkTitle.empty()) return parent;
  const View view = BookmarkView(bookmarkView);
  CAcrobatAction goTo;
  goTo.MakeGoTo(doc, page, view.fitType, PD().PageMediaBox(doc, page), view.zoom);
  const host::CosObj bookmark = PD().BookmarkAddNewChild(doc, parent, entry.bookmarkTitle);
  // When the go-to cannot be built, the bookmark is still added, only without an action.
  if (goTo.IsValid()) PD().BookmarkSetAction(bookmark, goTo.GetAction());
  PD().BookmarkSetOpen(bookmark, false);
  return bookmark;
}

bool Dropped(const CCombineEntry& entry, int offsetInRange) {
  // number is the 1-based input page number: with computedFirstPage 4 and offsetInRange 1 it is 6,
  // which filter 1 drops and filter 2 keeps.
  const int number = entry.computedFirstPage + offsetInRange + 1;
  if (entry.pageFilter == 1) return number % 2 == 0;
  if (entry.pageFilter == 2) return number % 2 == 1;
  // everyNth counts from the start of the range, so 3 keeps offsets 0, 3, 6 and drops the rest; it
  // applies only when pageFilter is neither 1 nor 2.
  return entry.everyNth >= 2 && offsetInRange % entry.everyNth != 0;
}

// Deletes the inserted pages (after + 1 .. after + count) the entry does not
// keep, from the back; answers how many went.
int DropUnselectedPages(CAcrobatDoc& output, const CCombineEntry& entry, int after, int count) {
  int deleted = 0;
  // Deleting from the back keeps the positions of the pages not yet visited unchanged; a failed
  // delete is not counted.
  for (int i = count - 1; i >= 0; --i)
    if (Dropped(entry, i) && output.DeletePageRange(after + 1 + i, after + 1 + i)) ++deleted;
  return deleted;
}

void InsertCoverPage(CAcrobatDoc& output, const CCombineEntry& entry, int after) {
  // The stamp goes on page after + 1, the position just past after.
  PD().DocCreatePage(output.GetDoc(), after, host::Rect{0, 0, kCoverWidth, kCoverHeight});
  StampCoverText(output, after + 1, entry.coverPageText);
}

void PrepareForms(CAcrobatDoc& output, CAcrobatDoc& input, int index, bool flatten, bool renameFields) {
  // Flattening takes precedence, so renameFields has no effect on a flattened input; entry index 0
  // gets the prefix "doc0_".
  if (flatten) {
    input.FlattenFormFields();
  } else if (renameFields) {
    output.Note("Renaming form fields...");
    RenameFormFields(input, "doc" + std::to_string(index) + "_", "");
  }
}

struct MergeOptions {
  int bookmarkView;
  bool flatten;
  bool renameFields;
};

// Appends one entry after page after and moves after past it. A host error
// inside is recorded and ends only this entry.
void MergeEntry(CAcrobatDoc& output, CCombineEntry& entry, int index, int& after, const MergeOptions& options,
                CAcrobatDoc* opened) {
  CAcrobatDoc input;
  // A pre-opened document is taken over from the caller's object; without one PrepareEntry opens
  // entry.path.
  if (opened && opened->HasDocument()) input.Attach(opened->Detach(), false);
  // A failed or empty entry returns here, leaving after as it was.
  if (!output.PrepareEntry(entry, input)) return;
  try {
    const int first = entry.computedFirstPage;
    int count = entry.lastPage - first + 1;
    // offset maps an input page to its output page: with after 9 and first 2 it is 8, so input
    // page 2 becomes output page 10; a cover page moves both one further.
    int offset = after - first + 1;
    if (entry.coverPage) {
      InsertCoverPage(output, entry, after);
      ++after;
      ++offset;
    }
    PrepareForms(output, input, index, options.flatten, options.renameFields);
    if (!output.InsertPages(input, after, first, count)) {
      const std::string text = Format("Cannot insert pages from %s", entry.path);
      output.AddError(text);
      RaiseRegistered(text);
    }
    // Links and bookmarks are copied before any page is dropped, while offset still matches the
    // inserted positions.
    output.CopyLinks(input, first, entry.lastPage, offset);
    // The input's bookmark leads to after + 1, the first inserted page, and anchors the
    // transferred outline.
    const host::CosObj anchor = AddInputBookmark(output, entry, after + 1, options.bookmarkView);
    if (entry.transferBookmarks && input.HasBookmarks()) {
      output.Note("Transfering bookmarks...");
      output.TransferBookmarks(input, anchor, offset, entry);
    }
    // count now holds only the kept pages, so reversing and advancing after use the pages actually
    // left.
    count -= DropUnselectedPages(output, entry, after, count);
    if (entry.reversePages && count > 1) output.ReverseRange(after + 1, after + count);
    after += count;
    entry.lastOutputPage = after;
  } catch (const host::HostError& error) {
    output.AddError(error.what());
  }
}

// Drives the monitor through the merge; ends it only when it is the
// viewer's, since a lent one belongs to the caller's own operation.
class MergeProgress {
 public:
  MergeProgress(const host::ProgressMonitor* monitor, void* data, bool owned, int entries)
      : monitor_(monitor), data_(data), owned_(owned) {
    if (!monitor_) return;
    if (monitor_->beginOperation) monitor_->beginOperation(data_);
    // The duration is the number of entries; Step then reports 1 to that number as entries finish.
    if (monitor_->setDuration) monitor_->setDuration(entries, data_);
    if (monitor_->setText) monitor_->setText("Merging documents...", data_);
  }
  ~MergeProgress() {
    if (monitor_ && owned_ && monitor_->endOperation) monitor_->endOperation(data_);
  }
  MergeProgress(const MergeProgress&) = delete;
  MergeProgress& operator=(const MergeProgress&) = delete;
  void Step(int value) {
    if (monitor_ && monitor_->setCurrValue) monitor_->setCurrValue(value, data_);
  }

 private:
  const host::ProgressMonitor* monitor_;
  void* data_;
  bool owned_;
};

// --- Links and bookmarks ------------------------------------------------------

bool SameRect(const host::Rect& a, const host::Rect& b) {
  // Coordinates must match exactly; no tolerance is applied.
  return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

// Puts copy on page of doc: when page insertion already placed it there it
// is kept in place; otherwise the links the insertion made at its rectangle
// give way to it.
void PlaceLink(host::PDDoc doc, int page, const host::CosObj& copy) {
  const int count = PD().PageAnnotCount(doc, page);
  // When copy already sits on the page, it is left alone and nothing is removed.
  for (int i = count - 1; i >= 0; --i)
    if (Cos().Same(PD().PageAnnot(doc, page, i), copy)) return;
  const host::Rect rect = PD().AnnotRect(copy);
  // Walking from the back keeps the indices of annotations not yet visited valid after a removal.
  for (int i = count - 1; i >= 0; --i) {
    const host::CosObj annot = PD().PageAnnot(doc, page, i);
    if (PD().AnnotSubtype(annot) == "Link" && SameRect(PD().AnnotRect(annot), rect)) PD().PageRemoveAnnot(doc, page, i);
  }
  PD().PageAddAnnot(doc, page, -1, copy);
}

// Page range first..last of input, the shift to output pages, and the output page count taken once
// per copy.
struct LinkCopy {
  CAcrobatDoc& output;
  const CAcrobatDoc& input;
  int first;
  int last;
  int offset;
  int outputPages;
};

void RetargetLink(const LinkCopy& job, int page, const host::CosObj& annot) {
  if (PD().AnnotSubtype(annot) != "Link") return;
  const host::CosObj action = PD().LinkAnnotGetAction(job.input.GetDoc(), annot);
  if (action.IsNull() || PD().ActionGetType(action) != "GoTo") return;
  host::PDModelTable::DestAttributes dest;
  if (!PD().DestGetAttributes(job.input.GetDoc(), PD().ActionGetDest(action), dest)) return;
  // A target outside the copied pages would land on someone else's page.
  if (dest.page < job.first || dest.page > job.last) return;
  // With dest.page 5 and offset 8, the link now leads to output page 13.
  const int target = dest.page + job.offset;
  const int home = page + job.offset;
  // Both the link's own page and its target must exist in the output, or the link is not copied.
  if (target < 0 || target >= job.outputPages || home < 0 || home >= job.outputPages) return;
  CAcrobatAction goTo;
  if (!goTo.MakeGoTo(job.output.GetDoc(), target, dest.fitType, dest.rect, dest.zoom)) return;
  // The annotation is copied into the output and only the copy gets the new action; the input's
  // annotation is untouched.
  const host::CosObj copy = Cos().CopyToDoc(annot, job.output.GetDoc());
  PD().LinkAnnotSetAction(copy, goTo.GetAction());
  PlaceLink(job.output.GetDoc(), home, copy);
}

// Reads the catalog's Outlines entry; anything but a dictionary yields a null object, which
// callers treat as no outline.
host::CosObj OutlineRoot(host::PDDoc doc) {
  const host::CosObj root = Cos().DictGet(PD().DocGetCatalog(doc), "Outlines");
  return IsDict(root) ? root : host::CosObj();
}

// What a transferred bookmark does in the output: go-to targets inside the
// entry's pages move by offset, other go-to actions lose their destination,
// anything else is copied as it is.
host::CosObj TransferredAction(host::PDDoc input, host::PDDoc output, const host::CosObj& action, int offset,
                               const CCombineEntry& entry) {
  const std::string kind = PD().ActionGetType(action);
  if (kind != "GoTo") return Cos().CopyToDoc(action, output);
  host::PDModelTable::DestAttributes dest;
  if (PD().DestGetAttributes(input, PD().ActionGetDest(action), dest) && dest.page >= entry.computedFirstPage &&
      dest.page <= entry.lastPage) {
    CAcrobatAction goTo;
    if (goTo.MakeGoTo(output, dest.page + offset, dest.fitType, dest.rect, dest.zoom)) return goTo.GetAction();
  }
  // A destination that cannot be read, or a go-to that cannot be built, also ends here with an
  // empty go-to action.
  return PD().ActionNew(output, "GoTo");
}

struct BookmarkCopy {
  host::PDDoc input;
  host::PDDoc output;
  int offset;
  const CCombineEntry& entry;
  // Object numbers of source bookmarks already copied, shared by the whole recursive walk.
  std::set<std::int64_t> seen;
};

void CopyBookmarkChildren(BookmarkCopy& job, const host::CosObj& from, const host::CosObj& to, int level) {
  if (level > kMaxBookmarkDepth) return;
  // The depth counts levels from 1; a level of 0 is the top.
  if (job.entry.bookmarkDepth > 0 && level + 1 > job.entry.bookmarkDepth) return;
  for (host::CosObj source = PD().BookmarkFirstChild(from); !source.IsNull(); source = PD().BookmarkNext(source)) {
    const std::int64_t number = Cos().ObjNumber(source);
    // Number 0 is not tracked; a bookmark met twice ends the walk of its whole sibling list.
    if (number && !job.seen.insert(number).second) return;
    const host::CosObj copy = PD().BookmarkAddNewChild(job.output, to, PD().BookmarkGetTitle(source));
    PD().BookmarkSetStyle(copy, PD().BookmarkGetStyle(source));
    double rgb[3];
    PD().BookmarkGetColor(source, rgb);
    PD().BookmarkSetColor(copy, rgb);
    const host::CosObj action = PD().BookmarkGetAction(job.input, source);
    if (!action.IsNull())
      PD().BookmarkSetAction(copy, TransferredAction(job.input, job.output, action, job.offset, job.entry));
    CopyBookmarkChildren(job, source, copy, level + 1);
    // The open state is set after the children are added beneath the copy.
    PD().BookmarkSetOpen(copy, PD().BookmarkIsOpen(source));
  }
}

// Shares the seen set and depth cap with the other outline walks; children are set before their
// parent.
void SetOpenBelow(const host::CosObj& parent, bool open, std::set<std::int64_t>& seen, int depth) {
  if (depth > kMaxBookmarkDepth) return;
  for (host::CosObj child = PD().BookmarkFirstChild(parent); !child.IsNull(); child = PD().BookmarkNext(child)) {
    const std::int64_t number = Cos().ObjNumber(child);
    if (number && !seen.insert(number).second) return;
    SetOpenBelow(child, open, seen, depth + 1);
    PD().BookmarkSetOpen(child, open);
  }
}

// Lists in pre-order, each bookmark before its children; a bookmark whose page cannot be found is
// skipped, but its children are still walked.
void ListBelow(host::PDDoc doc, const host::CosObj& parent, std::vector<CAcrobatDoc::BookmarkPage>& list,
               std::set<std::int64_t>& seen, int depth) {
  if (depth > kMaxBookmarkDepth) return;
  for (host::CosObj child = PD().BookmarkFirstChild(parent); !child.IsNull(); child = PD().BookmarkNext(child)) {
    const std::int64_t number = Cos().ObjNumber(child);
    if (number && !seen.insert(number).second) return;
    const CAcrobatAction action(doc, PD().BookmarkGetAction(doc, child));
    int page = -1;
    // A page of another file is no page of this one.
    if (action.GetKind() != "GoToR" && action.DestinationPage(page))
      list.push_back({PD().BookmarkGetTitle(child), page});
    ListBelow(doc, child, list, seen, depth + 1);
  }
}

}  // namespace

bool CAcrobatDoc::PrepareEntry(CCombineEntry& entry, CAcrobatDoc& input) {
  // An input that already holds a document is not reopened.
  if (!input.HasDocument() && !input.Open(entry.path)) {
    entry.failed = true;
    AddError(Format("Cannot open input file: %s", entry.path));
    return false;
  }
  // Any answer other than 0 means assembling pages is refused.
  if (input.RequestPermission(host::kPermPage, host::kPermOpAssemble) != 0) {
    entry.failed = true;
    AddError(Format("Security settings does not allow page extraction for %s", entry.path));
    return false;
  }
  entry.pageCount = input.GetPageCount();
  // firstPage -3, lastPage -1 and 10 pages give the range 0 to 9; lastPage 20 is cut to 9.
  entry.computedFirstPage = std::max(entry.firstPage, 0);
  if (entry.lastPage < 0) entry.lastPage = entry.pageCount - 1;
  entry.lastPage = std::min(entry.lastPage, entry.pageCount - 1);
  // An input with no pages ends with lastPage -1 and fails here without entry.failed being set.
  return entry.lastPage >= entry.computedFirstPage && entry.computedFirstPage >= 0;
}

bool CAcrobatDoc::MergeDocuments(int start, std::vector<CCombineEntry>& entries, int bookmarkView, bool flatten,
                                 bool renameFields) {
  // The same merge with no pre-opened inputs, so every entry is opened from its path.
  std::vector<std::unique_ptr<CAcrobatDoc>> none;
  return MergeDocuments(start, entries, bookmarkView, flatten, renameFields, none);
}

bool CAcrobatDoc::MergeDocuments(int start, std::vector<CCombineEntry>& entries, int bookmarkView, bool flatten,
                                 bool renameFields, std::vector<std::unique_ptr<CAcrobatDoc>>& opened) {
  // Errors from an earlier call are cleared, so after the call errors_ holds only this merge's
  // messages.
  errors_.clear();
  if (!doc_) return false;
  void* data = nullptr;
  const host::ProgressMonitor* monitor = ActiveMonitor(data);
  // The monitor is ended at the close of the merge only when this document has no monitor_ of its
  // own.
  MergeProgress progress(monitor, data, monitor_ == nullptr, static_cast<int>(entries.size()));
  Note("Merging " + std::to_string(entries.size()) + " documents.");
  const MergeOptions options{bookmarkView, flatten, renameFields};
  int after = start;
  try {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      CheckCancel(*this);
      Note("File " + std::to_string(i + 1) + ": " + entries[i].path);
      // opened pairs with entries by index; entries beyond the end of opened are opened from their
      // paths.
      MergeEntry(*this, entries[i], static_cast<int>(i), after, options, i < opened.size() ? opened[i].get() : nullptr);
      progress.Step(static_cast<int>(i + 1));
    }
  } catch (const host::HostError& error) {
    AddError(error.what());
    return false;
  }
  return true;
}

bool CAcrobatDoc::CopyLinks(const CAcrobatDoc& input, int first, int last, int offset) {
  if (!doc_ || !input.doc_) return false;
  // The output page count is taken after the pages were inserted, so it bounds every retargeted
  // link.
  const LinkCopy job{*this, input, first, last, offset, GetPageCount()};
  LinkRange range;
  range.first = first;
  range.last = last;
  return input.ProcessLinks(
      range,
      [&](int page, int, bool, const host::CosObj& annot, void*) {
        RetargetLink(job, page, annot);
        // Returning true keeps ProcessLinks visiting every annotation in the range.
        return true;
      },
      nullptr, nullptr);
}

bool CAcrobatDoc::TransferBookmarks(const CAcrobatDoc& input, const host::CosObj& parent, int offset,
                                    const CCombineEntry& entry) {
  if (!doc_ || !input.doc_ || parent.IsNull()) return false;
  try {
    const host::CosObj root = OutlineRoot(input.doc_);
    // An input without an outline counts as a successful transfer.
    if (root.IsNull()) return true;
    BookmarkCopy job{input.doc_, doc_, offset, entry, {}};
    CopyBookmarkChildren(job, root, parent, 0);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::ProcessLinks(const LinkRange& range, const LinkVisitor& visit, const PageTest& pageTest,
                               void* data) const {
  if (!doc_) return false;
  void* progressData = nullptr;
  const host::ProgressMonitor* monitor = ActiveMonitor(progressData);
  auto say = [&](const std::string& text) {
    if (monitor && monitor->setText) monitor->setText(text, progressData);
  };
  try {
    const int count = PD().DocGetNumPages(doc_);
    int first = std::max(range.first, 0);
    // A negative or too large last means the last page; mode 1 narrows the range to page 0 alone.
    int last = range.last < 0 || range.last >= count ? count - 1 : range.last;
    if (range.mode == 1) first = last = 0;
    say("Processing links...");
    for (int page = first; page <= last && page < count; ++page) {
      if (pageTest && !pageTest(page, range.selection, data)) continue;
      // The page text is refreshed every fourth page counted from first.
      if ((page - first) % 4 == 0)
        say("Processing page: " + std::to_string(page + 1) + " out of " + std::to_string(count));
      // Annotations are visited from the back, so a visitor removing the current one does not
      // shift those not yet visited; the flag passed is true for index 0, the last visited.
      for (int i = PD().PageAnnotCount(doc_, page) - 1; i >= 0; --i) {
        const host::CosObj annot = PD().PageAnnot(doc_, page, i);
        if (!IsDict(annot)) continue;
        const std::string subtype = PD().AnnotSubtype(annot);
        if (subtype != "Link" && subtype != "Widget") continue;
        // A visitor answering false ends the whole walk, which still counts as success.
        if (!visit(page, i, i == 0, annot, data)) return true;
      }
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::HasBookmarks() const {
  if (!doc_) return false;
  try {
    const host::CosObj root = OutlineRoot(doc_);
    // An outline root without a first child counts as having no bookmarks.
    return !root.IsNull() && !PD().BookmarkFirstChild(root).IsNull();
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::SetAllBookmarksOpen(bool open) {
  if (!doc_) return false;
  try {
    const host::CosObj root = OutlineRoot(doc_);
    std::set<std::int64_t> seen;
    // A document without an outline succeeds with nothing changed.
    if (!root.IsNull()) SetOpenBelow(root, open, seen, 0);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::SetPageMode(int mode) {
  if (!doc_) return false;
  try {
    // The mode value is passed to the host unchanged.
    PD().DocSetPageMode(doc_, mode);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::ListBookmarkPages(std::vector<BookmarkPage>& list) const {
  if (!doc_) return false;
  try {
    const host::CosObj root = OutlineRoot(doc_);
    std::set<std::int64_t> seen;
    // Entries are appended, so anything already in list is kept ahead of them.
    if (!root.IsNull()) ListBelow(doc_, root, list, seen, 0);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin
