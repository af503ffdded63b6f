/*
 * Shows a host::Dialog's controls as Qt widgets and keeps both sides in step. RunModal makes this
 * renderer the dialog's site and lets the dialog initialise. It then either runs a bare save
 * picker, or builds the widgets once, pushes the dialog's state into them with Refresh and runs
 * modally. Each user change is written into the dialog's control and passed to OnCommand through
 * Changed, which then refreshes every widget from the dialog. refreshing_ and signal blockers keep
 * those refreshes from firing the write-back handlers again.
 */
#include "app/gui/DialogRenderer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessarin::app {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// A list whose caption text holds tab-separated column headers is a report
// (a grid of records): one column a cell.
bool IsReport(const host::Control& control) {
  // For example, a list captioned "Name\tSize" is shown as a two-column grid, while one captioned
  // "Files" stays a plain list.
  return control.kind == host::ControlKind::List && control.text.find('\t') != std::string::npos;
}

// Empty parts are kept, so "a\t\tc" gives three cells with an empty middle one, and each cell
// stays in its column.
QStringList Cells(const std::string& row) { return Q(row).split('\t'); }

// A run of seven buttons fills one row of five and starts a second row with two.
constexpr int kButtonsPerRow = 5;
// How date controls hold their text.
constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Only OK and Cancel go to the button box at the bottom; every other button sits among the rows.
bool IsDialogButton(const host::Control& control) {
  return control.kind == host::ControlKind::Button && (control.id == host::kIdOK || control.id == host::kIdCancel);
}

// A caption beside the control rather than its own text.
bool HasSideCaption(const host::Control& control) {
  // A multi-line field takes its caption above it instead, in a vertical row.
  switch (control.kind) {
    case host::ControlKind::Edit:
    case host::ControlKind::ComboBox:
    case host::ControlKind::DateTime:
    case host::ControlKind::FolderPath:
    case host::ControlKind::FilePath:
      return !control.multiLine;
    default:
      return false;
  }
}

// Pickers are Qt's own dialogs: the same on every desktop, and reachable by
// the tests that drive them.
QFileDialog* NewFileDialog(QWidget* parent, const QString& title) {
  auto* picker = new QFileDialog(parent, title);
  picker->setOption(QFileDialog::DontUseNativeDialog, true);
  // Pickers are not deleted on close: each caller deletes its picker itself, after reading the
  // selected files.
  picker->setAttribute(Qt::WA_DeleteOnClose, false);
  return picker;
}

}  // namespace

// Turns a filter of label|patterns pairs into Qt name filters. For "Images|*.png;*.jpg|All|*" the
// parts pair up as (Images, *.png;*.jpg) and (All, *), giving "Images (*.png *.jpg)" and "All
// (*)". A label that already holds a parenthesis is kept as it is. A trailing odd part is ignored,
// and an empty label ends the list.
QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    const QString patterns = parts[i + 1].replace(';', ' ');
    filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return filters;
}

// What shows one control: the row that holds it (hidden and disabled as a
// whole) and the widget itself.
struct DialogRenderer::Shown {
  int id = 0;
  // What Refresh shows, hides, enables or disables; for a button it is the button itself.
  QWidget* row = nullptr;
  QWidget* widget = nullptr;
  QAction* action = nullptr;  // a command of a menu button, which has no widget
  QLabel* caption = nullptr;
  std::vector<std::string> items;  // as last shown, to keep the user's scroll position
  // The tree's item depths as last shown; together with items they decide whether the tree is
  // rebuilt.
  std::vector<int> depths;
  // The grid's header text as last shown; a change rebuilds the columns.
  std::string header;
  // Row colours as last shown, compared so that an unchanged grid is not rewritten.
  std::vector<std::uint32_t> textColours;
  std::vector<std::uint32_t> backColours;
};

