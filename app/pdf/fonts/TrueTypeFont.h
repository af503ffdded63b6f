// A TrueType font file read for embedding: character map, advances,
// metrics, and subsets that keep glyph numbers (so that glyph numbers can
// serve as character codes). Font collections and fonts without "glyf"
// outlines are not read.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace tessarin::app {

class TrueTypeFont {
 public:
  // The font at path, read once per process; null when it cannot be read
  // or is not a TrueType font with outlines.
  static std::shared_ptr<const TrueTypeFont> Load(const std::string& path);

  // 0 (the missing glyph) when the font has no glyph for c.
  std::uint16_t GlyphOf(char32_t c) const;
  // Advance width in 1/1000 of the font size.
  double Advance(std::uint16_t glyph) const;
  const std::string& PostScriptName() const { return name_; }
  // Box, ascent, descent and cap height in 1/1000 of the font size.
  double BoxLeft() const { return Scaled(xMin_); }
  double BoxBottom() const { return Scaled(yMin_); }
  double BoxRight() const { return Scaled(xMax_); }
  double BoxTop() const { return Scaled(yMax_); }
  double Ascent() const { return Scaled(ascent_); }
  double Descent() const { return Scaled(descent_); }
  // The font program with the outlines of glyphs (and of the glyphs they
  // are composed of) and glyph 0; every other glyph is empty.
  std::string Subset(const std::set<std::uint16_t>& glyphs) const;

 private:
  struct Table {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  bool Read();
  void ReadCharacterMap();
  void ReadCmapFormat4(std::uint32_t at);
  void ReadCmapFormat12(std::uint32_t at);
  void ReadName();
  std::string TableData(const std::string& tag) const;
  std::uint32_t GlyphOffset(std::uint16_t glyph) const;
  void AddComponents(std::uint16_t glyph, std::set<std::uint16_t>& glyphs, int depth) const;
  double Scaled(int value) const { return value * 1000.0 / unitsPerEm_; }
  std::uint16_t U16(std::uint32_t at) const;
  std::uint32_t U32(std::uint32_t at) const;

  std::string data_;
  std::unordered_map<std::string, Table> tables_;
  std::unordered_map<char32_t, std::uint16_t> glyphs_;
  std::string name_;
  int unitsPerEm_ = 1000;
  int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  int ascent_ = 0, descent_ = 0;
  int numGlyphs_ = 0;
  int numHMetrics_ = 0;
  bool longLoca_ = false;
};

}  // namespace tessarin::app
