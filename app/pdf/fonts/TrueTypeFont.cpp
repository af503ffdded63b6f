/*
 * Reads TrueType files and writes glyph subsets of them. Load caches one instance per path and
 * reads the file; Read then checks the table directory, takes metrics from "head", "hhea" and
 * "maxp", and builds the character-to-glyph map from "cmap". Every read goes through U16 or U32,
 * which throw out_of_range past the data, and Load treats that as an unreadable font. Subset keeps
 * glyph numbers as they are, empties unused outlines, and writes a new font file from the kept
 * tables with a fresh loca, directory and checksums.
 */
#include "app/pdf/fonts/TrueTypeFont.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace tessarin::app {
namespace {

// Tables a font program embedded in PDF needs for its outlines.
const char* const kKeptTables[] = {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

// Written big-endian, like every TrueType number.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// Overwrites four bytes at the given offset in place; used for the head checksum field.
void Set32(std::string& out, std::size_t at, std::uint32_t value) {
  std::string bytes;
  Put32(bytes, value);
  out.replace(at, 4, bytes);
}

// Sums the data as big-endian 32-bit words, wrapping around on overflow; a short last word is
// padded with zero bytes.
std::uint32_t Checksum(const std::string& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j)
      word = (word << 8) | (i + j < data.size() ? static_cast<unsigned char>(data[i + j]) : 0);
    sum += word;
  }
  return sum;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file gives empty data, which Read then rejects.
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// Results stay cached per path for the life of the process, and so do failures: a bad file is read
// only once, and later calls return the same null. The mutex guards the cache across threads.
std::shared_ptr<const TrueTypeFont> TrueTypeFont::Load(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<const TrueTypeFont>> loaded;
  std::lock_guard<std::mutex> guard(lock);
  auto found = loaded.find(path);
  if (found != loaded.end()) return found->second;
  auto font = std::shared_ptr<TrueTypeFont>(new TrueTypeFont());
  font->data_ = ReadFile(path);
  std::shared_ptr<const TrueTypeFont> result;
  try {
    if (font->Read()) result = font;
  } catch (const std::out_of_range&) {
  }
  loaded[path] = result;
  return result;
}

std::uint16_t TrueTypeFont::U16(std::uint32_t at) const {
  if (static_cast<std::size_t>(at) + 2 > data_.size()) throw std::out_of_range("font data");
  return static_cast<std::uint16_t>((static_cast<unsigned char>(data_[at]) << 8) |
                                    static_cast<unsigned char>(data_[at + 1]));
}

std::uint32_t TrueTypeFont::U32(std::uint32_t at) const {
  return (static_cast<std::uint32_t>(U16(at)) << 16) | U16(at + 2);
}

bool TrueTypeFont::Read() {
  // Accepts version 0x00010000 or the "true" tag; the table records follow the 12-byte offset
  // table.
  if (data_.size() < 12 || (U32(0) != 0x00010000 && data_.compare(0, 4, "true") != 0)) return false;
  const int count = U16(4);
  for (int i = 0; i < count; ++i) {
    // Each 16-byte record holds the tag, checksum, offset and length; the stored checksum is not
    // checked.
    const std::uint32_t at = 12 + 16 * static_cast<std::uint32_t>(i);
    Table table{U32(at + 8), U32(at + 12)};
    if (static_cast<std::size_t>(table.offset) + table.length > data_.size()) return false;
    tables_[data_.substr(at, 4)] = table;
  }
  // These tables must exist; "name" is optional.
  for (const char* tag : {"head", "hhea", "hmtx", "loca", "glyf", "maxp", "cmap"})
    if (!tables_.count(tag)) return false;
  const std::uint32_t head = tables_["head"].offset;
  // Offsets within "head": 18 is units per em (0 is replaced by 1000), 36 to 42 are the bounding
  // box, and 50 is the loca format (1 means 32-bit offsets).
  unitsPerEm_ = U16(head + 18) ? U16(head + 18) : 1000;
  xMin_ = static_cast<std::int16_t>(U16(head + 36));
  yMin_ = static_cast<std::int16_t>(U16(head + 38));
  xMax_ = static_cast<std::int16_t>(U16(head + 40));
  yMax_ = static_cast<std::int16_t>(U16(head + 42));
  longLoca_ = U16(head + 50) == 1;
  const std::uint32_t hhea = tables_["hhea"].offset;
  // Offsets within "hhea": 4 is the ascender, 6 the descender and 34 the number of advance
  // entries. Offset 4 of "maxp" is the glyph count.
  ascent_ = static_cast<std::int16_t>(U16(hhea + 4));
  descent_ = static_cast<std::int16_t>(U16(hhea + 6));
  numHMetrics_ = U16(hhea + 34);
  numGlyphs_ = U16(tables_["maxp"].offset + 4);
  if (numHMetrics_ == 0 || numGlyphs_ == 0) return false;
  ReadCharacterMap();
  ReadName();
  // A font with no character mapped to a glyph is refused.
  return !glyphs_.empty();
}

void TrueTypeFont::ReadCharacterMap() {
  const std::uint32_t cmap = tables_["cmap"].offset;
  std::uint32_t format4 = 0;
  std::uint32_t format12 = 0;
  for (int i = 0, count = U16(cmap + 2); i < count; ++i) {
    const std::uint32_t record = cmap + 4 + 8 * static_cast<std::uint32_t>(i);
    const int platform = U16(record);
    const int encoding = U16(record + 2);
    const std::uint32_t at = cmap + U32(record + 4);
    const int format = U16(at);
    // A format 12 subtable wins over format 4, because it also reaches characters above 0xFFFF.
    // Either must be Unicode: platform 0, or platform 3 with encoding 10 or 1. When several match,
    // the last one listed is used.
    if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) format12 = at;
    if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) format4 = at;
  }
  if (format12)
    ReadCmapFormat12(format12);
  else if (format4)
    ReadCmapFormat4(format4);
}

