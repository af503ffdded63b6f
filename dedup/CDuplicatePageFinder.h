// The search behind "Find and Delete Duplicate Pages...": every page of a
// document compared with every later page, by normalised text (exact or
// within a few character edits) or by rendered appearance (exact pixels).
//
// Each page's key (its text, or the MD5 of a rendering at one pixel per 16
// points) is made once; pairs are then ruled out cheaply (key or length,
// then a 30-character prefix test, then an edit distance that stops early),
// and only pairs that survive are rendered at one pixel per 8 points.
// A page found as a duplicate is settled: it is never reported again nor
// used as the kept page of a later pair.
//
// Reads the document, never changes it. Drives the host's document progress
// monitor and honours its cancel check.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dedup/CBoundedEditDistance.h"
#include "dedup/CDuplicatePagesOptions.h"
#include "dedup/DuplicatePageEntry.h"
#include "document/CAcrobatDoc.h"
#include "host/PageDrawing.h"

namespace tessarin {

class CDuplicatePageFinder {
 public:
  static constexpr int kKeyDivisor = 16;
  static constexpr int kCompareDivisor = 8;
  static constexpr int kMinBitmapSize = 2;
  static constexpr int kProgressEvery = 15;
  static constexpr std::size_t kPrefixLength = 30;

  CDuplicatePageFinder(CAcrobatDoc& doc, const CDuplicatePagesOptions& options);

  // Fills entries in the order found. False, with entries emptied, when the
  // user cancelled or a host error stopped the search. A document of fewer
  // than two pages succeeds with none. A page the host cannot read matches
  // no other page.
  bool Search(std::vector<DuplicatePageEntry>& entries);

  // A page's text as the text comparison sees it: lower-cased (IgnoreCase),
  // line feeds as spaces (IgnoreLines), ". , ! ? -" as spaces
  // (IgnorePunt), runs of spaces made one when either of the last two is
  // on, blanks trimmed at both ends.
  static std::string NormalizeText(const std::string& text, const CDuplicatePagesOptions& options);
  // Same size and the same pixels; compared from the middle row and the
  // middle of each row outward, so that a difference in the centre of a page
  // ends the comparison soonest.
  static bool SameBitmaps(const host::Bitmap& a, const host::Bitmap& b);

 private:
  struct PageKey {
    bool readable = false;
    std::string label;
    std::string digest;   // appearance mode
    std::u32string text;  // text mode
    double width = 0;     // media box in points
    double height = 0;
  };

  void BuildKeys();
  // Text mode: the page's text goes to texts[page], normalised once all are
  // read (and, as the options say, recognised).
  void BuildKey(int page, host::WordFinder finder, std::vector<std::string>& texts);
  void ComparePages(std::vector<DuplicatePageEntry>& entries);
  // Whether page later repeats page first; difference gets the edits.
  bool Matches(int first, int later, int& difference);
  bool TextsMatch(const std::u32string& a, const std::u32string& b, int& difference);
  bool SameAppearance(int first, int later);
  bool Render(int page, int divisor, host::Bitmap& bitmap);
  void Report(const std::string& text, int value);
  void CheckCancel();

  CAcrobatDoc& doc_;
  const CDuplicatePagesOptions options_;
  int pageCount_ = 0;
  std::vector<PageKey> keys_;
  std::vector<bool> settled_;
  std::size_t longestText_ = 0;
  CBoundedEditDistance distance_;
  // The larger rendering of the current kept page, made once per kept page.
  int cachedPage_ = -1;
  bool cachedReadable_ = false;
  host::Bitmap cached_;
  const host::ProgressMonitor* monitor_ = nullptr;
  void* monitorData_ = nullptr;
  const host::CancelCheck* cancel_ = nullptr;
  void* cancelData_ = nullptr;
};

}  // namespace tessarin
