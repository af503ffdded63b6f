// "tessarin convert": a portfolio of mixed files becomes one bookmarked PDF.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <regex>

#include "app/convert/OfficeConverter.h"
#include "document/CAcrobatDoc.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunTessarin;
using testing::WriteFile;

using testing::Contains;

// Passes i - 1, the index of the page added last, with -1 for the first, so the document gets
// pages blank pages in a row.
void MakePdf(const std::string& path, int pages) {
  CAcrobatDoc document;
  ASSERT_TRUE(document.CreateNew());
  for (int i = 0; i < pages; ++i) ASSERT_TRUE(document.AddBlankPage(i - 1));
  ASSERT_TRUE(document.SaveAs(path));
}

// Stores each file under its bare file name, so the folders are dropped. ZIP_TRUNCATE replaces an
// existing archive, and ZIP_FL_OVERWRITE replaces an entry of the same name. zip_source_file with
// 0 and -1 takes the whole file, and zip_close writes the archive.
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

// qpdf prints the count alone; atoi yields 0 when the output is not a number, so a failed qpdf
// shows up as a wrong count.
int PageCount(const std::string& pdf) { return std::atoi(CommandOutput("qpdf --show-npages '" + pdf + "'").c_str()); }

// Runs "tessarin convert" with stub pages on; the merged file, checked by
// qpdf, or empty after a failure reported to the test. A case with files
// that become stub pages finishes with exit status 3.
std::string ConvertWithStubs(const std::string& portfolio, const std::string& out, int expectedExit = 3) {
  // The output folder's parent holds the run's config and data folders. TESSARIN_OPENER names the
  // command true, which does nothing and exits 0.
  const std::string home = fs::path(out).parent_path().string();
  ProgramResult result = RunTessarin(
      {"--no", "convert", "-o", out, "--insert-stub-pages-in-place-of-attachments-that-did-not-convert", portfolio},
      {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}, {"TESSARIN_OPENER", "true"}});
  EXPECT_EQ(result.exitCode, expectedExit) << result.err << result.out;
  const std::string merged = out + "/Converted To PDF.pdf";
  // Returns an empty path on a wrong exit status or a missing merged file; callers stop on it with
  // ASSERT_FALSE(merged.empty()).
  if (result.exitCode != expectedExit || !fs::exists(merged)) return "";
  // stderr is merged into stdout so that qpdf's verdict line is captured whichever stream it uses.
  EXPECT_TRUE(Contains(CommandOutput("qpdf --check '" + merged + "' 2>&1"), "No syntax or stream encoding errors"));
  return merged;
}

