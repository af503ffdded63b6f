/*
 * Checks the MD5 and CRC-32 helpers against fixed digests, across read-chunk edges, and for side
 * files and failures. Buffer tests compare MD5OfString, a CVornicMD5 fed in pieces and Crc32 with
 * known values. ChecksumsFileTest gives each test its own temporary folder, made in SetUp and
 * removed in TearDown, writes files into it and checks that MD5OfFile and MD5AndCRC32OfFile match
 * the buffer results.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "util/CVornicMD5.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

// Digest of zero bytes; the empty buffer and the empty file must both give it, so buffer and file
// paths agree on empty input.
constexpr const char* kEmptyMD5 = "d41d8cd98f00b204e9800998ecf8427e";

// The last case is built with an explicit length of 2 so the string keeps its NUL byte, which
// shows input is hashed by length and not up to a terminator.
TEST(ChecksumsTest, MD5OfBuffersMatchesKnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", kEmptyMD5},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const Case& c : cases) {
    std::string digest;
    EXPECT_TRUE(MD5OfString(c.input, digest));
    EXPECT_EQ(digest, c.digest) << c.input;
  }
}

TEST(ChecksumsTest, MD5ContextFedInPiecesEqualsOneBuffer) {
  CVornicMD5 md5;
  // The sentence is split into 16 and 27 bytes and must give the whole-buffer digest from above;
  // FinishText(true) gives it in upper case.
  EXPECT_TRUE(md5.Update("The quick brown ", 16));
  EXPECT_TRUE(md5.Update("fox jumps over the lazy dog", 27));
  EXPECT_EQ(md5.FinishText(true), "9E107D9D372BB6826BD81D3542A419D6");
  EXPECT_EQ(md5.FinishText(), "");  // a second digest is refused
  EXPECT_FALSE(md5.Update("x", 1));
}

TEST(ChecksumsTest, Crc32OfCheckString) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789"; Crc32Text writes it in decimal,
  // 0xCBF43926 = 3421780262.
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Text(Crc32(0, "123456789", 9)), "3421780262");
  // Continuing from a previous value equals one pass.
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, "", 0), 0u);
}

class ChecksumsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "checksumsXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(folder_ + name, std::ios::binary) << content;
    return folder_ + name;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string folder_;
};

TEST_F(ChecksumsFileTest, FileDigestsEqualBufferDigestsAcrossChunkBoundaries) {
  // Sizes sit just below, at and just past one chunk and past several, so a byte lost or repeated
  // at a chunk edge changes the digest.
  for (std::size_t size : {std::size_t(0), std::size_t(1), kChecksumChunkSize - 1, kChecksumChunkSize,
                           kChecksumChunkSize + 1, 3 * kChecksumChunkSize + 17}) {
    std::string content;
    // Bytes vary with position, e.g. i = 13 gives 91 + 1 = 92, so chunks read in the wrong place
    // would not hash alike.
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>((i * 7 + i / 13) & 0xFF);
    const std::string path = Write("data.bin", content);
    std::string expected;
    ASSERT_TRUE(MD5OfString(content, expected));

    std::string digest;
    std::uint64_t read = 99;
    EXPECT_TRUE(MD5OfFile(path, digest, false, &read)) << size;
    EXPECT_EQ(digest, expected) << size;
    EXPECT_EQ(read, size);

    std::string both;
    std::string crc;
    EXPECT_TRUE(MD5AndCRC32OfFile(path, both, crc));
    EXPECT_EQ(both, expected);
    EXPECT_EQ(crc, Crc32Text(Crc32(0, content.data(), content.size()))) << size;
  }
}

TEST_F(ChecksumsFileTest, CheckStringFileAndEmptyFile) {
  std::string digest;
  std::string crc;
  ASSERT_TRUE(MD5AndCRC32OfFile(Write("check.txt", "123456789"), digest, crc));
  EXPECT_EQ(crc, "3421780262");
  EXPECT_EQ(digest, "25f9e794323b453885f5181f1b624d0b");

  ASSERT_TRUE(MD5AndCRC32OfFile(Write("empty.txt", ""), digest, crc));
  EXPECT_EQ(digest, kEmptyMD5);
  EXPECT_EQ(crc, "0");
  ASSERT_TRUE(MD5OfFile(folder_ + "empty.txt", digest));
  EXPECT_EQ(digest, kEmptyMD5);
}

TEST_F(ChecksumsFileTest, SideFileReplacesExtensionAndHoldsDigestOnly) {
  const std::string path = Write("report.v2.pdf", "abc");
  // The stale side file is longer than a digest, so the check proves it is truncated;
  // report.v2.pdf maps to report.v2.md5, with only the last extension replaced.
  Write("report.v2.md5", "stale content that is longer than a digest");
  std::string digest;
  ASSERT_TRUE(MD5OfFile(path, digest, true));
  EXPECT_EQ(Read(folder_ + "report.v2.md5"), "900150983cd24fb0d6963f7d28e17f72");

  std::string crc;
  const std::string noExtension = Write("plain", "abc");
  ASSERT_TRUE(MD5AndCRC32OfFile(noExtension, digest, crc, true));
  EXPECT_EQ(Read(folder_ + "plain.md5"), digest);
}

TEST_F(ChecksumsFileTest, MissingFileGivesFalseAndEmptyTexts) {
  // Outputs start non-empty so the test sees a failure clear them: empty digest and crc, size 0
  // and no side file.
  std::string digest = "old";
  std::string crc = "old";
  std::uint64_t size = 5;
  EXPECT_FALSE(MD5OfFile(folder_ + "missing.bin", digest, true, &size));
  EXPECT_EQ(digest, "");
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(MD5AndCRC32OfFile(folder_ + "missing.bin", digest, crc));
  EXPECT_EQ(digest, "");
  EXPECT_EQ(crc, "");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "missing.md5"));
}

TEST_F(ChecksumsFileTest, UnwritableSideFileIsReportedButDigestKept) {
  const std::string path = Write("data.bin", "abc");
  // The directory makes the side-file write fail; MD5OfFile returns false yet still hands back the
  // digest it computed.
  std::filesystem::create_directory(folder_ + "data.md5");  // blocks the side file
  std::string digest;
  EXPECT_FALSE(MD5OfFile(path, digest, true));
  EXPECT_EQ(digest, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace tessarin
