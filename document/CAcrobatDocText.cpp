// The text of a whole document, for fingerprints.
#include <set>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "util/HostHold.h"

namespace tessarin {
namespace {

constexpr int kMaxBookmarkDepth = 64;

host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

// Titles depth first in outline order; a looping tree is read once.
void AddTitlesBelow(const host::CosObj& parent, CAcrobatDoc::TextCollector& fingerprint,
                    std::set<std::int64_t>& seen, int depth) {
  // Bounds recursion depth as well as loops.
  if (depth > kMaxBookmarkDepth) return;
  for (host::CosObj child = PD().BookmarkFirstChild(parent); !child.IsNull(); child = PD().BookmarkNext(child)) {
    const std::int64_t number = Cos().ObjNumber(child);
    // Object number 0 is not tracked. Meeting a seen number stops the rest of that sibling chain.
    if (number && !seen.insert(number).second) return;
    fingerprint.AddText(PD().BookmarkGetTitle(child));
    AddTitlesBelow(child, fingerprint, seen, depth + 1);
  }
}

}  // namespace

// Adds all page texts, joined by pageSeparator, as one text, then optionally the bookmark titles.
// Returns false when no document is open, a page could not be read or the host raised an error.
bool CAcrobatDoc::ExtractDocumentText(TextCollector& fingerprint, const host::Rect* region, bool includeNotes,
                                      const std::string& pageSeparator, bool withBookmarks,
                                      const PageProgress& progress, const TextRecognition* recognition) {
  fingerprint.Clear();
  if (!doc_) return false;
  const int count = GetPageCount();
  fingerprint.SetPageCount(count);
  const std::string name = GetFileName(true);
  std::vector<std::string> texts;
  bool ok = true;
  try {
    const HostHold<host::WordFinder> finder = HoldWordFinder(doc_);
    for (int index = 0; index < count && ok; ++index) {
      // Stopping through progress keeps ok true, and the pages read so far are still added.
      if (progress && !progress(name, index, count)) break;
      CAcrobatPage page;
      std::string text;
      // A page that fails ends the loop, but its text is still pushed.
      ok = AcquirePage(index, page) && page.PageText(finder.get(), region, includeNotes, text);
      texts.push_back(std::move(text));
    }
    // Recognition runs only when every page read succeeded, and its failure count is not checked.
    if (ok && recognition) RecogniseTexts(texts, *recognition);
  } catch (const host::HostError&) {
    ok = false;
  }
  std::string all;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) all += pageSeparator;
    all += texts[index];
  }
  fingerprint.AddText(all);
  if (!withBookmarks || !ok) return ok;
  try {
    const host::CosObj root = Cos().DictGet(PD().DocGetCatalog(doc_), "Outlines");
    std::set<std::int64_t> seen;
    // Only an Outlines entry that is a dictionary is read.
    if (Cos().Type(root) == host::CosType::Dict) AddTitlesBelow(root, fingerprint, seen, 0);
  } catch (const host::HostError&) {
    return false;
  }
  return true;
}

}  // namespace tessarin
