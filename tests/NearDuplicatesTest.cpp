// Text fingerprints: normalisation, word-pair bits, cache files, containment,
// and the near-duplicate search compared with the plain every-pair loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dedup/NearDuplicates.h"
#include "dedup/TextFingerprint.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HostFolderTest.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/Paths.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::ReadFile;
using testing::WriteFile;
using Duplicates = std::map<std::string, std::string>;

// The hash written out again, independent of the code under test.
std::uint16_t HashByHand(const std::string& ascii) {
  // Folds each byte into a 16-bit value as h = (h * 63 + c) mod 65536. For "a b ", h goes 97, then
  // 6143, then 59427, then 8381, which is the value the pair test checks. Reducing at every step
  // keeps h below 65536, so h * 63 + c stays far inside 32 bits.
  std::uint32_t h = 0;
  for (unsigned char c : ascii) h = (h * 63 + c) % 65536;
  return static_cast<std::uint16_t>(h);
}

// Adds the whole text in one addition, after converting it to UTF-16. Word pairs are therefore
// formed across the entire text, as a single read would form them.
TextFingerprint FingerprintOf(const std::string& text, const DedupSettings& settings = {}) {
  TextFingerprint fingerprint(settings);
  AddTextToFingerprint(fingerprint, Utf8ToUtf16(text), settings);
  return fingerprint;
}

// Runs only the normalisation step, with a fresh fingerprint, and hands back UTF-8. This lets the
// cases state their expected output as plain string literals.
std::string Normalised(const std::string& text, const DedupSettings& settings) {
  const TextFingerprint fingerprint(settings);
  return Utf16ToUtf8(NormaliseFingerprintText(Utf8ToUtf16(text), fingerprint, settings));
}

// The default settings with one option changed.
DedupSettings With(bool DedupSettings::*option, bool value) {
  // The pointer to member lets one helper flip any bool option, so each case differs from the
  // defaults in exactly one setting.
  DedupSettings settings;
  settings.*option = value;
  return settings;
}

// --- Normalisation and bits ---------------------------------------------------

TEST(TextFingerprintTest, NormalisationFollowsEachOption) {
  const DedupSettings defaults;
  const DedupSettings matchCase = With(&DedupSettings::MatchCase, true);
  const DedupSettings symbols = With(&DedupSettings::RemoveNonWordSymbols, false);
  const DedupSettings fixedOrder = With(&DedupSettings::AllowAnyTextOrder, false);
  // Even with both patterns cleared, this case expects the same "xyzw" output as the defaults. An
  // empty pattern string therefore does not turn header matching off.
  DedupSettings emptyPatterns;
  emptyPatterns.HeaderRegex.clear();
  emptyPatterns.ExtraRegex.clear();
  // A pattern that cannot compile is expected to leave the header words in place as ordinary text
  // rather than fail.
  DedupSettings badPattern;
  badPattern.HeaderRegex = "(unclosed";
  struct Case {
    const DedupSettings* settings;
    const char* text;
    const char* expected;
  } cases[] = {
      {&defaults, "Hello,   World!", "hello world "},
      {&defaults, "Hi\nFrom: a b\nTo: c\nthere", "hi xyzw there"},
      {&defaults, "Hi\nfrom : a b\nSUBJECT:c\nthere", "hi xyzw there"},
      {&defaults, "A\n-----Original Message-----\nB", "a xyzw b"},
      {&defaults, "\xC3\x89LAN caf\xC3\xA9 \xE2\x80\x94 x2", "\xC3\x89lan caf\xC3\xA9 x2"},
      {&matchCase, "Hello World", "Hello World"},
      {&symbols, "The end.\tok", "the end.\tok"},
      {&fixedOrder, "Hi\nFrom: a b\nthere", "hi there"},
      {&emptyPatterns, "Hi\nFrom: a b\nthere", "hi xyzw there"},
      {&badPattern, "Hi\nFrom: a b\nthere", "hi from a b there"},
  };
  // The input text is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(Normalised(c.text, *c.settings), c.expected) << c.text;
}

