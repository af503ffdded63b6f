/*
 * Checks the path helpers from util/Paths.h. The first tests treat paths purely as text: splitting
 * a path into its parts, changing extensions, adding trailing separators, detecting network paths
 * and collapsing separators. Later tests sanitise file names and number names that already exist
 * on disk. The text checks run over case tables, and each row is tagged with SCOPED_TRACE.
 * UniqueNameTest gives each test a fresh temporary folder, so existence checks see only the files
 * that test creates.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "util/Paths.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// One row per path, holding the expected result of each of the five splitting helpers.
struct PathTextCase {
  std::string path;
  std::string extension, withoutExtension, fileName, fileTitle, folder;
};

TEST(PathTextTest, TakesPathsApart) {
  // Only the last extension counts, so "archive.tar.gz" gives "gz" and title "archive.tar". A path
  // ending in "/" has an empty name and title. A trailing dot gives an empty extension, yet the
  // dot is dropped from the title. The empty path maps to empty strings everywhere.
  const PathTextCase cases[] = {
      {"/out/a/report.htm", "htm", "/out/a/report", "report.htm", "report", "/out/a/"},
      {"/out/my.dir/file", "", "/out/my", "file", "file", "/out/my.dir/"},
      {"/out/archive.tar.gz", "gz", "/out/archive.tar", "archive.tar.gz", "archive.tar", "/out/"},
      {"file.pdf", "pdf", "file", "file.pdf", "file", "file.pdf/"},
      {"/out/", "", "/out/", "", "", "/out/"},
      {"/out/name.", "", "/out/name", "name.", "name", "/out/"},
      {"", "", "", "", "", ""},
  };
  for (const PathTextCase& c : cases) {
    // Tags any failing expectation with the path of the row that produced it.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
    EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension);
    EXPECT_EQ(FileNameOf(c.path), c.fileName);
    EXPECT_EQ(FileTitleOf(c.path), c.fileTitle);
    EXPECT_EQ(FolderOf(c.path), c.folder);
  }
}

TEST(PathTextTest, ChangeExtensionReplacesOnlyAnExtensionOfTheName) {
  std::string path = "/out/report.htm";
  // The result is true here because the name "report.htm" already had an extension, which is
  // replaced.
  EXPECT_TRUE(ChangeExtension(path, "csv"));
  EXPECT_EQ(path, "/out/report.csv");
  path = "/out/my.dir/file";
  // The only dot sits in the folder "my.dir", so the name has no extension. ".txt" is appended and
  // the result is false.
  EXPECT_FALSE(ChangeExtension(path, "txt"));
  EXPECT_EQ(path, "/out/my.dir/file.txt");
}

TEST(PathTextTest, SeparatorsAndNetworkPaths) {
  std::string path = "/out";
  // True both when the slash is added and when it is already present, so a second call changes
  // nothing.
  EXPECT_TRUE(EnsureTrailingSeparator(path));
  EXPECT_EQ(path, "/out/");
  EXPECT_TRUE(EnsureTrailingSeparator(path));
  EXPECT_EQ(path, "/out/");
  path.clear();
  // An empty path stays empty and gives false rather than becoming "/".
  EXPECT_FALSE(EnsureTrailingSeparator(path));
  EXPECT_EQ(path, "");

  // A leading double slash marks a network path; a single one does not.
  EXPECT_TRUE(IsNetworkPath("//server/share/x.pdf"));
  EXPECT_FALSE(IsNetworkPath("/server/share"));

  path = "/out//a///b.pdf";
  // A single left-to-right pass replaces each non-overlapping "//" with "/", so "///" ends up as
  // "//".
  CollapseSeparators(path);
  EXPECT_EQ(path, "/out/a//b.pdf");  // one pass, non-overlapping
  path = "//server/share//x.pdf";
  // A network path is left entirely as it is, including its inner "//".
  CollapseSeparators(path);
  EXPECT_EQ(path, "//server/share//x.pdf");

  // An ordinary absolute path comes back unchanged.
  EXPECT_EQ(MakeLongPath("/a/b.pdf"), "/a/b.pdf");
}

// The input name, the name after sanitising, and whether MakeValidFileName should report it as
// needing no replacement.
struct ValidNameCase {
  std::string name, expected;
  bool clean;
};

TEST(MakeValidFileNameTest, BadCharactersCollapseIntoOneUnderscore) {
  // Each run of bad characters becomes a single underscore: separators, reserved punctuation,
  // ASCII and C1 controls, and invalid UTF-8 bytes. An underscore next to a run joins it, so
  // "a?_b" gives "a_b". Valid multibyte UTF-8, spaces and parentheses are kept and give true. The
  // string literals are split after "\x07" and "\x85" so the hex escape does not swallow the
  // following letter.
  const ValidNameCase cases[] = {
      {"a??b", "a_b", false},
      {"a?_b", "a_b", false},
      {"x:", "x_", false},
      {"?x", "_x", false},
      {"a/b\\c", "a_b_c", false},
      {"a\"*<>|b", "a_b", false},
      {"tab\there\r\nend", "tab_here_end", false},
      {"bell\x07"
       "x",
       "bell_x", false},
      {"c1\xC2\x85"
       "x",
       "c1_x", false},  // U+0085, a C1 control
      {"bad\xFF\xFE"
       "byte",
       "bad_byte", false},
      {"caf\xC3\xA9 (1).pdf", "caf\xC3\xA9 (1).pdf", true},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", true},
      {"", "", true},
  };
  for (const ValidNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    EXPECT_EQ(MakeValidFileName(name), c.clean);
    EXPECT_EQ(name, c.expected);
  }
}

// Cutting alone still returns true, since only replaced characters make the result false. 300
// ASCII letters keep 240 bytes, while 300 two-byte "é" keep 240 code points, which is 480 bytes.
TEST(MakeValidFileNameTest, CutsTo240CodePointsNeverInsideASequence) {
  std::string ascii(300, 'a');
  EXPECT_TRUE(MakeValidFileName(ascii));
  EXPECT_EQ(ascii, std::string(240, 'a'));

  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  EXPECT_TRUE(MakeValidFileName(accented));
  EXPECT_EQ(accented.size(), 480u);

  // A bad character beyond the cut does not count.
  std::string tail = std::string(240, 'b') + "?";
  EXPECT_TRUE(MakeValidFileName(tail));
  EXPECT_EQ(tail, std::string(240, 'b'));
}

// Creates a private folder per test with mkdtemp, stores it with a trailing slash so names can be
// appended, and removes it with its contents afterwards.
class UniqueNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "paths-XXXXXX";
    // mkdtemp rewrites the XXXXXX inside pattern's own buffer, so pattern holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary ofstream writes one byte and closes at the end of the statement, so the file
  // exists on the next line.
  void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }

  std::string dir_;
};

// A free name is left unchanged. Otherwise a number goes before the extension and counts past
// taken names: with report.htm and report_1.htm present, Underscore gives report_2.htm.
// Parenthesis starts at " (1)", and Counter appends digits directly, so report1.htm is skipped for
// report2.htm.
TEST_F(UniqueNameTest, NumbersFileNamesInEveryStyle) {
  std::string path = dir_ + "report.htm";
  MakeUniqueFileName(path, UniqueNameStyle::Underscore);
  EXPECT_EQ(path, dir_ + "report.htm");

  Touch("report.htm");
  Touch("report_1.htm");
  EXPECT_TRUE(MakeUniqueFileName(path, UniqueNameStyle::Underscore));
  EXPECT_EQ(path, dir_ + "report_2.htm");

  path = dir_ + "report.htm";
  MakeUniqueFileName(path, UniqueNameStyle::Parenthesis);
  EXPECT_EQ(path, dir_ + "report (1).htm");

  path = dir_ + "report.htm";
  Touch("report1.htm");
  MakeUniqueFileName(path, UniqueNameStyle::Counter);
  EXPECT_EQ(path, dir_ + "report2.htm");
}

TEST_F(UniqueNameTest, NameWithoutExtensionGetsTheNumberAtItsEnd) {
  // The dot in the folder "my.dir" must not be taken for an extension, so the number lands at the
  // very end of "LoadFile".
  fs::create_directory(dir_ + "my.dir");
  std::ofstream(dir_ + "my.dir/LoadFile") << "x";
  std::string path = dir_ + "my.dir/LoadFile";
  MakeUniqueFileName(path, UniqueNameStyle::Parenthesis);
  EXPECT_EQ(path, dir_ + "my.dir/LoadFile (1)");
}

// The trailing slash survives numbering, and any existing entry blocks a candidate. Here "job" is
// a folder and "job_1" is a file, so the result is "job_2/".
TEST_F(UniqueNameTest, NumbersFolders) {
  std::string folder = dir_ + "job/";
  MakeUniqueFolderName(folder);
  EXPECT_EQ(folder, dir_ + "job/");

  fs::create_directory(dir_ + "job");
  Touch("job_1");  // a file blocks the name as well
  folder = dir_ + "job/";
  MakeUniqueFolderName(folder);
  EXPECT_EQ(folder, dir_ + "job_2/");
}

}  // namespace
}  // namespace tessarin