DialogRenderer::DialogRenderer(host::Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(&dialog) {
  setWindowTitle(Q(dialog.Title()));
  // Object names such as dialog-<resource id> and control-<id> let the widgets be found by name.
  setObjectName(QString("dialog-%1").arg(dialog.ResourceId()));
}

// Detach leaves the dialog with no site pointing at a destroyed renderer.
DialogRenderer::~DialogRenderer() { Detach(); }

void DialogRenderer::Detach() {
  // The site is cleared only while it is still this renderer, so a site set by another renderer is
  // left alone.
  if (dialog_ && dialog_->Site() == this) dialog_->SetSite(nullptr);
  dialog_ = nullptr;
}

int DialogRenderer::RunModal() {
  // The site is set before OnInitDialog, so the dialog already reaches this renderer while it
  // initialises.
  dialog_->SetSite(this);
  dialog_->OnInitDialog();
  int result = host::kIdCancel;
  // A dialog whose only visible non-button control is a save-as path runs as a bare save picker,
  // and no widgets are built.
  if (const host::Control* path = SaveStepPath()) {
    result = RunAsSavePicker(path->id);
  } else {
    Build();
    Refresh();
    // FitSize runs a second time here, because Refresh has put the texts into the widgets and so
    // changed their size hints.
    FitSize();
    FocusMainField();
    result = exec() == QDialog::Accepted ? host::kIdOK : host::kIdCancel;
  }
  // dialog_ is null when Detach ran during the modal loop; then there is no site to clear.
  if (dialog_) dialog_->SetSite(nullptr);
  return result;
}

// Answers the save-as path control only when it is the sole visible control other than buttons. A
// visible save path plus OK and Cancel gives the path. A second visible field, a second path, or a
// path without saveAs gives nullptr. Hidden controls are ignored.
const host::Control* DialogRenderer::SaveStepPath() const {
  const host::Control* path = nullptr;
  for (const host::Control& control : dialog_->Controls()) {
    if (!control.visible || control.kind == host::ControlKind::Button) continue;
    if (control.kind != host::ControlKind::FilePath || !control.saveAs || path) return nullptr;
    path = &control;
  }
  return path;
}

int DialogRenderer::RunAsSavePicker(int id) {
  // Each round opens a new picker seeded from the dialog's current text, so a name that OnOK
  // refused or changed is offered again. The loop ends only when OnOK accepts, or when the user
  // cancels, which also calls OnCancel.
  for (;;) {
    std::unique_ptr<QFileDialog> picker(NewFileDialog(parentWidget(), Q(dialog_->Title())));
    picker->setAcceptMode(QFileDialog::AcceptSave);
    picker->setFileMode(QFileDialog::AnyFile);
    // The dialog asks before replacing a file, once.
    picker->setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtNameFilters(dialog_->Item(id).filter);
    if (!filters.isEmpty()) picker->setNameFilters(filters);
    const QFileInfo proposed(Q(dialog_->Text(id)));
    // An empty text leaves the picker at its own start folder.
    if (!dialog_->Text(id).empty()) {
      picker->setDirectory(proposed.absolutePath());
      picker->selectFile(proposed.fileName());
    }
    if (picker->exec() != QDialog::Accepted || picker->selectedFiles().isEmpty()) {
      dialog_->OnCancel();
      return host::kIdCancel;
    }
    QString path = picker->selectedFiles().front();
    // A name without extension takes the format chosen among the filters.
    const QRegularExpressionMatch format = QRegularExpression(R"(\*\.(\w+))").match(picker->selectedNameFilter());
    if (QFileInfo(path).suffix().isEmpty() && format.hasMatch()) path += "." + format.captured(1);
    dialog_->SetText(id, S(path));
    if (dialog_->OnOK()) return host::kIdOK;
  }
}

void DialogRenderer::Build() {
  // Refresh calls Build each time; once owned_ holds the controls, later calls return here.
  if (!owned_.empty()) return;
  auto* outer = new QVBoxLayout(this);
  auto* buttons = new QDialogButtonBox;
  // Rows in the dialog's order, with the stretch each takes.
  std::vector<std::pair<QWidget*, int>> rows;
  // The row that the next plain button joins. It is null after any field row, so buttons that
  // follow a field start a new row. For a path field it is the field's own row, so its Browse
  // button sits beside it.
  QHBoxLayout* buttonRow = nullptr;
  // Buttons in a run share rows of a few.
  const auto placeButton = [&](QWidget* button) {
    if (!buttonRow || buttonRow->count() >= kButtonsPerRow) {
      auto* row = new QWidget;
      buttonRow = new QHBoxLayout(row);
      buttonRow->setContentsMargins(0, 0, 0, 0);
      buttonRow->setAlignment(Qt::AlignLeft);
      // A button row takes no stretch.
      rows.emplace_back(row, 0);
    }
    buttonRow->addWidget(button);
  };
  bool growing = false;
  std::vector<QLabel*> sideCaptions;
  std::map<std::string, QMenu*> menus;
  for (host::Control& control : dialog_->Controls()) {
    auto shown = std::make_unique<Shown>();
    shown->id = control.id;
    if (control.kind == host::ControlKind::Button && !control.menu.empty()) {
      // The commands of a menu share one menu button, put where its first
      // command stands.
      QMenu*& menu = menus[control.menu];
      if (!menu) {
        auto* button = new QToolButton;
        button->setText(Q(control.menu));
        button->setObjectName(Q("menu-" + control.menu));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menu = new QMenu(button);
        button->setMenu(menu);
        placeButton(button);
      }
      const int id = control.id;
      shown->action = menu->addAction(Q(control.text), this, [this, id] { Changed(id); });
      shown->action->setObjectName(QString("control-%1").arg(id));
      // A menu command gets a Shown with an action but no widget or row; RefreshControl updates
      // the action instead.
      owned_.push_back(std::move(shown));
      continue;
    }
    QWidget* widget = MakeWidget(control);
    shown->widget = widget;
    if (IsDialogButton(control)) {
      // OK and Cancel take the accept and reject roles, so the button box orders them as the style
      // does.
      buttons->addButton(static_cast<QPushButton*>(widget),
                         control.id == host::kIdOK ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
      // The button itself is its row, so hiding the control hides just the button.
      shown->row = widget;
    } else if (control.kind == host::ControlKind::Button) {
      placeButton(widget);
      shown->row = widget;
    } else {
      // A field ends the current run of buttons.
      buttonRow = nullptr;
      auto* row = new QWidget;
      const bool side = HasSideCaption(control);
      auto* rowLayout = side ? static_cast<QBoxLayout*>(new QHBoxLayout(row))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(row));
      rowLayout->setContentsMargins(0, 0, 0, 0);
      if (!control.label.empty()) {
        shown->caption = new QLabel(Q(control.label));
        shown->caption->setBuddy(widget);
        rowLayout->addWidget(shown->caption);
        // Only captions beside their fields are lined up; a caption above its field keeps its own
        // width.
        if (side) sideCaptions.push_back(shown->caption);
      }
      // A number field keeps its width, at the start of its column.
      if (control.numberWidth > 0)
        rowLayout->addWidget(widget, 1, Qt::AlignLeft);
      else
        rowLayout->addWidget(widget, 1);
      // The path's own "Browse..." button, next in the dialog, joins its row.
      if (control.kind == host::ControlKind::FolderPath || control.kind == host::ControlKind::FilePath)
        buttonRow = static_cast<QHBoxLayout*>(rowLayout);
      // Lists, trees and texts take the room the window has to spare.
      const bool grows = control.kind == host::ControlKind::List || control.kind == host::ControlKind::FileList ||
                         control.kind == host::ControlKind::TreeView || control.kind == host::ControlKind::RichText ||
                         control.multiLine;
      rows.emplace_back(row, grows ? 1 : 0);
      growing |= grows;
      shown->row = row;
    }
    owned_.push_back(std::move(shown));
  }
  // Captions beside their fields line up as in a form.
  int captionWidth = 0;
  // Every side caption gets the widest one's width, capped at 280 pixels. Captions 90 and 140 wide
  // both become 140 wide. A caption wider than 280 pixels lifts the others only to 280.
  for (QLabel* caption : sideCaptions) captionWidth = std::max(captionWidth, caption->sizeHint().width());
  for (QLabel* caption : sideCaptions) caption->setMinimumWidth(std::min(captionWidth, 280));

  const QRect area = (parentWidget() ? parentWidget()->screen() : screen())->availableGeometry();
  // A dialog too tall for the screen is laid out in two columns, split at
  // a heading near its middle when there is one.
  int total = 0;
  for (const auto& [row, stretch] : rows) {
    // Measured with the style's fonts and margins, as shown.
    row->ensurePolished();
    // Six pixels stand for the spacing between rows.
    total += row->sizeHint().height() + 6;
  }
  // Many controls take two columns before they would fill the screen: a
  // dialog that scrolls hides its last fields.
  const int room = (area.height() - buttons->sizeHint().height() - 90) * 4 / 5;
  std::size_t split = rows.size();
  if (total > room && rows.size() > 1) {
    int height = 0;
    // The split falls after the first row at which the running height reaches half the total. Four
    // rows each 100 high with spacing total 424, so the split comes after the second row, at 212.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      height += rows[i].first->sizeHint().height() + 6;
      if (height >= total / 2) {
        split = i + 1;
        break;
      }
    }
    // Prefer a heading (a group box's caption) just before or after.
    for (std::size_t i = split > 3 ? split - 3 : 1; i < std::min(rows.size(), split + 3); ++i) {
      const auto* heading = rows[i].first->findChild<QLabel*>();
      if (heading && heading->font().bold() && heading->parentWidget() == rows[i].first) {
        split = i;
        break;
      }
    }
  }
  twoColumns_ = split < rows.size();
  auto* body = new QWidget;
  auto* columns = new QHBoxLayout(body);
  columns->setContentsMargins(0, 0, 0, 0);
  // The loop runs at most twice: first from 0 to split, then from split to the end. Without a
  // split, the first pass takes all rows and the loop ends. With ten rows split at six, the
  // columns hold rows 0-5 and 6-9.
  for (std::size_t from = 0; from < rows.size(); from = split, split = rows.size()) {
    auto* column = new QVBoxLayout;
    bool columnGrows = false;
    for (std::size_t i = from; i < split; ++i) {
      column->addWidget(rows[i].first, rows[i].second);
      columnGrows |= rows[i].second > 0;
    }
    // A column with no growing row gets trailing stretch, so its rows stay at the top.
    if (!columnGrows) column->addStretch();
    columns->addLayout(column, 1);
  }
  if (rows.empty() && !growing) columns->addStretch();
  // What still does not fit scrolls rather than outgrows the screen.
  auto* scroll = new QScrollArea;
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, 1);
  outer->addWidget(buttons);
  bool hasGrid = false;
  for (const host::Control& control : dialog_->Controls()) hasGrid |= IsReport(control);
  // A dialog with a grid is maximized and returns before body_, buttons_ and scroll_ are set, so
  // FitSize and GrowToContents leave its size alone.
  if (hasGrid) {
    // Records want all the room there is, and OK must stay on the screen.
    setGeometry(area);
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  body_ = body;
  buttons_ = buttons;
  scroll_ = scroll;
  FitSize();
}

