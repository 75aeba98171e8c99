#include "shell/PresetBar.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"
#include "shell/UiText.h"
#include "workspace/WorkspaceWnd.h"

namespace shell {
namespace {

using workspace::PresetResult;
using workspace::RequestPreset;

QString Label(res::TextId id) { return ToQString(res::Text(id)); }

std::string Said(res::TextId id, const std::string& name) {
  return res::Format(res::TextUtf8(id), name);
}

int Ask(const std::string& text, unsigned type) {
  return platform::Prompts().MessageBox(text, res::LoadStringUtf8(ids::IDS_TITLE), type);
}

// "2: name", the number being the set's key with Ctrl; the script's own sets are marked.
QString ItemText(int place, const RequestPreset& set) {
  QString text =
      QString::number(place + 1) + QStringLiteral(": ") + platform::FsToQString(set.Name);
  if (!set.Script.empty()) text += Label(res::TextId::PresetOwnMark);
  return text;
}

bool SameSet(const RequestPreset& a, const RequestPreset& b) {
  return a.Script == b.Script && a.Name == b.Name;
}

}  // namespace

CPresetBar::CPresetBar() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(2);

  m_pList = new QComboBox(this);
  m_pList->setPlaceholderText(Label(res::TextId::PresetList));
  m_pList->setAccessibleName(Label(res::TextId::PresetList));
  m_pList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_pList->setMinimumContentsLength(16);
  // Only the user's choice fills the fields, not a list filled afresh.
  connect(m_pList, &QComboBox::activated, this, [this](int index) { Pick(index); });
  layout->addWidget(m_pList);

  auto* save = new QAction(Label(res::TextId::PresetSave), this);
  connect(save, &QAction::triggered, this, [this] { Save(); });
  auto* menu = new QMenu(this);
  m_pRename = menu->addAction(Label(res::TextId::PresetRename));
  m_pDelete = menu->addAction(Label(res::TextId::PresetDelete));
  connect(m_pRename, &QAction::triggered, this, [this] { Rename(); });
  connect(m_pDelete, &QAction::triggered, this, [this] { Delete(); });
  m_pSave = new QToolButton(this);
  m_pSave->setDefaultAction(save);
  m_pSave->setMenu(menu);
  m_pSave->setPopupMode(QToolButton::MenuButtonPopup);
  m_pSave->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_pSave->setAccessibleName(Label(res::TextId::PresetSave));
  layout->addWidget(m_pSave);
  UpdateActions();
}

CPresetBar::~CPresetBar() = default;

void CPresetBar::Attach(workspace::CWorkspaceWnd& ws, workspace::ISettingPane& pane) {
  m_pWs = &ws;
  m_pPane = &pane;
  connect(&ws, &workspace::CWorkspaceWnd::FileChanged, this, &CPresetBar::Refresh);
  Refresh();
}

void CPresetBar::Refresh() {
  if (!m_pWs) return;
  const RequestPreset* chosen = Chosen();
  const RequestPreset keep = chosen ? *chosen : RequestPreset();
  m_sets = workspace::LoadPresets(m_pWs->RegKey(), m_pWs->PathName());
  Fill();
  Choose(chosen ? &keep : nullptr);
}

void CPresetBar::Fill() {
  m_pList->clear();
  for (size_t i = 0; i < m_sets.size(); ++i)
    m_pList->addItem(ItemText(static_cast<int>(i), m_sets[i]));
}

void CPresetBar::Choose(const RequestPreset* set) {
  int index = -1;
  for (size_t i = 0; set && i < m_sets.size() && index < 0; ++i)
    if (SameSet(m_sets[i], *set)) index = static_cast<int>(i);
  m_pList->setCurrentIndex(index);
  UpdateActions();
}

const RequestPreset* CPresetBar::Chosen() const {
  const int index = m_pList->currentIndex();
  return index >= 0 && index < static_cast<int>(m_sets.size()) ? &m_sets[index] : nullptr;
}

