// The host's to-PDF converters, through the "AcroView" table where a job
// reaches them, and the office converter's time limit and batching with a
// stand-in program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/convert/OfficeConverter.h"
#include "host/PDModelTable.h"
#include "host/SupportTable.h"
#include "host/Tables.h"
#include "host/ViewTable.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::MakeDocx;
using testing::MakePng;
using testing::MakeTempFolder;
using testing::ReadFile;
using testing::WriteFile;

// --- inputs made by hand ---------------------------------------------------

std::string MakeJpeg(int width, int height, int dpi) {
  // Builds a grayscale JPEG in memory whose density fields record dpi as dots per inch, so the
  // converter can size the page from the file's own resolution.
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer and sets size only when compression finishes; the
  // buffer is freed with std::free once copied into the string.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // jpeg_set_defaults overwrites the density fields, so the resolution must be set after it, never
  // before.
  jpeg_set_defaults(&info);
  info.density_unit = 1;
  info.X_density = info.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&info, TRUE);
  // Every scanline reuses one row of identical gray bytes; the pixel content does not matter to
  // these tests, only the dimensions and density.
  std::vector<unsigned char> row(static_cast<std::size_t>(width), 0x40);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

// Appends the low `bytes` bytes of value, lowest first; with bytes 2, anything above 65535 loses
// its high bits.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Uncompressed 8-bit gray pages at 100 dpi, each its own size.
std::string MakeTiff(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pages) {
  // "II" marks little-endian byte order and 42 (the '*' plus a zero byte) identifies TIFF; the
  // first image file directory follows at offset 8.
  std::string tiff = "II*";
  tiff += '\0';
  std::uint32_t offset = 8;
  PutLittleEndian(tiff, offset, 4);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    auto [width, height] = pages[p];
    const int entries = 12;
    // Each directory is a 2-byte count, twelve 12-byte entries and a 4-byte next offset, so 150
    // bytes. For the first page: offset 8, resolution data at 158, pixels at 174; for 850x1100 the
    // next directory starts at 174 + 935000 = 935174.
    std::uint32_t ifdSize = 2 + entries * 12 + 4;
    std::uint32_t resolution = offset + ifdSize;
    std::uint32_t pixels = resolution + 16;
    // The last page writes 0 as its next offset, which ends the directory chain.
    std::uint32_t next = p + 1 < pages.size() ? pixels + width * height : 0;
    PutLittleEndian(tiff, entries, 2);
    // Every entry holds a count of 1. A SHORT (type 3) value is written in two bytes and padded to
    // fill the four-byte value field; LONG (4) uses all four; for a RATIONAL (5) the field holds
    // the offset of its eight bytes.
    auto entry = [&](int tag, int type, std::uint32_t value) {
      PutLittleEndian(tiff, static_cast<std::uint32_t>(tag), 2);
      PutLittleEndian(tiff, static_cast<std::uint32_t>(type), 2);
      PutLittleEndian(tiff, 1, 4);
      PutLittleEndian(tiff, value, type == 3 ? 2 : 4);
      if (type == 3) PutLittleEndian(tiff, 0, 2);
    };
    // Standard TIFF tags in ascending order: width, height, 8 bits per sample, no compression,
    // black-is-zero, strip offset, one sample per pixel, the whole image as one strip with its
    // byte count, X and Y resolution, and inches as the unit.
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, pixels);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, width * height);
    entry(282, 5, resolution);
    entry(283, 5, resolution + 8);
    entry(296, 3, 2);
    PutLittleEndian(tiff, next, 4);
    // The two rationals are X and Y resolution, each 100/1, which makes every page 100 dpi.
    for (int i = 0; i < 2; ++i) {
      PutLittleEndian(tiff, 100, 4);
      PutLittleEndian(tiff, 1, 4);
    }
    tiff += std::string(width * height, static_cast<char>(0xC0));
    offset = next;
  }
  return tiff;
}

// --- looking at results ----------------------------------------------------

