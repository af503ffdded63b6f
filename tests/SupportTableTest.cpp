/*
 * Tests the host support table's file services against the real host: path parsing and parents,
 * folder creation, item properties, temporary names, and writes that replace their target only
 * when the file is closed. Each test gets its own fresh folder from SetUp. Every path made through
 * Path is released in TearDown before the folder is removed, and Entries lets a test prove that no
 * stray temporary file was left behind. The last test builds CoreTableImpl and SupportTableImpl
 * directly to check how registered table versions are answered.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/services/CoreTableImpl.h"
#include "app/services/SupportTableImpl.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;

using tessarin::testing::FileSizeLimit;

class SupportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support_ = tessarin::testing::UseRealHost().support;
    std::string pattern = ::testing::TempDir() + "supportfiles-XXXXXX";
    // mkdtemp fills in the XXXXXX of the pattern in place and creates the folder, so pattern then
    // holds the real name; a null result stops the test before anything uses folder_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Paths are released before the folder is removed, and each path made through Path is released
    // exactly once here.
    for (host::HostPath path : paths_) support_->ReleasePath(path);
    fs::remove_all(folder_);
  }

  // Records each new path so TearDown can release it; emplace_back returns a reference to the
  // stored element, so the same path is handed back to the caller.
  host::HostPath Path(const std::string& text) { return paths_.emplace_back(support_->PathFromText("Cstring", text)); }

  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Sorted names, so a test can compare the folder's contents against a fixed list regardless of
  // directory order.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  host::SupportTable* support_ = nullptr;
  std::string folder_;
  std::vector<host::HostPath> paths_;
};

TEST_F(SupportFilesTest, PathParentAndFolders) {
  // A trailing slash does not count as a level: "a/b/" has the parent "a". The root, a bare name,
  // empty text and the "DIPath" kind all raise instead.
  host::HostPath parent = support_->PathParent(Path(folder_ + "/a/b/"));
  paths_.push_back(parent);
  EXPECT_EQ(support_->DisplayPath(parent), folder_ + "/a");
  EXPECT_THROW(support_->PathParent(Path("/")), host::HostError);
  EXPECT_THROW(support_->PathParent(Path("bare")), host::HostError);
  EXPECT_THROW(support_->PathFromText("Cstring", ""), host::HostError);
  EXPECT_THROW(support_->PathFromText("DIPath", "/x"), host::HostError);

  // With false, a missing intermediate folder raises; with true, every level is created, and
  // repeating the call is not an error. An existing file, either as the target or as an
  // intermediate level, still raises.
  EXPECT_THROW(support_->CreateFolder(Path(folder_ + "/x/y"), false), host::HostError);
  support_->CreateFolder(Path(folder_ + "/x/y"), true);
  support_->CreateFolder(Path(folder_ + "/x/y"), true);
  EXPECT_TRUE(fs::is_directory(folder_ + "/x/y"));
  std::ofstream(folder_ + "/file") << "12345";
  EXPECT_THROW(support_->CreateFolder(Path(folder_ + "/file"), true), host::HostError);
  EXPECT_THROW(support_->CreateFolder(Path(folder_ + "/file/sub"), true), host::HostError);
}

TEST_F(SupportFilesTest, ItemPropertiesAndTempNames) {
  std::ofstream(folder_ + "/file") << "12345";
  host::ItemProperties properties;
  // Size 5 comes from "12345". The modification time must lie within a minute of now, and a
  // missing item returns false rather than raising.
  ASSERT_TRUE(support_->GetItemProperties(Path(folder_ + "/file"), properties));
  EXPECT_FALSE(properties.isFolder);
  EXPECT_EQ(properties.size, 5u);
  ASSERT_TRUE(properties.hasDate);
  std::time_t now = std::time(nullptr);
  std::time_t stamp = std::mktime(&properties.modificationTime);
  EXPECT_LE(std::abs(std::difftime(now, stamp)), 60.0);
  ASSERT_TRUE(support_->GetItemProperties(Path(folder_), properties));
  EXPECT_TRUE(properties.isFolder);
  EXPECT_FALSE(support_->GetItemProperties(Path(folder_ + "/missing"), properties));

  // Two calls give distinct names in the given folder, but neither call creates a file, so only
  // "file" remains.
  std::string first = support_->TempFileName(Path(folder_));
  std::string second = support_->TempFileName(Path(folder_));
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(folder_));
  EXPECT_TRUE(Entries().size() == 1) << "nothing is created";

  // With a null folder, the name falls under TMPDIR.
  setenv("TMPDIR", folder_.c_str(), 1);
  EXPECT_EQ(fs::path(support_->TempFileName(nullptr)).parent_path(), fs::path(folder_));
  unsetenv("TMPDIR");
}

TEST_F(SupportFilesTest, WrittenFileReplacesTargetOnlyOnClose) {
  std::string target = folder_ + "/target.txt";
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0640);
  // The target still reads "old" after StreamWrite and changes only once both closes have run.
  // Only target.txt is left afterwards, and its 0640 mode survives the replacement.
  host::HostFile file = support_->FileOpen(Path(target), host::kFileWrite | host::kFileCreate);
  host::HostStream stream = support_->WriteStreamOpen(file);
  support_->StreamWrite(stream, "new content", 11);
  EXPECT_EQ(Content(target), "old");
  support_->StreamClose(stream);
  support_->FileClose(file);
  EXPECT_EQ(Content(target), "new content");
  EXPECT_EQ(Entries(), std::vector<std::string>{"target.txt"});
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));

  // Reads return the byte count and then 0 at the end. Writing through a read stream raises, and
  // so does opening a write stream on a file opened for reading.
  file = support_->FileOpen(Path(target), host::kFileRead);
  stream = support_->ReadStreamOpen(file);
  char buffer[64];
  EXPECT_EQ(support_->StreamRead(stream, buffer, sizeof buffer), 11u);
  EXPECT_EQ(support_->StreamRead(stream, buffer, sizeof buffer), 0u);
  EXPECT_THROW(support_->StreamWrite(stream, "x", 1), host::HostError);
  support_->StreamClose(stream);
  EXPECT_THROW(support_->WriteStreamOpen(file), host::HostError);
  support_->FileClose(file);
}

TEST_F(SupportFilesTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
  std::string target = folder_ + "/target.txt";
  std::ofstream(target) << "old";
  host::HostFile file = support_->FileOpen(Path(target), host::kFileWrite | host::kFileCreate);
  host::HostStream stream = support_->WriteStreamOpen(file);
  {
    // The write of 100000 bytes exceeds the 4096-byte limit while this scope lasts, so it raises;
    // the target keeps "old" and no temporary file remains.
    FileSizeLimit limit(4096);
    std::string big(100000, 'x');
    EXPECT_THROW(support_->StreamWrite(stream, big.data(), big.size()), host::HostError);
  }
  support_->StreamClose(stream);
  support_->FileClose(file);
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"target.txt"});
}

TEST_F(SupportFilesTest, FileClosedWhileAnErrorUnwindsIsDiscarded) {
  std::string target = folder_ + "/target.txt";
  std::ofstream(target) << "old";
  struct Guard {
    host::SupportTable* support;
    host::HostFile file;
    ~Guard() { support->FileClose(file); }
  };
  // Guard closes the file from its destructor while runtime_error is unwinding, so the
  // half-written content is discarded and the target keeps "old".
  try {
    Guard guard{support_, support_->FileOpen(Path(target), host::kFileWrite | host::kFileCreate)};
    host::HostStream stream = support_->WriteStreamOpen(guard.file);
    support_->StreamWrite(stream, "half", 4);
    support_->StreamClose(stream);
    throw std::runtime_error("failed half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"target.txt"});

  // A whole write made while some other error unwinds is kept.
  struct SaveWhileUnwinding {
    host::SupportTable* support;
    host::HostPath path;
    // The whole open, write and close sequence runs inside a destructor during unwinding, and this
    // time the write is kept. So an exception merely being in flight at FileClose does not by
    // itself discard the write.
    ~SaveWhileUnwinding() {
      host::HostFile file = support->FileOpen(path, host::kFileWrite | host::kFileCreate);
      host::HostStream stream = support->WriteStreamOpen(file);
      support->StreamWrite(stream, "saved", 5);
      support->StreamClose(stream);
      support->FileClose(file);
    }
  };
  try {
    SaveWhileUnwinding save{support_, Path(target)};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Content(target), "saved");
}

TEST_F(SupportFilesTest, OpenFailuresRaise) {
  // A missing file without kFileCreate, a missing parent folder, a folder opened as a file, and
  // read combined with write all raise without creating anything.
  EXPECT_THROW(support_->FileOpen(Path(folder_ + "/missing"), host::kFileRead), host::HostError);
  EXPECT_THROW(support_->FileOpen(Path(folder_ + "/missing"), host::kFileWrite), host::HostError);
  EXPECT_THROW(support_->FileOpen(Path(folder_ + "/no/folder"), host::kFileWrite | host::kFileCreate), host::HostError);
  EXPECT_THROW(support_->FileOpen(Path(folder_), host::kFileRead), host::HostError);
  EXPECT_THROW(support_->FileOpen(Path(folder_ + "/x"), host::kFileRead | host::kFileWrite), host::HostError);
  EXPECT_TRUE(Entries().empty());
}

TEST(SupportTableVersions, RegisteredTablesAnswerTheirVersionOthersMinusOne) {
  tessarin::app::CoreTableImpl core;
  tessarin::app::SupportTableImpl support(core);
  host::HostTable other;
  // A registered table answers its MakeVersion value as int32; an unregistered table or null
  // answers -1.
  support.RegisterTableVersion(&core, host::MakeVersion(2, 1));
  EXPECT_EQ(support.GetTableVersion(&core), static_cast<std::int32_t>(host::MakeVersion(2, 1)));
  EXPECT_EQ(support.GetTableVersion(&other), -1);
  EXPECT_EQ(support.GetTableVersion(nullptr), -1);
}

}  // namespace
