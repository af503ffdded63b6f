/*
 * Builds the plug-in's menu tree in the host's menus and binds each item to a command. Each
 * MenuEntry becomes a host menu item through NewCommandItem, whose execute callback calls the
 * entry's handler. The wrappers in the anonymous namespace pass each command the record Settings()
 * keeps, so choices made in one run are seen by the next. Documentation items open PDFs beside the
 * module and are shown only when their file exists. Every call goes through host::Tables(), so
 * BuildMenus needs the view, core and win tables filled by the handshake.
 */
#include "plugin/CommandTable.h"

#include "dedup/DeduplicateCommand.h"
#include "dedup/DuplicatePagesCommand.h"
#include "email/EMLPortfolioCommand.h"
#include "engine/ConversionCommands.h"
#include "engine/MetadataCommand.h"
#include "engine/TiffTextCommand.h"
#include "host/Tables.h"
#include "plugin/CSettingsRegistry.h"
#include "plugin/frame/CDlgAbout.h"
#include "plugin/frame/CTessarinApp.h"
#include "tools/BatesCommands.h"
#include "tools/CustomPropertiesCommand.h"
#include "tools/FilePropertiesCommand.h"
#include "tools/FlattenCommand.h"
#include "tools/WatermarkCommands.h"
#include "util/FileOps.h"
#include "util/Paths.h"

