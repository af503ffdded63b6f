// Recognised text: started and finished through the host, laid over the page
// as invisible text (render mode 3) in a standard font.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>

#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Dereferences the host's Cos table with no null check.
host::CosTable& Cos() { return *host::Tables().cos; }

// Helvetica's advance widths (thousandths of an em) for ' ' to '~'; other
// characters take 556.
constexpr short kHelveticaWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

// Reads the width for a WinAnsi byte. Bytes outside 32..126, such as Latin-1 letters from
// WinAnsiOf, take 556.
int WidthOf(unsigned char c) { return c >= 32 && c <= 126 ? kHelveticaWidths[c - 32] : 556; }

// WinAnsi bytes for the code points above U+00FF that it holds.
char WinAnsiOf(char32_t c) {
  // Searched linearly. Code points that are neither in this table nor in the direct ranges below
  // become '?'.
  static const std::pair<char32_t, unsigned char> kHigh[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  // Printable ASCII and U+00A0..U+00FF keep their value as the byte, because WinAnsi matches
  // Latin-1 there. Control characters fall through to the table and end as '?'.
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (const auto& [code, byte] : kHigh)
    if (code == c) return static_cast<char>(byte);
  return '?';
}

// The loop relies on NextUtf8CodePoint advancing i past each decoded character. The fi and fl
// ligatures are split into two letters because WinAnsi has no byte for them.
std::string WinAnsiOf(const std::string& utf8) {
  std::string bytes;
  char32_t c = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    NextUtf8CodePoint(utf8, i, c);
    if (c == 0xFB01 || c == 0xFB02) {
      bytes += c == 0xFB01 ? "fi" : "fl";
      continue;
    }
    bytes += WinAnsiOf(c);
  }
  return bytes;
}

// Rounds to three decimals and prints in fixed notation with the shortest form that reads back,
// for example 12.34567 as "12.346" and 2 as "2".
std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000,
                                    std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// Writes a PDF literal string. Only parentheses and backslashes are escaped, so "a(b" becomes
// "(a\(b)".
std::string PdfString(const std::string& bytes) {
  std::string text = "(";
  for (char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') text += '\\';
    text += c;
  }
  return text + ")";
}

struct Vector {
  double x = 0;
  double y = 0;
};
double Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y; }

// One line of words: a common baseline and size along the first word's
// direction, each word scaled horizontally to its own width. A space after
// each word but the last tells text extraction where words end, however
// close they stand.
void WriteLine(const std::vector<host::Word>& words, std::size_t first, std::size_t end, std::string& content) {
  // The edge from corner 0 to corner 1 of the first word's first quad sets the line's direction.
  // Each word uses only its first quad.
  const host::Quad& start = words[first].quads.front();
  Vector along{start.x[1] - start.x[0], start.y[1] - start.y[0]};
  const double length = std::hypot(along.x, along.y);
  // A zero-length edge gives no direction, so the line is dropped.
  if (length <= 0) return;
  along = {along.x / length, along.y / length};
  // The along vector turned 90 degrees counter-clockwise.
  const Vector up{-along.y, along.x};
  const Vector origin{start.x[0], start.y[0]};
  // Both start at 0, so the origin corner always lies within the measured range.
  double bottom = 0;
  double top = 0;
  for (std::size_t k = first; k < end; ++k)
    for (int corner = 0; corner < 4; ++corner) {
      const host::Quad& quad = words[k].quads.front();
      // Measures each corner's height perpendicular to the line, relative to the first word's
      // corner 0.
      const double height = Dot({quad.x[corner] - origin.x, quad.y[corner] - origin.y}, up);
      bottom = std::min(bottom, height);
      top = std::max(top, height);
    }
  // The full box height becomes the font size in the text matrix.
  const double size = top - bottom;
  if (size <= 0) return;
  // A line's box reaches from descenders to ascenders; the baseline lies
  // about a fifth of the way up.
  const double baseline = bottom + size * 0.2;
  for (std::size_t k = first; k < end; ++k) {
    const host::Quad& quad = words[k].quads.front();
    const std::string bytes = WinAnsiOf(words[k].text);
    int natural = 0;
    // The unscaled width, in thousandths of an em at size 1.
    for (char c : bytes) natural += WidthOf(static_cast<unsigned char>(c));
    // from is where the word starts along the line, and width is how long its quad is along that
    // direction.
    const double from = Dot({quad.x[0] - origin.x, quad.y[0] - origin.y}, along);
    const double width = Dot({quad.x[1] - quad.x[0], quad.y[1] - quad.y[0]}, along);
    if (bytes.empty() || natural == 0 || width <= 0) continue;
    const double x = origin.x + along.x * from + up.x * baseline;
    const double y = origin.y + along.y * from + up.y * baseline;
    // Tz stretches the glyphs to the quad: 100 × width × 1000 / (natural × size). For example,
    // width 30, natural 2000 and size 10 give 150. The Tm matrix scales the size-1 font by size
    // along both axes, turns it with the line, and starts it on the baseline.
    content += Number(100.0 * width * 1000.0 / (natural * size)) + " Tz " + Number(along.x * size) + " " +
               Number(along.y * size) + " " + Number(up.x * size) + " " + Number(up.y * size) + " " + Number(x) +
               " " + Number(y) + " Tm " + PdfString(k + 1 < end ? bytes + " " : bytes) + " Tj\n";
  }
}

