// Cache files and the text of documents, for TextFingerprint.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "dedup/MessageText.h"
#include "dedup/TextFingerprint.h"
#include "document/CAcrobatDoc.h"
#include "host/PDModelTable.h"
#include "plugin/frame/Log.h"
#include "util/CTextFileException.h"
#include "util/CTextFileRead.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Strings.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// The whole cache file is the header followed by the bit bytes; a file of any other size is
// rejected when read.
constexpr std::size_t kFingerprintFileSize = kFingerprintHeaderBytes + kFingerprintBytes;

// Little-endian: 0x01020304 is appended as the bytes 04 03 02 01, whatever the processor's byte
// order.
void PutInt32(std::string& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
}

// Reverses PutInt32; ReadFingerprintFileContent checks the content's size before it calls this.
std::int32_t GetInt32(std::string_view in, std::size_t offset) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t{static_cast<unsigned char>(in[offset + i])} << (8 * i);
  return static_cast<std::int32_t>(bits);
}

// What the document layer gives (UTF-8), kept in order to be fingerprinted
// later, on any thread.
class StepRecorder : public CAcrobatDoc::TextCollector {
 public:
  // Appends to the caller's vector, which must outlive the recorder.
  explicit StepRecorder(std::vector<FingerprintSource::Step>& steps) : steps_(steps) {}
  void Clear() override { steps_.push_back({FingerprintSource::Step::Kind::Clear, 0, {}}); }
  void SetPageCount(int count) override { steps_.push_back({FingerprintSource::Step::Kind::PageCount, count, {}}); }
  void AddText(const std::string& text) override { steps_.push_back({FingerprintSource::Step::Kind::Text, 0, text}); }

 private:
  std::vector<FingerprintSource::Step>& steps_;
};

bool ReadPdfSteps(const std::string& path, std::vector<FingerprintSource::Step>& steps,
                  const FingerprintProgress& progress, const DedupSettings& settings, bool& stopped) {
  CAcrobatDoc doc;
  // A document that will not open, or whose copy permission is refused (any non-zero answer),
  // yields no steps and false.
  if (!doc.Open(path) || doc.RequestPermission(host::kPermDocument, host::kPermOpCopy) != 0) return false;
  StepRecorder collector(steps);
  const COcrOptions& ocr = settings.Ocr;
  const CAcrobatDoc::TextRecognition recognition{[&ocr](const std::string& text) { return ocr.Recognises(text); },
                                                 ocr.Languages};
  // A progress callback that answers false marks the read as stopped and tells the document layer
  // to stop; with no callback, reading goes on.
  const CAcrobatDoc::PageProgress pages = [&](const std::string& name, int page, int count) {
    if (!progress || progress(name, page, count)) return true;
    stopped = true;
    return false;
  };
  // Recognition is offered only when the OCR options are on.
  return doc.ExtractDocumentText(collector, nullptr, true, "", true, pages, ocr.On() ? &recognition : nullptr);
}

bool TextOfTextFile(const std::string& path, std::u16string& text) {
  try {
    CTextFileRead file;
    if (!file.Open(path)) return false;
    std::u16string line;
    while (file.ReadLine(line)) {
      // Each line gets a '\n' back, so lines "a" and "b" give "a\nb\n".
      text += line;
      text += u'\n';
    }
    return true;
  } catch (const CTextFileException&) {
    return false;
  }
}

bool FingerprintOfText(const std::u16string& text, TextFingerprint& fingerprint, const DedupSettings& settings) {
  fingerprint.Clear();
  // Empty text leaves the fingerprint cleared; the result is always true.
  if (!text.empty()) AddTextToFingerprint(fingerprint, text, settings);
  return true;
}

// A temporary file beside the cache file, renamed over it: readers see the
// old file or the new one, never part of one. It is not flushed to disk: a
// cache file lost or cut short by a crash is rejected and computed again,
// and flushing one per document made a first run wait on the disk.
bool WriteFingerprintFile(const std::string& path, const std::string& content) {
  // mkstemp replaces the XXXXXX with a unique suffix and creates the file.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t step = ::write(fd, content.data() + written, content.size() - written);
    // A write that fails or makes no progress ends the loop; the size check below then fails the
    // whole write.
    if (step <= 0) break;
    written += static_cast<std::size_t>(step);
  }
  const bool closed = ::close(fd) == 0;
  if (written == content.size() && closed && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool LoadFingerprintFile(const std::string& path, TextFingerprint& fingerprint) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than a valid file is asked for, so a longer file reads as too long and is
  // rejected rather than cut down to size.
  std::string content(kFingerprintFileSize + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return ReadFingerprintFileContent(content, fingerprint);
}

// Usable when the document is not newer than its cache file.
bool CacheUsable(const std::string& path, const COcrOptions& ocr) {
  const std::string cachePath = FingerprintFilePath(path, ocr);
  if (!FileExists(cachePath)) return false;
  int order = 0;
  // A failed time comparison makes the cache unusable.
  return CompareModificationTimes(path, cachePath, order) && order <= 0;
}

void Replay(const std::vector<FingerprintSource::Step>& steps, TextFingerprint& fingerprint,
            const DedupSettings& settings) {
  // Steps are applied in the order the document layer produced them; a Clear step restarts the
  // fingerprint.
  for (const FingerprintSource::Step& step : steps) {
    switch (step.kind) {
      case FingerprintSource::Step::Kind::Clear:
        fingerprint.Clear();
        break;
      case FingerprintSource::Step::Kind::PageCount:
        fingerprint.pageCount = step.count;
        break;
      case FingerprintSource::Step::Kind::Text:
        // The text was recorded as UTF-8 and is fingerprinted as UTF-16.
        AddTextToFingerprint(fingerprint, Utf8ToUtf16(step.text), settings);
        break;
    }
  }
}

}  // namespace

