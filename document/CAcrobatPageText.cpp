// The text operations of CAcrobatPage: stamps, plain-text pages, Bates
// numbers and text distance.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "util/CTextFileException.h"
#include "util/CTextFileRead.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Shorthands for the host tables used by the text operations.
host::CosTable& Cos() { return *host::Tables().cos; }
host::PDSysFontTable& Fonts() { return *host::Tables().pdSysFont; }
host::PDFEditReadTable& EditRead() { return *host::Tables().pdfEditRead; }
host::PDFEditWriteTable& EditWrite() { return *host::Tables().pdfEditWrite; }

// The angle conversion the stamps have always used.
constexpr double kStampPi = 3.14;
// Baseline distance between lines in WriteTextLines, whatever the font size.
constexpr double kTextLineSpacing = 12;
// Distance of text pages' first line from the left and top edges, and the width taken from each
// side when lines are cut.
constexpr double kTextPageMargin = 32;
constexpr double kTextPageFontSize = 10;
constexpr std::size_t kTextLineCharacters = 80;
// Lines per page in TextToPdf; a page is added as soon as this many are gathered.
constexpr std::size_t kTextPageLines = 62;
// Tab stops fall every 8 columns in LineText.
constexpr int kTabWidth = 8;

host::GraphicState StampState(int color, double opacity) {
  host::GraphicState state;
  // Colours 1, 2 and 3 set red, green or blue to 0.9 with the others at 0, so 2 gives {0, 0.9, 0}.
  // Any other value keeps the fill colour GraphicState starts with.
  if (color >= 1 && color <= 3) {
    state.fillColor = {0, 0, 0};
    state.fillColor[static_cast<std::size_t>(color - 1)] = 0.9;
  }
  // Strokes share the fill colour and the same opacity.
  state.strokeColor = state.fillColor;
  state.fillOpacity = state.strokeOpacity = opacity;
  return state;
}

// Text centred on the page's media box, rotated by radians about the centre.
bool StampOnPage(CAcrobatPage& page, const std::string& text, double size, double radians,
                 const host::GraphicState& state, bool behind) {
  const host::PDDoc doc = page.GetDoc();
  host::ContentElement element;
  try {
    const host::PDFont font = Fonts().FontForText(doc, TextStamp::StandardFonts()[TextStamp::kTimesRoman], text);
    const double width = Fonts().TextWidth(font, text, size);
    const double height = size;
    // The text box is width by size; the vector from its baseline origin to its centre, rotated by
    // radians, is halfDiagonal long at angle atan2(height, width) + radians.
    const double halfDiagonal = std::sqrt(width * width + height * height) / 2;
    const double angle = std::atan2(height, width) + radians;
    // The offsets are cut toward zero to whole points.
    const double dx = std::trunc(std::cos(angle) * halfDiagonal);
    const double dy = std::trunc(std::sin(angle) * halfDiagonal);
    const host::Rect box = page.GetMediaBox();
    // Subtracting that vector from the media box centre puts the text's centre there. Example:
    // width 200, size 100, no rotation, box 0 0 612 792 gives dx 100, dy 50 and origin (206, 346).
    const host::Matrix matrix{std::cos(radians),  std::sin(radians), -std::sin(radians), std::cos(radians),
                              (box.left + box.right) / 2 - dx, (box.bottom + box.top) / 2 - dy};
    element = EditWrite().NewText(doc);
    EditWrite().TextAddRun(element, font, text, size, matrix, state);
  } catch (const host::HostError&) {
    return false;
  }
  // The new element is added and the page content written back at once.
  return page.AddElement(element, behind);
}

