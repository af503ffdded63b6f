// "AcroView": menus, alerts, the application's state, progress and the viewer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CosTable.h"
#include "host/HostTypes.h"
#include "host/PageDrawing.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

// The host's document progress monitor. Each operation may be missing.
struct ProgressMonitor {
  std::function<void(void* clientData)> beginOperation;
  std::function<void(void* clientData)> endOperation;
  std::function<void(std::int32_t duration, void* clientData)> setDuration;
  std::function<void(std::int32_t value, void* clientData)> setCurrValue;
  std::function<void(const std::string& text, void* clientData)> setText;
};

using CancelCheck = std::function<bool(void* clientData)>;

// Preference numbers.
constexpr int kPrefPageUnits = 39;

// A file converter of the host: its unique name and the file extensions it
// takes (to-PDF) or writes (from-PDF), without dots.
struct ConverterInfo {
  std::string uniqueName;
  std::vector<std::string> extensions;
};

// Outcome of a command, as the host reports it when the command returns.
// Partial: the command went to its end but some inputs or items failed.
enum class CommandStatus { Succeeded = 0, Failed = 1, Refused = 2, Partial = 3 };

// See ViewTable::GetSettingsPlace.
struct SettingsPlace {
  std::string file;  // empty: no settings file
  bool keep = true;  // write the choices back at unload
};

class ViewTable : public HostTable {
 protected:
  // What a conversion that ended at its start answers.
  struct FinishedConversion {
    bool ok = false;
    std::string failure;
  };

 public:
  virtual MenuBar GetMenuBar() = 0;
  // nullptr when the bar has no menu of that name.
  virtual Menu MenuBarAcquireMenuByName(MenuBar bar, const std::string& name) = 0;
  virtual Menu MenuNew(const std::string& title, const std::string& name, ExtensionID owner) = 0;
  // submenu may be nullptr; a title of "-" makes a separator.
  virtual MenuItem MenuItemNew(const std::string& title, const std::string& name, Menu submenu,
                               ExtensionID owner) = 0;
  virtual void MenuItemSetExecuteProc(MenuItem item, HostCallback proc, void* clientData) = 0;
  // Asked before a menu with the item is shown: false hides the item. A host
  // that lists its commands without showing menus need not ask.
  virtual void MenuItemSetComputeVisibleProc(MenuItem /*item*/, HostCallback /*proc*/, void* /*clientData*/) {}
  // Position kAppendLast (or any position past the end) appends.
  virtual void MenuAddMenuItem(Menu menu, MenuItem item, int position) = 0;
  virtual void MenuRelease(Menu menu) = 0;
  virtual void MenuItemRelease(MenuItem item) = 0;
  static constexpr int kAppendLast = 9999;

  virtual void Alert(const std::string& message) = 0;
  // A yes/no question; true for Yes.
  virtual bool Confirm(const std::string& message) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual bool IsModal() = 0;
  virtual void GetVersion(int& major, int& minor) = 0;
  virtual ASAtom GetLanguage() = 0;
  virtual std::string GetAppName() = 0;
  // The host program as its users know it, name and version ("tessarin
  // 2.9.0"); empty when it does not say, and reports then show the version
  // of GetVersion.
  virtual std::string GetHostProgram() { return {}; }
  virtual std::int32_t GetPreference(int number) = 0;
  // Where the plug-in keeps its settings while the host runs. The plug-in
  // asks once, when it loads them, naming the settings file it would use
  // itself. The answer is that file, another file, or an empty path (none:
  // every record keeps its initial values), and whether the choices made
  // while the host runs are written back to it at unload.
  virtual SettingsPlace GetSettingsPlace(const std::string& ownFile) { return {ownFile, true}; }

  // The document progress monitor and cancel check; the client data to pass
  // comes back through the out-parameter. Either may be nullptr.
  virtual const ProgressMonitor* GetDocProgressMonitor(void** clientData) = 0;
  virtual const CancelCheck* GetCancelCheck(void** clientData) = 0;

