// "tessarin convert": a portfolio of mixed files becomes one bookmarked PDF.
#include <zip.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "document/CAcrobatDoc.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void MakePdf(const std::string& path, int pages) {
  CAcrobatDoc document;
  ASSERT_TRUE(document.CreateNew());
  for (int i = 0; i < pages; ++i) ASSERT_TRUE(document.AddBlankPage(i - 1));
  ASSERT_TRUE(document.SaveAs(path));
}

void MakeZip(const std::string& path, const std::vector<std::string>& files) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const std::string& file : files) {
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    ASSERT_GE(zip_file_add(archive, fs::path(file).filename().c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

int PageCount(const std::string& pdf) { return std::atoi(CommandOutput("qpdf --show-npages '" + pdf + "'").c_str()); }

TEST(ConvertCommandTest, MixedPortfolioBecomesOneBookmarkedPdf) {
  testing::UseRealHost();
  const std::string root = testing::MakeTempFolder();
  const std::string src = root + "/src/";
  MakePdf(src + "two-pages.pdf", 2);
  MakePdf(src + "inner-a.pdf", 1);
  MakePdf(src + "inner-b.pdf", 3);
  MakeZip(src + "bundle.zip", {src + "inner-a.pdf", src + "inner-b.pdf"});
  WriteFile(src + "letter.txt", "Уважаемый клиент,\nсчёт приложен.\n");
  WriteFile(src + "page.html", "<html><body><h1>Notice</h1><p>Hearing moved to Monday.</p></body></html>");
  WriteFile(src + "blob.xyz", std::string("\x01\x02\x03 unknown", 11));
  ASSERT_EQ(std::system(("qpdf --encrypt secret secret 256 -- '" + src + "two-pages.pdf' '" + src + "locked.pdf'").c_str()),
            0);

  // A cover letter carries the files that cannot go into the output as they are.
  {
    CAcrobatDoc cover;
    ASSERT_TRUE(cover.CreateNew());
    ASSERT_TRUE(cover.AddBlankPage(-1));
    ASSERT_TRUE(cover.AttachFile(src + "blob.xyz", ""));
    ASSERT_TRUE(cover.AttachFile(src + "locked.pdf", ""));
    ASSERT_TRUE(cover.SaveAs(src + "cover.pdf"));
  }

  CAcrobatDoc portfolio;
  ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
  for (const char* name : {"two-pages.pdf", "bundle.zip", "letter.txt", "page.html", "cover.pdf"})
    ASSERT_TRUE(portfolio.AttachFile(src + name, std::string("About ") + name));
  ASSERT_TRUE(portfolio.SaveAs(root + "/Case.pdf"));

  const std::string home = testing::MakeTempFolder();
  const std::string out = home + "/out";
  ProgramResult result = RunTessarin(
      {"--no", "convert", "-o", out, "--insert-stub-pages-in-place-of-attachments-that-did-not-convert", root + "/Case.pdf"},
      {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}, {"TESSARIN_OPENER", "true"}});
  ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  const std::string merged = out + "/Converted To PDF.pdf";
  ASSERT_TRUE(fs::exists(merged));
  EXPECT_TRUE(Contains(CommandOutput("qpdf --check '" + merged + "' 2>&1"), "No syntax or stream encoding errors"));
  EXPECT_TRUE(fs::exists(merged + ".DocPageIndex.txt"));

  // Top-level files in order: two pages, the ZIP's two PDFs (1 + 3 pages),
  // the text (1), the HTML (1), the cover letter (1) with a stub for its
  // unknown file and one for its locked PDF (1 each).
  EXPECT_EQ(PageCount(merged), 2 + 1 + 3 + 1 + 1 + 1 + 1 + 1);
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + merged + "'");
  EXPECT_TRUE(Contains(outline, "\"title\": \"DOC1\\tAbout two-pages.pdf\"")) << outline;

  const std::string text = CommandOutput("pdftotext '" + merged + "' - 2>/dev/null");
  EXPECT_TRUE(Contains(text, "Уважаемый клиент")) << text;
  EXPECT_TRUE(Contains(text, "Hearing moved to Monday"));
  EXPECT_TRUE(Contains(text, "cannot be converted to PDF format"));
  EXPECT_TRUE(Contains(text, "Security settings or invalid file format do not permit using"));

  const std::string report = ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "<h3>Merging Files:</h3>"));
  EXPECT_TRUE(Contains(report, "Expanding a compound file:"));
  EXPECT_TRUE(Contains(report, "All temporary files have been successfully deleted after processing."));
}

}  // namespace
}  // namespace tessarin
