/*
 * Exercises the text file reader and writer over their four encodings. CTextFileRead takes the
 * encoding from a leading mark, splits lines on CR, LF or CR LF, and returns lines as UTF-8 or
 * UTF-16. CTextFileWrite writes the mark of its encoding and converts text to it. Each test either
 * writes raw bytes into a per-test temporary folder and reads them through the class, or writes
 * through the class and compares the bytes on disk. Invalid sequences become U+FFFD and set
 * DataLost; the Unicode helpers underneath are checked last.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/CTextFileException.h"
#include "util/CTextFileRead.h"
#include "util/CTextFileWrite.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using Encoding = CTextFileBase::Encoding;

const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600
const std::u16string kSmile16 = u"\xD83D\xDE00";

class TextFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the new folder's path; a
  // null return stops the test before any file is touched.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the single file every test uses and returns its path, ready for a reader's
  // constructor.
  std::string WriteBytes(const std::string& bytes) {
    std::ofstream(Path(), std::ios::binary) << bytes;
    return Path();
  }
  std::string ReadBytes() const {
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Path() const { return dir_ + "file.txt"; }

  // Reads until ReadLine reports false. As the cases show, a trailing break yields a final empty
  // line and an empty file yields one empty line.
  static std::vector<std::string> ReadAll(CTextFileRead& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
  }

  std::string dir_;
};

using Lines = std::vector<std::string>;

struct ReadCase {
  const char* label;
  std::string bytes;
  Encoding encoding;
  Lines lines;
};

TEST_F(TextFileTest, DetectsEncodingAndSplitsLines) {
  // The encoding comes only from a complete leading mark: FF FE, FE FF or EF BB BF; a partial EF
  // BB is plain content. Without a mark the file is kCodePage and its bytes pass through
  // unchanged. LF followed by CR counts as two breaks, and UTF-16 content comes back as UTF-8 (é
  // as C3 A9).
  const ReadCase cases[] = {
      {"utf16le",
       std::string("\xFF\xFE"
                   "a\0b\0\r\0\n\0c\0",
                   12),
       Encoding::kUtf16LittleEndian,
       {"ab", "c"}},
      {"utf16be",
       std::string("\xFE\xFF\0a\0\xE9\0\n", 8),
       Encoding::kUtf16BigEndian,
       {"a\xC3\xA9", ""}},
      {"utf8", "\xEF\xBB\xBFx\r\ny", Encoding::kUtf8, {"x", "y"}},
      {"lone EF BB", "\xEF\xBBz", Encoding::kCodePage, {"\xEF\xBBz"}},
      {"trailing LF", "x\n", Encoding::kCodePage, {"x", ""}},
      {"empty", "", Encoding::kCodePage, {""}},
      {"mark only", "\xEF\xBB\xBF", Encoding::kUtf8, {""}},
      {"one byte", "x", Encoding::kCodePage, {"x"}},
      {"CR, LF and CR LF", "a\rb\nc\r\nd", Encoding::kCodePage, {"a", "b", "c", "d"}},
      {"LF CR is two ends", "a\n\rb", Encoding::kCodePage, {"a", "", "b"}},
      {"leading break", "\na", Encoding::kCodePage, {"", "a"}},
      {"8-bit bytes as they are", "\xE9t\xC3\xA9", Encoding::kCodePage, {"\xE9t\xC3\xA9"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    CTextFileRead reader(WriteBytes(c.bytes));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetEncoding(), c.encoding);
    EXPECT_EQ(ReadAll(reader), c.lines);
    EXPECT_TRUE(reader.Eof());
    // Rewind must resume after the mark, so the second pass yields the same lines and not the mark
    // as text.
    reader.Rewind();
    EXPECT_EQ(ReadAll(reader), c.lines);
  }
}

TEST_F(TextFileTest, Utf8ReadingDecodesFourByteSequencesAndStopsBadOnesAtTheLineEnd) {
  CTextFileRead reader(
      WriteBytes("\xEF\xBB\xBF"
                 "a" +
                 kSmile + "b\n\xC3\nz\xE9\n"));
  // One reader serves both line types. C3 followed by LF is a truncated sequence: it becomes one
  // U+FFFD and the LF still ends the line. The lone E9 before the next LF comes out in UTF-8 as EF
  // BF BD.
  std::u16string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"a" + kSmile16 + u"b");
  ASSERT_TRUE(reader.ReadLine(line));  // a truncated sequence keeps its line break
  EXPECT_EQ(line, u"\xFFFD");
  std::string text;
  ASSERT_TRUE(reader.ReadLine(text));
  EXPECT_EQ(text, "z\xEF\xBF\xBD");
}

TEST_F(TextFileTest, Utf8ReadingPairsSurrogatesThatOlderFilesEncodedOneByOne) {
  // Each surrogate half of kSmile is stored as its own three-byte sequence. The reader joins the
  // two halves into one four-byte character and does not report data as lost, unlike Utf8ToUtf16
  // below, which turns an encoded surrogate into replacements.
  CTextFileRead reader(WriteBytes("\xEF\xBB\xBF\xED\xA0\xBD\xED\xB8\x80"));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, kSmile);
  EXPECT_FALSE(reader.DataLost());
}

TEST_F(TextFileTest, LinesLongerThanTheBufferSurviveBothWays) {
  std::u16string longLine;
  // 3000 units alternating one-byte and two-byte UTF-8 characters.
  for (int i = 0; i < 3000; ++i) longLine += static_cast<char16_t>(i % 2 ? u'\xE9' : u'x');
  // Encodings are looped as the ints 0 to 3 cast to Encoding, and GetEncoding is compared with
  // that int, so the enum must have exactly these four values. Reading back also confirms that
  // each encoding's mark was written.
  for (int encoding = 0; encoding <= 3; ++encoding) {
    SCOPED_TRACE(encoding);
    {
      CTextFileWrite writer(Path(), static_cast<Encoding>(encoding));
      writer.WriteLine(longLine);
      writer.WriteLine(u"end");
    }
    CTextFileRead reader(Path());
    EXPECT_EQ(reader.GetEncoding(), encoding);
    std::u16string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"end");
  }
}

struct WriteCase {
  Encoding encoding;
  std::u16string text;
  std::string bytes;
};

TEST_F(TextFileTest, WritesMarkAndCharactersInTheFileEncoding) {
  // kCodePage writes UTF-16 input as UTF-8 without a mark, so é is C3 A9 as in kUtf8 after its
  // mark. UTF-16 writes a surrogate pair as two units in the file's byte order.
  const WriteCase cases[] = {
      {Encoding::kUtf8, u"\xE9", "\xEF\xBB\xBF\xC3\xA9"},
      {Encoding::kUtf16BigEndian, u"\xE9", std::string("\xFE\xFF\x00\xE9", 4)},
      {Encoding::kUtf16LittleEndian, u"\xE9", std::string("\xFF\xFE\xE9\x00", 4)},
      {Encoding::kCodePage, u"\xE9", "\xC3\xA9"},
      {Encoding::kUtf8, kSmile16, "\xEF\xBB\xBF" + kSmile},
      {Encoding::kCodePage, u"a" + kSmile16, "a" + kSmile},
      {Encoding::kUtf16LittleEndian, kSmile16, std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    CTextFileWrite writer(Path(), c.encoding);
    ASSERT_TRUE(writer.IsOpen());
    writer.Write(c.text);
    // Close runs before the bytes are read back, because the writer still lives in this loop
    // iteration.
    writer.Close();
    EXPECT_EQ(ReadBytes(), c.bytes);
    EXPECT_FALSE(writer.DataLost());
  }
}

TEST_F(TextFileTest, SurrogatePairSplitBetweenWritesStaysOneCharacter) {
  CTextFileWrite writer(Path(), Encoding::kUtf8);
  // A high surrogate that ends one Write is held until the next Write supplies its low half, so
  // the pair comes out as one four-byte sequence; WriteEndl then adds CR LF.
  writer.Write(std::u16string_view(u"\xD83D"));
  writer.Write(std::u16string_view(u"\xDE00"));
  writer.WriteEndl();
  writer.Close();
  EXPECT_EQ(ReadBytes(), "\xEF\xBB\xBF" + kSmile + "\r\n");
}

TEST_F(TextFileTest, LoneSurrogateBecomesReplacementAndSetsDataLost) {
  // An unpaired low surrogate, and a high one left at the end and replaced by Close, each become
  // the three bytes of U+FFFD and set DataLost; only kUtf8 output carries the mark.
  for (const Encoding encoding : {Encoding::kCodePage, Encoding::kUtf8}) {
    CTextFileWrite writer(Path(), encoding);
    writer.Write(
        std::u16string_view(u"a\xDC00"
                            "b\xD800"));
    writer.Close();
    EXPECT_TRUE(writer.DataLost());
    const std::string mark = encoding == Encoding::kUtf8 ? "\xEF\xBB\xBF" : "";
    EXPECT_EQ(ReadBytes(), mark +
                               "a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD");
  }
  CTextFileWrite writer(Path(), Encoding::kCodePage);
  // With a replacement set, a single '?' is written instead of U+FFFD.
  writer.SetReplacementCharacter('?');
  writer.Write(std::u16string_view(u"\xDC00"));
  writer.Close();
  EXPECT_EQ(ReadBytes(), "?");
}

TEST_F(TextFileTest, ReadingUtf16WithLoneSurrogateIntoUtf8SetsDataLost) {
  // After the FF FE mark, 00 D8 is a lone high surrogate in little-endian order, followed by 'a'.
  // Turning it into UTF-8 yields U+FFFD and DataLost.
  CTextFileRead reader(
      WriteBytes(std::string("\xFF\xFE\x00\xD8"
                             "a\0",
                             6)));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line,
            "\xEF\xBF\xBD"
            "a");
  EXPECT_TRUE(reader.DataLost());
}

TEST_F(TextFileTest, Utf8TextIsConvertedForUtf16FilesAndKeptForEightBit) {
  {
    CTextFileWrite writer(Path(), Encoding::kUtf16BigEndian);
    // A std::string is taken as UTF-8 and converted for UTF-16 files. For kCodePage its bytes are
    // written unchanged, even a lone E9, and every WriteLine ends in CR LF.
    writer.WriteLine("\xC3\xA9" + kSmile);
  }
  EXPECT_EQ(ReadBytes(), std::string("\xFE\xFF\x00\xE9\xD8\x3D\xDE\x00\x00\r\x00\n", 12));
  {
    CTextFileWrite writer(Path(), Encoding::kCodePage);
    writer.WriteLine("\xE9 raw");
  }
  EXPECT_EQ(ReadBytes(), "\xE9 raw\r\n");
}

TEST_F(TextFileTest, AppendWritesTheMarkOnlyIntoAnEmptyFile) {
  {
    // The third argument appends: the mark goes only into a file that is empty when opened, so the
    // second writer adds no second mark. Without append, the file is truncated and gets a fresh
    // mark.
    CTextFileWrite writer(Path(), Encoding::kUtf8, true);  // new file
    writer.WriteLine("one");
  }
  {
    CTextFileWrite writer(Path(), Encoding::kUtf8, true);
    writer.WriteLine("two");
  }
  EXPECT_EQ(ReadBytes(), "\xEF\xBB\xBFone\r\ntwo\r\n");
  {
    CTextFileWrite writer(Path(), Encoding::kUtf8);  // no append: replaced
    writer.Write("three");
  }
  EXPECT_EQ(ReadBytes(), "\xEF\xBB\xBFthree");
}

TEST_F(TextFileTest, AWrittenFileIsNotShared) {
  CTextFileWrite first(Path(), Encoding::kUtf8);
  first.Write("kept");
  first.Close();
  // first reopens the file for appending and holds it open. Meanwhile neither a second writer nor
  // a reader may open it, and the refused writer must not truncate it.
  ASSERT_TRUE(first.Open(Path(), Encoding::kUtf8, true));
  CTextFileWrite second(Path(), Encoding::kCodePage);
  EXPECT_FALSE(second.IsOpen());
  CTextFileRead reader(Path());
  EXPECT_FALSE(reader.IsOpen());
  first.Close();
  EXPECT_EQ(ReadBytes(), "\xEF\xBB\xBFkept");  // the refused writer emptied nothing
}

TEST_F(TextFileTest, ClosedFilesDoNothing) {
  CTextFileRead reader(dir_ + "missing.txt");
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  // A folder is not a readable file, so Open fails.
  EXPECT_FALSE(reader.Open(dir_));

  CTextFileWrite writer(dir_ + "no/folder.txt", Encoding::kUtf8);
  EXPECT_FALSE(writer.IsOpen());
  // Writing to and closing a writer that never opened are silent no-ops.
  writer.WriteLine("ignored");
  writer.Close();
  // Open refuses an encoding value outside the enum.
  EXPECT_FALSE(writer.Open(Path(), static_cast<Encoding>(7)));
}

TEST_F(TextFileTest, FailedWriteRaisesWithTheSystemError) {
  // /dev/full opens, but writing to it fails with ENOSPC. Write sits outside the try and must not
  // throw, so the error surfaces at Close as a CTextFileException carrying the errno, and the
  // writer ends up closed.
  CTextFileWrite writer("/dev/full", Encoding::kCodePage, true);
  ASSERT_TRUE(writer.IsOpen());
  writer.Write(std::string(100, 'x'));
  try {
    writer.Close();
    FAIL() << "no exception";
  } catch (const CTextFileException& error) {
    EXPECT_EQ(error.ErrorCode(), ENOSPC);
  }
  EXPECT_FALSE(writer.IsOpen());
}

struct ConversionCase {
  std::string utf8;
  std::u16string utf16;
};

TEST(UnicodeTest, ConvertsBothWays) {
  const ConversionCase cases[] = {
      {"", u""}, {"abc", u"abc"}, {"\xC3\xA9\xE2\x82\xAC", u"\xE9\x20AC"}, {kSmile, kSmile16}};
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(UnicodeTest, IllFormedInputBecomesReplacementCharacters) {
  // An overlong pair gives two replacements and an encoded surrogate three, one per byte, but a
  // truncated four-byte sequence at the end gives only one.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\xFFFD"
            "b");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\xFFFD\xFFFD");            // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\xFFFD\xFFFD\xFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98"), u"\xFFFD");              // truncated
  bool lost = false;
  // The optional bool pointer reports that a lone surrogate was replaced.
  EXPECT_EQ(Utf16ToUtf8(u"x\xDE00", &lost), "x\xEF\xBF\xBD");
  EXPECT_TRUE(lost);
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(IsValidUtf8("\xC3\xA9" + kSmile));
  // Utf8Length counts characters, and a bad byte counts as one: é, the smile and FF make 3.
  EXPECT_EQ(Utf8Length("\xC3\xA9" + kSmile + "\xFF"), 3u);
}

}  // namespace
}  // namespace tessarin
