/*
 * Tests the file helpers (copy, move, create, delete, existence, folder trees, file collection),
 * the host helpers for folders and modification times, and the system places derived from
 * environment variables. Each test works in a fresh temporary folder that the fixture's SetUp
 * makes and its TearDown removes with all its contents. The derived fixtures call the base SetUp
 * and TearDown around their own work. SystemPlacesTest saves four environment variables first and
 * afterwards restores or unsets them, so what a test sets does not reach later tests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "util/FileOps.h"
#include "util/HostFiles.h"
#include "util/SystemPlaces.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the real folder path; the
    // slash added next lets tests join names by plain concatenation.
    std::string pattern = ::testing::TempDir() + "fileops-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content = "data") {
    // Parent folders are made first so a nested name such as "sub/deeper/d.pdf" can be written in
    // one call.
    fs::create_directories(fs::path(dir_ + name).parent_path());
    std::ofstream(dir_ + name, std::ios::binary) << content;
    return dir_ + name;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
};

TEST_F(FileOpsTest, CopyReplacesTargetAndReportsTheSystemError) {
  const std::string from = Write("a.txt", "new");
  const std::string to = Write("b.txt", "old");
  // error starts at -1 so the test shows that a successful copy sets it to 0 rather than leaving
  // it untouched.
  int error = -1;
  EXPECT_TRUE(CopyFileLong(from, to, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Read(to), "new");

  // A failed copy returns false and puts the system error in error; a missing source gives ENOENT.
  EXPECT_FALSE(CopyFileLong(dir_ + "missing.txt", to, error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(ShellCopyFile(from, dir_ + "c.txt"));
  EXPECT_EQ(Read(dir_ + "c.txt"), "new");
}

TEST_F(FileOpsTest, MoveNeverReplacesButMoveReplaceDoes) {
  const std::string from = Write("a.txt", "new");
  const std::string to = Write("b.txt", "old");
  int error = 0;
  // Moving onto an existing file fails with EEXIST and leaves both files as they were.
  EXPECT_FALSE(MoveFileLong(from, to, error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(Read(from), "new");
  EXPECT_EQ(Read(to), "old");

  EXPECT_TRUE(MoveFileReplace(from, to, error));
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(FileExists(from));
  EXPECT_EQ(Read(to), "new");

  EXPECT_TRUE(MoveFileLong(to, dir_ + "c.txt", error));
  EXPECT_EQ(Read(dir_ + "c.txt"), "new");
}

TEST_F(FileOpsTest, CreateDeleteAndExistence) {
  const std::string path = Write("a.txt", "content");
  EXPECT_TRUE(CreateEmptyFile(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_TRUE(FileExists(dir_));  // a folder counts
  EXPECT_TRUE(DeleteFileLong(path));
  EXPECT_FALSE(FileExists(path));
  // A second delete of the same path returns false, so a missing file is not reported as deleted.
  EXPECT_FALSE(DeleteFileLong(path));
  // Creation fails when the parent folders do not exist; they are not made.
  EXPECT_FALSE(CreateEmptyFile(dir_ + "no/such/folder.txt"));

  // The link points at a path that does not exist.
  fs::create_symlink(dir_ + "nowhere", dir_ + "dangling");
  EXPECT_TRUE(FileExists(dir_ + "dangling"));  // its name is taken

  std::string shortPath;
  // For a path that does not exist, ShortPathOf still succeeds and gives the path back unchanged.
  EXPECT_TRUE(ShortPathOf(dir_ + "x", shortPath));
  EXPECT_EQ(shortPath, dir_ + "x");
}

TEST_F(FileOpsTest, FolderTreeDeleteAndRename) {
  Write("tree/sub/a.txt");
  Write("outside.txt", "keep");
  // The link inside the tree points back at the whole temporary folder, so a delete that followed
  // links would also remove outside.txt.
  fs::create_directory_symlink(dir_, dir_ + "tree/sub/link");
  // Renaming a folder into its own subfolder fails, and so does renaming onto a folder that
  // already exists.
  EXPECT_FALSE(RenameFolder(dir_ + "tree", dir_ + "tree/sub"));
  Write("taken/x.txt");
  EXPECT_FALSE(RenameFolder(dir_ + "tree", dir_ + "taken"));
  EXPECT_TRUE(RenameFolder(dir_ + "tree", dir_ + "moved"));

  EXPECT_TRUE(DeleteFolderTree(dir_ + "moved"));
  EXPECT_FALSE(FileExists(dir_ + "moved"));
  EXPECT_EQ(Read(dir_ + "outside.txt"), "keep");  // the link was not followed
  // Deleting the tree again returns false once it is gone.
  EXPECT_FALSE(DeleteFolderTree(dir_ + "moved"));
}

TEST_F(FileOpsTest, CollectFilesListsFolderBeforeSubfoldersWithoutRepeats) {
  Write("b.pdf");
  Write("A.PDF");
  Write("notes.txt");
  Write(".hidden.pdf");
  Write("sub/c.pdf");
  Write("sub/deeper/d.pdf");
  Write(".secret/e.pdf");
  fs::create_directory(dir_ + "folder.pdf");
  fs::create_directory_symlink(dir_ + "sub", dir_ + "zlink");

  // list already holds b.pdf, so the result shows that a path already present is not added a
  // second time.
  std::vector<std::string> list = {dir_ + "b.pdf"};
  CollectFiles(dir_, "pdf", list, true);
  // A.PDF shows that the extension match ignores case. notes.txt, the hidden file, the hidden
  // folder's file and the folder named folder.pdf are all left out. sub's files appear only once
  // despite the zlink link to sub.
  const std::vector<std::string> expected = {dir_ + "b.pdf", dir_ + "A.PDF", dir_ + "sub/c.pdf",
                                             dir_ + "sub/deeper/d.pdf"};
  EXPECT_EQ(list, expected);

  std::vector<std::string> all;
  // The folder is given without its trailing slash, yet the paths come back joined with one; "*"
  // matches every extension and false leaves out subfolders.
  CollectFiles(dir_.substr(0, dir_.size() - 1), "*", all, false);
  // Byte order puts the uppercase A.PDF before b.pdf.
  const std::vector<std::string> top = {dir_ + "A.PDF", dir_ + "b.pdf", dir_ + "notes.txt"};
  EXPECT_EQ(all, top);

  std::vector<std::string> none;
  // A missing folder and a plain file both add nothing to the list.
  CollectFiles(dir_ + "missing", "*", none, true);
  CollectFiles(dir_ + "notes.txt", "*", none, true);
  EXPECT_TRUE(none.empty());
}

class HostFilesTest : public FileOpsTest {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    FileOpsTest::SetUp();
  }
  // Sets the modification time to the given local time.
  void SetModified(const std::string& path, int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // Noon keeps the time far from midnight, so an hour's daylight-saving shift cannot move it
    // into another day; tm_isdst -1 lets mktime decide whether daylight saving applies.
    local.tm_hour = 12;
    local.tm_isdst = -1;
    // Access and modification times are both set to the same value; flag 0 makes utimensat follow
    // links.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
};

TEST_F(HostFilesTest, FolderChecksAndParentFolders) {
  const std::string file = Write("a.txt");
  EXPECT_TRUE(FolderExists(dir_));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(dir_ + "missing"));
  EXPECT_FALSE(FolderExists(""));

  EXPECT_TRUE(EnsureParentFolder(dir_ + "x/y/z/out.pdf"));
  EXPECT_TRUE(fs::is_directory(dir_ + "x/y/z"));
  // Asking again when the folders already exist still succeeds.
  EXPECT_TRUE(EnsureParentFolder(dir_ + "x/y/z/out.pdf"));
  EXPECT_FALSE(EnsureParentFolder(file + "/below/out.pdf"));  // a file is in the way

  HostPathPtr path = HostPathFromFileName(file);
  ASSERT_TRUE(path);
  // UseRealHost returns the host, whose support object maps the host path back to the same plain
  // file name.
  EXPECT_EQ(testing::UseRealHost().support->DisplayPath(path.get()), file);

  std::string temp;
  // A temporary name is produced but no file is created under it.
  EXPECT_TRUE(HostTempFileName(temp));
  EXPECT_FALSE(temp.empty());
  EXPECT_FALSE(FileExists(temp));
}

TEST_F(HostFilesTest, CompareModificationTimes) {
  const std::string a = Write("a.txt");
  const std::string b = Write("b.txt");
  struct Case {
    int yearA, yearB, order;
  };
  // Years after 2030 still order (a clamp there would call them equal).
  const Case cases[] = {{2020, 2019, 1}, {2019, 2020, -1}, {2021, 2021, 0}, {2035, 2031, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yearA);
    SetModified(a, c.yearA, 3, 1);
    SetModified(b, c.yearB, 3, 1);
    int order = 99;
    EXPECT_TRUE(CompareModificationTimes(a, b, order));
    // order is 1 when a is newer, -1 when older and 0 when both have the same time.
    EXPECT_EQ(order, c.order);
  }
  int order = 99;
  EXPECT_FALSE(CompareModificationTimes(a, dir_ + "missing.txt", order));
  // When one file is missing the call fails and order is set to -2.
  EXPECT_EQ(order, -2);
}

class SystemPlacesTest : public FileOpsTest {
 protected:
  void SetUp() override {
    FileOpsTest::SetUp();
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      // The flag records whether the variable was set at all, so TearDown can tell an unset
      // variable from one set to an empty string.
      saved_.emplace_back(value ? value : "", value != nullptr);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].second) {
        setenv(kVariables[i], saved_[i].first.c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    FileOpsTest::TearDown();
  }

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_DOCUMENTS_DIR"};
  std::vector<std::pair<std::string, bool>> saved_;
};

TEST_F(SystemPlacesTest, UserFoldersFollowXdgAndAreCreated) {
  setenv("HOME", (dir_ + "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ + "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // The relative documents path is ignored, giving HOME/Documents. The unset data variable falls
  // back to HOME/.local/share, which is created.
  setenv("XDG_DOCUMENTS_DIR", "relative/ignored", 1);

  std::string folder;
  EXPECT_TRUE(AppDataFolder(folder));
  EXPECT_EQ(folder, dir_ + "config");
  EXPECT_TRUE(LocalAppDataFolder(folder));
  EXPECT_EQ(folder, dir_ + "home/.local/share");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(DocumentsFolder(folder));
  EXPECT_EQ(folder, dir_ + "home/Documents");

  // The file named blocker is in the way of the config folder, so AppDataFolder fails and clears
  // its output to empty.
  Write("blocker", "a file");
  setenv("XDG_CONFIG_HOME", (dir_ + "blocker/config").c_str(), 1);
  EXPECT_FALSE(AppDataFolder(folder));
  EXPECT_EQ(folder, "");
}

TEST(SystemPlacesIdentityTest, ModuleAndNames) {
  const std::string folder = ModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::is_regular_file(ModulePath()));
  // The trailing slash on folder makes parent_path drop only that slash, so this checks that the
  // module file sits directly in ModuleFolder.
  EXPECT_EQ(fs::path(ModulePath()).parent_path(), fs::path(folder).parent_path());
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(UserName().empty());
}

}  // namespace
}  // namespace tessarin