// Builds a portfolio of five files: a PDF, a ZIP of two PDFs, text, HTML, and a cover PDF whose
// own attachments cannot be merged as they are.
TEST(ConvertCommandTest, MixedPortfolioBecomesOneBookmarkedPdf) {
  testing::UseRealHost();
  const std::string root = testing::MakeTempFolder();
  const std::string src = root + "/src/";
  MakePdf(src + "two-pages.pdf", 2);
  MakePdf(src + "inner-a.pdf", 1);
  MakePdf(src + "inner-b.pdf", 3);
  MakeZip(src + "bundle.zip", {src + "inner-a.pdf", src + "inner-b.pdf"});
  // Non-Latin text checks that the text conversion keeps the characters, which pdftotext must find
  // again below.
  WriteFile(src + "letter.txt", "Уважаемый клиент,\nсчёт приложен.\n");
  WriteFile(src + "page.html", "<html><body><h1>Notice</h1><p>Hearing moved to Monday.</p></body></html>");
  // The length is given explicitly; 11 covers the three control bytes and " unknown".
  WriteFile(src + "blob.xyz", std::string("\x01\x02\x03 unknown", 11));
  // qpdf encrypts with 256-bit AES and the same user and owner password; std::system returns 0
  // only when qpdf succeeds.
  ASSERT_EQ(
      std::system(("qpdf --encrypt secret secret 256 -- '" + src + "two-pages.pdf' '" + src + "locked.pdf'").c_str()),
      0);

  // A cover letter carries the files that cannot go into the output as they are.
  {
    // The cover attaches its files to a plain one-page PDF rather than to the portfolio; the empty
    // string leaves their descriptions empty.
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

  const std::string out = testing::MakeTempFolder() + "/out";
  const std::string merged = ConvertWithStubs(root + "/Case.pdf", out);
  ASSERT_FALSE(merged.empty());
  // A page index text file is written beside the merged PDF.
  EXPECT_TRUE(fs::exists(merged + ".DocPageIndex.txt"));

  // Top-level files in order: two pages, the ZIP's two PDFs (1 + 3 pages),
  // the text (1), the HTML (1), the cover letter (1) with a stub for its
  // unknown file and one for its locked PDF (1 each).
  EXPECT_EQ(PageCount(merged), 2 + 1 + 3 + 1 + 1 + 1 + 1 + 1);
  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + merged + "'");
  EXPECT_TRUE(Contains(outline, "\"title\": \"DOC1\\tAbout two-pages.pdf\"")) << outline;

  // The "-" sends pdftotext's text to stdout; its warnings on stderr are dropped.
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

// Leaf outline items of a file as qpdf reads them: title and page (from 1).
std::map<std::string, int> LeafBookmarks(const std::string& pdf) {
  const std::string json = CommandOutput("qpdf --json --json-key=outlines '" + pdf + "'");
  // Relies on qpdf listing each outline item's keys in the order destpageposfrom1, kids, object,
  // open, title. An empty kids array picks only leaf items. Group 1 is the page and group 2 the
  // title. Being static, the regex is compiled once.
  static const std::regex leaf(
      R"re("destpageposfrom1": (\d+),\s*"kids": \[\],\s*"object": "[^"]*",\s*"open": \w+,\s*"title": "([^"]*)")re");
  std::map<std::string, int> items;
  for (std::sregex_iterator it(json.begin(), json.end(), leaf), end; it != end; ++it)
    items[(*it)[2].str()] = std::stoi((*it)[1].str());
  return items;
}

// The text of each page (from 1) as pdftotext reads it.
std::vector<std::string> PageTexts(const std::string& pdf) {
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  // pdftotext ends every page with a form feed. The empty first element makes pages[n] the text of
  // page n, so a 12-page file gives 13 elements. Text after the last form feed is dropped.
  std::vector<std::string> pages{""};
  std::size_t start = 0;
  for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
    pages.push_back(text.substr(start, feed - start));
  return pages;
}

// Link annotations of a file as target pages (from 1) per page (from 1).
std::vector<std::vector<int>> LinkTargets(const std::string& pdf) {
  // Opens the merged file through the host's PD model table. Slot 0 of the result stays unused, so
  // each index is a page number from 1.
  host::PDModelTable& pd = *host::Tables().pdModel;
  const HostPathPtr path = HostPathFromFileName(pdf);
  const host::PDDoc doc = pd.DocOpen(path.get(), true);
  std::vector<std::vector<int>> targets(static_cast<std::size_t>(pd.DocGetNumPages(doc)) + 1);
  for (int page = 0; page < pd.DocGetNumPages(doc); ++page)
    for (int a = 0; a < pd.PageAnnotCount(doc, page); ++a) {
      const host::CosObj annot = pd.PageAnnot(doc, page, a);
      // Only Link annotations count; other annotation kinds on a page are skipped.
      if (pd.AnnotSubtype(annot) != "Link") continue;
      const host::CosObj action = pd.LinkAnnotGetAction(doc, annot);
      host::PDModelTable::DestAttributes dest;
      const bool resolved = !action.IsNull() && pd.ActionGetType(action) == "GoTo" &&
                            pd.DestGetAttributes(doc, pd.ActionGetDest(action), dest);
      // A link that is not a GoTo or whose destination does not resolve is recorded as 0, which
      // never equals a real page. dest.page counts from 0, hence the + 1.
      targets[static_cast<std::size_t>(page) + 1].push_back(resolved ? dest.page + 1 : 0);
    }
  // Closes the document before returning the targets.
  pd.DocClose(doc);
  return targets;
}

