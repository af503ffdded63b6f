// "tessarin watermark" end to end: where the default stamp lands, text in
// other scripts, files that cannot be stamped, and stamping again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::PageWord;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

using testing::Contains;

// Points per millimetre: PDF user space has 72 points to the inch and an inch is 25.4 mm, so 10 mm
// comes to about 28.35 points.
constexpr double kMillimetre = 72 / 25.4;

// Each test works in its own temporary folder, which has an "out" subfolder for stamped copies.
class WatermarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeTempFolder();
    fs::create_directories(folder_ + "/out");
  }

  // Every run gets "--yes" and "watermark" before the given arguments. The XDG variables point
  // configuration, data and documents into the test folder, so no real user settings are read or
  // written.
  ProgramResult Watermark(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--yes", "watermark"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunTessarin(all, {{"XDG_CONFIG_HOME", folder_ + "/config"},
                             {"XDG_DATA_HOME", folder_ + "/data"},
                             {"XDG_DOCUMENTS_DIR", folder_ + "/documents"},
                             {"TESSARIN_OPENER", "true"}});
  }

  // Writes a generated PDF with the given page count, every page carrying the given rotation, into
  // the test folder and returns its path.
  std::string Input(const std::string& name, int pages, int rotate = 0) {
    const std::string path = folder_ + "/" + name;
    WriteFile(path, testing::PagesPdf(pages, rotate));
    return path;
  }

  std::string folder_;
};

// Answers the first word on the page whose text matches exactly. When none matches it answers an
// empty PageWord, so callers check its text before trusting its coordinates.
PageWord WordOn(const std::string& pdf, int page, const std::string& text) {
  for (const PageWord& word : testing::PageWords(pdf, page))
    if (word.text == text) return word;
  return {};
}

TEST_F(WatermarkTest, DefaultsPutNameAndCounterInTheLowerLeftCorner) {
  const std::string first = Input("first.pdf", 2);
  const std::string turned = Input("turned.pdf", 1, 90);
  const std::string before = ReadFile(first);
  // Both inputs go to one run, so they share one counter: the first file is stamped 000001 and the
  // second 000002.
  const ProgramResult result = Watermark({"-o", folder_ + "/out", first, turned});
  ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err + result.out, "Total files processed: 2.")) << result.err;
  // Output goes to a separate folder, so the input must stay byte for byte as it was.
  EXPECT_EQ(ReadFile(first), before);

  const std::string stamped = folder_ + "/out/first.pdf";
  for (int page = 1; page <= 2; ++page) {
    const PageWord name = WordOn(stamped, page, "first.pdf");
    const PageWord counter = WordOn(stamped, page, "000001");
    ASSERT_EQ(name.text, "first.pdf") << page;
    ASSERT_EQ(counter.text, "000001") << page;
    // The left edge should sit 18 mm in: 18 × 2.835 ≈ 51.0 points, give or take half a point.
    EXPECT_NEAR(name.xMin, 18 * kMillimetre, 0.5);
    // Word coordinates grow downward on a page 792 points tall, so 792 - yMax is the gap from the
    // word's bottom to the page's bottom edge, expected to be 10 mm ≈ 28.3 points.
    EXPECT_NEAR(792 - name.yMax, 10 * kMillimetre, 1);
    // The word box should be about 1.12 times a 10-point size: 11.2 ± 0.6 points.
    EXPECT_NEAR(name.yMax - name.yMin, 10 * 1.12, 0.6);
    // The counter shares the name's line and follows it to the right.
    EXPECT_NEAR(counter.yMax, name.yMax, 0.01);
    EXPECT_GT(counter.xMin, name.xMax);
  }
  // The second file's page is shown turned: the stamp follows what is shown.
  const PageWord second = WordOn(folder_ + "/out/turned.pdf", 1, "000002");
  ASSERT_EQ(second.text, "000002");
  // Turned 90 degrees, the shown page is 612 points tall, so the bottom margin is measured from
  // 612 rather than 792.
  EXPECT_NEAR(612 - second.yMax, 10 * kMillimetre, 1);
  // qpdf writes the file uncompressed so its fill-colour operators can be grepped; the stamp is
  // expected to be filled black.
  const std::string content = CommandOutput("qpdf --qdf --object-streams=disable '" + stamped + "' - | grep -a ' rg'");
  EXPECT_TRUE(Contains(content, "0 0 0 rg")) << content;
  const std::string fonts = CommandOutput("pdffonts '" + stamped + "'");
  EXPECT_TRUE(Contains(fonts, "LiberationSans")) << fonts;
  // In pdffonts the last three columns are embedded, subset and Unicode map. Identity-H with all
  // three set to yes means the glyphs are embedded and the text can be extracted.
  EXPECT_TRUE(Contains(fonts, "Identity-H       yes yes yes")) << fonts;
}

