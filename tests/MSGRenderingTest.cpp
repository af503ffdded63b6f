// A message written as files: the header block in both forms, the body and
// attachment files and their names.
#include <gtest/gtest.h>

#include <filesystem>

#include "email/CMSGFile.h"
#include "email/ConvertMSGToFiles.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The text header opens with this rule and ends with it again before the body.
const std::string kRule = std::string(83, '_') + "\r\n\r\n";

// Aggregate order: an empty first field, then name, address and recipient type.
CMSGFileRecipient Person(int type, const std::string& name, const std::string& address) {
  return {"", name, address, type};
}

// In the headers expected below, recipient types 1, 2 and 3 fall under To, CC and neither, and the
// To recipient with no name and no address is left out. Attachment 1 has only a display name and
// attachment 2 only file names, which the two header forms treat differently.
CMSGFile Sample() {
  CMSGFile message;
  message.senderName = "Ann";
  message.senderEmailAddress = "ann@example.com";
  message.subject = "Budget {draft}";
  message.dateText = "Tuesday, March 05, 2019 14:03:22";
  message.displayTo = "Shown To";
  message.plainBody = "Body text";
  message.recipients = {Person(1, "Bob", "bob@example.com"), Person(2, "Cy", ""), Person(1, "Dee", "dee@example.com"),
                        Person(3, "Hidden", "bcc@example.com"), Person(1, "", "")};
  message.attachments.resize(2);
  message.attachments[0].displayName = "shown.pdf";
  message.attachments[1].longFileName = "long name.docx";
  message.attachments[1].fileName = "LONGNA~1.DOC";
  return message;
}

TEST(MSGRenderingTest, HeaderBlocks) {
  CMSGFile message = Sample();
  std::string text = "BODY";
  // The header goes before the existing text, which stays at the end as "BODY". The text form
  // labels the date "Sent:" and leaves Attachment 2 blank because it has no display name.
  message.RenderHeader(text, false);
  EXPECT_EQ(text, kRule +
                      "From: Ann [ann@example.com]\r\nTo: Bob [bob@example.com]; Dee [dee@example.com]\r\n"
                      "CC: Cy []\r\nSubject: Budget {draft}\r\nSent: Tuesday, March 05, 2019 14:03:22\r\n"
                      "Attachment 1: shown.pdf\r\nAttachment 2: \r\n" +
                      kRule + "BODY");

  std::string rtf = "{\\rtf1 x}";
  // The RTF form is a group placed before the existing document. It labels the date "Date:",
  // escapes the subject's braces, names Attachment 2 by its long file name and closes with a rule
  // of 100 underscores.
  message.RenderHeader(rtf, true);
  EXPECT_EQ(rtf,
            "{\\sectd\\pard\\plain\\fs18\\b\r\nFrom:\\b0\\tx1600\\tab Ann [ann@example.com]\\par\\pard\\b\r\n"
            "To:\\b0\\tx1600\\tab Bob [bob@example.com]; Dee [dee@example.com]\\par\\pard\\b\r\n"
            "CC:\\b0\\tx1600\\tab Cy []\\par\\pard\\b\r\n"
            "Subject:\\b0\\tx1600\\tab Budget \\{draft\\}\\par\\pard\\b\r\n"
            "Date:\\b0\\tx1600\\tab Tuesday, March 05, 2019 14:03:22\\par\\pard\r\n"
            "\\b\r\nAttachment 1:\\b0\\tx1600\\tab shown.pdf\\par\\pard\r\n"
            "\\b\r\nAttachment 2:\\b0\\tx1600\\tab long name.docx\\par\\pard\r\n"
            "\\b\r\n" +
                std::string(100, '_') + "\\par\\b0\r\n\\par\r\n\\par}{\\rtf1 x}");

  // Without To recipients the display-To text stands in; without CC the RTF
  // block has no CC line, the text block an empty one; non-ASCII survives
  // any reader's code page.
  message.recipients.clear();
  message.subject = "Überweisung €";
  message.attachments.clear();
  std::string plain;
  // GetMessageText builds the text header itself. With no recipients left, the To line falls back
  // to displayTo.
  EXPECT_TRUE(message.GetMessageText(plain));
  EXPECT_NE(plain.find("To: Shown To\r\nCC: \r\nSubject: Überweisung €\r\n"), std::string::npos) << plain;
  EXPECT_TRUE(plain.ends_with(kRule + "Body text"));
  std::string formatted;
  message.RenderHeader(formatted, true);
  EXPECT_EQ(formatted.find("CC:"), std::string::npos);
  EXPECT_NE(formatted.find("Subject:\\b0\\tx1600\\tab \\u220?berweisung \\u8364?\\par"), std::string::npos)
      << formatted;
}

class ConvertMSGToFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempFolder() + "/"; }

  // The message read back from a file made of the elements.
  CMSGFile Message(const std::vector<MessageElement>& elements) {
    // As in MSGFileCraftedTest::Read, each call writes its own numbered file, and the message is
    // returned even when the open fails.
    const std::string path = dir_ + "m" + std::to_string(++count_) + ".msg";
    WriteMessageFile(path, elements);
    CMSGFile message;
    std::string error;
    EXPECT_TRUE(message.Open(path, error)) << error;
    return message;
  }

  std::string dir_;
  int count_ = 0;
};

TEST_F(ConvertMSGToFilesTest, BodyFileNamesAndTheHeaderInTheRtf) {
  // All cases write into this one folder, so a second body with the same name gets a number: the
  // second empty-subject message becomes Unknown1.txt.
  const std::string out = dir_ + "out/";
  fs::create_directories(out);
  struct Case {
    std::string subject;
    std::string rtf;  // empty: no formatted body
    bool preferFormatted;
    std::string bodyFile;
    std::string bodyStart;
  } cases[] = {
      {"", "", true, "Unknown.txt", "\xEF\xBB\xBF" + kRule},
      {"", "", true, "Unknown1.txt", "\xEF\xBB\xBF" + kRule},
      {"Re: plan", "{\\rtf1{\\fonttbl}x}", true, "Re_ plan.rtf", "{\\rtf1{\\sectd\\pard"},
      {"Re: plan", "{\\rtf1{\\fonttbl}x}", false, "Re_ plan.txt", "\xEF\xBB\xBF" + kRule},
      {"short", "{}", true, "short.rtf", "{}"},
      {"no group", "{\\rtf1 plain}", true, "no group.rtf", "{\\rtf1 plain}"},
      {std::string(300, 's'), "", true, std::string(224, 's') + ".txt", "\xEF\xBB\xBF"},
  };
  // An empty subject gives "Unknown", a colon becomes an underscore, and a 300-character subject
  // is cut to 224 characters before the extension. Text bodies start with a UTF-8 byte-order mark
  // and the rule. A preferred RTF body gets the header group right after "{\rtf1", while "{}" and
  // "{\rtf1 plain}" are written unchanged.
  for (const Case& c : cases) {
    std::vector<MessageElement> elements = {UnicodeProperty(0x0037, c.subject), UnicodeProperty(0x1000, "body")};
    if (!c.rtf.empty()) elements.push_back(PropertyStream(0x1009, 0x0102, UncompressedRtfBody(c.rtf)));
    CMSGFile message = Message(elements);
    message.preferFormattedBody = c.preferFormatted;
    CMSGOutputFileEntry entry;
    std::vector<std::string> errors;
    ASSERT_TRUE(ConvertMSGToFiles(message, out, entry, errors)) << c.bodyFile;
    EXPECT_EQ(entry.path, out + c.bodyFile);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ReadFile(out + c.bodyFile).starts_with(c.bodyStart)) << c.bodyFile;
  }
  // An entry that has its path gets the body as its first child.
  CMSGOutputFileEntry entry{"already", {}};
  std::vector<std::string> errors;
  // Given an entry whose path is already set, the body's entry is added as a child instead of
  // replacing that path.
  ASSERT_TRUE(ConvertMSGToFiles(Message({UnicodeProperty(0x0037, "child")}), out, entry, errors));
  ASSERT_EQ(entry.children.size(), 1u);
  EXPECT_EQ(entry.children[0].path, out + "child.txt");
}

