/*
 * Copies cabinets deeply and converts them to and from typed JSON. JsonWriter walks a cabinet's
 * map in key order and writes each value as a one-entry object naming its type, skipping pointers.
 * JsonReader is a recursive-descent parser over a string_view that builds the same tree, sets each
 * nested cabinet's owner, and throws host::HostError with the byte position at the first problem.
 * Atoms pass through the caller's functions in both directions, so a file names atoms by their
 * text.
 */
#include "app/services/CabinetJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "util/Unicode.h"

namespace tessarin::app {

// Each value is copied with the new cabinet as its owner, so nested copies point to their new
// parent; pointer values keep the same address.
std::unique_ptr<CabinetData> CopyCabinet(const CabinetData& cabinet) {
  auto copy = std::make_unique<CabinetData>();
  for (const auto& [key, value] : cabinet.values) copy->values.emplace(key, CopyCabValue(value, copy.get()));
  return copy;
}

CabValue CopyCabValue(const CabValue& value, CabinetData* owner) {
  // Cabinets take this recursive path so that their owner can be set; the visit's cabinet branch
  // is never reached and exists only because a unique_ptr cannot be copied.
  if (const auto* nested = std::get_if<std::unique_ptr<CabinetData>>(&value)) {
    auto copy = CopyCabinet(**nested);
    copy->owner = owner;
    return copy;
  }
  return std::visit(
      [](const auto& plain) -> CabValue {
        if constexpr (std::is_same_v<std::decay_t<decltype(plain)>, std::unique_ptr<CabinetData>>)
          return CabValue{};
        else
          return plain;
      },
      value);
}

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendReal(std::string& out, double value) {
  // JSON has no words for these; a quoted word keeps them.
  if (std::isnan(value)) {
    out += "\"nan\"";
  } else if (std::isinf(value)) {
    out += value > 0 ? "\"inf\"" : "\"-inf\"";
  } else {
    char buffer[64];
    // Shortest form that reads back to the same bits, whatever the locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
  }
}

class JsonWriter {
 public:
  explicit JsonWriter(const std::function<std::string(host::ASAtom)>& atomText) : atomText_(atomText) {}

  // A cabinet with no entries, or with only pointers, is written as {} on one line; otherwise each
  // kept entry sits on its own line, indented two spaces per level, and the closing brace sits at
  // the cabinet's own depth.
  void Cabinet(const CabinetData& cabinet, int depth) {
    if (std::all_of(cabinet.values.begin(), cabinet.values.end(),
                    [](const auto& entry) { return std::holds_alternative<CabPointer>(entry.second); })) {
      out_ += "{}";
      return;
    }
    out_ += "{\n";
    bool first = true;
    for (const auto& [key, value] : cabinet.values) {
      if (std::holds_alternative<CabPointer>(value)) continue;
      if (!first) out_ += ",\n";
      first = false;
      out_.append(2 * (depth + 1), ' ');
      AppendQuoted(out_, key);
      // The opening quote of the type name is written here; Value writes the name, its closing
      // quote, the colon and the value.
      out_ += ": {\"";
      Value(value, depth + 1);
      out_ += '}';
    }
    out_ += '\n';
    out_.append(2 * depth, ' ');
    out_ += '}';
  }

  std::string Take() { return std::move(out_); }

 private:
  void Value(const CabValue& value, int depth) {
    if (const auto* b = std::get_if<bool>(&value)) {
      out_ += *b ? "bool\": true" : "bool\": false";
    } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
      out_ += "int\": " + std::to_string(*i);
    } else if (const auto* a = std::get_if<CabAtom>(&value)) {
      out_ += "atom\": ";
      // The null atom is written as JSON null without calling atomText, and Atom reads it back as
      // the null atom.
      if (a->atom == host::kNullAtom)
        out_ += "null";
      else
        AppendQuoted(out_, atomText_(a->atom));
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      out_ += "text\": ";
      AppendQuoted(out_, *t);
    } else if (const auto* r = std::get_if<double>(&value)) {
      out_ += "real\": ";
      AppendReal(out_, *r);
    } else {
      out_ += "cabinet\": ";
      // Nested cabinets get the entry's depth, so their keys are indented one level further.
      Cabinet(*std::get<std::unique_ptr<CabinetData>>(value), depth);
    }
  }

  // Held by reference, so the writer must not outlive the function passed to WriteCabinetJson.
  const std::function<std::string(host::ASAtom)>& atomText_;
  std::string out_;
};

class JsonReader {
 public:
  JsonReader(std::string_view json, const std::function<host::ASAtom(const std::string&)>& atomFromText, int errorCode)
      : json_(json), atomFromText_(atomFromText), errorCode_(errorCode) {}

  // Only whitespace may follow the outer cabinet; e.g. "{} x" fails at byte 3.
  std::unique_ptr<CabinetData> Document() {
    auto cabinet = Cabinet(0);
    SkipSpace();
    if (pos_ != json_.size()) Fail("text after the cabinet");
    return cabinet;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw host::HostError(errorCode_, "Unreadable cabinet: " + what + " at byte " + std::to_string(pos_) + ".");
  }

  void SkipSpace() {
    while (pos_ < json_.size() &&
           (json_[pos_] == ' ' || json_[pos_] == '\t' || json_[pos_] == '\n' || json_[pos_] == '\r'))
      ++pos_;
  }

  bool Peek(char c) {
    SkipSpace();
    return pos_ < json_.size() && json_[pos_] == c;
  }

