/*
 * Tests CRegularExpression, a pattern object that must compile successfully before Match, Search,
 * FindAll, Groups or ReplaceAll return anything but false or empty. Compile works byte by byte,
 * while CompileUnicode treats subjects as UTF-8 with Unicode letters and case folding. Both use
 * multi-line anchors, and a leading ! makes Match return the opposite result. FindAll and
 * ReplaceAll scan the whole subject from a moving offset, so the cases check that empty matches
 * still advance by a whole character and that anchors refer to the whole subject.
 * BuildSearchPattern turns user search text and options into a compiled pattern.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/CRegularExpression.h"

namespace tessarin {
namespace {

using Strings = std::vector<std::string>;

// The second argument turns on case-insensitive matching, and multi-line mode lets ^ match just
// after the newline. With !, Pattern() returns the text without the prefix, and Match returns the
// opposite: "draft" searched from offset 1 finds no match, so the answer is true.
TEST(RegularExpressionTest, CompileOptionsAndNegation) {
  CRegularExpression re;
  EXPECT_FALSE(re.Match("abc"));  // not compiled
  ASSERT_TRUE(re.Compile("^b", false));
  EXPECT_TRUE(re.Match("a\nb"));  // multi-line
  EXPECT_FALSE(re.Match("a\nB"));
  ASSERT_TRUE(re.Compile("^b", true));
  EXPECT_TRUE(re.Match("a\nB"));

  ASSERT_TRUE(re.Compile("!draft", true));
  EXPECT_TRUE(re.IsNegated());
  EXPECT_EQ(re.Pattern(), "draft");
  EXPECT_FALSE(re.Match("Final DRAFT"));
  EXPECT_TRUE(re.Match("final"));
  EXPECT_TRUE(re.Match("draft", 1));  // not found from offset 1

  // With case folding É matches é, so the negated pattern answers false.
  ASSERT_TRUE(re.CompileUnicode("!^é", true));
  EXPECT_FALSE(re.Match("É"));
  EXPECT_TRUE(re.Match("e"));
}

// After a failed compile every query returns false or empty, ReplaceAll copies the subject
// unchanged into result, and negating a failed pattern does not turn false into true. A later
// successful compile clears the error text.
TEST(RegularExpressionTest, FailedCompileKeepsErrorAndAnswersFalse) {
  CRegularExpression re;
  EXPECT_FALSE(re.Compile("a(b", false));
  EXPECT_FALSE(re.ErrorText().empty());
  EXPECT_FALSE(re.Match("ab"));
  std::size_t position = 0;
  std::size_t length = 0;
  EXPECT_FALSE(re.Search("ab", 0, position, length));
  EXPECT_TRUE(re.FindAll("ab").empty());
  std::string result;
  EXPECT_FALSE(re.ReplaceAll("x", "ab", result));
  EXPECT_EQ(result, "ab");
  EXPECT_FALSE(re.Compile("!a(b", false));
  EXPECT_FALSE(re.Match("zzz"));  // negation of a failed pattern still answers false
  EXPECT_TRUE(re.Compile("ab", false));
  EXPECT_TRUE(re.ErrorText().empty());
}

// In byte mode \w does not match the two bytes of Ä, so FindAll returns only rger.
TEST(RegularExpressionTest, UnicodeModeKnowsNonAsciiLetters) {
  CRegularExpression re;
  ASSERT_TRUE(re.CompileUnicode("\\bstraße\\b", true));
  EXPECT_TRUE(re.Match("die STRASSE, die Straße hier"));
  EXPECT_FALSE(re.Match("Hauptstraße"));  // no word boundary before "straße"
  ASSERT_TRUE(re.CompileUnicode("\\w+", false));
  EXPECT_EQ(re.FindAll("Ärger über Öl"), (Strings{"Ärger", "über", "Öl"}));
  ASSERT_TRUE(re.Compile("\\w+", false));  // byte mode: ASCII word characters only
  EXPECT_EQ(re.FindAll("Ärger"), (Strings{"rger"}));
}

// Search reports the byte position and length of the first match at or after the offset. Offset 7
// is the end of the 7-byte subject and offset 8 lies past it; neither finds anything.
TEST(RegularExpressionTest, SearchFromOffset) {
  CRegularExpression re;
  ASSERT_TRUE(re.Compile("b+", false));
  std::size_t position = 0;
  std::size_t length = 0;
  ASSERT_TRUE(re.Search("abbcbbb", 0, position, length));
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(length, 2u);
  ASSERT_TRUE(re.Search("abbcbbb", 3, position, length));
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(re.Search("abbcbbb", 8, position, length));
  EXPECT_FALSE(re.Match("abbcbbb", 7));
}

// Empty matches are dropped, but the scan still moves on: for x* over axxbx it finds xx at 1,
// drops the empty match at 3 and finds x at 4. In Unicode mode that step is a whole character, so
// the two-byte é and three-byte € are never split. Matches do not overlap, so aa in five a's is
// found twice.
TEST(RegularExpressionTest, FindAllSkipsEmptyMatchesAndAlwaysAdvances) {
  struct Case {
    const char* pattern;
    bool unicode;
    const char* subject;
    Strings found;
  } cases[] = {
      {"\\d+", false, "a1b22c333", {"1", "22", "333"}},
      {"x*", false, "axxbx", {"xx", "x"}},
      {"", false, "abc", {}},
      {"(?=b)", false, "bbb", {}},
      {"é*", true, "aéé€é", {"éé", "é"}},
      {"^", true, "a\nb", {}},
      {"aa", false, "aaaaa", {"aa", "aa"}},
  };
  for (const Case& c : cases) {
    CRegularExpression re;
    ASSERT_TRUE(c.unicode ? re.CompileUnicode(c.pattern, false) : re.Compile(c.pattern, false));
    EXPECT_EQ(re.FindAll(c.subject), c.found) << c.pattern << " / " << c.subject;
  }
}

// Groups returns the captures of the first match without group 0. An optional group that did not
// take part gives an empty string when a later group matched, but trailing unmatched groups are
// left off, as the bob@test case shows.
TEST(RegularExpressionTest, GroupsOfFirstMatch) {
  CRegularExpression re;
  ASSERT_TRUE(re.Compile("(\\w+)@(\\w+)(\\.(org))?", false));
  EXPECT_EQ(re.Groups("mail ann@example.org, bob@test"), (Strings{"ann", "example", ".org", "org"}));
  EXPECT_EQ(re.Groups("only bob@test"), (Strings{"bob", "test"}));
  EXPECT_TRUE(re.Groups("nobody").empty());
  ASSERT_TRUE(re.Compile("(a)?(b)", false));
  EXPECT_EQ(re.Groups("b"), (Strings{"", "b"}));
}

// With 120 groups only 99 captures come back; together with group 0 that makes 100 match pairs.
TEST(RegularExpressionTest, ManyGroupsAreCutAtTheOffsetVector) {
  std::string pattern;
  for (int i = 0; i < 120; ++i) pattern += "(a)";
  CRegularExpression re;
  ASSERT_TRUE(re.Compile(pattern, false));
  EXPECT_EQ(re.Groups(std::string(120, 'a')).size(), 99u);
}

TEST(RegularExpressionTest, ReplaceAllTemplates) {
  struct Case {
    const char* pattern;
    const char* replaceTemplate;
    const char* subject;
    const char* result;
  } cases[] = {
      {"(\\w+)@(\\w+)", "\\1>", "x ann@host y", "x ANN y"},
      {"(\\w+)@(\\w+)", "\\2< at \\1", "mail ANN@HOST", "mail host at ANN"},
      {"(\\w+)@(\\w+)", "[\\0]", "a@b c@d", "[a@b] [c@d]"},
      {"b", "\\n\\r\\t\\\\\\q", "abc", "a\n\r\t\\qc"},
      {"(é)", "\\1>", "café", "cafÉ"},
      {"x", "\\9", "axb", "ab"},  // missing group inserts nothing
      {"(o)", "0\\1>0", "foo", "f0O00O0"},
      {"end", "\\", "the end", "the \\"},
  };
  for (const Case& c : cases) {
    CRegularExpression re;
    ASSERT_TRUE(re.CompileUnicode(c.pattern, false));
    std::string result;
    EXPECT_TRUE(re.ReplaceAll(c.replaceTemplate, c.subject, result)) << c.pattern;
    EXPECT_EQ(result, c.result) << c.pattern << " / " << c.replaceTemplate;
  }
}

// With no match ReplaceAll returns false and copies the subject unchanged.
TEST(RegularExpressionTest, ReplaceAllEdgeCases) {
  CRegularExpression re;
  std::string result;
  ASSERT_TRUE(re.Compile("z", false));
  EXPECT_FALSE(re.ReplaceAll("y", "abc", result));
  EXPECT_EQ(result, "abc");

  // Traced over axb: the empty match at 0 gives -, a is copied, x becomes -, the empty match
  // before b gives -, b is copied, and the empty match at the end gives -.
  ASSERT_TRUE(re.Compile("x*", false));
  EXPECT_TRUE(re.ReplaceAll("-", "axb", result));
  EXPECT_EQ(result, "-a--b-");

  ASSERT_TRUE(re.CompileUnicode("", false));
  EXPECT_TRUE(re.ReplaceAll("|", "é€", result));
  EXPECT_EQ(result, "|é|€|");

  // "^" anchors at line starts of the whole subject, not of each rest.
  ASSERT_TRUE(re.Compile("^a", false));
  EXPECT_TRUE(re.ReplaceAll("X", "aaa\naa", result));
  EXPECT_EQ(result, "Xaa\nXa");

  ASSERT_TRUE(re.Compile("name: (.*)", false));
  // Commas inside inserted group text become &#44;, while the comma written in the template stays
  // literal.
  re.SetEncodeCommas(true);
  EXPECT_TRUE(re.ReplaceAll("\"\\1\",", "name: Doe, Jane", result));
  EXPECT_EQ(result, "\"Doe&#44; Jane\",");
}

// Bytes that are not valid UTF-8 are matched one at a time instead of failing the whole match. The
// dot takes the lone 0xE9 byte, so b\xe9d is found at byte 2 with length 3. The bytes around the
// match pass through ReplaceAll unchanged.
TEST(RegularExpressionTest, InvalidUtf8SubjectIsMatchedSafely) {
  CRegularExpression re;
  ASSERT_TRUE(re.CompileUnicode("b.d", false));
  const std::string subject =
      "a\xff"
      "b\xe9"
      "d\xc3";
  EXPECT_TRUE(re.Match(subject));
  std::size_t position = 0;
  std::size_t length = 0;
  ASSERT_TRUE(re.Search(subject, 0, position, length));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(re.FindAll(subject), (Strings{"b\xe9"
                                          "d"}));
  std::string result;
  ASSERT_TRUE(re.ReplaceAll("[\\0]", subject, result));
  EXPECT_EQ(result,
            "a\xff[b\xe9"
            "d]\xc3");

  ASSERT_TRUE(re.CompileUnicode("", false));
  EXPECT_TRUE(re.ReplaceAll("-", "\xff\xfe", result));
  EXPECT_EQ(result, "-\xff-\xfe-");
  // An offset inside a character finds nothing rather than misreading it.
  ASSERT_TRUE(re.CompileUnicode("\\w", false));
  EXPECT_FALSE(re.Search("é", 1, position, length));
}

// Unless isPattern is true, every special character in the text is escaped. wholeWords adds word
// boundaries, and matchCase decides whether case counts. A leading ! is literal in plain text but
// negates a pattern, so !x matches abc.
TEST(RegularExpressionTest, SearchPatternBuilder) {
  struct Case {
    const char* text;
    bool isPattern;
    bool matchCase;
    bool wholeWords;
    const char* subject;
    bool matches;
  } cases[] = {
      {"a.b", false, false, false, "a.b", true},
      {"a.b", false, false, false, "axb", false},
      {"a.b", true, false, false, "axb", true},
      {"[x](y){2}|^$*+?:\\", false, true, false, "[x](y){2}|^$*+?:\\", true},
      {"Total", false, false, false, "TOTAL", true},
      {"Total", false, true, false, "TOTAL", false},
      {"cat", false, false, true, "a cat.", true},
      {"cat", false, false, true, "concatenate", false},
      {"für", false, false, true, "Grüße für dich", true},
      {"!important", false, false, false, "this is !important", true},
      {"!important", false, false, false, "nothing here", false},
      {"!x", true, false, false, "abc", true},
  };
  for (const Case& c : cases) {
    CRegularExpression re;
    ASSERT_TRUE(re.BuildSearchPattern(c.text, c.isPattern, c.matchCase, c.wholeWords)) << c.text;
    EXPECT_EQ(re.Match(c.subject), c.matches) << c.text << " in " << c.subject;
  }
}

// After the move the compiled pattern still works in its new place in the vector.
TEST(RegularExpressionTest, MovedExpressionKeepsPattern) {
  CRegularExpression re;
  ASSERT_TRUE(re.Compile("a+", false));
  std::vector<CRegularExpression> list;
  list.push_back(std::move(re));
  EXPECT_TRUE(list[0].Match("baa"));
}

}  // namespace
}  // namespace tessarin
