/*
 * Checks the process-wide log: the forms of its lines, numbering that runs on across files,
 * buffering until a flush, exclusive file locking, and size-based rotation when a log is opened
 * for appending. SetUp injects a fixed clock so that timestamps are predictable. TearDown closes
 * the log and restores the clock, because that state is shared by every test in the process.
 * ParseLog reads back the numbered CR LF lines that each test compares.
 */
#include "plugin/frame/Log.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// 16:41:09 on 7 March 2025.
std::tm FixedTime() {
  // As std::tm defines them, the month is counted from 0 and the year from 1900. The log prints
  // them as month plus 1 and year plus 1900.
  std::tm t{};
  t.tm_mday = 7;
  t.tm_mon = 2;
  t.tm_year = 125;
  t.tm_hour = 16;
  t.tm_min = 41;
  t.tm_sec = 9;
  return t;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
}

struct LogLineParts {
  unsigned long number;
  std::string text;
};

// The "N: text" lines of a log; every line must end in CR LF.
std::vector<LogLineParts> ParseLog(const std::string& content) {
  // Each line must be "N: text" ended by CR LF. An unterminated tail fails the test and stops
  // parsing, and stoul throws if N is not a number.
  std::vector<LogLineParts> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "unterminated line at " << start;
    if (end == std::string::npos) break;
    std::string line = content.substr(start, end - start);
    std::size_t colon = line.find(": ");
    EXPECT_NE(colon, std::string::npos) << line;
    lines.push_back({std::stoul(line.substr(0, colon)), line.substr(colon + 2)});
    start = end + 2;
  }
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the created name into the string's own buffer, so the pattern then holds the
    // folder's path.
    std::string pattern = ::testing::TempDir() + "logtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "Tessarin.txt";
    SetLogClock([] { return std::optional<std::tm>(FixedTime()); });
  }
  void TearDown() override {
    CloseLog();
    // An empty function restores the log's own clock for later tests.
    SetLogClock({});
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(LogTest, WritesEveryLineFormNumberedConsecutively) {
  ASSERT_TRUE(OpenLog(path_, false));
  LogLine("plain text");
  // The last argument is the tab depth: 2 here gives two leading tabs, and LogNumber's 1 gives
  // one.
  LogValue("Input", "a.pdf", 2);
  LogNumber("Pages", -5, 1);
  LogTime("Job started");
  LogSeparator();
  // The lone surrogate at the end cannot be converted, so it is expected as the replacement
  // character. The valid pair before it becomes one four-byte UTF-8 sequence.
  LogWideLine(u"Caf\u00e9 \U0001F600 " + std::u16string(1, char16_t(0xD800)));
  EXPECT_TRUE(CloseLog());

  std::vector<LogLineParts> lines = ParseLog(ReadAll(path_));
  std::vector<std::string> expected = {
      "LOG STARTED: 7/3/2025 , TIME: 16:41:9",
      "plain text",
      "\t\tInput : a.pdf",
      "\tPages : -5",
      "Job started : 07/03/2025 , 16:41:09",
      std::string(76, '-'),
      "Caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD",
      "LOG STOPPED: 7/3/2025 , TIME: 16:41:9",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i]);
    if (i > 0) {
      // Numbers rise by one on each line, including the STARTED and STOPPED lines the log adds
      // itself.
      EXPECT_EQ(lines[i].number, lines[i - 1].number + 1);
    }
  }
}

TEST_F(LogTest, UnknownTimePrintsFallbackFields) {
  // With no time available, the header prints -1 for day and clock fields and 0 for month and
  // year. LogTime pads the month to 00.
  SetLogClock([] { return std::optional<std::tm>(); });
  ASSERT_TRUE(OpenLog(path_, false));
  LogTime("Now", 1);
  CloseLog();
  std::vector<LogLineParts> lines = ParseLog(ReadAll(path_));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "LOG STARTED: -1/0/0 , TIME: -1:-1:-1");
  EXPECT_EQ(lines[1].text, "\tNow : -1/00/0 , -1:-1:-1");
}

TEST_F(LogTest, SecondOpenClosesFirstAndContinuesNumbering) {
  fs::path second = dir_ / "second.txt";
  ASSERT_TRUE(OpenLog(path_, true));
  LogLine("first job");
  // Opening a second log while one is open writes STOPPED to the first. The line counter is not
  // reset, so the second STARTED takes the next number.
  ASSERT_TRUE(OpenLog(second, true));
  LogLine("second job");
  CloseLog();

  std::vector<LogLineParts> first = ParseLog(ReadAll(path_));
  std::vector<LogLineParts> next = ParseLog(ReadAll(second));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first.back().text.rfind("LOG STOPPED: ", 0), 0u);
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next.front().text.rfind("LOG STARTED: ", 0), 0u);
  EXPECT_EQ(next.front().number, first.back().number + 1);
}

