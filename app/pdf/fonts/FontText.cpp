/*
 * Turns bytes shown with a PDF font back into UTF-8 text. DecodeShownText picks the path: a font's
 * "ToUnicode" stream is tokenized into a UnicodeMap keyed by code and byte width; otherwise a
 * simple font's bytes go through WinAnsiEncoding, with any "Differences" entries laid over it and
 * their glyph names resolved by CharOfGlyphName. Characters that resolve to 0 or to no map entry
 * are dropped, and an exception while reading the font gives an empty string.
 */
#include "app/pdf/fonts/FontText.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>
#include <map>
#include <set>

namespace tessarin::app {
namespace {

// WinAnsiEncoding 0x80..0x9F; 0 where it has no character.
constexpr char16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Built once, on the first call. It holds only the listed punctuation, digit and symbol names;
// CharOfGlyphName handles single-letter names itself.
const std::map<std::string, char32_t>& GlyphNames() {
  static const std::map<std::string, char32_t> names = {
      {"space", ' '},        {"exclam", '!'},      {"quotedbl", '"'},     {"numbersign", '#'},
      {"dollar", '$'},       {"percent", '%'},     {"ampersand", '&'},    {"quotesingle", '\''},
      {"quoteright", 0x2019}, {"quoteleft", 0x2018}, {"parenleft", '('},  {"parenright", ')'},
      {"asterisk", '*'},     {"plus", '+'},        {"comma", ','},        {"hyphen", '-'},
      {"period", '.'},       {"slash", '/'},       {"zero", '0'},         {"one", '1'},
      {"two", '2'},          {"three", '3'},       {"four", '4'},         {"five", '5'},
      {"six", '6'},          {"seven", '7'},       {"eight", '8'},        {"nine", '9'},
      {"colon", ':'},        {"semicolon", ';'},   {"less", '<'},         {"equal", '='},
      {"greater", '>'},      {"question", '?'},    {"at", '@'},           {"bracketleft", '['},
      {"backslash", '\\'},   {"bracketright", ']'}, {"asciicircum", '^'}, {"underscore", '_'},
      {"grave", '`'},        {"braceleft", '{'},   {"bar", '|'},          {"braceright", '}'},
      {"asciitilde", '~'},   {"endash", 0x2013},   {"emdash", 0x2014},    {"bullet", 0x2022},
      {"copyright", 0xA9},   {"registered", 0xAE}, {"degree", 0xB0},      {"section", 0xA7}};
  return names;
}

// The character a glyph name stands for; 0 when unknown.
char32_t CharOfGlyphName(std::string name) {
  // Names taken from PDF objects carry their leading slash, so it is dropped and "/comma" and
  // "comma" match.
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) return name[0];
  auto known = GlyphNames().find(name);
  if (known != GlyphNames().end()) return known->second;
  // Hex names are read as numbers: "uni0041" (seven characters) gives 0x41, and so does "u"
  // followed by four to six hex digits, as in "u0041".
  if (name.size() == 7 && name.compare(0, 3, "uni") == 0) return std::strtoul(name.c_str() + 3, nullptr, 16);
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') return std::strtoul(name.c_str() + 1, nullptr, 16);
  return 0;
}

// Codes 0x80..0x9F come from the table. Control codes below 0x20 give 0 and are dropped, and every
// other byte is taken as the character of the same number.
char32_t WinAnsiChar(unsigned char code) {
  if (code >= 0x80 && code < 0xA0) return kWinAnsiHigh[code - 0x80];
  if (code < 0x20) return 0;
  return code;
}

std::string Utf8Of(char32_t c) {
  // A 0 character gives no bytes, so unknown glyphs and codes vanish from the decoded text.
  return c ? QUtil::toUTF8(c) : std::string();
}

std::string Utf8OfUtf16(const std::string& utf16be) {
  // The byte order mark makes qpdf read the map's UTF-16 as big-endian.
  return QUtil::utf16_to_utf8(std::string("\xFE\xFF", 2) + utf16be);
}

// Bytes are read big-endian: "\x01\x02" gives 0x0102.
std::uint32_t CodeOf(const std::string& bytes) {
  std::uint32_t code = 0;
  for (unsigned char byte : bytes) code = (code << 8) | byte;
  return code;
}

// A "ToUnicode" map: codes of one or two bytes to UTF-16BE text.
class UnicodeMap {
 public:
  explicit UnicodeMap(QPDFObjectHandle stream) {
    Parse(DecodedData(stream));
  }

  // When the map declares exactly one codespace width, codes are read at that width; otherwise
  // they are read at defaultWidth. On a miss with several widths, each other width that fits is
  // tried. Example: widths {1,2}, default 2, bytes "\x20\x41", with only 0x20 mapped as one byte:
  // the two-byte lookup fails, the one-byte lookup hits, and only one byte is consumed. A code
  // found nowhere still consumes its bytes and adds nothing.
  std::string Decode(const std::string& bytes, std::size_t defaultWidth) const {
    const std::size_t width = widths_.size() == 1 ? *widths_.begin() : defaultWidth;
    std::string text;
    for (std::size_t pos = 0; pos < bytes.size();) {
      // Near the end of the bytes a shorter code is taken, so reading never goes past them.
      std::size_t taken = std::min(width, bytes.size() - pos);
      auto found = map_.find({CodeOf(bytes.substr(pos, taken)), taken});
      if (found == map_.end() && widths_.size() > 1) {
        for (std::size_t other : widths_) {
          if (other == taken || pos + other > bytes.size()) continue;
          found = map_.find({CodeOf(bytes.substr(pos, other)), other});
          if (found != map_.end()) {
            taken = other;
            break;
          }
        }
      }
      if (found != map_.end()) text += Utf8OfUtf16(found->second);
      pos += taken;
    }
    return text;
  }

