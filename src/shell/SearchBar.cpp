#include "shell/SearchBar.h"

#include <QLineEdit>
#include <QPushButton>

#include "res/Ids.h"
#include "shell/UiText.h"

namespace shell {

CSearchBar::CSearchBar() = default;

// `m_panel` is a member as well as a child widget. Members are destroyed before the QDockWidget
// base, and the panel then leaves its parent's child list, so Qt does not delete it a second time.
CSearchBar::~CSearchBar() = default;

bool CSearchBar::Create(QWidget* parent, int id, std::function<void(int)> command) {
  const res::DialogTemplate* tmpl = res::FindDialogTemplate(ids::IDD_SEARCHBAR);
  if (!parent || !tmpl || !m_builder.Build(*tmpl, &m_panel)) return false;
  setParent(parent);
  SetControlId(this, id);
  setObjectName(QStringLiteral("SearchBar"));
  m_command = std::move(command);
  m_panel.setFixedSize(m_builder.ClientSize());
  setWidget(&m_panel);
  setAllowedAreas(Qt::TopDockWidgetArea);
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
              QDockWidget::DockWidgetClosable);
  for (int button :
       {ids::IDC_SEARCH_FIRST, ids::IDC_SEARCH_NEXT, ids::IDC_REPLACE, ids::IDC_REPLACE_ALL}) {
    auto* b = m_builder.ControlAs<QPushButton>(button);
    if (!b) return false;
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, button] {
      if (m_command) m_command(button);
    });
  }
  return SearchField() && ReplaceField();
}

QLineEdit* CSearchBar::SearchField() const {
  return m_builder.ControlAs<QLineEdit>(ids::IDC_SEARCH_TEXT);
}

QLineEdit* CSearchBar::ReplaceField() const {
  return m_builder.ControlAs<QLineEdit>(ids::IDC_REPLACE_TEXT);
}

std::string CSearchBar::SearchText() const {
  return SearchField() ? FromQString(SearchField()->text()) : std::string();
}

std::string CSearchBar::ReplaceText() const {
  return ReplaceField() ? FromQString(ReplaceField()->text()) : std::string();
}

void CSearchBar::SetSearchText(const std::string& text) {
  if (SearchField()) SearchField()->setText(ToQString(text));
}

namespace {

std::string InCode(const QLineEdit* field, codec::TextCode code) {
  if (!field) return {};
  return code == codec::TextCode::Utf8 ? field->text().toStdString() : FromQString(field->text());
}

}  // namespace

std::string CSearchBar::SearchText(codec::TextCode code) const {
  return InCode(SearchField(), code);
}

std::string CSearchBar::ReplaceText(codec::TextCode code) const {
  return InCode(ReplaceField(), code);
}

void CSearchBar::SetSearchText(const std::string& text, codec::TextCode code) {
  if (!SearchField()) return;
  SearchField()->setText(code == codec::TextCode::Utf8 ? QString::fromStdString(text)
                                                       : ToQString(text));
}

}  // namespace shell
