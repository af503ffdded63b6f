// Reading Outlook messages: the corpus against an independent reader, the
// date and address rules, the formatted body, and files that lie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "email/CMSGFile.h"
#include "email/DecompressRTF.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Table = MessageTable;

// Turns backslash, tab, CR and LF into two-character escapes so that a value fits on one row of
// the expected tables. The backslash is doubled first, so a real tab and a literal backslash
// followed by t stay distinct: "a<TAB>b" becomes a, backslash, t, b.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Wraps MD5OfString so that a digest can be built inline within a row; the digest's text form is
// whatever MD5OfString writes.
std::string Md5(const std::string& bytes) {
  std::string digest;
  MD5OfString(bytes, digest);
  return digest;
}

// The first count characters of UTF-8 text.
std::string Prefix(const std::string& text, std::size_t count) {
  // Steps over one lead byte per character, then past any continuation bytes (top bits 10), so a
  // multibyte character is never split. For "café!" with count 4, at moves to 1, 2 and 3, then
  // past 0xC3 and 0xA9, ending at 5 bytes. A count of zero or an empty text gives "", and a count
  // beyond the text gives the whole text.
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// The message as the rows tests/tools/msg_expected.py writes.
void Describe(const CMSGFile& message, const std::string& prefix, Table& rows) {
  // Rows come out in a fixed order: fields first, then recipients in file order, then attachments.
  // The whole table is compared, so changing this order breaks every corpus match.
  rows.push_back({prefix + "subject", message.subject});
  rows.push_back({prefix + "sender", message.senderEmailAddress});
  rows.push_back({prefix + "senderName", message.senderName});
  rows.push_back({prefix + "class", message.messageClass});
  rows.push_back({prefix + "displayTo", message.displayTo});
  rows.push_back({prefix + "date", message.dateText});
  rows.push_back({prefix + "bodyMD5", Md5(message.plainBody)});
  rows.push_back({prefix + "bodyStart", Prefix(message.plainBody, 60)});
  for (const CMSGFileRecipient& r : message.recipients)
    rows.push_back(
        {prefix + "recipient", std::to_string(r.recipientType) + "|" + r.displayName + "|" + r.emailAddress});
  for (std::size_t i = 0; i < message.attachments.size(); ++i) {
    const CMSGFileAttachment& a = message.attachments[i];
    // An embedded message adds no attachment row of its own. Its rows follow under a prefix built
    // from its 1-based position, so the second attachment of a message already under "a1." is
    // described under "a1.a2.".
    if (a.embedded) {
      Describe(*a.embedded, prefix + "a" + std::to_string(i + 1) + ".", rows);
      continue;
    }
    std::string data;
    // The full read must succeed and must agree with the size the attachment reports. A mismatch
    // is recorded as a failure, but the row is still written with what was read.
    EXPECT_TRUE(a.data.ReadAll(data));
    EXPECT_EQ(data.size(), a.data.Size());
    rows.push_back({prefix + "attachment", a.longFileName + "|" + a.fileName + "|" + a.displayName + "|" +
                                               std::to_string(data.size()) + "|" + Md5(data)});
  }
}

// Local time is UTC while it lives, so that dates read the same anywhere.
class UtcZone {
 public:
  // Keeps any existing TZ so the destructor can put it back. tzset makes the C library reread the
  // variable at once; without it, local-time conversions could go on using the earlier zone.
  UtcZone() {
    if (const char* zone = std::getenv("TZ")) saved_ = zone, hadZone_ = true;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    // Restores the saved TZ, or removes the variable when there was none, so a run that started
    // without TZ ends without it.
    if (hadZone_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

TEST(MSGFileTest, CorpusReadsAsAnIndependentReaderReadsIt) {
  // Exactly thirteen corpus tables are expected, so adding or dropping a file fails here before
  // any comparison.
  const std::map<std::string, Table> expected = CorpusMessageTables();
  ASSERT_EQ(expected.size(), 13u);
  UtcZone utc;
  for (const auto& [file, rows] : expected) {
    CMSGFile message;
    std::string error;
    ASSERT_TRUE(message.Open(std::string(TESSARIN_CORPUS) + "/msg/" + file, error)) << file << ": " << error;
    Table actual;
    Describe(message, "", actual);
    // The expected tables hold escaped text, so each actual value is escaped the same way before
    // the two tables are compared.
    for (auto& [key, value] : actual) value = Escaped(value);
    EXPECT_EQ(actual, rows) << file;
    std::string rtf;
    // Decompression must succeed exactly when the message carries compressed RTF. Any text it
    // yields must begin with the RTF header group.
    EXPECT_EQ(message.DecompressRTF(rtf), !message.compressedRtf.empty()) << file;
    if (!rtf.empty()) {
      EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << file;
    }
  }
}

TEST(MSGFileTest, DecompressRtfChecksEveryClaim) {
  // The two examples of the published format.
  const char hello[] =
      "\x2d\x00\x00\x00\x2b\x00\x00\x00\x4c\x5a\x46\x75\xf1\xc5\xc7\xa7\x03\x00\x0a\x00\x72\x63\x70\x67\x31\x32\x35"
      "\x42\x32\x0a\xf3\x20\x68\x65\x6c\x09\x00\x20\x62\x77\x05\xb0\x6c\x64\x7d\x0a\x80\x0f\xa0";
  // The explicit lengths keep the embedded zero bytes, which a plain C-string constructor would
  // stop at. helloBody likewise takes 49 bytes of the 50-byte array, leaving out the terminator.
  const std::string repeated = std::string(
      "\x1a\x00\x00\x00\x1c\x00\x00\x00\x4c\x5a\x46\x75\xe2\xd4\x4b\x51\x41\x00\x04\x20\x57\x58\x59\x5a"
      "\x0d\x6e\x7d\x01\x0e\xb0",
      30);
  const std::string helloBody(hello, 49);
  // Returns a changed copy, so each case damages only its own body. By the case names below, bytes
  // 0 to 3 hold the compressed size, 4 to 7 the raw size, 8 to 11 the type and 12 to 15 the CRC.
  const auto withByte = [](std::string body, std::size_t at, char value) {
    body[at] = value;
    return body;
  };
  // Same data, a raw size far beyond what it holds: the CRC still vouches
  // for the data, which ends at its end marker.
  const std::string hugeRaw =
      withByte(withByte(withByte(withByte(helloBody, 4, '\xf0'), 5, '\xff'), 6, '\xff'), 7, '\x7f');
  // Setting byte 4 to 0x06 gives a raw size of 6, so output stops after six characters, "{\rtf1".
  // An uncompressed body claiming 0x50 (80) bytes for its seven bytes of text fails instead of
  // being cut.
  struct Case {
    const char* what;
    std::string body;
    bool ok;
    std::string rtf;
  } cases[] = {
      {"compressed", helloBody, true, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
      {"references across the dictionary", repeated, true, "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}"},
      {"uncompressed", UncompressedRtfBody("{\\rtf1 plain}"), true, "{\\rtf1 plain}"},
      {"wrong CRC", withByte(helloBody, 12, '\x00'), false, ""},
      {"data changed under its CRC", withByte(helloBody, 20, 'X'), false, ""},
      {"compressed size lies", withByte(helloBody, 0, '\x40'), false, ""},
      {"raw size lies high", hugeRaw, true, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
      {"raw size cuts the text", withByte(helloBody, 4, '\x06'), true, "{\\rtf1"},
      {"unknown type", withByte(helloBody, 8, 'X'), false, ""},
      {"shorter than its header", helloBody.substr(0, 12), false, ""},
      {"uncompressed raw size lies", withByte(UncompressedRtfBody("{\\rtf1}"), 4, '\x50'), false, ""},
  };
  // Output starts as "stale", so a failing call must clear it and a succeeding one must replace
  // it. The capacity bound shows that no buffer is sized from a claimed raw size; for hugeRaw that
  // claim is far beyond the data.
  for (const Case& c : cases) {
    std::string rtf = "stale";
    EXPECT_EQ(DecompressRTF(c.body, rtf), c.ok) << c.what;
    EXPECT_EQ(rtf, c.rtf) << c.what;
    EXPECT_LE(rtf.capacity(), 4096u) << c.what;
  }
}

TEST(MSGFileTest, AddressCheck) {
  // The cases accept a lone name and a dotted domain around one @. They reject empty text, a
  // missing local part or domain, a space, angle brackets, a slash path, a trailing semicolon and
  // quotes.
  const std::pair<const char*, bool> cases[] = {
      {"a@b", true},
      {"jane.doe@example.com", true},
      {"", false},
      {"@example.com", false},
      {"jane@", false},
      {"jane", false},
      {"jane doe@x.com", false},
      {"<jane@x.com>", false},
      {"/O=ORG/CN=x@y", false},
      {"jane@x.com;", false},
      {"\"j\"@x.com", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(CMSGFile::IsValidEmailAddress(text), valid) << text;
}

class MSGFileCraftedTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempFolder() + "/"; }

  // Each call writes a fresh file (m1.msg, m2.msg and so on), so messages read in one test never
  // overwrite each other. EXPECT rather than ASSERT lets a failed open still return the message
  // for the caller's own checks.
  CMSGFile Read(const std::vector<MessageElement>& root, bool expectOpen = true) {
    const std::string path = dir_ + "m" + std::to_string(++count_) + ".msg";
    WriteMessageFile(path, root);
    CMSGFile message;
    std::string error;
    EXPECT_EQ(message.Open(path, error), expectOpen) << error;
    return message;
  }

  std::string dir_;
  int count_ = 0;
};

// A FILETIME of that wall-clock time in the local zone (UTC in these tests).
std::uint64_t FileTime(int year, int month, int day, int hour, int minute, int second) {
  // Takes LocalTime's seconds, shifts them by the seconds between the FILETIME and Unix epochs,
  // and scales to 100-nanosecond ticks. A LocalTime result of 0 gives 116444736000000000.
  return (static_cast<std::uint64_t>(LocalTime(year, month, day, hour, minute, second)) + 11644473600ull) * 10000000ull;
}

TEST_F(MSGFileCraftedTest, DateTextSourcesInTheirOrder) {
  UtcZone utc;
  // The explicit length of 39 keeps a non-ASCII byte and a zero after the identifier, so reading
  // must stop at the identifier's own end. Its twelve digits 190305140322 appear in the first case
  // as 2019-03-05 14:03:22.
  const MessageElement submission =
      PropertyStream(0x0047, 0x0102, std::string("c=US;a= ;p=Org;l=HOST-190305140322Z-1\x80", 39));
  // With 71 as its year the identifier means 1971, which the second case shows is refused. The
  // Date header's text is then used exactly as written, and the earlier Received line is passed
  // over.
  const MessageElement oldSubmission = PropertyStream(0x0047, 0x0102, "l=HOST-710305140322Z-1");
  const MessageElement headers =
      UnicodeProperty(0x007D, "Received: x; 4 Feb 2020 10:00:00 +0000\r\nDate: Tue, 5 Feb 2020 11:12:13 -0500\r\n");
  struct Case {
    const char* what;
    std::vector<MessageElement> elements;
    const char* date;
  } cases[] = {
      {"submission identifier", {submission, headers}, "Tuesday, March 05, 2019 14:03:22"},
      {"year 1971 refused: headers", {oldSubmission, headers}, "5 Feb 2020 11:12:13 -0500"},
      {"submit times win, the later one last",
       {submission, headers,
        PropertiesStream(
            32, {{0x0040, 0x0039, FileTime(2020, 1, 1, 0, 0, 0)}, {0x0040, 0x004E, FileTime(2021, 6, 1, 8, 0, 0)}})},
       "Tuesday, June 01, 2021 08:00:00"},
      {"before 1900", {PropertiesStream(32, {{0x0040, 0x0039, 1}})}, "Thursday, January 01, 1970 00:00:00"},
      {"none", {UnicodeProperty(0x0037, "s")}, ""},
  };
  // Submit-time properties win over both the identifier and the headers; of the two given here,
  // the 2021 one is shown. A FILETIME of 1 tick, long before 1900, shows as the Unix epoch. A
  // message with none of these sources has an empty dateText.
  for (const Case& c : cases) EXPECT_EQ(Read(c.elements).dateText, c.date) << c.what;
}

TEST_F(MSGFileCraftedTest, SenderAddressAndCodePage) {
  // Big5 for "中文" in an 8-bit subject, the code page in the properties.
  const CMSGFile message = Read({
      PropertyStream(0x0037, 0x001E, "\xa4\xa4\xa4\xe5"),
      UnicodeProperty(0x0C1F, "not an address"),
      UnicodeProperty(0x3003, "first@example.com"),
      UnicodeProperty(0x403E, "@bad.com"),
      PropertiesStream(32, {{0x0003, 0x3FDE, 950}}),
  });
  // Code page 950 from the properties stream decodes the 8-bit subject bytes into UTF-8. The
  // 0x0C1F value fails the address check and is skipped, and 0x3003 supplies the sender because
  // the 0x403E value fails too.
  EXPECT_EQ(message.subject, "中文");
  EXPECT_EQ(message.senderEmailAddress, "first@example.com");
  // Without a code page property, byte 0xE9 decodes as é. Here the valid 0x403E address is taken
  // over the 0x3003 one.
  const CMSGFile western = Read({PropertyStream(0x0037, 0x001E, "caf\xe9"), UnicodeProperty(0x403E, "late@example.com"),
                                 UnicodeProperty(0x3003, "first@example.com")});
  EXPECT_EQ(western.subject, "café");
  EXPECT_EQ(western.senderEmailAddress, "late@example.com");
}

TEST_F(MSGFileCraftedTest, EmbeddedMessagesNamedPropertiesAndRecipients) {
  // The named-property storage holds its own body and RTF stream. The checks show neither reaches
  // the outer message: its body is the outer one and its compressedRtf stays empty.
  const CMSGFile message = Read({
      UnicodeProperty(0x1000, "outer body"),
      Storage("__nameid_version1.0", {UnicodeProperty(0x1000, "named"), PropertyStream(0x1009, 0x0102, "xxxx")}),
      Recipient(0, 1, "Ann", "ann@example.com"),
      Recipient(1, 2, "Bob", "bob@example.com"),
      MessageAttachment(
          0, {UnicodeProperty(0x0037, "inner"), PropertiesStream(24, {{0x0040, 0x0039, FileTime(2022, 2, 2, 2, 2, 2)}}),
              FileAttachment(0, "deep.txt", "deep data")}),
      PropertiesStream(32, {}),
  });
  EXPECT_EQ(message.plainBody, "outer body");
  EXPECT_TRUE(message.compressedRtf.empty());
  ASSERT_EQ(message.recipients.size(), 2u);
  EXPECT_EQ(message.recipients[1].recipientType, 2);
  EXPECT_EQ(message.recipients[1].emailAddress, "bob@example.com");
  ASSERT_EQ(message.attachments.size(), 1u);
  ASSERT_TRUE(message.attachments[0].embedded);
  const CMSGFile& inner = *message.attachments[0].embedded;
  EXPECT_FALSE(inner.topLevel);
  EXPECT_EQ(inner.subject, "inner");
  // The embedded message's properties stream has a 24-byte header, not the top level's 32. A date
  // is found only if the reader uses the smaller offset below the top level.
  EXPECT_NE(inner.dateText.find("2022"), std::string::npos) << "properties after a 24-byte header";
  ASSERT_EQ(inner.attachments.size(), 1u);
  std::string data;
  EXPECT_TRUE(inner.attachments[0].data.ReadAll(data));
  EXPECT_EQ(data, "deep data");
}

TEST_F(MSGFileCraftedTest, BadFilesFailWithTheirReason) {
  std::string error;
  CMSGFile message;
  // Plain text is refused with the exact storage error; a missing path only needs some error text.
  WriteFile(dir_ + "text.msg", "From: someone\r\n\r\nnot a compound file");
  EXPECT_FALSE(message.Open(dir_ + "text.msg", error));
  EXPECT_EQ(error, "This is not a valid storage file.");
  EXPECT_FALSE(message.Open(dir_ + "missing.msg", error));
  EXPECT_FALSE(error.empty());

  // A compound file of another kind is refused, not read as an empty message.
  WriteMessageFile(dir_ + "workbook.msg",
                   {Storage("Workbook", {{"Data", "x", {}, false}}), {"\x05SummaryInformation", "y", {}, false}});
  EXPECT_FALSE(message.Open(dir_ + "workbook.msg", error));
  EXPECT_EQ(error, "This storage file is not an Outlook message.");

  // Truncated at every 512-byte sector: no crash, and never a lie about
  // data that cannot be read whole.
  const std::string whole = ReadFile(std::string(TESSARIN_CORPUS) + "/msg/RtfSampleEmailWithAttachment.msg");
  // Tries prefixes of 0, 4608, 9216 and so on bytes. A cut file may fail to open. If it opens, any
  // attachment read in full must match its reported size, and RTF decompression only has to
  // return.
  for (std::size_t size = 0; size < whole.size(); size += 4096 + 512) {
    WriteFile(dir_ + "cut.msg", whole.substr(0, size));
    CMSGFile cut;
    if (!cut.Open(dir_ + "cut.msg", error)) continue;
    for (const CMSGFileAttachment& attachment : cut.attachments) {
      std::string data;
      if (attachment.data.ReadAll(data)) {
        EXPECT_EQ(data.size(), attachment.data.Size());
      }
    }
    std::string rtf;
    cut.DecompressRTF(rtf);
  }
}

// A message whose sector chains are broken is refused with the damage
// named: read on, it would lose its body or an attachment without a word.
TEST_F(MSGFileCraftedTest, BrokenSectorChainsAreRefusedWithTheDamage) {
  // The undamaged file is read first, so each failure below comes from the damage and not from the
  // message.
  const std::string body = std::string(2500, 'b');  // 5000 bytes: regular sectors
  const std::vector<MessageElement> message = {UnicodeProperty(0x0037, "broken"), UnicodeProperty(0x1000, body),
                                               FileAttachment(0, "big.bin", std::string(6000, 'a')),
                                               PropertiesStream(32, {})};
  EXPECT_EQ(Read(message).plainBody, body);
  struct Case {
    const char* what;
    const char* stream;
    CompoundDamage damage;
  } cases[] = {
      {"body chain loops", "__substg1.0_1000001F", CompoundDamage::CyclicChain},
      {"body size lies", "__substg1.0_1000001F", CompoundDamage::SizeLies},
      {"attachment chain loops", "__substg1.0_37010102", CompoundDamage::CyclicChain},
      {"attachment size lies", "__substg1.0_37010102", CompoundDamage::SizeLies},
  };
  // Each case writes the file anew before damaging one named stream, so damage never carries over
  // into the next case. The error must begin with the fixed damaged-file wording.
  for (const Case& c : cases) {
    const std::string path = dir_ + "damaged.msg";
    WriteMessageFile(path, message);
    DamageCompoundFile(path, c.stream, c.damage);
    CMSGFile damaged;
    std::string error;
    EXPECT_FALSE(damaged.Open(path, error)) << c.what;
    EXPECT_TRUE(error.starts_with("The message file is damaged: ")) << c.what << ": " << error;
  }
}

TEST_F(MSGFileCraftedTest, DeepNestingStopsAtItsLimit) {
  // Builds 201 levels: the innermost "level 200" is wrapped 200 times, each wrap one attachment
  // deeper. With kMaxNesting below 200, the reader must stop before the end.
  std::vector<MessageElement> message = {UnicodeProperty(0x0037, "level 200")};
  for (int level = 199; level >= 0; --level)
    message = {UnicodeProperty(0x0037, "level " + std::to_string(level)), MessageAttachment(0, std::move(message))};
  const CMSGFile top = Read(message);
  const CMSGFile* at = &top;
  int depth = 0;
  // Follows the first attachment while it is an embedded message. The depth reached must equal
  // kMaxNesting, and the message there keeps one attachment flagged embeddedTooDeep instead of a
  // parsed child.
  while (!at->attachments.empty() && at->attachments[0].embedded) {
    at = at->attachments[0].embedded.get();
    ++depth;
  }
  EXPECT_EQ(depth, CMSGFile::kMaxNesting);
  ASSERT_EQ(at->attachments.size(), 1u);
  EXPECT_TRUE(at->attachments[0].embeddedTooDeep);
}

}  // namespace
}  // namespace tessarin
