/*
 * Encodes bilevel rows as a CCITT Group 4 bit stream. Each row is first turned into a sorted list
 * of colour-change positions, then coded against the previous row's list in pass, vertical or
 * horizontal mode. The codes are packed most significant bit first into a byte vector. AddRow is
 * called once per row between Reset (or construction) and Finish; Finish appends the end-of-block
 * mark, pads to a byte, hands over the bytes and resets, so the next row is coded against an
 * all-white row again.
 */
#include "app/render/G4Encoder.h"

#include <algorithm>
#include <cstring>

namespace tessarin::app {
namespace {

// One code word: its bits right-aligned in bits, with length of them significant; at most 13 in
// these tables.
struct Code {
  std::uint16_t bits;
  std::uint8_t length;
};

// Written as the bit strings of the code tables, so they can be checked
// against them by eye.
constexpr Code C(const char* text) {
  Code code{0, 0};
  // Each character shifts one bit in from the right, so C("011") gives bits 3 and length 3.
  for (; *text; ++text, ++code.length) code.bits = static_cast<std::uint16_t>(code.bits << 1 | (*text == '1'));
  return code;
}

constexpr Code kPass = C("0001");
constexpr Code kHorizontal = C("001");
// Indexed by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr Code kVertical[7] = {C("0000010"), C("000010"), C("010"), C("1"), C("011"), C("000011"), C("0000011")};
// Two of these in a row form the end-of-block mark that Finish writes.
constexpr Code kEndOfLine = C("000000000001");

constexpr Code kWhiteTerminating[64] = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100")};

// Runs of 64, 128, ... 1728.
constexpr Code kWhiteMakeUp[27] = {
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),  C("00110111"),  C("01100100"),
    C("01100101"),  C("01101000"),  C("01100111"),  C("011001100"), C("011001101"), C("011010010"), C("011010011"),
    C("011010100"), C("011010101"), C("011010110"), C("011010111"), C("011011000"), C("011011001"), C("011011010"),
    C("011011011"), C("010011000"), C("010011001"), C("010011010"), C("011000"),    C("010011011")};

constexpr Code kBlackTerminating[64] = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),
    C("0011"),         C("0010"),         C("00011"),        C("000101"),       C("000100"),
    C("0000100"),      C("0000101"),      C("0000111"),      C("00000100"),     C("00000111"),
    C("000011000"),    C("0000010111"),   C("0000011000"),   C("0000001000"),   C("00001100111"),
    C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),  C("00000010111"),
    C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"),
    C("000011010011"), C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
    C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"), C("000001010100"),
    C("000001010101"), C("000001010110"), C("000001010111"), C("000001100100"), C("000001100101"),
    C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"), C("000000111000"),
    C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111")};

