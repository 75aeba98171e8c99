// The shell's panes for the workspace window: the Browser pane and the Settings pane. It keeps
// what it made, for the main frame, which drives both panes beyond what the workspace needs.
#pragma once

#include "workspace/IPaneFactory.h"

namespace shell {

class CBrowserPane;
class CSettingDlg;

class CPaneFactory : public workspace::IPaneFactory {
 public:
  std::unique_ptr<workspace::IBrowserPane> CreateBrowserPane(const QRect& rect, QWidget* parent,
                                                             int id) override;
  std::unique_ptr<workspace::ISettingPane> CreateSettingPane(int templateId,
                                                             QWidget* parent) override;

  // The panes last made (owned by the workspace window that asked for them), or null.
  CBrowserPane* BrowserPane() const { return m_pBrowser; }
  CSettingDlg* SettingPane() const { return m_pSetting; }

 private:
  CBrowserPane* m_pBrowser = nullptr;
  CSettingDlg* m_pSetting = nullptr;
};

}  // namespace shell
