// Custom properties: the pairs as typed or loaded, and "tessarin
// custom-properties" on many files read back by other tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tools/CustomProperties.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::ReadFile;
using testing::WriteFile;

using testing::Contains;

// Each case parses text into a map that already holds a stale pair, then formats the result and
// parses that again. The cases expect blanks trimmed around keys and values, lines with an empty
// key or no '=' skipped, a value split at its first '=' only, keys told apart by case, a repeated
// key keeping its last value, and CR LF, CR or LF all ending a line.
TEST(CustomPropertiesTest, PairsAsTyped) {
  const struct {
    const char* text;
    PropertyMap expected;
  } cases[] = {
      {"Revision = 17\r\n=skipped\r\nno pair here\r\n", {{"Revision", "17"}}},
      {"Formula=a=b+c\r\nformula=x", {{"Formula", "a=b+c"}, {"formula", "x"}}},
      {"Case=1\rCase=2\r \t= \r", {{"Case", "2"}}},
      // The remembered form uses line feeds only: still one pair a line.
      {"A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
  };
  for (const auto& test : cases) {
    // No expected map holds "stale", so ParseProperties must replace the map's contents rather
    // than add to them.
    PropertyMap map = {{"stale", "x"}};
    ParseProperties(test.text, map);
    EXPECT_EQ(map, test.expected) << test.text;
    std::string formatted;
    // Formatting the parsed map and parsing the result must give the same map, so the line break
    // FormatProperties writes has to be one that ParseProperties splits on.
    FormatProperties(map, formatted);
    PropertyMap again;
    ParseProperties(formatted, again);
    EXPECT_EQ(again, map) << formatted;
  }
}

// The cases expect empty or blank-only lines (spaces, tabs) to be dropped along with leading ones,
// the kept lines joined by a single CR and a trailing break removed: "A=1\r\n  \r\nB=2\r\n"
// becomes "A=1\rB=2". Text with no blank line, such as "A=1\nB=2", comes back unchanged, LF
// included.
TEST(CustomPropertiesTest, BlankLinesCollapse) {
  const std::pair<const char*, const char*> cases[] = {
      {"\nA=1\n\nB=2", "A=1\rB=2"}, {"A=1\r\n  \r\nB=2\r\n", "A=1\rB=2"},
      {"A=1\r\t\rB=2", "A=1\rB=2"}, {"  \nA=1", "A=1"},
      {"A=1\nB=2", "A=1\nB=2"},
  };
  for (const auto& [text, expected] : cases) {
    std::string cleaned = text;
    CleanBlankLines(cleaned);
    EXPECT_EQ(cleaned, expected) << text;
  }
}

// Four inputs: two good two-page files, one that is not a readable PDF, and an encrypted copy
// whose permissions refuse changes. Pairs come both from --properties and from a text file, so the
// two sources must merge.
TEST(CustomPropertiesCommandTest, PairsReachEveryFileAndNothingElseChanges) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<std::string> files;
  for (const char* name : {"one.pdf", "two.pdf"}) {
    files.push_back(folder + "/" + name);
    WriteFile(files.back(), testing::PagesPdf(2));
  }
  // Linearizing the first file means one of the two writable inputs has that layout.
  ASSERT_EQ(std::system(("qpdf --replace-input '" + files[0] + "' --linearize").c_str()), 0);
  const std::string broken = folder + "/broken.pdf";
  WriteFile(broken, "%PDF-1.7\nbroken");
  // Its permissions forbid changes, as the watermark command honours too.
  const std::string locked = folder + "/locked.pdf";
  // An empty user password with --modify=none gives a file anyone can open but whose permissions
  // refuse changes.
  ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 --modify=none -- '" + files[1] + "' '" + locked + "'").c_str()),
            0);
  // Kept to show the refused file stays byte for byte as it was.
  const std::string lockedBefore = ReadFile(locked);
  // The pairs file starts with a byte-order mark and has CR LF lines, a blank line, blanks around
  // the key and an '=' inside a value; the expectations below show the mark is dropped and the
  // value split at its first '='.
  WriteFile(folder + "/pairs.txt", "\xEF\xBB\xBFMatter = 2026-0141\r\n\r\n  Reviewer=J. Doe=Senior  \r\n");
  const std::string textBefore = CommandOutput("pdftotext '" + files[1] + "' -");
  std::vector<std::string> arguments = {"--yes",
                                        "custom-properties",
                                        "--properties=Revision = 17\nTitle=Exhibit Ü 12",
                                        "--load-from-text-file=" + folder + "/pairs.txt",
                                        files[0],
                                        files[1],
                                        broken,
                                        locked};
  // Config and data homes point into the temporary folder, so no settings of the user running the
  // tests are read or written.
  const testing::ProgramResult result =
      testing::RunTessarin(arguments, {{"XDG_CONFIG_HOME", folder + "/config"}, {"XDG_DATA_HOME", folder + "/data"}});
  // Status 3 goes with a run in which some files failed: two of the four were updated.
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  EXPECT_TRUE(Contains(result.err, "Total number of files updated: 2 out of 4.")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Cannot open " + broken)) << result.out;
  EXPECT_TRUE(Contains(result.out, "Error saving file " + locked + ": its permissions do not allow changes"))
      << result.out;
  EXPECT_EQ(ReadFile(broken), "%PDF-1.7\nbroken");
  EXPECT_EQ(ReadFile(locked), lockedBefore);
  for (const std::string& file : files) {
    // pdfinfo -custom prints each Info entry as its key and a colon padded to a column, so these
    // lines show the pairs from both sources, Title included, landed in each file.
    const std::string info = CommandOutput("pdfinfo -custom '" + file + "'");
    for (const char* line : {"Revision:        17", "Title:           Exhibit Ü 12", "Matter:          2026-0141",
                             "Reviewer:        J. Doe=Senior"})
      EXPECT_TRUE(Contains(info, line)) << file << "\n" << info;
    EXPECT_TRUE(Contains(CommandOutput("qpdf --show-npages '" + file + "'"), "2"));
  }
  EXPECT_EQ(CommandOutput("pdftotext '" + files[1] + "' -"), textBefore);
}

}  // namespace
}  // namespace tessarin
