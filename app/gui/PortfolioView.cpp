/*
 * Lists a PDF portfolio's embedded files in a sortable tree, under the collection's folders, with
 * columns taken from the collection schema or, failing that, a fixed set. Fill builds the columns,
 * the folder rows and, through AddFile, one row per EmbeddedFiles entry; each file is recorded in
 * entries_, and its row keeps that index under kEntryRole. Opening and extracting both go through
 * WriteFile, which decodes the entry's stream to disk. Opening writes into a temporary directory
 * kept for the view's life, then hands PDFs to openPdf_ and other files to the shell. Expanding a
 * PDF row opens a copy as an inner document and lists its own embedded files beneath it; these
 * documents stay in inner_ until the view is destroyed.
 */
#include "app/gui/PortfolioView.h"

#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <QStyle>
#include <algorithm>
#include <cctype>
#include <map>

#include "app/services/Host.h"
#include "host/HostTypes.h"

namespace tessarin::app {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kEntryRole = Qt::UserRole;       // the entry's index; -1 for a folder
constexpr int kSortRole = Qt::UserRole + 1;    // what the column sorts by
constexpr int kListedRole = Qt::UserRole + 2;  // a file's own files were looked for
// The name tree holding the attached files, read both in the portfolio and in each inner PDF.
constexpr char kEmbeddedFiles[] = "EmbeddedFiles";

// Rows sort by their sort values: numbers as numbers, other texts with
// their digits read as numbers; folders before files.
class Row : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Folders stay on top in either direction: Qt puts the greater item first when descending, so
  // returning otherFolder there makes a folder the greater one. A folder against a file gives true
  // when ascending; when descending the file compares less than the folder, so the folder still
  // leads.
  bool operator<(const QTreeWidgetItem& other) const override {
    const bool folder = data(0, kEntryRole).toInt() < 0;
    const bool otherFolder = other.data(0, kEntryRole).toInt() < 0;
    const Qt::SortOrder order = treeWidget() ? treeWidget()->header()->sortIndicatorOrder() : Qt::AscendingOrder;
    if (folder != otherFolder) return order == Qt::AscendingOrder ? folder : otherFolder;
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant a = data(column, kSortRole);
    const QVariant b = other.data(column, kSortRole);
    // Only two numeric sort values compare as numbers; an empty text against a number falls
    // through to the text comparison.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) return a.toDouble() < b.toDouble();
    // Built once; numeric mode puts "file2" before "file10".
    static const QCollator collator = [] {
      QCollator natural;
      natural.setNumericMode(true);
      natural.setCaseSensitivity(Qt::CaseInsensitive);
      return natural;
    }();
    return collator.compare(a.toString(), b.toString()) < 0;
  }
};

}  // namespace

// One column: a schema field, or a fixed one for portfolios without schema.
struct PortfolioView::Column {
  // Empty for the fixed columns, which read their values from the file specification instead of
  // the collection item.
  std::string key;      // the field's key in the files' collection items
  std::string subtype;  // S, D, N, F, Desc, ModDate, CreationDate, Size, CompressedSize
  QString title;
  // The schema's O value; the fixed columns number themselves 0 to 3.
  int order = 0;
};