// 8-bit lines that are not UTF-8 are taken as Windows-1252.
std::string LineText(const std::string& bytes) {
  static const char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::u32string points;
  // Valid UTF-8 is decoded as it is; otherwise each byte is one character, 0x80..0x9F looked up in
  // kHigh and the rest taken as their own code points.
  if (IsValidUtf8(bytes)) {
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
      NextUtf8CodePoint(bytes, pos, cp);
      points += cp;
    }
  } else {
    for (unsigned char byte : bytes) points += byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t(byte);
  }
  // Tabs become spaces to the next stop; other control characters have no
  // glyph to show.
  std::string text;
  std::size_t column = 0;
  for (char32_t c : points) {
    if (c == '\t') {
      // A tab at column 3 adds 5 spaces to reach column 8; one at column 8 adds a full 8.
      do text += ' ';
      while (++column % kTabWidth);
    } else if (c >= 0x20 && c != 0x7F) {
      AppendUtf8(text, c);
      ++column;
    }
  }
  return text;
}

// East Asian ideographs, kana and Hangul, which the fonts that carry them
// often lack Latin letters for.
bool IsWideScript(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || cp >= 0x20000;
}

// The line cut where it changes between wide and other scripts, so that
// each run gets a font that has all of its characters.
std::vector<std::string> ScriptRuns(const std::string& line) {
  std::vector<std::string> runs;
  bool wide = false;
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    NextUtf8CodePoint(line, pos, cp);
    // A new run starts at the first character and at each change of wideness: "ab日本c" gives "ab",
    // "日本" and "c". An empty line gives no runs.
    if (runs.empty() || IsWideScript(cp) != wide) runs.emplace_back();
    wide = IsWideScript(cp);
    runs.back().append(line, start, pos - start);
  }
  return runs;
}

// Pieces of at most 80 characters that also fit between the margins.
std::vector<std::string> LinePieces(host::PDDoc doc, const std::string& line, double available) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t count = 0;
  double width = 0;
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    NextUtf8CodePoint(line, pos, cp);
    // Each character is measured alone, in the font chosen for it starting from Helvetica.
    const std::string character = line.substr(start, pos - start);
    const double advance = Fonts().TextWidth(Fonts().FontForText(doc, "Helvetica", character), character,
                                             kTextPageFontSize);
    // A piece ends before the character that would make it 81 characters long or overrun the
    // width; a piece always takes at least one character, so one that is too wide alone still gets
    // its own piece.
    if (count == kTextLineCharacters || (count > 0 && width + advance > available)) {
      pieces.push_back(piece);
      piece.clear();
      count = 0;
      width = 0;
    }
    piece += character;
    width += advance;
    ++count;
  }
  // The last piece is always kept, so an empty line yields one empty piece and stays a blank line.
  pieces.push_back(piece);
  return pieces;
}

bool AddTextPage(CAcrobatDoc& doc, const std::vector<std::string>& lines, const host::Rect& box) {
  CAcrobatPage page;
  // The new page is requested at the index of the current last page, -1 when there is none, with
  // the text page's box.
  if (!doc.CreatePage(doc.GetPageCount() - 1, box, page)) return false;
  // The first baseline sits 32 points below the top edge and 32 points in from the left.
  return page.WriteTextLines(lines, kTextPageFontSize, box.left + kTextPageMargin, box.top - kTextPageMargin);
}

bool IsBatesForm(const host::CosObj& stream) {
  if (stream.IsNull()) return false;
  host::CosObj node = Cos().StreamDict(stream);
  // Follows the three keys in turn from the form's stream dictionary; any missing step means it is
  // not a Bates form.
  for (const char* key : {"PieceInfo", "ADBE_CompoundType", "Private"}) {
    node = Cos().DictGet(node, key);
    if (node.IsNull()) return false;
  }
  return Cos().Type(node) == host::CosType::Name && Cos().NameValue(node) == "BatesN";
}

std::string ContentText(const host::PageContent& content) {
  std::string text;
  // The runs of text elements are joined in walk order with nothing between them; a failed walk
  // keeps what it gathered.
  CAcrobatPage::WalkContent(content, [&](const host::ContentElement& element, int type) {
    if (type == host::kElementText) text += CAcrobatPage::ElementText(element);
    return true;
  });
  return text;
}

}  // namespace