TEST(TextFingerprintTest, WordPairsSetTheirHashBits) {
  // A text of one word has no pair, so its single bit is the hash of the word with no trailing
  // space.
  const TextFingerprint one = FingerprintOf("Ab");
  EXPECT_EQ(one.bits.CountBits(), 1u);
  EXPECT_TRUE(one.bits.GetBit(HashByHand("ab")));  // the word alone, no trailing space

  // The single pair "a b" is hashed with a trailing space. textLength counts the normalised
  // characters: "a b" is 3.
  const TextFingerprint pair = FingerprintOf("A b");
  EXPECT_EQ(HashByHand("a b "), 8381);
  EXPECT_EQ(pair.bits.CountBits(), 1u);
  EXPECT_TRUE(pair.bits.GetBit(8381));
  EXPECT_EQ(pair.textLength, 3);

  // All four pairs are "go go ", and the bits form a set, so the repeats give one bit.
  const TextFingerprint repeated = FingerprintOf("go go go go go");  // n words, at most n - 1 bits
  EXPECT_EQ(repeated.bits.CountBits(), 1u);
  EXPECT_EQ(FingerprintOf("").bits.CountBits(), 0u);
  // Text made only of separators and symbols normalises to no words and sets no bit.
  EXPECT_EQ(FingerprintOf(" .,; ").bits.CountBits(), 0u);

  // Pairs never span two additions; lengths add up.
  TextFingerprint twice(DedupSettings{});
  // The first addition gives the pair "one two ". The second, "three", is a lone word and is
  // hashed bare. No pair "two three " is formed across the two additions, and the lengths 7 and 5
  // add up to 12.
  AddTextToFingerprint(twice, u"one two", DedupSettings{});
  AddTextToFingerprint(twice, u"three", DedupSettings{});
  EXPECT_EQ(twice.bits.CountBits(), 2u);
  EXPECT_TRUE(twice.bits.GetBit(HashByHand("three")));
  EXPECT_FALSE(twice.bits.GetBit(HashByHand("two three ")));
  EXPECT_EQ(twice.textLength, 12);
}

TEST(TextFingerprintTest, OptionsDecideWhichTextsAreTheSame) {
  const DedupSettings defaults;
  const DedupSettings matchCase = With(&DedupSettings::MatchCase, true);
  const DedupSettings symbols = With(&DedupSettings::RemoveNonWordSymbols, false);
  const DedupSettings stopWords = With(&DedupSettings::RemoveStopWords, true);
  struct Case {
    const DedupSettings* settings;
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {&defaults, "Hello World", "hello world", true},
      {&matchCase, "Hello World", "hello world", false},
      {&defaults, "\xC3\x89t\xC3\xA9 ici", "\xC3\xA9t\xC3\xA9 ici", false},  // accented capitals stay
      {&matchCase, "\xC3\x89t\xC3\xA9 ici", "\xC3\xA9t\xC3\xA9 ici", false},
      {&defaults, "see the end.", "see the end", true},
      {&symbols, "see the end.", "see the end", false},
      {&stopWords, "the cat is on the mat", "cat mat", true},
      {&defaults, "the cat is on the mat", "cat mat", false},
      {&stopWords, "The cat", "cat", true},  // lower-cased before the stop words go
      {&matchCase, "The cat", "cat", false},
  };
  // Two texts count as the same here only when their whole bit sets are equal, not merely similar.
  for (const Case& c : cases) {
    const TextFingerprint a = FingerprintOf(c.a, *c.settings);
    const TextFingerprint b = FingerprintOf(c.b, *c.settings);
    EXPECT_EQ(a.bits == b.bits, c.same) << c.a << " | " << c.b;
  }
  // Stop words leave "The" in place when case matters: it is not in the list.
  DedupSettings caseAndStopWords = matchCase;
  // With MatchCase on, "The" keeps its capital. The stop-word list does not remove it, so the pair
  // is hashed with the capital letter.
  caseAndStopWords.RemoveStopWords = true;
  const TextFingerprint kept = FingerprintOf("The cat", caseAndStopWords);
  EXPECT_TRUE(kept.bits.GetBit(HashByHand("The cat ")));
}

