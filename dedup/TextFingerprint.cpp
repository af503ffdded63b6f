/*
 * Turns text into a 65536-bit fingerprint of hashed neighbouring word pairs and measures how far
 * one fingerprint lies within another. Each AddTextToFingerprint call normalises one piece of
 * text: it replaces header and extra pattern matches, optionally keeps only letters and digits,
 * and optionally lower-cases A to Z. It then splits the text at spaces, tabs and line breaks,
 * optionally drops stop words, and sets one bit per adjacent pair. Pieces are hashed separately,
 * so no pair spans two calls. SimilarityOf then counts how many of the smaller fingerprint's bits
 * the larger one shares.
 */
#include "dedup/TextFingerprint.h"

#include <locale.h>
#include <wctype.h>

#include <bitset>
#include <memory>
#include <unordered_set>
#include <vector>

#include "util/CRegularExpression.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Each removed match becomes this marker when AllowAnyTextOrder is on, so the words on either side
// are never paired directly; otherwise the match becomes a single space.
constexpr const char* kBlockMarker = " XYZW ";

// Lower case only, so with MatchCase on a capitalised stop word is kept.
constexpr const char* kStopWords =
    "a,able,about,across,after,all,almost,also,although,always,am,among,amongst,an,and,any,are,as,at,be,because,"
    "been,but,by,can,cannot,could,dear,did,do,does,either,else,ever,every,for,from,get,got,had,has,have,he,her,"
    "hers,him,his,how,however,i,if,in,into,is,it,its,just,least,let,like,likely,may,me,might,most,must,my,"
    "neither,no,nor,not,of,off,often,on,only,or,other,our,own,rather,said,say,says,she,should,since,so,some,than,"
    "that,the,their,them,then,there,these,they,this,tis,to,too,twas,us,wants,was,we,were,what,when,where,which,"
    "while,who,whom,why,will,with,would,yet,you,your";

const std::unordered_set<std::u16string>& StopWords() {
  static const std::unordered_set<std::u16string> words = [] {
    std::unordered_set<std::u16string> set(1024);
    const std::u16string all = Utf8ToUtf16(kStopWords);
    // The loop runs to size so the last word is inserted. For "a,able": "a" at comma 1, then find
    // fails, comma clamps to 6, "able" is inserted, and start 7 ends the loop.
    for (std::size_t start = 0; start <= all.size();) {
      const std::size_t comma = std::min(all.find(u',', start), all.size());
      set.insert(all.substr(start, comma - start));
      start = comma + 1;
    }
    return set;
  }();
  return words;
}

// Letters and digits of the C library's wide-character classes, for every
// UTF-16 unit; surrogates are neither. Read from the C.UTF-8 locale object,
// never from the process's own locale.
const std::bitset<65536>& WordUnits() {
  // Built once on the heap rather than as an 8 KiB static.
  static const std::unique_ptr<std::bitset<65536>> units = [] {
    auto table = std::make_unique<std::bitset<65536>>();
    // Without a C.UTF-8 locale only ASCII letters and digits count, and every other unit becomes a
    // space.
    locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    for (std::uint32_t unit = 0; unit < 65536; ++unit) {
      // Surrogates never count, so characters outside the basic plane become spaces.
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;
      const bool ascii = unit < 128;
      if (locale)
        (*table)[unit] = iswalnum_l(static_cast<wint_t>(unit), locale);
      else if (ascii)
        (*table)[unit] = (unit >= '0' && unit <= '9') || ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z');
    }
    if (locale) freelocale(locale);
    return table;
  }();
  return *units;
}