// Every kind of file a case holds, top level: what converts lands in the
// merged file with its own bookmarks and links intact; what does not gets a
// stub page and a report row.
TEST(ConvertCommandTest, EveryKindOfFileInOneCase) {
  testing::UseRealHost();
  const std::string root = testing::MakeTempFolder();
  const std::string src = root + "/src/";
  // The expectations below show each linked PDF's layout: chapter bookmarks, and each page linking
  // to the next with the last linking back to the first.
  WriteFile(src + "alpha.pdf", testing::MakeLinkedPdf("Alpha", 3));
  WriteFile(src + "beta.pdf", testing::MakeLinkedPdf("Beta", 2));
  WriteFile(src + "gamma.pdf", testing::MakeLinkedPdf("Gamma", 2));
  // beta.pdf also becomes locked.pdf below, so both the readable and the encrypted copy are in the
  // case.
  MakeZip(src + "bundle.zip", {src + "beta.pdf", src + "gamma.pdf"});
  testing::MakeDocx(src + "letter.docx", "Dear counsel, the docx letter");
  WriteFile(src + "memo.rtf", "{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\\f0 Memo in rich text\\par}");
  WriteFile(src + "page.html", "<html><body><p>Hearing moved to Monday.</p></body></html>");
  WriteFile(src + "photo.png", testing::MakePng(200, 100));
  WriteFile(src + "note.txt", "Уважаемый клиент\n");
  // Twelve bytes with a NUL in the middle; without the explicit length the string would end at
  // that NUL.
  WriteFile(src + "blob.bin", std::string("\x01\x02\x03\x00 unknown", 12));
  ASSERT_EQ(std::system(("qpdf --encrypt secret secret 256 -- '" + src + "beta.pdf' '" + src + "locked.pdf'").c_str()),
            0);
  // The order of this list is the order of the top-level files in the merged PDF.
  const std::vector<std::string> files = {"alpha.pdf", "letter.docx", "memo.rtf",   "page.html", "photo.png",
                                          "note.txt",  "bundle.zip",  "locked.pdf", "blob.bin"};
  {
    CAcrobatDoc portfolio;
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (const std::string& name : files) ASSERT_TRUE(portfolio.AttachFile(src + name, "About " + name));
    ASSERT_TRUE(portfolio.SaveAs(root + "/Case.pdf"));
  }

  const std::string out = testing::MakeTempFolder() + "/out";
  const std::string merged = ConvertWithStubs(root + "/Case.pdf", out);
  ASSERT_FALSE(merged.empty());

  // Top level in order: alpha (3 pages), the four converted files and the
  // text (1 each), the ZIP's two PDFs (2 each). The locked PDF and the
  // unknown file cannot be merged: the merge says so in the report.
  const std::vector<std::string> pages = PageTexts(merged);
  // alpha's 3 pages, 1 page each for docx, rtf, html, png and txt, then 2 each for beta and gamma
  // from the ZIP: 3 + 5 + 4 = 12.
  ASSERT_EQ(PageCount(merged), 12);
  ASSERT_EQ(pages.size(), 13u);
  const std::vector<std::pair<int, std::string>> pageTexts = {{1, "Alpha page 1"},
                                                              {3, "Alpha page 3"},
                                                              {4, "the docx letter"},
                                                              {5, "Memo in rich text"},
                                                              {6, "Hearing moved to Monday"},
                                                              {8, "Уважаемый клиент"},
                                                              {9, "Beta page 1"},
                                                              {12, "Gamma page 2"}};
  for (const auto& [page, text] : pageTexts) EXPECT_TRUE(Contains(pages[page], text)) << page << ": " << pages[page];

  // Each input's own bookmarks and links land on its pages in the merged file.
  const std::map<std::string, int> bookmarks = LeafBookmarks(merged);
  // Bookmarks move by the pages in front of their file: beta starts on page 9, so its chapter 2
  // lands on 10. Gamma starts on 11. Converted files get a leaf bookmark named by their file stem.
  const std::map<std::string, int> expected = {{"Alpha chapter 1", 1},
                                               {"Alpha chapter 3", 3},
                                               {"Beta chapter 2", 10},
                                               {"Gamma chapter 1", 11},
                                               {"letter", 4},
                                               {"photo", 7},
                                               {"note", 8}};
  for (const auto& [title, page] : expected) {
    ASSERT_TRUE(bookmarks.count(title)) << title;
    EXPECT_EQ(bookmarks.at(title), page) << title;
  }
  const std::vector<std::vector<int>> links = LinkTargets(merged);
  // alpha's cycle 1 to 2 to 3 to 1 keeps its pages. beta's links now join pages 9 and 10, and
  // gamma's join 11 and 12.
  const std::vector<std::pair<int, int>> linkTargets = {{1, 2}, {2, 3}, {3, 1}, {9, 10}, {10, 9}, {11, 12}, {12, 11}};
  for (const auto& [page, target] : linkTargets) EXPECT_EQ(links[page], std::vector<int>{target}) << "page " << page;

  const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + merged + "'");
  EXPECT_TRUE(Contains(outline, "\"title\": \"DOC1\\tAbout alpha.pdf\""));
  // The ZIP is the seventh file in the list; its entries have no description, so beta's bookmark
  // carries the file stem.
  EXPECT_TRUE(Contains(outline, "\"title\": \"DOC7\\tbeta\""));
  const std::string report = ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  // The locked PDF and the unknown file leave only these report rows.
  EXPECT_TRUE(Contains(report, "locked.pdf, verify document access permissions."));
  EXPECT_TRUE(Contains(report, "blob.bin. Please verify document access permissions."));
}

