/*
 * Reads the 16-byte header and checks the size field and the CRC. It then either copies an
 * uncompressed body or runs the LZ decoder, whose 4096-byte ring dictionary is seeded with the
 * fixed preamble before any data is read.
 */
#include "email/DecompressRTF.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/Checksums.h"

namespace tessarin {
namespace {

constexpr std::uint32_t kTypeCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kTypeUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kDictionarySize = 4096;

constexpr std::string_view kPreamble =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

std::uint32_t ReadLe32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Each control byte governs up to eight items, lowest bit first: a clear bit takes one literal
// byte, a set bit a two-byte reference. Every byte put out is also written into the ring, which
// wraps at 4096.
bool Decompress(std::string_view data, std::uint32_t rawSize, std::string& rtf) {
  std::array<char, kDictionarySize> dictionary{};
  std::copy(kPreamble.begin(), kPreamble.end(), dictionary.begin());
  std::size_t write = kPreamble.size();
  // Each reference yields at most 17 bytes from 2 input bytes: the output
  // can never honestly exceed that, whatever the header claims.
  const std::size_t reachable = data.size() * 9;
  rtf.reserve(std::min<std::size_t>(rawSize, reachable));
  std::size_t in = 0;
  while (in < data.size() && rtf.size() < rawSize) {
    const auto control = static_cast<unsigned char>(data[in++]);
    for (int bit = 0; bit < 8 && rtf.size() < rawSize; ++bit) {
      if (!(control & (1u << bit))) {
        if (in >= data.size()) return false;
        const char literal = data[in++];
        rtf.push_back(literal);
        dictionary[write] = literal;
        write = (write + 1) % kDictionarySize;
        continue;
      }
      if (in + 1 >= data.size()) return false;
      const unsigned reference =
          static_cast<unsigned>(static_cast<unsigned char>(data[in])) << 8 | static_cast<unsigned char>(data[in + 1]);
      in += 2;
      // A reference holds a 12-bit ring offset and a 4-bit length plus 2. For example, bytes 0x01
      // 0x23 give offset 0x012 (18) and length 5, so lengths run from 2 to 17.
      std::size_t read = reference >> 4;
      const std::size_t length = (reference & 0x0F) + 2;
      // A reference to the write position itself marks the end of the data,
      // which the CRC has vouched for.
      if (read == write) return true;
      // The copy reads and writes the same ring, so an offset just behind write repeats freshly
      // copied bytes. It stops at rawSize even in the middle of a reference.
      for (std::size_t i = 0; i < length && rtf.size() < rawSize; ++i) {
        const char c = dictionary[read];
        read = (read + 1) % kDictionarySize;
        rtf.push_back(c);
        dictionary[write] = c;
        write = (write + 1) % kDictionarySize;
      }
    }
  }
  return rtf.size() == rawSize;
}

}  // namespace

unsigned CompressedRtfCrc(unsigned crc, std::string_view data) {
  // The usual CRC-32 register, without its inversion on the way in and out.
  return ~Crc32(~crc, data.data(), data.size());
}

bool DecompressRTF(std::string_view compressed, std::string& rtf) {
  rtf.clear();
  if (compressed.size() < kHeaderSize) return false;
  const std::uint32_t compressedSize = ReadLe32(compressed, 0);
  const std::uint32_t rawSize = ReadLe32(compressed, 4);
  const std::uint32_t type = ReadLe32(compressed, 8);
  const std::uint32_t crc = ReadLe32(compressed, 12);
  // The size field counts the bytes after itself, so a 100-byte body must declare 96. The 16-byte
  // minimum checked above keeps the subtraction from wrapping.
  if (compressedSize != compressed.size() - 4) return false;
  const std::string_view data = compressed.substr(kHeaderSize);
  if (type == kTypeUncompressed) {
    // Writers leave the CRC of this form 0; the raw size bounds the copy.
    if ((crc != 0 && CompressedRtfCrc(0, data) != crc) || rawSize > data.size()) return false;
    rtf.assign(data.substr(0, rawSize));
    return true;
  }
  // The compressed form must carry a matching CRC over everything after the header; unlike the
  // uncompressed form, a zero CRC gets no exemption.
  if (type != kTypeCompressed || CompressedRtfCrc(0, data) != crc) return false;
  if (!Decompress(data, rawSize, rtf)) {
    // A failed decode clears the partial output, so the caller never sees a half body.
    rtf.clear();
    return false;
  }
  return true;
}

}  // namespace tessarin
