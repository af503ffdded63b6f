// A portfolio's files as a table: the columns of the portfolio's schema (a
// name, description, date and size when it has none) in the schema's order,
// sorted as the portfolio asks; its folders as branches, and the files a
// PDF of it holds (a message's attachments) under that PDF. A file opens in
// the viewer when it is a PDF, else through the desktop's "open"; selected
// files are extracted to a folder the user picks, each under its own name
// and never outside that folder.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CosTable.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tessarin::app {

class Host;

class PortfolioView : public QWidget {
 public:
  // Answers true when the document holds embedded files in a collection.
  static bool IsPortfolio(Host& host, host::PDDoc doc);

  // openPdf shows a PDF in the viewer; showCover shows the cover sheet.
  PortfolioView(Host& host, host::PDDoc doc, std::function<bool(const std::string&)> openPdf,
                std::function<void()> showCover, QWidget* parent = nullptr);
  ~PortfolioView() override;

  QTreeWidget* Files() const { return files_; }
  std::size_t FileCount() const { return entries_.size(); }
  // The name a file is written under: its last path part, without
  // characters a file name cannot hold; never empty, "." or "..".
  static std::string SafeName(const std::string& name);
  // Writes the file of that entry into folder, under its safe name made
  // unique there; answers the path, or empty with error set.
  std::string WriteFile(std::size_t entry, const std::string& folder, std::string& error);
  // The entries of the selected rows (folders give their files).
  std::vector<std::size_t> SelectedEntries() const;
  // Opens one entry as a double click does; false, told to the user, when
  // it cannot be.
  bool OpenEntry(std::size_t entry);
  // Extracts the entries into folder; tells the user what was written.
  void ExtractTo(const std::vector<std::size_t>& entries, const std::string& folder);

 private:
  struct Column;
  struct Entry {
    std::string name;
    host::CosObj fileSpec;
  };
  void Fill();
  // Adds the row of a file, with the columns' values; its entry goes last.
  void AddFile(QTreeWidgetItem* parent, const std::string& key, const host::CosObj& spec);
  // The files a PDF of the portfolio holds in its turn, under its row.
  void ListAttachments(QTreeWidgetItem* item);
  void ExtractAsked();
  void OpenAsked();

  Host& host_;
  host::PDDoc doc_;
  std::function<bool(const std::string&)> openPdf_;
  QTreeWidget* files_;
  std::vector<Column> columns_;
  std::vector<Entry> entries_;
  // The PDFs whose own files are listed, open while they are.
  std::vector<host::PDDoc> inner_;
  std::unique_ptr<QTemporaryDir> opened_;
};

}  // namespace tessarin::app