// --- Containment ----------------------------------------------------------------

constexpr const char* kOriginal =
    "From: Ann Lee\nTo: Bob Ray\nSubject: Lease terms\n\nBob, the landlord accepts the revised lease "
    "terms for the warehouse on Pier Street, with the rent due on the first of each month.\nAnn\n";

std::string QuotingReply() {
  // The reply ends with the whole original text, so every word pair of the original reappears in
  // it. The reply's own opening lines only add bits.
  return std::string("Ann, thank you: we sign on Friday.\nBob\n\n-----Original Message-----\n") + kOriginal;
}

TEST(SimilarityTest, AQuotedMessageIsContainedInTheReply) {
  const DedupSettings settings;
  const TextFingerprint original = FingerprintOf(kOriginal);
  const TextFingerprint reply = FingerprintOf(QuotingReply());
  ASSERT_LT(original.bits.CountBits(), reply.bits.CountBits());
  // The smaller field names which argument holds fewer bits. Swapping the arguments swaps First
  // and Second, while the value stays 1.0 because the smaller set lies wholly inside the larger.
  Similarity similarity = SimilarityOf(original, reply, settings);
  EXPECT_EQ(similarity.value, 1.0);
  EXPECT_EQ(similarity.smaller, SmallerOne::First);
  similarity = SimilarityOf(reply, original, settings);
  EXPECT_EQ(similarity.value, 1.0);
  EXPECT_EQ(similarity.smaller, SmallerOne::Second);
}

TEST(SimilarityTest, TiesNameTheFirstAndRequirementsNameNeither) {
  const DedupSettings settings;
  // The pairs are {"red green ", "green blue "} and {"green blue ", "blue red "}. One of two bits
  // is shared, giving 0.5. With equal counts the tie names First.
  const TextFingerprint a = FingerprintOf("red green blue");
  const TextFingerprint b = FingerprintOf("green blue red");
  const Similarity tie = SimilarityOf(a, b, settings);
  EXPECT_EQ(tie.smaller, SmallerOne::First);
  EXPECT_DOUBLE_EQ(tie.value, 0.5);

  const TextFingerprint empty = FingerprintOf("");
  // An empty set shares nothing with a, so the value is 0 rather than a division by zero.
  EXPECT_EQ(SimilarityOf(empty, a, settings).value, 0.0);

  const DedupSettings sameLength = With(&DedupSettings::RequireSameWordCount, true);
  // The texts normalise to 9 and 14 characters. With RequireSameWordCount the comparison is
  // refused outright: Neither, value 0.
  const Similarity refused = SimilarityOf(FingerprintOf("red green"), FingerprintOf("red green blue"), sameLength);
  EXPECT_EQ(refused.smaller, SmallerOne::Neither);
  EXPECT_EQ(refused.value, 0.0);
}

// --- Files ------------------------------------------------------------------------

class FingerprintFileTest : public testing::HostFolderTest {
 protected:
  // Both files' times set apart, so the comparison to the second is clear.
  static void SetAge(const std::string& path, int secondsAgo) {
    // Ages are counted back from now, so a document and its cache differ by whole seconds, or
    // share one when the ages are equal.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  }

  static bool Compute(const std::string& path, TextFingerprint& fingerprint, const DedupSettings& settings = {},
                      const FingerprintTextExtractor& extractor = {}) {
    // The empty progress callback means no page reporting and no way to stop the run.
    return ComputeFingerprint(path, fingerprint, {}, settings, extractor);
  }
};

TEST_F(FingerprintFileTest, TextFileCacheIsTheDocumentedLayout) {
  // Reading "\r\n" as a line break gives the same lines as "\n".
  const std::string path = Write("note.txt", "Hello, World!\r\nHello again\n");
  TextFingerprint fingerprint{DedupSettings{}};
  ASSERT_TRUE(Compute(path, fingerprint));

  // Lines "Hello, World!", "Hello again" and the empty one after the last
  // break, each followed by a line feed, normalise to "hello world hello again ".
  std::string expected;
  // The header is three little-endian 32-bit words, and the third equals the text length 24
  // checked below. Twenty-eight zero bytes follow, then 8192 bytes holding 65536 bits.
  for (std::uint32_t value : {2022u, 0u, 24u})
    for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<char>(value >> shift));
  expected.append(28, '\0');
  std::string bits(8192, '\0');
  for (const char* pair : {"hello world ", "world hello ", "hello again "}) {
    const std::uint16_t bit = HashByHand(pair);
    // Bit n sits in byte n / 8, at position n % 8 counted from the least significant bit.
    bits[bit / 8] = static_cast<char>(bits[bit / 8] | (1 << (bit % 8)));
  }
  expected += bits;
  EXPECT_EQ(ReadFile(path + ".fgprint2"), expected);
  EXPECT_EQ(fingerprint.textLength, 24);
  EXPECT_EQ(fingerprint.bits.CountBits(), 3u);
}

