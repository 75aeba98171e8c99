// The named request sets in the browser toolbar's row: a list that fills the Settings pane's
// request fields with the chosen set, and a button that saves the fields as a set, with a menu
// to rename and delete the chosen one. The list shows the script's own sets first, then those
// for every script; Ctrl+1 to Ctrl+9 pick by place through the frame's commands.
#pragma once

#include <QWidget>

#include <vector>

#include "workspace/RequestPresets.h"

class QAction;
class QComboBox;
class QToolButton;

namespace workspace {
class CWorkspaceWnd;
}

namespace shell {

class CPresetBar : public QWidget {
  Q_OBJECT

 public:
  CPresetBar();
  ~CPresetBar() override;

  // `ws` gives the script and the settings key, `pane` holds the fields; both outlive the bar.
  // Lists the sets at once, and again whenever the script changes.
  void Attach(workspace::CWorkspaceWnd& ws, workspace::ISettingPane& pane);
  // Reads the list afresh from the store, keeping the chosen set chosen while it is there.
  void Refresh();
  // Fills the fields with the set at `place` (0 the first) and shows it chosen; nothing else
  // happens. False, with nothing changed, when the list has no such place.
  bool Pick(int place);

  // Asks for a name (the chosen set's is offered) and whether the set is the script's own,
  // then saves the fields under it; a set of that name is replaced after a question.
  void Save();
  // Asks for the chosen set's new name.
  void Rename();
  // Deletes the chosen set after a question.
  void Delete();

  const std::vector<workspace::RequestPreset>& Sets() const { return m_sets; }
  QComboBox& List() const { return *m_pList; }
  QToolButton& SaveButton() const { return *m_pSave; }
  QAction& RenameAction() const { return *m_pRename; }
  QAction& DeleteAction() const { return *m_pDelete; }

 private:
  void Fill();
  void Choose(const workspace::RequestPreset* set);
  const workspace::RequestPreset* Chosen() const;
  void UpdateActions();
  // Says why a change did not happen; true when it did.
  bool Report(workspace::PresetResult result, const std::string& name);

  QComboBox* m_pList = nullptr;
  QToolButton* m_pSave = nullptr;
  QAction* m_pRename = nullptr;
  QAction* m_pDelete = nullptr;
  workspace::CWorkspaceWnd* m_pWs = nullptr;
  workspace::ISettingPane* m_pPane = nullptr;
  std::vector<workspace::RequestPreset> m_sets;  // as the list shows them
};

}  // namespace shell
