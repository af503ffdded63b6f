// A portfolio as a user meets it: the window opens on its files, one of
// them opens in a tab of its own, another is extracted to a folder, and the
// cover sheet is shown when asked for.
#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/gui/DocumentView.h"
#include "app/gui/PortfolioView.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/RunProgram.h"

namespace tessarin::testing {
namespace {

std::string Corpus(const std::string& file) { return std::string(TESSARIN_CORPUS) + "/" + file; }

QTreeWidgetItem* Named(QTreeWidget* files, const QString& name) {
  const QList<QTreeWidgetItem*> found = files->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
  return found.isEmpty() ? nullptr : found.front();
}

// Selects item alone and presses Open: it becomes the second tab, name.
void OpenFromPortfolio(app::MainWindow& window, app::PortfolioView* portfolio, QTreeWidgetItem* item,
                       const QString& name) {
  portfolio->Files()->clearSelection();
  item->setSelected(true);
  portfolio->findChild<QPushButton*>("portfolio-open")->click();
  ASSERT_EQ(window.Tabs()->count(), 2);
  EXPECT_EQ(window.Tabs()->tabText(1), name);
  EXPECT_GT(window.CurrentView()->PageCount(), 0);
}

TEST_F(GuiTest, PortfolioOpensOnItsFilesThatOpenAndExtract) {
  ASSERT_TRUE(window_->OpenFile(Corpus("portfolio/portfolio.pdf")));
  app::PortfolioView* portfolio = window_->CurrentPortfolio();
  ASSERT_NE(portfolio, nullptr);
  EXPECT_TRUE(window_->PortfolioDock()->isVisible());
  QTreeWidget* files = portfolio->Files();
  ASSERT_EQ(portfolio->FileCount(), 2u);
  QTreeWidgetItem* first = Named(files, "pdf-test.pdf");
  QTreeWidgetItem* second = Named(files, "pdf-test2.pdf");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  QTest::qWait(50);
  Screenshot(window_.get(), "portfolio-view");

  // Open makes the file a document of its own.
  OpenFromPortfolio(*window_, portfolio, first, "pdf-test.pdf");
  if (HasFatalFailure()) return;
  EXPECT_FALSE(window_->PortfolioDock()->isVisible());

  // Back to the portfolio: the other file extracted to a folder.
  window_->Tabs()->setCurrentIndex(0);
  ASSERT_EQ(window_->CurrentPortfolio(), portfolio);
  EXPECT_TRUE(window_->PortfolioDock()->isVisible());
  files->clearSelection();
  second->setSelected(true);
  const std::string out = MakeTempFolder();
  UserScript user;
  user.Then("choose the folder", [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; },
            [&](QWidget* picker) { PickInFileDialog(picker, {QString::fromStdString(out)}); })
      .Then("read what was done", UserScript::Says("1 file(s) extracted"),
            [](QWidget* box) { Answer(box, QMessageBox::Ok); });
  std::string undone;
  auto* extract = portfolio->findChild<QPushButton*>("portfolio-extract");
  ASSERT_NE(extract, nullptr);
  ASSERT_TRUE(user.Play([&] { extract->click(); }, undone, 60)) << undone;
  const std::string written = out + "/pdf-test2.pdf";
  ASSERT_TRUE(std::filesystem::exists(written));
  // The file as it was embedded (its own linearization hints are dubious).
  EXPECT_EQ(CommandOutput("qpdf --show-npages '" + written + "' 2>/dev/null"), "1\n");

  // The cover sheet on demand, the files again from the View menu.
  portfolio->findChild<QPushButton*>("portfolio-cover")->click();
  EXPECT_FALSE(window_->PortfolioDock()->isVisible());
  Screenshot(window_.get(), "portfolio-cover-sheet");
  window_->PortfolioDock()->toggleViewAction()->trigger();
  EXPECT_TRUE(window_->PortfolioDock()->isVisible());
}

// The portfolio our own eml-portfolio writes opens on its messages; a
// message's attachments are listed under it, and an attached message, a
// PDF of its own, opens in a tab.
TEST_F(GuiTest, EmlPortfolioOpensOnItsMessagesWithTheirAttachments) {
  const std::string built = MakeTempFolder() + "/messages.pdf";
  const ProgramResult run = RunTessarin({"eml-portfolio", "-o", built, Corpus("eml/TestWithAttachmentsAndInlines.eml"),
                                         Corpus("eml/attachment_message_rfc822.eml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(window_->OpenFile(built));
  app::PortfolioView* portfolio = window_->CurrentPortfolio();
  ASSERT_NE(portfolio, nullptr);
  EXPECT_TRUE(window_->PortfolioDock()->isVisible());
  QTreeWidget* files = portfolio->Files();
  ASSERT_EQ(files->topLevelItemCount(), 2);
  // The message fields are columns.
  QStringList headers;
  for (int c = 0; c < files->columnCount(); ++c) headers << files->headerItem()->text(c);
  EXPECT_TRUE(headers.contains("Subject")) << headers.join(", ").toStdString();
  EXPECT_TRUE(headers.contains("From")) << headers.join(", ").toStdString();

  QTreeWidgetItem* first = Named(files, "TestWithAttachmentsAndInlines.pdf");
  QTreeWidgetItem* forwarding = Named(files, "attachment_message_rfc822.pdf");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(forwarding, nullptr);
  EXPECT_EQ(first->childCount(), 0);  // read when opened
  first->setExpanded(true);
  ASSERT_EQ(first->childCount(), 6);
  EXPECT_NE(Named(files, "attachment4f.txt"), nullptr);
  forwarding->setExpanded(true);
  ASSERT_EQ(forwarding->childCount(), 1);
  QTreeWidgetItem* attached = forwarding->child(0);
  QTest::qWait(50);
  Screenshot(window_.get(), "portfolio-eml-messages");

  // The attached message opens as a document of its own.
  OpenFromPortfolio(*window_, portfolio, attached, attached->text(0));
}

// Names from a portfolio never leave the folder they are written to.
TEST(PortfolioViewNames, SafeNamesStayInTheirFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report.pdf"},  {"../../etc/passwd", "passwd"}, {"a\\b\\c.txt", "c.txt"},
      {"..", "file"},                {".", "file"},                  {"", "file"},
      {"name:with*odd?.doc", "name_with_odd_.doc"}, {"trailing. ", "trailing"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(app::PortfolioView::SafeName(name), safe) << name;
}

}  // namespace
}  // namespace tessarin::testing