 private:
  // qpdf_dl_generalized decodes general filters such as Flate, so a compressed map arrives as
  // plain text.
  static std::string DecodedData(QPDFObjectHandle stream) {
    auto buffer = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }

  // A word starting with "begin" opens a section and one starting with "end" closes it; any other
  // word, such as "def", discards the operands gathered so far. Every other token is queued and
  // passed to Take, which clears the queue once it holds a complete entry.
  void Parse(const std::string& data) {
    auto input = std::make_shared<BufferInputSource>("ToUnicode", data);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    std::vector<QPDFTokenizer::Token> operands;
    std::string section;
    for (;;) {
      QPDFTokenizer::Token token = tokenizer.readToken(input, "ToUnicode", true);
      auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) break;
      if (type == QPDFTokenizer::tt_word) {
        const std::string& word = token.getValue();
        if (word.compare(0, 5, "begin") == 0) section = word.substr(5);
        if (word.compare(0, 3, "end") == 0) section.clear();
        operands.clear();
        continue;
      }
      operands.push_back(token);
      Take(section, operands);
    }
  }

  void Take(const std::string& section, std::vector<QPDFTokenizer::Token>& operands) {
    if (section == "codespacerange" && operands.size() == 2) {
      // Only the low bound's length is used; it records one code width.
      if (!operands[0].getValue().empty()) widths_.insert(operands[0].getValue().size());
      operands.clear();
    } else if (section == "bfchar" && operands.size() == 2) {
      const std::string& src = operands[0].getValue();
      // Only a string target is stored; an entry with a name target is dropped.
      if (operands[1].getType() == QPDFTokenizer::tt_string) map_[{CodeOf(src), src.size()}] = operands[1].getValue();
      operands.clear();
    } else if (section == "bfrange") {
      TakeRange(operands);
    } else if (section.empty() || section == "cidrange" || section == "cidchar") {
      // Outside the known sections, operands are only bounded so they cannot pile up.
      if (operands.size() > 3) operands.clear();
    }
  }

  // Called after each operand of a "bfrange" line. It returns without clearing until the entry is
  // complete: three operands, or an array target that has been closed.
  void TakeRange(std::vector<QPDFTokenizer::Token>& operands) {
    if (operands.size() < 3) return;
    if (operands[2].getType() == QPDFTokenizer::tt_array_open) {
      if (operands.back().getType() != QPDFTokenizer::tt_array_close) return;
      const std::string& low = operands[0].getValue();
      std::uint32_t code = CodeOf(low);
      // Array form: codes run upward from low, one per string in the array.
      for (std::size_t i = 3; i + 1 < operands.size(); ++i) map_[{code++, low.size()}] = operands[i].getValue();
      operands.clear();
      return;
    }
    const std::string& low = operands[0].getValue();
    std::uint32_t first = CodeOf(low);
    std::uint32_t last = CodeOf(operands[1].getValue());
    std::string target = operands[2].getValue();
    // Plain form: the target's last byte rises by one per code, so <20> <22> <0041> maps 0x20,
    // 0x21 and 0x22 to "A", "B" and "C". At most 65536 codes are written, and an empty target
    // writes none.
    for (std::uint32_t code = first; code <= last && code - first < 65536 && !target.empty(); ++code) {
      map_[{code, low.size()}] = target;
      target.back() = static_cast<char>(static_cast<unsigned char>(target.back()) + 1);
    }
    operands.clear();
  }

  // Keyed by code and its width in bytes, so a one-byte <41> and a two-byte <0041> are separate
  // entries; values are UTF-16BE.
  std::map<std::pair<std::uint32_t, std::size_t>, std::string> map_;
  // The distinct code widths found in "codespacerange" entries.
  std::set<std::size_t> widths_;
};

std::string DecodeSimple(QPDFObjectHandle font, const std::string& bytes) {
  std::map<unsigned char, char32_t> differences;
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (encoding.isDictionary() && encoding.getKey("/Differences").isArray()) {
    int code = 0;
    // A number sets the next code, and each name after it fills one code: [32 /space /exclam] maps
    // 32 and 33. Names at negative codes or codes above 255 are skipped.
    for (auto& item : encoding.getKey("/Differences").aitems()) {
      if (item.isInteger()) code = static_cast<int>(item.getIntValue());
      if (item.isName() && code >= 0 && code < 256) differences[static_cast<unsigned char>(code++)] =
          CharOfGlyphName(item.getName());
    }
  }
  std::string text;
  for (unsigned char byte : bytes) {
    auto different = differences.find(byte);
    // A "Differences" entry takes precedence over WinAnsiEncoding for its code.
    text += Utf8Of(different != differences.end() ? different->second : WinAnsiChar(byte));
  }
  return text;
}

}  // namespace

std::string DecodeShownText(QPDFObjectHandle font, const std::string& bytes) {
  try {
    // A font that is not a dictionary is read as plain WinAnsiEncoding.
    if (!font.isDictionary()) return DecodeSimple(QPDFObjectHandle::newDictionary(), bytes);
    const bool composite = font.getKey("/Subtype").isNameAndEquals("/Type0");
    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    // Composite fonts default to two-byte codes and simple fonts to one-byte codes.
    if (toUnicode.isStream()) return UnicodeMap(toUnicode).Decode(bytes, composite ? 2 : 1);
    // A composite font without a map has nothing that ties its codes to text, so it gives "".
    return composite ? std::string() : DecodeSimple(font, bytes);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessarin::app
