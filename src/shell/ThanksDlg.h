// The thanks dialog shown after About. Its link button carries the cancel id, so the button,
// Esc and the close box all open the maker's home page before the dialog closes.
#pragma once

#include <QDialog>

#include "shell/DialogBuilder.h"

namespace shell {

class CThanksDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CThanksDlg(QWidget* parent = nullptr);
  ~CThanksDlg() override;

  int DoModal();
  QWidget* Control(int id) const { return m_builder.Control(id); }
  const platform::CDialogUnits& Units() const { return m_builder.Units(); }

  // IDCANCEL: opens the home page and ends the dialog as OK does.
  void OnCancel();
  void reject() override { OnCancel(); }

 private:
  CDialogBuilder m_builder;
};

}  // namespace shell