  // Shows a file in the viewer; false when it cannot.
  virtual bool OpenFileInViewer(const std::string& path) = 0;
  // The document of the viewer's active view; nullptr when none. The viewer
  // keeps owning it.
  virtual PDDoc GetActiveDoc() = 0;
  // Shows page (from 0) of doc, the document of a view, in that view. A
  // viewer that shows no pages ignores it; raises for a page outside doc.
  virtual void GoToPage(PDDoc /*doc*/, int /*page*/) {}
  // Hands doc to the viewer, which shows it and owns it from now on.
  virtual void ShowDoc(PDDoc doc, const std::string& title) = 0;

  // Conversions. ConvertToPDF answers a new document (the caller owns it) or
  // nullptr when the converter failed; it never raises for a bad file.
  virtual std::vector<ConverterInfo> EnumToPDFConverters() = 0;
  virtual PDDoc ConvertToPDF(const std::string& uniqueName, const std::string& path) = 0;
  // Announces files about to be converted, so that a converter with a high
  // start cost can take several in one run. Converts nothing by itself.
  virtual void PrepareToPDFBatch(const std::vector<std::string>& paths) = 0;
  virtual std::vector<ConverterInfo> EnumFromPDFConverters() = 0;
  // Writes doc's pages to path; false when it cannot, leaving nothing at
  // path.
  virtual bool ConvertFromPDF(const std::string& uniqueName, PDDoc doc, const std::string& path) = 0;
  // Why the last ConvertFromPDF failed (with the system's reason when a
  // write failed), for reports; empty after a success.
  virtual std::string ConversionFailure() { return {}; }
  // Starts what ConvertFromPDF does and may return before it is done: the
  // host may finish it on a thread of its own while the caller goes on. It
  // converts doc as it is at this call; doc may change or close at once.
  // Every conversion started is finished once with FinishConvertFromPDF, on
  // every path; each one holds what its page needs until then, so callers
  // keep only a few going. A host without background work converts at once.
  virtual FromPDFConversion StartConvertFromPDF(const std::string& uniqueName, PDDoc doc, const std::string& path) {
    const bool ok = ConvertFromPDF(uniqueName, doc, path);
    return reinterpret_cast<FromPDFConversion>(new FinishedConversion{ok, ok ? std::string() : ConversionFailure()});
  }
  // Waits for the conversion to end: what ConvertFromPDF would have
  // answered, and on failure its ConversionFailure text in failure.
  virtual bool FinishConvertFromPDF(FromPDFConversion conversion, std::string& failure) {
    const std::unique_ptr<FinishedConversion> done(reinterpret_cast<FinishedConversion*>(conversion));
    failure = done ? done->failure : std::string();
    return done && done->ok;
  }

  // Pages as the viewer draws them and reads their words; a view that
  // offers neither raises. A document's state is read at each call, so
  // changes made before it are seen.
  // Draws page of doc over bitmap: the media box's top-left corner at the
  // bitmap's origin, points times scale to pixels, no rotation, y down;
  // nothing outside the bitmap is touched. Raises for a page it cannot draw.
  virtual void DrawPage(PDDoc /*doc*/, int /*page*/, double /*scale*/, Bitmap& /*bitmap*/) { NoPages(); }
  // The finder sees doc as it is now, not later changes.
  virtual WordFinder WordFinderNew(PDDoc /*doc*/) { NoPages(); }
  // The words of page in reading order; raises for a page outside.
  virtual std::vector<Word> WordFinderPageWords(WordFinder /*finder*/, int /*page*/) { NoPages(); }
  virtual void WordFinderRelease(WordFinder /*finder*/) {}
  // Between these calls the caller promises not to change doc, so drawing
  // its pages reuses one reading of it instead of taking its state at each
  // call. Calls nest; every begin needs its end.
  virtual void BeginUnchangedDoc(PDDoc /*doc*/) {}
  virtual void EndUnchangedDoc(PDDoc /*doc*/) {}

