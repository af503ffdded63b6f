/*
 * Checks that FileReadSource, a buffered InputSource, answers every call just as qpdf's
 * FileInputSource does on the same file. The fixture writes generated text to a temporary file,
 * and Same runs each step first on qpdf's source, then on ours. It compares the returned text,
 * tell and getLastOffset. Both sources are made once and carried through all steps, so each step
 * starts where the last one left both. A fixed list of edge cases runs first, then 3000 seeded
 * random steps; a second test checks that failures raise the same exception types.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <random>
#include <string>
#include <vector>

#include "app/pdf/FileReadSource.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using app::FileReadSource;

// Kept as a signed offset so seek targets and size comparisons need no casts.
constexpr qpdf_offset_t kBuffer = static_cast<qpdf_offset_t>(FileReadSource::kBufferSize);

// Three and a half buffers of text whose lines end in runs of CR and LF,
// some of them across a buffer's end.
std::string Content() {
  // The fixed seed makes the text the same on every run.
  std::mt19937 random(7);
  std::string text;
  while (static_cast<qpdf_offset_t>(text.size()) < 3 * kBuffer + kBuffer / 2) {
    // Each line is 0 to 199 copies of one letter, then 1 to 3 of either CR or LF.
    text += std::string(random() % 200, static_cast<char>('a' + random() % 26));
    text += std::string(1 + random() % 3, random() % 2 ? '\r' : '\n');
  }
  // At every buffer boundary the four bytes from end-2 become CR LF CR LF, so an end of line
  // straddles each buffer end. With a buffer of B bytes, offsets B-2 to B+1 are rewritten, and
  // likewise at 2B and 3B.
  for (qpdf_offset_t end = kBuffer; end < static_cast<qpdf_offset_t>(text.size()); end += kBuffer)
    text.replace(static_cast<std::size_t>(end - 2), 4, "\r\n\r\n");
  return text;
}

class FileReadSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs of the test from sharing one file.
    path_ = ::testing::TempDir() + "readsource" + std::to_string(::getpid()) + ".bin";
    std::ofstream(path_, std::ios::binary) << content_;
  }
  void TearDown() override { fs::remove(path_); }

  // Runs step on qpdf's own file source and on ours; everything the step
  // sees and the state it leaves must be the same.
  void Same(const std::string& what, const std::function<std::string(InputSource&)>& step) {
    const std::string theirs = step(*qpdf_);
    const std::string ours = step(*ours_);
    EXPECT_EQ(ours, theirs) << what;
    // Position and last offset are compared too, since a step could return the same bytes yet
    // leave a different state that only later steps would show.
    EXPECT_EQ(ours_->tell(), qpdf_->tell()) << what;
    EXPECT_EQ(ours_->getLastOffset(), qpdf_->getLastOffset()) << what;
  }

  const std::string content_ = Content();
  std::string path_;
  std::shared_ptr<FileInputSource> qpdf_ = nullptr;
  std::shared_ptr<FileReadSource> ours_ = nullptr;
};

std::string Read(InputSource& source, std::size_t length) {
  std::string bytes(length, '\0');
  // read returns how many bytes it got and the string is cut to that, so a short read near the end
  // shows as a shorter string.
  bytes.resize(source.read(bytes.data(), length));
  return bytes;
}

// qpdf only ever steps back over the byte it has just read.
std::string StepBack(InputSource& source, std::size_t then) {
  char last = 0;
  // At the end nothing is read, so nothing is stepped back over.
  if (source.read(&last, 1) == 1) source.unreadCh(last);
  return Read(source, then);
}

// Offsets are turned into text so Same can compare them like any other result.
std::string Number(qpdf_offset_t value) { return std::to_string(value); }

TEST_F(FileReadSourceTest, AnswersEveryCallAsQpdfsFileSource) {
  qpdf_ = std::make_shared<FileInputSource>(path_.c_str());
  ours_ = std::make_shared<FileReadSource>(path_);
  const qpdf_offset_t size = static_cast<qpdf_offset_t>(content_.size());
  EXPECT_EQ(ours_->getName(), path_);
  struct Case {
    const char* what;
    std::function<std::string(InputSource&)> step;
  };
  // The cases share the two sources in order. "read at the end" works because the seek from the
  // end before it has already consumed the last 20 bytes.
  const std::vector<Case> cases = {
      {"reads from the start", [](InputSource& s) { return Read(s, 100); }},
      {"reads across a buffer's end",
       [](InputSource& s) {
         s.seek(kBuffer - 50, SEEK_SET);
         return Read(s, 100);
       }},
      {"a read larger than the buffer",
       [](InputSource& s) {
         s.seek(10, SEEK_SET);
         // The read is more than two buffers long, so it must span several buffer loads.
         return Read(s, 2 * kBuffer + 3);
       }},
      {"a step back after a read", [](InputSource& s) { return StepBack(s, 3); }},
      {"seek from the current place",
       [](InputSource& s) {
         s.seek(-30, SEEK_CUR);
         return Read(s, 40);
       }},
      {"seek from the end",
       [](InputSource& s) {
         s.seek(-20, SEEK_END);
         return Read(s, 100);
       }},
      {"read at the end", [](InputSource& s) { return Read(s, 10); }},
      {"read past the end",
       [&](InputSource& s) {
         // Seeking 500 bytes past the end is allowed; the read there must return nothing in both
         // sources.
         s.seek(size + 500, SEEK_SET);
         return Read(s, 10);
       }},
      {"an empty read",
       [](InputSource& s) {
         s.seek(40, SEEK_SET);
         return Read(s, 0);
       }},
      {"rewind",
       [](InputSource& s) {
         s.rewind();
         return Read(s, 7);
       }},
      {"end of line across a buffer's end",
       [](InputSource& s) {
         s.seek(kBuffer - 70, SEEK_SET);
         return Number(s.findAndSkipNextEOL());
       }},
      {"end of line when none is left",
       [&](InputSource& s) {
         s.seek(size - 1, SEEK_SET);
         return Number(s.findAndSkipNextEOL());
       }},
      {"end of line past the end",
       [&](InputSource& s) {
         s.seek(size + 3, SEEK_SET);
         return Number(s.findAndSkipNextEOL());
       }},
      {"a line",
       [](InputSource& s) {
         s.seek(2 * kBuffer - 300, SEEK_SET);
         return s.readLine(500);
       }},
  };
  for (const Case& c : cases) Same(c.what, c.step);

  // Then a long walk of random steps, as a parser jumps about.
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    // Targets reach up to 99 bytes past the end; about one read in three is up to three buffers
    // long, the rest under 300 bytes.
    const qpdf_offset_t to = static_cast<qpdf_offset_t>(random() % (content_.size() + 100));
    const std::size_t length = random() % 3 == 0 ? random() % (3 * FileReadSource::kBufferSize) : random() % 300;
    switch (random() % 4) {
      case 0:
        Same("step " + std::to_string(i), [&](InputSource& s) {
          s.seek(to, SEEK_SET);
          return Read(s, length);
        });
        break;
      case 1:
        Same("step " + std::to_string(i), [&](InputSource& s) { return Number(s.findAndSkipNextEOL()); });
        break;
      case 2:
        Same("step " + std::to_string(i), [&](InputSource& s) { return StepBack(s, length % 40); });
        break;
      default:
        Same("step " + std::to_string(i), [&](InputSource& s) { return s.readLine(length % 200); });
    }
    // After the first mismatch both sources are in different states and every later step would
    // fail too, so the walk stops.
    if (HasFailure()) break;
  }
}

TEST_F(FileReadSourceTest, FailuresRaiseWhatQpdfsFileSourceRaises) {
  FileReadSource source(path_);
  // A negative absolute seek raises runtime_error, as does opening a missing file.
  EXPECT_THROW(source.seek(-1, SEEK_SET), std::runtime_error);
  EXPECT_THROW(FileReadSource(path_ + ".missing"), std::runtime_error);
  // A folder opens but cannot be read.
  FileReadSource folder(::testing::TempDir());
  char byte = 0;
  // The read raises QPDFExc rather than runtime_error.
  EXPECT_THROW(folder.read(&byte, 1), QPDFExc);
}

}  // namespace
}  // namespace tessarin