std::string Capture(const std::string& command) {
  // Runs a shell command and returns everything it writes to stdout; an empty string if popen
  // fails.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// Closes the converted document when the test ends.
struct Converted {
  host::PDDoc doc = nullptr;
  std::string saved;  // the document written to disk, for the poppler tools
  ~Converted() {
    if (doc) host::Tables().pdModel->DocClose(doc);
  }
  int Pages() const { return host::Tables().pdModel->DocGetNumPages(doc); }
  host::Rect Box(int page) const { return host::Tables().pdModel->PageMediaBox(doc, page); }
  // The saved path goes into the command inside single quotes, so a path containing a quote would
  // break the command.
  std::string Text() const { return Capture("pdftotext -enc UTF-8 '" + saved + "' - 2>/dev/null"); }
  // pdfimages -list prints two header lines before one line per image, hence the subtraction,
  // clamped at zero for empty output.
  int Images() const {
    std::istringstream list(Capture("pdfimages -list '" + saved + "' 2>/dev/null"));
    int lines = 0;
    for (std::string line; std::getline(list, line);) ++lines;
    return std::max(lines - 2, 0);
  }
};

// Returns the uniqueName of the first converter claiming the extension (without its dot), or an
// empty string when none does.
std::string ConverterFor(const std::string& extension) {
  for (const host::ConverterInfo& info : host::Tables().view->EnumToPDFConverters())
    for (const std::string& taken : info.extensions)
      if (taken == extension) return info.uniqueName;
  return {};
}

// Converts with the converter the host offers for the file's extension,
// then saves the result beside it.
void Convert(const std::string& path, Converted& result) {
  // substr(1) strips the dot, so the path must have an extension: an empty extension makes substr
  // throw.
  std::string extension = fs::path(path).extension().string().substr(1);
  std::string name = ConverterFor(extension);
  // An ASSERT in a void helper only returns from Convert, which is why callers check result.doc
  // themselves before going on.
  ASSERT_FALSE(name.empty()) << "no converter takes " << extension;
  result.doc = host::Tables().view->ConvertToPDF(name, path);
  ASSERT_NE(result.doc, nullptr) << path;
  EXPECT_EQ(host::Tables().pdModel->DocGetPath(result.doc), "") << "a converted document is a new one";
  result.saved = path + ".saved.pdf";
  // DocSave takes a host path object built from text; it is released right after the save, while
  // result.doc stays open until Converted is destroyed.
  host::HostPath target = host::Tables().support->PathFromText("Cstring", result.saved);
  host::Tables().pdModel->DocSave(result.doc, host::kSaveFull, target, nullptr, nullptr, 0, 0);
  host::Tables().support->ReleasePath(target);
}

// A default-built OfficeConverter reports an empty program when no office program is found, which
// decides whether the office converter should be listed and whether the office tests run.
bool HaveOffice() { return !app::OfficeConverter().Program().empty(); }

class ConvertersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real host must be in place before anything calls host::Tables().
    testing::UseRealHost();
    folder_ = MakeTempFolder();
  }
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = folder_ + "/" + name;
    WriteFile(path, content);
    return path;
  }
  std::string folder_;
};

TEST_F(ConvertersTest, ConvertersHaveUniqueNamesAndLeaveTextToTheProgram) {
  std::set<std::string> names;
  std::set<std::string> extensions;
  for (const host::ConverterInfo& info : host::Tables().view->EnumToPDFConverters()) {
    // set::insert returns false in .second for a duplicate, so each repeated name or extension
    // fails with its own message.
    EXPECT_TRUE(names.insert(info.uniqueName).second) << info.uniqueName;
    for (const std::string& extension : info.extensions)
      EXPECT_TRUE(extensions.insert(extension).second) << extension << " offered twice";
  }
  EXPECT_TRUE(names.count("com.tessarin.mupdf.image"));
  EXPECT_TRUE(names.count("com.tessarin.mupdf.html"));
  EXPECT_EQ(names.count("com.tessarin.office"), HaveOffice() ? 1u : 0u);
  // These types must stay with the program itself rather than be rendered to PDF by the host.
  for (const char* notConverted : {"txt", "pdf", "eml", "msg", "zip"}) EXPECT_FALSE(extensions.count(notConverted));
  EXPECT_EQ(ConverterFor("html"), "com.tessarin.mupdf.html");
}