std::string FingerprintFilePath(const std::string& path, const COcrOptions& ocr) {
  // "x.pdf.ocr-empty-eng_deu.fgprint2": nothing of the tag but letters,
  // digits and '-' reaches the name.
  std::string tag = ocr.Tag();
  for (char& c : tag)
    if (c != '-' && !std::isalnum(static_cast<unsigned char>(c))) c = c == ':' ? '-' : '_';
  return path + (tag.empty() ? "" : "." + tag) + kFingerprintFileSuffix;
}

std::string FingerprintFileContent(const TextFingerprint& fingerprint) {
  std::string content;
  content.reserve(kFingerprintFileSize);
  PutInt32(content, kFingerprintFileMark);
  PutInt32(content, fingerprint.pageCount);
  PutInt32(content, fingerprint.textLength);
  // Pads the three 4-byte fields with zeros up to the header size; ReadFingerprintFileContent
  // rejects a header whose padding is not zero.
  content.append(kFingerprintHeaderBytes - content.size(), '\0');
  // The bits must come to kFingerprintBytes bytes, or the file will fail the size check when read
  // back.
  content += fingerprint.bits.Bytes();
  return content;
}

bool ReadFingerprintFileContent(std::string_view content, TextFingerprint& fingerprint) {
  // Every check comes before any field is written, so rejected content leaves the fingerprint
  // unchanged.
  if (content.size() != kFingerprintFileSize || GetInt32(content, 0) != kFingerprintFileMark) return false;
  const std::int32_t pageCount = GetInt32(content, 4);
  const std::int32_t textLength = GetInt32(content, 8);
  if (pageCount < 0 || textLength < 0) return false;
  for (std::size_t i = 12; i < kFingerprintHeaderBytes; ++i)
    if (content[i] != '\0') return false;
  fingerprint.pageCount = pageCount;
  fingerprint.textLength = textLength;
  fingerprint.bits.Assign(content.substr(kFingerprintHeaderBytes));
  return true;
}

void ReadFingerprintSource(const std::string& path, FingerprintSource& source, const FingerprintProgress& progress,
                           const DedupSettings& settings, const FingerprintTextExtractor& extractor, bool tryCache) {
  // Reset first, so no flag or text from an earlier file survives.
  source = FingerprintSource();
  // A usable cache only sets the flag; the cache file itself is read later, in
  // FingerprintFromSource.
  if (tryCache && !settings.AlwaysRecomputeFingerprints && CacheUsable(path, settings.Ocr)) {
    source.cacheUsable = true;
    return;
  }
  const std::string extension = ExtensionOf(path);
  if (EqualsIgnoringCase(extension, "pdf")) {
    source.pdf = true;
    source.found = ReadPdfSteps(path, source.steps, progress, settings, source.stopped);
  } else if (EqualsIgnoringCase(extension, "msg")) {
    source.found = MsgFingerprintText(path, source.text);
  } else if (EqualsIgnoringCase(extension, "txt")) {
    // Text files are only flagged here; FingerprintFromSource reads them itself.
    source.textFile = true;
  } else {
    // Any other extension goes to the extractor; without one, the file counts as not found.
    source.found = extractor && extractor(path, source.text);
  }
}

FingerprintWork FingerprintFromSource(const std::string& path, const FingerprintSource& source,
                                      TextFingerprint& fingerprint, const DedupSettings& settings,
                                      std::string& logLine) {
  logLine.clear();
  const std::string cachePath = FingerprintFilePath(path, settings.Ocr);
  if (source.cacheUsable)
    return LoadFingerprintFile(cachePath, fingerprint) ? FingerprintWork::Done : FingerprintWork::NeedsHost;
  fingerprint.Clear();
  if (source.pdf) {
    if (!source.found) return FingerprintWork::Failed;
    Replay(source.steps, fingerprint, settings);
    // A fingerprint of the pages read before a stop would be trusted by
    // later runs as the whole document's.
    if (source.stopped) return FingerprintWork::Done;
  } else if (source.textFile) {
    std::u16string text;
    if (!TextOfTextFile(path, text) || !FingerprintOfText(text, fingerprint, settings)) return FingerprintWork::Failed;
  } else if (!source.found || !FingerprintOfText(source.text, fingerprint, settings)) {
    return FingerprintWork::Failed;
  }
  // A cache file that cannot be written is only logged: the fingerprint is still Done.
  if (!WriteFingerprintFile(cachePath, FingerprintFileContent(fingerprint))) {
    // errno is read at once, before later calls can change it.
    const int error = errno;
    logLine = "Cannot write text fingerprint file " + cachePath + ": " + std::generic_category().message(error);
  }
  return FingerprintWork::Done;
}

bool ComputeFingerprint(const std::string& path, TextFingerprint& fingerprint, const FingerprintProgress& progress,
                        const DedupSettings& settings, const FingerprintTextExtractor& extractor) {
  FingerprintSource source;
  std::string logLine;
  ReadFingerprintSource(path, source, progress, settings, extractor, true);
  FingerprintWork work = FingerprintFromSource(path, source, fingerprint, settings, logLine);
  // A second pass with tryCache false, so the document itself is read.
  if (work == FingerprintWork::NeedsHost) {
    ReadFingerprintSource(path, source, progress, settings, extractor, false);
    work = FingerprintFromSource(path, source, fingerprint, settings, logLine);
  }
  // At most one log line is written, and it comes from the last pass, since each pass clears
  // logLine first.
  if (!logLine.empty()) LogLine(logLine);
  return work == FingerprintWork::Done;
}

}  // namespace tessarin