const std::vector<std::string>& TextStamp::StandardFonts() {
  static const std::vector<std::string> fonts = {
      "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica", "Helvetica-Bold",
      "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique",
      "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
  return fonts;
}

bool CAcrobatPage::StampText(CAcrobatDoc& doc, bool allPages, int page, const std::string& text, double size,
                             double angle, int color, double opacity, bool behind) {
  if (text.empty()) return true;
  if (!doc.HasDocument()) return false;
  // Negative opacity becomes 0, and anything above 0.999 becomes fully opaque.
  opacity = opacity < 0 ? 0 : opacity > 0.999 ? 1 : opacity;
  const host::GraphicState state = StampState(color, opacity);
  const double radians = angle * kStampPi / 180;
  const int first = allPages ? 0 : page;
  const int last = allPages ? doc.GetPageCount() - 1 : page;
  // An empty range, as for allPages on a document without pages, answers false.
  bool ok = first <= last;
  for (int index = first; index <= last; ++index) {
    CAcrobatPage target;
    // ok comes last, so a failing page does not keep later pages from being stamped, while any
    // failure still makes the result false.
    ok = doc.AcquirePage(index, target) && StampOnPage(target, text, size, radians, state, behind) && ok;
  }
  return ok;
}

bool CAcrobatPage::WriteTextLines(const std::vector<std::string>& lines, double size, double x, double y) {
  if (!doc_) return false;
  host::ContentElement element;
  try {
    element = EditWrite().NewText(doc_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      double runX = x;
      // Each run after the first starts where the previous run's measured width ends, in the font
      // chosen for its own characters.
      for (const std::string& run : ScriptRuns(lines[i])) {
        const host::PDFont font = Fonts().FontForText(doc_, TextStamp::StandardFonts()[TextStamp::kHelvetica], run);
        // Line i sits 12 * i points below y; an empty line adds no run but still takes its place.
        const host::Matrix matrix{1, 0, 0, 1, runX, y - kTextLineSpacing * static_cast<double>(i)};
        EditWrite().TextAddRun(element, font, run, size, matrix, host::GraphicState{});
        runX += Fonts().TextWidth(font, run, size);
      }
    }
  } catch (const host::HostError&) {
    return false;
  }
  // All lines form one text element, added in front of the existing content.
  return AddElement(element, false);
}

bool CAcrobatPage::TextToPdf(CAcrobatDoc& doc, const std::string& path, const host::Rect& pageBox) {
  CTextFileRead file;
  // The file must open before doc is replaced by a new document.
  if (!file.Open(path) || !doc.CreateNew() || !doc.HasDocument()) return false;
  // Usable width between the margins: a page 612 points wide leaves 548.
  const double available = pageBox.right - pageBox.left - 2 * kTextPageMargin;
  std::vector<std::string> lines;
  bool ok = true;
  // Each source line is cleaned, cut into pieces and gathered, and every 62nd piece completes a
  // page; ok records a page that failed to be added while gathering goes on.
  auto take = [&](const std::string& line) {
    for (std::string& piece : LinePieces(doc.GetDoc(), LineText(line), available)) {
      lines.push_back(std::move(piece));
      if (lines.size() < kTextPageLines) continue;
      ok = AddTextPage(doc, lines, pageBox) && ok;
      lines.clear();
    }
  };
  try {
    // The empty line after a final line break is no line of the text.
    std::string line;
    std::string previous;
    bool hasPrevious = false;
    while (file.ReadLine(line)) {
      // Each line is held back one step, so the last one can be judged once reading ends.
      if (hasPrevious) take(previous);
      previous.swap(line);
      hasPrevious = true;
    }
    // A final empty line is dropped unless nothing at all has been gathered, so a file holding
    // just one empty line still gives one blank page.
    if (hasPrevious && (!previous.empty() || (doc.GetPageCount() == 0 && lines.empty()))) take(previous);
  } catch (const CTextFileException&) {
    return false;
  } catch (const host::HostError&) {
    return false;
  }
  // Leftover lines make the last, partly filled page.
  if (!lines.empty()) ok = AddTextPage(doc, lines, pageBox) && ok;
  // A file that produced no page answers false.
  return ok && doc.GetPageCount() > 0;
}

CAcrobatDoc::PageContentHooks CAcrobatPage::ContentHooks() {
  CAcrobatDoc::PageContentHooks hooks;
  hooks.textToPdf = [](CAcrobatDoc& doc, const std::string& path, double width, double height) {
    // The hook's width and height become a page box with its origin at 0, 0.
    return TextToPdf(doc, path, host::Rect{0, 0, width, height});
  };
  hooks.stampCenteredText = [](CAcrobatDoc& doc, int page, const std::string& text) {
    // A 16-point line on one page, unrotated, black, opaque and in front of the content.
    return StampText(doc, false, page, text, 16, 0, 0, 1, false);
  };
  return hooks;
}

int CAcrobatPage::TextDistance(std::string_view a, std::string_view b, int limit) {
  const std::u32string rows = Utf8CodePoints(a);
  const std::u32string columns = Utf8CodePoints(b);
  // With one side empty, the distance is the other side's length in code points.
  if (rows.empty() || columns.empty()) return static_cast<int>(rows.size() + columns.size());
  std::vector<int> previous(columns.size() + 1);
  std::vector<int> current(columns.size() + 1);
  // Row 0: making the first j characters from nothing takes j insertions.
  for (std::size_t j = 0; j <= columns.size(); ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= rows.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= columns.size(); ++j) {
      const int substitution = previous[j - 1] + (rows[i - 1] == columns[j - 1] ? 0 : 1);
      // Deletion, insertion or substitution (free when the characters match), whichever costs
      // least; "kitten" and "sitting" end at 3.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    const int smallest = *std::min_element(current.begin(), current.end());
    // No later row's minimum is smaller than this one, so once the row minimum passes limit the
    // distance cannot come back under it, and that minimum is answered instead.
    if (smallest > limit) return smallest;
    previous.swap(current);
  }
  return previous[columns.size()];
}

bool CAcrobatPage::ReadBatesNumber(std::string& text) {
  text.clear();
  // The text of every Bates form in the content is joined, including forms nested in other forms,
  // since the walk visits them too.
  WalkContent(Content(), [&](const host::ContentElement& element, int type) {
    if (type == host::kElementForm && IsBatesForm(EditRead().FormStream(element)))
      text += ContentText(EditRead().ElementContent(element));
    return true;
  });
  // Annotations are read only when no Bates form gave text.
  if (!text.empty()) return true;
  try {
    for (int i = 0, count = AnnotationCount(); i < count; ++i) {
      const host::CosObj annot = GetAnnotation(i);
      // Only an annotation whose Subtype is the name BatesN is considered.
      const host::CosObj subtype = annot.IsNull() ? host::CosObj() : Cos().DictGet(annot, "Subtype");
      if (subtype.IsNull() || Cos().Type(subtype) != host::CosType::Name || Cos().NameValue(subtype) != "BatesN")
        continue;
      const host::CosObj appearances = Cos().DictGet(annot, "AP");
      const host::CosObj normal = appearances.IsNull() ? host::CosObj() : Cos().DictGet(appearances, "N");
      if (normal.IsNull() || Cos().Type(normal) != host::CosType::Stream) continue;
      const host::CosObj resources = Cos().DictGet(Cos().StreamDict(normal), "Resources");
      // The normal appearance stream is read as content with its own resources; the loop stops at
      // the first BatesN annotation that has one, even if its text is empty.
      text = ContentText(EditRead().ContentFromStream(doc_, normal, resources));
      break;
    }
  } catch (const host::HostError&) {
    // A host error answers false with empty text.
    text.clear();
  }
  return !text.empty();
}

}  // namespace tessarin
