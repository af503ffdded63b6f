// "tessarin eml-portfolio" run as a user would: the portfolio it writes, its
// items and fields, the embedded attachments, the failure list and the exit
// status; hostile messages; no contact with servers an HTML body names.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "email/CEMLFile.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

// Encodes data as base64 in 3-byte groups, padding a short last group with '=': one leftover byte
// gives two digits and "==", two give three digits and "=". Output wraps with CRLF so every full
// line is 76 digits, as MIME bodies expect.
std::string Base64(const std::string& data) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // n is how many real bytes this group has, 1 to 3; only the last group can have fewer than 3.
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t v = 0;
    // Packs the group into the low 24 bits of v, shifting in zero for missing bytes; the unsigned
    // char cast keeps bytes above 0x7F from sign-extending into v.
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    // Digit k takes bits 18-6k down, most significant first; emitting a digit only while k <= n
    // gives n+1 digits for n bytes, then '=' for the rest.
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    if (out.size() % 78 == 76) out += "\r\n";
  }
  return out;
}

// The fixed seed gives the same bytes on every run, so a failed comparison can be reproduced. The
// bytes cover the whole 0-255 range, including zero, CR and LF, which only survive through the
// base64 path.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Wraps parts in a multipart/mixed message with boundary "B" and fixed From, To and Date headers.
// Each caller header must end in CRLF (or headers may be empty) because they are pasted in front
// of MIME-Version. The closing "--B--" delimiter is added here, so parts must come from Part to
// match.
std::string Message(const std::string& headers, const std::string& parts) {
  return "From: Ann Lee <ann@example.com>\r\nTo: bob@example.com\r\nDate: Tue, 01 Mar 2005 14:09:25 +0100\r\n" +
         headers + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n" + parts + "--B--\r\n";
}

// Builds one body part: the delimiter line, the part headers (each ending in CRLF), the blank line
// that ends the headers, and the body. The trailing CRLF keeps the next delimiter on a line of its
// own.
std::string Part(const std::string& headers, const std::string& body) {
  return "--B\r\n" + headers + "\r\n" + body + "\r\n";
}

// Each test gets its own temporary root_. Messages are written under root_/in, Build writes
// root_/out/P.pdf, and Items extracts below root_/x. TearDown removes the whole tree.
class EmlPortfolioCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::MakeTempFolder();
    in_ = root_ + "/in";
    // Only the input folder is made here; root_/out is left for the command to create, and later
    // tests count its entries.
    fs::create_directories(in_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the program as a child process. The answer flag comes first and decides the overwrite
  // question: "--yes" replaces an existing output, "--no" refuses. Inputs may be message files or
  // folders. TZ is pinned to UTC so dates rendered by the child do not depend on the machine's
  // zone.
  ProgramResult Build(const std::vector<std::string>& inputs, const std::string& answer = "--yes") {
    std::vector<std::string> arguments = {answer, "eml-portfolio", "-o", root_ + "/out/P.pdf"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return RunTessarin(arguments, {{"TZ", "UTC"}});
  }

  // The items of the portfolio with their own attachments as children,
  // extracted below root_/x.
  std::vector<CEmbeddedFileInfo> Items(const std::string& portfolio) {
    // Called before the document is opened; unlike Build, the extraction below runs inside this
    // test process.
    testing::UseRealHost();
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.Open(portfolio));
    std::vector<CEmbeddedFileInfo> list;
    // Each call gets a new numbered folder (x/0/, x/1/, ...), so a test that reads several
    // portfolios never mixes files from earlier extractions.
    const std::string folder = root_ + "/x/" + std::to_string(extractions_++) + "/";
    fs::create_directories(folder);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void. A failed extraction therefore still returns whatever list was filled.
    EXPECT_TRUE(doc.ExtractAllAttachments(folder, true, list));
    return list;
  }

  std::string root_;
  std::string in_;
  int extractions_ = 0;
};

// Searches one level of the list only, not the children. It returns the first item with that name,
// or nullptr; callers ASSERT on the result before dereferencing it. The pointer points into list
// and is valid only while that vector lives unchanged.
const CEmbeddedFileInfo* Find(const std::vector<CEmbeddedFileInfo>& list, const std::string& name) {
  for (const CEmbeddedFileInfo& item : list)
    if (item.name == name) return &item;
  return nullptr;
}