void CPresetBar::UpdateActions() {
  const bool chosen = Chosen() != nullptr;
  m_pRename->setEnabled(chosen);
  m_pDelete->setEnabled(chosen);
}

bool CPresetBar::Pick(int place) {
  if (!m_pPane || place < 0 || place >= static_cast<int>(m_sets.size())) return false;
  workspace::ApplyPreset(*m_pPane, m_sets[static_cast<size_t>(place)]);
  m_pList->setCurrentIndex(place);
  UpdateActions();
  return true;
}

void CPresetBar::Save() {
  if (!m_pWs || !m_pPane) return;
  const codec::FsPath& script = m_pWs->PathName();
  const RequestPreset* chosen = Chosen();
  platform::NameRequest request;
  request.strCaption = res::TextUtf8(res::TextId::PresetSaveCaption);
  request.strLabel = res::TextUtf8(res::TextId::PresetNameLabel);
  request.strName = chosen ? chosen->Name : std::string();
  request.strCheck = res::TextUtf8(res::TextId::PresetOwnScript);
  // A new script has no path a set could belong to.
  request.bCheckEnabled = !script.empty();
  request.bChecked = !script.empty() && chosen && !chosen->Script.empty();
  if (!platform::Prompts().NameDialog(request) || request.strName.empty()) return;

  RequestPreset set = workspace::TakePreset(*m_pPane);
  set.Name = request.strName;
  if (request.bChecked && !script.empty()) set.Script = script;
  PresetResult result = workspace::SavePreset(m_pWs->RegKey(), set, false);
  if (result == PresetResult::Exists) {
    if (Ask(Said(res::TextId::PresetReplace, set.Name),
            platform::MB_YESNO | platform::MB_ICONEXCLAMATION) != platform::IDYES)
      return;
    result = workspace::SavePreset(m_pWs->RegKey(), set, true);
  }
  const bool saved = Report(result, set.Name);
  Refresh();
  if (saved) Choose(&set);
}

void CPresetBar::Rename() {
  const RequestPreset* chosen = Chosen();
  if (!m_pWs || !chosen) return;
  RequestPreset set = *chosen;
  platform::NameRequest request;
  request.strCaption = res::TextUtf8(res::TextId::PresetRenameCaption);
  request.strLabel = res::TextUtf8(res::TextId::PresetNameLabel);
  request.strName = set.Name;
  if (!platform::Prompts().NameDialog(request) || request.strName.empty() ||
      request.strName == set.Name)
    return;
  const PresetResult result =
      workspace::RenamePreset(m_pWs->RegKey(), set.Script, set.Name, request.strName);
  const bool renamed = Report(result, result == PresetResult::Exists ? request.strName : set.Name);
  if (renamed) set.Name = request.strName;
  Refresh();
  Choose(&set);
}

void CPresetBar::Delete() {
  const RequestPreset* chosen = Chosen();
  if (!m_pWs || !chosen) return;
  const RequestPreset set = *chosen;
  if (Ask(Said(res::TextId::PresetDeleteQuestion, set.Name),
          platform::MB_YESNO | platform::MB_ICONEXCLAMATION) != platform::IDYES)
    return;
  Report(workspace::DeletePreset(m_pWs->RegKey(), set.Script, set.Name), set.Name);
  Refresh();
}

bool CPresetBar::Report(PresetResult result, const std::string& name) {
  switch (result) {
    case PresetResult::Done: return true;
    case PresetResult::Exists:
      Ask(Said(res::TextId::PresetNameTaken, name), platform::MB_ICONEXCLAMATION);
      return false;
    case PresetResult::Missing:
      Ask(Said(res::TextId::PresetGone, name), platform::MB_ICONEXCLAMATION);
      return false;
    case PresetResult::Failed:
      Ask(res::TextUtf8(res::TextId::PresetStoreFailed), platform::MB_ICONEXCLAMATION);
      return false;
  }
  return false;
}

}  // namespace shell
