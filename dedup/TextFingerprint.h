// A document reduced to a fixed set of hashed word pairs, and the measure of
// how far one such set is contained in another.
//
// Text is normalised first (e-mail header blocks and the extra pattern
// removed, optionally only letters and digits kept, A-Z lower-cased, stop
// words dropped), then every pair of neighbouring words sets one bit of a
// 65,536-bit set. Two documents are near-duplicates when nearly all bits of
// the smaller set are also in the larger: a message quoted whole in a reply
// is contained in the reply.
//
// Fingerprints are cached beside their documents in "<path>.fgprint2" files
// ("<path>.ocr-empty-eng.fgprint2" and the like when scanned pages' text is
// recognised) and reused until the document is newer than its cache file. Nothing here
// shows a message; failures are results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/CXBitArray.h"
#include "dedup/DedupSettings.h"

namespace tessarin {

inline constexpr std::size_t kFingerprintBytes = 8192;
inline constexpr std::int32_t kFingerprintFileMark = 2022;
inline constexpr std::size_t kFingerprintHeaderBytes = 40;
inline constexpr const char* kFingerprintFileSuffix = ".fgprint2";

struct TextFingerprint {
  // An empty pattern in the settings stands for its default: neither pattern
  // can be switched off.
  explicit TextFingerprint(const DedupSettings& settings);

  void Clear();

  std::string headerPattern;
  std::string extraPattern;
  CXBitArray bits{kFingerprintBytes};
  std::int32_t pageCount = 0;   // pages of a PDF, 0 for other files
  std::int32_t textLength = 0;  // UTF-16 units of all normalised texts added
};

// The normalised text that AddTextToFingerprint hashes.
std::u16string NormaliseFingerprintText(std::u16string_view text, const TextFingerprint& fingerprint,
                                        const DedupSettings& settings);
// Normalises text, sets the bit of every pair of neighbouring words (of the
// only word when there is one) and adds the normalised length. May be called
// several times on one fingerprint; pairs never span two calls.
void AddTextToFingerprint(TextFingerprint& fingerprint, std::u16string_view text, const DedupSettings& settings);
// (h * 63 + unit) mod 65536 over the UTF-16 units, from start.
std::uint16_t FingerprintHash(std::u16string_view text, std::uint16_t start = 0);

enum class SmallerOne { Neither, First, Second };
struct Similarity {
  double value = 0;  // bits of the smaller set also in the larger, over bits of the smaller
  SmallerOne smaller = SmallerOne::Neither;
};
// Containment of the set with fewer bits (a on a tie) in the other; 0 when it
// has none. When a same-page-count or same-text-length requirement that is on
// fails, 0 and Neither.
Similarity SimilarityOf(const TextFingerprint& a, const TextFingerprint& b, const DedupSettings& settings);

// --- Cache files and text extraction ---------------------------------------

// Called before each page of a PDF (document file name, page from 0, page
// count); false stops the page loop.
using FingerprintProgress = std::function<bool(const std::string& name, int page, int count)>;
// The text of a file whose extension the finder does not read itself; false
// when it cannot be had.
using FingerprintTextExtractor = std::function<bool(const std::string& path, std::u16string& text)>;

// The cache file of path's fingerprint made with ocr.
std::string FingerprintFilePath(const std::string& path, const COcrOptions& ocr = {});
// The 40-byte header (mark 2022, page count, text length, zeros) and the bits.
std::string FingerprintFileContent(const TextFingerprint& fingerprint);
// Takes page count, text length and bits from content; false, with the
// fingerprint unchanged, unless content is exactly a header with the mark,
// zeros where they belong, counts that are not negative and a whole bit set.
bool ReadFingerprintFileContent(std::string_view content, TextFingerprint& fingerprint);

// Loads the fingerprint from its cache file when that is usable (not older
// than the document, whole and marked), else computes it from the document's
// text by extension (case-insensitive): "pdf" page text (recognised as
// settings.Ocr says), then each bookmark title; "msg" the message text; "txt" every line followed by a line feed;
// any other through extractor (may be empty: then those fail). A computed
// fingerprint is written to the cache file as one whole file; a PDF whose
// page loop progress stopped is not cached. False when the text cannot be
// had; no cache file is written then.
bool ComputeFingerprint(const std::string& path, TextFingerprint& fingerprint, const FingerprintProgress& progress,
                        const DedupSettings& settings, const FingerprintTextExtractor& extractor);

// ComputeFingerprint in two steps, for callers that fingerprint many files
// on several threads. What the first step read of a file.
struct FingerprintSource {
  // The cache file may be used: nothing else was read.
  bool cacheUsable = false;
  // A "txt" file, read by the second step.
  bool textFile = false;
  bool pdf = false;
  // The text could be had.
  bool found = false;
  // A PDF's page loop was stopped: its fingerprint is not cached.
  bool stopped = false;
  // What a PDF's pages gave, in order.
  struct Step {
    enum class Kind { Clear, PageCount, Text } kind;
    int count;
    std::string text;
  };
  std::vector<Step> steps;
  // The text of a message or of the extractor.
  std::u16string text;
};
// First, on the host's thread: whether the cache file may be used (with
// tryCache), else the text of a file that is no "txt" file.
void ReadFingerprintSource(const std::string& path, FingerprintSource& source, const FingerprintProgress& progress,
                           const DedupSettings& settings, const FingerprintTextExtractor& extractor, bool tryCache);
// Then on any thread (no host call, no log): the fingerprint from the cache
// file or from the source, a computed one written to the cache file; logLine
// gets the line to log for a cache file that could not be written. A cache
// file that proves unusable NeedsHost: the first step again, without it.
enum class FingerprintWork { Done, Failed, NeedsHost };
FingerprintWork FingerprintFromSource(const std::string& path, const FingerprintSource& source,
                                      TextFingerprint& fingerprint, const DedupSettings& settings,
                                      std::string& logLine);

}  // namespace tessarin