// Page sizes: the image's own size at its recorded resolution, shrunk into
// Letter (landscape for wide images) but never enlarged.
TEST_F(ConvertersTest, ImagesBecomePagesOfTheirOwnSizeFittedIntoLetter) {
  struct Case {
    std::string name;
    std::string content;
    std::vector<std::pair<float, float>> pages;
  };
  // Expected sizes in points: 2000x1000 is shrunk by min(792/2000, 612/1000) = 0.396 into
  // landscape Letter, giving 792x396; 300x600 at 150 dpi is 2x4 inches, so 144x288; the TIFF pages
  // at 100 dpi give 8.5x11 in (612x792), its landscape twin, and 0.5 in squares (36x36).
  const Case cases[] = {
      {"small.png", MakePng(200, 100), {{200, 100}}},
      {"wide.png", MakePng(2000, 1000), {{792, 396}}},
      {"photo.jpg", MakeJpeg(300, 600, 150), {{144, 288}}},
      {"scan.tiff", MakeTiff({{850, 1100}, {1100, 850}, {50, 50}}), {{612, 792}, {792, 612}, {36, 36}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Converted result;
    Convert(Write(test.name, test.content), result);
    // Convert has already recorded the failure; skipping avoids calling Pages on a null document.
    if (!result.doc) continue;
    ASSERT_EQ(result.Pages(), static_cast<int>(test.pages.size()));
    for (std::size_t i = 0; i < test.pages.size(); ++i) {
      host::Rect box = result.Box(static_cast<int>(i));
      EXPECT_NEAR(box.right - box.left, test.pages[i].first, 1.0) << "page " << i;
      EXPECT_NEAR(box.top - box.bottom, test.pages[i].second, 1.0) << "page " << i;
    }
    // One embedded image per page shows each page holds its image rather than a re-rendered copy.
    EXPECT_EQ(result.Images(), static_cast<int>(test.pages.size()));
  }
}

TEST_F(ConvertersTest, BadFilesAndUnknownConvertersGiveNoDocument) {
  host::ViewTable& view = *host::Tables().view;
  // Covers a truncated PNG header, a two-byte file, a missing path and an unknown converter name;
  // each must return null rather than an empty document.
  EXPECT_EQ(view.ConvertToPDF("com.tessarin.mupdf.image", Write("broken.png", "\x89PNG not really")), nullptr);
  EXPECT_EQ(view.ConvertToPDF("com.tessarin.mupdf.image", Write("tiny.jpg", "ab")), nullptr);
  EXPECT_EQ(view.ConvertToPDF("com.tessarin.mupdf.image", folder_ + "/missing.png"), nullptr);
  EXPECT_EQ(view.ConvertToPDF("com.example.none", Write("page.html", "<p>x</p>")), nullptr);
}

// Only resources inside the HTML file's folder load: the remote image must
// not even be asked for, the one outside the folder must not be read.
TEST_F(ConvertersTest, HtmlKeepsTextSearchableAndLoadsNothingFromOutsideItsFolder) {
  // A non-blocking loopback listener on port 0 lets the kernel pick a free port; it records
  // whether the converter ever tries to connect.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string port = std::to_string(ntohs(address.sin_port));

  fs::create_directories(folder_ + "/mail/img");
  WriteFile(folder_ + "/mail/img/local.png", MakePng(40, 40));
  WriteFile(folder_ + "/outside.png", MakePng(40, 40));
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title>"
      "<link rel=\"stylesheet\" href=\"http://127.0.0.1:" +
      port +
      "/style.css\">"
      "<script>document.write('SCRIPTRAN')</script></head><body>"
      "<h1>Quarterly Review</h1><p>Привет, мир</p><p>你好世界</p>"
      "<img src=\"http://127.0.0.1:" +
      port +
      "/track.png\"><img src=\"img/local.png\">"
      "<img src=\"../outside.png\"><img src=\"" +
      folder_ +
      "/outside.png\">"
      "<img src=\"file://" +
      folder_ + "/outside.png\">";
  // 150 short paragraphs push the body past one Letter page so the test can check pagination.
  for (int i = 0; i < 150; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
  html += "<p>THE END</p></body></html>";

  Converted result;
  Convert(Write("mail/body.html", html), result);
  ASSERT_NE(result.doc, nullptr);
  EXPECT_GT(result.Pages(), 1);
  host::Rect box = result.Box(0);
  EXPECT_NEAR(box.right - box.left, 612, 0.5);
  EXPECT_NEAR(box.top - box.bottom, 792, 0.5);
  std::string text = result.Text();
  for (const char* expected : {"Quarterly Review", "Привет, мир", "你好世界", "THE END"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text.substr(0, 300);
  // The script's output must not appear, so scripts must not run during conversion.
  EXPECT_EQ(text.find("SCRIPTRAN"), std::string::npos);
  EXPECT_EQ(result.Images(), 1) << "only img/local.png belongs to the message";
  // On a non-blocking socket accept fails at once when no connection is queued, so any attempt the
  // converter made during conversion shows up here as a valid descriptor.
  int connection = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(connection, 0) << "the converter connected to the network";
  if (connection >= 0) ::close(connection);
  ::close(listener);
}

TEST_F(ConvertersTest, SvgBecomesOnePageOfItsOwnSize) {
  Converted result;
  Convert(Write("drawing.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                "<rect x=\"10\" y=\"10\" width=\"100\" height=\"50\" fill=\"red\"/>"
                "<text x=\"20\" y=\"120\" font-size=\"24\">Site plan B</text></svg>"),
          result);
  ASSERT_NE(result.doc, nullptr);
  ASSERT_EQ(result.Pages(), 1);
  // The SVG's width and height attributes set the page size directly, with no Letter fitting.
  EXPECT_NEAR(result.Box(0).right - result.Box(0).left, 400, 0.5);
  EXPECT_NEAR(result.Box(0).top - result.Box(0).bottom, 300, 0.5);
  EXPECT_NE(result.Text().find("Site plan B"), std::string::npos);
}

TEST_F(ConvertersTest, OfficeDocumentsConvertThroughLibreOffice) {
  if (!HaveOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  // MakeDocx writes the file outside Write, so its entry below uses the path directly.
  MakeDocx(folder_ + "/letter.docx", "Dear counsel, Привет");
  struct Case {
    std::string path;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {Write("memo.rtf",
             "{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\\f0 Memo about the \\b merger\\b0  \\u1055?\\u1088?\\u1080?\\par}"),
       {"Memo about the merger", "При"}},
      {Write("ledger.csv", "name,city,amount\nJos\xc3\xa9,Z\xc3\xbcrich,12.50\n"), {"José", "Zürich", "12.5"}},
      {Write("legacy.csv", "name,city\nJos\xe9,Z\xfcrich\n"), {"José", "Zürich"}},
      {folder_ + "/letter.docx", {"Dear counsel, Привет"}},
  };
  std::vector<std::string> paths;
  for (const Case& test : cases) paths.push_back(test.path);
  // Announcing every path first lets the office converter convert them in a shared run instead of
  // one program start per file.
  testing::RealHost().View().PrepareToPDFBatch(paths);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    Converted result;
    Convert(test.path, result);
    if (!result.doc) continue;
    EXPECT_GE(result.Pages(), 1);
    std::string text = result.Text();
    for (const std::string& expected : test.texts) EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
}

// --- the office converter with a stand-in program --------------------------

// Writes a fake PDF for every input, logs each call, on a file whose name
// holds "hang" sleeps (in a child, as soffice's helpers would), and after a
// file whose name holds "last-taken" ends without a word, as LibreOffice
// does past the inputs it takes in one run.
std::string WriteFakeOffice(const std::string& folder) {
  // Each invocation appends one line to calls, which the tests count as runs; the script parses
  // --outdir, skips --convert-to and its value and any other flag, and treats the rest as inputs.
  std::string script = folder + "/fake-soffice";
  WriteFile(script,
            "#!/bin/sh\n"
            "echo call >> '" +
                folder +
                "/calls'\n"
                "out=''\n"
                "while [ $# -gt 0 ]; do\n"
                "  case \"$1\" in\n"
                "    --outdir) out=\"$2\"; shift 2; continue;;\n"
                "    --convert-to) shift 2; continue;;\n"
                "    -*) shift; continue;;\n"
                "  esac\n"
                "  f=\"$1\"; shift; b=$(basename \"$f\"); b=\"${b%.*}\"\n"
                "  echo \"convert $f -> $out/$b.pdf using filter : fake\"\n"
                "  case \"$f\" in *hang*) sleep 60 & echo $! >> '" +
                folder + "/pids'; echo $$ >> '" + folder +
                "/pids'; wait; exit 1;; esac\n"
                "  printf '%%PDF-1.4 fake' > \"$out/$b.pdf\"\n"
                "  case \"$f\" in *last-taken*) exit 0;; esac\n"
                "done\n");
  // Owner read, write and execute is enough for the converter to run the script as its program.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// Counts lines in a file; a missing file counts as 0, which is how "no run at all" shows.
int Lines(const std::string& path) {
  std::ifstream in(path);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// A killed helper may stay a zombie until its new parent reaps it, and on a
// busy machine SIGKILL takes a moment to land on a process that is not ours
// to wait for.
bool AllGone(const std::string& pidFile) {
  // In /proc/<pid>/stat the state letter sits two characters after the last ')', since the command
  // name itself may contain ')'; Z and X count as gone, as does a stat text without ')'.
  auto gone = [&pidFile] {
    std::ifstream in(pidFile);
    for (std::string pid; std::getline(in, pid);) {
      std::string stat = ReadFile("/proc/" + pid + "/stat");
      std::size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X')
        return false;
    }
    return true;
  };
  // Polls up to 100 times at 20 ms, about two seconds, before deciding some process is still
  // alive.
  for (int tries = 0; tries < 100; ++tries) {
    if (gone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class OfficeConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    program_ = WriteFakeOffice(folder_);
  }
  std::string Input(const std::string& name) {
    std::string path = folder_ + "/" + name;
    WriteFile(path, "content of " + name);
    return path;
  }
  std::string folder_;
  std::string program_;
};

TEST_F(OfficeConverterTest, AnnouncedFilesShareOneRunAndResultsAreNotReused) {
  // Of the five announced files notes.txt is never requested, and other/a.docx would write the
  // same a.pdf into the output folder, so the four requests are expected to take exactly two runs.
  app::OfficeConverter converter({program_, std::chrono::seconds(20), 16});
  std::vector<std::string> files{Input("a.docx"), Input("b.xlsx"), Input("sub-a.pptx"), Input("notes.txt")};
  fs::create_directories(folder_ + "/other");
  files.push_back(folder_ + "/other/a.docx");  // same output name as a.docx: a run of its own
  WriteFile(files.back(), "second a");
  converter.PrepareBatch(files);
  for (const std::string& file : {files[0], files[1], files[2], files[4]}) {
    std::string error;
    std::string pdf = converter.Convert(file, error);
    EXPECT_FALSE(pdf.empty()) << file << ": " << error;
    EXPECT_EQ(ReadFile(pdf), "%PDF-1.4 fake");
    // Each result is removed after reading so a later conversion cannot pass by finding a leftover
    // file.
    fs::remove(pdf);
  }
  EXPECT_EQ(Lines(folder_ + "/calls"), 2);
  std::string error;
  // Converting a.docx again must start a third run rather than return the earlier result.
  EXPECT_FALSE(converter.Convert(files[0], error).empty()) << "a second request converts again";
  EXPECT_EQ(Lines(folder_ + "/calls"), 3);
}

// However many files a job announces, they take one run, unless their paths
// would not fit on one command line: then as many runs as needed, and every
// file still converts.
TEST_F(OfficeConverterTest, AnnouncedFilesTakeOneRunUnlessTheCommandLineIsFull) {
  struct Case {
    std::size_t commandLineLimit;
    int runs;
  };
  // Each link costs its path (the private folder and the name, about 100
  // bytes here) and a pointer: 1,500 bytes hold about fourteen.
  for (const Case& test : {Case{0, 1}, Case{1500, -1}}) {
    SCOPED_TRACE(test.commandLineLimit);
    // Each case counts its own runs, so the log from the previous case is removed first.
    fs::remove(folder_ + "/calls");
    app::OfficeConverter::Options options;
    options.program = program_;
    options.timeLimit = std::chrono::seconds(20);
    options.commandLineLimit = test.commandLineLimit;
    app::OfficeConverter converter(options);
    std::vector<std::string> files;
    for (int i = 0; i < 120; ++i) files.push_back(Input("exhibit-" + std::to_string(i) + "-of-the-production.docx"));
    converter.PrepareBatch(files);
    int converted = 0;
    for (const std::string& file : files) {
      std::string error;
      const std::string pdf = converter.Convert(file, error);
      converted += !pdf.empty();
      if (!pdf.empty()) fs::remove(pdf);
    }
    EXPECT_EQ(converted, 120);
    if (test.runs > 0) {
      EXPECT_EQ(Lines(folder_ + "/calls"), test.runs);
    } else {
      // With about fourteen paths per run, 120 files need roughly nine runs; 5 to 15 allows for
      // differences in path length.
      EXPECT_GE(Lines(folder_ + "/calls"), 5);
      EXPECT_LE(Lines(folder_ + "/calls"), 15);
    }
  }
}

// Files a run ended without starting on are neither lost nor reported as
// failed: they go on in the next run.
TEST_F(OfficeConverterTest, FilesARunNeverStartedOnGoOnInTheNextRun) {
  app::OfficeConverter converter({program_, std::chrono::seconds(20), 16});
  // The script stops after last-taken.docx, so the first run converts a.docx and last-taken.docx,
  // and b.docx and c.rtf must go into a second run.
  std::vector<std::string> files{Input("a.docx"), Input("last-taken.docx"), Input("b.docx"), Input("c.rtf")};
  converter.PrepareBatch(files);
  for (const std::string& file : files) {
    std::string error;
    EXPECT_FALSE(converter.Convert(file, error).empty()) << file << ": " << error;
  }
  EXPECT_EQ(Lines(folder_ + "/calls"), 2);
}

TEST_F(OfficeConverterTest, AHangingConversionIsKilledAtItsTimeLimit) {
  // A two-second limit with a script that sleeps sixty: the error must name the limit and the
  // whole call must end well within eight seconds.
  app::OfficeConverter converter({program_, std::chrono::seconds(2), 16});
  std::string hang = Input("hang.docx");
  auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_TRUE(converter.Convert(hang, error).empty());
  EXPECT_NE(error.find("2 seconds"), std::string::npos) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // The pids file holds both the shell and its sleeping child; both must be dead or zombies, not
  // merely the one the converter started.
  EXPECT_TRUE(AllGone(folder_ + "/pids")) << "the program and its helpers must be ended";

  // In a batch, the files around the hanging one still convert, those after
  // it together again.
  std::vector<std::string> batch{Input("first.docx"), Input("hang2.docx"), Input("mid.docx"), Input("last.docx")};
  converter.PrepareBatch(batch);
  start = std::chrono::steady_clock::now();
  std::vector<bool> converted;
  for (const std::string& file : batch) converted.push_back(!converter.Convert(file, error).empty());
  // Expected runs: first converts and then hang2 stalls the batch; hang2 is retried alone and
  // times out again; mid and last run together. With the earlier single call that makes four lines
  // in calls.
  EXPECT_EQ(converted, (std::vector<bool>{true, false, true, true}));
  // Two time-outs of two seconds each plus the fast runs must stay under twelve seconds, which
  // bounds how many times the hanging file is retried.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
  EXPECT_EQ(Lines(folder_ + "/calls"), 4) << "the hanging file alone, then the batch, the suspect, the rest";
  EXPECT_TRUE(AllGone(folder_ + "/pids"));
}

// Without its settings LibreOffice would follow links and run macros: a
// profile that cannot be written means no run at all.
TEST_F(OfficeConverterTest, AProfileThatCannotBeWrittenStopsTheRun) {
  app::OfficeConverter converter({program_, std::chrono::seconds(20), 16});
  const std::string input = Input("a.docx");
  // A soft RLIMIT_FSIZE of 64 bytes makes larger file writes fail; with SIGXFSZ ignored they fail
  // with EFBIG, "File too large", instead of killing the test process.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tiny = before;
  tiny.rlim_cur = 64;
  auto* const previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string error;
  const std::string pdf = converter.Convert(input, error);
  // The limit and the signal handler are restored before any expectation, so a failure below
  // cannot leave later tests under the tiny limit.
  setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(pdf, "");
  EXPECT_NE(error.find("LibreOffice cannot run: its settings could not be written"), std::string::npos) << error;
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  // No line in calls means the program was never started once its settings could not be written.
  EXPECT_EQ(Lines(folder_ + "/calls"), 0) << "LibreOffice must not start";
  // With the limit lifted the same converter must succeed, so the failed attempt leaves nothing
  // behind that blocks later runs.
  EXPECT_FALSE(converter.Convert(input, error).empty()) << "the next run writes the profile: " << error;
}

TEST_F(OfficeConverterTest, MissingProgramOffersNothing) {
  app::OfficeConverter converter({folder_ + "/no-such-soffice", std::chrono::seconds(2), 16});
  // A program path that does not exist is reported as no program at all, and converting with it
  // must fail with an error message.
  EXPECT_EQ(converter.Program(), "");
  std::string error;
  EXPECT_TRUE(converter.Convert(Input("a.docx"), error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tessarin
