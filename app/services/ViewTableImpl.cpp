/*
 * Answers the host's view table by forwarding to the menu tree, front end, window table,
 * converters and page renderer it is built with. Menu, menu item, word finder, recognition and
 * batch command handles are the addresses of the objects behind them, cast back on each call. Page
 * drawing, word finding, recognition and from-PDF conversion read documents through MuPdfPages
 * snapshots; while BeginUnchangedDoc promises are open for a document, SnapshotOf reuses one
 * snapshot made at first use. Command status accumulates through SetCommandStatus until
 * TakeCommandStatus collects and resets it.
 */
#include "app/services/ViewTableImpl.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"
#include "app/script/BatchCommands.h"
#include "app/services/CoreTableImpl.h"
#include "app/services/WinTableImpl.h"

namespace tessarin::app {
namespace {

// No check is made: a handle not made by this table is reinterpreted as it is.
MenuNode* AsMenu(host::Menu menu) { return reinterpret_cast<MenuNode*>(menu); }
MenuItemNode* AsItem(host::MenuItem item) { return reinterpret_cast<MenuItemNode*>(item); }

}  // namespace

ViewTableImpl::ViewTableImpl(CoreTableImpl& core, MenuTree& menus, FrontEnd& frontEnd, WinTableImpl& win,
                             ToPdfConverters& converters)
    : core_(core), menus_(menus), frontEnd_(frontEnd), win_(win), converters_(converters) {
  // Text and duration are only stored until setCurrValue reports them together: setDuration(200),
  // setText("Saving"), setCurrValue(50) gives Progress("Saving", 50, 200).
  monitor_.beginOperation = [this](void*) {
    progressText_.clear();
    progressDuration_ = 0;
  };
  monitor_.endOperation = [this](void*) { frontEnd_.ProgressEnd(); };
  monitor_.setDuration = [this](std::int32_t duration, void*) { progressDuration_ = duration; };
  monitor_.setCurrValue = [this](std::int32_t value, void*) {
    frontEnd_.Progress(progressText_, value, progressDuration_);
  };
  monitor_.setText = [this](const std::string& text, void*) { progressText_ = text; };
  cancelCheck_ = [this](void*) { return frontEnd_.CancelRequested(); };
  // The from-PDF converters take their readings through SnapshotOf, so they share the cached
  // snapshot of a document promised unchanged.
  fromPdf_.SetSnapper([this](host::PDDoc doc) { return SnapshotOf(doc); });
}

void ViewTableImpl::SetVersion(int major, int minor) {
  major_ = major;
  minor_ = minor;
}

host::CommandStatus ViewTableImpl::TakeCommandStatus() {
  // Answers the status gathered since the last take and starts the next command from Succeeded.
  return std::exchange(status_, host::CommandStatus::Succeeded);
}

// The bar's handle is the tree's address, and MenuBarAcquireMenuByName accepts no other.
host::MenuBar ViewTableImpl::GetMenuBar() { return reinterpret_cast<host::MenuBar>(&menus_); }

host::Menu ViewTableImpl::MenuBarAcquireMenuByName(host::MenuBar bar, const std::string& name) {
  if (bar != GetMenuBar()) core_.Raise("Unknown menu bar.");
  return reinterpret_cast<host::Menu>(menus_.BarMenu(name));
}

host::Menu ViewTableImpl::MenuNew(const std::string& title, const std::string& name, host::ExtensionID) {
  return reinterpret_cast<host::Menu>(menus_.NewMenu(title, name));
}

host::MenuItem ViewTableImpl::MenuItemNew(const std::string& title, const std::string& name, host::Menu submenu,
                                          host::ExtensionID) {
  return reinterpret_cast<host::MenuItem>(menus_.NewItem(title, name, AsMenu(submenu)));
}

void ViewTableImpl::MenuItemSetExecuteProc(host::MenuItem item, host::HostCallback proc, void* clientData) {
  if (!item) core_.Raise("No menu item.");
  AsItem(item)->command = std::move(proc);
  AsItem(item)->clientData = clientData;
}

void ViewTableImpl::MenuItemSetComputeVisibleProc(host::MenuItem item, host::HostCallback proc, void* clientData) {
  if (!item) core_.Raise("No menu item.");
  AsItem(item)->visible = std::move(proc);
  AsItem(item)->visibleData = clientData;
}

void ViewTableImpl::MenuAddMenuItem(host::Menu menu, host::MenuItem item, int position) {
  if (!menu || !item) core_.Raise("No menu or menu item.");
  std::vector<MenuItemNode*>& items = AsMenu(menu)->items;
  // A negative or too-large position appends; with 3 items, position 5 appends and position 1
  // inserts before the second item.
  auto at = position < 0 || static_cast<std::size_t>(position) >= items.size() ? items.end() : items.begin() + position;
  items.insert(at, AsItem(item));
}

// The tree keeps every menu for the life of the host; releasing a reference
// frees nothing.
void ViewTableImpl::MenuRelease(host::Menu) {}
void ViewTableImpl::MenuItemRelease(host::MenuItem) {}

void ViewTableImpl::Alert(const std::string& message) { frontEnd_.Alert(message); }
bool ViewTableImpl::Confirm(const std::string& message) { return frontEnd_.Confirm(message); }
void ViewTableImpl::SetWaitCursor(bool on) { frontEnd_.Busy(on); }
bool ViewTableImpl::IsModal() { return win_.ModalDepth() > 0; }

void ViewTableImpl::GetVersion(int& major, int& minor) {
  major = major_;
  minor = minor_;
}

host::ASAtom ViewTableImpl::GetLanguage() { return core_.AtomFromString("ENU"); }
std::string ViewTableImpl::GetAppName() { return "Tessarin"; }

std::string ViewTableImpl::GetHostProgram() { return std::string("tessarin ") + TESSARIN_VERSION; }

host::SettingsPlace ViewTableImpl::GetSettingsPlace(const std::string& ownFile) {
  // Without a placer, settings stay in the plug-in's own file.
  return settingsPlacer_ ? settingsPlacer_(ownFile) : host::SettingsPlace{ownFile, true};
}

// Page units are points; no other preference is asked for.
std::int32_t ViewTableImpl::GetPreference(int) { return 0; }

const host::ProgressMonitor* ViewTableImpl::GetDocProgressMonitor(void** clientData) {
  // The callbacks ignore their client data, so null is handed back.
  if (clientData) *clientData = nullptr;
  return &monitor_;
}

const host::CancelCheck* ViewTableImpl::GetCancelCheck(void** clientData) {
  if (clientData) *clientData = nullptr;
  return &cancelCheck_;
}

bool ViewTableImpl::OpenFileInViewer(const std::string& path) {
  // The shell is asked to open the file only when the front end declines it.
  return frontEnd_.OpenInViewer(path) || win_.ShellExecute(path, "open", "");
}

void ViewTableImpl::SetActiveDoc(host::PDDoc doc) {
  activeDoc_ = doc;
  // The page is reset to 0 even when the same document is set again.
  activePage_ = 0;
}

host::PDDoc ViewTableImpl::GetActiveDoc() { return activeDoc_; }

// Only the active document has a view here.
void ViewTableImpl::GoToPage(host::PDDoc doc, int page) {
  if (!doc || doc != activeDoc_) core_.Raise("The document is not shown in the viewer.");
  // The page count comes from qpdf's page list, so valid pages run from 0 to count - 1.
  const int count = CallQpdf([&] { return static_cast<int>(DocQpdf(doc).getAllPages().size()); });
  if (page < 0 || page >= count) core_.Raise("No such page.");
  activePage_ = page;
  frontEnd_.PageChosen(doc, page);
}

// The viewer owns doc from now on: a front end without a window has nothing
// to keep it for.
void ViewTableImpl::ShowDoc(host::PDDoc doc, const std::string& title) {
  // The document is kept when it is null, already active or taken by the front end; in every other
  // case it is deleted.
  if (!doc || doc == activeDoc_ || frontEnd_.ShowDocument(doc, title)) return;
  delete reinterpret_cast<PDDocData*>(doc);
}

std::vector<host::ConverterInfo> ViewTableImpl::EnumToPDFConverters() { return converters_.Enumerate(); }

host::PDDoc ViewTableImpl::ConvertToPDF(const std::string& uniqueName, const std::string& path) {
  return converters_.Convert(uniqueName, path);
}

void ViewTableImpl::PrepareToPDFBatch(const std::vector<std::string>& paths) { converters_.PrepareBatch(paths); }

std::vector<host::ConverterInfo> ViewTableImpl::EnumFromPDFConverters() { return fromPdf_.Enumerate(); }

bool ViewTableImpl::ConvertFromPDF(const std::string& uniqueName, host::PDDoc doc, const std::string& path) {
  return fromPdf_.Convert(uniqueName, doc, path);
}

std::string ViewTableImpl::ConversionFailure() { return fromPdf_.LastError(); }

host::FromPDFConversion ViewTableImpl::StartConvertFromPDF(const std::string& uniqueName, host::PDDoc doc,
                                                           const std::string& path) {
  return fromPdf_.Start(uniqueName, doc, path);
}

bool ViewTableImpl::FinishConvertFromPDF(host::FromPDFConversion conversion, std::string& failure) {
  return fromPdf_.Finish(conversion, failure);
}

std::string ViewTableImpl::RecognitionUnavailable(const std::string& languages) {
  return PageRecognizers::Unavailable(languages);
}

host::Recognition ViewTableImpl::StartRecognition(host::PDDoc doc, int page, const std::string& languages) {
  auto job = std::make_unique<PageRecognizers::Job>();
  job->dpi = FromPdfConverters::kTiffDpi;
  job->languages = languages;
  // An unavailable language leaves this text set, so no raster is made and the job returns
  // carrying the error.
  job->error = PageRecognizers::Unavailable(languages);
  try {
    if (job->error.empty()) job->raster = MuPdfPages::RasterOf(SnapshotOf(doc), page, job->dpi, true);
    if (job->raster && !recognizers_)
      recognizers_ =
          std::make_unique<PageRecognizers>(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
  } catch (const host::HostError& error) {
    // Failures become the job's error rather than escaping, so a handle is returned in every case
    // and FinishRecognition must be called to free it.
    job->error = error.what();
  } catch (const std::bad_alloc&) {
    job->error = "Out of memory.";
  } catch (const std::system_error& error) {
    job->error = error.what();
  }
  if (job->raster && recognizers_) {
    recognizers_->Post(*job);
  } else {
    // A job not posted drops its raster, which FinishRecognition reads as a job with nothing to
    // wait for.
    job->raster.reset();
  }
  return reinterpret_cast<host::Recognition>(job.release());
}

bool ViewTableImpl::FinishRecognition(host::Recognition recognition, std::vector<host::Word>& words,
                                      std::string& failure) {
  // Ownership comes back here, so the job is freed on every return; a null handle answers false
  // with an empty failure.
  const std::unique_ptr<PageRecognizers::Job> job(reinterpret_cast<PageRecognizers::Job*>(recognition));
  words.clear();
  failure.clear();
  if (!job) return false;
  if (job->raster) recognizers_->Wait(*job);
  // Released on this thread, which made it.
  job->raster.reset();
  if (!job->ok) {
    // A job that failed without error text gets a generic message.
    failure = job->error.empty() ? "The page's text cannot be recognised." : job->error;
    return false;
  }
  words = std::move(job->words);
  return true;
}

void ViewTableImpl::DrawPage(host::PDDoc doc, int page, double scale, host::Bitmap& bitmap) {
  MuPdfPages::Draw(*SnapshotOf(doc), page, scale, bitmap);
}

std::shared_ptr<MuPdfPages::Snapshot> ViewTableImpl::SnapshotOf(host::PDDoc doc) {
  // A document with no open promise is read anew at each call; a promised one is read once and
  // reused until its last promise ends.
  const auto unchanged = unchanged_.find(doc);
  if (unchanged == unchanged_.end()) return pages_.Snap(doc);
  if (!unchanged->second.snapshot) unchanged->second.snapshot = pages_.Snap(doc);
  return unchanged->second.snapshot;
}

}  // namespace tessarin::app

// A word finder holds its own snapshot taken directly from pages_, so its words stay as the
// document was when the finder was made.
struct host::WordFinderTag {
  std::shared_ptr<tessarin::app::MuPdfPages::Snapshot> snapshot;
};

namespace tessarin::app {

host::WordFinder ViewTableImpl::WordFinderNew(host::PDDoc doc) {
  return new host::WordFinderTag{pages_.Snap(doc)};
}

std::vector<host::Word> ViewTableImpl::WordFinderPageWords(host::WordFinder finder, int page) {
  if (!finder) core_.Raise("No word finder.");
  return MuPdfPages::Words(*finder->snapshot, page);
}

void ViewTableImpl::WordFinderRelease(host::WordFinder finder) { delete finder; }

void ViewTableImpl::BeginUnchangedDoc(host::PDDoc doc) { ++unchanged_[doc].promises; }

void ViewTableImpl::EndUnchangedDoc(host::PDDoc doc) {
  const auto unchanged = unchanged_.find(doc);
  // An End with no Begin does nothing; erasing the entry drops the cached snapshot, while holders
  // of the shared pointer keep theirs.
  if (unchanged != unchanged_.end() && --unchanged->second.promises <= 0) unchanged_.erase(unchanged);
}

void ViewTableImpl::SetCommandStatus(host::CommandStatus status) {
  // A refusal or failure is not undone by a later success report.
  if (static_cast<int>(status) > static_cast<int>(status_)) status_ = status;
}

namespace {

// Cabinet handles are the addresses of this host's CabinetData.
const CabinetData* CabinetOf(host::Cabinet cab) { return reinterpret_cast<const CabinetData*>(cab); }

}  // namespace

host::BatchCommand ViewTableImpl::BatchCommandNew(const std::string& name) {
  std::unique_ptr<BatchCommand> command = MakeBatchCommand(name);
  // The command resolves atoms to their texts through the core table.
  if (command) command->SetAtomNames([this](host::ASAtom atom) { return core_.AtomGetString(atom); });
  // The handle owns the command until BatchCommandDestroy; null is answered when MakeBatchCommand
  // makes no command for the name.
  return command ? command.release()->Handle() : nullptr;
}

void ViewTableImpl::BatchCommandSetConfig(host::BatchCommand command, host::Cabinet config) {
  BatchCommand::FromHandle(command).SetConfig(CabinetOf(config));
}

void ViewTableImpl::BatchCommandSetParams(host::BatchCommand command, host::Cabinet params) {
  BatchCommand::FromHandle(command).SetParams(CabinetOf(params));
}

int ViewTableImpl::BatchCommandSetInputs(host::BatchCommand command, host::Cabinet inputs) {
  return BatchCommand::FromHandle(command).SetInputs(CabinetOf(inputs));
}

int ViewTableImpl::BatchCommandExecute(host::BatchCommand command) {
  return BatchCommand::FromHandle(command).Execute();
}

std::string ViewTableImpl::BatchCommandFailure(host::BatchCommand command) {
  return BatchCommand::FromHandle(command).Failure();
}

void ViewTableImpl::BatchCommandDestroy(host::BatchCommand command) {
  // A null handle is ignored here.
  if (command) delete &BatchCommand::FromHandle(command);
}

}  // namespace tessarin::app