// Cyrillic and Arabic come out as themselves: embedded glyphs, shaped and
// in reading order for poppler, in display order for MuPDF's own reading.
TEST_F(WatermarkTest, TextOutsideWinAnsiIsDrawnAsItself) {
  const std::string input = Input("doc.pdf", 1);
  // The one-page input turns {NumPages} into "1", which is the trailing 1 in the expected drawn
  // text.
  const ProgramResult result =
      Watermark({"-o", folder_ + "/out", "--text=Ключ مرحبا {NumPages}", "--font=Arial", input});
  ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  const std::string stamped = folder_ + "/out/doc.pdf";
  const std::string text = CommandOutput("pdftotext '" + stamped + "' -");
  EXPECT_TRUE(Contains(text, "Ключ")) << text;
  EXPECT_TRUE(Contains(text, "مرحبا")) << text;
  // A '?' in the extracted text would mean a character that could not be encoded.
  EXPECT_FALSE(Contains(text, "?")) << text;
  const std::string stext = CommandOutput("mutool draw -F stext -o - '" + stamped + "' 1 2>/dev/null");
  std::string drawn;
  // Joins each c attribute of the stext output in order, giving the characters in the order they
  // were drawn.
  static const std::regex character("c=\"([^\"]*)\"");
  for (std::sregex_iterator it(stext.begin(), stext.end(), character), end; it != end; ++it) drawn += (*it)[1];
  // Alef, beh, hah, reh, meem from left to right: the word drawn right to left.
  EXPECT_TRUE(Contains(drawn, "&#x41a;&#x43b;&#x44e;&#x447; &#x627;&#x628;&#x62d;&#x631;&#x645; 1")) << drawn;
  // Arial was asked for, yet DejaVuSans is expected among the embedded fonts.
  EXPECT_TRUE(Contains(CommandOutput("pdffonts '" + stamped + "'"), "DejaVuSans"));
}

TEST_F(WatermarkTest, FilesThatCannotBeStampedStayAsTheyWere) {
  const std::string good = Input("good.pdf", 1);
  const std::string plain = Input("plain.pdf", 1);
  const std::string locked = folder_ + "/locked.pdf";
  // Encrypts with an empty user password, owner password "owner", a 256-bit key and no
  // modifications allowed. The file still opens without a password but forbids changes.
  ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 --modify=none -- '" + plain + "' '" + locked + "'").c_str()), 0);
  const std::string broken = folder_ + "/broken.pdf";
  // A header followed by no objects, so the file cannot be parsed.
  WriteFile(broken, "%PDF-1.7\nnothing here");
  const std::map<std::string, std::string> before = {{locked, ReadFile(locked)}, {broken, ReadFile(broken)}};
  const ProgramResult result = Watermark({"--in-place", good, locked, broken});
  // Exit code 3 is what this test expects when one file is stamped and two are skipped.
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err + result.out, "Total files processed: 1\n   Files skipped: 2")) << result.err;
  // The files left out are failures: on standard error, each with why.
  EXPECT_TRUE(Contains(result.err, locked + " (its permissions do not allow changes)")) << result.err;
  EXPECT_TRUE(Contains(result.err, broken + " (")) << result.err;
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadFile(path), bytes) << path;
  // The good file is stamped in place and, being the only one processed, gets counter 000001.
  EXPECT_EQ(WordOn(good, 1, "000001").text, "000001");
}

// In place, a second run replaces the first stamp; tokens take the
// document's values, and one without a value stays as written.
TEST_F(WatermarkTest, StampingAgainReplacesTheEarlierStamp) {
  const std::string input = Input("case.pdf", 3);
  // The second text spells its tokens in other cases: {FILENAME} and {numpages} still take the
  // document's values, while {Author} stays as written.
  for (const char* text : {"first {NumPages}", "{Author} {FILENAME} of {numpages}"}) {
    const ProgramResult result = Watermark({"--in-place", std::string("--text=") + text, input});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  }
  const std::string text = CommandOutput("pdftotext -f 3 -l 3 '" + input + "' -");
  EXPECT_TRUE(Contains(text, "{Author} case.pdf of 3")) << text;
  // Nothing from the first stamp may survive the second run.
  EXPECT_FALSE(Contains(text, "first")) << text;

  // As annotations, and back into the content: each run replaces the other.
  const auto watermarkAnnotations = [&input] {
    // Counts watermark annotations across the whole file: one per page, so 3 for the three pages.
    return CommandOutput("qpdf --qdf --object-streams=disable '" + input + "' - | grep -a -c '/Subtype /Watermark'");
  };
  const auto drawnStamps = [&input] {
    // Counts content-stream calls that draw the stamp's form object named Watermark0.
    return CommandOutput("qpdf --qdf --object-streams=disable '" + input + "' - | grep -a -c 'Watermark0 Do'");
  };
  ASSERT_EQ(Watermark({"--in-place", "--annotations", "--text=noted", input}).exitCode, 0);
  EXPECT_EQ(watermarkAnnotations(), "3\n");
  EXPECT_EQ(drawnStamps(), "0\n");
  ASSERT_EQ(Watermark({"--in-place", "--no-annotations", "--text=drawn", input}).exitCode, 0);
  EXPECT_EQ(watermarkAnnotations(), "0\n");
  EXPECT_EQ(drawnStamps(), "3\n");
}

}  // namespace
}  // namespace tessarin
