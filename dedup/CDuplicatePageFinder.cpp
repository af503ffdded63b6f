/*
 * Finds duplicate pages in two passes. BuildKeys reads each page once into a PageKey: its label,
 * its media-box size, and either its normalised text as code points or an MD5 of a small
 * rendering. ComparePages then pairs each unsettled page with each later unsettled page through
 * Matches. The keys, the settled_ flags, distance_ (sized to the longest text) and the cached
 * rendering of the current kept page are shared state, written by BuildKeys or SameAppearance and
 * read by the comparisons, so BuildKeys must run first. Search wraps both passes in a
 * progress-monitor scope and a hold on the document, and turns a HostError into an emptied, failed
 * result.
 */
#include "dedup/CDuplicatePageFinder.h"

#include <algorithm>
#include <cstdlib>

#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "plugin/frame/StepHostProgress.h"
#include "util/Checksums.h"
#include "util/HostHold.h"
#include "util/Strings.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// The five characters that IgnorePunt turns into spaces.
bool IsPunctuation(char c) { return c == '.' || c == ',' || c == '!' || c == '?' || c == '-'; }

// A space is kept only when the last kept character is not a space, so "  a  b" gives " a b".
// Leading and trailing blanks are left for Trim.
std::string CollapseSpaces(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  return result;
}

// The monitor runs from the first key to the last comparison, also when a
// host error or a cancel ends the search.
class MonitorScope {
 public:
  // Each monitor callback is optional, and a null monitor makes the scope do nothing. The duration
  // is the page count.
  MonitorScope(const host::ProgressMonitor* monitor, void* data, int duration) : monitor_(monitor), data_(data) {
    if (!monitor_) return;
    if (monitor_->beginOperation) monitor_->beginOperation(data_);
    if (monitor_->setDuration) monitor_->setDuration(duration, data_);
    if (monitor_->setText) monitor_->setText("Comparing pages...", data_);
  }
  // endOperation runs from the destructor, so it also runs when a HostError unwinds the search.
  ~MonitorScope() {
    if (monitor_ && monitor_->endOperation) monitor_->endOperation(data_);
  }
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;

 private:
  const host::ProgressMonitor* monitor_;
  void* data_;
};

}  // namespace

CDuplicatePageFinder::CDuplicatePageFinder(CAcrobatDoc& doc, const CDuplicatePagesOptions& options)
    : doc_(doc), options_(options) {}

std::string CDuplicatePageFinder::NormalizeText(const std::string& text, const CDuplicatePagesOptions& options) {
  // With every option on, "Hello,\n  World!" lower-cases to "hello,\n  world!". The line feed and
  // the punctuation become spaces, giving "hello    world ". Collapsing gives "hello world ", and
  // trimming gives "hello world".
  std::string result = options.IgnoreCase ? ToLowerUtf8(text) : text;
  if (options.IgnoreLines) std::replace(result.begin(), result.end(), '\n', ' ');
  if (options.IgnorePunt) std::replace_if(result.begin(), result.end(), IsPunctuation, ' ');
  // With neither option on, runs of spaces stay and count as edits in the distance.
  if (options.IgnorePunt || options.IgnoreLines) result = CollapseSpaces(result);
  return Trim(result);
}

bool CDuplicatePageFinder::SameBitmaps(const host::Bitmap& a, const host::Bitmap& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return false;
  // The size tests come first so that the row indexing below stays inside both pixel vectors. A
  // zero or negative dimension falls back to comparing the whole vectors.
  if (a.width <= 0 || a.height <= 0) return a.pixels == b.pixels;
  const std::size_t width = static_cast<std::size_t>(a.width);
  const int middleRow = a.height / 2;
  const std::size_t middleColumn = width / 2;
  // Compares the middle column, then the columns at middle+s and middle−s for growing s. For width
  // 5 (middle 2) the order is 2, 3, 1, 4, 0; for width 4 (middle 2) it is 2, 3, 1, 0.
  auto sameRow = [&](int row) {
    const std::uint32_t* left = a.pixels.data() + static_cast<std::size_t>(row) * width;
    const std::uint32_t* right = b.pixels.data() + static_cast<std::size_t>(row) * width;
    for (std::size_t step = 0; step <= middleColumn; ++step) {
      const std::size_t after = middleColumn + step;
      if (after < width && left[after] != right[after]) return false;
      if (step > 0 && left[middleColumn - step] != right[middleColumn - step]) return false;
    }
    return true;
  };
  // Rows go the same way: for height 5 (middle 2) the order is 2, 3, 1, 4, 0. The extra last step
  // finds both of its rows out of range and compares nothing.
  for (int step = 0; step <= middleRow + 1; ++step) {
    const int below = middleRow + step;
    if (below < a.height && !sameRow(below)) return false;
    if (step > 0 && middleRow - step >= 0 && !sameRow(middleRow - step)) return false;
  }
  return true;
}

