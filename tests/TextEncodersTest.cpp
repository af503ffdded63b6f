/*
 * Table-driven checks of the text helpers: each case feeds one input through XmlEncode,
 * HtmlEncode, UrlEncode, CsvEncode or CollapseBlankLines and compares it with the exact expected
 * bytes, including control characters, ill-formed UTF-8 and empty input. Split, CompareLogical,
 * NaturalSort and the UTF-8 case mappings are checked on small fixed inputs. CompareLogical is
 * called in both argument orders, so its sign must flip when the arguments swap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/TextEncoders.h"

namespace tessarin {
namespace {

using Strings = std::vector<std::string>;

// One input and the exact output expected for it; the input is streamed into the failure message,
// so a failing row names itself.
struct EncodeCase {
  std::string input;
  std::string expected;
};

TEST(TextEncodersTest, XmlEncode) {
  // XML encoding escapes the five markup characters and folds curly quotes and the dash to ASCII.
  // CR, LF and even vertical tab become character references (VT as &#13;), while tab is kept.
  // Other control bytes, NUL, U+FFFE and ill-formed bytes are dropped, astral characters are kept,
  // and an already escaped & is escaped again.
  const EncodeCase cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"\"q\" \u201Cq\u201D", "&quot;q&quot; &quot;q&quot;"},
      {"it's \u2019", "it&apos;s &apos;"},
      {"a\u2014b", "a-b"},
      {"1\r\n2\v3\t4", "1&#13;&#10;2&#13;3\t4"},
      {std::string("x\x01y\0z", 6) + "\uFFFE\U0001F600", "xyz\U0001F600"},
      {"bad\xff\xc3 byte", "bad byte"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(XmlEncode(c.input), c.expected) << c.input;
}

TEST(TextEncodersTest, HtmlEncode) {
  // HTML encoding keeps letters of any script, digits, space and the punctuation listed in the
  // third row, and writes everything else as a decimal reference. A character beyond the BMP gives
  // one reference per UTF-16 unit, and an ill-formed byte gives 65533.
  const EncodeCase cases[] = {
      {"€", "&#8364;"},
      {"Ä ß 名 9", "Ä ß 名 9"},
      {"?,!+-[]. \"'():", "?,!+-[]. \"'():"},
      {"<a href=x>&</a>", "&#60;a href&#61;x&#62;&#38;&#60;&#47;a&#62;"},
      {"line\nnext", "line&#10;next"},
      {"\U0001F600", "&#55357;&#56832;"},  // two UTF-16 units
      {"a\xffz", "a&#65533;z"},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(HtmlEncode(c.input), c.expected) << c.input;
}

TEST(TextEncodersTest, UrlEncode) {
  // Space, '-', '~', '%' and bytes that do not pass through become lowercase %xx. 'é' and the
  // curly quotes pass through as they are, while '€' is escaped byte by byte, and a lone bad byte
  // becomes %ff.
  const EncodeCase cases[] = {
      {"My File (1).pdf", "My%20File%20(1).pdf"},
      {",+;/?:@=#&._$*'()", ",+;/?:@=#&._$*'()"},
      {"a-b~c%d", "a%2db%7ec%25d"},
      {"Café", "Café"},
      {"€ \u201Cq\u201D", "%e2%82%ac%20\u201Cq\u201D"},
      {"x\xff", "x%ff"},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(UrlEncode(c.input), c.expected) << c.input;
}

TEST(TextEncodersTest, CsvEncode) {
  // A field is quoted only when it holds a comma or a quote, and inner quotes are doubled. CR and
  // LF each become one space, so "two\r\nlines" gets two spaces.
  const EncodeCase cases[] = {
      {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\r\nlines", "two  lines"},
      {"", ""},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(CsvEncode(c.input), c.expected) << c.input;
}

TEST(TextEncodersTest, CollapseBlankLines) {
  // Every kind of break becomes one CR, and lines that are empty or hold only spaces and tabs are
  // dropped, including those at either end. Spaces inside a kept line stay.
  const EncodeCase cases[] = {
      {"a\r\n\r\n \t\r\nb", "a\rb"},  {"\n\n  a\n\rb  \n\n", "  a\rb  "},
      {"a\rb\nc\r\nd", "a\rb\rc\rd"}, {" \t\n\r\n", ""},
      {"single", "single"},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(CollapseBlankLines(c.input), c.expected) << c.input;
}

TEST(TextEncodersTest, SplitSkipsEmptyPieces) {
  // Any character of the second argument separates, and the empty pieces left by adjacent, leading
  // or trailing separators are dropped.
  EXPECT_EQ(Split(";a;;b,c;", ";,"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(Split("abc", ";"), (Strings{"abc"}));
  EXPECT_TRUE(Split(";;", ";").empty());
  EXPECT_TRUE(Split("", ";").empty());
}

TEST(TextEncodersTest, CompareLogicalOrdersDigitRunsByValue) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"file2", "file10", -1}, {"file10", "file9", 1},
      {"File1", "file1", 0},   {"a007", "a7", 0},
      {"9a", "10", -1},        {"abc", "abd", -1},
      {"abc", "ab", 1},        {"x100000000000000000001", "x100000000000000000002", -1},
      {"Äpfel", "äpfel", 0},   {"2 b", "2 a", 1},
  };
  for (const Case& c : cases) {
    const int result = CompareLogical(c.a, c.b);
    // (x > 0) - (x < 0) reduces any int to -1, 0 or 1, so only the sign is checked.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    const int reverse = CompareLogical(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(TextEncodersTest, NaturalSortBothWays) {
  Strings list{"page10.tif", "Page2.tif", "page1.tif", "page2.tif"};
  // Page2 and page2 compare equal and keep their input order in both directions, as the expected
  // lists show.
  NaturalSort(list);
  EXPECT_EQ(list, (Strings{"page1.tif", "Page2.tif", "page2.tif", "page10.tif"}));
  NaturalSort(list, false);
  EXPECT_EQ(list, (Strings{"page10.tif", "Page2.tif", "page2.tif", "page1.tif"}));
}

TEST(TextEncodersTest, UnicodeCaseMapping) {
  // Upper-casing maps é and ÿ but leaves ß unchanged, and an ill-formed byte passes through
  // untouched.
  EXPECT_EQ(ToUpperUtf8("straße é ÿ abc"), "STRAßE É Ÿ ABC");
  EXPECT_EQ(ToLowerUtf8("ÄÖÜ XYZ"), "äöü xyz");
  EXPECT_EQ(ToUpperUtf8("a\xff"), "A\xff");
}

}  // namespace
}  // namespace tessarin
