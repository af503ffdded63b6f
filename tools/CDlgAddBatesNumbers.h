// The dialog of "Add Bates Numbers From Control File...": the control file,
// whether to write an HTML report, and whether to keep existing PDF files
// (outputs numbered " (n)" instead of replacing them). Works on a copy of
// the options, which goes back to the caller's record only on OK.
#pragma once

#include <string>

#include "host/Dialog.h"

namespace tessarin {

// Remembered while the host runs; never stored in the settings file.
struct CAddBatesOptions {
  std::string controlFile;
  bool writeReport = true;
  bool keepExisting = true;
};

class CDlgAddBatesNumbers : public host::Dialog {
 public:
  static constexpr int kResourceId = 2041;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdViewControlFile = 2016;
  static constexpr int kIdKeepExisting = 2037;
  static constexpr int kIdBrowse = 2043;
  static constexpr int kIdControlFile = 2087;
  static constexpr int kIdWriteReport = 2088;
  static constexpr int kIdOpenTemplate = 2089;

  static constexpr const char* kTemplateName = "ControlFileTemplate.CSV";

  explicit CDlgAddBatesNumbers(const CAddBatesOptions& options);

  // The options as accepted with OK.
  const CAddBatesOptions& Options() const { return options_; }
  // The template beside the plug-in module; empty without the application.
  static std::string TemplatePath();

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  void Browse();
  void ViewControlFile();
  void OpenTemplate();
  void Message(const std::string& text);

  CAddBatesOptions options_;
};

}  // namespace tessarin
