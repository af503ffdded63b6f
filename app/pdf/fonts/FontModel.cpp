/*
 * Supplies fonts for text drawn into a document: standard Type1 fonts with WinAnsiEncoding, and
 * TrueType files embedded as Type0 fonts through UnicodeFont. Fonts are cached per document in the
 * DocFonts held by its PDDocData, keyed by standard name or file path, so repeated stamps share
 * one font object. EncodeText and TextWidthInPoints give the bytes and the width for either kind.
 * A TrueType font's subset, ToUnicode map and widths grow as text is encoded, and only FlushFonts
 * writes them. FlushFonts therefore has to follow the last EncodeText on the document.
 */
#include "app/pdf/fonts/FontModel.h"

#include <qpdf/QUtil.hh>
#include <map>
#include <set>
#include <vector>

#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/TextShaping.h"
#include "app/pdf/fonts/TrueTypeFont.h"
#include "util/Unicode.h"

namespace tessarin::app {

// Font files tried in order for text outside WinAnsiEncoding.
const char* const kUnicodeFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
};

// Identity-H encoding with an Identity CIDToGIDMap makes every two-byte code a glyph index of the
// file. Build creates the font file and ToUnicode streams empty. Encode records the glyphs used,
// and Flush rewrites both streams and /W from that record.
class UnicodeFont {
 public:
  UnicodeFont(QPDF& qpdf, std::shared_ptr<const TrueTypeFont> file) : qpdf_(qpdf), file_(std::move(file)) {
    Build();
  }

  QPDFObjectHandle Dict() const { return type0_; }
  const TrueTypeFont& File() const { return *file_; }

  // Each shaped character becomes its glyph's two bytes, high byte first: glyph 0x01A3 gives 0x01
  // 0xA3. Glyph 0, for a missing character, is written but not recorded. A glyph keeps the first
  // text it was recorded with, and only a new glyph marks the font dirty.
  std::string Encode(const std::string& text) {
    std::string bytes;
    for (const ShapedChar& shaped : ShapeForDisplay(text)) {
      const std::uint16_t glyph = file_->GlyphOf(shaped.shown);
      bytes += static_cast<char>(glyph >> 8);
      bytes += static_cast<char>(glyph & 0xFF);
      if (glyph && used_.emplace(glyph, shaped.meaning).second) dirty_ = true;
    }
    return bytes;
  }

  // Sums glyph advances without recording anything; callers scale by size / 1000.
  double Width(const std::string& text) const {
    double width = 0;
    for (const ShapedChar& shaped : ShapeForDisplay(text)) width += file_->Advance(file_->GlyphOf(shaped.shown));
    return width;
  }