namespace {

using Cos = host::CosObj;

// Yields a null object whenever dict is null or not a dictionary, so a chain of Get calls ends in
// null at the first missing link.
Cos Get(Host& host, const Cos& dict, const char* key) {
  if (dict.IsNull() || host.Cos().Type(dict) != host::CosType::Dict) return Cos();
  return host.Cos().DictGet(dict, key);
}

// Strings go through the host's PDF text decoding, names give their value and numbers their
// decimal text; any other type gives an empty string.
std::string Text(Host& host, const Cos& obj) {
  if (obj.IsNull()) return {};
  switch (host.Cos().Type(obj)) {
    case host::CosType::String:
      return host.Extra().TextFromPDText(host.Cos().StringBytes(obj));
    case host::CosType::Name:
      return host.Cos().NameValue(obj);
    case host::CosType::Integer:
      return std::to_string(host.Cos().IntegerValue(obj));
    case host::CosType::Real:
      return QString::number(host.Cos().RealValue(obj)).toStdString();
    case host::CosType::Dict:
      // A collection subitem: its data.
      return Text(host, Get(host, obj, "D"));
    default:
      return {};
  }
}

// "D:20200131120000+01'00'" as "2020-01-31 12:00:00"; other text as it is.
QString DateText(const std::string& date) {
  // Digits are read up to the first non-digit, so the time zone is dropped. "D:20200131" gives
  // "20200131", which is padded to "20200131000000" and shown as "2020-01-31 00:00:00"; fewer than
  // 8 digits returns the text unchanged.
  std::string digits;
  for (std::size_t i = date.rfind("D:", 0) == 0 ? 2 : 0; i < date.size() && std::isdigit(static_cast<unsigned char>(date[i])); ++i)
    digits += date[i];
  if (digits.size() < 8) return Q(date);
  digits.resize(14, '0');
  return Q(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " + digits.substr(8, 2) +
           ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2));
}

}  // namespace

// A portfolio needs a Collection in its catalog and at least one EmbeddedFiles entry; the callback
// returns false to stop after the first entry. Host errors count as no portfolio.
bool PortfolioView::IsPortfolio(Host& host, host::PDDoc doc) {
  try {
    if (Get(host, host.PDModel().DocGetCatalog(doc), "Collection").IsNull()) return false;
    if (!host.PDModel().NameTreeExists(doc, kEmbeddedFiles)) return false;
    bool any = false;
    host.PDModel().NameTreeEnumerate(doc, kEmbeddedFiles, [&any](const std::string&, const Cos&) {
      any = true;
      return false;
    });
    return any;
  } catch (const host::HostError&) {
    return false;
  }
}

// Fill runs last, once files_ exists, and sets columns_ before any row is added.
PortfolioView::PortfolioView(Host& host, host::PDDoc doc, std::function<bool(const std::string&)> openPdf,
                             std::function<void()> showCover, QWidget* parent)
    : QWidget(parent), host_(host), doc_(doc), openPdf_(std::move(openPdf)), files_(new QTreeWidget) {
  setObjectName("portfolio-view");
  files_->setObjectName("portfolio-files");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  files_->setUniformRowHeights(true);
  files_->setAlternatingRowColors(true);
  auto* open = new QPushButton(tr("&Open"));
  auto* extract = new QPushButton(tr("&Extract..."));
  auto* cover = new QPushButton(tr("Show &Cover Sheet"));
  open->setObjectName("portfolio-open");
  extract->setObjectName("portfolio-extract");
  cover->setObjectName("portfolio-cover");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(tr("Files in this portfolio:")));
  buttons->addStretch();
  buttons->addWidget(open);
  buttons->addWidget(extract);
  buttons->addWidget(cover);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(buttons);
  layout->addWidget(files_, 1);
  connect(open, &QPushButton::clicked, this, &PortfolioView::OpenAsked);
  connect(extract, &QPushButton::clicked, this, &PortfolioView::ExtractAsked);
  connect(cover, &QPushButton::clicked, this, [showCover] { showCover(); });
  // Expanding a row lists the files inside the file it stands for; ListAttachments does this only
  // once per row.
  connect(files_, &QTreeWidget::itemExpanded, this, &PortfolioView::ListAttachments);
  // Activating a folder row (entry -1) does nothing.
  connect(files_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const int entry = item->data(0, kEntryRole).toInt();
    if (entry >= 0) OpenEntry(static_cast<std::size_t>(entry));
  });
  Fill();
}

// Closes every inner document ListAttachments opened. Host errors are swallowed because an
// exception leaving a destructor ends the program.
PortfolioView::~PortfolioView() {
  for (host::PDDoc inner : inner_) try {
      host_.PDModel().DocClose(inner);
    } catch (const host::HostError&) {
    }
}