// Format 4 stores twice the segment count at +6, then parallel arrays of ends, starts (after a
// 2-byte pad), deltas and range offsets.
void TrueTypeFont::ReadCmapFormat4(std::uint32_t at) {
  const int segments = U16(at + 6) / 2;
  const std::uint32_t ends = at + 14;
  const std::uint32_t starts = ends + 2 * segments + 2;
  const std::uint32_t deltas = starts + 2 * segments;
  const std::uint32_t ranges = deltas + 2 * segments;
  for (int s = 0; s < segments; ++s) {
    const std::uint32_t end = U16(ends + 2 * s);
    const std::uint32_t start = U16(starts + 2 * s);
    const std::uint16_t delta = U16(deltas + 2 * s);
    const std::uint32_t rangeAt = ranges + 2 * s;
    const std::uint16_t range = U16(rangeAt);
    // 0xFFFF ends the final segment and is never mapped.
    for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
      std::uint16_t glyph = 0;
      if (range == 0) {
        glyph = static_cast<std::uint16_t>(c + delta);
      } else {
        // A range offset counts from its own slot, so the glyph entry for c lies range bytes past
        // rangeAt plus two bytes per code after start. Example: with range 4, c = start + 1 reads
        // rangeAt + 6.
        glyph = U16(rangeAt + range + 2 * (c - start));
        if (glyph) glyph = static_cast<std::uint16_t>(glyph + delta);
      }
      // Glyph 0 and glyph numbers beyond the font are not stored, so unmapped characters fall to
      // glyph 0 through GlyphOf.
      if (glyph && glyph < numGlyphs_) glyphs_[c] = glyph;
    }
  }
}

// Format 12 stores the group count at +12, then 12-byte groups of first code, last code and first
// glyph; one group writes at most 65536 codes.
void TrueTypeFont::ReadCmapFormat12(std::uint32_t at) {
  const std::uint32_t groups = U32(at + 12);
  for (std::uint32_t g = 0; g < groups; ++g) {
    const std::uint32_t record = at + 16 + 12 * g;
    const std::uint32_t first = U32(record);
    const std::uint32_t last = U32(record + 4);
    const std::uint32_t glyph = U32(record + 8);
    for (std::uint32_t c = first; c <= last && c - first < 0x10000; ++c)
      if (glyph + (c - first) < static_cast<std::uint32_t>(numGlyphs_))
        glyphs_[c] = static_cast<std::uint16_t>(glyph + (c - first));
  }
}

// The PostScript name (name 6), kept to the characters a PDF name allows.
void TrueTypeFont::ReadName() {
  auto table = tables_.find("name");
  if (table != tables_.end()) {
    const std::uint32_t at = table->second.offset;
    const std::uint32_t strings = at + U16(at + 4);
    for (int i = 0, count = U16(at + 2); i < count && name_.empty(); ++i) {
      const std::uint32_t record = at + 6 + 12 * static_cast<std::uint32_t>(i);
      if (U16(record + 6) != 6) continue;
      const int platform = U16(record);
      const std::uint32_t length = U16(record + 8);
      const std::uint32_t offset = strings + U16(record + 10);
      // Platform 1 records hold one byte per character. Other records hold UTF-16BE, of which only
      // the low bytes at odd positions are read. Only letters, digits and '-' are kept.
      for (std::uint32_t k = platform == 1 ? 0 : 1; k < length; k += platform == 1 ? 1 : 2) {
        const char c = data_.at(offset + k);
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name_ += c;
      }
    }
  }
  if (name_.empty()) name_ = "UnicodeFont";
}

std::uint16_t TrueTypeFont::GlyphOf(char32_t c) const {
  auto found = glyphs_.find(c);
  return found == glyphs_.end() ? 0 : found->second;
}

