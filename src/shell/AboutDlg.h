// The About dialog: the program's name and version, its icon and the maker's notice.
#pragma once

#include <QDialog>

#include "shell/DialogBuilder.h"

namespace shell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

  // Sets the version line; called before the dialog shows.
  bool OnInitDialog();
  // Shows the dialog modally; IDOK or IDCANCEL.
  int DoModal();

  QWidget* Control(int id) const { return m_builder.Control(id); }

 private:
  CDialogBuilder m_builder;
};

}  // namespace shell
