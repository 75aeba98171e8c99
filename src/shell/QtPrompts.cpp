#include "shell/QtPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/CustomFileDlg.h"
#include "platform/QtFsText.h"

namespace shell {

using namespace platform;  // the prompts' interface and the text conversions

namespace {

// `type` packs two choices: the low four bits name the button set, the next four the icon. With
// 0x15, the icon part is 0x10 (Critical) and the button part 0x5 (Retry and Cancel). Higher bits
// are ignored, so 0x115 gives the same box.
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kAbortRetryIgnore = 0x2;
constexpr unsigned kRetryCancel = 0x5;
constexpr unsigned kIconHand = 0x10;
constexpr unsigned kIconQuestion = 0x20;

// Asked anew for each dialog, so one opened over another gets the front one as its parent. Null
// when no window of the program is active; the dialog then has no parent.
QWidget* ActiveWindow() { return QApplication::activeWindow(); }

}  // namespace

void CQtPrompts::SetUpBox(QMessageBox& box, const std::string& text, const std::string& caption,
                          unsigned type) {
  box.setText(FsToQString(text));
  box.setWindowTitle(FsToQString(caption));
  box.setTextFormat(Qt::PlainText);
  switch (type & kIconMask) {
    case kIconHand: box.setIcon(QMessageBox::Critical); break;
    case kIconQuestion: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (type & kButtonMask) {
    case MB_OKCANCEL:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case kAbortRetryIgnore:
      buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      first = QMessageBox::Abort;
      escape = QMessageBox::NoButton;
      break;
    case MB_YESNOCANCEL:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      first = QMessageBox::Yes;
      escape = QMessageBox::Cancel;
      break;
    case MB_YESNO:
      // As on the system's own box, a Yes/No question cannot be escaped.
      buttons = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      escape = QMessageBox::NoButton;
      break;
    case kRetryCancel:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      first = QMessageBox::Retry;
      escape = QMessageBox::Cancel;
      break;
    default: buttons = QMessageBox::Ok; break;
  }
  box.setStandardButtons(buttons);
  box.setDefaultButton(first);
  if (escape != QMessageBox::NoButton)
    box.setEscapeButton(escape);
  else
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
}

// A value without a case, NoButton included, counts as Cancel.
int CQtPrompts::AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Abort: return 3;   // IDABORT
    case QMessageBox::Retry: return 4;   // IDRETRY
    case QMessageBox::Ignore: return 5;  // IDIGNORE
    default: return IDCANCEL;
  }
}

int CQtPrompts::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  QMessageBox box(ActiveWindow());
  SetUpBox(box, text, caption, type);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) {
    // Closed without a button: the box's escape answer, or Cancel where it has one.
    unsigned buttons = type & kButtonMask;
    if (buttons == MB_OK) return IDOK;
    if (buttons == MB_YESNO) return IDNO;
    return IDCANCEL;
  }
  return AnswerOf(box.standardButton(clicked));
}

bool CQtPrompts::FileDialog(FileDialogRequest& request) {
  editor::CCustomFileDlg dialog(request.bOpen, request.strDefaultExt, {},
                                editor::OFN_HIDEREADONLY | editor::OFN_OVERWRITEPROMPT,
                                request.strFilter, ActiveWindow());
  // The dialog's list carries the sets as their numbers.
  dialog.SetCharSet(static_cast<int>(request.nCharSet));
  if (!request.strInitialDir.empty()) dialog.setDirectory(FsToQString(request.strInitialDir));
  if (dialog.DoModal() != IDOK) return false;
  request.strPath = codec::FsPath(dialog.GetPathName());
  request.nCharSet = static_cast<codec::CharSet>(dialog.GetCharSet());
  return !request.strPath.empty();
}

bool CQtPrompts::PathDialog(PathDialogRequest& request) {
  QString chosen;
  if (request.kind == PathDialogRequest::Folder) {
    chosen = QFileDialog::getExistingDirectory(
        ActiveWindow(), QString(), FsToQString(request.strPath.Bytes()),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  } else {
    // Programs here have no extension of their own: no default one is added to a typed name.
    chosen = QFileDialog::getOpenFileName(
        ActiveWindow(), QString(), FsToQString(request.strPath.Bytes()),
        editor::CCustomFileDlg::ToNameFilters(request.strFilter).join(QStringLiteral(";;")),
        nullptr, QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  }
  if (chosen.isEmpty()) return false;
  request.strPath = codec::FsPath(DialogPathToFs(chosen));
  return true;
}

bool CQtPrompts::NameDialog(NameRequest& request) {
  QDialog dialog(ActiveWindow());
  dialog.setWindowTitle(FsToQString(request.strCaption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(FsToQString(request.strLabel), &dialog);
  auto* name = new QLineEdit(FsToQString(request.strName), &dialog);
  label->setBuddy(name);
  name->selectAll();
  layout->addWidget(label);
  layout->addWidget(name);
  QCheckBox* check = nullptr;
  if (!request.strCheck.empty()) {
    check = new QCheckBox(FsToQString(request.strCheck), &dialog);
    check->setChecked(request.bChecked);
    check->setEnabled(request.bCheckEnabled);
    layout->addWidget(check);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A name of blanks only is no name.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  auto follow = [ok, name] { ok->setEnabled(!name->text().trimmed().isEmpty()); };
  QObject::connect(name, &QLineEdit::textChanged, &dialog, follow);
  follow();
  // A name needs no more room than this: the dialog keeps its size.
  name->setMinimumWidth(300);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  request.strName = QStringToFs(name->text().trimmed());
  if (check) request.bChecked = check->isChecked();
  return !request.strName.empty();
}

}  // namespace shell
