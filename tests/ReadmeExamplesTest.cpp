// Every example command of the README runs as written. An example is an
// indented line that starts with "tessarin " (four spaces, then the name),
// continued by a backslash at the end of a line; its words are split as a
// shell splits them (quotes, backslashes). The sample files it names are
// made here and put in place of their names (Placeholders below); each
// example must exit 0 and leave the output it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "tests/support/MessageFiles.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// line is the README line where the example starts; text is the command with its continuation
// lines joined.
struct Example {
  int line = 0;
  std::string text;
  std::vector<std::string> words;  // after "tessarin"
};

// Splits as sh does for words without expansions: quotes group, a backslash
// keeps the next character (inside double quotes only before \ " $ `).
std::vector<std::string> ShellWords(const std::string& line) {
  // inWord is kept apart from word's content, so a pair of empty quotes still yields an empty
  // word.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside single quotes every character is literal until the closing quote, backslashes
    // included.
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else
        word += c;
    } else if (c == '\\' && i + 1 < line.size() &&
               (quote != '"' || std::string("\\\"$`").find(line[i + 1]) != std::string::npos)) {
      word += line[++i];
      inWord = true;
    } else if (quote == '"') {
      if (c == '"')
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      // Opening a quote starts a word even before any character is added.
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      // std::exchange hands over the finished word and leaves word empty for the next one.
      if (inWord) words.push_back(std::exchange(word, {}));
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A word still open at the end, even inside an unclosed quote, is kept with what it has
  // gathered.
  if (inWord) words.push_back(word);
  return words;
}

// Reads the README path fixed at build time; if that file cannot be opened, the result is empty,
// which the test's count check then reports.
std::vector<Example> ReadmeExamples() {
  std::ifstream in(TESSARIN_README);
  std::vector<Example> examples;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // rfind with position 0 is a prefix test; only lines indented by exactly four spaces before
    // the program name match.
    if (line.rfind("    tessarin ", 0) != 0) continue;
    // Drops the four-space indent, so text starts with the program name.
    Example example{number, line.substr(4), {}};
    // While the text ends with a backslash, that backslash is dropped and the next line is
    // appended after one space, with its leading spaces removed. A blank continuation line adds
    // only the space. number counts each consumed line, so later examples keep their true README
    // line.
    while (!example.text.empty() && example.text.back() == '\\' && std::getline(in, line)) {
      ++number;
      example.text.pop_back();
      example.text += " " + line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                                         : line.find_first_not_of(' '));
    }
    example.words = ShellWords(example.text);
    // Drops the program name; there is always one, because the line matched the prefix.
    example.words.erase(example.words.begin());
    examples.push_back(example);
  }
  return examples;
}

class ReadmeExamplesTest : public ::testing::Test {
 protected:
  // Each test runs on the real host with a fresh temporary root, so the sample files of different
  // tests never meet.
  void SetUp() override {
    testing::UseRealHost();
    root_ = testing::MakeTempFolder();
  }

  // A portfolio holding a note, a one-page letter and a schedule.
  std::string Portfolio(const std::string& name) {
    const std::string note = root_ + "/src/" + name + " note.txt";
    testing::WriteFile(note, "Meeting notes of " + name + "\n");
    const std::string schedule = root_ + "/src/" + name + " schedule.txt";
    testing::WriteFile(schedule, "Delivery schedule of " + name + "\n");
    const std::string letter = Pages(name + " letter.pdf", {"Letter of " + name});
    CAcrobatDoc portfolio;
    EXPECT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    EXPECT_TRUE(portfolio.AttachFile(note, "Meeting notes", {{"Subject", "Notes"}}));
    EXPECT_TRUE(portfolio.AttachFile(letter, "Letter", {{"Subject", "Letter"}}));
    EXPECT_TRUE(portfolio.AttachFile(schedule, "Schedule", {{"Subject", "Schedule"}}));
    const std::string path = root_ + "/" + name;
    EXPECT_TRUE(portfolio.SaveAs(path));
    return path;
  }

  // A message with a plain body and one attachment.
  std::string EmlMessage(const std::string& name) {
    // The src folder is created here because this may be the first file written into it.
    const std::string path = root_ + "/src/" + name;
    fs::create_directories(root_ + "/src");
    testing::WriteFile(path,
                       "From: Ann Lee <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Schedule\r\n"
                       "Date: Tue, 01 Mar 2005 14:09:25 +0100\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
                       "The schedule is attached.\r\n--B\r\nContent-Type: text/plain; name=schedule.txt\r\n"
                       "Content-Disposition: attachment\r\n\r\nMonday: hearing\r\n--B--\r\n");
    return path;
  }

