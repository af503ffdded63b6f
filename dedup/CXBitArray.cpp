/*
 * Keeps the bits in 64-bit words packed from the bytes least significant first, so byte i sits in
 * word i / 8 at bits 8 * (i % 8). Bits past SizeInBits() in the last word stay zero, because
 * SetBit refuses them and Assign fills only the given bytes. setBits_ is kept exact by SetBit,
 * ClearAll and Assign, and the counting methods work a whole word at a time.
 */
#include "dedup/CXBitArray.h"

#include <algorithm>
#include <bit>

namespace tessarin {
namespace {

// Words needed for the bytes, rounded up: 9 bytes take 2 words, and 0 bytes take none.
constexpr std::size_t WordsFor(std::size_t bytes) { return (bytes + 7) / 8; }

}  // namespace

CXBitArray::CXBitArray(std::size_t sizeInBytes) : words_(WordsFor(sizeInBytes), 0), sizeInBytes_(sizeInBytes) {}

void CXBitArray::SetBit(std::size_t bit) {
  if (bit >= SizeInBits()) return;
  std::uint64_t& word = words_[bit / 64];
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  // Counted only when the bit was clear, so setting a bit twice counts it once.
  if (!(word & mask)) {
    word |= mask;
    ++setBits_;
  }
}

bool CXBitArray::GetBit(std::size_t bit) const { return bit < SizeInBits() && (words_[bit / 64] >> (bit % 64)) & 1; }

void CXBitArray::ClearAll() {
  std::fill(words_.begin(), words_.end(), 0);
  setBits_ = 0;
}

void CXBitArray::Assign(std::string_view bytes) {
  sizeInBytes_ = bytes.size();
  words_.assign(WordsFor(bytes.size()), 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    words_[i / 8] |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
  setBits_ = 0;
  // The count is recomputed from the words, since the bytes may set any bits.
  for (std::uint64_t word : words_) setBits_ += std::popcount(word);
}

std::string CXBitArray::Bytes() const {
  std::string bytes(sizeInBytes_, '\0');
  for (std::size_t i = 0; i < sizeInBytes_; ++i) bytes[i] = static_cast<char>(words_[i / 8] >> (8 * (i % 8)));
  return bytes;
}

void CXBitArray::CountWithin(const CXBitArray& other, std::size_t& mine, std::size_t& common) const {
  // Example: sizes of 10 and 12 bytes give 80 bits, that is one full word and a mask of the low 16
  // bits of word 1.
  const std::size_t bits = std::min(SizeInBits(), other.SizeInBits());
  mine = common = 0;
  const std::size_t fullWords = bits / 64;
  for (std::size_t i = 0; i < fullWords; ++i) {
    mine += std::popcount(words_[i]);
    common += std::popcount(words_[i] & other.words_[i]);
  }
  if (const std::size_t rest = bits % 64) {
    // Only the partial word needs a mask; the full words lie wholly below the smaller size.
    const std::uint64_t mask = (std::uint64_t{1} << rest) - 1;
    mine += std::popcount(words_[fullWords] & mask);
    common += std::popcount(words_[fullWords] & other.words_[fullWords] & mask);
  }
}

// The population count instruction where the processor has one: without it
// every count is a library call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::size_t
CXBitArray::CountMissingIn(const CXBitArray& other, std::size_t limit) const {
  // The limit is checked only after each block, so an answer above limit can exceed it by up to 16
  // words' worth of bits; below the limit the count is exact.
  constexpr std::size_t kBlock = 16;  // words between checks of the limit
  std::size_t missing = 0;
  const std::size_t count = std::min(words_.size(), other.words_.size());
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = std::min(count, start + kBlock);
    for (std::size_t i = start; i < end; ++i) missing += std::popcount(words_[i] & ~other.words_[i]);
    if (missing > limit) return missing;
  }
  return missing;
}

}  // namespace tessarin
