// The formatted body of an Outlook message is stored compressed: a 16-byte
// header (compressed size, raw size, type, CRC; little-endian) and either
// the RTF as it is ("MELA") or an LZ77 form ("LZFu") whose dictionary starts
// filled with a fixed RTF preamble.
#pragma once

#include <string>
#include <string_view>

namespace tessarin {

// Writes the RTF bytes of a compressed body into rtf. False, with rtf
// empty, when the body is shorter than its header, its compressed size is
// not its length less 4, its CRC does not match, its type is unknown, or
// its data ends before raw-size bytes came out. Never writes more than the
// raw size declared, and never more than the data can expand to, so a
// lying header costs no memory.
bool DecompressRTF(std::string_view compressed, std::string& rtf);

// The CRC of compressed RTF data (not the usual CRC-32: no inversion at
// either end), continued from crc.
unsigned CompressedRtfCrc(unsigned crc, std::string_view data);

}  // namespace tessarin