// --- documents that link content elsewhere ----------------------------------

// A word-processing document with text and two pictures: one stored in it,
// one it links to at imageUrl.
void MakeDocxWithLinkedImage(const std::string& path, const std::string& text, const std::string& imageUrl) {
  const auto picture = [](int id, const std::string& blip) {
    const std::string number = std::to_string(id);
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"" + number +
           "\" name=\"p" + number +
           "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
           number + "\" name=\"p" + number + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip " + blip +
           "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  };
  // Shared base of the relationship namespace and of each relationship type URI.
  const std::string relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  testing::MakeZip(
      path,
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"png\" "
        "ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
            relationship + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {"word/_rels/document.xml.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId2\" Type=\"" +
            relationship + "/image\" Target=\"media/stored.png\"/><Relationship Id=\"rId3\" Type=\"" + relationship +
            "/image\" Target=\"" + imageUrl + "\" TargetMode=\"External\"/></Relationships>"},
       {"word/media/stored.png", testing::MakePng(16, 16)},
       {"word/document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"" +
            relationship +
            "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body><w:p><w:r><w:t>" +
            text + "</w:t></w:r></w:p>" + picture(1, "r:embed=\"rId2\"") + picture(2, "r:link=\"rId3\"") +
            "</w:body></w:document>"}});
}

// An OpenDocument file of that kind (office:text, office:presentation...)
// whose body holds the given content, and whose template is templateUrl.
void MakeOpenDocument(const std::string& path, const std::string& mediaType, const std::string& body,
                      const std::string& templateUrl) {
  // Builds a package with a mimetype entry, a manifest listing the root, content.xml and meta.xml,
  // and a meta.xml whose meta:template points at templateUrl. body is inserted inside office:body
  // as given.
  const std::string office = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
  testing::MakeZip(
      path, {{"mimetype", mediaType},
             {"META-INF/manifest.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
              "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
              "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
                  mediaType +
                  "\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                  "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
                  "</manifest:manifest>"},
             {"meta.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta " + office +
                  " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"><office:meta>"
                  "<meta:template xlink:type=\"simple\" xlink:actuate=\"onRequest\" xlink:href=\"" +
                  templateUrl +
                  "\" xlink:title=\"T\" meta:date=\"2000-01-01T00:00:00\"/></office:meta></office:document-meta>"},
             {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + office +
                                 " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                 "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                 "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                                 "office:version=\"1.2\"><office:body>" +
                                 body + "</office:body></office:document-content>"}});
}

// The frame asks for the image at url to be embedded when the document loads. placement is
// inserted verbatim as the frame's anchoring or position attributes.
std::string LinkedImageFrame(const std::string& url, const std::string& placement) {
  return "<draw:frame svg:width=\"2cm\" svg:height=\"2cm\" " + placement + "><draw:image xlink:href=\"" + url +
         "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>";
}

