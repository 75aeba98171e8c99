/*
 * Lists the store's cookies and deletes them from its jar. m_shown holds copies in row order, so a
 * row number leads back to its cookie; Refill rebuilds rows and copies together. Each deletion
 * changes the jar, saves the store and refills, in that order. The check box switches the store's
 * saving, and closing the dialog saves once more.
 */
#include "shell/CookieDlg.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>

#include "res/Ids.h"
#include "res/Texts.h"
#include "workspace/CookieStore.h"

namespace shell {
namespace {

QString Utf8(res::TextId id) { return QString::fromStdString(res::TextUtf8(id)); }

// The host as the cookie holds for it: a domain cookie's with a leading dot, a port but 80 named.
QString HostText(const net::Cookie& c) {
  // A cookie for "example.com" that is not host-only and has port 8080 shows as
  // ".example.com:8080".
  QString host = QString::fromStdString((c.bHostOnly ? "" : ".") + c.strDomain);
  if (c.nPort != 80) host += QLatin1Char(':') + QString::number(c.nPort);
  return host;
}

QString ExpiryText(const net::Cookie& c) {
  // A cookie that is not persistent shows the session text and its nExpiry is not read. Other
  // times appear in the local time zone.
  if (!c.bPersistent) return Utf8(res::TextId::CookieSession);
  return QDateTime::fromSecsSinceEpoch(c.nExpiry).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace

// The widgets get the dialog as parent, which deletes them; the raw pointers here own nothing.
CCookieDlg::CCookieDlg(workspace::CCookieStore& store, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_pList(new QTreeWidget(this)),
      m_pDelete(new QPushButton(Utf8(res::TextId::CookieDelete), this)),
      m_pDeleteAll(new QPushButton(Utf8(res::TextId::CookieDeleteAll), this)),
      m_pSave(new QCheckBox(Utf8(res::TextId::CookieSave), this)) {
  setWindowTitle(Utf8(res::TextId::CookieTitle));
  setObjectName(QStringLiteral("cookies"));
  m_pList->setObjectName(QString::number(ids::IDC_COOKIE_LIST));
  m_pDelete->setObjectName(QString::number(ids::IDC_COOKIE_DELETE));
  m_pDeleteAll->setObjectName(QString::number(ids::IDC_COOKIE_DELETE_ALL));
  m_pSave->setObjectName(QString::number(ids::IDC_COOKIE_SAVE));
  m_pList->setHeaderLabels({Utf8(res::TextId::CookieColName), Utf8(res::TextId::CookieColValue),
                            Utf8(res::TextId::CookieColHost), Utf8(res::TextId::CookieColPath),
                            Utf8(res::TextId::CookieColExpiry)});
  m_pList->setRootIsDecorated(false);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->header()->setStretchLastSection(true);
  auto* close = new QPushButton(Utf8(res::TextId::CookieClose), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pDelete);
  buttons->addWidget(m_pDeleteAll);
  buttons->addWidget(m_pSave);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList);
  layout->addLayout(buttons);
  resize(640, 300);

  // Set before the toggled signal is connected, so merely opening the dialog does not call
  // SetSaving.
  m_pSave->setChecked(m_store.Saving());
  connect(m_pDelete, &QPushButton::clicked, this, &CCookieDlg::DeleteSelected);
  m_pList->installEventFilter(this);
  connect(m_pDeleteAll, &QPushButton::clicked, this, &CCookieDlg::DeleteAll);
  connect(m_pSave, &QCheckBox::toggled, this,
          [this](bool on) { m_store.SetSaving(on, time(nullptr)); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  Refill();
}

void CCookieDlg::Refill() {
  // Read before clear(), which drops the current item; it is -1 when no row is current.
  const int row = m_pList->currentIndex().row();
  m_pList->clear();
  m_shown = m_store.Jar().List(time(nullptr));
  for (const net::Cookie& c : m_shown) {
    m_pList->addTopLevelItem(
        new QTreeWidgetItem({QString::fromStdString(c.strName), QString::fromStdString(c.strValue),
                             HostText(c), QString::fromStdString(c.strPath), ExpiryText(c)}));
  }
  // The last column is left out because it stretches to fill the list.
  for (int column = 0; column < m_pList->columnCount() - 1; ++column)
    m_pList->resizeColumnToContents(column);
  // Deleting the last of five rows leaves four, and clamp(4, 0, 3) selects row 3; on the first
  // fill -1 becomes 0. An empty list must be skipped, since clamp needs its upper bound not below
  // the lower.
  if (!m_shown.empty())
    m_pList->setCurrentItem(m_pList->topLevelItem(std::clamp(row, 0, int(m_shown.size()) - 1)));
  m_pDelete->setEnabled(!m_shown.empty());
  m_pDeleteAll->setEnabled(!m_shown.empty());
}

bool CCookieDlg::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the list deletes its current row at once, as in a file manager's list.
  if (watched == m_pList && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The filter sees the key before the list does. With a modifier held, Delete goes on to the
    // list untouched.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      DeleteSelected();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CCookieDlg::DeleteSelected() {
  const int row = m_pList->currentIndex().row();
  // The Delete key gets here even while the button is disabled, so an empty list or a missing
  // current row has to be caught.
  if (row < 0 || row >= static_cast<int>(m_shown.size())) return;
  // m_shown is still the list behind the rows here; Refill replaces it, so it has to come last.
  m_store.Jar().Remove(m_shown[static_cast<size_t>(row)]);
  m_store.Save(time(nullptr));
  Refill();
}

void CCookieDlg::DeleteAll() {
  // Empties the jar itself, including cookies that arrived after the rows were last filled.
  m_store.Jar().Clear();
  m_store.Save(time(nullptr));
  Refill();
}

void CCookieDlg::DoModal() {
  m_pList->setFocus();
  exec();
  m_store.Save(time(nullptr));
}

}  // namespace shell
