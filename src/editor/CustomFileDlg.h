// The open and save dialog with a character-set list under the file-type row.
#pragma once

#include <QFileDialog>
#include <QStringList>

#include <string>

class QComboBox;
class QLabel;

namespace editor {

// Dialog flags the program passes.
enum : unsigned { OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4 };

class CCustomFileDlg : public QFileDialog {
  Q_OBJECT

 public:
  // `defExt` and `fileName` are the file system's bytes, `filter` is UTF-8. `defExt` is
  // appended when a name without extension is typed in the save dialog; `filter` has the form
  // "Name (*.x)|*.x|...||".
  CCustomFileDlg(bool bOpenFileDialog, const std::string& defExt = {},
                 const std::string& fileName = {},
                 unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                 const std::string& filter = {}, QWidget* parent = nullptr);

  // Call before showing the dialog.
  void SetCharSet(int code) { m_nCharSet = code; }
  int GetCharSet() const { return m_nCharSet; }

  // Shows the dialog modally; IDOK or IDCANCEL.
  int DoModal();
  // The chosen full path, exactly as the file system spells it.
  std::string GetPathName() const;

  QLabel* CharSetLabel() const { return m_pLabel; }
  QComboBox* CharSetList() const { return m_pList; }

  // The system's filter text as Qt name filters: each shown under its own name, matching its
  // own patterns ("*.*" matches every file, as the name says).
  static QStringList ToNameFilters(const std::string& filter);

 public slots:
  // Qt names a file whose name is no UTF-8 with U+FFFD and so cannot find it: such a file,
  // found again in its folder, is taken (after the usual question before replacing it).
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  // The dialog is built: fill and preselect the character-set list.
  virtual void OnInitDone();

 private:
  void OnSelChangeCharSet(int index);

  bool m_bOpenFileDialog;
  int m_nCharSet = 4;
  std::string m_strResolved;  // a file Qt could not name, found again by accept()
  QLabel* m_pLabel = nullptr;
  QComboBox* m_pList = nullptr;
};

}  // namespace editor
