/*
 * Extends Qt's own file dialog with a character set list and takes its settings in the form of a
 * Windows file dialog: a filter text split by bars, flags, and IDOK or IDCANCEL as the result. The
 * constructor sets the options and fits the list into Qt's layout, and showing the dialog fills
 * it. On acceptance the chosen name is matched to a file on disk; a path found that way is kept in
 * m_strResolved, which GetPathName prefers to Qt's selection.
 */
#include "editor/CustomFileDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>

#include <sys/stat.h>

#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace editor {
namespace {

QString Q(res::TextId id) { return QString::fromStdString(res::TextUtf8(id)); }

}  // namespace

// Names and patterns alternate between the bars, and a last name without a pattern is dropped.
// "Text|*.txt; *.log|All|*.*||" gives "Text (*.txt *.log)" and "All (*)".
QStringList CCustomFileDlg::ToNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;  // the "||" that ends the text
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      QString pattern = p.trimmed();
      // To Qt "*.*" matches only names with a dot in them, so it becomes "*" to show files without
      // an extension too.
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // The dialog hides the part in brackets, so the name shows exactly as given.
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

CCustomFileDlg::CCustomFileDlg(bool bOpenFileDialog, const std::string& defExt,
                               const std::string& fileName, unsigned flags,
                               const std::string& filter, QWidget* parent)
    : QFileDialog(parent), m_bOpenFileDialog(bOpenFileDialog) {
  // The list is placed in the dialog's own layout beside its child widgets, which exist only in
  // Qt's dialog, not in the platform's.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!(flags & OFN_OVERWRITEPROMPT)) setOption(QFileDialog::DontConfirmOverwrite);

  // Leading stars and dots go: "*.txt" and ".txt" both become "txt", while "*.*" becomes empty and
  // sets no suffix.
  std::string ext = defExt;
  while (!ext.empty() && (ext.front() == '*' || ext.front() == '.')) ext.erase(0, 1);
  if (!ext.empty()) setDefaultSuffix(platform::FsToQString(ext));
  QStringList filters = ToNameFilters(filter);
  if (!filters.isEmpty()) setNameFilters(filters);
  if (!fileName.empty()) selectFile(platform::FsToQString(fileName));

  m_pLabel = new QLabel(Q(res::TextId::CharsetLabel), this);
  m_pLabel->setObjectName(QStringLiteral("charSetLabel"));
  m_pLabel->setProperty("controlId", ids::IDC_CHARSET_LABEL);
  m_pList = new QComboBox(this);
  m_pList->setObjectName(QStringLiteral("charSetList"));
  m_pList->setProperty("controlId", ids::IDC_CHARSET_LIST);
  m_pLabel->setBuddy(m_pList);

  // A row of its own under the file-type row, in the same columns.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  // These are the object names Qt gives its own widgets. If either is not found its index stays
  // -1, and the row goes into columns 0 and 1 instead.
  auto* typeLabel = findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  auto* typeCombo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  int labelIndex = grid && typeLabel ? grid->indexOf(typeLabel) : -1;
  int comboIndex = grid && typeCombo ? grid->indexOf(typeCombo) : -1;
  if (labelIndex >= 0 && comboIndex >= 0) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(labelIndex, &row, &column, &rowSpan, &columnSpan);
    int newRow = grid->rowCount();
    grid->addWidget(m_pLabel, newRow, column, 1, columnSpan);
    // This overwrites row and column, so the label must already be placed. Both widgets use the
    // newRow taken before either was added, which keeps them on one line.
    grid->getItemPosition(comboIndex, &row, &column, &rowSpan, &columnSpan);
    grid->addWidget(m_pList, newRow, column, 1, columnSpan);
  } else if (grid) {
    int newRow = grid->rowCount();
    grid->addWidget(m_pLabel, newRow, 0);
    grid->addWidget(m_pList, newRow, 1);
  }

  connect(m_pList, &QComboBox::currentIndexChanged, this,
          [this](int index) { OnSelChangeCharSet(index); });
}

void CCustomFileDlg::showEvent(QShowEvent* event) {
  // A spontaneous event comes from the window system, as when a minimised window returns, and must
  // not refill the list. A show by the program does, and selects the item for m_nCharSet again.
  if (!event->spontaneous()) OnInitDone();
  QFileDialog::showEvent(event);
}

void CCustomFileDlg::OnInitDone() {
  // Filling the list must not count as the user's choice.
  QSignalBlocker block(m_pList);
  // Without the block, clearing and adding would change the current index, and the handler would
  // overwrite m_nCharSet before findData reads it below.
  m_pList->clear();
  // Each item carries its code: the choice maps by the item, not by its place.
  m_pList->addItem(Q(res::TextId::CharsetItemEuc), ids::CHARSET_EUC);
  m_pList->addItem(Q(res::TextId::CharsetItemSjis), ids::CHARSET_SJIS);
  if (m_bOpenFileDialog) m_pList->addItem(Q(res::TextId::CharsetItemAuto), ids::CHARSET_ASCII);
  m_pList->addItem(Q(res::TextId::CharsetItemUtf8), ids::CHARSET_UTF8);
  int index = m_pList->findData(m_nCharSet);
  // A code without an item: automatic detection when opening; no selection when saving.
  if (index < 0 && m_bOpenFileDialog) index = m_pList->findData(ids::CHARSET_ASCII);
  m_pList->setCurrentIndex(index);
}

void CCustomFileDlg::OnSelChangeCharSet(int index) {
  // With index -1 there is no item, the data is invalid and the code falls back to CHARSET_ASCII.
  const QVariant code = m_pList->itemData(index);
  m_nCharSet = code.isValid() ? code.toInt() : ids::CHARSET_ASCII;
}

void CCustomFileDlg::accept() {
  // Qt leaves out of its selection a typed name it cannot find: the name field tells it.
  QStringList files = selectedFiles();
  const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (files.isEmpty() && nameField && !nameField->text().isEmpty())
    files << (nameField->text().startsWith(QLatin1Char('/'))
                  ? nameField->text()
                  : directory().absoluteFilePath(nameField->text()));
  if (files.size() == 1) {
    const std::string found = platform::DialogPathToFs(files.front());
    struct stat st {};
    // Taken only when the lookup gives a path other than the plain conversion of the name and a
    // file that is no directory exists there. Everything else is left to QFileDialog::accept,
    // which does its own checks and enters directories.
    if (found != platform::QStringToFs(files.front()) && ::stat(found.c_str(), &st) == 0 &&
        !S_ISDIR(st.st_mode)) {
      // QDialog::accept below bypasses QFileDialog's overwrite question, so it is asked here,
      // under Qt's translation context. Any answer but Yes leaves the dialog open.
      if (!m_bOpenFileDialog && !testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString question = QCoreApplication::translate(
            "QFileDialog", "%1 already exists.\nDo you want to replace it?");
        const QString name = QFileInfo(files.front()).fileName();
        if (QMessageBox::warning(this, windowTitle(), question.arg(name),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes)
          return;
      }
      m_strResolved = found;
      QDialog::accept();
      return;
    }
  }
  // A path from an earlier accept must not outlive it, or GetPathName would return it in place of
  // the new selection.
  m_strResolved.clear();
  QFileDialog::accept();
}

int CCustomFileDlg::DoModal() {
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Gives the first selected file, or an empty string when nothing is selected.
std::string CCustomFileDlg::GetPathName() const {
  if (!m_strResolved.empty()) return m_strResolved;
  QStringList files = selectedFiles();
  if (files.isEmpty()) return {};
  return platform::DialogPathToFs(files.front());
}

}  // namespace editor
