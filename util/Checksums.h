// MD5 and CRC-32 checksums of memory and files. Digests are 32 lower-case
// hexadecimal digits; CRC-32 texts are the decimal value ("%u") of the
// ZIP/PNG CRC-32. Files are streamed in kChecksumChunkSize pieces, so memory
// use does not grow with the file. An empty file gives the digest of empty
// input (d41d8cd98f00b204e9800998ecf8427e) and the CRC-32 text "0".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarin {

inline constexpr std::size_t kChecksumChunkSize = 4098;

// Digest of size bytes; false and an empty digest when hashing fails.
bool MD5OfBuffer(const void* data, std::size_t size, std::string& digest);
bool MD5OfString(std::string_view text, std::string& digest);

// Digest of the file's bytes; *size (when given) gets the number of bytes
// read. With writeSideFile the digest (no line break) replaces the content of
// MD5SideFilePath(path). False and an empty digest when the file cannot be
// opened or read; false with the digest kept when the side file cannot be
// written.
bool MD5OfFile(const std::string& path, std::string& digest, bool writeSideFile = false, std::uint64_t* size = nullptr);

// Digest and CRC-32 text of the file in one pass; same side file and failure
// rules as MD5OfFile (on a read failure both texts are empty).
bool MD5AndCRC32OfFile(const std::string& path, std::string& digest, std::string& crcText, bool writeSideFile = false);

// The input path with its extension replaced by ".md5" (RemoveExtension).
std::string MD5SideFilePath(std::string_view path);

// Continues a CRC-32 (reflected polynomial 0xEDB88320, all-ones start, final
// complement); pass 0 to start. Crc32(0, "123456789", 9) == 0xCBF43926.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);
std::string Crc32Text(std::uint32_t crc);

}  // namespace tessarin
