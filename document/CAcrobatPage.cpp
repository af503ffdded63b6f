/*
 * Binds one page of a host document, given by document handle and index, and answers the
 * page-level operations by calling the host tables inside try blocks that turn each HostError into
 * false or an empty value. Boxes and rotation are read from the page dictionary, with Rotate and
 * CropBox inherited through "Parent", while the setters and annotation edits write the page's own
 * entries. The page's content is acquired once by Content and cached. AddElement and ClearPage
 * mark it changed and write it back at once. Release, called by Attach and the destructor, writes
 * back anything still marked before forgetting the page.
 */
#include "document/CAcrobatPage.h"

#include <algorithm>
#include <cmath>

#include "host/Tables.h"

namespace tessarin {
namespace {

// Shorthands for the host function tables reached through host::Tables().
host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }
host::PagePDEContentTable& ContentTable() { return *host::Tables().pagePDEContent; }
host::PDFEditReadTable& EditRead() { return *host::Tables().pdfEditRead; }

// Bounds the climb through "Parent" in Inherited, so a page tree whose parents loop still ends
// after 32 lookups.
constexpr int kMaxTreeDepth = 32;
// Forms inside forms (and groups) entered when walking a page's content.
constexpr std::size_t kMaxContentNesting = 64;

// A page attribute, inherited through "Parent" when the page lacks it.
host::CosObj Inherited(host::CosObj node, const std::string& key) {
  // The node itself is checked first, then each ancestor in turn; a node without "Parent" ends the
  // climb with a null result.
  for (int depth = 0; depth < kMaxTreeDepth && !node.IsNull(); ++depth) {
    host::CosObj value = Cos().DictGet(node, key);
    if (!value.IsNull()) return value;
    node = Cos().DictGet(node, "Parent");
  }
  return {};
}

bool ReadRect(const host::CosObj& array, host::Rect& rect) {
  // Anything but an array of at least four entries is refused and leaves rect unchanged.
  if (array.IsNull() || Cos().Type(array) != host::CosType::Array || Cos().ArrayLength(array) < 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = Cos().RealValue(Cos().ArrayGet(array, i));
  // Corners may come in any order: [612 792 0 0] becomes left 0, bottom 0, right 612, top 792.
  // Elements past the fourth are ignored.
  rect = host::Rect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

host::CosObj RectObject(host::PDDoc doc, const host::Rect& rect) {
  host::CosObj array = Cos().NewArray(doc);
  for (double value : {rect.left, rect.bottom, rect.right, rect.top}) Cos().ArrayInsert(array, 4, Cos().NewReal(doc, value));
  return array;
}

}  // namespace

CAcrobatPage::~CAcrobatPage() { Release(); }

void CAcrobatPage::Attach(host::PDDoc doc, int index, bool borrowed) {
  // Releasing first writes back and drops any content held for the previous page, so it is never
  // confused with the new one.
  Release();
  doc_ = doc;
  index_ = index;
  borrowed_ = borrowed;
}

void CAcrobatPage::Release() {
  // Write-back must come before the content and flags are reset, since it needs content_ and
  // contentChanged_.
  WriteBackContent();
  content_ = host::PageContent();
  contentAcquired_ = false;
  contentChanged_ = false;
  doc_ = nullptr;
  index_ = -1;
}

host::Rect CAcrobatPage::GetMediaBox() const {
  if (!doc_) return {};
  try {
    return PD().PageMediaBox(doc_, index_);
  } catch (const host::HostError&) {
    return {};
  }
}

int CAcrobatPage::GetRotation() const {
  if (!doc_) return 0;
  try {
    host::CosObj rotate = Inherited(PD().PageObject(doc_, index_), "Rotate");
    if (rotate.IsNull() || Cos().Type(rotate) != host::CosType::Integer) return 0;
    // Normalises into 0..359, then drops any rest below a multiple of 90: -90 gives 270, 450 gives
    // 90, 100 gives 90. A missing or non-integer Rotate counts as 0.
    const int degrees = static_cast<int>(((Cos().IntegerValue(rotate) % 360) + 360) % 360);
    return degrees - degrees % 90;
  } catch (const host::HostError&) {
    return 0;
  }
}

host::Rect CAcrobatPage::GetVisibleBox() const {
  host::Rect box = GetMediaBox();
  const int rotation = GetRotation();
  // For a quarter turn the x and y edges swap: a 0 0 612 792 media box becomes 0 0 792 612.
  if (rotation == 90 || rotation == 270) return host::Rect{box.bottom, box.left, box.top, box.right};
  return box;
}

host::Rect CAcrobatPage::GetCropBox() const {
  if (!doc_) return {};
  try {
    host::Rect box;
    // An absent or malformed crop box, or a host error while reading it, falls back to the media
    // box.
    if (ReadRect(Inherited(PD().PageObject(doc_, index_), "CropBox"), box)) return box;
  } catch (const host::HostError&) {
  }
  return GetMediaBox();
}

bool CAcrobatPage::HasCropBox() const {
  if (!doc_) return false;
  try {
    host::Rect box;
    if (!ReadRect(Inherited(PD().PageObject(doc_, index_), "CropBox"), box)) return false;
    const host::Rect media = GetMediaBox();
    // A crop box equal to the media box on all four edges counts as none.
    return box.left != media.left || box.bottom != media.bottom || box.right != media.right || box.top != media.top;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatPage::SetCropBox(const host::Rect& box) {
  if (!doc_) return false;
  try {
    // Written to the page's own dictionary, which Inherited checks first, so it overrides any
    // CropBox inherited from a parent.
    Cos().DictPut(PD().PageObject(doc_, index_), "CropBox", RectObject(doc_, box));
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatPage::SetRotation(int degrees) {
  // Only multiples of 90 are taken; negative or large values are stored normalised, so -90 is
  // stored as 270 and 450 as 90.
  if (!doc_ || degrees % 90 != 0) return false;
  try {
    Cos().DictPut(PD().PageObject(doc_, index_), "Rotate", Cos().NewInteger(doc_, ((degrees % 360) + 360) % 360));
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

int CAcrobatPage::AnnotationCount() const {
  if (!doc_) return 0;
  try {
    return PD().PageAnnotCount(doc_, index_);
  } catch (const host::HostError&) {
    return 0;
  }
}

host::CosObj CAcrobatPage::GetAnnotation(int index) const {
  if (!doc_) return {};
  try {
    return PD().PageAnnot(doc_, index_, index);
  } catch (const host::HostError&) {
    return {};
  }
}

bool CAcrobatPage::RemoveAnnotation(int index) {
  if (!doc_) return false;
  try {
    host::CosObj annots = Cos().DictGet(PD().PageObject(doc_, index_), "Annots");
    // Indexes the page's own Annots array; an index out of range, or a page without that entry,
    // answers false.
    if (annots.IsNull() || index < 0 || index >= Cos().ArrayLength(annots)) return false;
    Cos().ArrayRemove(annots, index);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatPage::AddAnnotation(const host::CosObj& annotation) {
  if (!doc_ || annotation.IsNull()) return false;
  try {
    const host::CosObj page = PD().PageObject(doc_, index_);
    host::CosObj annots = Cos().DictGet(page, "Annots");
    // A missing Annots entry, or one that is not an array, is replaced by a new empty array.
    if (annots.IsNull() || Cos().Type(annots) != host::CosType::Array) {
      annots = Cos().NewArray(doc_);
      Cos().DictPut(page, "Annots", annots);
    }
    Cos().ArrayInsert(annots, Cos().ArrayLength(annots), annotation);
    // Points the annotation's P entry back at this page.
    Cos().DictPut(annotation, "P", page);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

host::PageContent CAcrobatPage::Content() {
  // Cached after the first success; a failed acquisition leaves contentAcquired_ false, so the
  // next call tries again.
  if (contentAcquired_ || !doc_) return content_;
  try {
    content_ = ContentTable().AcquirePageContent(doc_, index_);
    contentAcquired_ = true;
  } catch (const host::HostError&) {
    content_ = host::PageContent();
  }
  return content_;
}

bool CAcrobatPage::WriteBackContent() {
  // Nothing acquired or nothing changed counts as success.
  if (!contentAcquired_ || !contentChanged_) return true;
  // The flag is cleared before the attempt, so content that fails to write is not tried again by
  // later calls or by Release.
  contentChanged_ = false;
  try {
    ContentTable().SetPageContent(content_);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatPage::ClearPage() {
  const host::PageContent content = Content();
  if (content.IsNull()) return false;
  try {
    // Removes from the last index down, so each index still to be removed stays valid.
    for (int i = ContentTable().ContentElementCount(content) - 1; i >= 0; --i) ContentTable().ContentRemoveElement(content, i);
    contentChanged_ = true;
    // Annotations also go last first; entries the host answers null for are skipped.
    for (int i = AnnotationCount() - 1; i >= 0; --i)
      if (!GetAnnotation(i).IsNull()) RemoveAnnotation(i);
  } catch (const host::HostError&) {
    return false;
  }
  return WriteBackContent();
}

bool CAcrobatPage::AddElement(const host::ContentElement& element, bool behind) {
  const host::PageContent content = Content();
  if (content.IsNull()) return false;
  try {
    // behind puts the element before the first one, so the rest of the content draws over it.
    ContentTable().ContentAddElement(content, behind ? host::kBeforeFirst : host::kAfterLast, element);
  } catch (const host::HostError&) {
    return false;
  }
  contentChanged_ = true;
  return WriteBackContent();
}

// Without recursion: a form that draws itself, or forms nested without end,
// would otherwise take the stack. Forms and groups deeper than
// kMaxContentNesting are not entered; such a form is still visited.
bool CAcrobatPage::WalkContent(const host::PageContent& content, const ElementVisitor& visit) {
  if (content.IsNull()) return true;
  // One frame of the walk: the content being read, its element count and the index of the next
  // element to read.
  struct Level {
    host::PageContent content;
    int count = 0;
    int next = 0;
    // The form, container or group whose content this is; none at the top.
    host::ContentElement owner;
    int ownerType = 0;
  };
  try {
    std::vector<Level> stack;
    // The top frame has no owner, so finishing it visits nothing.
    stack.push_back({content, ContentTable().ContentElementCount(content), 0, {}, 0});
    while (!stack.empty()) {
      if (stack.back().next >= stack.back().count) {
        const Level done = std::move(stack.back());
        stack.pop_back();
        // A form comes after what it draws.
        if (done.ownerType == host::kElementForm && !visit(done.owner, done.ownerType)) return false;
        continue;
      }
      Level& level = stack.back();
      // next is advanced before any push, so this frame resumes after the element once its nested
      // content is done.
      const host::ContentElement element = ContentTable().ContentGetElement(level.content, level.next++);
      const int type = EditRead().ElementType(element);
      const bool nests = type == host::kElementForm || type == host::kElementContainer || type == host::kElementGroup;
      // stack.size() counts the open frames, the top one included; past the limit a nesting
      // element is not entered.
      if (nests && stack.size() <= kMaxContentNesting) {
        const host::PageContent inner = EditRead().ElementContent(element);
        // A nesting element without content of its own is treated as a leaf.
        if (!inner.IsNull()) {
          stack.push_back({inner, ContentTable().ContentElementCount(inner), 0, element, type});
          continue;
        }
      }
      // Containers and groups never reach visit themselves, even when they are not entered; only
      // forms and leaf elements do.
      if (type == host::kElementContainer || type == host::kElementGroup) continue;
      if (!visit(element, type)) return false;
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

std::string CAcrobatPage::ElementText(const host::ContentElement& text) {
  std::string result;
  try {
    // A host error stops reading runs but keeps the text gathered so far.
    for (int run = 0, count = EditRead().TextRunCount(text); run < count; ++run)
      result += EditRead().TextRunText(text, run);
  } catch (const host::HostError&) {
  }
  return result;
}

}  // namespace tessarin