void DialogRenderer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Deferred to the event loop, so the first layout has run and the scroll bars show how far the
  // contents overflow.
  QTimer::singleShot(0, this, &DialogRenderer::GrowToContents);
}

// What the estimate missed (texts wrapped at the width given, the style's
// margins) shows as scroll bars once laid out: the window grows by that
// much, within the screen.
void DialogRenderer::GrowToContents() {
  if (!scroll_ || !isVisible() || (windowState() & Qt::WindowMaximized)) return;
  // A scroll bar's maximum is how far the contents overflow in that direction, and zero when they
  // fit.
  const int wide = scroll_->horizontalScrollBar()->maximum();
  const int tall = scroll_->verticalScrollBar()->maximum();
  if (wide <= 0 && tall <= 0) return;
  const QRect area = screen()->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  // Example: contents 120 pixels too wide grow the window by 128 pixels in width only. The window
  // never grows beyond the screen's area less the frame and an 8-pixel margin.
  const QSize grown = (size() + QSize(wide > 0 ? wide + 8 : 0, tall > 0 ? tall + 8 : 0))
                          .boundedTo(area.size() - frame - QSize(8, 8));
  if (grown == size()) return;
  // Grown about its middle, and kept on the screen.
  QRect placed(frameGeometry().topLeft() - QPoint(grown.width() - width(), grown.height() - height()) / 2,
               grown + frame);
  // The clamps pull the window back inside the screen area when the growth pushed it past an edge.
  placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width()));
  placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height()));
  resize(grown);
  move(placed.topLeft());
}