TEST_F(FingerprintFileTest, CacheIsReusedOnlyWhenCurrentAndWhole) {
  const std::string path = Write("a.txt", "alpha beta gamma\n");
  const std::string cache = path + ".fgprint2";
  // The extra line feed matches the empty line after the file's last break, as the layout test
  // describes. Without it this fingerprint would differ from what reading the file gives.
  const TextFingerprint truth = FingerprintOf("alpha beta gamma\n\n");
  // Another text's fingerprint in a well-formed cache shows when it is used.
  const std::string planted = FingerprintFileContent(FingerprintOf("planted words here"));
  const DedupSettings recompute = With(&DedupSettings::AlwaysRecomputeFingerprints, true);
  struct Case {
    const char* what;
    std::string content;
    int documentAge;
    int cacheAge;
    bool alwaysRecompute;
    bool reused;
  } cases[] = {
      {"current", planted, 100, 50, false, true},
      {"same second", planted, 50, 50, false, true},
      {"document newer", planted, 50, 100, false, false},
      {"always recompute", planted, 100, 50, true, false},
      {"truncated", planted.substr(0, planted.size() - 1), 100, 50, false, false},
      {"longer", planted + "x", 100, 50, false, false},
      {"wrong mark", "\xE5" + planted.substr(1), 100, 50, false, false},
      {"reserved bytes used", planted.substr(0, 20) + "x" + planted.substr(21), 100, 50, false, false},
      {"empty", "", 100, 50, false, false},
  };
  for (const Case& c : cases) {
    // Each case rewrites the cache before setting the ages, because writing it would otherwise
    // make it the newest file.
    WriteFile(cache, c.content);
    SetAge(path, c.documentAge);
    SetAge(cache, c.cacheAge);
    TextFingerprint fingerprint{DedupSettings{}};
    ASSERT_TRUE(Compute(path, fingerprint, c.alwaysRecompute ? recompute : DedupSettings{})) << c.what;
    EXPECT_EQ(fingerprint.bits == FingerprintOf("planted words here").bits, c.reused) << c.what;
    if (!c.reused) {
      EXPECT_TRUE(fingerprint.bits == truth.bits) << c.what;
      // After a rejection the cache is expected to be rewritten with the document's true
      // fingerprint, byte for byte.
      EXPECT_EQ(ReadFile(cache), FingerprintFileContent(truth)) << c.what;
    }
  }
}