bool CDuplicatePageFinder::Search(std::vector<DuplicatePageEntry>& entries) {
  entries.clear();
  pageCount_ = doc_.GetPageCount();
  // A document of fewer than two pages returns before the monitor or the cancel check is touched.
  if (pageCount_ < 2) return true;
  host::ViewTable& view = *host::Tables().view;
  try {
    // The monitor may be null; Report then checks for cancel itself.
    monitor_ = view.GetDocProgressMonitor(&monitorData_);
    // Declared inside the try, so endOperation runs before the catch clears the entries.
    MonitorScope scope(monitor_, monitorData_, pageCount_);
    cancel_ = view.GetCancelCheck(&cancelData_);
    // The hold lasts to the end of the try block, covering both BuildKeys and ComparePages.
    const HostHold<host::PDDoc> unchanged = HoldUnchangedDoc(doc_.GetDoc());
    BuildKeys();
    ComparePages(entries);
  } catch (const host::HostError&) {
    // Entries already found are dropped, so a failed search never returns a partial list.
    entries.clear();
    return false;
  }
  return true;
}

void CDuplicatePageFinder::BuildKeys() {
  // Resets keys_ and settled_ to one entry per page.
  keys_.assign(static_cast<std::size_t>(pageCount_), PageKey{});
  settled_.assign(static_cast<std::size_t>(pageCount_), false);
  longestText_ = 0;
  const HostHold<host::WordFinder> finder = HoldWordFinder(doc_.GetDoc());
  const bool textMode = options_.Mode == CDuplicatePagesOptions::kModeText;
  // texts is sized only in text mode; in appearance mode it is empty and the loop below does
  // nothing.
  std::vector<std::string> texts(textMode ? static_cast<std::size_t>(pageCount_) : 0);
  for (int page = 0; page < pageCount_; ++page) {
    // Pages 0, 15, 30 and so on report progress with a count from 1; the others only check for
    // cancel.
    if (page % kProgressEvery == 0) {
      Report(StringPrintf("Pre-processing pages: %d out of %d pages ", page + 1, pageCount_), page + 1);
    } else {
      CheckCancel();
    }
    BuildKey(page, finder.get(), texts);
  }
  // Recognition runs once over every page's text, after all pages are read, and before
  // normalising.
  if (textMode && options_.Ocr.On()) {
    const COcrOptions& ocr = options_.Ocr;
    doc_.RecogniseTexts(texts, {[&ocr](const std::string& text) { return ocr.Recognises(text); }, ocr.Languages});
  }
  for (std::size_t page = 0; page < texts.size(); ++page) {
    PageKey& key = keys_[page];
    // An unreadable page keeps empty text and does not count toward longestText_.
    if (!key.readable) continue;
    key.text = Utf8CodePoints(NormalizeText(texts[page], options_));
    longestText_ = std::max(longestText_, key.text.size());
  }
  // Built once for the longest text, so a single object serves every pair.
  distance_ = CBoundedEditDistance(longestText_);
}

void CDuplicatePageFinder::BuildKey(int page, host::WordFinder finder, std::vector<std::string>& texts) {
  PageKey& key = keys_[static_cast<std::size_t>(page)];
  try {
    key.label = host::Tables().pdModel->DocPageIndexToLabel(doc_.GetDoc(), page);
  } catch (const host::HostError&) {
    // When the host cannot give a label, the page number from 1 is used, e.g. page 0 becomes "1".
    key.label = std::to_string(page + 1);
  }
  CAcrobatPage acrobatPage;
  // A page that cannot be acquired keeps an unreadable key with size 0, so it matches no other
  // page.
  if (!doc_.AcquirePage(page, acrobatPage)) return;
  const host::Rect box = acrobatPage.GetMediaBox();
  // The media-box size in points is what SameAppearance compares before any rendering.
  key.width = box.right - box.left;
  key.height = box.top - box.bottom;
  if (options_.Mode == CDuplicatePagesOptions::kModeText) {
    // The key is readable when PageText succeeds, so a page with no text still takes part.
    key.readable = acrobatPage.PageText(finder, nullptr, false, texts[static_cast<std::size_t>(page)]);
    return;
  }
  host::Bitmap bitmap;
  // Rendered at one pixel per 16 points, at least 2×2. The digest covers the raw bytes of the
  // 32-bit pixels, and a failed rendering leaves the key unreadable.
  if (!acrobatPage.RenderToBitmap(bitmap, kKeyDivisor, kMinBitmapSize, kMinBitmapSize)) return;
  key.readable = MD5OfBuffer(bitmap.pixels.data(), bitmap.pixels.size() * sizeof(std::uint32_t), key.digest);
}

