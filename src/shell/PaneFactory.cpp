#include "shell/PaneFactory.h"

#include "shell/BrowserPane.h"
#include "shell/SettingDlg.h"

namespace shell {

std::unique_ptr<workspace::IBrowserPane> CPaneFactory::CreateBrowserPane(const QRect& rect,
                                                                         QWidget* parent, int id) {
  auto pane = std::make_unique<CBrowserPane>();
  if (!pane->Create(rect, parent, id)) return nullptr;
  m_pBrowser = pane.get();
  return pane;
}

std::unique_ptr<workspace::ISettingPane> CPaneFactory::CreateSettingPane(int templateId,
                                                                         QWidget* parent) {
  auto pane = std::make_unique<CSettingDlg>();
  if (!pane->Create(templateId, parent)) return nullptr;
  m_pSetting = pane.get();
  return pane;
}

}  // namespace shell