  // Text recognition (OCR) of pages as shown, on threads of the host, one
  // engine a thread. languages names the language packs as "eng+deu".
  // Empty when every one of languages can be recognised; otherwise why not,
  // naming the package to install.
  virtual std::string RecognitionUnavailable(const std::string& /*languages*/) {
    return "This program cannot recognise text.";
  }
  // Reads page of doc now and recognises it while the caller goes on; never
  // raises. Every recognition started is finished once, on this thread.
  virtual Recognition StartRecognition(PDDoc /*doc*/, int /*page*/, const std::string& /*languages*/) {
    return nullptr;
  }
  // Waits for it: the words in reading order, one quad a word in page space,
  // kWordLastOfLine at the end of each line. False with the reason in
  // failure when the page could not be read or recognised.
  virtual bool FinishRecognition(Recognition /*recognition*/, std::vector<Word>& /*words*/, std::string& failure) {
    failure = "This program cannot recognise text.";
    return false;
  }

  // Tells the host how the running command ended (the host's exit status).
  virtual void SetCommandStatus(CommandStatus status) = 0;

  // ---- Batch commands ----------------------------------------------------
  // Named commands the host runs on one document: "JavaScript" (parameters
  // "ScriptCode" and "ScriptName"; configuration "UIPolicy", 3 = no UI;
  // inputs "PDDoc" as a pointer, "BaseFileName", "OrigExtension",
  // "BaseFileNameASText"); "WaterBackCmd" (parameter "WaterBackCmd": the
  // watermark settings) and "BatesCmd" (parameters "HeadFoot" and
  // "HeadFootCmd"), which stamp the "PDDoc" input's pages and fail when its
  // permissions forbid changes. A command is made by name, given its cabinets
  // and executed, any number of times, then destroyed. The host keeps
  // copies of the cabinets it is given: the caller still destroys its own.
  // A view without batch commands makes none.
  static constexpr int kBatchDone = 0;       // the command ran to its end
  static constexpr int kBatchReady = 1;      // inputs taken, the command can run
  static constexpr int kBatchCancelled = 2;  // the user stopped it
  static constexpr int kBatchFailed = 4;     // it failed or cannot run: see BatchCommandFailure
  // What the calls below raise for a null command.
  static constexpr int kErrBadBatchCommand = 0x40007;
  // nullptr for a name the host does not have.
  virtual BatchCommand BatchCommandNew(const std::string& /*name*/) { return nullptr; }
  virtual void BatchCommandSetConfig(BatchCommand /*command*/, Cabinet /*config*/) { NoBatchCommand(); }
  virtual void BatchCommandSetParams(BatchCommand /*command*/, Cabinet /*params*/) { NoBatchCommand(); }
  // kBatchReady, or kBatchFailed when the command cannot run on these inputs.
  virtual int BatchCommandSetInputs(BatchCommand /*command*/, Cabinet /*inputs*/) { NoBatchCommand(); }
  // Runs the command to its end: kBatchDone, kBatchCancelled or kBatchFailed.
  // A failure of the command itself answers kBatchFailed, never raises.
  virtual int BatchCommandExecute(BatchCommand /*command*/) { NoBatchCommand(); }
  // Why the last BatchCommandSetInputs or BatchCommandExecute failed, for
  // logs and reports; empty after a success.
  virtual std::string BatchCommandFailure(BatchCommand /*command*/) { NoBatchCommand(); }
  // nullptr is ignored.
  virtual void BatchCommandDestroy(BatchCommand /*command*/) {}
  [[noreturn]] static void NoBatchCommand() { throw HostError(kErrBadBatchCommand, "No such batch command."); }

 private:
  [[noreturn]] static void NoPages() { throw HostError(0x40006, "This view draws no pages."); }
};

}  // namespace host
#pragma GCC visibility pop
