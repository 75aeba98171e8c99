/*
 * Gives Qt the application's names and icon, creates the main frame and shows it, then serves the
 * About and Exit commands. InitInstance owns the order: names first, then loading, placing,
 * showing and focus. The frame it keeps is also the parent of the modal dialogs.
 */
#include "shell/CgiApp.h"

#include <QApplication>
#include <QIcon>

#include "platform/PaintReporter.h"
#include "res/Config.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "shell/AboutDlg.h"
#include "shell/BundledIcon.h"
#include "shell/MainFrame.h"
#include "shell/ThanksDlg.h"
#include "shell/UiText.h"

namespace shell {

CCgiApp::CCgiApp() = default;

CCgiApp::~CCgiApp() = default;

bool CCgiApp::InitInstance(const std::string& commandLine) {
  // The maker's key: the program's own profile key (the recent-file list) lives below it.
  QApplication::setOrganizationName(QString::fromLatin1(config::kMakerKey));
  QApplication::setApplicationName(ToQString(res::LoadString(ids::IDS_TITLE)));
  // Desktops match the window to its entry (and icon) by this name.
  QApplication::setDesktopFileName(QString::fromLatin1(config::kDesktopId));
  if (QApplication::windowIcon().isNull())
    QApplication::setWindowIcon(BundledIcon(QStringLiteral(":/icons/morvane.png")));

  auto frame = std::make_unique<CMainFrame>(this);
  // Stored before LoadFrame, so MainFrame() already answers while the frame is loading.
  m_pMainWnd = std::move(frame);
  if (!m_pMainWnd->LoadFrame(commandLine)) {
    // A failed load destroys the frame, and MainFrame() is null again.
    m_pMainWnd.reset();
    return false;
  }
  platform::ReportPhase("frame");
  m_pMainWnd->PlaceWindow();
  m_pMainWnd->show();
  // Paints at once instead of waiting for the event loop.
  m_pMainWnd->repaint();
  m_pMainWnd->Workspace().setFocus();
  return true;
}

bool CCgiApp::OnCmdMsg(int id) {
  switch (id) {
    case ids::ID_APP_ABOUT: OnAppAbout(); return true;
    case ids::ID_APP_EXIT:
      if (m_pMainWnd) m_pMainWnd->close();
      return true;
    default: return false;
  }
}

void CCgiApp::OnAppAbout() {
  {
    // The inner scope destroys this dialog before the next one is made.
    CAboutDlg about(m_pMainWnd.get());
    about.DoModal();
  }
  CThanksDlg thanks(m_pMainWnd.get());
  thanks.DoModal();
}

}  // namespace shell
