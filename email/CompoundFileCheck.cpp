/*
 * Checks a compound file's allocation structures before it is read and returns the first fault as
 * text. An empty result means either no fault or that the file is not a compound file at all.
 * ChainCheck reads the header, then builds the allocation table from the sectors listed in the
 * header and its extension sectors. It follows the directory's chain and the small-stream table's
 * chain, then the chain of every stream entry. Each chain is checked for loops, for sectors
 * outside the file and for being shorter than the stream's size.
 */
#include "email/CompoundFileCheck.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastSector = 0xFFFFFFFA;  // above: markers, not sectors
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderSectors = 109;
constexpr std::size_t kEntrySize = 128;

// Little-endian value of width bytes at at; bytes past the end count as zero, so a short buffer
// gives a smaller value rather than a read past it.
std::uint64_t Le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

class ChainCheck {
 public:
  explicit ChainCheck(std::ifstream& file, std::uint64_t fileSize) : file_(file), fileSize_(fileSize) {}

  std::string Run() {
    header_ = Read(0, kHeaderSize);
    // A short file or one without the signature gives no fault, so the caller treats it as not a
    // compound file.
    if (header_.size() < kHeaderSize || header_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return {};
    const auto shift = static_cast<unsigned>(Le(header_, 0x1E, 2));
    const auto miniShift = static_cast<unsigned>(Le(header_, 0x20, 2));
    // Sector shifts outside 7..16, or a small-sector size larger than a sector, are likewise
    // treated as not a compound file.
    if (shift < 7 || shift > 16 || miniShift > shift) return {};
    sectorSize_ = std::size_t{1} << shift;
    miniSize_ = std::size_t{1} << miniShift;
    // Sector 0 starts after the header, or after a whole first sector when sectors are larger than
    // 512 bytes. For example, a 2048-byte file with 512-byte sectors has (2048-512+511)/512 = 3
    // sectors.
    const std::uint64_t start = std::max(kHeaderSize, sectorSize_);
    sectors_ = fileSize_ > start ? (fileSize_ - start + sectorSize_ - 1) / sectorSize_ : 0;
    if (std::string fault = ReadFat(); !fault.empty()) return fault;
    std::vector<std::uint32_t> directory;
    if (std::string fault = Chain(fat_, Le(header_, 0x30, 4), "the directory", directory); !fault.empty()) return fault;
    std::vector<std::uint32_t> miniFatSectors;
    if (std::string fault = Chain(fat_, Le(header_, 0x3C, 4), "the small-stream table", miniFatSectors); !fault.empty())
      return fault;
    for (std::uint32_t sector : miniFatSectors) AppendEntries(Read(Offset(sector), sectorSize_), miniFat_);
    return CheckStreams(directory);
  }

 private:
  std::string Read(std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(bytes.data(), static_cast<std::streamsize>(size));
    // A read cut short by the end of the file yields only the bytes that were read, so callers see
    // a smaller buffer.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    return bytes;
  }
  std::uint64_t Offset(std::uint32_t sector) const {
    return std::max(kHeaderSize, sectorSize_) + std::uint64_t{sector} * sectorSize_;
  }
  static void AppendEntries(std::string_view bytes, std::vector<std::uint32_t>& entries) {
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
      entries.push_back(static_cast<std::uint32_t>(Le(bytes, at, 4)));
  }

  // The allocation table from the sectors the header and the extension
  // sectors list.
  std::string ReadFat() {
    std::vector<std::uint32_t> listed;
    for (std::size_t i = 0; i < kHeaderSectors; ++i)
      listed.push_back(static_cast<std::uint32_t>(Le(header_, 0x4C + 4 * i, 4)));
    std::uint64_t next = Le(header_, 0x44, 4);
    // The last entry of each extension sector points to the next one; values at or above
    // kLastSector end the list early.
    for (std::uint64_t extensions = Le(header_, 0x48, 4); extensions > 0 && next < kLastSector; --extensions) {
      if (next >= sectors_) return "the allocation table's list points outside the file";
      std::vector<std::uint32_t> entries;
      AppendEntries(Read(Offset(static_cast<std::uint32_t>(next)), sectorSize_), entries);
      if (entries.empty()) return "the allocation table's list is cut short";
      next = entries.back();
      entries.pop_back();
      listed.insert(listed.end(), entries.begin(), entries.end());
      // Each pass adds at least one entry, so a list longer than every sector plus the header's
      // 109 can only come from a loop.
      if (listed.size() > sectors_ + kHeaderSectors) return "the allocation table's list loops";
    }
    const std::uint64_t count = Le(header_, 0x2C, 4);
    if (count > listed.size() || count > sectors_) return "the allocation table is larger than the file";
    for (std::uint64_t i = 0; i < count; ++i) {
      if (listed[i] >= sectors_) return "the allocation table lies outside the file";
      AppendEntries(Read(Offset(listed[i]), sectorSize_), fat_);
    }
    return {};
  }

  // The sectors of the chain from first in table; a fault when it loops or
  // leaves the table.
  std::string Chain(const std::vector<std::uint32_t>& table, std::uint64_t first, const std::string& what,
                    std::vector<std::uint32_t>& sectors) {
    // Each chain gets a new stamp, so sectors marked by earlier chains never need clearing; a
    // sector already holding the current stamp means this chain has come back to it.
    std::vector<std::uint32_t>& stamps = &table == &fat_ ? fatStamps_ : miniStamps_;
    stamps.resize(table.size(), 0);
    ++stamp_;
    std::uint64_t sector = first;
    // For the main table a sector must both lie in the file and have a table entry.
    const std::uint64_t limit = &table == &fat_ ? std::min<std::uint64_t>(table.size(), sectors_) : table.size();
    for (; sector < kLastSector; sector = table[sector]) {
      if (sector >= limit) return what + " points outside the file";
      if (stamps[sector] == stamp_) return what + "'s sectors loop";
      stamps[sector] = stamp_;
      sectors.push_back(static_cast<std::uint32_t>(sector));
    }
    // A chain that starts at a marker other than the end mark is accepted with no sectors; once a
    // chain has sectors, only the end mark may close it.
    if (sector != kEndOfChain && !sectors.empty()) return what + "'s sectors end without an end mark";
    return {};
  }

  std::string CheckStreams(const std::vector<std::uint32_t>& directory) {
    std::uint64_t miniStreamSize = 0;
    for (std::size_t s = 0; s < directory.size(); ++s) {
      const std::string sector = Read(Offset(directory[s]), sectorSize_);
      for (std::size_t at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
        const std::string_view entry(sector.data() + at, kEntrySize);
        const auto type = static_cast<unsigned char>(entry[0x42]);
        // Files with 512-byte sectors use only the low 4 bytes of the size.
        const std::uint64_t size = Le(entry, 0x78, sectorSize_ == 512 ? 4 : 8);
        const std::uint64_t first = Le(entry, 0x74, 4);
        // The root entry is always first and holds the small-stream container, so it is checked
        // before any small stream that depends on miniStreamSize.
        const bool root = s == 0 && at == 0;
        // Only stream entries and the root are checked, and only when they have a size.
        if ((type != 2 && !root) || size == 0) continue;
        // Streams smaller than the header's cutoff live in small sectors inside the root's
        // container.
        const bool mini = !root && size < Le(header_, 0x38, 4);
        std::vector<std::uint32_t> sectors;
        const std::string name =
            root ? std::string("the small-stream container") : "the stream \"" + NameOf(entry) + "\"";
        if (std::string fault = Chain(mini ? miniFat_ : fat_, first, name, sectors); !fault.empty()) return fault;
        const std::size_t unit = mini ? miniSize_ : sectorSize_;
        // The sector count is the size rounded up to whole units; for example, 100 bytes in
        // 64-byte small sectors need 2.
        if (sectors.size() < (size + unit - 1) / unit) return name + " is shorter than its size";
        if (root) miniStreamSize = std::uint64_t{sectors.size()} * sectorSize_;
        // For example, a container of one 512-byte sector holds 8 small sectors, so small sector 7
        // fits (8*64 = 512) and sector 8 does not (576).
        for (std::uint32_t used : sectors)
          if (mini && (std::uint64_t{used} + 1) * miniSize_ > miniStreamSize)
            return name + " lies outside the small-stream container";
      }
    }
    return {};
  }

  static std::string NameOf(std::string_view entry) {
    std::u16string name;
    // The stored length counts bytes, including the terminating zero, and is capped at the 64
    // bytes of the name field.
    const std::size_t length = std::min<std::size_t>(Le(entry, 0x40, 2), 64);
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      const auto unit = static_cast<char16_t>(Le(entry, i, 2));
      if (unit == 0) break;
      name += unit;
    }
    return Utf16ToUtf8(name);
  }

  std::ifstream& file_;
  std::uint64_t fileSize_;
  std::string header_;
  std::size_t sectorSize_ = 512;
  std::size_t miniSize_ = 64;
  std::uint64_t sectors_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::vector<std::uint32_t> fatStamps_;
  std::vector<std::uint32_t> miniStamps_;
  std::uint32_t stamp_ = 0;
};

}  // namespace

std::string CompoundFileFault(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  // A file that cannot be opened or is empty gives no fault here; Open reports it elsewhere.
  if (!file) return {};
  const std::streamoff size = file.tellg();
  if (size <= 0) return {};
  return ChainCheck(file, static_cast<std::uint64_t>(size)).Run();
}

}  // namespace tessarin
