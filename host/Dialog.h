// Toolkit-neutral dialogs: controls by id with their state, and the dialog's
// own behaviour (enabling, validation, messages). The host renders them; a
// dialog never knows how.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

constexpr int kIdOK = 1;
constexpr int kIdCancel = 2;

enum class ControlKind {
  Label,
  Edit,       // one line of text; multiLine for more
  CheckBox,
  Button,
  List,       // list box or report-style list view: items are rows
  ComboBox,   // drop-down list: items, one selected
  TreeView,   // items with depth and check state
  GroupBox,
  ProgressBar,
  RichText,   // read-only formatted text
  DateTime,
  Picture,
  FileList,   // a list of file paths the user adds to
  FolderPath, // a folder path (typed or picked)
  FilePath    // a file path (typed or picked)
};

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  std::string text;   // caption; an edit's or path's content
  std::string label;  // the caption beside an edit, list, path or date control
  // The control's stable command-line name. The name derived from its caption
  // stays an alias, but scripts and documentation use this one, so that a
  // reworded caption breaks no command line.
  std::string option;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool multiLine = false;
  bool readOnly = false;
  bool multiSelect = false;
  bool bold = false;
  // Pressing this button opens an option dialog of its own.
  bool opensDialog = false;
  // File lists: the buttons that add files (through the file picker) and a
  // folder's files (through the folder picker); 0 when there is none.
  int addFilesButton = 0;
  int addFolderButton = 0;
  // File lists: the button that opens the selected entry's own dialog.
  int openItemButton = 0;
  std::vector<std::string> items;  // rows of lists, entries of combo boxes, paths of file lists
  std::vector<int> itemDepth;      // tree views: depth of each item
  std::vector<bool> itemChecked;   // tree views and check lists
  std::vector<int> selected;       // selected item indices
  std::int32_t rangeMax = 100;     // progress bars
  // Edits of numbers: the characters the widest value allowed takes; a
  // window draws the field that wide. 0: text of any length.
  int numberWidth = 0;
  std::int32_t position = 0;
  // Check boxes of one non-zero group are radio buttons: the dialog keeps
  // one of them checked.
  int radioGroup = 0;
  // File paths: a file to be written, and the picker's filter ("Text CSV
  // File (*.csv)|*.csv||"). A dialog whose only field is such a path is a
  // save step: a window may draw it as its file-save picker.
  bool saveAs = false;
  std::string filter;
  // Buttons: an item of the dialog's command menu of that name rather than a
  // button of its own.
  std::string menu;

  // Grids (lists whose text holds tab-separated column headers).
  // A click on a row's cell in markColumn toggles the row: the renderer
  // selects that row and reports the control. Other clicks only move the
  // focus. -1: every change of the selection is reported.
  int markColumn = -1;
  // Cells of this column are edited in place and reported through
  // OnCellEdited; -1: none.
  int editableColumn = -1;
  // Header clicks are reported through OnHeaderClicked; the dialog shows the
  // order it sorted by in sortColumn (-1: none) and sortAscending.
  bool sortable = false;
  int sortColumn = -1;
  bool sortAscending = true;
  // Row colours as 0xRRGGBB, one a row; empty: the renderer's own.
  std::vector<std::uint32_t> rowTextColours;
  std::vector<std::uint32_t> rowBackColours;
};

class DialogSite;

class Dialog {
 public:
  Dialog(int resourceId, std::string title, int width, int height)
      : resourceId_(resourceId), title_(std::move(title)), width_(width), height_(height) {}
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  int ResourceId() const { return resourceId_; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  Control& AddControl(int id, ControlKind kind, const std::string& text = "") {
    Control control;
    control.id = id;
    control.kind = kind;
    control.text = text;
    controls_.push_back(std::move(control));
    return controls_.back();
  }
  // The control with that id; throws std::out_of_range for an unknown id.
  Control& Item(int id) { return const_cast<Control&>(std::as_const(*this).Item(id)); }
  const Control& Item(int id) const {
    for (const Control& control : controls_)
      if (control.id == id) return control;
    throw std::out_of_range("no control " + std::to_string(id) + " in dialog " + std::to_string(resourceId_));
  }
  bool HasItem(int id) const {
    for (const Control& control : controls_)
      if (control.id == id) return true;
    return false;
  }
  std::vector<Control>& Controls() { return controls_; }
  const std::vector<Control>& Controls() const { return controls_; }

  const std::string& Text(int id) const { return Item(id).text; }
  void SetText(int id, const std::string& text) { Item(id).text = text; }
  bool IsChecked(int id) const { return Item(id).checked; }
  void Check(int id, bool checked) { Item(id).checked = checked; }
  void Enable(int id, bool enabled) { Item(id).enabled = enabled; }
  void Show(int id, bool visible) { Item(id).visible = visible; }
  // First selected index, or -1.
  int Selection(int id) const {
    const Control& control = Item(id);
    return control.selected.empty() ? -1 : control.selected.front();
  }
  // Selects one item; -1 clears the selection.
  void Select(int id, int index) {
    Control& control = Item(id);
    control.selected.clear();
    if (index >= 0) control.selected.push_back(index);
  }

  // Events, called by the renderer.
  virtual void OnInitDialog() {}
  // A button was pressed, or a check box, selection or text was changed by
  // the user.
  virtual void OnCommand(int /*id*/) {}
  // Grids: a column header was clicked; a cell was edited in place.
  virtual void OnHeaderClicked(int /*id*/, int /*column*/) {}
  virtual void OnCellEdited(int /*id*/, int /*row*/, int /*column*/, const std::string& /*text*/) {}
  // OK pressed: false keeps the dialog open (the dialog has told the user why
  // through its site).
  virtual bool OnOK() { return true; }
  virtual void OnCancel() {}

  // The dialog lists problems: a renderer without windows shows it where
  // errors go.
  bool ReportsProblems() const { return reportsProblems_; }
  void SetReportsProblems(bool reports) { reportsProblems_ = reports; }

  // Services of the renderer while the dialog is open; nullptr otherwise.
  DialogSite* Site() const { return site_; }
  void SetSite(DialogSite* site) { site_ = site; }

 private:
  int resourceId_;
  std::string title_;
  int width_;
  int height_;
  std::vector<Control> controls_;
  DialogSite* site_ = nullptr;
  bool reportsProblems_ = false;
};

// What a dialog may ask of whoever renders it.
class DialogSite {
 public:
  virtual ~DialogSite() = default;
  // A message box over the dialog.
  virtual void Message(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
  // File-open picker; empty when cancelled.
  virtual std::vector<std::string> PickFiles(const std::string& filter, bool multiple) = 0;
  // Folder picker; empty when cancelled.
  virtual std::string PickFolder(const std::string& title) = 0;
  // File-save picker; empty when cancelled.
  virtual std::string PickSaveFile(const std::string& filter, const std::string& defaultName) = 0;
  // Colour chooser on 0xRRGGBB; false when cancelled.
  virtual bool PickColour(std::uint32_t& rgb) = 0;
  // A nested modal dialog; answers kIdOK or kIdCancel.
  virtual int RunChild(Dialog& child) = 0;
};

}  // namespace host
#pragma GCC visibility pop