void DialogRenderer::FitSize() {
  // Only a dialog that Build laid out, and that is not maximized, is sized here.
  if (!body_ || (windowState() & Qt::WindowMaximized)) return;
  // Measured with the style's fonts and the controls' texts as shown.
  ensurePolished();
  // Example: a dialog 200 by 150 units gives max(360, 350) = 360 pixels wide and 150 * 19 / 10 +
  // 40 = 325 high, or 162 high for two columns. The body's size hint plus margins and the button
  // box then raises either side as needed.
  const QRect area = (parentWidget() ? parentWidget()->screen() : screen())->availableGeometry();
  // Dialog units are about 1.75 pixels wide and 1.9 high at the usual font;
  // the contents may need more.
  // Two columns, each about as wide as a one-column dialog, are half as tall
  // as the dialog's own size.
  QSize size(std::max(360, dialog_->Width() * 7 / 4),
             std::max(160, (dialog_->Height() * 19 / 10 + 40) / (twoColumns_ ? 2 : 1)));
  size = size.expandedTo(QSize(body_->sizeHint().width() + 40,
                               body_->sizeHint().height() + buttons_->sizeHint().height() + 50));
  // Two columns are at least 880 pixels wide in all.
  if (twoColumns_) size = size.expandedTo(QSize(2 * 440, 0));
  // The size never exceeds the screen's area less 20 by 40 pixels.
  resize(size.boundedTo(area.size() - QSize(20, 40)));
}

