// What CEMLFile reads from messages: the corpus against Python's email
// package (tests/tools/eml_expected.py), the rendered header block, the
// date forms and hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "email/CEMLFile.h"
#include "email/MessageHeaderText.h"
#include "tests/support/RunProgram.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// Turns the table's backslash escapes back into characters: \n, \t and \r become control
// characters, any other escaped character stands for itself (so a doubled backslash gives one),
// and a lone backslash at the very end is kept as it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  return out;
}

// As the expected table writes bodies: no carriage returns, no trailing
// white space on lines or at the end.
std::string NormalBody(const std::string& body) {
  std::string out;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    // Carriage returns are removed anywhere in the line, not only at its end, because getline
    // splits on '\n' alone and CRLF bodies would otherwise keep one on every line.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    out += line + "\n";
  }
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// Joins with "; " and puts nothing before the first entry, e.g. {"a", "b"} gives "a; b"; an empty
// list gives an empty string.
std::string JoinList(const std::vector<std::string>& entries) {
  std::string joined;
  for (const std::string& entry : entries) joined += (joined.empty() ? "" : "; ") + entry;
  return joined;
}

// The keys are the field names of the table's second column; both bodies pass through NormalBody,
// so line-end and trailing-space differences never count as mismatches.
std::map<std::string, std::string> ValuesOf(const CEMLFile& message) {
  return {{"from-name", message.FromName()},
          {"from-address", message.FromAddress()},
          {"sender", message.SenderAddress()},
          {"to", JoinList(message.To())},
          {"cc", JoinList(message.CC())},
          {"bcc", JoinList(message.BCC())},
          {"subject", message.Subject()},
          {"date-gmt", message.GmtDate()},
          {"attachments", JoinList(message.AttachmentNames())},
          {"plain", NormalBody(message.PlainBody())},
          {"html", NormalBody(message.HtmlBody())}};
}

// Where this reader and Python's differ on purpose: file and field.
const std::map<std::pair<std::string, std::string>, std::string> kKnownDifferences = {
    // The boundary is not quoted and holds a '=': Python's reading stops
    // at the '=' and finds no part; GMime finds the text and HTML parts.
    {{"raw_email_bad_time.eml", "attachments"}, "unquoted boundary"},
    {{"raw_email_bad_time.eml", "plain"}, "unquoted boundary"},
    {{"raw_email_bad_time.eml", "html"}, "unquoted boundary"},
    // "addr (Mail Delivery System)": GMime takes the comment as the name,
    // as mail readers show it; Python drops it.
    {{"multi_address_bounce1.eml", "from-name"}, "comment as name"},
};

// Each table row is file, field and value separated by tabs; the value is everything after the
// second tab, so a raw tab inside it survives, and Unescape restores the escaped forms.
TEST(EmlReadingTest, CorpusReadsAsPythonEmailReadsIt) {
  std::ifstream table(std::string(TESSARIN_TEST_DATA) + "/eml/expected.tsv");
  ASSERT_TRUE(table) << "missing expected table";
  std::map<std::string, std::map<std::string, std::string>> expected;
  std::string line;
  while (std::getline(table, line)) {
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    // A row with fewer than two tabs stops the test: with no tab at all, first is npos, first + 1
    // wraps to 0, the second search finds nothing either, and second is npos.
    ASSERT_NE(second, std::string::npos) << line;
    expected[line.substr(0, first)][line.substr(first + 1, second - first - 1)] = Unescape(line.substr(second + 1));
  }
  const fs::path corpus = fs::path(TESSARIN_CORPUS) / "eml";
  std::size_t files = 0;
  // Expectations are looked up by file name, so the order in which the directory is walked does
  // not matter.
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    CEMLFile message;
    ASSERT_TRUE(message.Load(entry.path().string())) << message.LastError();
    ASSERT_TRUE(expected.count(name)) << "not in the expected table";
    ++files;
    for (const auto& [field, value] : ValuesOf(message)) {
      if (kKnownDifferences.count({name, field})) continue;
      // expected[name][field] inserts an empty string when the table has no row for the field, so
      // a missing row counts as expecting an empty value.
      EXPECT_EQ(value, expected[name][field]) << field;
    }
  }
  // Duplicate rows for one file collapse into one map entry, so this compares distinct file names
  // in the table with files read from the corpus.
  EXPECT_EQ(files, expected.size()) << "the table names files the corpus no longer has";
}

// Gives each test a fresh temporary folder; Write returns the full path so it can go straight to
// Load, and writing the same name again replaces the earlier file.
class EmlMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::MakeTempFolder() + "/"; }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    // Binary mode keeps the CRLF line ends of the test messages byte for byte.
    std::ofstream(dir_ + name, std::ios::binary) << content;
    return dir_ + name;
  }

  std::string dir_;
};

