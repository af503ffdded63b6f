// How deep markup nests, counted without recursion, and the converter that
// refuses markup nested past its limit instead of overflowing the stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/convert/MarkupDepth.h"
#include "app/convert/MuPdfConverter.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// Concatenates times copies of part; zero copies give "".
std::string Repeat(const std::string& part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Nested(2) gives "<div><div>deep</div></div>", two levels deep.
std::string Nested(std::size_t depth) { return Repeat("<div>", depth) + "deep" + Repeat("</div>", depth); }

struct DepthCase {
  const char* name;
  std::string markup;
  std::size_t depth;
};

// Names a failing case by its name instead of printing markup that can run to tens of thousands of
// characters.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class MarkupDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(MarkupDepthTest, CountsAsTheParserNests) {
  EXPECT_EQ(app::MarkupDepth(GetParam().markup), GetParam().depth);
}

// Void and self-closed tags add no level. Each new p or li closes the last one, so 5000 of them
// stay at depth 2. td and th close their siblings under tr. Comments, script text and attribute
// values hold no tags. An end tag closes what opened inside it. Stray end tags and a lone < count
// for nothing, and names match in any case. Counting stops one past kMaxMarkupDepth.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupDepthTest,
    ::testing::Values(
        DepthCase{"Plain", "<html><body><p>text</p></body></html>", 3},
        DepthCase{"VoidAndSelfClosed", "<div><br><img src=x><hr/><span/>x</div>", 1},
        DepthCase{"UnclosedParagraphsAndItems", Repeat("<p>para", 5000) + "</p><ul>" + Repeat("<li>item", 5000) + "</ul>",
                  2},
        DepthCase{"TableCells", "<table>" + Repeat("<tr><td>a<td>b<th>c", 3000) + "</table>", 3},
        DepthCase{"TagsInCommentsScriptsAndQuotes",
                  "<div><!-- <div><div> --><script>if (a<b) x='<div><div>';</script><a title=\"<b><i>\">x</a></div>",
                  2},
        DepthCase{"EndTagClosesWhatOpenedAfterIt", "<div><b><i>x</div><div>y</div>", 3},
        DepthCase{"StrayEndTagsAndLoneAngles", "</span></div>a < b <div>1 <2</div>", 1},
        DepthCase{"CaseOfNames", "<DIV><Div><div>x</DIV></div></div>", 3},
        DepthCase{"DeepStopsPastTheLimit", Nested(10000), app::kMaxMarkupDepth + 1}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// Ten thousand nested elements: refused with a reason, no PDF left behind,
// and the process still standing. Markup at the limit still converts.
TEST(MarkupConverterTest, DeepMarkupIsRefusedAndShallowConverts) {
  const std::string folder = testing::MakeTempFolder();
  app::MuPdfConverter converter;
  // Both HTML and SVG, each 10,000 levels deep, must be refused with the nesting message and leave
  // no output file.
  for (const char* extension : {"html", "svg"}) {
    const bool svg = std::string(extension) == "svg";
    const std::string source = folder + "/deep." + extension;
    testing::WriteFile(source, svg ? "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" +
                                         Repeat("<g>", 10000) + Repeat("</g>", 10000) + "</svg>"
                                   : Nested(10000));
    std::string error;
    EXPECT_FALSE(converter.ConvertMarkup(source, folder + "/deep.pdf", error)) << extension;
    EXPECT_TRUE(testing::Contains(error, "nests more than 1000 levels deep")) << error;
    EXPECT_FALSE(fs::exists(folder + "/deep.pdf"));
  }
  const std::string shallow = folder + "/shallow.html";
  // Markup ten levels under the limit must still convert, so the limit does not refuse ordinary
  // deep markup.
  testing::WriteFile(shallow, Nested(app::kMaxMarkupDepth - 10));
  std::string error;
  EXPECT_TRUE(converter.ConvertMarkup(shallow, folder + "/shallow.pdf", error)) << error;
}

// A message whose HTML body nests 10,000 levels: eml-portfolio names it as
// not converted and ends cleanly, its work folder gone; the other message
// is in the portfolio.
TEST(MarkupConverterTest, DeepHtmlMessageFailsCleanlyInEmlPortfolio) {
  const std::string folder = testing::MakeTempFolder();
  const std::string headers =
      "From: Ann Lee <ann@example.com>\r\nTo: bob@example.com\r\nDate: Tue, 01 Mar 2005 14:09:25 +0100\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n";
  testing::WriteFile(folder + "/in/deep.eml", headers + "Subject: deep\r\n\r\n<html><body>" + Nested(10000) +
                                                 "</body></html>\r\n");
  testing::WriteFile(folder + "/in/plain.eml", headers + "Subject: plain\r\n\r\n<p>fine</p>\r\n");
  // The two messages share headers and differ only in subject and body. The run must end with exit
  // code 3, name deep.eml in its output, still write the portfolio and remove its work folder.
  const testing::ProgramResult result = testing::RunTessarin(
      {"--yes", "eml-portfolio", "-o", folder + "/out/P.pdf", folder + "/in"}, {{"TESSARIN_OPENER", "true"}});
  EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
  EXPECT_TRUE(testing::Contains(result.out + result.err, "deep.eml")) << result.out << result.err;
  EXPECT_TRUE(fs::exists(folder + "/out/P.pdf"));
  EXPECT_FALSE(fs::exists(folder + "/out/P (work)"));
}

}  // namespace
}  // namespace tessarin