// The first field the user fills in or works through, not the first
// button.
void DialogRenderer::FocusMainField() {
  // Fields are tried in dialog order. Hidden fields, disabled fields and read-only edits are
  // skipped, and a control with no widget, such as a menu command, lets the search go on.
  for (const host::Control& control : dialog_->Controls()) {
    switch (control.kind) {
      case host::ControlKind::Edit:
      case host::ControlKind::FolderPath:
      case host::ControlKind::FilePath:
      case host::ControlKind::List:
      case host::ControlKind::FileList:
      case host::ControlKind::TreeView:
        break;
      default:
        continue;
    }
    if (!control.visible || !control.enabled || (control.readOnly && control.kind == host::ControlKind::Edit)) continue;
    if (QWidget* widget = WidgetFor(control.id)) {
      widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

// Return in a grid is the user's within the grid: it never closes the
// dialog (and its records) through the default button, wherever the focus
// went.
bool DialogRenderer::eventFilter(QObject* watched, QEvent* event) {
  // This filter is installed on grids. Return and Enter reaching a grid are consumed here, so they
  // never press the dialog's default button.
  if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractItemView*>(watched)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void DialogRenderer::keyPressEvent(QKeyEvent* event) {
  // For item views without the filter, such as lists and trees, a Return that reaches the dialog
  // while focus is in the view is accepted and dropped instead of pressing OK.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && qobject_cast<QAbstractItemView*>(focusWidget())) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Each widget's handler writes the user's value into the dialog's control and calls Changed.
// Handlers on signals that also fire when Refresh sets a value check refreshing_. Handlers on
// textEdited, clicked and activated need no such check, since those signals fire only on user
// actions.
QWidget* DialogRenderer::MakeWidget(host::Control& control) {
  const int id = control.id;
  QWidget* widget = nullptr;
  switch (control.kind) {
    case host::ControlKind::Label: {
      auto* label = new QLabel;
      label->setWordWrap(true);
      widget = label;
      break;
    }
    case host::ControlKind::DateTime: {
      auto* date = new QDateTimeEdit;
      date->setDisplayFormat(kDateTimeFormat);
      date->setCalendarPopup(true);
      // The date goes back as text in the same format that Refresh parses.
      connect(date, &QDateTimeEdit::dateTimeChanged, this, [this, id](const QDateTime& value) {
        if (refreshing_ || !dialog_) return;
        dialog_->Item(id).text = S(value.toString(kDateTimeFormat));
        Changed(id);
      });
      widget = date;
      break;
    }
    case host::ControlKind::Edit:
    case host::ControlKind::FolderPath:
    case host::ControlKind::FilePath:
      if (control.multiLine) {
        auto* edit = new QPlainTextEdit;
        // Tab moves the focus instead of typing a tab into the text.
        edit->setTabChangesFocus(true);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
          if (refreshing_ || !dialog_) return;
          dialog_->Item(id).text = S(edit->toPlainText());
          Changed(id);
        });
        widget = edit;
      } else {
        auto* edit = new QLineEdit;
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
          if (!dialog_) return;
          dialog_->Item(id).text = S(text);
          Changed(id);
        });
        if (control.numberWidth > 0) {
          // A digit more than the range needs, and room for the frame.
          QStyleOptionFrame frame;
          frame.initFrom(edit);
          // The width of numberWidth + 1 zeros, grown by the style's frame: a numberWidth of 3
          // gives the width of "0000" plus the frame.
          const QSize size(edit->fontMetrics().horizontalAdvance(QString(control.numberWidth + 1, '0')),
                           edit->sizeHint().height());
          edit->setFixedWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, size, edit).width());
        }
        widget = edit;
      }
      break;
    case host::ControlKind::CheckBox: {
      if (control.radioGroup != 0) {
        // The dialog keeps one of the group checked: a click always chooses.
        auto* radio = new QRadioButton;
        // With auto-exclusivity off, Qt never unchecks the others. A click only sets this one
        // checked; which buttons show as checked then comes from the dialog through Refresh.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this, [this, id] {
          if (!dialog_) return;
          dialog_->Item(id).checked = true;
          Changed(id);
        });
        widget = radio;
        break;
      }
      auto* box = new QCheckBox;
      connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
        if (!dialog_) return;
        dialog_->Item(id).checked = checked;
        Changed(id);
      });
      widget = box;
      break;
    }
    case host::ControlKind::Button: {
      auto* button = new QPushButton;
      // No button becomes default on focus; only OK is the default, so Return outside item views
      // accepts the dialog.
      button->setAutoDefault(false);
      if (id == host::kIdOK) {
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &DialogRenderer::accept);
      } else if (id == host::kIdCancel) {
        connect(button, &QPushButton::clicked, this, &DialogRenderer::reject);
      } else {
        connect(button, &QPushButton::clicked, this, [this, id] { Changed(id); });
      }
      widget = button;
      break;
    }
    case host::ControlKind::List:
      if (IsReport(control)) {
        widget = MakeGrid(control);
        break;
      }
      // A list without tab-separated headers is a plain list, shown the same way as a file list.
      [[fallthrough]];
    case host::ControlKind::FileList: {
      auto* list = new QListWidget;
      list->setSelectionMode(control.multiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
      connect(list, &QListWidget::itemSelectionChanged, this, [this, id, list] {
        if (refreshing_ || !dialog_) return;
        std::vector<int>& selected = dialog_->Item(id).selected;
        selected.clear();
        // Selected rows are recorded in ascending order.
        for (int row = 0; row < list->count(); ++row)
          if (list->item(row)->isSelected()) selected.push_back(row);
        Changed(id);
      });
      widget = list;
      break;
    }
    case host::ControlKind::ComboBox: {
      auto* combo = new QComboBox;
      connect(combo, &QComboBox::activated, this, [this, id](int index) {
        if (!dialog_) return;
        dialog_->Select(id, index);
        Changed(id);
      });
      widget = combo;
      break;
    }
    case host::ControlKind::TreeView: {
      auto* tree = new QTreeWidget;
      tree->setHeaderHidden(true);
      connect(tree, &QTreeWidget::itemChanged, this, [this, id, tree](QTreeWidgetItem* item) {
        if (refreshing_ || !dialog_) return;
        host::Control& control = dialog_->Item(id);
        // Each tree item holds its index into control.items, set when RefreshControl builds the
        // tree; an index out of range is ignored.
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index < 0 || static_cast<std::size_t>(index) >= control.items.size()) return;
        // itemChecked is grown to one flag per item, new ones unchecked, before one flag is set.
        control.itemChecked.resize(control.items.size(), false);
        control.itemChecked[index] = item->checkState(0) == Qt::Checked;
        Changed(id);
        (void)tree;
      });
      connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, id, tree] {
        if (refreshing_ || !dialog_) return;
        const QList<QTreeWidgetItem*> items = tree->selectedItems();
        // An empty selection is passed as -1.
        dialog_->Select(id, items.isEmpty() ? -1 : items.front()->data(0, Qt::UserRole).toInt());
        Changed(id);
      });
      widget = tree;
      break;
    }
    case host::ControlKind::GroupBox: {
      // A group box is shown as a bold heading label, which Build's column split looks for.
      auto* heading = new QLabel;
      QFont font = heading->font();
      font.setBold(true);
      heading->setFont(font);
      widget = heading;
      break;
    }
    case host::ControlKind::ProgressBar:
      widget = new QProgressBar;
      break;
    case host::ControlKind::RichText:
      widget = new QTextBrowser;
      break;
    case host::ControlKind::Picture: {
      auto* picture = new QLabel;
      // A picture shows a fixed standard icon; RefreshControl never overwrites it with text.
      picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
      widget = picture;
      break;
    }
  }
  widget->setObjectName(QString("control-%1").arg(id));
  if (control.bold) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
  }
  return widget;
}