// Skips folders, rows that already have children and rows tried before. The row is marked before
// the work starts, so a file that fails to open is not tried again on the next expansion.
void PortfolioView::ListAttachments(QTreeWidgetItem* item) {
  const int entry = item->data(0, kEntryRole).toInt();
  if (entry < 0 || item->childCount() > 0 || item->data(0, kListedRole).toBool()) return;
  item->setData(0, kListedRole, true);
  // A PDF row that turns out to hold no files loses its expand arrow.
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // Read from a copy of the file, which stays open while its files are
  // listed here.
  if (!opened_) opened_ = std::make_unique<QTemporaryDir>();
  std::string error;
  const std::string path =
      opened_->isValid() ? WriteFile(static_cast<std::size_t>(entry), opened_->path().toStdString(), error) : "";
  // Empty when the temporary directory is unusable or the write failed; the error text is dropped
  // here, and the row simply stays childless.
  if (path.empty()) return;
  host::HostPath hostPath = host_.Support().PathFromText("Cstring", path);
  host::PDDoc inner = nullptr;
  try {
    inner = host_.PDModel().DocOpen(hostPath, true);
  } catch (const host::HostError&) {
    // Not a PDF after all, or a damaged one: no files of its own.
  }
  // Released whether or not the open succeeded.
  host_.Support().ReleasePath(hostPath);
  if (!inner) return;
  // Kept open because the file specifications AddFile stores below belong to this document, and
  // WriteFile reads them later.
  inner_.push_back(inner);
  try {
    if (host_.PDModel().NameTreeExists(inner, kEmbeddedFiles))
      host_.PDModel().NameTreeEnumerate(inner, kEmbeddedFiles, [&](const std::string& key, const Cos& spec) {
        AddFile(item, key, spec);
        // Enumeration stops once entries_, which counts the files of all documents, reaches one
        // million.
        return entries_.size() < 1000000;
      });
  } catch (const host::HostError&) {
    // A damaged list: the files read so far are shown.
  }
  // Rows added after sorting was switched on are sorted here, by the view's current column and
  // direction.
  item->sortChildren(files_->sortColumn(), files_->header()->sortIndicatorOrder());
}

