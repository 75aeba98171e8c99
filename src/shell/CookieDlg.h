// The cookie view (表示 → クッキー): the cookies carried over, one a row with name, value, host,
// path and expiry; one or all of them deleted; the "保存" box keeps them for the next start.
#pragma once

#include <QDialog>

#include <vector>

#include "net/CookieJar.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace workspace {
class CCookieStore;
}

namespace shell {

class CCookieDlg : public QDialog {
  Q_OBJECT

 public:
  CCookieDlg(workspace::CCookieStore& store, QWidget* parent);

  // Shows the view until it is closed; the jar is then written if it is saved.
  void DoModal();

  QTreeWidget* List() const { return m_pList; }
  QPushButton* DeleteButton() const { return m_pDelete; }
  QPushButton* DeleteAllButton() const { return m_pDeleteAll; }
  QCheckBox* SaveBox() const { return m_pSave; }

  // The rows again from the jar, the selection kept on the same row number where it can be.
  void Refill();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DeleteSelected();
  void DeleteAll();

  workspace::CCookieStore& m_store;
  std::vector<net::Cookie> m_shown;  // the rows' cookies, in row order
  QTreeWidget* m_pList;
  QPushButton* m_pDelete;
  QPushButton* m_pDeleteAll;
  QCheckBox* m_pSave;
};

}  // namespace shell
