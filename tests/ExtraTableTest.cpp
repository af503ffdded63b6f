/*
 * Checks ExtraTableImpl's conversions between UTF-8 text and PDF text strings: a single byte per
 * character in PDFDocEncoding when every character has a code there, otherwise UTF-16BE led by the
 * FE FF byte-order mark. The tests pin a set of single-byte codes, run all 256 byte values through
 * a round trip, force UTF-16 for text that has no codes or that would read back as a mark, and
 * feed ill-formed UTF-8 and UTF-16 to the separate UTF-16BE helpers, which must always give the
 * same three-byte replacement.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/services/ExtraTableImpl.h"

namespace {

using tessarin::app::ExtraTableImpl;

// static_cast<char> keeps codes above 0x7F as their byte values even where char is signed.
std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(ExtraTable, PdfDocEncodingDecodesItsOwnCodes) {
  ExtraTableImpl extra;
  const std::pair<int, const char*> cases[] = {
      {0x18, "\xcb\x98"},     {0x1F, "\xcb\x9c"},     {0x41, "A"},
      {0x80, "\xe2\x80\xa2"}, {0x84, "\xe2\x80\x94"}, {0x8A, "\xe2\x88\x92"},
      {0x92, "\xe2\x84\xa2"}, {0x93, "\xef\xac\x81"}, {0x9E, "\xc5\xbe"},
      {0xA0, "\xe2\x82\xac"}, {0xA9, "\xc2\xa9"},     {0xE9, "\xc3\xa9"},
      {0xFF, "\xc3\xbf"},
  };
  for (const auto& [code, utf8] : cases) EXPECT_EQ(extra.TextFromPDText(Byte(code)), utf8) << std::hex << code;
}

TEST(ExtraTable, EveryDefinedPdfDocCodeRoundTrips) {
  ExtraTableImpl extra;
  for (int code = 0; code < 256; ++code) {
    // Undefined codes cannot come back as a single byte, so their text must be written as UTF-16;
    // either way, reading the result back must give the same text.
    bool undefined =
        (code < 0x18 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0x7F || code == 0x9F || code == 0xAD;
    std::string text = "x" + extra.TextFromPDText(Byte(code));
    std::string back = extra.PDTextFromText(text);
    if (undefined)
      EXPECT_EQ(back.substr(0, 2), "\xFE\xFF") << std::hex << code;
    else
      EXPECT_EQ(back, "x" + Byte(code)) << std::hex << code;
    EXPECT_EQ(extra.TextFromPDText(back), text) << std::hex << code;
  }
}

TEST(ExtraTable, TextOutsidePdfDocEncodingBecomesUtf16) {
  ExtraTableImpl extra;
  const char* texts[] = {
      "\xe4\xb8\xad",  // CJK
      "a\xc2\xa0"
      "b",  // no-break space: 0xA0 is the euro sign there
      "\xc3\xbe\xc3\xbf"
      "x",  // "þÿ" would read as a byte-order mark
      "\xc3\xaf\xc2\xbb\xc2\xbf"
      "x",  // so would "ï»¿" (UTF-8 mark)
  };
  for (const char* text : texts) {
    std::string bytes = extra.PDTextFromText(text);
    EXPECT_EQ(bytes.substr(0, 2), "\xFE\xFF") << text;
    EXPECT_EQ(extra.TextFromPDText(bytes), text);
  }
  // Characters that have PDFDocEncoding codes stay one byte each, so no mark is added.
  EXPECT_EQ(extra.PDTextFromText("plain \xe2\x80\x94 \xe2\x82\xac"), "plain \x84 \xA0");
  // Empty text gives empty bytes here, while UTF16BEFromText on empty text still gives the
  // two-byte mark.
  EXPECT_EQ(extra.PDTextFromText(""), "");
}

TEST(ExtraTable, Utf16SurrogatesAndIllFormedInput) {
  ExtraTableImpl extra;
  // A character beyond 16 bits becomes a surrogate pair after the mark, and reading it back
  // restores the four UTF-8 bytes.
  EXPECT_EQ(extra.UTF16BEFromText("A\xf0\x9f\x98\x80"), std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8));
  EXPECT_EQ(extra.TextFromUTF16BE(std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8)), "A\xf0\x9f\x98\x80");
  // The input has no leading FE FF, yet it is still read as UTF-16BE; the highest surrogate pair
  // gives the four-byte UTF-8 maximum.
  EXPECT_EQ(extra.TextFromUTF16BE(std::string("\xDB\xFF\xDF\xFF", 4)), "\xf4\x8f\xbf\xbf");
  EXPECT_EQ(extra.UTF16BEFromText(""), "\xFE\xFF");
  // A high surrogate followed by an ordinary unit gives one replacement, and the unit after it is
  // still decoded.
  EXPECT_EQ(extra.TextFromUTF16BE(std::string("\xD8\x3D\x00\x41", 4)),
            "\xef\xbf\xbd"
            "A");
  EXPECT_EQ(extra.TextFromUTF16BE(std::string("\xDE\x00", 2)), "\xef\xbf\xbd");
  // An odd trailing byte becomes a replacement after the unit decoded before it.
  EXPECT_EQ(extra.TextFromUTF16BE(std::string("\x00\x41\x00", 3)), "A\xef\xbf\xbd");
  // Overlong, surrogate, stray continuation and too-large UTF-8.
  for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\x80", "\xf4\x90\x80\x80"})
    EXPECT_EQ(extra.TextFromUTF16BE(extra.UTF16BEFromText(bad)).substr(0, 3), "\xef\xbf\xbd") << bad;
}

TEST(ExtraTable, PdfTextReaderDropsLanguageEscapesAndReadsUtf8Marks) {
  ExtraTableImpl extra;
  // Inside UTF-16 text, a 0x1B escape opens a language tag that the next 0x1B closes; both escapes
  // and the tag between them are dropped.
  std::string tagged("\xFE\xFF\x00\x1B\x00\x65\x00\x6E\x00\x1B\x00\x48\x00\x69", 14);
  EXPECT_EQ(extra.TextFromPDText(tagged), "Hi");
  // A leading UTF-8 mark makes the rest read as UTF-8, and the mark itself is dropped rather than
  // taken as PDFDocEncoding bytes.
  EXPECT_EQ(extra.TextFromPDText("\xEF\xBB\xBF\xc3\xa9"), "\xc3\xa9");
}

}  // namespace