TEST_F(LogTest, NonAppendStartsEmptyAndAppendKeepsContent) {
  {
    std::ofstream(path_, std::ios::binary) << "old content\r\n";
  }
  ASSERT_TRUE(OpenLog(path_, true));
  CloseLog();
  EXPECT_EQ(ReadAll(path_).rfind("old content\r\n", 0), 0u);

  // Without append the old content is dropped, leaving only the STARTED and STOPPED lines.
  ASSERT_TRUE(OpenLog(path_, false));
  CloseLog();
  std::vector<LogLineParts> lines = ParseLog(ReadAll(path_));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.rfind("LOG STARTED: ", 0), 0u);
}

TEST_F(LogTest, LinesReachTheFileOnlyWhenFlushed) {
  ASSERT_TRUE(OpenLog(path_, false));
  // The STARTED header reaches the file at once, but later lines stay buffered until FlushLog.
  std::size_t afterStart = ReadAll(path_).size();
  EXPECT_GT(afterStart, 0u);
  LogLine("buffered");
  EXPECT_EQ(ReadAll(path_).size(), afterStart);
  FlushLog();
  EXPECT_NE(ReadAll(path_).find("buffered\r\n"), std::string::npos);
}

TEST_F(LogTest, LinesAreDroppedWhileNoLogIsOpen) {
  // Lines logged before any OpenLog are dropped rather than kept for the next log.
  LogLine("nowhere");
  ASSERT_TRUE(OpenLog(path_, false));
  CloseLog();
  std::string closed = ReadAll(path_);
  LogLine("after close");
  LogValue("a", "b");
  LogSeparator();
  FlushLog();
  EXPECT_EQ(ReadAll(path_), closed);
  EXPECT_EQ(closed.find("nowhere"), std::string::npos);
}

TEST_F(LogTest, LockedLogCannotBeOpened) {
  int other = ::open(path_.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  // Another descriptor holds an exclusive flock, so OpenLog fails and writes nothing to the file
  // created empty by open.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_FALSE(OpenLog(path_, true));
  EXPECT_FALSE(IsLogOpen());
  LogLine("dropped");
  FlushLog();
  ::close(other);
  EXPECT_EQ(ReadAll(path_), "");
}

TEST_F(LogTest, LogIsLockedAgainstOtherWriters) {
  ASSERT_TRUE(OpenLog(path_, false));
  int other = ::open(path_.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // A non-blocking attempt fails because OpenLog keeps an exclusive lock for as long as the log is
  // open.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

struct RotationCase {
  std::string folder;  // under the temporary folder
  std::string name;
  std::size_t size;
  std::string rotatedName;  // empty: appended to in place
};

class LogRotationTest : public LogTest, public ::testing::WithParamInterface<RotationCase> {};

// The limit is 2000000 bytes: a file of that size is appended to in place, while one byte more
// moves it aside. The rotated name keeps the stem without its extension and ends in .log. Its time
// fields run seconds, minutes, hours, the reverse of the header. The "v1.5" folder checks that a
// dot in the folder is not taken for an extension of "journal".
TEST_P(LogRotationTest, MovesAsideOnlyAboveTheLimit) {
  const RotationCase& c = GetParam();
  fs::path folder = dir_ / c.folder;
  fs::create_directories(folder);
  fs::path log = folder / c.name;
  WriteBytes(log, c.size);

  ASSERT_TRUE(OpenLog(log, true));
  CloseLog();

  if (c.rotatedName.empty()) {
    EXPECT_GT(fs::file_size(log), c.size);
    // The folder holds only the log, so no rotated copy was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  } else {
    fs::path rotated = folder / c.rotatedName;
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_EQ(ReadAll(rotated), std::string(c.size, 'x'));
    std::vector<LogLineParts> lines = ParseLog(ReadAll(log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.rfind("LOG STARTED: ", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LogRotationTest,
    ::testing::Values(RotationCase{"", "Tessarin.txt", 2000000, ""},
                      RotationCase{"", "Tessarin.txt", 2000001, "Tessarin-7-3-2025-9-41-16.log"},
                      RotationCase{"v1.5", "journal", 2000001, "journal-7-3-2025-9-41-16.log"}));

// When the rotated name is already taken, the old log is not moved. It is appended to instead,
// past the limit.
TEST_F(LogTest, RotationNeverReplacesAnEarlierRotatedLog) {
  fs::path earlier = dir_ / "Tessarin-7-3-2025-9-41-16.log";
  {
    std::ofstream(earlier, std::ios::binary) << "earlier log";
  }
  WriteBytes(path_, 2000001);
  ASSERT_TRUE(OpenLog(path_, true));
  CloseLog();
  EXPECT_EQ(ReadAll(earlier), "earlier log");
  EXPECT_GT(fs::file_size(path_), 2000001u);
}

}  // namespace
}  // namespace tessarin