// A case of office files that link images and templates on a server: the
// merged PDF is made from what the files themselves hold, and not a single
// request reaches the server, which answers the test's own requests before
// and after the conversion.
TEST(ConvertCommandTest, OfficeFilesFetchNothingTheyLinkTo) {
  // Skips when OfficeConverter finds no program to convert with.
  if (app::OfficeConverter().Program().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  testing::UseRealHost();
  testing::LocalHttpServer server;
  ASSERT_TRUE(server.Listening());
  // Probing before the conversion shows that the server answers and records requests. Together
  // with the probe at 734, it brackets any request the conversion makes.
  ASSERT_TRUE(server.Probe("/before"));

  const std::string root = testing::MakeTempFolder();
  const std::string src = root + "/src/";
  std::filesystem::create_directories(src);
  MakeDocxWithLinkedImage(src + "letter.docx", "Letter with a linked picture", server.Url("/letter.png"));
  MakeOpenDocument(src + "memo.odt", "application/vnd.oasis.opendocument.text",
                   "<office:text><text:p>Memo with a linked picture</text:p><text:p>" +
                       LinkedImageFrame(server.Url("/memo.png"), "text:anchor-type=\"as-char\"") +
                       "</text:p></office:text>",
                   server.Url("/memo-template.ott"));
  MakeOpenDocument(src + "slides.odp", "application/vnd.oasis.opendocument.presentation",
                   "<office:presentation><draw:page draw:name=\"p1\"><draw:frame svg:width=\"20cm\" "
                   "svg:height=\"2cm\" svg:x=\"1cm\" svg:y=\"1cm\"><draw:text-box><text:p>Slides with a linked "
                   "picture</text:p></draw:text-box></draw:frame>" +
                       LinkedImageFrame(server.Url("/slides.png"), "svg:x=\"1cm\" svg:y=\"4cm\"") +
                       "</draw:page></office:presentation>",
                   server.Url("/slides-template.otp"));
  {
    CAcrobatDoc portfolio;
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (const char* name : {"letter.docx", "memo.odt", "slides.odp"})
      ASSERT_TRUE(portfolio.AttachFile(src + name, ""));
    ASSERT_TRUE(portfolio.SaveAs(root + "/Case.pdf"));
  }
  // Exit status 0 is expected: all three files convert, so no stub pages are made.
  const std::string merged = ConvertWithStubs(root + "/Case.pdf", testing::MakeTempFolder() + "/out", 0);

  ASSERT_TRUE(server.Probe("/after"));
  // Exactly the two probes: any fetch of the three pictures or the two templates would appear
  // between them.
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /before HTTP/1.0", "GET /after HTTP/1.0"}));
  ASSERT_FALSE(merged.empty());
  const std::vector<std::string> pages = PageTexts(merged);
  // One page per file plus the empty placeholder.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_TRUE(Contains(pages[1], "Letter with a linked picture")) << pages[1];
  EXPECT_TRUE(Contains(pages[2], "Memo with a linked picture")) << pages[2];
  EXPECT_TRUE(Contains(pages[3], "Slides with a linked")) << pages[3];
  const std::string images = CommandOutput("pdfimages -list '" + merged + "' 2>/dev/null");
  // pdfimages -list prints two header lines and one line per image, so three newlines mean a
  // single image.
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << "only the picture stored in the letter:\n" << images;
}

// More inputs than the open-file soft limit the program was started with:
// every input stays open until the merged file is written.
TEST(ConvertCommandTest, MoreInputsThanTheOpenFileSoftLimit) {
  testing::UseRealHost();
  // Lowering the soft limit is always allowed, and RunTessarin's child inherits the limit. The
  // test runs only where the hard limit is unlimited or at least 256, well above the 80 inputs.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 256) GTEST_SKIP() << "hard limit too low";
  const std::string root = testing::MakeTempFolder();
  const int inputs = 80;
  {
    CAcrobatDoc portfolio;
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    for (int i = 0; i < inputs; ++i) {
      const std::string file = root + "/part" + std::to_string(i) + ".pdf";
      WriteFile(file, testing::MakeLinkedPdf("Part" + std::to_string(i), 1));
      ASSERT_TRUE(portfolio.AttachFile(file, ""));
    }
    ASSERT_TRUE(portfolio.SaveAs(root + "/Case.pdf"));
  }
  rlimit low = saved;
  // 48 open files is below the 80 inputs, so they cannot all be held open under the soft limit the
  // program starts with.
  low.rlim_cur = 48;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const std::string out = testing::MakeTempFolder() + "/out";
  const std::string merged = ConvertWithStubs(root + "/Case.pdf", out, 0);
  // Restores the limit before the assertions so that a failure does not leave this test process
  // limited.
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_FALSE(merged.empty());
  // Each linked PDF has one page, so the count equals the number of inputs.
  EXPECT_EQ(PageCount(merged), inputs);
}

}  // namespace
}  // namespace tessarin