double TrueTypeFont::Advance(std::uint16_t glyph) const {
  const std::uint32_t hmtx = tables_.at("hmtx").offset;
  // Glyphs past the last advance entry share that entry's advance. Entries are four bytes each,
  // advance first.
  const int index = glyph < numHMetrics_ ? glyph : numHMetrics_ - 1;
  return Scaled(U16(hmtx + 4 * static_cast<std::uint32_t>(index)));
}

std::string TrueTypeFont::TableData(const std::string& tag) const {
  auto found = tables_.find(tag);
  return found == tables_.end() ? std::string() : data_.substr(found->second.offset, found->second.length);
}

std::uint32_t TrueTypeFont::GlyphOffset(std::uint16_t glyph) const {
  const std::uint32_t loca = tables_.at("loca").offset;
  // A short loca stores offsets halved, hence the doubling.
  return longLoca_ ? U32(loca + 4 * glyph) : 2u * U16(loca + 2 * glyph);
}

// Adds the glyph and, for a composite outline, the glyphs it is built from. The set insertion
// stops repeats and cycles, and nesting is capped at 8 levels.
void TrueTypeFont::AddComponents(std::uint16_t glyph, std::set<std::uint16_t>& glyphs, int depth) const {
  if (glyph >= numGlyphs_ || depth > 8 || !glyphs.insert(glyph).second) return;
  const std::uint32_t start = GlyphOffset(glyph);
  // An empty outline, whose next offset is not past its own, has no components.
  if (GlyphOffset(glyph + 1) <= start) return;
  std::uint32_t at = tables_.at("glyf").offset + start;
  // A non-negative contour count marks a simple outline and a negative one a composite. Component
  // records start after the 10-byte glyph header.
  if (static_cast<std::int16_t>(U16(at)) >= 0) return;
  at += 10;
  for (;;) {
    const std::uint16_t flags = U16(at);
    AddComponents(U16(at + 2), glyphs, depth + 1);
    // Each record holds flags and a glyph number, then two arguments: two bytes each when flag
    // 0x0001 is set, one byte each otherwise. The next flags add a scale of 2, 4 or 8 bytes, and
    // 0x0020 says another record follows.
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    if (flags & 0x0040) at += 4;
    if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) break;
  }
}

// Glyph 0 is always kept. Every glyph number keeps its slot and unused glyphs become empty
// outlines, so codes written as the old glyph numbers stay valid.
std::string TrueTypeFont::Subset(const std::set<std::uint16_t>& wanted) const {
  std::set<std::uint16_t> glyphs;
  AddComponents(0, glyphs, 0);
  for (std::uint16_t glyph : wanted) AddComponents(glyph, glyphs, 0);
  const std::uint32_t glyf = tables_.at("glyf").offset;
  std::string newGlyf;
  std::string newLoca;
  for (int g = 0; g < numGlyphs_; ++g) {
    // One loca entry is written per glyph, plus a final one that marks the end, all as 32-bit
    // offsets; each outline is padded to four bytes.
    Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    if (!glyphs.count(static_cast<std::uint16_t>(g))) continue;
    const std::uint32_t start = GlyphOffset(static_cast<std::uint16_t>(g));
    const std::uint32_t end = GlyphOffset(static_cast<std::uint16_t>(g + 1));
    if (end > start) newGlyf += data_.substr(glyf + start, end - start);
    while (newGlyf.size() % 4) newGlyf += '\0';
  }
  Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));

  std::map<std::string, std::string> tables;
  for (const char* tag : kKeptTables) {
    std::string data = tag == std::string("glyf") ? newGlyf : tag == std::string("loca") ? newLoca : TableData(tag);
    if (!data.empty()) tables[tag] = data;
  }
  // The new loca uses 32-bit offsets, so head's format field is set to 1. The checksum adjustment
  // is zeroed before the whole file is summed.
  tables["head"].replace(50, 2, std::string("\0\1", 2));
  Set32(tables["head"], 8, 0);

  // Example: 9 tables give power 8 and log 3, so the header stores 128, 3 and 16.
  const std::uint16_t count = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1, log = 0;
  while (power * 2 <= count) power = static_cast<std::uint16_t>(power * 2), ++log;
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, count);
  Put16(out, power * 16u);
  Put16(out, log);
  Put16(out, count * 16u - power * 16u);
  std::uint32_t offset = 12 + 16u * count;
  std::string body;
  std::uint32_t headAt = 0;
  // std::map keeps the records sorted by tag, and each table starts on a four-byte boundary.
  for (auto& [tag, data] : tables) {
    const std::uint32_t at = offset + static_cast<std::uint32_t>(body.size());
    if (tag == "head") headAt = at;
    out += tag;
    Put32(out, Checksum(data));
    Put32(out, at);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    body += data;
    while (body.size() % 4) body += '\0';
  }
  out += body;
  // The adjustment is set so that the checksum of the whole file comes to this constant.
  Set32(out, headAt + 8, 0xB1B0AFBA - Checksum(out));
  return out;
}

}  // namespace tessarin::app
