/*
 * Computes checksums of memory and files: MD5 through CVornicMD5 and a table-driven CRC-32.
 * SumFile reads a file once in fixed-size chunks and feeds each chunk to both sums. MD5OfFile and
 * MD5AndCRC32OfFile build on it and can write the digest to a side file, which is then passed to
 * NoteWrittenFile.
 */
#include "util/Checksums.h"

#include <array>
#include <cstdio>
#include <memory>

#include "util/CVornicMD5.h"
#include "util/Paths.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// Holds the CRC of each byte value and is built at compile time; entry 128, for example, shifts
// down to 1 in seven steps and the eighth step gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();

struct FileSums {
  std::string digest;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

// Streams the file once through MD5 and, when asked, CRC-32.
bool SumFile(const std::string& path, bool withCrc, FileSums& sums) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  CVornicMD5 md5;
  std::array<unsigned char, kChecksumChunkSize> chunk;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (got > 0) {
      if (!md5.Update(chunk.data(), got)) return false;
      // sums.crc starts at 0 and is chained chunk by chunk, which gives the same value as one call
      // over the whole file.
      if (withCrc) sums.crc = Crc32(sums.crc, chunk.data(), got);
      sums.size += got;
    }
    // A short read means end of file or an error; ferror below tells them apart.
    if (got < chunk.size()) break;
  }
  if (std::ferror(file.get())) return false;
  sums.digest = md5.FinishText();
  return !sums.digest.empty();
}

// A side file that could not be written in full is removed: a cut digest
// would later read as a mismatch.
bool WriteSideFile(const std::string& path, const std::string& digest) {
  const std::string sidePath = MD5SideFilePath(path);
  FilePtr file(std::fopen(sidePath.c_str(), "wb"));
  if (!file) return false;
  const bool written = std::fwrite(digest.data(), 1, digest.size(), file.get()) == digest.size();
  // release hands the FILE straight to fclose so its result is checked; a failed close also
  // removes the side file.
  if (std::fclose(file.release()) == 0 && written) {
    NoteWrittenFile(sidePath);
    return true;
  }
  std::remove(sidePath.c_str());
  return false;
}

}  // namespace

bool MD5OfBuffer(const void* data, std::size_t size, std::string& digest) {
  CVornicMD5 md5;
  digest.clear();
  // A zero size still succeeds and gives the digest of empty input.
  if (!md5.Update(data, size)) return false;
  digest = md5.FinishText();
  return !digest.empty();
}

bool MD5OfString(std::string_view text, std::string& digest) { return MD5OfBuffer(text.data(), text.size(), digest); }

bool MD5OfFile(const std::string& path, std::string& digest, bool writeSideFile, std::uint64_t* size) {
  FileSums sums;
  const bool read = SumFile(path, false, sums);
  // size gets the bytes read even when reading stops part-way.
  if (size) *size = sums.size;
  digest = read ? sums.digest : std::string();
  if (!read) return false;
  return !writeSideFile || WriteSideFile(path, digest);
}

bool MD5AndCRC32OfFile(const std::string& path, std::string& digest, std::string& crcText, bool writeSideFile) {
  FileSums sums;
  digest.clear();
  crcText.clear();
  if (!SumFile(path, true, sums)) return false;
  digest = sums.digest;
  crcText = Crc32Text(sums.crc);
  return !writeSideFile || WriteSideFile(path, digest);
}

std::string MD5SideFilePath(std::string_view path) { return RemoveExtension(path) + ".md5"; }

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Complementing on entry and exit lets a result be passed back in: Crc32(Crc32(0, a), b) equals
  // the CRC of a followed by b.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string Crc32Text(std::uint32_t crc) { return std::to_string(crc); }

}  // namespace tessarin