// The page's resource dictionary, or where it inherits one from; made on the
// page when there is none.
host::CosObj ResourcesOf(host::PDDoc doc, const host::CosObj& page) {
  host::CosTable& cos = Cos();
  host::CosObj node = page;
  // Walks up the Parent chain for at most 64 levels, which bounds a looping chain. The dictionary
  // found may belong to an ancestor, so a font added to it is shared by every page that inherits
  // from it.
  for (int depth = 0; depth < 64 && !node.IsNull() && cos.Type(node) == host::CosType::Dict; ++depth) {
    const host::CosObj resources = cos.DictGet(node, "Resources");
    if (!resources.IsNull() && cos.Type(resources) == host::CosType::Dict) return resources;
    node = cos.DictGet(node, "Parent");
  }
  const host::CosObj resources = cos.NewDict(doc);
  cos.DictPut(page, "Resources", resources);
  return resources;
}

// Adds Helvetica (WinAnsi) to the resources under a name they do not use.
std::string AddFont(host::PDDoc doc, const host::CosObj& resources) {
  host::CosTable& cos = Cos();
  host::CosObj fonts = cos.DictGet(resources, "Font");
  // A missing Font entry, or one that is not a dictionary, is replaced by a new empty dictionary.
  if (fonts.IsNull() || cos.Type(fonts) != host::CosType::Dict) {
    fonts = cos.NewDict(doc);
    cos.DictPut(resources, "Font", fonts);
  }
  std::string name = "OcrText";
  // Picks the first unused name among OcrText, OcrText1, OcrText2 and so on.
  for (int n = 1; cos.DictKnown(fonts, name); ++n) name = "OcrText" + std::to_string(n);
  const host::CosObj font = cos.NewDict(doc);
  cos.DictPut(font, "Type", cos.NewName(doc, "Font"));
  cos.DictPut(font, "Subtype", cos.NewName(doc, "Type1"));
  cos.DictPut(font, "BaseFont", cos.NewName(doc, "Helvetica"));
  cos.DictPut(font, "Encoding", cos.NewName(doc, "WinAnsiEncoding"));
  cos.DictPut(fonts, name, cos.MakeIndirect(doc, font));
  return name;
}

}  // namespace

// Returns a null handle when there is no document or view table.
host::Recognition CAcrobatDoc::StartRecognition(int page, const std::string& languages) {
  host::ViewTable* view = host::Tables().view;
  if (!doc_ || !view) return nullptr;
  return view->StartRecognition(doc_, page, languages);
}

// Outputs are cleared first, so callers see them empty whenever this returns false early.
bool CAcrobatDoc::FinishRecognition(host::Recognition recognition, std::vector<host::Word>& words,
                                    std::string& failure) {
  words.clear();
  failure.clear();
  host::ViewTable* view = host::Tables().view;
  if (!recognition || !view) return false;
  return view->FinishRecognition(recognition, words, failure);
}