  // Does nothing unless Encode added a glyph since the last flush. The subset then holds every
  // glyph recorded so far, not only the new ones.
  void Flush() {
    if (!dirty_) return;
    std::set<std::uint16_t> glyphs;
    for (const auto& [glyph, meaning] : used_) glyphs.insert(glyph);
    fontFile_.replaceStreamData(file_->Subset(glyphs), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    toUnicode_.replaceStreamData(UnicodeMap(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    cidFont_.replaceKey("/W", Widths());
    dirty_ = false;
  }

 private:
  void Build() {
    const std::string name = "/" + SubsetTag() + "+" + file_->PostScriptName();
    fontFile_ = qpdf_.newStream(std::string());
    toUnicode_ = qpdf_.newStream(std::string());
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /Flags 4 /ItalicAngle 0 /StemV 80 >>");
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/FontBBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                           file_->BoxLeft(), file_->BoxBottom(), file_->BoxRight(), file_->BoxTop())));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newReal(file_->Ascent(), 0));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newReal(file_->Descent(), 0));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newReal(file_->Ascent(), 0));
    descriptor.replaceKey("/FontFile2", fontFile_);
    cidFont_ = qpdf_.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /CIDToGIDMap /Identity"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [] >>"));
    cidFont_.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    cidFont_.replaceKey("/FontDescriptor", qpdf_.makeIndirectObject(descriptor));
    type0_ = qpdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>"));
    type0_.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    type0_.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont_}));
    type0_.replaceKey("/ToUnicode", toUnicode_);
  }

  // Six capitals, different for every font object of the document.
  std::string SubsetTag() const {
    // counter is static and shared by all instances. The value's six base-26 digits are written
    // lowest first: object count 10 and counter 1 give 311, whose digits are 25, 11, 0, 0, 0, 0,
    // so the tag is "ZLAAAA".
    static int counter = 0;
    unsigned value = static_cast<unsigned>(qpdf_.getObjectCount()) * 31u + static_cast<unsigned>(++counter);
    std::string tag;
    for (int i = 0; i < 6; ++i, value /= 26) tag += static_cast<char>('A' + value % 26);
    return tag;
  }

  // Writes one "glyph [advance]" entry per recorded glyph, in ascending glyph order from the map,
  // with advances rounded to one decimal.
  QPDFObjectHandle Widths() const {
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (const auto& [glyph, meaning] : used_) {
      widths.appendItem(QPDFObjectHandle::newInteger(glyph));
      widths.appendItem(QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(file_->Advance(glyph), 1)}));
    }
    return widths;
  }

  std::string UnicodeMap() const {
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::string> lines;
    for (const auto& [glyph, meaning] : used_) {
      // utf8_to_utf16 puts a byte order mark first, and substr(2) drops it. Each entry maps the
      // two-byte code to the UTF-16 bytes of its text.
      std::string utf16 = QUtil::utf8_to_utf16(meaning).substr(2);
      lines.push_back("<" + QUtil::hex_encode(std::string{static_cast<char>(glyph >> 8), static_cast<char>(glyph)}) +
                      "> <" + QUtil::hex_encode(utf16) + ">\n");
    }
    // Entries go in bfchar blocks of at most 100, the CMap limit per block: 250 glyphs give blocks
    // of 100, 100 and 50.
    for (std::size_t i = 0; i < lines.size(); i += 100) {
      const std::size_t n = std::min<std::size_t>(100, lines.size() - i);
      map += std::to_string(n) + " beginbfchar\n";
      for (std::size_t k = i; k < i + n; ++k) map += lines[k];
      map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  }

  QPDF& qpdf_;
  std::shared_ptr<const TrueTypeFont> file_;
  QPDFObjectHandle type0_;
  QPDFObjectHandle cidFont_;
  QPDFObjectHandle fontFile_;
  QPDFObjectHandle toUnicode_;
  // Glyphs shown so far and the text each stands for.
  std::map<std::uint16_t, std::string> used_;
  bool dirty_ = false;
};

// Per-document cache of standard Type1 dictionaries by base name and of UnicodeFonts by file path.
struct DocFonts {
  std::map<std::string, QPDFObjectHandle> standard;
  std::map<std::string, std::shared_ptr<UnicodeFont>> unicode;
};

namespace {

const std::set<std::string> kStandardFonts = {
    "Times-Roman", "Times-Bold",  "Times-Italic", "Times-BoldItalic", "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique",
    "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

// WinAnsiEncoding codes 0x80..0x9F.
constexpr char32_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The WinAnsiEncoding code of c; 0 when it has none.
unsigned char WinAnsiCode(char32_t c) {
  // Printable ASCII and 0xA0..0xFF keep their values. Other characters are looked up in the
  // 0x80..0x9F table, where the test on c keeps 0 from matching the table's empty slots.
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (int i = 0; i < 32; ++i)
    if (kWinAnsiHigh[i] == c && c) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

// Widths of ASCII 32..126 in 1/1000 of the size.
constexpr short kTimesWidths[95] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667, 722, 611, 556, 722,
    722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333,
    278, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};
constexpr short kHelveticaWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

// Courier names are monospaced at 600. Names starting with Times or Helvetica, such as Times-Bold,
// use that family's regular ASCII table. Every other name, and any code outside 32..126, counts
// 500.
double StandardWidth(const std::string& font, unsigned char code) {
  if (font.compare(0, 7, "Courier") == 0) return 600;
  const short* table = font.compare(0, 5, "Times") == 0 ? kTimesWidths : font.compare(0, 9, "Helvetica") == 0
                                                                              ? kHelveticaWidths
                                                                              : nullptr;
  if (table && code >= 32 && code < 127) return table[code - 32];
  return 500;
}

DocFonts& FontsOf(host::PDDoc doc) {
  PDDocData& data = DocData(doc);
  if (!data.fonts) data.fonts = std::make_shared<DocFonts>();
  return *data.fonts;
}

std::shared_ptr<UnicodeFont> UnicodeFontOf(host::PDDoc doc, const std::string& path,
                                           const std::shared_ptr<const TrueTypeFont>& file) {
  // Keeps one UnicodeFont per document and path; the file passed in is used only while the slot is
  // still empty.
  auto& slot = FontsOf(doc).unicode[path];
  if (!slot) slot = std::make_shared<UnicodeFont>(DocQpdf(doc), file);
  return slot;
}

}  // namespace

// Empty text gives true.
bool IsWinAnsiText(const std::string& text) {
  for (char32_t c : Utf8CodePoints(text))
    if (!WinAnsiCode(c)) return false;
  return true;
}

std::string EncodeText(host::PDFontImpl& font, const std::string& text) {
  if (font.unicode) return font.unicode->Encode(text);
  std::string bytes;
  for (char32_t c : Utf8CodePoints(text)) {
    unsigned char code = WinAnsiCode(c);
    // A character without a code becomes '?'.
    bytes += static_cast<char>(code ? code : '?');
  }
  return bytes;
}

// For a standard font the width is that of the encoded bytes, any '?' included: "Hi" in Courier at
// size 10 is 2 × 600 × 10 / 1000 = 12.
double TextWidthInPoints(host::PDFontImpl& font, const std::string& text, double size) {
  if (font.unicode) return font.unicode->Width(text) * size / 1000;
  double width = 0;
  for (char c : EncodeText(font, text)) width += StandardWidth(font.standardName, static_cast<unsigned char>(c));
  return width * size / 1000;
}

void FlushFonts(host::PDDoc doc) {
  PDDocData& data = DocData(doc);
  if (!data.fonts) return;
  // Standard fonts have no streams to write.
  for (auto& [path, font] : data.fonts->unicode) font->Flush();
}

host::PDFont StandardFontOf(host::PDDoc doc, const std::string& baseName) {
  // An unknown name raises. The dictionary is made once per name and document, and each call
  // returns a new PDFontImpl pointing at it.
  if (!kStandardFonts.count(baseName)) throw host::HostError(kErrQpdfOperation, "No standard font " + baseName + ".");
  QPDFObjectHandle& dict = FontsOf(doc).standard[baseName];
  if (!dict.isInitialized()) {
    dict = DocQpdf(doc).makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>"));
    dict.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + baseName));
  }
  auto impl = std::make_shared<host::PDFontImpl>();
  impl->dict = dict;
  impl->standardName = baseName;
  return host::PDFont(impl);
}

