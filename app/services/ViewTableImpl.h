// The host's "AcroView" table: menus, alerts, application state, progress.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/convert/FromPdfConverters.h"
#include "app/convert/ToPdfConverters.h"
#include "app/render/MuPdfPages.h"
#include "app/render/PageRecognizers.h"
#include "app/services/FrontEnd.h"
#include "app/services/MenuTree.h"
#include "host/ViewTable.h"

namespace tessarin::app {

class CoreTableImpl;
class WinTableImpl;

class ViewTableImpl : public host::ViewTable {
 public:
  ViewTableImpl(CoreTableImpl& core, MenuTree& menus, FrontEnd& frontEnd, WinTableImpl& win,
                ToPdfConverters& converters);

  // The version the host reports (at least 5 unless a test sets another).
  void SetVersion(int major, int minor);
  // Answers GetSettingsPlace from now on; unset, the plug-in keeps its
  // settings in its own file, as the window wants.
  using SettingsPlacer = std::function<host::SettingsPlace(const std::string& ownFile)>;
  void SetSettingsPlacer(SettingsPlacer placer) { settingsPlacer_ = std::move(placer); }
  host::CommandStatus TakeCommandStatus();
  // The document the viewer shows (nullptr: none), from its first page. The
  // caller keeps owning it and clears it before closing it.
  void SetActiveDoc(host::PDDoc doc);
  // The page (from 0) the viewer shows of its document.
  int ActivePage() const { return activePage_; }
  // Announces the files a job is about to convert (see
  // ToPdfConverters::PrepareBatch).
  void PrepareToPDFBatch(const std::vector<std::string>& paths) override;

  host::MenuBar GetMenuBar() override;
  host::Menu MenuBarAcquireMenuByName(host::MenuBar bar, const std::string& name) override;
  host::Menu MenuNew(const std::string& title, const std::string& name, host::ExtensionID owner) override;
  host::MenuItem MenuItemNew(const std::string& title, const std::string& name, host::Menu submenu,
                             host::ExtensionID owner) override;
  void MenuItemSetComputeVisibleProc(host::MenuItem item, host::HostCallback proc, void* clientData) override;
  void MenuItemSetExecuteProc(host::MenuItem item, host::HostCallback proc, void* clientData) override;
  void MenuAddMenuItem(host::Menu menu, host::MenuItem item, int position) override;
  void MenuRelease(host::Menu menu) override;
  void MenuItemRelease(host::MenuItem item) override;
  void Alert(const std::string& message) override;
  bool Confirm(const std::string& message) override;
  void SetWaitCursor(bool on) override;
  bool IsModal() override;
  void GetVersion(int& major, int& minor) override;
  std::string GetHostProgram() override;
  host::ASAtom GetLanguage() override;
  std::string GetAppName() override;
  std::int32_t GetPreference(int number) override;
  host::SettingsPlace GetSettingsPlace(const std::string& ownFile) override;
  const host::ProgressMonitor* GetDocProgressMonitor(void** clientData) override;
  const host::CancelCheck* GetCancelCheck(void** clientData) override;
  bool OpenFileInViewer(const std::string& path) override;
  host::PDDoc GetActiveDoc() override;
  void GoToPage(host::PDDoc doc, int page) override;
  void ShowDoc(host::PDDoc doc, const std::string& title) override;
  std::vector<host::ConverterInfo> EnumToPDFConverters() override;
  host::PDDoc ConvertToPDF(const std::string& uniqueName, const std::string& path) override;
  std::vector<host::ConverterInfo> EnumFromPDFConverters() override;
  bool ConvertFromPDF(const std::string& uniqueName, host::PDDoc doc, const std::string& path) override;
  std::string ConversionFailure() override;
  host::FromPDFConversion StartConvertFromPDF(const std::string& uniqueName, host::PDDoc doc,
                                              const std::string& path) override;
  bool FinishConvertFromPDF(host::FromPDFConversion conversion, std::string& failure) override;
  void SetCommandStatus(host::CommandStatus status) override;
  void DrawPage(host::PDDoc doc, int page, double scale, host::Bitmap& bitmap) override;
  host::WordFinder WordFinderNew(host::PDDoc doc) override;
  std::vector<host::Word> WordFinderPageWords(host::WordFinder finder, int page) override;
  void WordFinderRelease(host::WordFinder finder) override;
  void BeginUnchangedDoc(host::PDDoc doc) override;
  void EndUnchangedDoc(host::PDDoc doc) override;
  // Text recognition with app/render/PageRecognizers.h, at the TIFF's
  // resolution.
  std::string RecognitionUnavailable(const std::string& languages) override;
  host::Recognition StartRecognition(host::PDDoc doc, int page, const std::string& languages) override;
  bool FinishRecognition(host::Recognition recognition, std::vector<host::Word>& words,
                         std::string& failure) override;
  // Batch commands (app/script/BatchCommands.h). Cabinets are this host's own;
  // setters raise for a null command.
  host::BatchCommand BatchCommandNew(const std::string& name) override;
  void BatchCommandSetConfig(host::BatchCommand command, host::Cabinet config) override;
  void BatchCommandSetParams(host::BatchCommand command, host::Cabinet params) override;
  int BatchCommandSetInputs(host::BatchCommand command, host::Cabinet inputs) override;
  int BatchCommandExecute(host::BatchCommand command) override;
  std::string BatchCommandFailure(host::BatchCommand command) override;
  void BatchCommandDestroy(host::BatchCommand command) override;

 private:
  // The reading of doc made at its first use while it is promised
  // unchanged, otherwise one of it as it is now.
  std::shared_ptr<MuPdfPages::Snapshot> SnapshotOf(host::PDDoc doc);

  SettingsPlacer settingsPlacer_;
  CoreTableImpl& core_;
  MenuTree& menus_;
  FrontEnd& frontEnd_;
  WinTableImpl& win_;
  ToPdfConverters& converters_;
  int major_ = 11;
  int minor_ = 0;
  host::CommandStatus status_ = host::CommandStatus::Succeeded;
  host::ProgressMonitor monitor_;
  host::CancelCheck cancelCheck_;
  MuPdfPages pages_;
  // Documents promised unchanged: how many promises, and the reading made
  // at the first draw.
  struct Unchanged {
    int promises = 0;
    std::shared_ptr<MuPdfPages::Snapshot> snapshot;
  };
  std::map<host::PDDoc, Unchanged> unchanged_;
  FromPdfConverters fromPdf_{pages_};
  // Started at the first recognition.
  std::unique_ptr<PageRecognizers> recognizers_;
  std::string progressText_;
  int progressDuration_ = 0;
  host::PDDoc activeDoc_ = nullptr;
  int activePage_ = 0;
};

}  // namespace tessarin::app