TEST_F(EmlPortfolioCommandTest, CorpusBecomesOneItemPerMessage) {
  // lexically_normal removes dot segments from the joined path without touching the file system.
  const std::string corpus = (fs::path(TESSARIN_CORPUS) / "eml").lexically_normal().string();
  // A folder as input: each message file found in it should become one item.
  ProgramResult result = Build({corpus});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string output = root_ + "/out/P.pdf";
  // 2>&1 folds qpdf's warnings into the searched text; the phrase only appears when the whole file
  // parsed.
  EXPECT_NE(CommandOutput("qpdf --check '" + output + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::vector<CEmbeddedFileInfo> items = Items(output);
  EXPECT_EQ(items.size(), 19u);
  // Messages without a body to render (an attachment alone, or a header
  // that swallowed the HTML) are items too: their header block and
  // attachment list, with the attachments embedded.
  for (const char* name : {"attachment_only_email.pdf", "attachment_with_quoted_filename.pdf", "bad_date_header.pdf",
                           "japanese_attachment_long_name.pdf"})
    EXPECT_NE(Find(items, name), nullptr) << name;
  // This item has no rendered body. Its one child must be the message's attachment, and its page
  // must still show the header block and the attachment list.
  const CEmbeddedFileInfo* scanOnly = Find(items, "attachment_only_email.pdf");
  ASSERT_NE(scanOnly, nullptr);
  ASSERT_EQ(scanOnly->children.size(), 1u);
  EXPECT_EQ(scanOnly->children[0].name, "blah.gz");
  // "-" makes pdftotext write to stdout, and UTF-8 output lets non-ASCII text be matched byte for
  // byte against the literals.
  const std::string scanOnlyText = CommandOutput("pdftotext -enc UTF-8 '" + scanOnly->path + "' -");
  EXPECT_NE(scanOnlyText.find("From: Ryan Finnie <rfinnie@domain.dom>"), std::string::npos) << scanOnlyText;
  EXPECT_NE(scanOnlyText.find("Attachment 1: blah.gz"), std::string::npos) << scanOnlyText;
  // Nothing of the work folder is left beside the output.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/out"), fs::directory_iterator()), 1);

  // The fields carry decoded header values; "Sender" repeats "From".
  const CEmbeddedFileInfo* korean = Find(items, "raw_email.pdf");
  // Absent headers give empty fields, not missing ones: CC and BCC are "". Attachments is a count
  // rendered as text. The date appears twice, once in ISO form with +00:00 and once in RFC form as
  // GMT.
  ASSERT_NE(korean, nullptr);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"From", "jamis@37signals.com"},
      {"To", "willard15georgina@jamis.backpackit.com"},
      {"Subject", "NOTE: \xED\x95\x9C\xEA\xB5\xAD\xEB\xA7\x90\xEB\xA1\x9C \xED\x95\x98\xEB\x8A\x94 \xEA\xB2\x83"},
      {"Date", "2005-05-02T22:07:05+00:00"},
      {"CC", ""},
      {"BCC", ""},
      {"Sender", "jamis@37signals.com"},
      {"Attachments", "0"},
      {"Date (GMT)", "Mon, 02 May 2005 22:07:05 GMT"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(korean->Metadata(field), value) << field;
  // The portfolio shows the nine fields in order and sorts on "From".
  const std::string json = CommandOutput("qpdf --json=2 --json-key=qpdf '" + output + "'");
  for (const auto& [field, value] : expected)
    EXPECT_NE(json.find("\"/N\": \"u:" + field + "\""), std::string::npos) << field;
  EXPECT_NE(json.find("\"/S\": \"u:From\""), std::string::npos);

  // Japanese, Korean and Cyrillic bodies are readable text.
  struct Readable {
    const char* item;
    const char* text;
  };
  // Each entry pairs an item with UTF-8 text that must appear in its extracted text; one item may
  // appear twice, once for its body and once for its Subject header line.
  for (const Readable& r :
       {Readable{"japanese_iso_2022.pdf", "\xE3\x81\x99\xE3\x81\xBF\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"},
        Readable{"japanese_iso_2022.pdf", "Subject: \xE3\x81\xBE\xE3\x81\xBF\xE3\x82\x80"},
        Readable{"japanese_shift_jis.pdf", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"},
        Readable{"raw_email.pdf", "\xEC\x9A\xB0\xEB\xA6\xAC\xEB\x8A\x94"}}) {
    const CEmbeddedFileInfo* item = Find(items, r.item);
    ASSERT_NE(item, nullptr) << r.item;
    EXPECT_NE(CommandOutput("pdftotext -enc UTF-8 '" + item->path + "' -").find(r.text), std::string::npos) << r.item;
  }

  // An attached message becomes a PDF that carries its own attachment.
  const CEmbeddedFileInfo* forwarding = Find(items, "attachment_message_rfc822.pdf");
  ASSERT_NE(forwarding, nullptr);
  ASSERT_EQ(forwarding->children.size(), 1u);
  EXPECT_EQ(forwarding->children[0].name, "ForwardedMessage.pdf");
  EXPECT_EQ(forwarding->children[0].description, "ForwardedMessage.eml");
  ASSERT_EQ(forwarding->children[0].children.size(), 1u);
  EXPECT_EQ(forwarding->children[0].children[0].name, "broken.pdf");
}

TEST_F(EmlPortfolioCommandTest, AttachmentsAreEmbeddedByteForByte) {
  // 300000 bytes make 100000 groups and 400000 digits, so the attachment spans over five thousand
  // wrapped base64 lines.
  const std::string binary = RandomBytes(300000);
  const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";  // windows-1251
  // The headers exercise an RFC 2047 encoded-word Subject, an RFC 2231 filename* with
  // percent-encoded UTF-8, and a custom bounce header. The notes part uses a quoted-printable soft
  // break: "=\r\n" is removed, so "caf=C3=A9=\r\nline" decodes to "caf", the bytes C3 A9 and then
  // "line" on one line, as checked below.
  WriteFile(
      in_ + "/a.eml",
      Message("Subject: =?UTF-8?Q?Pr=C3=BCfung?=\r\nCc: Dee <dee@example.com>\r\n"
              "CKX-Bounce-Address: bounce@example.com\r\nSender: list@example.com\r\n",
              Part("Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n", cyrillic) +
                  Part("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.bin\r\n",
                       Base64(binary)) +
                  Part("Content-Type: text/plain; name=\"notes.txt\"\r\nContent-Disposition: attachment\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n",
                       "caf=C3=A9=\r\nline")));
  ProgramResult result = Build({in_ + "/a.eml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<CEmbeddedFileInfo> items = Items(root_ + "/out/P.pdf");
  ASSERT_EQ(items.size(), 1u);
  // The literal is split because a hex escape consumes every following hex digit: "\xBCfung" would
  // read as the escape \xBCf, which is out of range for char.
  EXPECT_EQ(items[0].Metadata("Subject"),
            "Pr\xC3\xBC"
            "fung");
  EXPECT_EQ(items[0].Metadata("CC"), "Dee <dee@example.com>");
  // Only two children: the windows-1251 text/plain part has no disposition and becomes the body,
  // not an attachment.
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[0].name, "r\xC3\xA9sum\xC3\xA9.bin");
  EXPECT_EQ(ReadFile(items[0].children[0].path), binary);
  EXPECT_EQ(ReadFile(items[0].children[1].path), "caf\xC3\xA9line");
  // The message's own document information; "Sender" is the bounce address.
  CAcrobatDoc message;
  ASSERT_TRUE(message.Open(items[0].path));
  const std::vector<std::pair<std::string, std::string>> info = {{"To", "bob@example.com"},
                                                                 {"From", "ann@example.com"},
                                                                 {"Sender", "bounce@example.com"},
                                                                 {"Subject",
                                                                  "Pr\xC3\xBC"
                                                                  "fung"},
                                                                 {"CC", "Dee <dee@example.com>"},
                                                                 {"Date", "Tue, 01 Mar 2005 13:09:25 GMT"},
                                                                 {"Attachments", "2"}};
  for (const auto& [key, value] : info) {
    // A fresh string on each pass means a key the document lacks compares as empty, not as the
    // previous value.
    std::string read;
    message.GetInfoText(key, read);
    EXPECT_EQ(read, value) << key;
  }
  EXPECT_EQ(items[0].Metadata("Sender"), "ann@example.com");
  // The body must reach the PDF converted from windows-1251, and the header block writes "CC:"
  // with no space. Attachments are numbered from 1 in message order.
  const std::string text = CommandOutput("pdftotext -enc UTF-8 '" + items[0].path + "' -");
  EXPECT_NE(text.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"), std::string::npos)
      << text;
  EXPECT_NE(text.find("CC:Dee <dee@example.com>"), std::string::npos) << text;
  EXPECT_NE(text.find("Attachment 2: notes.txt"), std::string::npos) << text;
}

TEST_F(EmlPortfolioCommandTest, ExitStatusAndOverwriteRules) {
  const std::string good = in_ + "/good.eml";
  WriteFile(good, Message("Subject: ok\r\n", Part("Content-Type: text/plain\r\n", "hello")));
  // Not a message at all: no header to read.
  const std::string unreadable = in_ + "/empty.eml";
  // An empty file has no header to read, so it can only end in the failure list.
  WriteFile(unreadable, "");
  const std::string output = root_ + "/out/P.pdf";

  // Exit status 1: nothing was converted. No output-derived ".keep" file may be left behind.
  EXPECT_EQ(Build({unreadable}).exitCode, 1);
  EXPECT_FALSE(fs::exists(output + ".keep"));
  ProgramResult first = Build({good});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(fs::exists(output));
  // An existing output is replaced only when the question is answered yes.
  WriteFile(output, "mine");
  // Exit status 2: the overwrite was refused. The question and the answer are echoed to stdout,
  // and the file is left as it was.
  ProgramResult refused = Build({good}, "--no");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.out.find("P.pdf already exists.\nDo you want to replace it? No"), std::string::npos) << refused.out;
  EXPECT_EQ(ReadFile(output), "mine");
  // Exit status 3: some inputs failed but the others were converted. The old file is replaced by a
  // portfolio holding only the good message.
  ProgramResult replaced = Build({good, unreadable}, "--yes");
  EXPECT_EQ(replaced.exitCode, 3) << replaced.err;
  EXPECT_NE(ReadFile(output), "mine");
  EXPECT_EQ(Items(output).size(), 1u);
  // A folder without messages: nothing could be done.
  fs::create_directories(root_ + "/none");
  EXPECT_EQ(Build({root_ + "/none"}).exitCode, 1);
  // -o naming a folder keeps the proposed name.
  ProgramResult folder = RunTessarin({"--yes", "eml-portfolio", "-o", root_ + "/out/Folder/", good});
  EXPECT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_TRUE(fs::exists(root_ + "/out/Folder/PDF Portfolio from EML Files.pdf"));
}

// Mail that carries only a scan has no body: its item is the header block
// and the attachment list, with the attachments embedded.
TEST_F(EmlPortfolioCommandTest, MessageWithoutBodyIsItsHeaderBlockWithAttachments) {
  // Only compared byte for byte after extraction, so a minimal PDF header is enough.
  const std::string pdf = "%PDF-1.4\n% a scan\n";
  // The PNG part has neither a name nor a disposition, yet it still counts as the second
  // attachment.
  WriteFile(in_ + "/scan.eml",
            Message("Subject: Scan from the copier\r\n",
                    Part("Content-Type: application/pdf; name=\"scan.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                         "Content-Disposition: attachment; filename=\"scan.pdf\"\r\n",
                         Base64(pdf)) +
                        Part("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n",
                             Base64(testing::MakePng(4, 4)))));
  ProgramResult result = Build({in_ + "/scan.eml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<CEmbeddedFileInfo> items = Items(root_ + "/out/P.pdf");
  ASSERT_EQ(items.size(), 1u);
  // The item is named after the input file, scan.eml becoming scan.pdf, the same way names.eml
  // becomes names.pdf later on.
  EXPECT_EQ(items[0].name, "scan.pdf");
  EXPECT_EQ(items[0].Metadata("Subject"), "Scan from the copier");
  EXPECT_EQ(items[0].Metadata("Attachments"), "2");
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(ReadFile(items[0].children[0].path), pdf);
  // An unnamed attachment gets a name from its position, 2, with a .bin extension despite its
  // image/png type.
  EXPECT_EQ(items[0].children[1].name, "attachment2.bin");
  EXPECT_EQ(ReadFile(items[0].children[1].path), testing::MakePng(4, 4));
  const std::string text = CommandOutput("pdftotext -enc UTF-8 '" + items[0].path + "' -");
  for (const char* line : {"From: Ann Lee <ann@example.com>", "Subject: Scan from the copier", "To: bob@example.com",
                           "Attachment 1: scan.pdf", "Attachment 2: attachment2.bin", "________"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Thousands of attachments, many of one name: every one is embedded under a
// name of its own. (Adding them is linear; bench/README.md has the timings.)
TEST_F(EmlPortfolioCommandTest, ThousandsOfAttachmentsAreAllEmbedded) {
  const int count = 2000;
  std::string parts = Part("Content-Type: text/plain\r\n", "See the attachments.");
  for (int i = 0; i < count; ++i) {
    // Odd i give 1000 parts all named scan.pdf, and even i give 1000 distinct page names. Unique
    // names for all 2000 therefore mean scan.pdf plus scan_1.pdf through scan_999.pdf, checked
    // below.
    const std::string name = i % 2 ? "scan.pdf" : "page" + std::to_string(i) + ".txt";
    parts += Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name +
                      "\"\r\n",
                  "attachment " + std::to_string(i));
  }
  WriteFile(in_ + "/many.eml", Message("Subject: many\r\n", parts));
  ProgramResult result = Build({in_ + "/many.eml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<CEmbeddedFileInfo> items = Items(root_ + "/out/P.pdf");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].children.size(), static_cast<std::size_t>(count));
  // Listed in key order ("Doc", "Doc1", "Doc10", ...), not in the message's.
  std::set<std::string> names;
  std::set<std::string> contents;
  for (const CEmbeddedFileInfo& child : items[0].children) {
    names.insert(child.name);
    contents.insert(ReadFile(child.path));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_TRUE(contents.count("attachment " + std::to_string(i))) << i;
  EXPECT_TRUE(names.count("scan.pdf") && names.count("scan_1.pdf") && names.count("scan_999.pdf"));
  // Stored in key order, where a sorted search finds them.
  std::vector<std::string> keys;
  // qpdf prints one "key -> name" line per attachment; the key is the part before the arrow.
  std::istringstream listing(CommandOutput("qpdf --list-attachments '" + items[0].path + "' 2>&1"));
  for (std::string line; std::getline(listing, line);)
    if (const std::size_t arrow = line.find(" -> "); arrow != std::string::npos) keys.push_back(line.substr(0, arrow));
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(count));
  // std::string ordering is byte order, the order a PDF name tree must keep for a sorted search to
  // find keys.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Keys run Doc, Doc1 ... Doc1999, 2000 in all, and Doc1999 holds part i = 1999, so keys are
  // assigned in message order. qpdf prints the raw bytes, so the comparison is exact.
  EXPECT_EQ(CommandOutput("qpdf --show-attachment=Doc1999 '" + items[0].path + "'"), "attachment 1999");
}

// An interrupt stops between messages, as closing the progress window does:
// the portfolio is saved with the messages done, and the work folder goes.
TEST_F(EmlPortfolioCommandTest, InterruptSavesWhatWasDone) {
  // 300 messages keep the run going long enough to interrupt it partway; the four-digit names sort
  // the same as their numbers.
  const int inputs = 300;
  for (int i = 0; i < inputs; ++i)
    WriteFile(in_ + "/m" + std::to_string(1000 + i) + ".eml",
              Message("Subject: " + std::to_string(i) + "\r\n", Part("Content-Type: text/plain\r\n", "text")));
  // The work folder sits beside the output and is named after it; its entries show how far the
  // child has got.
  const std::string work = root_ + "/out/P (work)";
  bool signalled = false;
  // The callback receives the child's pid while the child runs, and polls every 5 ms for up to 60
  // seconds.
  ProgramResult result = RunTessarin({"--yes", "eml-portfolio", "-o", root_ + "/out/P.pdf", in_}, {}, [&](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      std::size_t made = 0;
      // The error_code forms make a folder not yet created or already removed count as zero
      // entries instead of throwing.
      for (fs::directory_iterator it(work, error), end; !error && it != end; it.increment(error)) ++made;
      // Three entries in the work folder mean work is under way, so some messages are done when
      // SIGINT arrives.
      if (made >= 3) {
        signalled = kill(pid, SIGINT) == 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // signalled stays false if the deadline passed or kill failed, and the later checks would mean
  // nothing then.
  ASSERT_TRUE(signalled) << result.err;
  // 130 is 128 plus SIGINT's number 2, the usual status for a process stopped by an interrupt.
  EXPECT_EQ(result.exitCode, 130) << result.err;
  const std::size_t done = Items(root_ + "/out/P.pdf").size();
  EXPECT_GE(done, 2u);
  EXPECT_LT(done, static_cast<std::size_t>(inputs));
  EXPECT_FALSE(fs::exists(work));
}

// Hostile messages end with the failure list or an item, never a crash, and
// write nothing outside the output's folder.
TEST_F(EmlPortfolioCommandTest, HostileMessagesStayInsideTheirFolder) {
  const std::string text = Part("Content-Type: text/plain\r\n", "body");
  // Each message attacks a different path: attachment names that climb out, are absolute, are
  // "..", hold control bytes or are 10000 characters long; a message cut off inside a base64 part;
  // multipart without a boundary; raw 8-bit header bytes with an unknown charset; UTF-7; a lone
  // non-text part; an empty file.
  std::vector<std::pair<std::string, std::string>> messages = {
      {"names.eml",
       Message("",
               text + Part("Content-Disposition: attachment; filename=\"../../escaped.txt\"\r\n", "a") +
                   Part("Content-Disposition: attachment; filename=\"/tmp/absolute.txt\"\r\n", "b") +
                   Part("Content-Disposition: attachment; filename=\"..\"\r\n", "c") +
                   Part("Content-Disposition: attachment; filename=\"ctl\x01\x1f\x7f.txt\"\r\n", "d") +
                   Part("Content-Disposition: attachment; filename=\"" + std::string(10000, 'n') + ".txt\"\r\n", "e"))},
      {"truncated.eml", Message("", text).substr(0, 200) + "\r\n--B\r\nContent-Type: application/pdf\r\n"
                                                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLj"},
      {"noboundary.eml",
       "From: a@example.com\r\nContent-Type: multipart/mixed\r\n\r\n--X\r\n\r\nbody text\r\n--X--\r\n"},
      {"charset.eml",
       "From: a@example.com\r\nSubject: \xE4\xF6\xFC \xFF\r\nContent-Type: text/plain; charset=x-unknown\r\n"
       "\r\n\xE4\xF6\xFC text\r\n"},
      {"utf7.eml", "From: a@example.com\r\nContent-Type: text/plain; charset=utf-7\r\n\r\nHi Mom -+Jjo--!\r\n"},
      {"neither.eml", "From: a@example.com\r\nContent-Type: application/x-thing\r\n\r\nbinary"},
      {"empty.eml", ""},
  };
  // Messages attached inside each other, deeper than converted.
  std::string chain = "From: a@example.com\r\n\r\nbottom\r\n";
  // Each pass wraps the previous message as a message/rfc822 part of a new one, giving 12 levels
  // above the bottom message.
  for (int level = 0; level < 12; ++level)
    chain = Message("Subject: level " + std::to_string(level) + "\r\n",
                    Part("Content-Type: text/plain\r\n", "text") + Part("Content-Type: message/rfc822\r\n", chain));
  messages.emplace_back("chain.eml", chain);
  for (const auto& [name, content] : messages) WriteFile(in_ + "/" + name, content);
  // The immediately invoked lambda snapshots every path under root_ before the run, so the
  // snapshot can be const.
  const std::set<std::string> before = [this] {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) paths.insert(entry.path().string());
    return paths;
  }();
  ProgramResult result = Build({in_});
  // Status 3: the empty file fails and the others still become items.
  ASSERT_EQ(result.exitCode, 3) << result.err;
  // A message whose only part is an attachment is its header block.
  EXPECT_EQ(result.err.find(in_ + "/neither.eml"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(in_ + "/empty.eml"), std::string::npos) << result.err;
  // Any path new since the snapshot must start with the output path (rfind at 0 is a prefix test)
  // or be the out folder itself. /tmp lies outside root_, so it is checked separately after the
  // loop.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string path = entry.path().string();
    if (!before.count(path)) {
      EXPECT_TRUE(path.rfind(root_ + "/out/P.pdf", 0) == 0 || path == root_ + "/out") << path << " was written";
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
  const std::vector<CEmbeddedFileInfo> items = Items(root_ + "/out/P.pdf");
  const CEmbeddedFileInfo* names = Find(items, "names.pdf");
  ASSERT_NE(names, nullptr);
  // All five hostile attachments are still embedded, under names without a slash and shorter than
  // 256 bytes.
  ASSERT_EQ(names->children.size(), 5u);
  for (const CEmbeddedFileInfo& child : names->children) {
    EXPECT_EQ(child.name.find('/'), std::string::npos) << child.name;
    EXPECT_LT(child.name.size(), 256u);
  }
  // Each attached message is a PDF down to the depth bound; the one below
  // it stays a message file.
  const CEmbeddedFileInfo* level = Find(items, "chain.pdf");
  int pdfLevels = 0;
  // Walks down while a level has exactly one .pdf child, counting the nested message PDFs below
  // chain.pdf.
  while (level && level->children.size() == 1 && level->children[0].name.ends_with(".pdf")) {
    level = &level->children[0];
    ++pdfLevels;
  }
  EXPECT_EQ(pdfLevels, CEMLFile::kMaxMessageDepth - 1);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->children.size(), 1u);
  // The message below the depth bound is embedded as it was, as an .eml file.
  EXPECT_TRUE(level->children[0].name.ends_with(".eml")) << level->children[0].name;
  const CEmbeddedFileInfo* utf7 = Find(items, "utf7.pdf");
  ASSERT_NE(utf7, nullptr);
  // "+Jjo-" is a UTF-7 shifted sequence and must come out as the three UTF-8 bytes searched for.
  // The "-" before it and after it stays literal text.
  EXPECT_NE(CommandOutput("pdftotext -enc UTF-8 '" + utf7->path + "' -").find("Hi Mom -\xE2\x98\xBA-!"),
            std::string::npos);
}

TEST_F(EmlPortfolioCommandTest, HtmlBodiesLoadNothingFromServers) {
  testing::LocalHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The body asks for remote content in every common way: a stylesheet, an external script, an
  // img, an iframe, an object and a script-written img. The only image it may load is the cid:
  // one, which names the part whose Content-ID is <pic@here>.
  const std::string html = "<html><head><link rel=stylesheet href=\"" + server.Url("/style.css") + "\"><script src=\"" +
                           server.Url("/script.js") +
                           "\"></script></head><body>"
                           "<p>Inline <img src=\"cid:pic@here\"> and remote <img src=\"" +
                           server.Url("/remote.png") + "\"></p><iframe src=\"" + server.Url("/frame.html") +
                           "\"></iframe><object data=\"" + server.Url("/object") +
                           "\"></object>"
                           "<script>document.write('<img src=" +
                           server.Url("/scripted.png") +
                           ">')</script>"
                           "</body></html>";
  WriteFile(in_ + "/html.eml",
            "From: a@example.com\r\nSubject: html\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n" +
                Part("Content-Type: text/html; charset=utf-8\r\n", html) +
                Part("Content-Type: image/png\r\nContent-ID: <pic@here>\r\nContent-Transfer-Encoding: base64\r\n",
                     Base64(testing::MakePng(4, 4))) +
                "--B--\r\n");
  ProgramResult result = Build({in_ + "/html.eml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // gtest evaluates the streamed message only when the expectation fails, so front() is never
  // called on an empty list.
  EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
  // The inline image was unpacked beside the body and drawn.
  const std::vector<CEmbeddedFileInfo> items = Items(root_ + "/out/P.pdf");
  ASSERT_EQ(items.size(), 1u);
  // pdfimages -list prints one row per image with type "image", so finding it shows the cid: image
  // was drawn.
  EXPECT_NE(CommandOutput("pdfimages -list '" + items[0].path + "'").find(" image "), std::string::npos);
  // A live server proves the empty request list means nothing was fetched, not that the server had
  // stopped.
  EXPECT_TRUE(server.Probe("/alive"));
}

}  // namespace
}  // namespace tessarin
