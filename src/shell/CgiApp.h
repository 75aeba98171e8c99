// The application object: starts the program with its main frame and takes the commands the
// frame leaves to it (About, Exit).
#pragma once

#include <memory>
#include <string>

namespace shell {

class CMainFrame;

class CCgiApp {
 public:
  CCgiApp();
  ~CCgiApp();
  CCgiApp(const CCgiApp&) = delete;
  CCgiApp& operator=(const CCgiApp&) = delete;

  // The start-up sequence with the command-line text after the program name (UTF-8); true
  // when the main window is up. Needs the QApplication.
  bool InitInstance(const std::string& commandLine);

  // ID_APP_ABOUT and ID_APP_EXIT; false for any other command.
  bool OnCmdMsg(int id);
  // The About dialog, then the thanks dialog, both modal.
  void OnAppAbout();

  CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

 private:
  std::unique_ptr<CMainFrame> m_pMainWnd;
};

}  // namespace shell