// Each dictionary field of the schema whose V is not false becomes a column, titled by N or else
// by its key. The columns are stably sorted by O, so fields with equal O keep the order DictKeys
// gave.
void PortfolioView::Fill() {
  const Cos collection = Get(host_, host_.PDModel().DocGetCatalog(doc_), "Collection");
  std::vector<Column> columns;
  const Cos schema = Get(host_, collection, "Schema");
  if (!schema.IsNull() && host_.Cos().Type(schema) == host::CosType::Dict) {
    for (const std::string& key : host_.Cos().DictKeys(schema)) {
      const Cos field = host_.Cos().DictGet(schema, key);
      if (host_.Cos().Type(field) != host::CosType::Dict) continue;
      const Cos visible = Get(host_, field, "V");
      if (!visible.IsNull() && host_.Cos().Type(visible) == host::CosType::Boolean && !host_.Cos().BooleanValue(visible))
        continue;
      Column column{key, Text(host_, Get(host_, field, "Subtype")), Q(Text(host_, Get(host_, field, "N"))), 0};
      const Cos order = Get(host_, field, "O");
      if (!order.IsNull() && host_.Cos().Type(order) == host::CosType::Integer)
        column.order = static_cast<int>(host_.Cos().IntegerValue(order));
      if (column.title.isEmpty()) column.title = Q(key);
      columns.push_back(std::move(column));
    }
    std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.order < b.order; });
  }
  // Used when there is no schema or when every field was hidden or malformed.
  if (columns.empty())
    columns = {{"", "F", tr("Name"), 0},
               {"", "Desc", tr("Description"), 1},
               {"", "ModDate", tr("Modified"), 2},
               {"", "Size", tr("Size"), 3}};
  // The file name leads, so that a folder's name has a column.
  const auto name = std::find_if(columns.begin(), columns.end(), [](const Column& c) { return c.subtype == "F"; });
  // rotate moves the first name column to the front and keeps the others in order: [Desc, F, Size]
  // becomes [F, Desc, Size]. Without a name column, one is inserted.
  if (name == columns.end())
    columns.insert(columns.begin(), {"", "F", tr("Name"), 0});
  else
    std::rotate(columns.begin(), name, name + 1);

  // AddFile fills its cells from columns_, so it must be set before any file row is created.
  columns_ = columns;
  QStringList headers;
  for (const Column& column : columns) headers << column.title;
  files_->setHeaderLabels(headers);

  // Folders, by their ids; a file's key starts with "<id>" of its folder.
  std::map<std::string, QTreeWidgetItem*> folders;
  // Walks each Child/Next chain depth first and maps each folder's ID text to its row; a later
  // folder with the same ID replaces the earlier one in the map. Recursion into children stops
  // once 10000 folders are known.
  std::function<void(const Cos&, QTreeWidgetItem*)> addFolders = [&](const Cos& folder, QTreeWidgetItem* parent) {
    for (Cos child = Get(host_, folder, "Child"); !child.IsNull() && host_.Cos().Type(child) == host::CosType::Dict;
         child = Get(host_, child, "Next")) {
      auto* item = parent ? new Row(parent) : new Row(files_);
      item->setText(0, Q(Text(host_, Get(host_, child, "Name"))));
      item->setData(0, kSortRole, item->text(0));
      item->setData(0, kEntryRole, -1);
      item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
      folders[Text(host_, Get(host_, child, "ID"))] = item;
      if (folders.size() < 10000) addFolders(child, item);
    }
  };
  addFolders(Get(host_, collection, "Folders"), nullptr);

  // The key "<3>report.pdf" places the file under the folder whose ID is "3". Keys of two
  // characters or fewer, keys without '>' and unknown IDs put the file at the top level.
  host_.PDModel().NameTreeEnumerate(doc_, kEmbeddedFiles, [&](const std::string& key, const Cos& spec) {
    QTreeWidgetItem* parent = nullptr;
    if (key.size() > 2 && key[0] == '<') {
      const std::size_t close = key.find('>');
      if (close != std::string::npos)
        if (auto found = folders.find(key.substr(1, close - 1)); found != folders.end()) parent = found->second;
    }
    AddFile(parent, key, spec);
    return true;
  });

  // The portfolio's own order: its first sort field, ascending unless told.
  int sortColumn = 0;
  Qt::SortOrder order = Qt::AscendingOrder;
  const Cos sort = Get(host_, collection, "Sort");
  // S may be a single name or an array; only its first element counts. When no column has that
  // key, the name column (0) is used.
  Cos by = Get(host_, sort, "S");
  if (!by.IsNull() && host_.Cos().Type(by) == host::CosType::Array && host_.Cos().ArrayLength(by) > 0)
    by = host_.Cos().ArrayGet(by, 0);
  const std::string field = Text(host_, by);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    if (!field.empty() && columns[c].key == field) sortColumn = c;
  Cos ascending = Get(host_, sort, "A");
  if (!ascending.IsNull() && host_.Cos().Type(ascending) == host::CosType::Array && host_.Cos().ArrayLength(ascending) > 0)
    ascending = host_.Cos().ArrayGet(ascending, 0);
  if (!ascending.IsNull() && host_.Cos().Type(ascending) == host::CosType::Boolean && !host_.Cos().BooleanValue(ascending))
    order = Qt::DescendingOrder;
  files_->setSortingEnabled(true);
  // Sorts the rows already added; later children are sorted by ListAttachments.
  files_->sortByColumn(sortColumn, order);
  // Folders open; a file's own files are read when its row is opened.
  for (QTreeWidgetItemIterator it(files_); *it; ++it)
    if ((*it)->data(0, kEntryRole).toInt() < 0) (*it)->setExpanded(true);
  for (int c = 0; c < files_->columnCount(); ++c) {
    files_->resizeColumnToContents(c);
    // Fitted to their contents, but no wider than 320 pixels.
    files_->setColumnWidth(c, std::min(files_->columnWidth(c), 320));
  }
  // The first top-level row becomes current, so keyboard use starts there.
  if (files_->topLevelItemCount() > 0) files_->setCurrentItem(files_->topLevelItem(0));
}