// A grid: row numbers down the side, the dialog's row colours, clicks on the
// mark cell and the header reported as such, one column edited in place.
QWidget* DialogRenderer::MakeGrid(const host::Control& control) {
  // With a mark column, only clicks in that column select a row, through Select, and the grid's
  // own selection is not written back. Without one, the selected rows are written back sorted
  // ascending.
  const int id = control.id;
  auto* grid = new QTableWidget;
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(control.multiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
  // Editing can start only when a column is editable; the item flags set in RefreshGrid keep it to
  // that column.
  grid->setEditTriggers(control.editableColumn >= 0 ? QAbstractItemView::DoubleClicked |
                                                          QAbstractItemView::EditKeyPressed |
                                                          QAbstractItemView::AnyKeyPressed
                                                    : QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  // Rows have a fixed height of one text line plus six pixels.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setSectionsClickable(true);
  grid->horizontalHeader()->setHighlightSections(false);
  // The dialog filters the grid's key presses; see eventFilter.
  grid->installEventFilter(this);
  if (control.markColumn >= 0) {
    connect(grid, &QTableWidget::cellClicked, this, [this, id](int row, int column) {
      if (refreshing_ || !dialog_ || column != dialog_->Item(id).markColumn) return;
      dialog_->Select(id, row);
      Changed(id);
    });
  } else {
    connect(grid, &QTableWidget::itemSelectionChanged, this, [this, id, grid] {
      if (refreshing_ || !dialog_) return;
      std::vector<int>& selected = dialog_->Item(id).selected;
      selected.clear();
      for (const QModelIndex& index : grid->selectionModel()->selectedRows()) selected.push_back(index.row());
      std::sort(selected.begin(), selected.end());
      Changed(id);
    });
  }
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, id](int column) {
    if (refreshing_ || !dialog_) return;
    // OnHeaderClicked is called only for a sortable grid, but the grid is refreshed after any
    // header click.
    if (dialog_->Item(id).sortable) dialog_->OnHeaderClicked(id, column);
    Refresh();
  });
  connect(grid, &QTableWidget::itemChanged, this, [this, id](QTableWidgetItem* item) {
    // Only edits in the editable column are reported. RefreshGrid's own setText calls happen with
    // the grid's signals blocked and refreshing_ set.
    if (refreshing_ || !dialog_ || item->column() != dialog_->Item(id).editableColumn) return;
    dialog_->OnCellEdited(id, item->row(), item->column(), S(item->text()));
    Refresh();
  });
  return grid;
}

void DialogRenderer::RefreshGrid(const host::Control& control, Shown& shown) {
  auto* grid = static_cast<QTableWidget*>(shown.widget);
  // fresh means the header text changed since it was last shown, so the columns are rebuilt and
  // every row rewritten.
  const bool fresh = shown.header != control.text;
  if (fresh) {
    const QStringList headers = Cells(control.text);
    grid->setColumnCount(headers.size());
    grid->setHorizontalHeaderLabels(headers);
    shown.header = control.text;
  }
  // Rows are rewritten only when their texts or colours changed, so an unchanged grid keeps its
  // items as they are.
  if (fresh || shown.items != control.items || shown.textColours != control.rowTextColours ||
      shown.backColours != control.rowBackColours) {
    const int rows = static_cast<int>(control.items.size());
    grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
      const QStringList cells = Cells(control.items[row]);
      const bool coloured = static_cast<std::size_t>(row) < control.rowBackColours.size();
      const bool inked = static_cast<std::size_t>(row) < control.rowTextColours.size();
      for (int column = 0; column < grid->columnCount(); ++column) {
        QTableWidgetItem* item = grid->item(row, column);
        if (!item) {
          item = new QTableWidgetItem;
          grid->setItem(row, column, item);
        }
        // A row with fewer cells than columns gets empty texts in the rest; cells beyond the last
        // column are dropped.
        const QString text = column < cells.size() ? cells[column] : QString();
        if (item->text() != text) item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == control.editableColumn) flags |= Qt::ItemIsEditable;
        if (column == control.markColumn) item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(flags);
        // Colours hold red, green and blue in the low 24 bits; setting the top byte makes them
        // opaque. Rows past the end of a colour list get the item's default colour back.
        if (coloured) item->setBackground(QColor::fromRgb(control.rowBackColours[row] | 0xFF000000u));
        else item->setData(Qt::BackgroundRole, QVariant());
        if (inked) item->setForeground(QColor::fromRgb(control.rowTextColours[row] | 0xFF000000u));
        else item->setData(Qt::ForegroundRole, QVariant());
      }
    }
    // Columns are sized to their contents only for a new header or a change in row count, each at
    // most 360 pixels wide. Widths the user set therefore survive other refreshes.
    if (fresh || shown.items.size() != control.items.size()) {
      grid->resizeColumnsToContents();
      for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, std::min(grid->columnWidth(column), 360));
    }
    shown.items = control.items;
    shown.textColours = control.rowTextColours;
    shown.backColours = control.rowBackColours;
  }
  QHeaderView* header = grid->horizontalHeader();
  // The sort arrow shows only on a sortable grid with a sort column.
  header->setSortIndicatorShown(control.sortable && control.sortColumn >= 0);
  if (control.sortColumn >= 0)
    header->setSortIndicator(control.sortColumn, control.sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // With a mark column, the selection belongs to the dialog through Select and is not pushed back.
  // Otherwise, selected rows out of range are skipped.
  if (control.markColumn < 0) {
    grid->clearSelection();
    for (int row : control.selected)
      if (row >= 0 && row < grid->rowCount()) grid->selectRow(row);
  }
}

