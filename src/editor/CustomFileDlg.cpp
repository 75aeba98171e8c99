#include "editor/CustomFileDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>

#include "platform/Prompts.h"
#include "platform/TextCodec.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace editor {
namespace {

QString Q(const std::string& cp932) {
  std::u16string u = platform::Cp932ToUtf16(cp932);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

QString Q(res::TextId id) { return Q(res::Text(id)); }

}  // namespace

QStringList CCustomFileDlg::ToNameFilters(const std::string& filter) {
  QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;  // the "||" that ends the text
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      QString pattern = p.trimmed();
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // The dialog hides the part in brackets, so the name shows exactly as given.
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

CCustomFileDlg::CCustomFileDlg(bool bOpenFileDialog, const std::string& defExt,
                               const std::string& fileName, unsigned flags,
                               const std::string& filter, QWidget* parent)
    : QFileDialog(parent), m_bOpenFileDialog(bOpenFileDialog) {
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!(flags & OFN_OVERWRITEPROMPT)) setOption(QFileDialog::DontConfirmOverwrite);

  std::string ext = defExt;
  while (!ext.empty() && (ext.front() == '*' || ext.front() == '.')) ext.erase(0, 1);
  if (!ext.empty()) setDefaultSuffix(Q(ext));
  QStringList filters = ToNameFilters(filter);
  if (!filters.isEmpty()) setNameFilters(filters);
  if (!fileName.empty()) selectFile(Q(fileName));

  m_pLabel = new QLabel(Q(res::TextId::CharsetLabel), this);
  m_pLabel->setObjectName(QStringLiteral("charSetLabel"));
  m_pLabel->setProperty("controlId", ids::IDC_CHARSET_LABEL);
  m_pList = new QComboBox(this);
  m_pList->setObjectName(QStringLiteral("charSetList"));
  m_pList->setProperty("controlId", ids::IDC_CHARSET_LIST);
  m_pLabel->setBuddy(m_pList);

  // A row of its own under the file-type row, in the same columns.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* typeLabel = findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  auto* typeCombo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  int labelIndex = grid && typeLabel ? grid->indexOf(typeLabel) : -1;
  int comboIndex = grid && typeCombo ? grid->indexOf(typeCombo) : -1;
  if (labelIndex >= 0 && comboIndex >= 0) {
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(labelIndex, &row, &column, &rowSpan, &columnSpan);
    int newRow = grid->rowCount();
    grid->addWidget(m_pLabel, newRow, column, 1, columnSpan);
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
  if (!event->spontaneous()) OnInitDone();
  QFileDialog::showEvent(event);
}

void CCustomFileDlg::OnInitDone() {
  // Filling the list must not count as the user's choice.
  QSignalBlocker block(m_pList);
  m_pList->clear();
  m_pList->insertItem(0, Q(res::TextId::CharsetItemEuc));
  m_pList->insertItem(1, Q(res::TextId::CharsetItemSjis));
  if (m_bOpenFileDialog) m_pList->insertItem(2, Q(res::TextId::CharsetItemAuto));
  int index = m_nCharSet == 2 ? 0 : m_nCharSet == 3 ? 1 : 2;
  // The save dialog has no third item: the list then shows no selection.
  m_pList->setCurrentIndex(index < m_pList->count() ? index : -1);
}

void CCustomFileDlg::OnSelChangeCharSet(int index) {
  m_nCharSet = index == 0 ? 2 : index == 1 ? 3 : 4;
}

int CCustomFileDlg::DoModal() {
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

std::string CCustomFileDlg::GetPathName(bool* exact) const {
  QStringList files = selectedFiles();
  if (files.isEmpty()) return {};
  std::string path;
  const bool held = platform::Utf8ToCp932Exact(files.front().toStdString(), path);
  if (exact) *exact = held;
  return path;
}

}  // namespace editor
