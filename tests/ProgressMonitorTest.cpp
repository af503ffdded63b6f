/*
 * Tests the progress window and the progress-stepping function against fake host tables. FakeWin
 * keeps modeless windows keyed by dialog address, counts refreshes and destroys, logs every pump
 * by message kind and drains a per-kind message queue, so a test can see what was dispatched.
 * FakeCore stores registered error strings and raises them as HostError. HostFixture puts both
 * fakes into the global host tables before each test and puts the saved tables back afterwards.
 * The last test instead switches to the real host and restores the tables by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/StepHostProgress.h"
#include "tests/support/TestHost.h"

namespace tessarin {
namespace {

// Modeless windows and a message queue by kind.
class FakeWin : public host::WinTable {
 public:
  // Per-dialog state; visibility is the only thing the monitor reads back.
  struct Window {
    bool visible = false;
  };

  // Any modal dialog ends at once as canceled.
  int RunModalDialog(host::Dialog&) override { return host::kIdCancel; }
  void CreateModeless(host::Dialog& dialog) override {
    // With refuseCreate set, no window is recorded, so ModelessExists stays false for that dialog.
    if (refuseCreate) return;
    windows[&dialog] = Window{};
  }
  void DestroyModeless(host::Dialog& dialog) override {
    windows.erase(&dialog);
    ++destroyed;
  }
  bool ModelessExists(host::Dialog& dialog) override { return windows.count(&dialog) != 0; }
  // at() throws for a dialog with no window, so a Show on a missing window would surface as an
  // exception in a test.
  void ShowModeless(host::Dialog& dialog, bool visible) override { windows.at(&dialog).visible = visible; }
  bool ModelessVisible(host::Dialog& dialog) override {
    auto found = windows.find(&dialog);
    return found != windows.end() && found->second.visible;
  }
  void RefreshModeless(host::Dialog&) override { ++refreshes; }
  // Logs the kind and runs onPump before taking anything, so a test can act in the middle of a
  // pump. It then takes up to max messages in total across matching queues, where Any matches
  // every queue. Example: with Paint at 30, a Paint pump with max 11 leaves 19 and returns 11.
  int PumpMessages(host::MessageKind kind, int max) override {
    pumps.push_back(kind);
    if (onPump) onPump();
    int taken = 0;
    for (auto& [queued, count] : queue) {
      if (kind != host::MessageKind::Any && kind != queued) continue;
      while (count > 0 && taken < max) {
        --count;
        ++taken;
      }
    }
    return taken;
  }
  bool ShellExecute(const std::string&, const std::string&, const std::string&) override { return false; }
  bool ShowHelp(const std::string&, const std::string&) override { return false; }
  void MinimizeMainWindow() override {}

  // The user presses Cancel: the host hides the window.
  void CancelAll() {
    // Hiding every window is how these tests stand in for the Cancel button; the monitor then
    // reports itself canceled.
    for (auto& [dialog, window] : windows) window.visible = false;
  }

  bool refuseCreate = false;
  std::map<host::Dialog*, Window> windows;
  std::map<host::MessageKind, int> queue;
  std::vector<host::MessageKind> pumps;
  std::function<void()> onPump;
  int refreshes = 0;
  int destroyed = 0;
};

class FakeCore : public host::CoreTable {
 public:
  host::HostTable* GetTable(host::ASAtom, std::uint32_t) override { return nullptr; }
  host::ASAtom AtomFromString(const std::string&) override { return host::kNullAtom; }
  std::string AtomGetString(host::ASAtom) override { return {}; }
  host::HostCallback MakeCallback(host::ExtensionID extension, std::function<bool(void*)> proc) override {
    return {extension, std::move(proc)};
  }
  // The returned code is the new string's position plus one, so the first string gets code 1 and
  // GetErrorString maps it back by subtracting one.
  int RegisterErrorString(int severity, const std::string& text) override {
    severities.push_back(severity);
    texts.push_back(text);
    return static_cast<int>(texts.size());
  }
  std::string GetErrorString(int code) override { return texts.at(code - 1); }
  // Throws a HostError carrying the code and its registered text, which the tests catch.
  [[noreturn]] void RaiseError(int code) override { throw host::HostError(code, GetErrorString(code)); }

  std::vector<int> severities;
  std::vector<std::string> texts;
};

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the current tables before overwriting them, so TearDown can restore whatever was
    // there.
    saved_ = host::Tables();
    host::Tables().win = &win_;
    host::Tables().core = &core_;
  }
  void TearDown() override { host::Tables() = saved_; }

  FakeWin win_;
  FakeCore core_;

 private:
  host::AcquiredTables saved_;
};

using CustomMonitorTest = HostFixture;

// With no window the monitor is not canceled. A created but hidden window counts as canceled until
// Show. Destroy returns the monitor to not canceled.
TEST_F(CustomMonitorTest, CreatedHiddenSoCanceledUntilShown) {
  CCustomMonitor monitor;
  EXPECT_FALSE(monitor.IsCanceled());
  monitor.Create();
  EXPECT_TRUE(monitor.IsCanceled());
  monitor.Show();
  EXPECT_FALSE(monitor.IsCanceled());
  win_.CancelAll();
  EXPECT_TRUE(monitor.IsCanceled());
  monitor.Destroy();
  EXPECT_FALSE(monitor.IsCanceled());
}

// Cancel is pressed from inside the pump that IsCanceled runs, and the same call already reports
// it, so visibility must be read after pumping.
TEST_F(CustomMonitorTest, CancelPressedDuringThePumpIsSeenAtOnce) {
  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  win_.onPump = [this] { win_.CancelAll(); };
  EXPECT_TRUE(monitor.IsCanceled());
}

// Create fills the status, item and count texts, sets the bar's range to 100 and leaves the window
// hidden. Its first pump takes messages of any kind. SetDuration then replaces the range with 3,
// and after SetValue(1) the count text shows 1 while the bar position is 2.
TEST_F(CustomMonitorTest, CreateResetsTheDialogAndDriveUpdatesIt) {
  CCustomMonitor monitor;
  monitor.Create();
  CDlgProgressMonitor* dialog = monitor.Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdStatus), "Processing...");
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdItem), "");
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdCount), "Number of documents processed: 0.");
  EXPECT_EQ(dialog->Item(CDlgProgressMonitor::kIdProgress).rangeMax, 100);
  EXPECT_FALSE(win_.ModelessVisible(*dialog));
  ASSERT_FALSE(win_.pumps.empty());
  EXPECT_EQ(win_.pumps.front(), host::MessageKind::Any);

  monitor.Show();
  monitor.SetDuration(3);
  monitor.SetTitle("Adding Watermarks");
  monitor.SetText("a.pdf");
  monitor.SetValue(1);
  EXPECT_EQ(dialog->Item(CDlgProgressMonitor::kIdProgress).rangeMax, 3);
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdStatus), "Adding Watermarks");
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdItem), "a.pdf");
  EXPECT_EQ(dialog->Text(CDlgProgressMonitor::kIdCount), "Number of documents processed: 1.");
  EXPECT_EQ(dialog->Item(CDlgProgressMonitor::kIdProgress).position, 2);
}

// A second Create destroys the first window before making a new one, so one window remains.
// Leaving scope destroys that one too, bringing the count to 2.
TEST_F(CustomMonitorTest, RecreatingAndDestroyingReleaseTheWindow) {
  {
    CCustomMonitor monitor;
    monitor.Create();
    monitor.Create();
    EXPECT_EQ(win_.destroyed, 1);
    EXPECT_EQ(win_.windows.size(), 1u);
  }
  EXPECT_EQ(win_.destroyed, 2);
  EXPECT_TRUE(win_.windows.empty());
}

// When the host makes no window, Dialog() is null and every call does nothing, including pumping.
// With no window table at all, Create does nothing and the monitor is still not canceled.
TEST_F(CustomMonitorTest, WithoutAWindowEveryOperationDoesNothing) {
  win_.refuseCreate = true;
  CCustomMonitor monitor;
  monitor.Create();
  EXPECT_EQ(monitor.Dialog(), nullptr);
  monitor.Show();
  monitor.SetDuration(5);
  monitor.SetText("a.pdf");
  monitor.SetTitle("t");
  monitor.SetValue(1);
  monitor.Hide();
  EXPECT_FALSE(monitor.IsCanceled());
  EXPECT_TRUE(win_.pumps.empty());

  host::Tables().win = nullptr;
  monitor.Create();
  EXPECT_FALSE(monitor.IsCanceled());
}

using StepHostProgressTest = HostFixture;

// Traced counts: Paint goes from 30 to 19 and Mouse from 5 to 0, while Any keeps 7. So each step
// pumps Paint and then Mouse with up to 11 each and never asks for Any. The second call passes no
// cancel check and still pumps, so Paint drops from 19 to 8.
TEST_F(StepHostProgressTest, DispatchesAtMostElevenPaintThenElevenMouseMessages) {
  win_.queue = {{host::MessageKind::Paint, 30}, {host::MessageKind::Mouse, 5}, {host::MessageKind::Any, 7}};
  std::vector<std::int32_t> values;
  host::ProgressMonitor monitor;
  monitor.setCurrValue = [&](std::int32_t value, void*) { values.push_back(value); };
  host::CancelCheck neverCancel = [](void*) { return false; };

  StepHostProgress(&monitor, 4, nullptr, &neverCancel, nullptr);
  EXPECT_EQ(values, std::vector<std::int32_t>{4});
  EXPECT_EQ(win_.queue[host::MessageKind::Paint], 19);
  EXPECT_EQ(win_.queue[host::MessageKind::Mouse], 0);
  EXPECT_EQ(win_.queue[host::MessageKind::Any], 7);

  StepHostProgress(&monitor, 5, nullptr);
  EXPECT_EQ(win_.queue[host::MessageKind::Paint], 8);
}

// The value is set first (9 arrives), then the cancel check is called with the caller's data
// pointer. When it says yes, a message is registered with severity 1 and raised, before any pump,
// so the queue keeps all 30.
TEST_F(StepHostProgressTest, CancelRaisesHostErrorAndDispatchesNothing) {
  win_.queue = {{host::MessageKind::Paint, 30}};
  std::int32_t value = -1;
  host::ProgressMonitor monitor;
  monitor.setCurrValue = [&](std::int32_t v, void*) { value = v; };
  int token = 0;
  void* seen = nullptr;
  host::CancelCheck cancel = [&](void* data) {
    seen = data;
    return true;
  };

  try {
    StepHostProgress(&monitor, 9, nullptr, &cancel, &token);
    FAIL() << "no host error raised";
  } catch (const host::HostError& error) {
    EXPECT_STREQ(error.what(), "Processing has been canceled by user.");
  }
  EXPECT_EQ(value, 9);
  EXPECT_EQ(seen, &token);
  EXPECT_EQ(core_.severities, std::vector<int>{1});
  EXPECT_TRUE(win_.pumps.empty());
  EXPECT_EQ(win_.queue[host::MessageKind::Paint], 30);
}

// A null monitor skips everything, even a cancel check that would say yes. A monitor with no
// operations set still pumps, so Paint drops from 3 to 0.
TEST_F(StepHostProgressTest, WithoutMonitorNothingHappens) {
  win_.queue = {{host::MessageKind::Paint, 3}};
  host::CancelCheck cancel = [](void*) { return true; };
  EXPECT_NO_THROW(StepHostProgress(nullptr, 1, nullptr, &cancel, nullptr));
  EXPECT_TRUE(win_.pumps.empty());

  host::ProgressMonitor noOperations;
  StepHostProgress(&noOperations, 1, nullptr);
  EXPECT_EQ(win_.queue[host::MessageKind::Paint], 0);
}

// Runs against the real host tables. The saved tables are put back at the end by hand because this
// test has no fixture. The error code is turned back into text through the real core table.
TEST(ProgressOnRealHostTest, MonitorAndCancelWorkOnTheHostTables) {
  host::AcquiredTables saved = host::Tables();
  testing::UseRealHost();
  {
    CCustomMonitor monitor;
    monitor.Create();
    EXPECT_TRUE(monitor.IsCanceled());
    monitor.Show();
    EXPECT_FALSE(monitor.IsCanceled());
  }
  host::ProgressMonitor progress;
  host::CancelCheck cancel = [](void*) { return true; };
  try {
    StepHostProgress(&progress, 1, nullptr, &cancel, nullptr);
    ADD_FAILURE() << "no host error raised";
  } catch (const host::HostError& error) {
    EXPECT_EQ(host::Tables().core->GetErrorString(error.Code()), "Processing has been canceled by user.");
  }
  host::Tables() = saved;
}

}  // namespace
}  // namespace tessarin
