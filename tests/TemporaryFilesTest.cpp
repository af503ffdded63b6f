// The temporary files saves write before renaming them into place: names no
// user file has, and the leftovers of a killed run removed by the next save
// into their folder, never a file a running save still holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/services/TemporaryFiles.h"
#include "document/CAcrobatDoc.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

TEST(TemporaryFilesTest, OnlyTheProgramsOwnNamesCountAsTemporary) {
  const std::string folder = testing::MakeTempFolder();
  std::string made;
  const int fd = app::CreateTemporaryBeside(folder + "/Case report.pdf", 0666, made);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(fs::path(made).parent_path(), fs::path(folder));
  EXPECT_TRUE(app::IsTemporaryFileName(fs::path(made).filename().string())) << made;

  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".a.pdf.~tessarin-0123456789abcdef.tmp", true},
      {"a.pdf.~tessarin-0123456789abcdef.tmp", false},   // not hidden
      {".a.pdf.~tessarin-0123456789ABCDEF.tmp", false},  // not as made
      {".a.pdf.~tessarin-0123456789abcde.tmp", false},   // too few digits
      {".a.pdf.~tessarin-0123456789abcdef.tmp.pdf", false},
      {".a.pdf.0123456789abcdef.tmp", false},  // the file service's names before the marker
      {"a.pdf.Xy12Zq", false},                 // mkstemp's
      {".~tessarin-0123456789abcdef.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(app::IsTemporaryFileName(c.name), c.temporary) << c.name;
  fs::remove_all(folder);
}

class StaleTemporaryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    folder_ = testing::MakeTempFolder() + "/";
  }
  void TearDown() override {
    if (lockedFd_ >= 0) ::close(lockedFd_);
    fs::remove_all(folder_);
  }

  // A file in the folder, last modified age ago.
  std::string Leftover(const std::string& name, std::chrono::seconds age) {
    const std::string path = folder_ + name;
    WriteFile(path, "part of a save");
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return name;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Old and new leftovers, one still held by a save, and a user's file that
  // only looks like one; answers those that must stay.
  std::vector<std::string> FillFolder() {
    using std::chrono::hours;
    Leftover(".doc.pdf.~tessarin-00000000000000aa.tmp", hours(1));
    Leftover(".Case.cfs.~tessarin-00000000000000bb.tmp", hours(24 * 30));
    std::vector<std::string> kept = {Leftover(".doc.pdf.~tessarin-00000000000000cc.tmp", std::chrono::seconds(0)),
                                     Leftover(".doc.pdf.~tessarin-00000000000000dd.tmp", hours(1)),
                                     Leftover("notes.~tessarin-00000000000000ee.tmp", hours(1))};
    lockedFd_ = ::open((folder_ + kept[1]).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(lockedFd_, LOCK_EX), 0);
    return kept;
  }

  std::string folder_;
  int lockedFd_ = -1;
};

TEST_F(StaleTemporaryFilesTest, DocumentSaveRemovesLeftoversOfEarlierRunsOnly) {
  std::vector<std::string> expected = FillFolder();
  CAcrobatDoc document;
  ASSERT_TRUE(document.CreateNew() && document.AddBlankPage(-1));
  ASSERT_TRUE(document.SaveAs(folder_ + "saved.pdf"));
  expected.push_back("saved.pdf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
}

// The host's file service saves settings, load files and tables.
TEST_F(StaleTemporaryFilesTest, FileServiceSaveRemovesLeftoversOfEarlierRunsOnly) {
  std::vector<std::string> expected = FillFolder();
  std::string failure;
  ASSERT_TRUE(WriteFileThroughHost(folder_ + "saved.txt", "content", failure)) << failure;
  expected.push_back("saved.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
}

}  // namespace
}  // namespace tessarin