// The shown name is UF, then F, then the name-tree key. Params comes from the embedded stream's
// dictionary and the collection item from CI. The row's entry index equals entries_.size() before
// the push_back at the end, so the two stay in step.
void PortfolioView::AddFile(QTreeWidgetItem* parent, const std::string& key, const host::CosObj& spec) {
  if (host_.Cos().Type(spec) != host::CosType::Dict) return;
  std::string fileName = Text(host_, Get(host_, spec, "UF"));
  if (fileName.empty()) fileName = Text(host_, Get(host_, spec, "F"));
  if (fileName.empty()) fileName = key;
  const Cos params = Get(host_, Get(host_, Get(host_, spec, "EF"), "F"), "Params");
  const Cos item = Get(host_, spec, "CI");
  auto* row = parent ? new Row(parent) : new Row(files_);
  row->setData(0, kEntryRole, static_cast<int>(entries_.size()));
  row->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
    const Column& column = columns_[c];
    QString text;
    QVariant sort;
    if (column.subtype == "F") {
      text = Q(fileName);
    } else if (column.subtype == "Desc") {
      text = Q(Text(host_, Get(host_, spec, "Desc")));
    } else if (column.subtype == "ModDate" || column.subtype == "CreationDate") {
      text = DateText(Text(host_, Get(host_, params, column.subtype.c_str())));
    } else if (column.subtype == "Size" || column.subtype == "CompressedSize") {
      const Cos size = column.subtype == "Size" ? Get(host_, params, "Size")
                                                : Get(host_, Get(host_, Get(host_, spec, "EF"), "F"), "Length");
      text = Q(Text(host_, size));
      // Numeric sizes sort as numbers; text that does not parse sorts as 0.
      if (!text.isEmpty()) sort = text.toDouble();
    } else {
      // Any other schema field is looked up by its key in the collection item; D fields are shown
      // as dates and N fields sort as numbers.
      const Cos value = Get(host_, item, column.key.c_str());
      text = Q(Text(host_, value));
      if (column.subtype == "D") text = DateText(text.toStdString());
      if (column.subtype == "N" && !text.isEmpty()) sort = text.toDouble();
    }
    row->setText(c, text);
    row->setData(c, kSortRole, sort.isValid() ? sort : QVariant(text));
  }
  // A PDF may hold files of its own (a message's attachments): listed when
  // its row is opened.
  if (QFileInfo(Q(fileName)).suffix().compare("pdf", Qt::CaseInsensitive) == 0)
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  entries_.push_back({fileName, spec});
}

// Keeps only what follows the last slash or backslash, turns control characters and :*?"<>| into
// '_', and trims trailing spaces and dots. "..\\a:b?.txt " gives "a_b_.txt"; ".." trims to empty
// and becomes "file".
std::string PortfolioView::SafeName(const std::string& name) {
  std::string leaf = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  std::string safe;
  for (char c : leaf)
    safe += static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                    c == '>' || c == '|'
                ? '_'
                : c;
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  if (safe.empty()) safe = "file";
  return safe;
}

