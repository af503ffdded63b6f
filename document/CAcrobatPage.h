// One page of a host document and the page-level operations of the
// document layer: boxes, annotations, clearing, text stamps, plain-text
// pages, Bates numbers and the walk over content elements.
//
// Failures: no host error leaves a member; each answers false (or its
// empty value) instead. The page's content is acquired on first use and
// written back when changed, at the latest when the object is released.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/PageDrawing.h"
#include "host/PagePDEContentTable.h"
#include "host/PDModelTable.h"

namespace tessarin {

// The text-stamp record: how StampText and WriteTextLines draw text.
struct TextStamp {
  // The standard fonts, by index.
  static const std::vector<std::string>& StandardFonts();
  static constexpr int kTimesRoman = 0;
  static constexpr int kHelvetica = 4;

  std::string text;
  double fillOpacity = 1.0;
  double strokeOpacity = 1.0;
  // Gray (one component) or RGB (three); black by default.
  std::vector<double> color{0};
  double rotation = 45;
  double fontSize = 96;
  int font = kTimesRoman;
  bool behindContent = false;
  std::string name = "Watermark";
};

class CAcrobatPage {
 public:
  // For every element of a content, depth first; answers false to stop.
  using ElementVisitor = std::function<bool(const host::ContentElement& element, int type)>;

  CAcrobatPage() = default;
  // Releases (see Release).
  virtual ~CAcrobatPage();
  CAcrobatPage(const CAcrobatPage&) = delete;
  CAcrobatPage& operator=(const CAcrobatPage&) = delete;

  // Takes page index of doc; a borrowed page is the caller's to keep.
  void Attach(host::PDDoc doc, int index, bool borrowed);
  // Writes changed content back (telling the host the page changed), then
  // lets go of content and page. A host error here drops them unwritten.
  void Release();
  bool IsValid() const { return doc_ != nullptr; }
  host::PDDoc GetDoc() const { return doc_; }
  int GetIndex() const { return index_; }

  // --- Boxes (points; an empty rectangle on failure) -----------------------
  host::Rect GetMediaBox() const;
  // 0, 90, 180 or 270.
  int GetRotation() const;
  // The media box as shown: width and height exchanged for 90 and 270.
  host::Rect GetVisibleBox() const;
  // The crop box, the media box when there is none.
  host::Rect GetCropBox() const;
  bool SetCropBox(const host::Rect& box);
  bool HasCropBox() const;
  bool SetRotation(int degrees);

  // --- Annotations ---------------------------------------------------------
  int AnnotationCount() const;
  host::CosObj GetAnnotation(int index) const;
  bool RemoveAnnotation(int index);
  bool AddAnnotation(const host::CosObj& annotation);

  // --- Content -------------------------------------------------------------
  // The page's content, acquired on first use; null on a host error.
  host::PageContent Content();
  // The content must be written back before release.
  void MarkContentChanged() { contentChanged_ = true; }
  // Writes changed content back now; true when nothing needed writing.
  bool WriteBackContent();
  // Adds element after the last element (or before the first, behind the
  // rest) and writes the content back.
  bool AddElement(const host::ContentElement& element, bool behind);
  // Removes every content element and every annotation, last first, and
  // writes the content back.
  bool ClearPage();
  // Draws the lines (UTF-8) top down from (x, y): Helvetica at size, one
  // line every 12 points, black and opaque. A line outside WinAnsi is set
  // in an embedded Unicode font so that it shows and extracts as written.
  bool WriteTextLines(const std::vector<std::string>& lines, double size, double x, double y);
  // The text of the page's Bates number: the text inside forms marked
  // "PieceInfo" "ADBE_CompoundType" "Private" /BatesN, else the text of the
  // normal appearance of the first "BatesN" annotation. True when found.
  bool ReadBatesNumber(std::string& text);

  // --- Page images and words (document/CAcrobatPageRender.cpp) -------------

  // A new white 32-bit bitmap of the media box's size in points divided by
  // divisor (at least minWidth x minHeight pixels) with the page drawn in
  // it, scaled to fit whole and unrotated. False on a host error or a
  // divisor below 1, with the bitmap emptied.
  bool RenderToBitmap(host::Bitmap& bitmap, int divisor, int minWidth, int minHeight);
  // The page's words from finder (made for this page's document): each word
  // (at most 64 characters), then a space when the finder marks one after
  // it and a line feed after the last word of a line. region, when given,
  // is in page-view coordinates (origin at the top-left of the page as
  // shown, rotation applied, y down; "top" is the smaller y) and keeps the
  // words that cover at least half of it or lie at least half inside it.
  // includeNotes appends the subjects and contents of the page's "FreeText"
  // annotations (those in region), after "\r\n" when text is not empty.
  // text is replaced. False on a host error, keeping what was read.
  bool PageText(host::WordFinder finder, const host::Rect* region, bool includeNotes, std::string& text);

  // --- Document-level operations of the page layer ------------------------

  // Stamps text centred on the media box of page (or of every page): Times-
  // Roman at size, rotated by angle degrees, colour 0 black or 1..3 one RGB
  // component at 0.9, opacity clamped to 0..1, behind the content or in
  // front. Text outside WinAnsi is set in an embedded Unicode font. An
  // empty text does nothing and answers true.
  static bool StampText(CAcrobatDoc& doc, bool allPages, int page, const std::string& text, double size,
                        double angle, int color, double opacity, bool behind);
  // Replaces doc by a new document holding the text file at path laid out
  // on pages of pageBox: 62 lines a page, lines cut at 80 characters (or
  // where they would leave the page). False when the file cannot be read.
  static bool TextToPdf(CAcrobatDoc& doc, const std::string& path, const host::Rect& pageBox);
  // The seams CAcrobatDoc uses for ".txt" files and deleted-pages notes.
  static CAcrobatDoc::PageContentHooks ContentHooks();

  // Edit distance of a and b (in characters, UTF-8 aware); stops once a
  // whole row of the table exceeds limit and answers that row's minimum.
  static int TextDistance(std::string_view a, std::string_view b, int limit);
  // Visits the elements of content in order: a form after its own
  // elements, containers and groups only through theirs; a form nested
  // more than 64 levels deep (or drawing itself) is visited without its
  // elements. False when the visitor stopped the walk or the host failed.
  static bool WalkContent(const host::PageContent& content, const ElementVisitor& visit);
  // The text (UTF-8) of every run of a text element.
  static std::string ElementText(const host::ContentElement& text);

 private:
  host::PDDoc doc_ = nullptr;
  int index_ = -1;
  host::PageContent content_;
  bool contentAcquired_ = false;
  bool borrowed_ = false;
  bool contentChanged_ = false;
};

}  // namespace tessarin