  // A PDF with one page of each text.
  std::string Pages(const std::string& name, const std::vector<std::string>& texts) {
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.CreateNew());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      CAcrobatPage page;
      // Each page's position is passed as i - 1, so the first page gets -1.
      EXPECT_TRUE(doc.CreatePage(static_cast<int>(i) - 1, {0, 0, 612, 792}, page));
      EXPECT_TRUE(page.WriteTextLines({texts[i]}, 12, 72, 720));
    }
    const std::string path = root_ + "/src/" + name;
    fs::create_directories(root_ + "/src");
    EXPECT_TRUE(doc.SaveAs(path));
    return path;
  }

  // An Outlook message with a text body and one attachment.
  std::string Message(const std::string& name) {
    const std::string path = root_ + "/src/" + name;
    // Two text properties and one file attachment, written by the support helper.
    testing::WriteMessageFile(path, {testing::UnicodeProperty(0x0037, "Invoice dispute"),
                                     testing::UnicodeProperty(0x1000, "See the attached invoice."),
                                     testing::FileAttachment(0, "invoice.txt", "Invoice 1001\n")});
    return path;
  }

  // Bates numbers for Exhibits.pdf, saved beside it as Exhibits-Bates.pdf,
  // which the next example reads.
  std::string ControlFile() {
    const std::string path = root_ + "/src/Control.csv";
    // One row telling the program to read Exhibits.pdf from src and save Exhibits-Bates.pdf there,
    // with CRLF line ends.
    testing::WriteFile(path, "Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber\r\n"
                             "Exhibits.pdf," + root_ + "/src,Exhibits-Bates.pdf,ABC,,6,1\r\n");
    return path;
  }

  // The names the README's examples use for sample files and outputs.
  std::map<std::string, std::string> Placeholders(const std::string& out) {
    const std::string script = root_ + "/src/subject.js";
    testing::WriteFile(script, "this.info.Subject = Metadata['Original Filename'];\n");
    return {{"Case.pdf", Portfolio("Case.pdf")},
            {"Case1.pdf", Portfolio("Case1.pdf")},
            {"Case2.pdf", Portfolio("Case2.pdf")},
            {"Exhibits.pdf", Pages("Exhibits.pdf", {"Exhibit 1", "Exhibit 2"})},
            {"Scan.pdf", Pages("Scan.pdf", {"Invoice 1001", "Invoice 1001", "Invoice 1002", "Invoice 1O02"})},
            {"subject.js", script},
            {"Control.csv", ControlFile()},
            {"Exhibits-Bates.pdf", root_ + "/src/Exhibits-Bates.pdf"},
            {"Mail.msg", Message("Mail.msg")},
            {"Mail.eml", EmlMessage("Mail.eml")},
            {"Mail.pdf", out + "/Mail.pdf"},
            {"OUTPUT_FOLDER", out},
            {"metadata.xml", out + "/metadata.xml"},
            {"bates.csv", out + "/bates.csv"},
            {"properties.csv", out + "/properties.csv"},
            {"duplicates.csv", out + "/duplicates.csv"},
            {"Scan-deduplicated.pdf", out + "/Scan-deduplicated.pdf"},
            {"Duplicate Pages Report.htm", out + "/Duplicate Pages Report.htm"}};
  }

  testing::ProgramResult Run(const std::vector<std::string>& words) {
    // Points the config, data and documents folders into root_, so a run reads and writes only
    // inside the test's folder.
    return testing::RunTessarin(words, {{"XDG_CONFIG_HOME", root_ + "/config"},
                                        {"XDG_DATA_HOME", root_ + "/data"},
                                        {"XDG_DOCUMENTS_DIR", root_ + "/documents"},
                                        {"TESSARIN_OPENER", "true"}});
  }

  std::string root_;
};

TEST(ReadmeExampleWordsTest, SplitAsTheShellDoes) {
  EXPECT_EQ(ShellWords(R"(a "b c" 'd "e"' f\ g "h\"i" --x="Filename descending")"),
            (std::vector<std::string>{"a", "b c", "d \"e\"", "f g", "h\"i", "--x=Filename descending"}));
}

TEST_F(ReadmeExamplesTest, EveryExampleRunsAndWritesWhatItNames) {
  const std::vector<Example> examples = ReadmeExamples();
  // Requires at least eight examples, so a README whose layout no longer matches the prefix fails
  // here instead of passing with an empty loop.
  ASSERT_GE(examples.size(), 8u) << "the README's examples were not found";
  for (const Example& example : examples) {
    // Each example gets its own empty output folder, so one example's outputs cannot satisfy
    // another's check.
    const std::string out = testing::MakeTempFolder() + "/output";
    fs::create_directories(out);
    const std::map<std::string, std::string> placeholders = Placeholders(out);
    std::vector<std::string> words;
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < example.words.size(); ++i) {
      std::string word = example.words[i];
      // For a word starting with "--", only the part after the first '=' is looked up. Example:
      // "--x=bates.csv" gives value "bates.csv" and becomes "--x=" followed by out + "/bates.csv".
      const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
      const std::string value = equals == std::string::npos ? word : word.substr(equals + 1);
      if (auto it = placeholders.find(value); it != placeholders.end()) {
        word = (equals == std::string::npos ? "" : word.substr(0, equals + 1)) + it->second;
        // A replaced path is checked as an output if it lies inside out but is not out itself, or
        // if it directly follows -o. That second case is what brings OUTPUT_FOLDER into the check.
        const bool names = it->second.rfind(out, 0) == 0 && it->second != out;
        if (names || (i > 0 && example.words[i - 1] == "-o")) outputs.push_back(it->second);
      }
      words.push_back(word);
    }
    const testing::ProgramResult result = Run(words);
    EXPECT_EQ(result.exitCode, 0) << "README line " << example.line << ": " << example.text << "\n" << result.err;
    for (const std::string& output : outputs) {
      // A folder output must hold something, while a file output only has to exist.
      const bool written = fs::is_directory(output) ? !fs::is_empty(output) : fs::exists(output);
      EXPECT_TRUE(written) << "README line " << example.line << " wrote no " << output;
    }
  }
}

}  // namespace
}  // namespace tessarin
