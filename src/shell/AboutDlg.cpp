/*
 * Builds the dialog from its template in the constructor, then fills in the version line and runs
 * the modal loop in DoModal. Controls are looked up by id and checked for null, so a failed build
 * leaves them out.
 */
#include "shell/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/Prompts.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"
#include "shell/UiText.h"

namespace shell {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  if (!m_builder.BuildDialog(ids::IDD_ABOUTBOX, *this)) return;
  if (auto* ok = m_builder.ControlAs<QPushButton>(ids::IDOK_BUTTON))
    connect(ok, &QPushButton::clicked, this, [this] { done(platform::IDOK); });
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog() {
  const std::string line =
      res::Format(res::Text(res::TextId::AboutVersionFormat), res::LoadString(ids::IDS_VERSION));
  if (auto* label = m_builder.ControlAs<QLabel>(ids::IDC_ABOUT_VERSION))
    label->setText(ToQString(line));
  return true;
}

int CAboutDlg::DoModal() {
  OnInitDialog();
  if (!m_builder.TabOrder().empty()) m_builder.TabOrder().front()->setFocus();
  const int result = exec();
  // The close box and Esc end exec() with Qt's own rejected code, 0, which becomes IDCANCEL here.
  return result == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace shell