TEST_F(FingerprintFileTest, FilesWithoutTextFailAndLeaveNoCache) {
  const std::string eml = Write("m.eml", "From: a\n\nbody\n");
  const std::string other = Write("x.doc", "words in a document");
  const std::string missing = root_ + "/gone.txt";
  const std::string broken = Write("broken.pdf", "not a PDF at all");
  // A mail file, a .doc with no extractor, a missing path and a file that is not really a PDF all
  // fail. In each case no cache file may be left behind.
  for (const std::string& path : {eml, other, missing, broken}) {
    TextFingerprint fingerprint{DedupSettings{}};
    EXPECT_FALSE(Compute(path, fingerprint)) << path;
    EXPECT_FALSE(fs::exists(path + ".fgprint2")) << path;
  }
  // The caller's extractor reads the other types; an empty text gives an empty set.
  TextFingerprint fingerprint{DedupSettings{}};
  const FingerprintTextExtractor extractor = [&](const std::string& path, std::u16string& text) {
    // "words in a document" gives the pairs "words in ", "in a " and "a document ", which is three
    // bits. Any other path gets empty text, which still succeeds with zero bits.
    text = path == other ? u"words in a document" : u"";
    return true;
  };
  ASSERT_TRUE(Compute(other, fingerprint, {}, extractor));
  EXPECT_EQ(fingerprint.bits.CountBits(), 3u);
  ASSERT_TRUE(Compute(eml, fingerprint, {}, extractor));
  EXPECT_EQ(fingerprint.bits.CountBits(), 0u);
}

TEST_F(FingerprintFileTest, PdfGivesPagesTextAndBookmarkTitles) {
  const std::string pdf = Write("Binder.PDF", testing::MakeLinkedPdf("Exhibit", 3));
  const std::string titles = Write("titles.txt", "Exhibit chapter 2\n");
  TextFingerprint fingerprint{DedupSettings{}};
  int pagesSeen = 0;
  // The progress callback receives the file name without its folder, each page index in order from
  // 0, and the total of 3. Returning true lets reading continue.
  ASSERT_TRUE(ComputeFingerprint(pdf, fingerprint,
                                 [&](const std::string& name, int page, int count) {
                                   EXPECT_EQ(name, "Binder.PDF");
                                   EXPECT_EQ(page, pagesSeen++);
                                   EXPECT_EQ(count, 3);
                                   return true;
                                 },
                                 {}, {}));
  EXPECT_EQ(pagesSeen, 3);
  EXPECT_EQ(fingerprint.pageCount, 3);
  for (const char* pair : {"exhibit page ", "exhibit chapter ", "chapter 3 "})
    EXPECT_TRUE(fingerprint.bits.GetBit(HashByHand(pair))) << pair;

  // The bookmark title is contained in the PDF, unless page counts must agree.
  std::map<std::string, std::string> duplicates;
  std::vector<std::string> messages;
  // At 0.9999 every bit of the titles file lies in the PDF's set, so the titles file is recorded
  // against the PDF.
  ASSERT_TRUE(FindNearDuplicates({titles, pdf}, 0.9999, duplicates, messages, {}, {}, {}));
  EXPECT_EQ(duplicates, (Duplicates{{titles, pdf}}));
  const DedupSettings samePages = With(&DedupSettings::RequireSamePageCount, true);
  // Even at threshold 0 nothing is recorded, because the page counts of the two files differ and
  // the requirement refuses the pair.
  ASSERT_TRUE(FindNearDuplicates({titles, pdf}, 0, duplicates, messages, {}, samePages, {}));
  EXPECT_TRUE(duplicates.empty());

  // A page loop stopped by progress fingerprints what was read, uncached.
  fs::remove(pdf + ".fgprint2");
  TextFingerprint partial{DedupSettings{}};
  // Returning false at page 1 stops the page loop. The call still succeeds, with a fingerprint of
  // the first page only.
  ASSERT_TRUE(ComputeFingerprint(pdf, partial, [](const std::string&, int page, int) { return page < 1; }, {}, {}));
  EXPECT_FALSE(fs::exists(pdf + ".fgprint2"));
}

TEST_F(FingerprintFileTest, SettingsFileKeepsEveryPreference) {
  const std::string path = root_ + "/Norvane/Tessarin/TessarinDeduplication.cfs";
  DedupSettings loaded;
  // Loading from a path with no file reports failure and leaves every field at its default.
  EXPECT_FALSE(loaded.Load(path));
  EXPECT_EQ(loaded, DedupSettings{});

  DedupSettings changed;
  changed.HeaderRegex = "^Von:[^\\n]*\\n";
  changed.ExtraRegex = "";
  changed.MinProbability = 0.25;
  // Every preference is set away from the defaults before saving, so a field lost in Save or Load
  // makes the equality fail.
  changed.MatchCase = changed.RemoveStopWords = changed.AlwaysRecomputeFingerprints = true;
  changed.RequireSamePageCount = changed.RequireSameWordCount = true;
  changed.RemoveNonWordSymbols = changed.AllowAnyTextOrder = false;
  ASSERT_TRUE(changed.Save(path));
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(loaded, changed);
}

