// "tessarin flatten" over the corpus forms: flattened copies beside the
// inputs, field values on the page, no fields left, inputs untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::CommandOutput;
using testing::ReadFile;

using testing::Contains;

// Each corpus form is copied into a temporary folder so that the run writes its ".flattened.pdf"
// copies there. The bytes of each copy are recorded so the test can later check that no input was
// changed.
TEST(FlattenTest, CorpusFormsBecomeFlattenedCopies) {
  const std::string folder = testing::MakeTempFolder();
  std::map<std::string, std::string> inputs;
  for (const auto& entry : fs::directory_iterator(std::string(TESSARIN_CORPUS) + "/forms")) {
    const std::string copy = folder + "/" + entry.path().filename().string();
    fs::copy_file(entry.path(), copy);
    inputs[copy] = ReadFile(copy);
  }
  std::vector<std::string> arguments = {"--yes", "flatten"};
  for (const auto& [path, bytes] : inputs) arguments.push_back(path);
  // The settings and data locations are pointed inside the temporary folder, so the run never
  // touches the user's own configuration.
  const testing::ProgramResult result =
      testing::RunTessarin(arguments, {{"XDG_CONFIG_HOME", folder + "/config"}, {"XDG_DATA_HOME", folder + "/data"}});
  // The dynamic XFA form has no fields to draw and the malformed one does
  // not open: both are skipped.
  EXPECT_EQ(result.exitCode, 3) << result.err << result.out;
  const std::string total = std::to_string(inputs.size());
  // Two forms are skipped, so the count is the inputs less two. For example, 10 inputs must report
  // "8 files out of 10 have been flattened."
  EXPECT_TRUE(Contains(result.err, std::to_string(inputs.size() - 2) + " files out of " + total +
                                       " have been flattened.\nThe input files were left as they were"))
      << result.err;
  EXPECT_FALSE(fs::exists(folder + "/xfa_issue14315.pdf.flattened.pdf"));
  EXPECT_FALSE(fs::exists(folder + "/testPDF_malformedXFA.pdf.flattened.pdf"));

  // Only copies that exist are counted. Each must show no form and an empty field list, and the
  // count must equal the inputs less the two skipped forms.
  int copies = 0;
  for (const auto& [path, bytes] : inputs) {
    EXPECT_EQ(ReadFile(path), bytes) << path;
    const std::string copy = path + ".flattened.pdf";
    if (!fs::exists(copy)) continue;
    ++copies;
    const std::string json = CommandOutput("qpdf --json --json-key=acroform '" + copy + "' 2>/dev/null");
    EXPECT_TRUE(Contains(json, "\"hasacroform\": false")) << copy;
    EXPECT_TRUE(Contains(json, "\"fields\": []")) << copy;
  }
  EXPECT_EQ(copies, static_cast<int>(inputs.size()) - 2);
  // A value known to be filled in must appear in the copy's page text, which shows it was drawn
  // rather than dropped.
  const std::string text =
      CommandOutput("pdftotext '" + folder + "/form-filled-by-acrobat.pdf.flattened.pdf' - 2>/dev/null");
  EXPECT_TRUE(Contains(text, "abc potato")) << text;
}

}  // namespace
}  // namespace tessarin
