/*
 * Edits a watermark settings cabinet through one dialog. Fill reads the cabinet through
 * CWatermarkSettings::Read, sets every control and turns stored values into list indexes. OnOK
 * turns the indexes back into values and writes them to the same cabinet. Each Fill rebuilds the
 * colour list: colourValues_ holds the colour of each item, and chosenColour_ holds the item to
 * return to when a custom pick is cancelled. The output folder and the reset defaults go to the
 * cabinet as soon as they change, not only on OK.
 */
#include "tools/CDlgPrintBookmarksOnPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/Tables.h"
#include "records/CDlgSelectMetadataField.h"
#include "records/HelpTopic.h"
#include "tools/CWatermarkSettings.h"
#include "util/Paths.h"
#include "util/SystemPlaces.h"

namespace tessarin {
namespace {

host::SupportTable& Support() { return *host::Tables().support; }

// OnOK stores the font name at the selected index, and Fill finds a name by exact text, so a
// stored name missing here shows as the first font and is saved as that font.
const std::vector<std::string> kFonts = {"Arial",
                                         "Arial, Bold",
                                         "Arial, Bold, Italic",
                                         "Arial Black",
                                         "Arial Narrow",
                                         "Calibri",
                                         "Century",
                                         "Courier New",
                                         "Lucida Console",
                                         "Verdana",
                                         "Verdana, Bold",
                                         "Impact",
                                         "Times New Roman",
                                         "Tahoma",
                                         "AdobeArabic-Regular",
                                         "AdobeHebrew-Regular",
                                         "Adobe Ming Std L",
                                         "AdobeThai-Regular"};
const std::vector<std::string> kSizes = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "30", "36"};
const std::vector<std::string> kUnits = {"Points", "Inches", "Millimiters", "Cantimeters"};
const std::vector<std::string> kRotations = {"0 deg", "45 deg", "90 deg", "135 deg"};
// Item values: behind 1, on top 0.
const std::vector<std::string> kLocations = {"Appear behind page", "Appear on top of page"};
const std::vector<std::string> kHorizontal = {"Left", "Center", "Right"};
const std::vector<std::string> kVertical = {"Top", "Center", "Bottom"};
const std::vector<std::string> kPlaceholders = {"{filename}",     "<<filecounter>>", "{Author}",  "{Subject}",
                                                "{Title}",        "{Keywords}",      "{Creator}", "{Producer}",
                                                "{CreationDate}", "{ModDate}"};
constexpr const char* kHelpTopic = "AddFileMetadataWatermarks.htm";

// Eleven items from 100% down to 0%, so item i stands for 100 - 10i percent.
std::vector<std::string> OpacityItems() {
  std::vector<std::string> items;
  for (int percent = 100; percent >= 0; percent -= 10) items.push_back(std::to_string(percent) + "%");
  return items;
}

// Clamps to 0..1 and rounds to the nearest of 0..255: 0.5 gives 128.
int Channel(double value) { return static_cast<int>(std::clamp(value, 0.0, 1.0) * 255 + 0.5); }

// The settings' colour as 0xRRGGBB from gray, RGB or CMYK components.
std::uint32_t ColourOf(const CWatermarkSettings::Values& values) {
  const double* c = values.color;
  int r = 0, g = 0, b = 0;
  if (values.colorSpace == "DeviceGray") {
    r = g = b = Channel(c[0]);
  } else if (values.colorSpace == "DeviceCMYK") {
    // CMYK becomes RGB as 1 - (c(1 - k) + k) per channel: cyan 1, magenta 0, yellow 0, black 0
    // gives 0x00FFFF.
    r = Channel(1 - ((1 - c[3]) * c[0] + c[3]));
    g = Channel(1 - ((1 - c[3]) * c[1] + c[3]));
    b = Channel(1 - ((1 - c[3]) * c[2] + c[3]));
  } else {
    r = Channel(c[0]);
    g = Channel(c[1]);
    b = Channel(c[2]);
  }
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// The item of items equal to text, or 0 (a stored value no item matches
// shows the first).
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

// %g keeps six significant digits: 72.0 shows as 72, and 1234567 shows as 1.23457e+06, which OnOK
// reads back as 1234570.
std::string StringOfReal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Any index outside 0..count-1 falls back to the first item.
int InRange(int value, int count) { return value >= 0 && value < count ? value : 0; }

}  // namespace

// Custom... must stay last, because SelectColour and PickCustomColour find it as the last index;
// its value is only the starting colour for the picker.
const std::vector<std::pair<std::string, std::uint32_t>>& CDlgPrintBookmarksOnPages::Colours() {
  static const std::vector<std::pair<std::string, std::uint32_t>> colours = {
      {"Black", 0x000000},  {"White", 0xFFFFFF},   {"Grey", 0x7F7F7F},     {"Red", 0xFF0000},
      {"Orange", 0xFF7F00}, {"Yellow", 0xFFFF00},  {"Green", 0x00FF00},    {"Cyan", 0x00FFFF},
      {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Custom...", 0xFFFFFF}};
  return colours;
}

CDlgPrintBookmarksOnPages::CDlgPrintBookmarksOnPages(host::Cabinet settings)
    : host::Dialog(kResourceId, "Add Filenames and Metadata Properties to PDF Pages", 360, 300), settings_(settings) {
  AddControl(1, host::ControlKind::GroupBox, "Text Appearance");
  AddControl(2, host::ControlKind::Label,
             "Use this operation to add filename and metadata watermarks to every page in the document.");
  AddControl(kIdText, host::ControlKind::Edit).label = "Text to add:";
  Item(kIdText).option = "text";
  AddControl(kIdPick, host::ControlKind::Button, "<< Pick...");
  AddControl(kIdHelpHint, host::ControlKind::Button, "?...");
  // Each list gets its label, option name and items in one step; the colour list starts empty
  // because SelectColour fills it.
  auto list = [this](int id, const char* label, const char* option, const std::vector<std::string>& items) {
    host::Control& control = AddControl(id, host::ControlKind::ComboBox);
    control.label = label;
    control.option = option;
    control.items = items;
  };
  list(kIdFontName, "Font name:", "font", kFonts);
  AddControl(kIdTextSize, host::ControlKind::Edit).label = "Text size:";
  Item(kIdTextSize).option = "size";
  Item(kIdTextSize).numberWidth = 5;
  list(kIdColour, "Text color:", "color", {});
  list(kIdOpacity, "Opacity:", "opacity", OpacityItems());
  list(kIdRotation, "Rotation:", "rotation", kRotations);
  AddControl(kIdReplace, host::ControlKind::CheckBox, "Remove existing watermarks").option = "replace";
  AddControl(kIdAnnotations, host::ControlKind::CheckBox, "Add watermarks as annotations").option = "annotations";
  AddControl(3, host::ControlKind::GroupBox, "Text Position");
  AddControl(kIdHorizontalOffset, host::ControlKind::Edit).label = "Horizontal offset:";
  Item(kIdHorizontalOffset).option = "horizontal-offset";
  Item(kIdHorizontalOffset).numberWidth = 7;
  list(kIdHorizontalFrom, "from", "horizontal-from", kHorizontal);
  AddControl(kIdVerticalOffset, host::ControlKind::Edit).label = "Vertical offset:";
  Item(kIdVerticalOffset).option = "vertical-offset";
  Item(kIdVerticalOffset).numberWidth = 7;
  list(kIdVerticalFrom, "from", "vertical-from", kVertical);
  list(kIdUnits, "Units:", "units", kUnits);
  list(kIdLocation, "Location:", "location", kLocations);
  AddControl(4, host::ControlKind::GroupBox, "Output Files");
  AddControl(kIdInPlace, host::ControlKind::CheckBox,
             "Add watermarks directly to the input files (this will overwrite input documents)")
      .option = "in-place";
  host::Control& folder = AddControl(kIdOutputFolder, host::ControlKind::FolderPath);
  folder.label = "Output folder: ";
  folder.option = "output-folder";
  AddControl(kIdBrowse, host::ControlKind::Button, "Browse...");
  AddControl(kIdReset, host::ControlKind::Button, "Reset to defaults");
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgPrintBookmarksOnPages::OnInitDialog() { Fill(); }

void CDlgPrintBookmarksOnPages::Fill() {
  const CWatermarkSettings::Values values = CWatermarkSettings::Read(settings_);
  SetText(kIdText, values.srcText);
  Select(kIdFontName, IndexOf(kFonts, values.fontName));
  // The size is truncated for display, so 10.5 shows as 10 and is saved as 10 on OK.
  SetText(kIdTextSize, std::to_string(static_cast<int>(values.fontSize)));
  SelectColour(ColourOf(values));
  // Opacity 0.7 rounds to 70 percent, and 70 / 10 = 7 gives item 10 - 7 = 3, which is "70%"; OnOK
  // writes (100 - 30) / 100 = 0.7 back.
  Select(kIdOpacity, InRange(10 - static_cast<int>(values.opacity * 100 + 0.5) / 10, 11));
  // Only the multiples 0, 45, 90 and 135 select their own item; 30, 180 or -45 show 0 deg.
  Select(kIdRotation, InRange(values.rotation / 45, 4) * 45 == values.rotation ? values.rotation / 45 : 0);
  Check(kIdReplace, values.replace);
  Check(kIdAnnotations, values.annot);
  SetText(kIdHorizontalOffset, StringOfReal(values.horizValue));
  SetText(kIdVerticalOffset, StringOfReal(values.vertValue));
  Select(kIdHorizontalFrom, InRange(values.horizAlign, 3));
  Select(kIdVerticalFrom, InRange(values.vertAlign, 3));
  Select(kIdUnits, InRange(values.units, 4));
  // OnOK writes BACKGROUND true only for item 0, so this choice survives a round trip.
  Select(kIdLocation, values.background ? 0 : 1);
  Check(kIdInPlace, values.saveIntoInputFiles);
  std::string folder = values.outputFolder;
  // An empty folder is replaced by a Tessarin folder under the user's documents, and that folder
  // is written to the cabinet now, before OK.
  if (folder.empty() && DocumentsFolder(folder)) {
    EnsureTrailingSeparator(folder);
    folder += "Tessarin/";
    Support().CabPutText(settings_, "NORVANE_OUTPUT_FOLDER", folder);
  }
  SetText(kIdOutputFolder, folder);
  // Runs after the in-place box is checked above, so the folder controls follow its state.
  UpdateOutputState();
}

void CDlgPrintBookmarksOnPages::SelectColour(std::uint32_t rgb) {
  host::Control& list = Item(kIdColour);
  list.items.clear();
  colourValues_.clear();
  for (const auto& [name, value] : Colours()) {
    list.items.push_back(name);
    colourValues_.push_back(value);
  }
  const int count = static_cast<int>(Colours().size()) - 1;  // "Custom..." is never matched
  // Starts past the end to mean no match. The downward loop leaves the lowest matching index, so
  // white selects White (1) and never Custom.
  chosenColour_ = static_cast<int>(list.items.size());
  for (int i = count - 1; i >= 0; --i)  // the first item of that value
    if (colourValues_[i] == rgb) chosenColour_ = i;
  // A colour that no named item has gets an extra "Current" item with that value; for example,
  // 0x123456 becomes item 11.
  if (chosenColour_ == static_cast<int>(list.items.size())) {
    list.items.push_back("Current");
    colourValues_.push_back(rgb);
  }
  Select(kIdColour, chosenColour_);
}

void CDlgPrintBookmarksOnPages::UpdateOutputState() {
  // The folder field and its Browse button are enabled only when outputs go to separate files.
  const bool separate = !IsChecked(kIdInPlace);
  Enable(kIdOutputFolder, separate);
  Enable(kIdBrowse, separate);
}

void CDlgPrintBookmarksOnPages::OnCommand(int id) {
  switch (id) {
    case kIdInPlace:
      UpdateOutputState();
      break;
    case kIdPick:
      PickPlaceholder();
      break;
    case kIdBrowse:
      ChooseOutputFolder();
      break;
    // Edits to the folder field go to the cabinet as they happen, the same as a browsed folder.
    case kIdOutputFolder:
      Support().CabPutText(settings_, "NORVANE_OUTPUT_FOLDER", Text(kIdOutputFolder));
      break;
    case kIdColour:
      // Selection is -1 when nothing is selected, so it is raised to 0 before indexing.
      if (Item(kIdColour).items[std::max(0, Selection(kIdColour))] == "Custom...")
        PickCustomColour();
      else
        chosenColour_ = std::max(0, Selection(kIdColour));
      break;
    case kIdReset:
      // The defaults are written to the cabinet at once, and then Fill shows them.
      MakeDefaultWatermarkSettings(settings_);
      Fill();
      break;
    case kIdHelp:
    case kIdHelpHint:
      ShowHelpTopic(kHelpTopic);
      break;
    default:
      break;
  }
}

void CDlgPrintBookmarksOnPages::PickPlaceholder() {
  if (!Site()) return;
  CDlgSelectMetadataField picker(kPlaceholders, false);
  // Nothing changes on a refused pick or an empty choice; otherwise the placeholder is appended
  // after a space.
  if (Site()->RunChild(picker) != host::kIdOK || picker.Chosen().empty()) return;
  std::string text = Text(kIdText);
  if (!text.empty()) text += " ";
  SetText(kIdText, text + picker.Chosen());
}

void CDlgPrintBookmarksOnPages::ChooseOutputFolder() {
  if (!Site()) return;
  std::string folder = Site()->PickFolder("Select output folder");
  // An empty answer leaves the field and the cabinet as they were.
  if (folder.empty()) return;
  SetText(kIdOutputFolder, folder);
  Support().CabPutText(settings_, "NORVANE_OUTPUT_FOLDER", folder);
}

void CDlgPrintBookmarksOnPages::PickCustomColour() {
  const int custom = static_cast<int>(Colours().size()) - 1;
  // The picker starts from the colour last picked here. On success the list already shows
  // Custom..., so only the stored values change.
  std::uint32_t rgb = colourValues_[custom];
  if (Site() && Site()->PickColour(rgb)) {
    colourValues_[custom] = rgb;
    chosenColour_ = custom;
    return;
  }
  // Cancelled: "Custom..." holds no colour the user chose (white until one
  // is), so the colour chosen before stays.
  Select(kIdColour, chosenColour_);
}

bool CDlgPrintBookmarksOnPages::OnOK() {
  host::SupportTable& support = Support();
  host::CoreTable& core = *host::Tables().core;
  // A list with no selection falls back to the given item: 1 for units and location, 0 elsewhere.
  auto selected = [this](int id, int fallback) {
    const int index = Selection(id);
    return index < 0 ? fallback : index;
  };
  support.CabPutBool(settings_, "NORVANE_SAVE_INTO_INPUT_FILES", IsChecked(kIdInPlace));
  support.CabPutText(settings_, "SRCTEXT", Text(kIdText));
  support.CabPutAtom(settings_, "FONT_NAME", core.AtomFromString(kFonts[selected(kIdFontName, 0)]));
  // Non-numeric text reads as 0 and is raised to 4; values over 140 become 140.
  support.CabPutReal(settings_, "FONT_SIZE", std::clamp(std::atoi(Text(kIdTextSize).c_str()), 4, 140));
  // Stores the value behind the selected item, so Custom... gives the picked colour and Current
  // gives the colour read by Fill; the colour is always written as RGB.
  const std::uint32_t rgb = colourValues_.empty() ? 0 : colourValues_[selected(kIdColour, 0)];
  support.CabPutAtom(settings_, "COLORSPACE", core.AtomFromString("DeviceRGB"));
  support.CabPutReal(settings_, "COLOR1", (rgb >> 16 & 0xFF) / 255.0);
  support.CabPutReal(settings_, "COLOR2", (rgb >> 8 & 0xFF) / 255.0);
  support.CabPutReal(settings_, "COLOR3", (rgb & 0xFF) / 255.0);
  support.CabPutReal(settings_, "COLOR4", 0);
  support.CabPutInt(settings_, "UNITS", selected(kIdUnits, 1));
  support.CabPutReal(settings_, "HORIZ_VALUE", std::atof(Text(kIdHorizontalOffset).c_str()));
  support.CabPutReal(settings_, "VERT_VALUE", std::atof(Text(kIdVerticalOffset).c_str()));
  support.CabPutInt(settings_, "HORIZ_ALIGN", selected(kIdHorizontalFrom, 0));
  support.CabPutInt(settings_, "VERT_ALIGN", selected(kIdVerticalFrom, 0));
  support.CabPutBool(settings_, "REPLACE", IsChecked(kIdReplace));
  // Item 3 gives (100 - 30) / 100 = 0.7.
  support.CabPutReal(settings_, "OPACITY", std::clamp((100 - 10 * selected(kIdOpacity, 0)) / 100.0, 0.0, 1.0));
  support.CabPutInt(settings_, "ROTATION", 45 * selected(kIdRotation, 0));
  // Only item 0, behind the page, sets BACKGROUND; no selection falls back to 1, on top.
  support.CabPutBool(settings_, "BACKGROUND", selected(kIdLocation, 1) == 0);
  support.CabPutBool(settings_, "ANNOT", IsChecked(kIdAnnotations));
  // Always accepts. The output folder is not written here because it has already gone to the
  // cabinet.
  return true;
}

}  // namespace tessarin