constexpr Code kBlackMakeUp[27] = {
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101")};

// Runs of 1792, 1856, ... 2560, the same for both colours.
constexpr Code kExtendedMakeUp[13] = {C("00000001000"),  C("00000001100"),  C("00000001101"),  C("000000010010"),
                                      C("000000010011"), C("000000010100"), C("000000010101"), C("000000010110"),
                                      C("000000010111"), C("000000011100"), C("000000011101"), C("000000011110"),
                                      C("000000011111")};

// The largest make-up run; PutRun emits it repeatedly for runs of at least 2624 pixels.
constexpr int kLongestMakeUp = 2560;
// Copies of the width after the last change: the coder looks up to three
// places past the change it stands on.
constexpr int kSentinels = 4;

// Loads eight bytes and swaps their order, which on a little-endian machine puts the first byte,
// and so the first pixel, in the most significant bit.
std::uint64_t LoadBigEndian(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

}  // namespace

// Both lists are reserved once. A row has at most width_ changes plus the sentinels, so pushing in
// FindChanges does not reallocate, and swap keeps both capacities.
G4Encoder::G4Encoder(int width) : width_(std::max(width, 1)) {
  current_.reserve(static_cast<std::size_t>(width_) + kSentinels + 64);
  reference_.reserve(current_.capacity());
  Reset();
}

// A reference row of only sentinels has no changes, which CodeRow reads as an all-white row above.
void G4Encoder::Reset() {
  reference_.assign(kSentinels, width_);
  out_.clear();
  pending_ = 0;
  pendingBits_ = 0;
}

// The swap makes this row the reference for the next one; the old reference is cleared at the
// start of the next FindChanges.
void G4Encoder::AddRow(const std::uint8_t* bits) {
  FindChanges(bits);
  CodeRow();
  current_.swap(reference_);
}

// After the mark, zero bits pad to a whole byte, so FlushBits then empties pending_ completely.
// The swap hands out the bytes without copying and leaves out_ empty for Reset.
std::vector<std::uint8_t> G4Encoder::Finish() {
  Put(kEndOfLine.bits, kEndOfLine.length);
  Put(kEndOfLine.bits, kEndOfLine.length);
  if (pendingBits_ % 8) Put(0, 8 - pendingBits_ % 8);
  FlushBits();
  std::vector<std::uint8_t> strip;
  strip.swap(out_);
  Reset();
  return strip;
}

// A pixel differs from its left neighbour where the word XOR itself shifted
// by one pixel has a 1; the pixel left of the row is white.
void G4Encoder::FindChanges(const std::uint8_t* bits) {
  current_.clear();
  const int bytes = (width_ + 7) / 8;
  std::uint64_t previous = 0;
  for (int offset = 0; offset < bytes; offset += 8) {
    std::uint64_t word;
    if (bytes - offset >= 8) {
      word = LoadBigEndian(bits + offset);
    } else {
      // The last partial word is padded with zero bytes, so no bytes past the row are read.
      std::uint8_t tail[8] = {};
      std::memcpy(tail, bits + offset, static_cast<std::size_t>(bytes - offset));
      word = LoadBigEndian(tail);
    }
    // Bit i of changes compares pixel i with pixel i-1, and the top bit compares with the last
    // pixel of the previous word, held in previous. Example: width 10 and bytes 00110000 01000000
    // give changes at 2, 4, 9 and 10; 10 lies in the padding and is dropped, then four 10s end the
    // list.
    std::uint64_t changes = word ^ (word >> 1 | previous << 63);
    previous = word & 1;
    while (changes) {
      const int bit = __builtin_clzll(changes);
      const int position = offset * 8 + bit;
      // Changes come out left to right, so the first one at or past width_ ends the row; such
      // changes come only from padding bits.
      if (position >= width_) break;
      current_.push_back(position);
      // Clears the bit just reported.
      changes &= ~(std::uint64_t{1} << 63 >> bit);
    }
  }
  current_.insert(current_.end(), kSentinels, width_);
}

// Changes at even indices turn the row black, at odd ones white. a0 and its
// colour follow from the index of the next change on the coding row; b1 is
// the first change on the row above right of a0 that turns it to the other
// colour, so its index has the parity of a1's.
void G4Encoder::CodeRow() {
  const std::int32_t* a = current_.data();
  const std::int32_t* b = reference_.data();
  // a0 starts before the first pixel, on the imaginary white pixel; runs from it are measured from
  // 0 through max(a0, 0).
  int a0 = -1;
  std::size_t next = 0;  // index of a1
  std::size_t above = 0;  // first change of the row above right of a0
  // The loop ends once a0 reaches width_, which happens when a change at a sentinel position is
  // coded.
  while (a0 < width_) {
    while (b[above] <= a0) ++above;
    // Moves one index on when above's parity differs from next's, so b1 changes to the same colour
    // a1 does.
    const std::size_t b1Index = above + ((above ^ next) & 1);
    const int b1 = b[b1Index];
    const int b2 = b[b1Index + 1];
    const int a1 = a[next];
    // Pass mode: the b1..b2 pair of the row above ends before a1, so a0 moves to b2 and a1 stays
    // pending.
    if (b2 < a1) {
      Put(kPass.bits, kPass.length);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      const Code& code = kVertical[a1 - b1 + 3];
      Put(code.bits, code.length);
      a0 = a1;
      ++next;
    } else {
      // An odd next means a1 turns the row white, so the run from a0 to a1 is black.
      const bool black = next & 1;
      const int a2 = a[next + 1];
      Put(kHorizontal.bits, kHorizontal.length);
      PutRun(a1 - std::max(a0, 0), black);
      PutRun(a2 - a1, !black);
      a0 = a2;
      next += 2;
    }
  }
}

void G4Encoder::PutRun(int length, bool black) {
  const Code* terminating = black ? kBlackTerminating : kWhiteTerminating;
  const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
  // This threshold leaves less than 2624 for the code below, so its index is at most 39, the last
  // extended code. Example: 3000 emits 2560; the remaining 440 gives make-up index 5 (384), then
  // terminating 56.
  while (length >= kLongestMakeUp + 64) {
    const Code& code = kExtendedMakeUp[12];
    Put(code.bits, code.length);
    length -= kLongestMakeUp;
  }
  if (length >= 64) {
    const int index = length / 64 - 1;
    // Indices 0 to 26 are the colour's own make-up codes (64 to 1728); 27 and up are the shared
    // codes from 1792.
    const Code& code = index < 27 ? makeUp[index] : kExtendedMakeUp[index - 27];
    Put(code.bits, code.length);
    length %= 64;
  }
  Put(terminating[length].bits, terminating[length].length);
}

// pending_ holds fewer than 32 bits on entry and a code has at most 13, so its 64 bits suffice.
// Older bits above stay in place, but the byte cast in FlushBits cuts them off.
void G4Encoder::Put(std::uint32_t code, int length) {
  pending_ = pending_ << length | code;
  pendingBits_ += length;
  if (pendingBits_ >= 32) FlushBits();
}

// Writes whole bytes from the top of the pending bits, leaving fewer than 8. Example: 35 pending
// bits give four bytes and leave 3.
void G4Encoder::FlushBits() {
  while (pendingBits_ >= 8) {
    pendingBits_ -= 8;
    out_.push_back(static_cast<std::uint8_t>(pending_ >> pendingBits_));
  }
}

}  // namespace tessarin::app