TEST_F(ConvertMSGToFilesTest, AttachmentsAndAttachedMessagesInOrder) {
  const std::string out = dir_ + "out/";
  fs::create_directories(out);
  // The file already there under an attachment's name is kept, and the attachment goes to
  // taken1.txt instead.
  WriteFile(out + "taken.txt", "earlier");
  CMSGFile message = Message({
      UnicodeProperty(0x0037, "outer"),
      FileAttachment(0, "taken.txt", "first"),
      MessageAttachment(1, {UnicodeProperty(0x0037, "inner"), FileAttachment(0, "deep.bin", "second")}),
      FileAttachment(2, "empty.txt", ""),
      FileAttachment(3, "third.txt", "third"),
      Storage("__attach_version1.0_#00000004",
              {UnicodeProperty(0x3707, "chart.xls"),
               Storage("__substg1.0_3701000D", {{"\x01Ole", "ole", {}, false}, {"Workbook", "cells", {}, false}})}),
  });
  CMSGOutputFileEntry entry;
  std::vector<std::string> errors;
  MSGWriteAllowance allowance;
  // Children follow attachment order. The embedded message yields its own body file, inner.txt,
  // and then its attachment. The zero-length attachment writes no file and gets no entry.
  ASSERT_TRUE(ConvertMSGToFiles(message, out, entry, errors, &allowance));
  std::vector<std::string> children;
  for (const CMSGOutputFileEntry& child : entry.children) children.push_back(child.path);
  EXPECT_EQ(children,
            (std::vector<std::string>{out + "taken1.txt", out + "inner.txt", out + "deep.bin", out + "third.txt"}));
  EXPECT_EQ(ReadFile(out + "taken.txt"), "earlier");
  EXPECT_EQ(ReadFile(out + "taken1.txt"), "first");
  EXPECT_EQ(ReadFile(out + "deep.bin"), "second");
  EXPECT_FALSE(fs::exists(out + "empty.txt"));
  // An embedded object is no message: left out, and said so.
  EXPECT_EQ(allowance.problems, std::vector<std::string>{"Not extracted: the attachment \"chart.xls\" is an embedded "
                                                         "object, neither a file nor a message."});

  std::string summary;
  // The summary lists every attachment with its size and MD5, the zero-length one included,
  // starting with the five bytes of the first.
  message.GetAttachmentSummary(summary);
  std::string first;
  MD5OfString("first", first);
  EXPECT_TRUE(summary.starts_with("Size: 5 MD5: " + first + "\r\nSize: 0 MD5: d41d8cd98f00b204e9800998ecf8427e\r\n"))
      << summary;

  // An allowance too small for an attachment keeps it out, and says so.
  const std::string small = dir_ + "small/";
  fs::create_directories(small);
  MSGWriteAllowance tight;
  // With 1000 bytes allowed, the 5000-byte attachment is refused by name and not written, while
  // the four-byte one still is. The total written stays within the allowance.
  tight.left = 1000;
  CMSGOutputFileEntry bounded;
  ASSERT_TRUE(ConvertMSGToFiles(
      Message({FileAttachment(0, "big.bin", std::string(5000, 'b')), FileAttachment(1, "fits.bin", "fits")}), small,
      bounded, errors, &tight));
  EXPECT_EQ(tight.refused, std::vector<std::string>{"big.bin"});
  EXPECT_FALSE(fs::exists(small + "big.bin"));
  EXPECT_EQ(ReadFile(small + "fits.bin"), "fits");
  EXPECT_LE(tight.written, 1000u);
}

}  // namespace
}  // namespace tessarin