void DialogRenderer::Changed(int id) {
  // No command is sent while Refresh is pushing values, or after Detach.
  if (refreshing_ || !dialog_) return;
  dialog_->OnCommand(id);
  Refresh();
}

void DialogRenderer::Refresh() {
  if (!dialog_) return;
  Build();
  setWindowTitle(Q(dialog_->Title()));
  refreshing_ = true;
  // Controls by position: several may share an id (static texts).
  const std::vector<host::Control>& controls = dialog_->Controls();
  // Build made one Shown per control in the same order, and this pairing depends on that order.
  for (std::size_t i = 0; i < controls.size() && i < owned_.size(); ++i) RefreshControl(controls[i], *owned_[i]);
  refreshing_ = false;
}

void DialogRenderer::RefreshControl(const host::Control& control, Shown& shown) {
  if (shown.action) {
    shown.action->setText(Q(control.text));
    shown.action->setVisible(control.visible);
    shown.action->setEnabled(control.enabled);
    return;
  }
  // Blocking the widget's signals keeps the values set below from reaching the write-back
  // handlers.
  const QSignalBlocker blocker(shown.widget);
  shown.row->setVisible(control.visible);
  shown.row->setEnabled(control.enabled);
  if (shown.caption) shown.caption->setText(Q(control.label));
  const QString text = Q(control.text);
  if (auto* label = qobject_cast<QLabel*>(shown.widget)) {
    if (control.kind != host::ControlKind::Picture) label->setText(text);
  } else if (auto* line = qobject_cast<QLineEdit*>(shown.widget)) {
    // Only a different text is set, so a field being typed in keeps its cursor.
    if (line->text() != text) line->setText(text);
    line->setReadOnly(control.readOnly);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(shown.widget)) {
    if (edit->toPlainText() != text) edit->setPlainText(text);
    edit->setReadOnly(control.readOnly);
  } else if (auto* box = qobject_cast<QCheckBox*>(shown.widget)) {
    box->setText(text);
    box->setChecked(control.checked);
  } else if (auto* radio = qobject_cast<QRadioButton*>(shown.widget)) {
    radio->setText(text);
    radio->setChecked(control.checked);
  } else if (auto* button = qobject_cast<QPushButton*>(shown.widget)) {
    button->setText(text);
  } else if (auto* list = qobject_cast<QListWidget*>(shown.widget)) {
    if (shown.items != control.items) {
      list->clear();
      for (const std::string& item : control.items) list->addItem(Q(item));
      shown.items = control.items;
    }
    // Selection is set row by row from control.selected, and the first selected row is scrolled
    // into view.
    for (int row = 0; row < list->count(); ++row)
      list->item(row)->setSelected(std::find(control.selected.begin(), control.selected.end(), row) !=
                                   control.selected.end());
    if (!control.selected.empty() && control.selected.front() < list->count())
      list->scrollToItem(list->item(control.selected.front()));
  } else if (auto* combo = qobject_cast<QComboBox*>(shown.widget)) {
    if (shown.items != control.items) {
      combo->clear();
      for (const std::string& item : control.items) combo->addItem(Q(item));
      shown.items = control.items;
    }
    // An empty selection clears the combo with index -1.
    combo->setCurrentIndex(control.selected.empty() ? -1 : control.selected.front());
  } else if (qobject_cast<QTableWidget*>(shown.widget)) {
    RefreshGrid(control, shown);
  } else if (auto* tree = qobject_cast<QTreeWidget*>(shown.widget)) {
    if (shown.items != control.items || shown.depths != control.itemDepth) {
      tree->clear();
      std::vector<QTreeWidgetItem*> parents;
      for (std::size_t i = 0; i < control.items.size(); ++i) {
        // Items are built from a flat list with depths, using a stack that holds the last item at
        // each level. Depths 0, 1, 1, 0 for A, B, C, D give A with children B and C, then D at the
        // top. A depth deeper than the stack allows hangs the item under the last one.
        const int depth = i < control.itemDepth.size() ? std::max(0, control.itemDepth[i]) : 0;
        parents.resize(std::min<std::size_t>(parents.size(), depth));
        auto* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, Q(control.items[i]));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        parents.push_back(item);
      }
      tree->expandAll();
      shown.items = control.items;
      shown.depths = control.itemDepth;
    }
    // Check and selection states are set on every refresh, from the index stored in each item.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const auto index = static_cast<std::size_t>((*it)->data(0, Qt::UserRole).toInt());
      const bool checked = index < control.itemChecked.size() && control.itemChecked[index];
      (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
      (*it)->setSelected(std::find(control.selected.begin(), control.selected.end(), static_cast<int>(index)) !=
                         control.selected.end());
    }
  } else if (auto* bar = qobject_cast<QProgressBar*>(shown.widget)) {
    // Forward only while the range stays: the user reads it as the job's
    // share done.
    const int maximum = std::max(1, control.rangeMax);
    const int value = std::clamp(control.position, 0, maximum);
    // A range below 1 counts as 1. With the range at 100, a position falling from 40 to 30 leaves
    // the bar at 40, while a new range resets the bar to the new value.
    if (bar->maximum() != maximum) {
      bar->setRange(0, maximum);
      bar->setValue(value);
    } else if (value > bar->value()) {
      bar->setValue(value);
    }
  } else if (auto* date = qobject_cast<QDateTimeEdit*>(shown.widget)) {
    // A text the picker cannot show stays the dialog's to judge at OK.
    const QDateTime value = QDateTime::fromString(text, kDateTimeFormat);
    if (value.isValid() && value != date->dateTime()) date->setDateTime(value);
  } else if (auto* rich = qobject_cast<QTextBrowser*>(shown.widget)) {
    if (rich->toPlainText() != text) rich->setPlainText(text);
  }
}