// Only these four units split words, so other separators stay inside a word unless
// KeepLettersAndDigits turned them into spaces.
bool IsWordBreak(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r'; }

// The last pattern compiled stays compiled: a PDF adds its bookmark titles
// one call each.
const CRegularExpression& RemovalPattern(const std::string& pattern) {
  // Each thread keeps its own compiled expression, so parallel fingerprinting shares none.
  thread_local std::string compiledPattern;
  thread_local CRegularExpression expression;
  thread_local bool compiled = false;
  if (!compiled || pattern != compiledPattern) {
    expression = CRegularExpression();
    expression.CompileUnicode(pattern, true);
    compiledPattern = pattern;
    compiled = true;
  }
  return expression;
}

std::u16string RemoveBlocks(std::u16string_view text, const TextFingerprint& fingerprint,
                            const DedupSettings& settings) {
  // Header and extra patterns are joined as alternatives, so "H" and "E" give "H|E".
  std::string pattern = fingerprint.headerPattern;
  if (!fingerprint.extraPattern.empty()) pattern += "|" + fingerprint.extraPattern;
  const CRegularExpression& expression = RemovalPattern(pattern);
  // A failed compile or replace keeps the text whole, and fingerprinting goes on without removal.
  if (!expression.IsCompiled()) return std::u16string(text);
  std::string result;
  if (!expression.ReplaceAll(settings.AllowAnyTextOrder ? kBlockMarker : " ", Utf16ToUtf8(text), result))
    return std::u16string(text);
  return Utf8ToUtf16(result);
}

// Compacts in place, and out never passes the read position. Runs of non-word units collapse to
// one space, so "a, b" becomes "a b".
void KeepLettersAndDigits(std::u16string& text) {
  const std::bitset<65536>& wordUnits = WordUnits();
  std::size_t out = 0;
  for (char16_t unit : text) {
    if (!wordUnits[unit]) unit = u' ';
    if (unit == u' ' && out > 0 && text[out - 1] == u' ') continue;
    text[out++] = unit;
  }
  text.resize(out);
}

// Other scripts keep their case.
void LowerCaseAToZ(std::u16string& text) {
  for (char16_t& unit : text)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
}

std::vector<std::u16string_view> SplitWords(std::u16string_view text, bool dropStopWords) {
  std::vector<std::u16string_view> words;
  std::size_t start = 0;
  // Runs to size so the final word is emitted; i > start skips the empty word between two breaks.
  // The views point into text, which must outlive them.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsWordBreak(text[i])) continue;
    if (i > start) {
      const std::u16string_view word = text.substr(start, i - start);
      if (!dropStopWords || !StopWords().count(std::u16string(word))) words.push_back(word);
    }
    start = i + 1;
  }
  return words;
}

}  // namespace

TextFingerprint::TextFingerprint(const DedupSettings& settings)
    : headerPattern(settings.HeaderRegex.empty() ? kDefaultHeaderPattern : settings.HeaderRegex),
      extraPattern(settings.ExtraRegex.empty() ? kDefaultExtraPattern : settings.ExtraRegex) {}

void TextFingerprint::Clear() {
  bits.ClearAll();
  pageCount = 0;
  textLength = 0;
}

// Each unit does h = h * 63 + unit mod 65536. From 0, "ab" gives 97, then 97*63+98 = 6209.
std::uint16_t FingerprintHash(std::u16string_view text, std::uint16_t start) {
  std::uint32_t hash = start;
  for (char16_t unit : text) hash = (hash * 63 + unit) & 0xFFFF;
  return static_cast<std::uint16_t>(hash);
}

std::u16string NormaliseFingerprintText(std::u16string_view text, const TextFingerprint& fingerprint,
                                        const DedupSettings& settings) {
  std::u16string normal = RemoveBlocks(text, fingerprint, settings);
  if (settings.RemoveNonWordSymbols) KeepLettersAndDigits(normal);
  if (!settings.MatchCase) LowerCaseAToZ(normal);
  return normal;
}

void AddTextToFingerprint(TextFingerprint& fingerprint, std::u16string_view text, const DedupSettings& settings) {
  const std::u16string normal = NormaliseFingerprintText(text, fingerprint, settings);
  // Counts normalised UTF-16 units, spaces included, summed over all calls.
  fingerprint.textLength += static_cast<std::int32_t>(normal.size());
  const std::vector<std::u16string_view> words = SplitWords(normal, settings.RemoveStopWords);
  // Text of one word sets that word's hash alone; text with no words sets nothing but still adds
  // its length.
  if (words.size() == 1) fingerprint.bits.SetBit(FingerprintHash(words.front()));
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Chains the first word, a space, the second word and a space into one hash, so a pair and its
    // reverse usually set different bits.
    std::uint16_t hash = FingerprintHash(u" ", FingerprintHash(words[i]));
    hash = FingerprintHash(u" ", FingerprintHash(words[i + 1], hash));
    fingerprint.bits.SetBit(hash);
  }
}

Similarity SimilarityOf(const TextFingerprint& a, const TextFingerprint& b, const DedupSettings& settings) {
  if ((settings.RequireSamePageCount && a.pageCount != b.pageCount) ||
      (settings.RequireSameWordCount && a.textLength != b.textLength))
    return {};
  // On a tie the first is taken as smaller, so identical fingerprints record the first as
  // contained.
  const bool firstIsSmaller = a.bits.CountBits() <= b.bits.CountBits();
  const TextFingerprint& smaller = firstIsSmaller ? a : b;
  const TextFingerprint& larger = firstIsSmaller ? b : a;
  std::size_t mine = 0;
  std::size_t common = 0;
  smaller.bits.CountWithin(larger.bits, mine, common);
  Similarity result;
  result.smaller = firstIsSmaller ? SmallerOne::First : SmallerOne::Second;
  // For example, 190 shared of 200 gives 0.95. A smaller fingerprint with no bits scores 0.
  result.value = mine ? static_cast<double>(common) / static_cast<double>(mine) : 0.0;
  return result;
}

}  // namespace tessarin