  void Expect(char c) {
    if (!Peek(c)) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  // Consumes word only when the next bytes equal it; otherwise pos_ stays just after the skipped
  // whitespace.
  bool Word(std::string_view word) {
    SkipSpace();
    if (json_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The outer cabinet has depth 0, so at most kMaxCabinetDepth levels below it are read before
  // failing, which bounds the recursion.
  std::unique_ptr<CabinetData> Cabinet(int depth) {
    if (depth > kMaxCabinetDepth) Fail("cabinets nested too deep");
    auto cabinet = std::make_unique<CabinetData>();
    Expect('{');
    // An empty object ends here; otherwise entries need commas between them, and a trailing comma
    // fails in String, which expects a quote.
    if (Peek('}')) {
      ++pos_;
      return cabinet;
    }
    do {
      std::string key = String();
      Expect(':');
      cabinet->values.insert_or_assign(std::move(key), TypedValue(cabinet.get(), depth));
    } while (Comma());
    Expect('}');
    return cabinet;
  }

  bool Comma() {
    if (!Peek(',')) return false;
    ++pos_;
    return true;
  }

  // Each value is a one-entry object {"type": value}; a second entry, as in {"int": 1, "x": 2},
  // fails at Expect('}').
  CabValue TypedValue(CabinetData* owner, int depth) {
    Expect('{');
    std::string type = String();
    Expect(':');
    CabValue value;
    if (type == "bool")
      value = Bool();
    else if (type == "int")
      value = Int();
    else if (type == "atom")
      value = Atom();
    else if (type == "text")
      value = String();
    else if (type == "real")
      value = Real();
    else if (type == "cabinet")
      value = Nested(owner, depth);
    else
      Fail("unknown value type \"" + type + "\"");
    Expect('}');
    return value;
  }

  bool Bool() {
    if (Word("true")) return true;
    if (Word("false")) return false;
    Fail("expected true or false");
  }

  // Takes the longest run of number characters; a token from_chars cannot read whole fails, so
  // "1.5" fails as an int and "1e" fails as a real.
  std::string_view NumberToken() {
    SkipSpace();
    std::size_t start = pos_;
    while (pos_ < json_.size() && std::string_view("+-.0123456789eE").find(json_[pos_]) != std::string_view::npos)
      ++pos_;
    if (start == pos_) Fail("expected a number");
    return json_.substr(start, pos_ - start);
  }

  std::int32_t Int() {
    std::string_view token = NumberToken();
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // A value out of range, such as 2147483648, gives result_out_of_range and fails.
    if (ec != std::errc() || end != token.data() + token.size()) Fail("expected a 32-bit integer");
    return value;
  }

  double Real() {
    // A quoted real may only be one of the three words that AppendReal writes.
    if (Peek('"')) {
      std::string word = String();
      if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (word == "inf") return std::numeric_limits<double>::infinity();
      if (word == "-inf") return -std::numeric_limits<double>::infinity();
      Fail("expected a real number");
    }
    std::string_view token = NumberToken();
    double value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size()) Fail("expected a real number");
    return value;
  }

  CabAtom Atom() {
    if (Word("null")) return CabAtom{};
    return CabAtom{atomFromText_(String())};
  }

  std::unique_ptr<CabinetData> Nested(CabinetData* owner, int depth) {
    auto nested = Cabinet(depth + 1);
    nested->owner = owner;
    return nested;
  }

  // Raw bytes below 0x20 are refused, as JSON requires; all other bytes, including UTF-8
  // sequences, are kept unchecked.
  std::string String() {
    Expect('"');
    std::string text;
    while (true) {
      if (pos_ >= json_.size()) Fail("unterminated text");
      char c = json_[pos_++];
      if (c == '"') return text;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in text");
      if (c == '\\')
        Escape(text);
      else
        text += c;
    }
  }

  void Escape(std::string& text) {
    if (pos_ >= json_.size()) Fail("unterminated text");
    switch (json_[pos_++]) {
      case '"':
        text += '"';
        break;
      case '\\':
        text += '\\';
        break;
      case '/':
        text += '/';
        break;
      case 'b':
        text += '\b';
        break;
      case 'f':
        text += '\f';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'u':
        AppendUtf8(text, EscapedCodePoint());
        break;
      default:
        Fail("unknown escape");
    }
  }

  std::uint32_t EscapedCodePoint() {
    std::uint32_t unit = Hex4();
    if (unit >= 0xDC00 && unit <= 0xDFFF) Fail("lone low surrogate");
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (json_.substr(pos_, 2) != "\\u") Fail("lone high surrogate");
    pos_ += 2;
    std::uint32_t low = Hex4();
    if (low < 0xDC00 || low > 0xDFFF) Fail("lone high surrogate");
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  // Exactly four hex digits are needed, and from_chars must consume all of them.
  std::uint32_t Hex4() {
    if (pos_ + 4 > json_.size()) Fail("short \\u escape");
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(json_.data() + pos_, json_.data() + pos_ + 4, value, 16);
    if (ec != std::errc() || end != json_.data() + pos_ + 4) Fail("bad \\u escape");
    pos_ += 4;
    return value;
  }

  std::string_view json_;
  const std::function<host::ASAtom(const std::string&)>& atomFromText_;
  int errorCode_;
  std::size_t pos_ = 0;
};

}  // namespace

// The text ends with a newline after the closing brace.
std::string WriteCabinetJson(const CabinetData& cabinet, const std::function<std::string(host::ASAtom)>& atomText) {
  JsonWriter writer(atomText);
  writer.Cabinet(cabinet, 0);
  std::string json = writer.Take();
  json += '\n';
  return json;
}

std::unique_ptr<CabinetData> ReadCabinetJson(std::string_view json,
                                             const std::function<host::ASAtom(const std::string&)>& atomFromText,
                                             int errorCode) {
  return JsonReader(json, atomFromText, errorCode).Document();
}

}  // namespace tessarin::app