// --- The search -------------------------------------------------------------------------

// The search as first described: every fingerprint obtained afresh, from its
// cache file once there is one, for every pair.
bool ReferenceSearch(const std::vector<std::string>& paths, double threshold, Duplicates& duplicates,
                     std::vector<std::string>& messages, const DedupSettings& settings,
                     const FingerprintTextExtractor& extractor) {
  // The map doubles as the set of recorded paths. A path that failed maps to the empty string.
  duplicates.clear();
  messages.clear();
  // With fewer than two paths no pair exists, and the result is false.
  if (paths.size() < 2) return false;
  bool compared = false;
  for (std::size_t j = 0; j < paths.size(); ++j) {
    // Being keyed by path, the map also skips a path listed a second time once its first listing
    // is recorded.
    if (duplicates.count(paths[j])) continue;
    TextFingerprint first(settings);
    // Fingerprints are obtained again for every pair. After the first computation they come from
    // the cache file that computation wrote.
    if (!ComputeFingerprint(paths[j], first, {}, settings, extractor)) {
      messages.push_back("Cannot compute text fingerprint for " + FileNameOf(paths[j]));
      duplicates[paths[j]] = "";
      continue;
    }
    for (std::size_t k = j + 1; k < paths.size(); ++k) {
      if (duplicates.count(paths[k])) continue;
      TextFingerprint second(settings);
      if (!ComputeFingerprint(paths[k], second, {}, settings, extractor)) {
        messages.push_back("Cannot compute text fingerprint for " + FileNameOf(paths[k]));
        duplicates[paths[k]] = "";
        continue;
      }
      compared = true;
      const Similarity similarity = SimilarityOf(first, second, settings);
      // A threshold above 1 can never be met. At 0, every compared pair that is not refused by a
      // requirement counts.
      if (threshold <= similarity.value) {
        if (similarity.smaller == SmallerOne::First) {
          duplicates[paths[j]] = paths[k];
          // Once j is recorded, its turn ends: j can have only one container, and later paths wait
          // for their own turns.
          break;
        }
        // When the later path is the smaller, it is recorded and the turn goes on, so one j can
        // collect several smaller paths.
        if (similarity.smaller == SmallerOne::Second) duplicates[paths[k]] = paths[j];
      }
    }
  }
  return compared;
}

class NearDuplicateSearchTest : public FingerprintFileTest {
 protected:
  Duplicates Run(const std::vector<std::string>& paths, double threshold, const DedupSettings& settings = {}) {
    Duplicates duplicates;
    // Run expects at least one pair to be compared.
    EXPECT_TRUE(FindNearDuplicates(paths, threshold, duplicates, messages_, {}, settings, {}));
    return duplicates;
  }
  std::vector<std::string> messages_;
};