namespace tessarin {
namespace {

// Dereferences the view table without a check, so it is only usable after a successful handshake.
host::ViewTable& View() { return *host::Tables().view; }

constexpr char kConvertTitle[] = "Convert Portfolios Into Regular PDF...";
constexpr char kTiffTitle[] = "Convert PDF Files For Concordance and Summation (TIFF and Text)...";
constexpr char kExtractTitle[] = "Extract Files From Portfolio(s)...";
constexpr char kMetadataTitle[] = "Extract Portfolio Metadata...";
constexpr char kEmlTitle[] = "Convert EML Files to PDF Portfolio...";
constexpr char kCustomPropertiesTitle[] = "Set Custom Properties for Multiple PDF Files...";
constexpr char kFilePropertiesTitle[] = "Extract File Properties for Multiple PDF Files...";
constexpr char kWatermarkTitle[] = "Add Filename and Metadata Watermarks to Multiple PDF Files...";
constexpr char kExtractBatesTitle[] = "Extract Bates Numbers...";
constexpr char kAddBatesTitle[] = "Add Bates Numbers From Control File...";
constexpr char kFlattenTitle[] = "Flatten Form Fields...";
constexpr char kDuplicatePagesTitle[] = "Find and Delete Duplicate Pages...";
constexpr char kDeduplicateTitle[] = "Deduplicate PDF Files...";

std::string DocumentationPath(const char* fileName) {
  CTessarinApp* app = TheApp();
  // Empty when there is no app object; callers treat an empty path as a missing document.
  return app ? FolderOf(app->ModulePath()) + fileName : std::string();
}

// Opens a documentation PDF that lies beside the module; nothing when it is
// missing.
void OpenDocumentation(const char* fileName) {
  const std::string path = DocumentationPath(fileName);
  if (!path.empty() && FileExists(path)) View().OpenFileInViewer(path);
}

constexpr char kGettingStartedFile[] = "GettingStarted.pdf";
constexpr char kConversionPreferencesFile[] = "ConversionSettings.pdf";
constexpr char kHowToConvertEmailsFile[] = "How To Convert Emails To PDF.pdf";

void GettingStarted() { OpenDocumentation(kGettingStartedFile); }
void ConversionPreferences() { OpenDocumentation(kConversionPreferencesFile); }
void HowToConvertEmails() { OpenDocumentation(kHowToConvertEmailsFile); }

std::string HelpIndex() {
  CTessarinApp* app = TheApp();
  // The index page is looked up under HelpFile(): a help path "H" gives "H/index.html".
  return app ? app->HelpFile() + "/index.html" : std::string();
}

// The document a documentation item opens; empty when there is none.
std::string DocumentOfItem(const std::string& name) {
  // Any name not matched here, such as the help item's, falls back to the help index, so "Read
  // Help Documentation" is shown only when that index file exists.
  if (name == "ZLQN:TessarinGettingStarted") return DocumentationPath(kGettingStartedFile);
  if (name == "ZLQN:TessarinConversionPreferences") return DocumentationPath(kConversionPreferencesFile);
  if (name == "ZLQN:TessarinHowToConvertEmails") return DocumentationPath(kHowToConvertEmailsFile);
  return HelpIndex();
}

void ShowHelpFile() {
  // An empty topic opens the help file at its table of contents.
  if (CTessarinApp* app = TheApp()) host::Tables().win->ShowHelp(app->HelpFile(), "");
}

void ShowAbout() {
  CDlgAbout dialog;
  // The dialog's answer is not used.
  host::Tables().win->RunModalDialog(dialog);
}

// The commands work on the records the settings registry keeps while the
// host runs.
void ConvertToRegularPdf() { ConvertToRegularPdfCommand(Settings().portfolioJob); }
// Convert, TIFF and text, and extract all share portfolioJob, so settings chosen in one of them
// are what the others start with.
void TiffAndText() { TiffAndTextCommand(Settings().portfolioJob); }
void ExtractFiles() { ExtractFilesCommand(Settings().portfolioJob); }
void ExtractMetadata() { ExtractMetadataCommand(Settings().metadataJob); }
void FindDuplicatePages() { FindDuplicatePagesCommand(Settings().duplicatePages); }
void SetCustomProperties() { SetCustomPropertiesCommand(Settings().customProperties); }
void AddBatesNumbers() { AddBatesNumbersCommand(Settings().addBates); }
void AddWatermarks() { AddWatermarksCommand(Settings().watermark); }

}  // namespace

const std::vector<MenuEntry>& MainMenuEntries() {
  // Built once on first call. Separators are entries titled "-" with no handler, so NewCommandItem
  // gives them no execute procedure. These 17 entries follow the documentation submenu as the main
  // submenu's second to eighteenth items.
  static const std::vector<MenuEntry> entries = {
      {"-", "ZLQN:TessarinSeparator", nullptr},
      {kConvertTitle, "ZLQN:TessarinConvertToRegular", &ConvertToRegularPdf},
      {kTiffTitle, "ZLQN:TessarinTIFFandTEXT", &TiffAndText},
      {kExtractTitle, "ZLQN:TessarinExtract", &ExtractFiles},
      {kMetadataTitle, "ZLQN:TessarinExtractMetadata", &ExtractMetadata},
      {kEmlTitle, "ZLQN:TessarinConvertEMLFiles", &ConvertEMLFilesCommand},
      {"-", "ZLQN:TessarinSeparator4", nullptr},
      {kCustomPropertiesTitle, "ZLQN:TessarinSetCustomProperties", &SetCustomProperties},
      {kFilePropertiesTitle, "ZLQN:TessarinExportFileMetadata", &ExtractFilePropertiesCommand},
      {kWatermarkTitle, "ZLQN:TessarinAddFilenameWatermark", &AddWatermarks},
      {"-", "ZLQN:TessarinSeparator2", nullptr},
      {kExtractBatesTitle, "ZLQN:TessarinExtractBatesStamps", &ExtractBatesNumbersCommand},
      {kAddBatesTitle, "ZLQN:TessarinAddBatesStamps", &AddBatesNumbers},
      {"-", "ZLQN:TessarinSeparator2", nullptr},
      {kFlattenTitle, "ZLQN:TessarinFlattenFormFields", &FlattenFormFieldsCommand},
      {kDuplicatePagesTitle, "ZLQN:TessarinDeduplicatePages", &FindDuplicatePages},
      {kDeduplicateTitle, "ZLQN:TessarinCreateLoadFile", &DeduplicateCommand},
  };
  return entries;
}

const std::vector<MenuEntry>& DocumentationEntries() {
  // The order here is the order in which the documentation submenu shows its items.
  static const std::vector<MenuEntry> entries = {
      {"Getting Started Manual", "ZLQN:TessarinGettingStarted", &GettingStarted},
      {"Configuring Document Conversion Preferences", "ZLQN:TessarinConversionPreferences", &ConversionPreferences},
      {"How to Convert Emails Into Single PDF Document", "ZLQN:TessarinHowToConvertEmails", &HowToConvertEmails},
      {"Read Help Documentation", "ZLQN:TessarinHelpDoc", &ShowHelpFile},
  };
  return entries;
}

namespace {

host::MenuItem NewCommandItem(const MenuEntry& entry) {
  host::AcquiredTables& tables = host::Tables();
  host::MenuItem item = View().MenuItemNew(entry.title, entry.name, nullptr, tables.extension);
  if (entry.handler) {
    // The handler is copied into the callback, so the callback does not depend on entry, which in
    // BuildMenus is a temporary.
    CommandHandler handler = entry.handler;
    View().MenuItemSetExecuteProc(item, tables.core->MakeCallback(tables.extension, [handler](void*) {
                                    handler();
                                    // The callback answers true after every handler call.
                                    return true;
                                  }),
                                  nullptr);
  }
  return item;
}

void BuildExtensionsMenu(host::MenuBar bar) {
  host::Menu extensions = View().MenuBarAcquireMenuByName(bar, "Extensions");
  // When the host has no Extensions menu, nothing is built: neither the main submenu nor the
  // documentation submenu.
  if (!extensions) return;
  host::ExtensionID extension = host::Tables().extension;
  host::Menu main = View().MenuNew("Tessarin Plug-in", "ZLQN:TessarinMenu", extension);
  host::Menu documentation = View().MenuNew("Documentation", "ZLQN:TessarinDocumentation", extension);
  for (const MenuEntry& entry : DocumentationEntries()) {
    host::MenuItem item = NewCommandItem(entry);
    // A window hides an item whose document was not installed.
    const std::string name = entry.name;
    // The document is resolved each time the host asks, so a file installed or removed later
    // changes the item's visibility without rebuilding the menu.
    auto installed = [name](void*) {
      const std::string path = DocumentOfItem(name);
      return !path.empty() && FileExists(path);
    };
    View().MenuItemSetComputeVisibleProc(item, host::Tables().core->MakeCallback(extension, installed), nullptr);
    View().MenuAddMenuItem(documentation, item, host::ViewTable::kAppendLast);
  }
  // Appended before the command items, so the documentation submenu is the main submenu's first
  // item.
  host::MenuItem docRoot =
      View().MenuItemNew("Documentation and Getting Started", "ZLQN:TessarinMenuDocRoot", documentation, extension);
  View().MenuAddMenuItem(main, docRoot, host::ViewTable::kAppendLast);
  host::MenuItem last = nullptr;
  for (const MenuEntry& entry : MainMenuEntries()) {
    last = NewCommandItem(entry);
    View().MenuAddMenuItem(main, last, host::ViewTable::kAppendLast);
  }
  // The root item carrying the main submenu is added to Extensions only once the main submenu is
  // complete.
  host::MenuItem root = View().MenuItemNew("Tessarin Plug-in", "ZLQN:TessarinMenuRoot", main, extension);
  View().MenuAddMenuItem(extensions, root, host::ViewTable::kAppendLast);
  View().MenuItemRelease(last);
  View().MenuItemRelease(root);
  View().MenuRelease(main);
  View().MenuRelease(extensions);
}

void BuildHelpItem(host::MenuBar bar, const char* menuName, const MenuEntry& entry, bool releaseItem) {
  host::Menu menu = View().MenuBarAcquireMenuByName(bar, menuName);
  // A missing host menu skips only this one item.
  if (!menu) return;
  host::MenuItem item = NewCommandItem(entry);
  View().MenuAddMenuItem(menu, item, host::ViewTable::kAppendLast);
  View().MenuRelease(menu);
  if (releaseItem) View().MenuItemRelease(item);
}

}  // namespace

// The Extensions tree is built first, then one item each under UsingExtensions and
// AboutExtensions; both are titled "Tessarin..." but open the help file and the about box
// respectively.
void BuildMenus() {
  host::MenuBar bar = View().GetMenuBar();
  BuildExtensionsMenu(bar);
  BuildHelpItem(bar, "UsingExtensions", MenuEntry{"Tessarin...", "ZLQN:TessarinHelp", &ShowHelpFile}, true);
  BuildHelpItem(bar, "AboutExtensions", MenuEntry{"Tessarin...", "ZLQN:AboutTessarin", &ShowAbout}, false);
}

}  // namespace tessarin