TEST_F(EmlMessageTest, MessageTextFollowsTheHeaderForms) {
  // TZ is pinned to UTC so that any local-time rendering is fixed while the cases run; it is unset
  // again at the end.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    const char* headers;
    const char* expected;
  };
  // The expected text puts a rule of 83 underscores and a blank line between the header block and
  // the body.
  const std::string separator = std::string(83, '_') + "\r\n\r\n";
  // In the first case the headers come out in the order From, Subject, To, Sent, and the +0100
  // offset is subtracted, so 14:09:25 becomes 13:09:25 GMT. The second case has no Date, so Sent
  // keeps only its space and empty brackets, the From line shows an empty name before the address,
  // and the encoded-word subject is expected as UTF-8.
  const Case cases[] = {
      // Two To recipients on two lines; no CC line without CC.
      {"From: Ann Lee <ann@example.com>\r\nTo: Bob <bob@example.com>, carl@example.com\r\n"
       "Subject: Hello\r\nDate: Tue, 01 Mar 2005 14:09:25 +0100\r\n",
       "From: Ann Lee <ann@example.com>\r\nSubject: Hello\r\nTo: Bob <bob@example.com>\r\ncarl@example.com\r\n"
       "Sent: Tue, 01 Mar 2005 13:09:25 GMT (Tue, 01 Mar 2005 13:09:25 GMT)\r\n"},
      // "CC:" directly followed by the entries.
      {"From: ann@example.com\r\nTo: bob@example.com\r\nCc: Dee <dee@example.com>\r\nSubject: =?UTF-8?B?w6TDtg==?=\r\n",
       "From:  <ann@example.com>\r\nSubject: \xC3\xA4\xC3\xB6\r\nTo: bob@example.com\r\nCC:Dee <dee@example.com>\r\n"
       "Sent:  ()\r\n"},
  };
  for (const Case& c : cases) {
    CEMLFile message;
    // Every case gets a blank line after its headers and the same one-line body, written under the
    // same file name, which replaces the previous case.
    ASSERT_TRUE(message.Load(Write("m.eml", std::string(c.headers) + "\r\nBody text\r\n")));
    std::string text;
    ASSERT_TRUE(message.GetMessageText(text));
    EXPECT_EQ(text, std::string(c.expected) + separator + "Body text\r\n");
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(EmlMessageTest, PropertyMapHasTheNineFieldsInOrder) {
  // Kolkata is UTC+05:30 all year, so the local forms are fixed. 23:30 at -0100 is 00:30 GMT on
  // the next day, crossing day, month and year, and adding five and a half hours gives 06:00
  // local.
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  CEMLFile message;
  ASSERT_TRUE(message.Load(Write("m.eml",
                                 "From: Ann <ann@example.com>\r\nSender: list@example.com\r\n"
                                 "To: a@example.com, B <b@example.com>\r\nCc: c@example.com\r\nBcc: d@example.com\r\n"
                                 "Subject: S\r\nDate: Sat, 31 Dec 2005 23:30:00 -0100\r\n"
                                 "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n"
                                 "Content-Type: text/plain\r\n\r\nhi\r\n--X\r\n"
                                 "Content-Type: application/octet-stream; name=a.bin\r\n\r\nabc\r\n--X--\r\n")));
  // The map starts with a stale entry to show that GetPropertyMap replaces the contents rather
  // than adding to them.
  CEMLFile::PropertyMap map{{"stale", "x"}};
  ASSERT_TRUE(message.GetPropertyMap(map));
  // To entries are joined by ";" with no space, unlike JoinList; Sender holds the From address
  // even though a Sender header is present; Attachments is a count, and only the octet-stream part
  // adds to it, not the text/plain body.
  const CEMLFile::PropertyMap expected = {{"To", "a@example.com;B <b@example.com>"},
                                          {"From", "ann@example.com"},
                                          {"Subject", "S"},
                                          {"CC", "c@example.com"},
                                          {"BCC", "d@example.com"},
                                          {"Date", "2006-01-01T06:00:00+05:30"},
                                          {"Date (GMT)", "Sun, 01 Jan 2006 00:30:00 GMT"},
                                          {"Sender", "ann@example.com"},
                                          {"Attachments", "1"}};
  EXPECT_EQ(map, expected);
  // SenderAddress still returns the Sender header itself, unlike the map's Sender entry.
  EXPECT_EQ(message.SenderAddress(), "list@example.com");
  EXPECT_EQ(message.LocalDate(), "Sun, 01 Jan 2006 06:00:00 +0530");
  unsetenv("TZ");
  tzset();
}

// Offsets are seconds east of GMT: -18000 is -05:00 and 20700 is +05:45. A zero offset prints as
// GMT in the RFC 822 form but as +00:00 in ISO 8601. In the last case, 05:44:59 local at +05:45
// means 23:59:59 UTC on the previous day.
TEST(MessageHeaderTextTest, DateForms) {
  struct Case {
    std::int64_t seconds;
    int offset;
    const char* rfc822;
    const char* iso;
  };
  const Case cases[] = {
      {0, 0, "Thu, 01 Jan 1970 00:00:00 GMT", "1970-01-01T00:00:00+00:00"},
      {951782400, -18000, "Mon, 28 Feb 2000 19:00:00 -0500", "2000-02-28T19:00:00-05:00"},
      {4102444799, 20700, "Fri, 01 Jan 2100 05:44:59 +0545", "2100-01-01T05:44:59+05:45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rfc822Date(c.seconds, c.offset), c.rfc822);
    EXPECT_EQ(Iso8601Timestamp(c.seconds, c.offset), c.iso);
  }
}

}  // namespace
}  // namespace tessarin
