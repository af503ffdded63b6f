// Command-line options name dialog controls: by their stable names, which
// outlive a reworded caption, or by the names derived from the captions.
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/cli/CliFrontEnd.h"
#include "host/Dialog.h"

namespace tessarin {
namespace {

using app::Answer;
using app::CliFrontEnd;
using app::CliOption;
using app::CliRequest;

constexpr int kIdSeparate = 10;
constexpr int kIdFolder = 11;

// A dialog as a command declares it: a check box and an edit with stable
// names, and captions a later version may reword.
class OptionsDialog : public host::Dialog {
 public:
  // The check box and the edit each carry a stable option name besides their caption; the caller
  // passes the captions so tests can reword them.
  OptionsDialog(const std::string& checkCaption, const std::string& editLabel) : host::Dialog(1, "Options", 100, 100) {
    AddControl(kIdSeparate, host::ControlKind::CheckBox, checkCaption).option = "separate";
    host::Control& folder = AddControl(kIdFolder, host::ControlKind::Edit);
    folder.label = editLabel;
    folder.option = "folder";
    AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  }
  // Controls are read only on OK, so separate and folder keep their defaults when the front end
  // does not confirm.
  bool OnOK() override {
    separate = IsChecked(kIdSeparate);
    folder = Text(kIdFolder);
    return true;
  }
  bool separate = false;
  std::string folder;
};

struct Outcome {
  int result = 0;
  bool separate = false;
  std::string folder;
  std::string err;
  std::optional<app::UnknownOption> unknown;
};

// Builds a request from words in --name or --name=value form, runs the dialog through a front end
// that answers No, and gathers the result, error text and any unknown option.
Outcome RunWith(const std::string& checkCaption, const std::string& editLabel, const std::vector<std::string>& words) {
  CliRequest request;
  for (const std::string& word : words) {
    CliOption option;
    const std::size_t equals = word.find('=');
    // Drops the two leading dashes: "--folder=/cases/a" has '=' at 8, so the name is substr(2, 6)
    // = "folder" and the value "/cases/a"; without '=' the name is the rest, e.g. "no-separate".
    option.name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (equals != std::string::npos) {
      option.value = word.substr(equals + 1);
      option.hasValue = true;
    }
    request.options.push_back(option);
  }
  std::ostringstream out;
  std::ostringstream err;
  CliFrontEnd frontEnd(out, err, Answer::No, false, false);
  frontEnd.SetRequest(request);
  OptionsDialog dialog(checkCaption, editLabel);
  Outcome run;
  run.result = frontEnd.RunModal(dialog);
  run.separate = dialog.separate;
  run.folder = dialog.folder;
  run.err = err.str();
  run.unknown = frontEnd.Unknown();
  return run;
}

TEST(CliOptionsTest, StableNamesOutliveRewordedCaptions) {
  for (const auto& [caption, label] : {std::pair<std::string, std::string>{"Process each input separately", "Folder"},
                                       {"Each input into a sub-folder of its own", "Where sub-folders go"}}) {
    Outcome run = RunWith(caption, label, {"--separate", "--folder=/cases/a"});
    EXPECT_EQ(run.result, host::kIdOK) << caption << run.err;
    EXPECT_TRUE(run.separate) << caption;
    EXPECT_EQ(run.folder, "/cases/a") << caption;
    // The no- prefix clears the box under either caption.
    EXPECT_FALSE(RunWith(caption, label, {"--no-separate"}).separate) << caption;
  }
  // The name derived from the caption still works, as an alias.
  Outcome alias = RunWith("Process each input separately", "Folder", {"--process-each-input-separately"});
  EXPECT_EQ(alias.result, host::kIdOK) << alias.err;
  EXPECT_TRUE(alias.separate);
}

TEST(CliOptionsTest, MisspeltOptionIsRefusedWithTheNearestName) {
  // The last case has no name near enough, so nearest stays empty.
  const struct {
    std::string word;
    std::string nearest;
  } cases[] = {
      {"--seperate", "separate"},
      {"--folders=/x", "folder"},
      {"--bates-start=7", ""},
  };
  for (const auto& c : cases) {
    Outcome run = RunWith("Process each input separately", "Folder", {c.word});
    EXPECT_NE(run.result, host::kIdOK) << c.word;
    ASSERT_TRUE(run.unknown) << c.word;
    // For a word without '=', find gives npos and npos - 2 still takes the rest, so "--seperate"
    // gives "seperate"; "--folders=/x" has '=' at 9, giving "folders".
    EXPECT_EQ(run.unknown->name, c.word.substr(2, c.word.find('=') - 2));
    EXPECT_EQ(run.unknown->nearest, c.nearest) << c.word;
  }
}

TEST(CliOptionsTest, TwoNamesOfOneChoiceAreRefused) {
  // Both words address the one check box, by stable name and by caption alias; the run is refused
  // rather than letting one of them win.
  Outcome run = RunWith("Process each input separately", "Folder", {"--separate", "--no-process-each-input-separately"});
  EXPECT_NE(run.result, host::kIdOK);
  EXPECT_EQ(run.err,
            "Options --separate and --no-process-each-input-separately set the same choice; give one of them.\n");
}

}  // namespace
}  // namespace tessarin
