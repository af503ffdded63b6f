/*
 * Tests the host's cabinet store: typed values under text keys, nested cabinets with single
 * ownership, deep duplicate, copy and merge, and a JSON file form. That form must bring every
 * value back exactly and refuse malformed content with one error code. The fixture takes the real
 * host's support table and makes a private folder with mkdtemp. It tracks each top-level cabinet
 * in cabinets_ so TearDown destroys it. Cabinets put into another belong to that parent and are
 * not tracked. Files go through the host's path, file and stream calls, opened in that order and
 * closed in reverse.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/services/SupportTableImpl.h"
#include "tests/support/TestHost.h"

namespace {

using host::Cabinet;
using host::CabValueType;

class CabinetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the support table is kept; tests that need atoms fetch the core table again.
    support_ = tessarin::testing::UseRealHost().support;
    std::string pattern = ::testing::TempDir() + "cabinet-XXXXXX";
    // mkdtemp fills in the XXXXXX inside the buffer, so pattern names the new folder afterwards;
    // null means no folder was made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Only tracked cabinets are destroyed. Destroying an owned child throws, as the ownership test
    // shows, so children must never be tracked.
    for (Cabinet cab : cabinets_) support_->CabDestroy(cab);
    std::filesystem::remove_all(folder_);
  }

  // emplace_back returns a reference to the stored element, so the new cabinet is tracked and
  // returned in one step.
  Cabinet New() { return cabinets_.emplace_back(support_->CabNew()); }
  Cabinet Keep(Cabinet cab) { return cabinets_.emplace_back(cab); }

  void WriteFile(Cabinet cab, const std::string& path) {
    host::HostPath hostPath = support_->PathFromText("Cstring", path);
    // kFileCreate lets the write make the file when it is absent.
    host::HostFile file = support_->FileOpen(hostPath, host::kFileWrite | host::kFileCreate);
    host::HostStream stream = support_->WriteStreamOpen(file);
    support_->CabWriteToStream(cab, stream);
    support_->StreamClose(stream);
    support_->FileClose(file);
    support_->ReleasePath(hostPath);
  }

  // Releases everything also when the content is not a cabinet.
  Cabinet ReadFile(const std::string& path) {
    host::HostPath hostPath = support_->PathFromText("Cstring", path);
    host::HostFile file = support_->FileOpen(hostPath, host::kFileRead);
    host::HostStream stream = support_->ReadStreamOpen(file);
    Cabinet cab = nullptr;
    try {
      // CabReadFromStream throws on content that is not a cabinet. The handles are released and
      // the exception rethrown, so UnparsableContentRaises can check its code.
      cab = support_->CabReadFromStream(stream);
    } catch (...) {
      support_->StreamClose(stream);
      support_->FileClose(file);
      support_->ReleasePath(hostPath);
      throw;
    }
    support_->StreamClose(stream);
    support_->FileClose(file);
    support_->ReleasePath(hostPath);
    // A cabinet read from a file has no parent, so it is tracked for TearDown.
    return Keep(cab);
  }

  Cabinet RoundTrip(Cabinet cab) {
    // Every round trip reuses the same file name and overwrites the one before.
    WriteFile(cab, folder_ + "/round.cfs");
    return ReadFile(folder_ + "/round.cfs");
  }

  void WriteText(const std::string& path, const std::string& content) {
    // Binary mode writes the bytes as given, so CR LF and other odd content reach the reader
    // unchanged.
    std::ofstream(path, std::ios::binary) << content;
  }

  host::SupportTable* support_ = nullptr;
  std::string folder_;
  std::vector<Cabinet> cabinets_;
};

TEST_F(CabinetTest, EveryTypeKeepsItsValueAndOtherTypesGiveTheDefault) {
  Cabinet cab = New();
  host::ASAtom arial = tessarin::testing::UseRealHost().core->AtomFromString("Arial");
  support_->CabPutBool(cab, "B", false);
  support_->CabPutInt(cab, "I", -7);
  support_->CabPutAtom(cab, "A", arial);
  support_->CabPutText(cab, "T", "text");
  support_->CabPutReal(cab, "R", 2.5);
  // The cabinet made inline here belongs to cab from then on and is destroyed with it.
  support_->CabPutCab(cab, "C", support_->CabNew());

  EXPECT_FALSE(support_->CabGetBool(cab, "B", true));
  EXPECT_EQ(support_->CabGetInt(cab, "I", 0), -7);
  EXPECT_EQ(support_->CabGetAtom(cab, "A", host::kNullAtom), arial);
  EXPECT_EQ(support_->CabGetText(cab, "T", ""), "text");
  EXPECT_EQ(support_->CabGetReal(cab, "R", 0), 2.5);
  EXPECT_NE(support_->CabGetCab(cab, "C"), nullptr);
  EXPECT_EQ(support_->CabGetType(cab, "A"), CabValueType::Atom);
  EXPECT_EQ(support_->CabGetType(cab, "C"), CabValueType::Cabinet);
  EXPECT_EQ(support_->CabGetType(cab, "missing"), CabValueType::None);
  // Keys come back sorted rather than in insertion order: B, I, A, T, R, C were put and A, B, C,
  // I, R, T are listed.
  EXPECT_EQ(support_->CabKeys(cab), (std::vector<std::string>{"A", "B", "C", "I", "R", "T"}));

  // A value of another type is as good as absent.
  EXPECT_EQ(support_->CabGetInt(cab, "T", 42), 42);
  EXPECT_EQ(support_->CabGetText(cab, "I", "dflt"), "dflt");
  EXPECT_TRUE(support_->CabGetBool(cab, "I", true));
  EXPECT_EQ(support_->CabGetCab(cab, "T"), nullptr);

  // Putting a value of another type replaces the old value under the same key.
  support_->CabPutText(cab, "I", "now text");
  EXPECT_EQ(support_->CabGetType(cab, "I"), CabValueType::Text);
  support_->CabRemove(cab, "I");
  EXPECT_FALSE(support_->CabKnown(cab, "I"));
}

TEST_F(CabinetTest, PutCabRefusesWhatWouldBreakOwnership) {
  Cabinet root = New();
  // child is not tracked; once put into root, root owns it.
  Cabinet child = support_->CabNew();
  support_->CabPutCab(root, "child", child);
  EXPECT_EQ(support_->CabGetCab(root, "child"), child);

  // Each refused call throws HostError: a cabinet put into itself, an ancestor put into its
  // descendant, a cabinet that already has a parent put elsewhere, and destroying an owned child.
  // After all of them root still holds only child.
  EXPECT_THROW(support_->CabPutCab(root, "self", root), host::HostError);
  EXPECT_THROW(support_->CabPutCab(child, "parent", root), host::HostError);
  EXPECT_THROW(support_->CabPutCab(New(), "stolen", child), host::HostError);
  EXPECT_THROW(support_->CabDestroy(child), host::HostError);
  EXPECT_EQ(support_->CabKeys(root), std::vector<std::string>{"child"});
}

TEST_F(CabinetTest, DuplicateCopyAndMergeAreDeep) {
  Cabinet src = New();
  Cabinet inner = support_->CabNew();
  support_->CabPutInt(inner, "n", 1);
  support_->CabPutCab(src, "inner", inner);
  support_->CabPutText(src, "shared", "from src");

  // CabDuplicate returns a new cabinet without a parent, so Keep tracks it. Changing the
  // duplicate's inner leaves src's inner at 1.
  Cabinet dup = Keep(support_->CabDuplicate(src));
  support_->CabPutInt(support_->CabGetCab(dup, "inner"), "n", 2);
  EXPECT_EQ(support_->CabGetInt(inner, "n", 0), 1);

  Cabinet copied = New();
  support_->CabPutBool(copied, "old", true);
  // CabCopy clears the destination first: old is gone and only src's keys remain.
  support_->CabCopy(src, copied);
  EXPECT_EQ(support_->CabKeys(copied), (std::vector<std::string>{"inner", "shared"}));

  Cabinet merged = New();
  support_->CabPutText(merged, "shared", "from dst");
  support_->CabPutBool(merged, "own", true);
  // CabMerge keeps keys found only in the destination, lets source values win on shared keys, and
  // copies nested cabinets instead of sharing them.
  support_->CabMerge(merged, src);
  EXPECT_EQ(support_->CabGetText(merged, "shared", ""), "from src");
  EXPECT_TRUE(support_->CabGetBool(merged, "own", false));
  support_->CabPutInt(support_->CabGetCab(merged, "inner"), "n", 3);
  EXPECT_EQ(support_->CabGetInt(inner, "n", 0), 1);

  // A copy into a cabinet the source holds must not lose the source's content.
  support_->CabCopy(src, inner);
  // inner's nested copy still holds n of 1, which would be lost if inner's content were read after
  // being cleared.
  EXPECT_EQ(support_->CabGetInt(support_->CabGetCab(inner, "inner"), "n", 0), 1);
  EXPECT_EQ(support_->CabGetText(inner, "shared", ""), "from src");
}

TEST_F(CabinetTest, FileRoundTripKeepsTypesNestingAndOddTexts) {
  // The texts cover the empty string, characters the file must escape, control characters, and an
  // embedded NUL, which is built with an explicit length so it is not cut short. They also cover
  // multi-byte text, bytes the text itself calls not UTF-8, and text that looks like the file's
  // own syntax.
  const std::vector<std::string> texts = {
      "",
      "quote \" backslash \\ slash /",
      "line\nfeed\rreturn\ttab",
      std::string("nul\0inside", 10),
      "\x01\x1f\x7f controls",
      "Gr\xc3\xbc\xc3\x9f"
      "e \xe4\xb8\xad \xf0\x9f\x98\x80",
      "\xff\xfe not UTF-8 \xc3",
      "{\"cabinet\": {}}",
  };
  Cabinet cab = New();
  for (std::size_t i = 0; i < texts.size(); ++i) support_->CabPutText(cab, "t" + std::to_string(i), texts[i]);
  // Keys get the same treatment as values, with quotes, a newline and a control byte inside.
  support_->CabPutText(cab, "key \"with\"\nodd\x01 bytes", "v");
  support_->CabPutAtom(cab, "atom", tessarin::testing::UseRealHost().core->AtomFromString("Times \"Roman\""));
  // A null atom must come back still typed as Atom, and reading it gives kNullAtom rather than the
  // default 5.
  support_->CabPutAtom(cab, "null atom", host::kNullAtom);
  // The int32 minimum tests the low edge of the int range the reader accepts; 3000000000 is
  // refused in UnparsableContentRaises.
  support_->CabPutInt(cab, "min", std::numeric_limits<std::int32_t>::min());
  support_->CabPutBool(cab, "yes", true);
  Cabinet level1 = support_->CabNew();
  Cabinet level2 = support_->CabNew();
  support_->CabPutInt(level2, "deep", 99);
  support_->CabPutCab(level1, "level2", level2);
  // An empty nested cabinet must come back as a cabinet rather than vanish.
  support_->CabPutCab(level1, "empty", support_->CabNew());
  support_->CabPutCab(cab, "level1", level1);

  Cabinet back = RoundTrip(cab);
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(support_->CabGetText(back, "t" + std::to_string(i), "?"), texts[i]) << i;
  EXPECT_EQ(support_->CabGetText(back, "key \"with\"\nodd\x01 bytes", ""), "v");
  EXPECT_EQ(tessarin::testing::UseRealHost().core->AtomGetString(support_->CabGetAtom(back, "atom", 0)),
            "Times \"Roman\"");
  EXPECT_EQ(support_->CabGetType(back, "null atom"), CabValueType::Atom);
  EXPECT_EQ(support_->CabGetAtom(back, "null atom", 5), host::kNullAtom);
  EXPECT_EQ(support_->CabGetInt(back, "min", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(support_->CabGetBool(back, "yes", false));
  Cabinet backLevel1 = support_->CabGetCab(back, "level1");
  ASSERT_NE(backLevel1, nullptr);
  EXPECT_EQ(support_->CabGetInt(support_->CabGetCab(backLevel1, "level2"), "deep", 0), 99);
  EXPECT_EQ(support_->CabGetType(backLevel1, "empty"), CabValueType::Cabinet);
  // Equal key counts show the round trip neither lost nor added a key.
  EXPECT_EQ(support_->CabKeys(back).size(), support_->CabKeys(cab).size());
}

TEST_F(CabinetTest, RealsComeBackBitForBit) {
  // Negative zero, the smallest subnormal, the extremes and both infinities must all survive the
  // text form without losing a bit.
  const double reals[] = {0.1,
                          1.0 / 3.0,
                          -0.0,
                          1e300,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::min(),
                          -123.456e-7,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  Cabinet cab = New();
  for (std::size_t i = 0; i < std::size(reals); ++i) support_->CabPutReal(cab, std::to_string(i), reals[i]);
  support_->CabPutReal(cab, "nan", std::numeric_limits<double>::quiet_NaN());

  Cabinet back = RoundTrip(cab);
  for (std::size_t i = 0; i < std::size(reals); ++i) {
    double value = support_->CabGetReal(back, std::to_string(i), 12345);
    // memcmp compares the bits, so getting 0.0 back for -0.0 would fail here where == would pass.
    EXPECT_EQ(std::memcmp(&value, &reals[i], sizeof value), 0) << reals[i];
  }
  // A NaN never compares equal, even to itself, so it is only checked to come back as some NaN.
  EXPECT_TRUE(std::isnan(support_->CabGetReal(back, "nan", 0)));
}

TEST_F(CabinetTest, HandWrittenFileIsRead) {
  // Blanks, CR LF and tabs between tokens are allowed. A appears twice, and its second value, an
  // int, replaces the text.
  WriteText(folder_ + "/hand.cfs",
            " { \"A\" : {\"text\":\"\\u00e9\\ud83d\\ude00\\/\"} ,\r\n\t\"B\":{\"real\":-1.5e2},"
            "\"A\": {\"int\": 7}, \"C\": {\"cabinet\": {}}}\n");
  Cabinet cab = ReadFile(folder_ + "/hand.cfs");
  EXPECT_EQ(support_->CabGetInt(cab, "A", 0), 7) << "a repeated key keeps its last value";
  EXPECT_EQ(support_->CabGetReal(cab, "B", 0), -150.0);

  WriteText(folder_ + "/escapes.cfs", "{\"T\": {\"text\": \"\\u00e9\\ud83d\\ude00\\/\"}}");
  EXPECT_EQ(support_->CabGetText(ReadFile(folder_ + "/escapes.cfs"), "T", ""), "\xc3\xa9\xf0\x9f\x98\x80/");
}

TEST_F(CabinetTest, UnparsableContentRaises) {
  std::string deep;
  // 1000 nested cabinets that are never closed; the reader must refuse them with the same bad-file
  // error.
  for (int i = 0; i < 1000; ++i) deep += "{\"c\": {\"cabinet\": ";
  // Each content breaks one rule. The list covers empty or unfinished input, a value that is not
  // an object, and a value without its type wrapper. It also covers wrong value kinds for a tag (a
  // fraction, an int out of range, a quoted bool or real), an unknown tag, trailing text, two tags
  // in one wrapper, a lone surrogate, a raw newline inside a text and an unterminated text.
  const std::vector<std::string> contents = {
      "",
      "{",
      "not a cabinet",
      "[]",
      "{\"a\": 1}",
      "{\"a\": {\"int\": 1.5}}",
      "{\"a\": {\"int\": 3000000000}}",
      "{\"a\": {\"bool\": \"true\"}}",
      "{\"a\": {\"colour\": 1}}",
      "{\"a\": {\"text\": \"x\"}} trailing",
      "{\"a\": {\"text\": \"x\", \"int\": 1}}",
      "{\"a\": {\"text\": \"\\ud800\"}}",
      "{\"a\": {\"text\": \"raw\ncontrol\"}}",
      "{\"a\": {\"text\": \"unterminated}}",
      "{\"a\": {\"real\": \"1.5\"}}",
      deep,
  };
  for (const std::string& content : contents) {
    WriteText(folder_ + "/bad.cfs", content);
    try {
      ReadFile(folder_ + "/bad.cfs");
      // Reaching this line means the content was accepted.
      ADD_FAILURE() << "read: " << content.substr(0, 60);
    } catch (const host::HostError& error) {
      // Every refusal must carry kSupportErrorBadCabinetFile. Any other exception type escapes the
      // catch and fails the test.
      EXPECT_EQ(error.Code(), tessarin::app::kSupportErrorBadCabinetFile) << content.substr(0, 60);
    }
  }
}

}  // namespace