TEST_F(NearDuplicateSearchTest, OrderThresholdsAndFailures) {
  const std::string a = Write("a.txt", "the same words in both files\n");
  const std::string b = Write("b.txt", "The same words, in both files.\n");
  const std::string reply = Write("reply.txt", QuotingReply());
  const std::string original = Write("original.txt", kOriginal);
  const std::string lone = Write("lone.txt", "nothing alike here at all\n");
  const std::string message = Write("m.eml", "From: x\n\nhi\n");

  // Of two identical files the earlier is the duplicate; a contained file
  // points at the first larger file that contains it.
  EXPECT_EQ(Run({a, b, reply, original, lone}, 0.9999), (Duplicates{{a, b}, {original, reply}}));
  EXPECT_EQ(Run({b, a}, 0.9999), (Duplicates{{b, a}}));
  // A threshold above 1 records nothing, although pairs are still compared.
  EXPECT_TRUE(Run({a, b, reply, original}, 1.0001).empty());
  EXPECT_TRUE(messages_.empty());

  // Threshold 0: every file but the one with most bits, the latest on a tie.
  Duplicates all = Run({reply, a, b, lone}, 0);
  // At threshold 0, every file except reply ends up recorded, because reply holds the most bits.
  EXPECT_EQ(all.size(), 3u);
  EXPECT_FALSE(all.count(reply));

  // A file without a fingerprint is recorded empty and reported once.
  EXPECT_EQ(Run({message, a, b}, 0.9999), (Duplicates{{message, ""}, {a, b}}));
  // The mail file is recorded whether its own turn reaches it first or a's turn does. The message
  // list holds a single entry after both runs, so each call replaces the messages rather than
  // adding to them.
  EXPECT_EQ(Run({a, message, b}, 0.9999), (Duplicates{{message, ""}, {a, b}}));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Cannot compute text fingerprint for m.eml"}));

  // Different text lengths are never duplicates when lengths must agree.
  const DedupSettings sameLength = With(&DedupSettings::RequireSameWordCount, true);
  // original and reply normalise to different lengths, so they are refused. a and b have equal
  // lengths and stay a pair.
  EXPECT_EQ(Run({original, reply, a, b}, 0, sameLength), (Duplicates{{a, b}}));

  Duplicates duplicates;
  EXPECT_FALSE(FindNearDuplicates({a}, 0, duplicates, messages_, {}, {}, {}));
  // Both listings of the same failing path fail, so no pair is ever compared and the call returns
  // false.
  EXPECT_FALSE(FindNearDuplicates({message, message}, 0, duplicates, messages_, {}, {}, {}));
}

// Files are fingerprinted a batch at a time on the host's threads: a cache
// file found damaged there is computed again from its document, and
// current caches give what the documents give.
TEST_F(NearDuplicateSearchTest, CachesReadOnThreadsGiveTheDocumentsFingerprints) {
  const std::string a = Write("a.txt", "the same words in both files\n");
  const std::string b = Write("b.txt", "The same words, in both files.\n");
  const std::string reply = Write("reply.txt", QuotingReply());
  const std::string original = Write("original.txt", kOriginal);
  const std::vector<std::string> paths = {a, b, reply, original};
  const Duplicates fresh = Run(paths, 0.9999);
  ASSERT_EQ(fresh, (Duplicates{{a, b}, {original, reply}}));
  // The second run reads the cache files the first one wrote, and must give the same answer.
  EXPECT_EQ(Run(paths, 0.9999), fresh);
  const std::string damaged = ReadFile(reply + ".fgprint2");
  // Half a cache file fails the whole-file check, so reply is fingerprinted again from its
  // document.
  WriteFile(reply + ".fgprint2", damaged.substr(0, damaged.size() / 2));
  EXPECT_EQ(Run(paths, 0.9999), fresh);
  // damaged holds the complete cache as read before truncation. Recomputing writes that same
  // content back.
  EXPECT_EQ(ReadFile(reply + ".fgprint2"), damaged);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(NearDuplicateSearchTest, CancelEndsTheRun) {
  const std::string a = Write("a.txt", "one two\n");
  const std::string b = Write("b.txt", "three four\n");
  Duplicates duplicates;
  std::vector<std::string> messages;
  // A progress callback that returns false cancels the run, and FindNearDuplicates returns false.
  EXPECT_FALSE(FindNearDuplicates({a, b}, 0.5, duplicates, messages, [](const std::string&, int, int) { return false; },
                                  {}, {}));
}

// Documents made of a few paragraphs from a small pool, so that copies,
// quotes, containment both ways, ties, empty texts and paths listed twice
// all occur.
std::vector<std::string> GenerateCollection(std::mt19937& random, const std::string& folder, std::size_t count) {
  std::vector<std::string> words = {"lease",      "rent",    "court",    "filing",  "exhibit", "motion",
                                    "deposition", "witness", "contract", "invoice", "meeting", "friday"};
  std::vector<std::string> paragraphs;
  // Twelve paragraphs of 1 to 8 words, drawn from 12 words, make repeats and overlaps between
  // documents likely.
  for (int p = 0; p < 12; ++p) {
    std::string paragraph;
    const int length = 1 + static_cast<int>(random() % 8);
    for (int w = 0; w < length; ++w) paragraph += words[random() % words.size()] + " ";
    paragraphs.push_back(paragraph + "\n");
  }
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    // About one listing in 20 repeats an earlier path. Its text is copied too, so the texts stay
    // aligned with the paths, and no file is written.
    if (!paths.empty() && random() % 20 == 0) {  // a path listed twice
      const std::size_t earlier = random() % paths.size();
      paths.push_back(paths[earlier]);
      texts.push_back(texts[earlier]);
      continue;
    }
    std::string text;
    const std::uint32_t kind = random() % 10;
    if (kind == 0 && !texts.empty()) {
      text = texts[random() % texts.size()];  // an exact copy
    } else if (kind == 1 && !texts.empty()) {
      // The header line after the separator is one the default patterns replace, so the quoted
      // text's pairs carry over into the reply.
      text = paragraphs[random() % paragraphs.size()] + "-----Original Message-----\nFrom: a\n" +
             texts[random() % texts.size()];  // a reply quoting another
    } else if (kind == 2) {
      text = "";
    } else {
      const int parts = 1 + static_cast<int>(random() % 3);
      for (int p = 0; p < parts; ++p) text += paragraphs[random() % paragraphs.size()];
    }
    texts.push_back(text);
    // About one file in 25 gets the .eml extension. Without an extractor, such files fail and
    // exercise the failure messages.
    const std::string extension = random() % 25 == 0 ? ".eml" : ".txt";
    paths.push_back(folder + "/doc" + std::to_string(i) + extension);
    WriteFile(paths.back(), text);
  }
  return paths;
}