void DialogRenderer::accept() {
  if (!dialog_) return QDialog::accept();
  if (onCancel_) return;  // a modeless window has no OK
  // When OnOK refuses, the dialog stays open and shows whatever OnOK changed.
  if (dialog_->OnOK())
    QDialog::accept();
  else
    Refresh();
}

void DialogRenderer::reject() {
  // With an onCancel_ callback, the window is hidden rather than rejected, and the dialog's
  // OnCancel is not called.
  if (onCancel_) {
    onCancel_();
    hide();
    return;
  }
  if (dialog_) dialog_->OnCancel();
  QDialog::reject();
}

QWidget* DialogRenderer::WidgetFor(int id) const {
  // The first control with this id wins; a menu command answers nullptr.
  for (const auto& shown : owned_)
    if (shown->id == id) return shown->widget;
  return nullptr;
}

void DialogRenderer::Message(const std::string& text) { QMessageBox::information(this, windowTitle(), Q(text)); }

bool DialogRenderer::AskYesNo(const std::string& text) {
  return QMessageBox::question(this, windowTitle(), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::vector<std::string> DialogRenderer::PickFiles(const std::string& filter, bool multiple) {
  QFileDialog* picker = NewFileDialog(this, tr("Select Files"));
  picker->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // All Files (*) is always offered last.
  picker->setNameFilters(QtNameFilters(filter) << tr("All Files (*)"));
  std::vector<std::string> paths;
  if (picker->exec() == QDialog::Accepted)
    for (const QString& path : picker->selectedFiles()) paths.push_back(S(path));
  delete picker;
  return paths;
}

std::string DialogRenderer::PickFolder(const std::string& title) {
  QFileDialog* picker = NewFileDialog(this, Q(title));
  picker->setFileMode(QFileDialog::Directory);
  picker->setOption(QFileDialog::ShowDirsOnly, true);
  std::string folder;
  if (picker->exec() == QDialog::Accepted && !picker->selectedFiles().isEmpty())
    folder = S(picker->selectedFiles().front());
  delete picker;
  return folder;
}

std::string DialogRenderer::PickSaveFile(const std::string& filter, const std::string& defaultName) {
  QFileDialog* picker = NewFileDialog(this, tr("Save As"));
  picker->setAcceptMode(QFileDialog::AcceptSave);
  picker->setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(filter);
  if (!filters.isEmpty()) picker->setNameFilters(filters);
  if (!defaultName.empty()) picker->selectFile(Q(defaultName));
  std::string path;
  if (picker->exec() == QDialog::Accepted && !picker->selectedFiles().isEmpty())
    path = S(picker->selectedFiles().front());
  delete picker;
  return path;
}

bool DialogRenderer::PickColour(std::uint32_t& rgb) {
  const QColor colour =
      QColorDialog::getColor(QColor::fromRgb(rgb), this, QString(), QColorDialog::DontUseNativeDialog);
  if (!colour.isValid()) return false;
  // Alpha is dropped, so the answer keeps red, green and blue in the low 24 bits. A cancelled
  // picker answers false and leaves rgb unchanged.
  rgb = static_cast<std::uint32_t>(colour.rgb()) & 0xFFFFFFu;
  return true;
}

int DialogRenderer::RunChild(host::Dialog& child) {
  DialogRenderer renderer(child, this);
  // The child gets its own renderer parented to this one. Afterwards this dialog is refreshed, so
  // any change the child made to it shows.
  const int result = renderer.RunModal();
  Refresh();
  return result;
}

}  // namespace tessarin::app