void CAcrobatDoc::AddInvisibleText(int page, const std::vector<host::Word>& words) {
  if (!doc_ || words.empty()) return;
  host::CosTable& cos = Cos();
  const host::CosObj pageObject = host::Tables().pdModel->PageObject(doc_, page);
  const std::string font = AddFont(doc_, ResourcesOf(doc_, pageObject));
  // The leading Q closes the q stream placed before the page's content. The following q saves a
  // fresh state, 3 Tr makes the text invisible, and the font is set at size 1 so that Tm carries
  // the size.
  std::string content = "Q\nq\nBT\n3 Tr\n/" + font + " 1 Tf\n";
  std::size_t first = 0;
  // A line ends at a word flagged last-of-line, or at the final word. Leading words without quads
  // move first forward, so they never start a line. For example, for words A (no quad), B, C (last
  // of line) and D, the lines are [1,3) and [3,4).
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k].quads.empty()) {
      if (first == k) ++first;
      continue;
    }
    if ((words[k].attributes & host::kWordLastOfLine) || k + 1 == words.size()) {
      WriteLine(words, first, k + 1, content);
      first = k + 1;
    }
  }
  content += "ET\nQ\n";
  // The page's own content runs inside q ... Q, so that a state it leaves
  // behind does not move the text.
  const host::CosObj before = cos.NewStream(doc_, "q\n");
  const host::CosObj after = cos.NewStream(doc_, content);
  const host::CosObj contents = cos.DictGet(pageObject, "Contents");
  const host::CosObj array = cos.NewArray(doc_);
  cos.ArrayInsert(array, 0, before);
  if (!contents.IsNull() && cos.Type(contents) == host::CosType::Array) {
    // Array elements are copied in order after the q stream, and a single stream takes position 1.
    // With no Contents, only the q and text streams remain.
    for (int i = 0; i < cos.ArrayLength(contents); ++i) cos.ArrayInsert(array, i + 1, cos.ArrayGet(contents, i));
  } else if (!contents.IsNull() && cos.Type(contents) == host::CosType::Stream) {
    cos.ArrayInsert(array, 1, contents);
  }
  cos.ArrayInsert(array, cos.ArrayLength(array), after);
  cos.DictPut(pageObject, "Contents", array);
}

// Runs recognition on each page whose current text recognition.wants accepts, and replaces that
// text with the recognised words. Returns how many pages failed, or 0 without doing anything when
// there is no document, no view table or no predicate.
int CAcrobatDoc::RecogniseTexts(std::vector<std::string>& texts, const TextRecognition& recognition) {
  host::ViewTable* view = host::Tables().view;
  if (!doc_ || !view || !recognition.wants) return 0;
  // Enough pages in flight to keep every thread of the host busy.
  constexpr std::size_t kInFlight = 8;
  std::deque<std::pair<std::size_t, host::Recognition>> pending;
  int failed = 0;
  // Finishes in start order. texts is indexed by page, so results land on the right page whatever
  // order they complete in.
  const auto finishOldest = [&] {
    std::vector<host::Word> words;
    std::string failure;
    const auto [page, started] = pending.front();
    pending.pop_front();
    if (FinishRecognition(started, words, failure))
      texts[page] = TextOfWords(words);
    else
      ++failed;
  };
  // All starts and finishes lie between these paired host calls.
  view->BeginUnchangedDoc(doc_);
  for (std::size_t page = 0; page < texts.size(); ++page) {
    if (!recognition.wants(texts[page])) continue;
    pending.emplace_back(page, view->StartRecognition(doc_, static_cast<int>(page), recognition.languages));
    // Finishing the oldest before the next start keeps at most 8 recognitions outstanding.
    if (pending.size() >= kInFlight) finishOldest();
  }
  while (!pending.empty()) finishOldest();
  view->EndUnchangedDoc(doc_);
  return failed;
}

// Joins the words with a space, or with a newline after a word flagged last-of-line. A final space
// becomes a newline, so non-empty output ends in '\n'. For example, "a" (last of line) followed by
// "b" gives "a\nb\n".
std::string CAcrobatDoc::TextOfWords(const std::vector<host::Word>& words) {
  std::string text;
  for (const host::Word& word : words) {
    text += word.text;
    text += (word.attributes & host::kWordLastOfLine) ? '\n' : ' ';
  }
  if (!text.empty() && text.back() == ' ') text.back() = '\n';
  return text;
}

}  // namespace tessarin
