// Renders any host::Dialog as a Qt dialog: one widget a control, laid out in
// the dialog's order. The dialog keeps all behaviour: every change the user
// makes is written into its control and reported through OnCommand, and the
// widgets are then refreshed from the controls (text, items, enabling,
// visibility). OK asks the dialog's OnOK, which may keep the window open.
//
// The renderer is the dialog's site while it is shown: message boxes,
// questions and pickers open over it, child dialogs get a renderer of their
// own. Pickers are Qt's own file dialogs, the same on every desktop.
//
// Lifetime: the host::Dialog outlives the renderer; Detach() forgets it
// early (a modeless dialog destroyed while its window is still queued for
// deletion).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Dialog.h"

class QScrollArea;
class QWidget;

namespace tessarin::app {

class DialogRenderer : public QDialog, public host::DialogSite {
 public:
  DialogRenderer(host::Dialog& dialog, QWidget* parent);
  ~DialogRenderer() override;

  // Modal run: OnInitDialog, the window, OnOK or OnCancel. Answers
  // host::kIdOK or host::kIdCancel.
  int RunModal();
  // Modeless use (the progress monitor): the window follows the controls
  // through Refresh; Cancel or Escape calls onCancel and hides the window.
  void SetCancelHandler(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }
  // Controls to widgets, without reporting anything to the dialog.
  void Refresh();
  void Detach();

  // The widget that shows the control of that id (for tests and shots);
  // nullptr when there is none.
  QWidget* WidgetFor(int id) const;

  // host::DialogSite
  void Message(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  std::vector<std::string> PickFiles(const std::string& filter, bool multiple) override;
  std::string PickFolder(const std::string& title) override;
  std::string PickSaveFile(const std::string& filter, const std::string& defaultName) override;
  bool PickColour(std::uint32_t& rgb) override;
  int RunChild(host::Dialog& child) override;

  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Shown;
  // The save path of a dialog that is only a save step; nullptr otherwise.
  const host::Control* SaveStepPath() const;
  // The save step as one file-save picker: the dialog's OnOK judges the
  // name picked, and the picker comes again when it refuses it.
  int RunAsSavePicker(int id);
  void Build();
  // The window as large as its contents need, within the screen.
  void FitSize();
  void GrowToContents();
  void FocusMainField();
  QWidget* MakeWidget(host::Control& control);
  QWidget* MakeGrid(const host::Control& control);
  void RefreshGrid(const host::Control& control, Shown& shown);
  void Changed(int id);
  void RefreshControl(const host::Control& control, Shown& shown);

  host::Dialog* dialog_;
  // One a control, in the dialog's order.
  std::vector<std::unique_ptr<Shown>> owned_;
  std::function<void()> onCancel_;
  QWidget* body_ = nullptr;
  QWidget* buttons_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  bool twoColumns_ = false;
  bool refreshing_ = false;
};

// A filter of the host's pickers ("PDF Files (*.pdf)|*.pdf|All Files|*.*|")
// as a Qt name filter list.
QStringList QtNameFilters(const std::string& filter);

}  // namespace tessarin::app
