#include "app/gui/DialogRenderer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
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
  return control.kind == host::ControlKind::List && control.text.find('\t') != std::string::npos;
}

QStringList Cells(const std::string& row) { return Q(row).split('\t'); }

constexpr int kButtonsPerRow = 5;
// How date controls hold their text.
constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

bool IsDialogButton(const host::Control& control) {
  return control.kind == host::ControlKind::Button && (control.id == host::kIdOK || control.id == host::kIdCancel);
}

// A caption beside the control rather than its own text.
bool HasSideCaption(const host::Control& control) {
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
  picker->setAttribute(Qt::WA_DeleteOnClose, false);
  return picker;
}

}  // namespace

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
  QWidget* row = nullptr;
  QWidget* widget = nullptr;
  QLabel* caption = nullptr;
  std::vector<std::string> items;  // as last shown, to keep the user's scroll position
  std::vector<int> depths;
  std::string header;
};

DialogRenderer::DialogRenderer(host::Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(&dialog) {
  setWindowTitle(Q(dialog.Title()));
  setObjectName(QString("dialog-%1").arg(dialog.ResourceId()));
}

DialogRenderer::~DialogRenderer() { Detach(); }

void DialogRenderer::Detach() {
  if (dialog_ && dialog_->Site() == this) dialog_->SetSite(nullptr);
  dialog_ = nullptr;
}

int DialogRenderer::RunModal() {
  dialog_->SetSite(this);
  dialog_->OnInitDialog();
  Build();
  Refresh();
  const int result = exec() == QDialog::Accepted ? host::kIdOK : host::kIdCancel;
  if (dialog_) dialog_->SetSite(nullptr);
  return result;
}

void DialogRenderer::Build() {
  if (!owned_.empty()) return;
  auto* outer = new QVBoxLayout(this);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QDialogButtonBox;
  QHBoxLayout* buttonRow = nullptr;
  bool growing = false;
  for (host::Control& control : dialog_->Controls()) {
    auto shown = std::make_unique<Shown>();
    shown->id = control.id;
    QWidget* widget = MakeWidget(control);
    shown->widget = widget;
    if (IsDialogButton(control)) {
      buttons->addButton(static_cast<QPushButton*>(widget),
                         control.id == host::kIdOK ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
      shown->row = widget;
    } else if (control.kind == host::ControlKind::Button) {
      // Buttons in a run share rows of a few.
      if (!buttonRow || buttonRow->count() >= kButtonsPerRow) {
        auto* row = new QWidget;
        buttonRow = new QHBoxLayout(row);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setAlignment(Qt::AlignLeft);
        layout->addWidget(row);
      }
      buttonRow->addWidget(widget);
      shown->row = widget;
    } else {
      buttonRow = nullptr;
      auto* row = new QWidget;
      auto* rowLayout = HasSideCaption(control) ? static_cast<QBoxLayout*>(new QHBoxLayout(row))
                                                : static_cast<QBoxLayout*>(new QVBoxLayout(row));
      rowLayout->setContentsMargins(0, 0, 0, 0);
      if (!control.label.empty()) {
        shown->caption = new QLabel(Q(control.label));
        shown->caption->setBuddy(widget);
        rowLayout->addWidget(shown->caption);
      }
      rowLayout->addWidget(widget, 1);
      // The path's own "Browse..." button, next in the dialog, joins its row.
      if (control.kind == host::ControlKind::FolderPath || control.kind == host::ControlKind::FilePath)
        buttonRow = static_cast<QHBoxLayout*>(rowLayout);
      // Lists, trees and texts take the room the window has to spare.
      const bool grows = control.kind == host::ControlKind::List || control.kind == host::ControlKind::FileList ||
                         control.kind == host::ControlKind::TreeView || control.kind == host::ControlKind::RichText ||
                         control.multiLine;
      layout->addWidget(row, grows ? 1 : 0);
      growing |= grows;
      shown->row = row;
    }
    owned_.push_back(std::move(shown));
  }
  if (!growing) layout->addStretch();
  // Long dialogs scroll rather than outgrow the screen.
  auto* scroll = new QScrollArea;
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, 1);
  outer->addWidget(buttons);
  // Dialog units are about 1.75 pixels wide and 1.9 high at the usual font.
  resize(std::max(360, dialog_->Width() * 7 / 4), std::max(160, dialog_->Height() * 19 / 10 + 40));
}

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
        widget = edit;
      }
      break;
    case host::ControlKind::CheckBox: {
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
        auto* report = new QTreeWidget;
        report->setRootIsDecorated(false);
        report->setUniformRowHeights(true);
        report->setAlternatingRowColors(true);
        report->setSelectionMode(control.multiSelect ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
        connect(report, &QTreeWidget::itemSelectionChanged, this, [this, id, report] {
          if (refreshing_ || !dialog_) return;
          std::vector<int>& selected = dialog_->Item(id).selected;
          selected.clear();
          for (int row = 0; row < report->topLevelItemCount(); ++row)
            if (report->topLevelItem(row)->isSelected()) selected.push_back(row);
          Changed(id);
        });
        widget = report;
        break;
      }
      [[fallthrough]];
    case host::ControlKind::FileList: {
      auto* list = new QListWidget;
      list->setSelectionMode(control.multiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
      connect(list, &QListWidget::itemSelectionChanged, this, [this, id, list] {
        if (refreshing_ || !dialog_) return;
        std::vector<int>& selected = dialog_->Item(id).selected;
        selected.clear();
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
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index < 0 || static_cast<std::size_t>(index) >= control.items.size()) return;
        control.itemChecked.resize(control.items.size(), false);
        control.itemChecked[index] = item->checkState(0) == Qt::Checked;
        Changed(id);
        (void)tree;
      });
      connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, id, tree] {
        if (refreshing_ || !dialog_) return;
        const QList<QTreeWidgetItem*> items = tree->selectedItems();
        dialog_->Select(id, items.isEmpty() ? -1 : items.front()->data(0, Qt::UserRole).toInt());
        Changed(id);
      });
      widget = tree;
      break;
    }
    case host::ControlKind::GroupBox: {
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

void DialogRenderer::Changed(int id) {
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
  for (std::size_t i = 0; i < controls.size() && i < owned_.size(); ++i) RefreshControl(controls[i], *owned_[i]);
  refreshing_ = false;
}

void DialogRenderer::RefreshControl(const host::Control& control, Shown& shown) {
  const QSignalBlocker blocker(shown.widget);
  shown.row->setVisible(control.visible);
  shown.row->setEnabled(control.enabled);
  if (shown.caption) shown.caption->setText(Q(control.label));
  const QString text = Q(control.text);
  if (auto* label = qobject_cast<QLabel*>(shown.widget)) {
    if (control.kind != host::ControlKind::Picture) label->setText(text);
  } else if (auto* line = qobject_cast<QLineEdit*>(shown.widget)) {
    if (line->text() != text) line->setText(text);
    line->setReadOnly(control.readOnly);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(shown.widget)) {
    if (edit->toPlainText() != text) edit->setPlainText(text);
    edit->setReadOnly(control.readOnly);
  } else if (auto* box = qobject_cast<QCheckBox*>(shown.widget)) {
    box->setText(text);
    box->setChecked(control.checked);
  } else if (auto* button = qobject_cast<QPushButton*>(shown.widget)) {
    button->setText(text);
  } else if (auto* list = qobject_cast<QListWidget*>(shown.widget)) {
    if (shown.items != control.items) {
      list->clear();
      for (const std::string& item : control.items) list->addItem(Q(item));
      shown.items = control.items;
    }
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
    combo->setCurrentIndex(control.selected.empty() ? -1 : control.selected.front());
  } else if (auto* report = qobject_cast<QTreeWidget*>(shown.widget); report && IsReport(control)) {
    if (shown.items != control.items || shown.header != control.text) {
      report->clear();
      report->setHeaderLabels(Cells(control.text));
      for (const std::string& row : control.items) new QTreeWidgetItem(report, Cells(row));
      for (int column = 0; column < report->columnCount(); ++column) report->resizeColumnToContents(column);
      shown.items = control.items;
      shown.header = control.text;
    }
    for (int row = 0; row < report->topLevelItemCount(); ++row)
      report->topLevelItem(row)->setSelected(std::find(control.selected.begin(), control.selected.end(), row) !=
                                             control.selected.end());
  } else if (auto* tree = qobject_cast<QTreeWidget*>(shown.widget)) {
    if (shown.items != control.items || shown.depths != control.itemDepth) {
      tree->clear();
      std::vector<QTreeWidgetItem*> parents;
      for (std::size_t i = 0; i < control.items.size(); ++i) {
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
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const auto index = static_cast<std::size_t>((*it)->data(0, Qt::UserRole).toInt());
      const bool checked = index < control.itemChecked.size() && control.itemChecked[index];
      (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
      (*it)->setSelected(std::find(control.selected.begin(), control.selected.end(), static_cast<int>(index)) !=
                         control.selected.end());
    }
  } else if (auto* bar = qobject_cast<QProgressBar*>(shown.widget)) {
    bar->setRange(0, std::max(1, control.rangeMax));
    bar->setValue(std::clamp(control.position, 0, std::max(1, control.rangeMax)));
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
  if (dialog_->OnOK())
    QDialog::accept();
  else
    Refresh();
}

void DialogRenderer::reject() {
  if (onCancel_) {
    onCancel_();
    hide();
    return;
  }
  if (dialog_) dialog_->OnCancel();
  QDialog::reject();
}

QWidget* DialogRenderer::WidgetFor(int id) const {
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
  rgb = static_cast<std::uint32_t>(colour.rgb()) & 0xFFFFFFu;
  return true;
}

int DialogRenderer::RunChild(host::Dialog& child) {
  DialogRenderer renderer(child, this);
  const int result = renderer.RunModal();
  Refresh();
  return result;
}

}  // namespace tessarin::app
