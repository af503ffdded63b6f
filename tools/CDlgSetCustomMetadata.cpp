/*
 * Shows the dialog's property map as name=value text, and on OK parses the edited text back into a
 * new map. That map replaces the held one only when it has at least one pair. The buttons clear
 * the box after a yes/no question, save its text to a UTF-8 file, or append the non-blank lines of
 * a chosen file. Questions, file pickers and messages go through Site() and are skipped when it is
 * null.
 */
#include "tools/CDlgSetCustomMetadata.h"

#include "host/Tables.h"
#include "util/CTextFileException.h"
#include "util/CTextFileRead.h"
#include "util/CTextFileWrite.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// Shared by the save and load pickers: text files first, then all files.
constexpr const char* kFilter = "Text File (*.txt)|*.txt|All Files (*.*)|*.*||";

}  // namespace

CDlgSetCustomMetadata::CDlgSetCustomMetadata(PropertyMap map)
    : host::Dialog(kResourceId, "Set Custom Properties to Multiple PDF Files", 320, 220), map_(std::move(map)) {
  AddControl(1, host::ControlKind::GroupBox, "Custom Properties");
  AddControl(2, host::ControlKind::Label,
             "Use this operation to assign custom document properties to multiple PDF files. Type custom properties "
             "as name and value pairs separated by =. Enter one property per text line.");
  AddControl(3, host::ControlKind::Label, "For example:\nRevision=17\nProcessing Date=6/17/2022\nReviewer=J. Smith");
  host::Control& box = AddControl(kIdProperties, host::ControlKind::Edit);
  box.label = "Custom properties";
  box.option = "properties";
  box.multiLine = true;
  AddControl(kIdClearAll, host::ControlKind::Button, "Clear All");
  AddControl(kIdSaveAs, host::ControlKind::Button, "Save As Text File...");
  AddControl(kIdLoad, host::ControlKind::Button, "Load From Text File...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSetCustomMetadata::OnInitDialog() {
  std::string text;
  FormatProperties(map_, text);
  SetText(kIdProperties, text);
}

void CDlgSetCustomMetadata::OnCommand(int id) {
  if (id == kIdClearAll) ClearAll();
  if (id == kIdSaveAs) SaveAsTextFile();
  if (id == kIdLoad) LoadFromTextFile();
}

// Trimming first makes a box of only blanks count as empty; the held map changes only after both
// checks pass, so a refused OK leaves it as it was.
bool CDlgSetCustomMetadata::OnOK() {
  const std::string text = Trim(Text(kIdProperties));
  if (text.empty()) {
    Message("Please enter custom properties.");
    return false;
  }
  PropertyMap map;
  ParseProperties(text, map);
  if (map.empty()) {
    Message("Please enter custom property names followed by value.");
    return false;
  }
  map_ = std::move(map);
  return true;
}

void CDlgSetCustomMetadata::ClearAll() {
  if (Site() && Site()->AskYesNo("This operation will clear all currently entered properties. Do you want to proceed?"))
    SetText(kIdProperties, "");
}

void CDlgSetCustomMetadata::SaveAsTextFile() {
  if (!Site()) return;
  std::string path = Site()->PickSaveFile(kFilter, "Custom Properties");
  if (path.empty()) return;
  // A chosen name such as report gets .txt appended; a name with any extension is kept as typed.
  if (ExtensionOf(path).empty()) path += ".txt";
  CTextFileWrite file;
  // Write and Close sit inside the try, so a failure in either ends at the message below, the same
  // as a failed Open.
  try {
    if (file.Open(path, CTextFileBase::kUtf8)) {
      file.Write(Text(kIdProperties));
      file.Close();
      return;
    }
  } catch (const CTextFileException&) {
    // Reported below like a file that cannot be created.
  }
  Message("Can't create output file. Please specify a different file name or folder.");
}

void CDlgSetCustomMetadata::LoadFromTextFile() {
  if (!Site()) return;
  const std::vector<std::string> picked = Site()->PickFiles(kFilter, false);
  if (picked.empty()) return;
  // The cursor is reset after the try, so it is turned off both on success and after a read
  // exception.
  host::Tables().view->SetWaitCursor(true);
  std::string buffer;
  bool opened = false;
  try {
    CTextFileRead file;
    opened = file.Open(picked.front());
    std::string line;
    while (opened && file.ReadLine(line)) {
      std::string cleaned = Trim(line);
      std::erase(cleaned, '\r');
      // Each kept line is preceded by a newline, so the first one starts on a line of its own
      // after the box's current text.
      if (!cleaned.empty()) buffer += "\n" + cleaned;
    }
  } catch (const CTextFileException&) {
    // A file that fails midway adds nothing: the partial buffer is dropped and the alert is shown.
    opened = false;
  }
  host::Tables().view->SetWaitCursor(false);
  if (!opened) {
    host::Tables().view->Alert("Cannot open input file.");
    return;
  }
  std::string text = Text(kIdProperties) + buffer;
  CleanBlankLines(text);
  SetText(kIdProperties, text);
}

void CDlgSetCustomMetadata::Message(const std::string& text) {
  if (Site()) Site()->Message(text);
}

}  // namespace tessarin