std::string PortfolioView::WriteFile(std::size_t entry, const std::string& folder, std::string& error) {
  const Entry& file = entries_.at(entry);
  const QFileInfo name(Q(SafeName(file.name)));
  QString path = QDir(Q(folder)).filePath(name.fileName());
  // Existing names get a counter: "a.txt" becomes "a (2).txt", then "a (3).txt"; for "a.tar.gz"
  // the counter goes after "a.tar".
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = QDir(Q(folder)).filePath(name.completeBaseName() + QString(" (%1)").arg(n) +
                                    (name.suffix().isEmpty() ? QString() : "." + name.suffix()));
  Cos ef = Get(host_, file.fileSpec, "EF");
  // The UF stream is preferred over F.
  Cos stream = Get(host_, ef, "UF");
  if (stream.IsNull()) stream = Get(host_, ef, "F");
  if (stream.IsNull() || host_.Cos().Type(stream) != host::CosType::Stream) {
    error = "The portfolio holds no data for " + file.name + ".";
    return {};
  }
  // QSaveFile writes to a temporary file and renames it on commit, so a failed decode leaves
  // nothing at path. A short write in the callback also makes commit fail, because QSaveFile
  // remembers write errors.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    error = "Cannot write " + path.toStdString() + ": " + out.errorString().toStdString();
    return {};
  }
  try {
    host_.Cos().StreamDecode(stream, [&out](const char* data, std::size_t size) {
      return out.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
  } catch (const host::HostError& failure) {
    out.cancelWriting();
    error = "Cannot read " + file.name + " from the portfolio: " + failure.what();
    return {};
  }
  if (!out.commit()) {
    error = "Cannot write " + path.toStdString() + ": " + out.errorString().toStdString();
    return {};
  }
  // Every failure returns an empty path with error set; success returns the path actually written.
  return path.toStdString();
}

// A selected folder contributes every file beneath it, inner files included. Duplicates, such as a
// file selected along with its folder, are removed, and the result is in reading order (entry
// index), not display order.
std::vector<std::size_t> PortfolioView::SelectedEntries() const {
  std::vector<std::size_t> entries;
  std::function<void(QTreeWidgetItem*)> take = [&](QTreeWidgetItem* item) {
    const int entry = item->data(0, kEntryRole).toInt();
    if (entry >= 0) entries.push_back(static_cast<std::size_t>(entry));
    for (int i = 0; i < item->childCount(); ++i) take(item->child(i));
  };
  for (QTreeWidgetItem* item : files_->selectedItems()) take(item);
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

bool PortfolioView::OpenEntry(std::size_t entry) {
  // Created on first use, shared with ListAttachments, and deleted with the view.
  if (!opened_) opened_ = std::make_unique<QTemporaryDir>();
  std::string error;
  const std::string path = opened_->isValid() ? WriteFile(entry, opened_->path().toStdString(), error) : "";
  bool shown = false;
  if (!path.empty()) {
    shown = QFileInfo(Q(path)).suffix().compare("pdf", Qt::CaseInsensitive) == 0
                ? openPdf_(path)
                : host_.Win().ShellExecute(path, "open", "");
    if (!shown) error = "No program opens " + entries_.at(entry).name + ".";
  }
  // An unusable temporary directory leaves both path and error empty, so OpenEntry returns false
  // without a message.
  if (!shown && !error.empty()) QMessageBox::warning(this, windowTitle(), Q(error));
  return shown;
}

void PortfolioView::OpenAsked() {
  // Each entry is opened in turn, so every failure shows its own message box.
  for (std::size_t entry : SelectedEntries()) OpenEntry(entry);
}

void PortfolioView::ExtractTo(const std::vector<std::size_t>& entries, const std::string& folder) {
  QStringList written;
  QStringList failures;
  for (std::size_t entry : entries) {
    std::string error;
    const std::string path = WriteFile(entry, folder, error);
    if (path.empty())
      failures << Q(error);
    else
      written << QFileInfo(Q(path)).fileName();
  }
  // Reports the count written, appends each failure's reason, and uses a warning box when anything
  // failed.
  QString message = tr("%1 file(s) extracted to %2.").arg(written.size()).arg(Q(folder));
  if (!failures.isEmpty()) message += "\n\n" + failures.join('\n');
  if (failures.isEmpty())
    QMessageBox::information(this, tr("Extract"), message);
  else
    QMessageBox::warning(this, tr("Extract"), message);
}

void PortfolioView::ExtractAsked() {
  const std::vector<std::size_t> entries = SelectedEntries();
  if (entries.empty()) {
    QMessageBox::information(this, tr("Extract"), tr("Select the files to extract first."));
    return;
  }
  QFileDialog picker(this, tr("Extract To Folder"));
  // Qt's own dialog, limited to picking a folder; cancelling or picking nothing writes nothing.
  picker.setOption(QFileDialog::DontUseNativeDialog, true);
  picker.setFileMode(QFileDialog::Directory);
  picker.setOption(QFileDialog::ShowDirsOnly, true);
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
  ExtractTo(entries, picker.selectedFiles().front().toStdString());
}

}  // namespace tessarin::app
