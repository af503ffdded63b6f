// Damaged PDF files that qpdf refuses or whose page tree loops, as evidence
// often arrives: opened through a repaired copy, the file itself untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "util/Checksums.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
const char* const kContent = "<< /Length 8 >>\nstream\n0 0 m S\nendstream";

// A page tree whose root lists itself among its kids.
std::string PagesLoopPdf() {
  return BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1 >>", kPage, kContent});
}

// The catalog, page tree and page inside an object stream, and the
// cross-reference stream that found them lost with the end of the file:
// nothing outside the object stream says where the document starts.
std::string LostCrossReferenceStreamPdf() {
  const std::string objects =
      "<< /Type /Catalog /Pages 3 0 R >>\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\n"
      "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>\n";
  const std::string index = "2 0 3 34 4 76 ";
  const std::string data = index + objects;
  return "%PDF-1.5\n1 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(index.size()) + " /Length " +
         std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n" + "5 0 obj\n" + kContent +
         "\nendobj\n";
}

std::string Md5(const std::string& path) {
  std::string digest;
  EXPECT_TRUE(MD5OfFile(path, digest));
  return digest;
}

struct Damaged {
  std::string name;
  std::string bytes;  // empty: the corpus file of that name
};

class DamagedPdfTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedPdfTest, ExtractReadsARepairedCopyAndKeepsTheFile) {
  const std::string dir = MakeTempFolder() + "/";
  const std::string input = dir + GetParam().name;
  if (GetParam().bytes.empty()) {
    const std::string corpus = std::string(TESSARIN_CORPUS) + "/damaged/" + GetParam().name;
    if (!fs::exists(corpus)) GTEST_SKIP() << "no " << corpus;
    fs::copy_file(corpus, input);
  } else {
    WriteFile(input, GetParam().bytes);
  }
  const std::string digest = Md5(input);
  const auto modified = fs::last_write_time(input);
  fs::create_directories(dir + "tmp");

  const ProgramResult result =
      RunTessarin({"--no", "extract", "-o", dir + "out", input},
                  {{"XDG_CONFIG_HOME", dir + "config"}, {"XDG_DATA_HOME", dir + "data"}, {"TMPDIR", dir + "tmp"}});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(Md5(input), digest);
  EXPECT_EQ(fs::last_write_time(input), modified);
  // The copy in the output is the file as it came, and so is its MD5.
  EXPECT_EQ(Md5(dir + "out/" + GetParam().name), digest);
  const std::string report = ReadFile(dir + "out/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "it was read from a repaired copy")) << report;
  EXPECT_TRUE(Contains(report, digest));

  // convert, which keeps the log, merges the pages of the repaired copy.
  const ProgramResult converted =
      RunTessarin({"--no", "convert", "-o", dir + "merged", input},
                  {{"XDG_CONFIG_HOME", dir + "config"}, {"XDG_DATA_HOME", dir + "data"}, {"TMPDIR", dir + "tmp"}});
  EXPECT_EQ(converted.exitCode, 0) << converted.out << converted.err;
  EXPECT_TRUE(Contains(ReadFile(dir + "config/Norvane/Tessarin/Tessarin.txt"), "read from a repaired copy"));
  EXPECT_EQ(Md5(input), digest);
  EXPECT_TRUE(fs::is_empty(dir + "tmp")) << "the repaired copy is left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPdfTest,
                         ::testing::Values(Damaged{"pages-loop-made.pdf", PagesLoopPdf()},
                                           Damaged{"lost-xref-stream-made.pdf", LostCrossReferenceStreamPdf()},
                                           Damaged{"pages-loop.pdf", ""}, Damaged{"recover-xref-stream.pdf", ""}),
                         [](const ::testing::TestParamInfo<Damaged>& info) {
                           std::string name = info.param.name.substr(0, info.param.name.size() - 4);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tessarin
