// The job's durability pass: every file noted is synced once, by batches
// on the worker or at the end, and a file that cannot be made durable is
// named in the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "app/services/WrittenFiles.h"
#include "tests/support/RunProgram.h"

namespace tessarin::app {
namespace {

namespace fs = std::filesystem;

struct PassCase {
  const char* name;
  std::size_t batchSize;
  int files;
};

class WrittenFilesPass : public ::testing::TestWithParam<PassCase> {};

// Whether the files go in batches on the worker, at the end only, or both,
// each is synced exactly once and only the failing ones are named.
TEST_P(WrittenFilesPass, SyncsEveryNotedFileOnceAndNamesTheFailures) {
  const std::string folder = testing::MakeTempFolder();
  WrittenFiles files(GetParam().batchSize);
  std::mutex mutex;
  std::multiset<std::string> synced;
  files.SetFaultForTesting([&](const std::string& path) {
    std::lock_guard lock(mutex);
    synced.insert(path);
    return path.ends_with("7.txt") ? EIO : 0;
  });
  std::set<std::string> written;
  for (int i = 0; i < GetParam().files; ++i) {
    const std::string path = folder + "/" + std::to_string(i) + ".txt";
    testing::WriteFile(path, "content " + std::to_string(i));
    files.Note(path);
    written.insert(path);
  }
  const std::vector<std::string> failures = files.Sync();
  EXPECT_EQ(std::set<std::string>(synced.begin(), synced.end()), written);
  EXPECT_EQ(synced.size(), written.size());
  std::vector<std::string> expected;
  for (int i = 7; i < GetParam().files; i += 10)
    expected.push_back(folder + "/" + std::to_string(i) + ".txt: Input/output error");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> sorted = failures;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  // A failure is answered once; the next pass starts clean.
  EXPECT_TRUE(files.Sync().empty());
}

INSTANTIATE_TEST_SUITE_P(Batches, WrittenFilesPass,
                         ::testing::Values(PassCase{"AllAtTheEnd", 1000, 30}, PassCase{"OnTheWorker", 5, 30},
                                           PassCase{"WorkerAndEnd", 8, 30}, PassCase{"OneByOne", 1, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// A work file removed before the pass is not a failure; a file that
// cannot be opened for another reason is.
TEST(WrittenFilesTest, SkipsFilesTheJobRemovedButNotUnreadableOnes) {
  const std::string folder = testing::MakeTempFolder();
  WrittenFiles files;
  testing::WriteFile(folder + "/work.pdf", "%PDF");
  files.Note(folder + "/work.pdf");
  fs::remove(folder + "/work.pdf");
  fs::create_directory(folder + "/loop");
  fs::create_symlink(folder + "/loop", folder + "/link");
  files.Note(folder + "/link");  // never followed
  const std::vector<std::string> failures = files.Sync();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures.front().starts_with(folder + "/link: ")) << failures.front();
}

}  // namespace
}  // namespace tessarin::app