TEST_F(NearDuplicateSearchTest, SameResultsAsComparingEveryPairAfresh) {
  const DedupSettings sameLength = With(&DedupSettings::RequireSameWordCount, true);
  DedupSettings stopWords = With(&DedupSettings::RemoveStopWords, true);
  stopWords.MatchCase = true;
  const std::vector<std::pair<double, const DedupSettings*>> runs = {
      {0.9999, nullptr}, {0.75, nullptr},    {0.5, nullptr},     {0.0, nullptr},
      {1.5, nullptr},    {0.6, &sameLength}, {0.0, &sameLength}, {0.9, &stopWords}};
  std::mt19937 random(20221);
  std::size_t containedPairs = 0;
  for (int collection = 0; collection < 2; ++collection) {
    const std::string folder = root_ + "/c" + std::to_string(collection);
    fs::create_directories(folder);
    const std::vector<std::string> paths = GenerateCollection(random, folder, 24);
    for (const auto& [threshold, chosen] : runs) {
      // A null pointer in the runs table means the default settings.
      const DedupSettings settings = chosen ? *chosen : DedupSettings{};
      Duplicates expected;
      Duplicates actual;
      std::vector<std::string> expectedMessages;
      std::vector<std::string> actualMessages;
      // The search under test must agree with the reference on the map, on the messages and their
      // order, and on whether any pair was compared.
      const bool expectedCompared = ReferenceSearch(paths, threshold, expected, expectedMessages, settings, {});
      const bool actualCompared = FindNearDuplicates(paths, threshold, actual, actualMessages, {}, settings, {});
      EXPECT_EQ(actual, expected) << "collection " << collection << " threshold " << threshold;
      EXPECT_EQ(actualMessages, expectedMessages);
      EXPECT_EQ(actualCompared, expectedCompared);
      for (const auto& entry : expected) containedPairs += !entry.second.empty();
      // Cache files hold fingerprints of the last settings: clear them.
      for (const std::string& path : paths) fs::remove(path + ".fgprint2");
    }
  }
  // This guards against collections so sparse that the comparison above would pass without any
  // containment occurring.
  EXPECT_GT(containedPairs, 60u);
}

}  // namespace
}  // namespace tessarin
