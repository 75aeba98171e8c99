#include "shell/ThanksDlg.h"

#include <QPushButton>
#include <QUrl>

#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "res/Config.h"
#include "res/Ids.h"

namespace shell {

CThanksDlg::CThanksDlg(QWidget* parent) : QDialog(parent) {
  if (!m_builder.BuildDialog(ids::IDD_THANKS, *this)) return;
  // Neither button is the default: Enter acts on the button that has the focus only.
  for (int id : {ids::IDCANCEL_BUTTON, ids::IDOK_BUTTON})
    if (auto* b = m_builder.ControlAs<QPushButton>(id)) {
      b->setDefault(false);
      b->setAutoDefault(false);
    }
  if (auto* link = m_builder.ControlAs<QPushButton>(ids::IDCANCEL_BUTTON)) {
    connect(link, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The fallback face is wider than the template's: the link takes the width its caption
    // needs, and the OK button and the dialog's right edge move along with it.
    const int grow = link->sizeHint().width() - link->width();
    if (grow > 0) {
      link->resize(link->width() + grow, link->height());
      if (auto* ok = m_builder.ControlAs<QPushButton>(ids::IDOK_BUTTON))
        ok->move(ok->x() + grow, ok->y());
      setFixedSize(width() + grow, height());
    }
  }
  if (auto* ok = m_builder.ControlAs<QPushButton>(ids::IDOK_BUTTON))
    connect(ok, &QPushButton::clicked, this, [this] { done(platform::IDOK); });
}

CThanksDlg::~CThanksDlg() = default;

int CThanksDlg::DoModal() {
  if (!m_builder.TabOrder().empty()) m_builder.TabOrder().front()->setFocus();
  const int result = exec();
  return result == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}

void CThanksDlg::OnCancel() {
  platform::ShellOpen(QUrl(QString::fromUtf8(config::kHomePageUrl)));
  done(platform::IDOK);
}

}  // namespace shell