host::PDFont UnicodeFontFor(host::PDDoc doc, const std::string& text) {
  std::string bestPath;
  std::shared_ptr<const TrueTypeFont> best;
  std::size_t bestCount = 0;
  const std::u32string points = Utf8CodePoints(text);
  // Characters below 0x20 count as covered. The first file that covers every code point wins at
  // once; otherwise the file with the highest count wins, the earlier one on ties. Empty text is
  // fully covered by the first file that loads. Files that fail to load are skipped, and the call
  // raises only when none loads.
  for (const char* path : kUnicodeFontFiles) {
    auto file = TrueTypeFont::Load(path);
    if (!file) continue;
    std::size_t count = 0;
    for (char32_t c : points)
      if (c < 0x20 || file->GlyphOf(c)) ++count;
    if (!best || count > bestCount) std::tie(bestPath, best, bestCount) = std::tie(path, file, count);
    if (count == points.size()) break;
  }
  if (!best) throw host::HostError(kErrQpdfOperation, "No Unicode font is installed.");
  auto impl = std::make_shared<host::PDFontImpl>();
  impl->unicode = UnicodeFontOf(doc, bestPath, best);
  impl->dict = impl->unicode->Dict();
  return host::PDFont(impl);
}

host::PDFont FileFontOf(host::PDDoc doc, const std::string& path) {
  auto file = TrueTypeFont::Load(path);
  if (!file) throw host::HostError(kErrQpdfOperation, "Cannot read the font file " + path + ".");
  auto impl = std::make_shared<host::PDFontImpl>();
  impl->unicode = UnicodeFontOf(doc, path, file);
  impl->dict = impl->unicode->Dict();
  return host::PDFont(impl);
}

bool FontCovers(host::PDFontImpl& font, const std::string& text) {
  if (!font.unicode) return IsWinAnsiText(text);
  for (const ShapedChar& shaped : ShapeForDisplay(text))
    if (shaped.shown >= 0x20 && !font.unicode->File().GlyphOf(shaped.shown)) return false;
  return true;
}

void FontExtent(const host::PDFontImpl& font, double& ascent, double& descent) {
  if (font.unicode) {
    // Extents come out as fractions of the font size.
    ascent = font.unicode->File().Ascent() / 1000;
    descent = font.unicode->File().Descent() / 1000;
    return;
  }
  // The standard fonts' typical values (capitals and descenders).
  ascent = 0.718;
  descent = -0.207;
}

}  // namespace tessarin::app