void CDuplicatePageFinder::ComparePages(std::vector<DuplicatePageEntry>& entries) {
  for (int first = 0; first < pageCount_; ++first) {
    // A settled page is skipped as a kept page as well as a later page.
    if (settled_[static_cast<std::size_t>(first)]) continue;
    // Formatted once per kept page: the text is set before each of its
    // comparisons, and a printf per pair cost more than the comparisons.
    const std::string progress = StringPrintf("Comparing pages: %d and ", first + 1);
    for (int later = first + 1; later < pageCount_; ++later) {
      if (settled_[static_cast<std::size_t>(later)]) continue;
      // Progress is reported only while the kept page is 0, 15, 30 and so on, always with value
      // first+1.
      if (first % kProgressEvery == 0) Report(progress + std::to_string(later + 1), first + 1);
      int difference = 0;
      if (!Matches(first, later, difference)) continue;
      const PageKey& kept = keys_[static_cast<std::size_t>(first)];
      const PageKey& duplicate = keys_[static_cast<std::size_t>(later)];
      // Stored as kept index, duplicate index, kept label, duplicate label and the edit count as a
      // double.
      entries.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(later), kept.label,
                         duplicate.label, static_cast<double>(difference)});
      // Settling the later page keeps it out of every remaining pair.
      settled_[static_cast<std::size_t>(later)] = true;
    }
  }
}

bool CDuplicatePageFinder::Matches(int first, int later, int& difference) {
  const PageKey& a = keys_[static_cast<std::size_t>(first)];
  const PageKey& b = keys_[static_cast<std::size_t>(later)];
  difference = 0;
  if (!a.readable || !b.readable) return false;
  // The digest comes from the coarse 1/16 rendering, so a match is confirmed at 1/8 before it
  // counts.
  if (options_.Mode != CDuplicatePagesOptions::kModeText)
    return a.digest == b.digest && SameAppearance(first, later);
  // Two pages that both have empty text are compared by appearance, so blank pages with different
  // images are not reported. difference stays 0.
  if (a.text.empty() && b.text.empty()) return SameAppearance(first, later);
  return TextsMatch(a.text, b.text, difference);
}

bool CDuplicatePageFinder::TextsMatch(const std::u32string& a, const std::u32string& b, int& difference) {
  const int maxDiff = options_.MaxDiff;
  const long long lengthDifference = std::llabs(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
  // More than maxDiff characters of length difference cannot be bridged by maxDiff edits. Lengths
  // 100 and 104 with maxDiff 3 are refused here.
  if (lengthDifference > maxDiff) return false;
  // With no edits allowed, only exact equality counts and no distance is computed.
  if (maxDiff <= 0) return a == b;
  // Counts mismatches position by position over the first max(30, 2·maxDiff) characters, capped at
  // the shorter text. With maxDiff 5 that is 30 characters, and a sixth mismatch rejects the pair.
  if (a.size() > kPrefixLength) {
    const std::size_t compared =
        std::min({a.size(), b.size(), std::max(kPrefixLength, static_cast<std::size_t>(2 * maxDiff))});
    int mismatches = 0;
    for (std::size_t i = 0; i < compared; ++i) mismatches += a[i] != b[i];
    if (mismatches > maxDiff) return false;
  }
  // Equal texts skip the distance. Distance is given maxDiff as its bound, and the result is then
  // tested against maxDiff.
  difference = a == b ? 0 : distance_.Distance(a, b, maxDiff);
  return difference <= maxDiff;
}

bool CDuplicatePageFinder::SameAppearance(int first, int later) {
  const PageKey& a = keys_[static_cast<std::size_t>(first)];
  const PageKey& b = keys_[static_cast<std::size_t>(later)];
  // Pages whose media boxes differ in size never match by appearance.
  if (a.width != b.width || a.height != b.height) return false;
  // The kept page is rendered once and reused for every later page it is compared with, since
  // ComparePages holds first fixed through its inner loop.
  if (cachedPage_ != first) {
    cachedPage_ = first;
    cachedReadable_ = Render(first, kCompareDivisor, cached_);
  }
  if (!cachedReadable_) return false;
  host::Bitmap other;
  // The other page is rendered afresh for each comparison.
  return Render(later, kCompareDivisor, other) && SameBitmaps(cached_, other);
}

// False when the page cannot be acquired or rendered at the given divisor.
bool CDuplicatePageFinder::Render(int page, int divisor, host::Bitmap& bitmap) {
  CAcrobatPage acrobatPage;
  return doc_.AcquirePage(page, acrobatPage) &&
         acrobatPage.RenderToBitmap(bitmap, divisor, kMinBitmapSize, kMinBitmapSize);
}

void CDuplicatePageFinder::Report(const std::string& text, int value) {
  if (monitor_ && monitor_->setText) monitor_->setText(text, monitorData_);
  StepHostProgress(monitor_, value, monitorData_, cancel_, cancelData_);
  // Without a monitor the cancel check is made here directly.
  if (!monitor_) CheckCancel();
}

void CDuplicatePageFinder::CheckCancel() {
  // Tests the pointer, then the function it holds, before calling it with cancelData_.
  if (cancel_ && *cancel_ && (*cancel_)(cancelData_)) RaiseCanceledByUser();
}

}  // namespace tessarin
