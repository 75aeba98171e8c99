// A workspace window inside a minimal frame that records what the workspace tells it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "res/Ids.h"
#include "shell/BrowserPane.h"
#include "shell/PaneFactory.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "workspace/WorkspaceWnd.h"

namespace test {

// Records the user messages it receives by their numbers.
class RecordingFrame : public workspace::IFrameWindow {
 public:
  intptr_t OnAddressRun() override { return Record(ids::WM_ADDRESS_RUN, 0); }
  intptr_t OnAddressFontSize(intptr_t) override { return Record(ids::WM_ADDRESS_FONTSIZE, 1); }
  intptr_t OnTabSelChange() override { return Record(ids::WM_TAB_SELCHANGE, 1); }
  intptr_t OnPaneSelected() override { return Record(ids::WM_PANE_SELECTED, 1); }
  intptr_t Record(unsigned message, intptr_t result) {
    messages.push_back(message);
    return result;
  }
  void SetWindowText(const std::string& text) override { title = text; }
  void OnCommand(int id) override { commands.push_back(id); }

  std::vector<unsigned> messages;
  std::vector<int> commands;
  std::string title;
};

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prompts().Clear();
    std::filesystem::remove(platform::StoreFilePath());  // each test starts like a first start
    m_wnd = std::make_unique<workspace::CWorkspaceWnd>(&m_frame, &m_panes);
    m_wnd->resize(600, 500);
  }
  void TearDown() override {
    if (m_wnd) m_wnd->CanClose();
    m_wnd.reset();
    Prompts().Clear();
  }

  // Creates the window with `commandLine` as the program's argument text.
  void Create(const std::string& commandLine = "") {
    ASSERT_TRUE(m_wnd->Create(commandLine));
    m_wnd->show();
  }

  // Processes events until `done` holds or `ms` pass (the workers deliver through events).
  template <typename F>
  bool Pump(F done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  std::string Field(int id) { return m_wnd->GetFieldText(id); }

  // The shell's own Browser and Settings panes, as the main frame hands them in.
  shell::CBrowserPane& BrowserPane() { return *m_panes.BrowserPane(); }

  RecordingFrame m_frame;
  shell::CPaneFactory m_panes;
  std::unique_ptr<workspace::CWorkspaceWnd> m_wnd;
  TempDir m_dir;
};

}  // namespace test
