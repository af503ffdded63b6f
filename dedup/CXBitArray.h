// A fixed-size array of bits over a byte buffer: bit n lives in byte n / 8 at
// position n % 8, least significant bit first, which is also the order of the
// buffer's bytes on disk. The number of set bits is kept as bits are set, so
// asking for it costs nothing; counting the bits two arrays share works on
// 64-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {

class CXBitArray {
 public:
  explicit CXBitArray(std::size_t sizeInBytes = 0);

  std::size_t SizeInBytes() const { return sizeInBytes_; }
  std::size_t SizeInBits() const { return sizeInBytes_ * 8; }

  // Bits at or beyond SizeInBits() are ignored.
  void SetBit(std::size_t bit);
  bool GetBit(std::size_t bit) const;
  void ClearAll();
  std::size_t CountBits() const { return setBits_; }
  // The bits as 64-bit words, bit n in word n / 64 at position n % 64.
  std::size_t WordCount() const { return words_.size(); }
  std::uint64_t Word(std::size_t index) const { return words_[index]; }

  // Replaces size and content with the bytes, byte 0 first.
  void Assign(std::string_view bytes);
  // The content, byte 0 first.
  std::string Bytes() const;

  // Bits below the smaller of the two sizes: how many are set in this array,
  // and how many in both.
  void CountWithin(const CXBitArray& other, std::size_t& mine, std::size_t& common) const;
  // Number of bits set here but not in other, over words 0..; stops as soon
  // as that number exceeds limit and then answers a number above limit. Both
  // arrays must be of the same size.
  std::size_t CountMissingIn(const CXBitArray& other, std::size_t limit) const;

  bool operator==(const CXBitArray& other) const {
    return sizeInBytes_ == other.sizeInBytes_ && words_ == other.words_;
  }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t sizeInBytes_ = 0;
  std::size_t setBits_ = 0;
};

}  // namespace tessarin
